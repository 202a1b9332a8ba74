// The Select Output Directory dialog.
#include "selection/output_dialog.h"

BOOL OUTPUTDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
int output_directory_dialog(HINSTANCE, HWND) { return OUTPUT_CANCELLED; }
