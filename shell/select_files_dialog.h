// The Select Files dialog (template 9, ARCHIVDLGPROC): the user browses below a starting directory,
// marks files or whole trees and moves them into the pending list; OK turns the pending list into the
// selection list (selection/selection_list.h). Controls are those of resources/korvan30_ids.h.
#pragma once
#include "win/types.h"

#define HELP_SELECTING 107
#define SELECT_REFRESH 336 // internal command: enable the buttons for the present state
#define SELECT_CLOCK_TIMER 329

BOOL ARCHIVDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Opens template 9 modally, owned by owner (the main panel, which gets command 390 and its Size and
// Date fields after OK). Returns 0 after OK, 1 after Cancel. Has the signature of the main panel's
// g_select_files_dialog.
int select_files_dialog(HINSTANCE instance, HWND owner);
