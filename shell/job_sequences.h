// The encrypt, decrypt and wipe sequences of the main panel: checks of the fields, the list dialog,
// the output directory dialog, the questions about existing output, the password dialog, and the
// status dialog with the job arrays that carry the selection list to the engine.
//
// Names: the panel's fields hold ANSI text. Once a sequence has taken and checked a name it keeps it in
// g_panel in the OEM character set, as the engine, the selection list and the job dialogs take names; a
// name shown in a message is turned back into ANSI.
#pragma once
#include "win/types.h"

struct JobArrays {
    const char** names = nullptr; // pointers into the selection entries' paths
    LONG* sizes = nullptr;
    WORD count = 0;
};
extern JobArrays g_job_arrays;

void encrypt_sequence(HWND panel);
void decrypt_sequence(HWND panel);
void wipe_sequence(HWND panel);

// A selection list of one entry for the input file (g_panel.input_name); TRUE on success.
BOOL make_single_selection(void);
// The job arrays from the selection list, each name advanced by skip characters; the entry count.
int build_job_arrays(int skip);
void free_job_arrays(void);
// Builds the arrays, fills the job request and opens the status dialog with the job command.
int run_job(HWND panel, int skip, int job_command);
