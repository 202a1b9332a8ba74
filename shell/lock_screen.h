// The lock screen (command 63): the Screen Locking dialog (template 18, LOCKSCREENDLGPROC) stays up,
// with the pointer confined to it and, on a real display, keyboard and pointer grabbed, until the DES I
// default password is typed; a get-message hook (lock_hook) throws away system keys and system commands
// meanwhile. It locks this program's screen, not the desktop's session.
#pragma once
#include "win/types.h"

// The hook procedure: system key down and up (260, 261) and system commands (274) become WM_NULL.
LRESULT lock_hook(int code, WPARAM wp, LPARAM lp);
BOOL LOCKSCREENDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Installs the hook, opens template 18 modally owned by owner and waits for the right password, then
// removes the hook. Returns 0. Has the signature of the main panel's g_lock_screen.
int lock_screen(HINSTANCE instance, HWND owner);
