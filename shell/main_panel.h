// The main panel (template 1, MAINDLGPROC): a modeless dialog filling the main window with the input
// and output fields, the file and directory lists, the input's size, date and status, the current
// algorithm and the hint line; its buttons and the menu start the program's work.
#pragma once
#include "shell/panel_target.h"
#include "win/types.h"

// Internal commands of the panel.
enum {
    CMD_APPLY_INPUT = 1,
    CMD_FILE_LIST = 300,
    CMD_DIR_LIST = 301,
    CMD_SELECT_DEFAULT_ALGORITHM = 338,
    CMD_PANEL_SHOW_ALGORITHM = 341,
    CMD_STATUS_ORIGINAL = 377,
    CMD_STATUS_ENCRYPTED = 378,
    CMD_SHOW_SELECTION = 390,
};

#define SELECTION_INPUT_TEXT ">> Selection List <<"
#define INPUT_FIELD_LIMIT 80

// Panel state beyond what the job dialogs share (g_panel, shell/panel_target.h).
struct PanelState {
    char saved_dir[261]; // current directory remembered before a dialog sequence
    BOOL merge;          // the encrypt output is an archive the new files are merged into
    BOOL new_archive;    // nothing was at the encrypt output when the sequence looked
    HWND last_hint;      // the control whose hint the hint line shows
};
extern PanelState g_panel_state;

BOOL MAINDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Fills size, date and status from the file; returns without a change when it is not found.
void show_input_file_info(HWND panel, LPCSTR path);
// Send 377, "*.*" into 240, clear 241, apply command 1.
void reset_panel(HWND panel);
// Lists path (a directory part and a mask) into 300 and 301 and shows the directory in 242; the path
// is left holding the mask part. FALSE when the directory part could not be listed.
BOOL list_directory(HWND panel, LPSTR path);

// Dialogs of the panel that other parts of the program provide; nullptr: the command only beeps.
// Each gets the panel as owner and returns the dialog's result.
extern int (*g_setup_dialog)(HINSTANCE instance, HWND owner);        // template 8
extern int (*g_select_files_dialog)(HINSTANCE instance, HWND owner); // template 9
extern int (*g_lock_screen)(HINSTANCE instance, HWND owner);         // template 18
