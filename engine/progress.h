// Progress reports to the sink, message pumping during a job, and path shortening.
#pragma once
#include "win/types.h"
#include <string>

// Tells the sink the job's and the current file's progress and lets other windows run, paced by the
// job's "IMR". 1 when the job is to stop, else 0.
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

// What the job tells its sink about its course (nothing when no hook is installed).
void set_status_word(const char* word);
void show_files_left(LONG count);
void show_current_file(const char* oem_name);
