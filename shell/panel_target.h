// The main panel's values that the job dialogs of this folder read and write. One copy, kept here so
// that these dialogs need nothing of shell/; the main panel owns their meaning.
#pragma once
#include "win/types.h"

#define PANEL_NAME_SIZE 256

// The names are ANSI text, as the panel's fields give them; AnsiToOem makes DOS paths of them.
struct PanelTarget {
    // Text of field 240 as last taken; after the checks, the input file's full path (the archive the
    // DeCrypt Files dialog lists).
    char input_name[PANEL_NAME_SIZE];
    // Text of field 241; after the Select Output Directory dialog the archive's full path (encrypting)
    // or the output directory with its '\' (decrypting).
    char output_name[PANEL_NAME_SIZE];
    BOOL encrypted_input; // the input is an archive (status "Encrypted")
    // The job the output dialog is opened for is a decryption: it completes the output directory; for
    // an encryption, whatever the status shows, it appends the archive's name.
    BOOL decrypting;
};

extern PanelTarget g_panel;

// Help for the modal dialogs: every one that offers help polls F1 with timer 332 every 50 ms.
#define HELP_TIMER 332
#define HELP_POLL_MS 50
// Shows a topic of the program's help file. The main window sets it when it has fixed the help path;
// until then (and in tests that do not set it) help is not shown.
extern void (*g_show_help)(HWND dialog, DWORD topic);
// Timer 332's tick: the topic when F1 is down and the dialog is the active window.
void poll_help_key(HWND dialog, DWORD topic);
