// The console presenter: kv3's side of the engine's sink (engine/presenter.h), where korvan30 has its
// status dialog, list box and message boxes. No window is made:
//   - status word, file, counts    -> one progress line on stderr (only when stderr is a terminal),
//                                     drawn at most five times a second
//   - Information box              -> one line on stderr
//   - Warning / Question box       -> a question on the terminal, or the answer of -y / -n
//   - listing lines                -> handed to a callback (kv3 l prints them on stdout)
//   - the stop test                -> Ctrl-C
#pragma once
#include "cli/kv3_args.h"
#include "win/types.h"

#include <string>

struct ConsoleSettings {
    bool progress = false;      // draw the progress line on stderr
    Kv3Answer answer = KV3_ASK; // -y / -n
};

// Installs the sink's hooks. Call once, before any job.
void console_presenter_install(const ConsoleSettings& settings);

// A new job: the progress line starts empty.
void console_job_start();
// Where the listing lines of the next jobs go (OEM text as the engine makes it).
void console_listing(void (*on_line)(const char* line, void* context), void* context);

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
