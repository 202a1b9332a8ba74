// The terminal's picture of the status window: the fields a job writes, and the one-line bar drawn
// from them.
#pragma once
#include <string>

struct StatusFields {
    std::string status;         // 258: phase word or end text
    std::string current_file;   // 240: the file being processed (ANSI, as the job shows it)
    std::string files_left;     // 259
    long long remaining = 0;    // 260: bytes of the job still to do
    long long done = 0;         // 261: bytes of the job done
    long long file_done = 0;    // 262: bytes of the current file done
    unsigned total_percent = 0; // 263 (or gauge 266)
    unsigned file_percent = 0;  // 264 (or gauge 265)
};

// One line of at most width columns (no line end):
//   "Encrypting  42% [#######.........]  file  80%  1.2 MiB/2.9 MiB  DOCS\A.TXT"
// The name is cut from the left when the line would be too wide.
std::string format_progress_line(const StatusFields& f, int width);

// "512 B", "1.2 KiB", "3.4 MiB", "5.0 GiB".
std::string format_bytes(long long n);
