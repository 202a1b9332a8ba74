// Progress reports into the status dialog, message pumping during a job, and path shortening.
#pragma once
#include "win/types.h"
#include <string>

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

// Shows the job's and the current file's progress and lets other windows run, paced by the settings.
// 1 when the job is to stop, else 0.
int report_progress(LONG total, LONG remaining, LONG done, LONG file_size, LONG file_done);

// The job's byte counters are 32-bit and wrap as the program's always did (a total above 2 GiB - 1
// turns negative); counted without signed overflow.
inline void count_done(LONG* done, LONG* remaining, DWORD bytes) {
    *done = (LONG)((DWORD)*done + bytes);
    *remaining = (LONG)((DWORD)*remaining - bytes);
}

// What a cipher or a copy counts its bytes into and reports through: the job's total and its two
// counters.
struct Progress {
    LONG total;
    LONG* remaining;
    LONG* done;
    void count(DWORD bytes) const { count_done(done, remaining, bytes); }
    int report(LONG file_size, LONG file_done) const {
        return report_progress(total, *remaining, *done, file_size, file_done);
    }
};
// The running job's counters (JobState) under the given total.
Progress job_progress(LONG total);
void yield_to_windows();

// Returns path itself when it has at most width characters, else a shortened copy in a static buffer
// that the next call overwrites. The copy has at most width - 1 characters.
const char* shorten_path(const char* path, int width);
// A stored name as listings and messages show it: control characters escaped as `ls -b` writes them
// (\a \b \t \n \v \f \r, else three octal digits, DEL too), so that a name from any archive cannot move
// the terminal, set its title or start a line of its own. The backslash stays the path separator.
std::string shown_stored_name(const char* name);

// Status dialog helpers: no effect while the running job has no status window.
void set_status_text(int control, const char* text);
void set_status_word(const char* word);
void set_status_number(int control, long value);
void show_current_file(const char* oem_name); // OEM -> ANSI, shortened to 33
