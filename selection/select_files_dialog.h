// The Select Files dialog (template 9, ARCHIVDLGPROC): the user browses below a starting directory,
// marks files or whole trees and moves them into the pending list; OK turns the pending list into the
// selection list (selection/selection_list.h).
#pragma once
#include "win/types.h"

#define SELECT_FILES_TEMPLATE 9
#define HELP_SELECTING 107

// Controls and internal commands of template 9.
enum {
    SF_UPDATE = 212,
    SF_REJECT = 209,
    SF_REJECT_ALL = 208,
    SF_SELECT_ALL = 210,
    SF_DESELECT_ALL = 211,
    SF_RECURSIVE = 215,
    SF_MASK_BUTTON = 216,
    SF_START_DIR = 218,
    SF_DIR_FIELD = 242,
    SF_HINT = 245,
    SF_MASK_FIELD = 267,
    SF_CLOCK = 268,
    SF_TOTALS = 269,
    SF_FILE_LIST = 300,
    SF_DIR_LIST = 301,
    SF_PENDING = 302,
    SF_REFRESH = 336,
    SF_CLOCK_TIMER = 329,
};

// The most lines the pending list holds: the full mark is set above 650 (PENDING_LIST_LIMIT).
#define PENDING_LIST_MAX 651

BOOL ARCHIVDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Opens template 9 modally, owned by owner (the main panel, which gets command 390 and its Size and
// Date fields after OK). Returns 0 after OK, 1 after Cancel.
int select_files_dialog(HINSTANCE instance, HWND owner);
