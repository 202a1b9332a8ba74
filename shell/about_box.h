// The about box (template 3): the program's name and version and what the platform reports of itself.
#pragma once
#include "win/types.h"

BOOL ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
int about_box(HINSTANCE instance, HWND owner);

// Free part of a module's local heap ("USER" or "GDI") in per cent, from the platform's report.
UINT resource_percent(LPCSTR module);
// The six system lines as the box shows them (for the box and its tests).
struct AboutLines {
    char windows_version[64];
    char windows_mode[64];
    char processor[64];
    char dos_version[64];
    char free_memory[64];
    char free_resources[64];
};
void about_lines(AboutLines* out);
