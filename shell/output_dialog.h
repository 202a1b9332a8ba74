// The Select Output Directory dialog (template 12). It lets the user walk the directory tree, shows the
// free space of the current drive and the selection total in KB, and decides whether the directory can
// take the output (more space than the selection and, for removable and remote drives, a test file).
// Each opening renews the temporary-drive record (scan_temp_drives, selection/drives.h).
#pragma once
#include "shell/panel_target.h"
#include "win/types.h"

enum { OUTPUT_USABLE = 0, OUTPUT_UNUSABLE = 1, OUTPUT_CANCELLED = 2 };

// Result 0: g_panel.output_name completed (encrypting: directory + archive name; decrypting: the
// directory with '\'), g_target_free set; 1: the directory cannot take the output (the caller shows
// message 6 and opens the dialog again); 2: Cancel. The current directory is back where it was at
// opening in every case. A directory whose completed output name would not fit is refused with a
// message (the dialog stays open); the path is never cut.
BOOL OUTPUTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

int output_directory_dialog(HINSTANCE instance, HWND owner);
