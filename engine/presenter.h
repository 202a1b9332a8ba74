// The engine's one sink: everything a job tells goes out through the hooks installed here, as plain
// values. korvan30's status dialog and message boxes implement it with their controls; kv3 with its
// progress line and terminal questions. The engine calls no dialog and creates no window itself. Every
// box shows the text in g_message.
#pragma once
#include "engine/key_buffers.h"
#include "win/types.h"

#define MESSAGE_BUFFER_SIZE 256
// The text every box shows.
extern char g_message[MESSAGE_BUFFER_SIZE];

// One progress report: the job's and the current file's byte counts, and the two percentages (integer
// division; a divisor of 0 gives 100), which are also the gauges' positions.
struct ProgressFigures {
    LONG total, remaining, done, file_size, file_done;
    unsigned total_percent, file_percent;
};

struct Presenter {
    void (*information)();               // OK only
    int (*warning)();                    // 1 "&Yes", 0 "&No"
    int (*question)();                   // 0 "&Yes", 1 "&No", 2 "&All"
    void (*list_line)(const char* line); // a listing line (mode 'L')
    void (*progress)(const ProgressFigures& figures);
    // Lets other windows run (every report with "IMR", else every 11th, and after each merged member).
    void (*pump)();
    // A notice that reports no failure (the Information box when nothing is installed); a console
    // front end shows it without counting it as an error.
    void (*notice)();
    // The algorithm of the member being extracted (the program shows it as its current algorithm).
    void (*member_algorithm)(Algorithm algorithm);
    void (*status_word)(const char* word); // "Encrypting", "Saving", ... (the status line)
    void (*current_file)(const char* oem_name); // the file or member being processed (OEM)
    void (*files_left)(LONG count);             // files still to proceed
    // The job shows the hourglass while it finishes or gives up an archive (on), and takes it away (off).
    void (*busy)(bool on);
    // Asked after every pump: true when the user wants the job to stop (Cancel, an interrupt).
    bool (*stop_asked)();
};

// Nothing installed: no box is shown, warnings answer "&No", questions "&No".
extern Presenter g_presenter;

void show_information_box();
void show_notice_box();
int show_warning_box();
int show_question_box();
