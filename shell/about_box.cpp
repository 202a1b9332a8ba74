// The about box: name, version, and the system lines as the platform reports them.
#include "shell/about_box.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstdio>

namespace {

// Strings are loaded unchecked: a line whose string is missing keeps what the buffer held.
void load(UINT id, char* buffer, int size) {
    load_string(id, buffer, size);
}

} // namespace

// Both figures are 16-bit words, so free * 100 reaches at most 6,553,500 and fits the DWORD. The
// division truncates: 20000 free of 60000 gives 33. A reported size of 0 returns 0 before the
// division.
UINT resource_percent(LPCSTR module) {
    DWORD info = GetHeapSpaces(GetModuleHandle(module));
    DWORD free = LOWORD(info), size = HIWORD(info);
    if (size == 0) return 0;
    return (UINT)(free * 100 / size);
}

// One buffer serves all the labels. It starts empty so that the first copy reads a terminated
// string even when its load fails.
void about_lines(AboutLines* out) {
    char text[256] = "";
    DWORD flags = GetWinFlags();
    load(flags & WF_ENHANCED ? 81 : flags & WF_STANDARD ? 82 : 83, text, sizeof text);
    lstrcpyn(out->windows_mode, text, sizeof out->windows_mode);

    // The first processor flag that is set, in the order 80186, 80286, 80386, 80486.
    UINT cpu = 84;
    if (flags & 0x0080) cpu = 85; // WF_CPU186
    else if (flags & WF_CPU286) cpu = 86;
    else if (flags & WF_CPU386) cpu = 87;
    else if (flags & WF_CPU486) cpu = 88;
    load(cpu, text, sizeof text);
    lstrcpyn(out->processor, text, sizeof out->processor);

    DWORD version = GetVersion();
    load(89, text, sizeof text);
    // The low word holds the major version in its low byte and the minor in its high byte: 0x0A03
    // shows as 3.10.
    std::snprintf(out->windows_version, sizeof out->windows_version, "%s%d.%d", text, (int)LOBYTE(LOWORD(version)),
                  (int)HIBYTE(LOWORD(version)));
    load(90, text, sizeof text);
    // The DOS word is the other way round, with the major version in the high byte: 0x0614 shows
    // as 6.20.
    std::snprintf(out->dos_version, sizeof out->dos_version, "%s%d.%d", text, (int)HIBYTE(HIWORD(version)),
                  (int)LOBYTE(HIWORD(version)));
    load(91, text, sizeof text);
    std::snprintf(out->free_memory, sizeof out->free_memory, "%s%lu KB", text,
                  (unsigned long)(GetFreeSpace(0) >> 10));
    // The scarcer of the two heaps sets the figure: USER at 60 and GDI at 45 shows 45%.
    UINT user = resource_percent("USER"), gdi = resource_percent("GDI");
    load(92, text, sizeof text);
    std::snprintf(out->free_resources, sizeof out->free_resources, "%s%u%%", text, user < gdi ? user : gdi);
}

// TRUE for WM_INITDIALOG lets the system set the first focus. Only IDOK ends the dialog, and its
// result 0 is what about_box returns.
BOOL ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        AboutLines lines;
        about_lines(&lines);
        SetDlgItemText(dlg, ID_WIN_MODE, lines.windows_mode);
        SetDlgItemText(dlg, ID_PROCESSOR, lines.processor);
        SetDlgItemText(dlg, ID_WIN_VERSION, lines.windows_version);
        SetDlgItemText(dlg, ID_DOS_VERSION, lines.dos_version);
        SetDlgItemText(dlg, ID_FREE_MEMORY, lines.free_memory);
        SetDlgItemText(dlg, ID_FREE_RESOURCES, lines.free_resources);
        return TRUE;
    }
    case WM_COMMAND:
        if (GET_WM_COMMAND_ID(wp, lp) == IDOK) EndDialog(dlg, 0);
        return TRUE;
    }
    return FALSE;
}

int about_box(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_ABOUT), owner, ABOUTDLGPROC);
}
