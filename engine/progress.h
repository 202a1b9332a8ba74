// Progress reports into the status dialog, message pumping during a job, and path shortening.
#pragma once
#include "win/types.h"

// Controls of the status dialog that the engine writes.
enum {
    IDC_STATUS_WORD = 258,
    IDC_CURRENT_FILE = 240,
    IDC_ARCHIVE_FILE = 241,
    IDC_FILES_LEFT = 259,
    IDC_BYTES_LEFT = 260,
    IDC_TOTAL_DONE = 261,
    IDC_FILE_DONE = 262,
    IDC_TOTAL_PERCENT = 263,
    IDC_FILE_PERCENT = 264,
    IDC_GAUGE_FILE = 265,
    IDC_GAUGE_TOTAL = 266,
};
#define CMD_ANIMATION_STEP 330
#define GAUGE_SET_POSITION (1024 + 2)

int report_progress(LONG total, LONG remaining, LONG done, LONG file_size, LONG file_done);
void yield_to_windows();
// Reports counted so far (the pacing counter; lives as long as the program).
extern int g_report_count;
// Number of times yield_to_windows pumped (for checks of the pacing).
extern long g_yield_count;

// Returns path itself when it has at most width characters, else a shortened copy in a static buffer
// that the next call overwrites. The copy has at most width - 1 characters.
const char* shorten_path(const char* path, int width);

// Status dialog helpers: no effect without a status window.
void set_status_text(int control, const char* text);
void set_status_word(const char* word);
void set_status_number(int control, long value);
void show_current_file(const char* oem_name); // OEM -> ANSI, shortened to 33
