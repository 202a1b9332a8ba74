// The encrypt, decrypt and wipe sequences of the main panel: checks of the fields, the list dialog,
// the output directory dialog, the questions about existing output, the password dialog, and the
// status dialog with the job arrays that carry the selection list to the engine.
//
// Names: g_panel holds ANSI text, as the panel's fields give it; the sequences turn names into OEM
// paths where they reach the engine and DOS (the job request, the directory changes, the look-ups).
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

// The job arrays from the selection list, each name advanced by skip characters; the entry count.
int build_job_arrays(int skip);
void free_job_arrays(void);
// Builds the arrays, fills the job request and opens the status dialog with the job command.
int run_job(HWND panel, int skip, int job_command);
