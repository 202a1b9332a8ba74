// The Encryption Password, Password for Decryption and Default User Passwords dialogs.
#include "shell/password_dialogs.h"

BOOL ENCRYPTPWDDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL DECRYPTPWDDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL USERPWDDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
int encrypt_password_dialog(HINSTANCE, HWND) { return 1; }
int decrypt_password_dialog(HINSTANCE, HWND) { return 1; }
int default_passwords_dialog(HINSTANCE, HWND) { return 1; }
