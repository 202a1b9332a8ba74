// The message catalogue, the shared message text buffer and show_error.
#pragma once
#include "win/types.h"

#define MESSAGE_BUFFER_SIZE 256
extern char g_message[MESSAGE_BUFFER_SIZE];

// Loads a string of the program's string table; returns its length, 0 when it cannot be loaded.
// Defaults to LoadString on the program's resources; tests may replace it.
extern int (*g_string_loader)(UINT id, char* buffer, int size);
int load_string(UINT id, char* buffer, int size);

// Built-in texts beyond the string table: they need neither memory nor resources.
#define MSG_NO_MEMORY 201
#define MSG_NO_LOCK 202
#define MSG_NO_STRING 203
#define MSG_TOO_LARGE 204 // a plain file beyond the 32-bit sizes of the archive format
#define MSG_PATH_TOO_LONG 205 // a directory whose output path would not fit the job's 80 characters

// Shows message `number` followed by `suffix` in the Information box. Returns 1 when a box was shown
// (also for the substitute message 203), 0 when the number is not in the catalogue.
int show_error(WORD number, const char* suffix);
// The catalogue's text of a message without showing it (for tests and console front ends); 0 if none.
const char* message_text(WORD number);
// Puts text into the message buffer, never beyond its end; append adds to what is there.
void set_message(const char* text);
void append_message(const char* text);
