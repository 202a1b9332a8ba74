// The console presenter: kv3's stand-in for korvan30's status dialog, list box and message boxes.
// The engine writes into a status window and a list window and opens boxes exactly as it does in
// korvan30; here those windows and boxes turn into terminal output:
//   - status fields and gauges -> one progress line on stderr (only when stderr is a terminal)
//   - Information box          -> one line on stderr
//   - Warning / Question box   -> a question on the terminal, or the answer of -y / -n
//   - list window lines        -> handed to a callback (kv3 l prints them on stdout)
#pragma once
#include "cli/kv3_args.h"
#include "win/types.h"

#include <string>

struct ConsoleSettings {
    bool progress = false;      // draw the progress line on stderr
    Kv3Answer answer = KV3_ASK; // -y / -n
};

// Installs the boxes into the engine's presenter table and registers the window classes; forces the
// headless display back-end (kv3 never opens a window on the desktop). Call once, before any job.
void console_presenter_install(const ConsoleSettings& settings);

// The status window a job writes into (a hidden window with children 240..266 and 373..376).
HWND console_status_window();
// A list window whose LB_ADDSTRING lines go to the callback (OEM/ANSI text as the engine makes it).
HWND console_list_window(void (*on_line)(const char* line, void* context), void* context);

// A line for the user on stderr (UTF-8), drawn so that it does not mix with the progress line.
void console_line(const std::string& utf8);
// Ends the progress line (leaves the last state on screen with a line end).
void console_progress_done();

// What happened while the presenter was in use.
int console_messages_shown();       // Information boxes (every engine message counts)
bool console_question_unanswered(); // a question came without a terminal and without -y/-n
void console_reset_counts();

// Ctrl-C: the first one asks the running job to stop (as Cancel does in korvan30), a second one ends
// the program at once. true once a stop was asked for.
void console_catch_interrupt();
bool console_interrupted();
// Passes a pending Ctrl-C on to the job's stop flag; the status window does this after every report.
void console_poll_interrupt();
