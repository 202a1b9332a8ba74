// The Setup dialog (template 8, SETUPDLGPROC): edits the settings record (store/settings.h). OK applies
// the controls to the running program, "&Save" writes them to KORVAN30.INI and stays open, Cancel
// closes without applying them. Controls are those of resources/korvan30_ids.h.
#pragma once
#include "win/types.h"

#define HELP_SETUP_TOPIC 116

BOOL SETUPDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Opens template 8 modally, owned by owner (the main panel, which gets command 341 after OK). The
// result is the dialog's and is not used. Has the signature of the main panel's g_setup_dialog.
int setup_dialog(HINSTANCE instance, HWND owner);
