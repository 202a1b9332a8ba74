// The EnCrypt Files, Wipe Files and DeCrypt Files list dialogs: one design, three tables.
#include "selection/job_dialogs.h"

int (*g_file_info_dialog)(HWND owner, LPCSTR path) = nullptr;

BOOL ENCRYPTDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL WIPEDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL DECRYPTDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
int encrypt_files_dialog(HINSTANCE, HWND) { return 1; }
int wipe_files_dialog(HINSTANCE, HWND) { return 1; }
int decrypt_files_dialog(HINSTANCE, HWND) { return 1; }
