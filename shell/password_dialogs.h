// The three password dialogs: Encryption Password (template 2), Password for Decryption (template 19)
// and Default User Passwords (template 16). They fill the key buffers (engine/key_buffers.h) and the
// default passwords of the password store (store/passwords_store.h); nothing else is exchanged.
#pragma once
#include "win/types.h"

#define HELP_PASSWORDS 117
#define HELP_DEFAULT_PASSWORDS 135
// Sent as WM_COMMAND after a good encryption password to the window given as the dialog's parameter
// (encrypt_password_dialog passes its owner: the main panel), else to the dialog's owner.
#define CMD_SHOW_ALGORITHM 341

// Encryption Password: ends 0 after OK (key buffers filled, current algorithm set), 1 after Cancel.
// An algorithm button sets the current algorithm at once; Cancel leaves it as the buttons set it.
BOOL ENCRYPTPWDDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Password for Decryption: the current algorithm (taken from the archive) is shown, not changed.
// Ends 0 after OK, 1 after Cancel.
BOOL DECRYPTPWDDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Default User Passwords: ends 0 after OK (current defaults taken), 1 after Cancel. Save stays open.
BOOL USERPWDDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Each opens its dialog modally with owner as parent and returns the dialog's result.
int encrypt_password_dialog(HINSTANCE instance, HWND owner);
int decrypt_password_dialog(HINSTANCE instance, HWND owner);
int default_passwords_dialog(HINSTANCE instance, HWND owner);
