// File information: the executable's kind and description, and what the File Information dialog
// shows of a file (size, date, attributes).
#pragma once
#include "win/types.h"

enum {
    EXE_DESCRIBED = 0, // the module description is in the text
    EXE_NOT_EXE = 1,   // not an executable (or too short to be one)
    EXE_OLD_DOS = 2,   // an executable with the old header only
    EXE_NOT_PLAIN = 3, // a new-style executable whose description is not plain text
};

// text: 256 bytes. Never takes bytes beyond the file's end as data.
int describe_executable(LPCSTR path, LPSTR text);

// Texts of the description field.
#define TXT_CANNOT_OPEN 3
#define TXT_KORVAN_FILE 136
#define TXT_NOT_EXE 110
#define TXT_DOS_EXE 109
#define TXT_WINDOWS_FILE 111
// The string to load when describe_executable gave no description.
UINT description_text_id(BOOL is_archive, int result);

// "%2.2d/%2.2d/%u": month, day, year of a DOS date word.
void format_dos_date(WORD date, LPSTR out, int size);

struct FileInfoView {
    char size[16];  // "%ld"
    char date[16];  // format_dos_date
    BOOL archive;   // 0x20, box 381
    BOOL system;    // 0x04, box 382
    BOOL hidden;    // 0x02, box 383
    BOOL read_only; // 0x01, box 384
};
// What the dialog shows of the file; FALSE when the directory look-up does not find it.
BOOL file_info_view(LPCSTR path, FileInfoView* view);
