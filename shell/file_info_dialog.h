// The File Information dialog (template 10, DATEIINFODLGPROC): path, size, date, DOS attributes, the
// archive's algorithm and the executable's description of one file. It changes nothing, not even the
// current algorithm.
#pragma once
#include "selection/selection_list.h"
#include "win/types.h"

#define FILE_INFO_TEMPLATE 10

// The path the dialog shows: the opener fills it with path_from_line of the double-clicked line.
extern char g_file_info_path[SELECTION_PATH_MAX + 1];

BOOL DATEIINFODLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Copies path into g_file_info_path and opens template 10 modally, owned by owner; returns 0. Has the
// signature of the job list dialogs' g_file_info_dialog.
int file_info_dialog(HWND owner, LPCSTR path);
