// How the engine shows its boxes. korvan30 installs its Information, Warning and Question dialogs here;
// a console front end installs its own. Every box shows the text in g_message.
#pragma once
#include "engine/key_buffers.h"
#include "win/types.h"

#define MESSAGE_BUFFER_SIZE 256
// The text every box shows.
extern char g_message[MESSAGE_BUFFER_SIZE];

struct Presenter {
    void (*information)();               // OK only
    int (*warning)();                    // 1 "&Yes", 0 "&No"
    int (*question)();                   // 0 "&Yes", 1 "&No", 2 "&All"
    void (*list_line)(const char* line); // listing lines when the job has no list window
    // Called with every progress report and every time the engine lets other windows run; a console
    // front end shows progress here and may stop the job (JobState::stop).
    void (*progress)(LONG total, LONG remaining, LONG done, LONG file_size, LONG file_done);
    void (*pump)();
    // A notice that reports no failure (the Information box when nothing is installed); a console
    // front end shows it without counting it as an error.
    void (*notice)();
    // The algorithm of the member being extracted (the program shows it as its current algorithm).
    void (*member_algorithm)(Algorithm algorithm);
};

// Nothing installed: no box is shown, warnings answer "&No", questions "&No".
extern Presenter g_presenter;

void show_information_box();
void show_notice_box();
int show_warning_box();
int show_question_box();
