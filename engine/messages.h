// The message catalogue, the shared message text buffer and show_error.
#pragma once
#include "engine/presenter.h"
#include "win/types.h"

// Loads a string of the program's string table; returns its length, 0 when it cannot be loaded.
// Defaults to LoadString on the program's resources; tests may replace it.
extern int (*g_string_loader)(UINT id, char* buffer, int size);
int load_string(UINT id, char* buffer, int size);

// The catalogue's string-table numbers, by what they report. Texts naming a file end so that the file
// name can follow as the suffix; the others take " !".
enum : WORD {
    MSG_PASSWORD_EXPECTED = 1,
    MSG_PASSWORDS_DIFFER = 2,
    MSG_CANNOT_OPEN = 3,
    MSG_CANNOT_CREATE = 4,
    MSG_CANNOT_REMOVE = 5,
    MSG_NO_TARGET_SPACE = 6, // insufficient space left on target or write protected
    MSG_CANNOT_GET_TIME = 7,
    MSG_CANNOT_GET_ATTRIBUTES = 8,
    MSG_CANNOT_SET_ATTRIBUTES = 9,
    MSG_WRITE_ERROR = 10,
    MSG_INVALID_HEADER = 11,
    MSG_CRC_ERROR = 12,
    MSG_READ_ERROR = 13,
    MSG_NO_INPUT_FILE = 14,
    MSG_NO_OUTPUT_FILE = 15,
    MSG_UNKNOWN_FORMAT = 16,
    MSG_NO_LIST_MEMORY = 17,
    MSG_NO_WILDCARDS = 18,
    MSG_NO_TEMP_SPACE = 19,
    MSG_INVALID_DEFAULT_PASSWORD = 22,
    MSG_WRONG_USER_PASSWORD = 23,
    MSG_DES1_PASSWORD_MISSING = 24,
    MSG_DES2_PASSWORD_MISSING = 25,
    MSG_DES3_PASSWORD_MISSING = 26,
    MSG_NO_DISK_INFO = 28,
    MSG_CANNOT_SET_TIME = 29,
    MSG_FILE_MISSING = 30,
    MSG_WRITE_PROTECTED = 31,
    MSG_CANNOT_CHANGE_DIR = 32,
    MSG_CANNOT_RENAME = 33,
    MSG_TARGET_WRITE_PROTECTED = 35, // cannot remove files from a write-protected target
};

// Built-in texts beyond the string table: they need neither memory nor resources.
#define MSG_NO_MEMORY 201
#define MSG_NO_LOCK 202
#define MSG_NO_STRING 203
#define MSG_TOO_LARGE 204 // a plain file beyond the 32-bit sizes of the archive format
#define MSG_PATH_TOO_LONG 205 // a directory whose output path would not fit the job's 80 characters
#define MSG_ARCHIVE_IN_USE 206   // another run holds the archive's update lock
#define MSG_ARCHIVE_APPEARED 207 // another run created the archive while this one built it
#define MSG_DAMAGED_DATA 208     // member data whose CRC is right but whose layout cannot be decrypted
#define MSG_SROTOR_CHAIN 209     // merge question: an old S-Rotor member would lose its chain (name first)
#define MSG_ARCHIVE_IS_LINK 212  // an encrypt job's archive path is a symbolic link
#define MSG_OTHER_NAMES 230   // wipe question: the file has hard links (name first)
#define MSG_NOT_IN_PLACE 231  // wipe notice: copy-on-write or log-structured file system (its name follows)

// Shows message `number` followed by `suffix` in the Information box. Returns 1 when a box was shown
// (also for the substitute message 203), 0 when the number is not in the catalogue.
int show_error(WORD number, const char* suffix);
// The same with a suffix in the OEM character set (a stored name, a DOS path), shown in ANSI as every
// box shows its text.
int show_error_name(WORD number, const char* oem_suffix);
// The catalogue's text of a message without showing it (for tests and console front ends); 0 if none.
const char* message_text(WORD number);
// Puts text into the message buffer, never beyond its end; append adds to what is there.
void set_message(const char* text);
void append_message(const char* text);
