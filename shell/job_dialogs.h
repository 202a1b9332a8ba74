// The EnCrypt Files (template 15), Wipe Files (template 14) and DeCrypt Files (template 13) list
// dialogs. The upper list holds what is available, the lower list what the job takes; on OK the lower
// list becomes the selection list (selection/selection_list.h) and the selection total is set.
#pragma once
#include "shell/panel_target.h"
#include "win/types.h"

#define HELP_ENCRYPTING 108
#define HELP_DECRYPTING 109
#define HELP_WIPING 110

// Each ends 0 after OK and 1 after Cancel (also when the encrypt or wipe dialog finds no selection
// list at opening). After OK with an empty lower list the selection list stays as it was and the
// selection total is 0: no job may follow.
// Encrypt: shows g_selection.start_dir and g_panel.output_name.
BOOL ENCRYPTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Wipe: OK also sets g_settings.RED from its check box (for the run; the settings file is not written).
BOOL WIPEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Decrypt: lists the archive g_panel.input_name; OK also sets g_settings.CDR from its check box.
BOOL DECRYPTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

int encrypt_files_dialog(HINSTANCE instance, HWND owner);
int wipe_files_dialog(HINSTANCE instance, HWND owner);
int decrypt_files_dialog(HINSTANCE instance, HWND owner);

// The File Information dialog a double-click in the encrypt and wipe lists opens with the line's path;
// nullptr (the default) makes a double-click do nothing. The program sets it when it has the dialog.
extern int (*g_file_info_dialog)(HWND owner, LPCSTR path);
