// The main window: start-up, the message loop, the menu with its hints, the help calls and the close
// and destroy path. The window draws nothing itself; the main panel fills its client area.
#include "shell/main_window.h"
#include "engine/messages.h"
#include "engine/temp_drives.h"
#include "resources/korvan30_ids.h"
#include "shell/file_info_dialog.h"
#include "shell/job_dialogs.h"
#include "shell/panel_target.h"
#include "shell/select_files_dialog.h"
#include "selection/selection_list.h"
#include "shell/gauge.h"
#include "shell/job_sequences.h"
#include "shell/lock_screen.h"
#include "shell/main_panel.h"
#include "shell/message_boxes.h"
#include "shell/setup_dialog.h"
#include "store/settings.h"
#include "win/gdi.h"
#include "win/resources.h"
#include "win/kernel.h"
#include "win/services.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <cstring>

// Creates the program's window, runs its message loop and takes it down again, while the panel
// inside it does the work. korvan30_main fills g_program and the dialog pointers before
// CreateWindow, because WM_CREATE arrives during that call and on_create already uses them. Menu
// commands and dropped files go to the panel as WM_COMMAND messages. Closing runs from WM_CLOSE,
// which saves the position and destroys the panel, to WM_DESTROY, which frees the job data and
// ends the loop. The handles in g_program become null on the way, and the code here tests them
// before sending to the panel.
ProgramState g_program;

namespace {

const UINT TITLE_STRING = 73;
const UINT ACCELERATORS_STRING = 75;
const UINT BLANK_HINT = 50;

struct HintEntry {
    UINT item;
    UINT string;
};
const HintEntry MENU_HINTS[] = {
    {CM_HELP_ENCRYPT, 58}, {CM_HELP_DECRYPT, 59}, {CM_HELP_WIPE, 60},          {CM_HELP_USING, 61},
    {CM_ABOUT, 62},        {CM_HELP_SELECT, 121}, {CM_DEFAULT_PASSWORDS, 131}, {CM_LOCK_SCREEN, 133},
    {CM_DECRYPT, 52},      {CM_ENCRYPT, 51},      {CM_SETUP, 55},              {CM_WIPE, 53},
    {CM_SELECT_FILES, 68}, {CM_EXIT, 54},         {CM_HELP_CONTENTS, 56},
};

// Fits show_help_topic to the signature of g_show_help. The dialog's handle is not used: help is
// opened on behalf of the main window.
void help_for_dialog(HWND, DWORD topic) {
    show_help_topic(topic);
}

// The hint line shows a string of the table; one that cannot be loaded is reported.
void show_hint(UINT string) {
    char text[256];
    if (load_string(string, text, sizeof text) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    if (g_program.main_panel) SetDlgItemText(g_program.main_panel, ID_HINT_LINE, text);
}

// CM_EXIT is absent because the window procedure handles it itself. A menu command missing from
// this list never reaches the panel and ends in DefWindowProc.
bool forwarded_to_panel(UINT command) {
    switch (command) {
    case CM_HELP_ENCRYPT:
    case CM_HELP_DECRYPT:
    case CM_HELP_WIPE:
    case 55:
    case CM_HELP_USING:
    case CM_ABOUT:
    case CM_HELP_SELECT:
    case CM_DEFAULT_PASSWORDS:
    case CM_LOCK_SCREEN:
    case CM_DECRYPT:
    case CM_ENCRYPT:
    case CM_SETUP:
    case CM_WIPE:
    case CM_SELECT_FILES:
    case CM_HELP_F1:
    case CM_HELP_CONTENTS: return true;
    }
    return false;
}

// A position saved on a larger screen may lie beyond this one: the window then opens at (0, 0), so
// that it can always be reached.
void keep_on_screen(int& left, int& top, int width, int height) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Without usable screen measures the saved position is left as it is.
    if (sw <= 0 || sh <= 0) return;
    // A window partly off the screen is kept: left -50 with width 400 still shows 350 pixels.
    // Vertically the caption counts, since the window is dragged by it: top -30 with a caption of
    // 20 gives -10, so the window goes to (0, 0).
    if (left + width <= 0 || top + GetSystemMetrics(SM_CYCAPTION) <= 0 || left >= sw || top >= sh) {
        left = 0;
        top = 0;
    }
}

// The size made from the system font's dialog units fits a panel laid out in that font; the panel's
// template names its own, smaller font. The window takes the size the panel will have, measured in
// that font as dialogs measure their units, so that the host window never needs resizing.
bool panel_window_size(HINSTANCE instance, DWORD style, int& width, int& height) {
    const RcDialog* t = RcFindDialog(instance, MAKEINTRESOURCE(DLG_MAIN_PANEL));
    // On each false return width and height are untouched, so the caller's estimate from the
    // system font stands.
    if (!t || !t->fontName[0] || t->fontPointSize <= 0) return false;
    // Converts points to pixels at 96 per inch, with 36 added to round to the nearest: 8 points
    // give 804 / 72 = 11.
    int px = (t->fontPointSize * 96 + 36) / 72;
    // The negative height asks for a character height of px; a positive one would be taken as the
    // cell height, which includes the internal leading.
    HFONT font = CreateFont(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                            t->fontName);
    if (!font) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SIZE sz;
    GetTextExtentPoint(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    // The average width of the 52 letters, rounded: dividing by 26 gives twice the average, and
    // adding 1 before halving rounds it. A text 338 pixels wide gives 13, then 14 / 2 = 7.
    int bx = (sz.cx / 26 + 1) / 2, by = tm.tmHeight;
    if (bx < 1 || by < 1) return false;
    // A dialog unit is a quarter of the average width and an eighth of the height. With bx 6 and
    // by 13, a template of 240 by 196 units gives 360 by 318 pixels.
    RECT r = {0, 0, t->cx * bx / 4, t->cy * by / 8};
    AdjustWindowRect(&r, style, TRUE);
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

// Should the measure above ever differ from the panel made, the window follows the panel.
void fit_to_panel(HWND hwnd) {
    if (!g_program.main_panel) return;
    RECT panel, window, client;
    GetWindowRect(g_program.main_panel, &panel);
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // Window size less client size is the frame, to which the panel's size is added. The client
    // rectangle starts at 0, so its right and bottom edges are its width and height.
    int width = (panel.right - panel.left) + (window.right - window.left) - client.right;
    int height = (panel.bottom - panel.top) + (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void on_create(HWND hwnd) {
    // init_panel runs inside CreateDialog, so whatever it needs from the settings has to be loaded
    // before the panel is made.
    load_settings();
    g_program.main_panel = CreateDialog(g_program.instance, MAKEINTRESOURCE(DLG_MAIN_PANEL), hwnd, MAINDLGPROC);
    fit_to_panel(hwnd);
    make_help_path();
    g_show_help = help_for_dialog;
    if (g_program.main_panel) SendMessage(g_program.main_panel, WM_COMMAND, CMD_LOAD_DEFAULTS, 0);
    // The temporary-drive record is program-wide storage: zero until the output dialog fills it.
    g_temp_drives = TempDriveRecord{};
}

void on_destroy(HWND hwnd) {
    free_job_arrays();
    free_selection_list();
    g_temp_drives = TempDriveRecord{};
    WinHelp(hwnd, g_program.help_path, HELP_QUIT, 0);
    g_show_help = nullptr;
    // The message loop tests this handle before it translates accelerators, so no key is sent to
    // the destroyed window.
    g_program.main_window = nullptr;
    PostQuitMessage(0);
}

} // namespace

void form_help_path(LPCSTR program_path, LPSTR help_path) {
    int n = lstrlen(program_path);
    int cut = n;
    while (cut > 0 && program_path[cut - 1] != '\\' && program_path[cut - 1] != ':')
        cut--;
    // The limit keeps the result within the buffer: 67 characters of directory, 12 of file name
    // and the terminating zero make 80 of the 81 bytes.
    if (cut > HELP_DIR_MAX) {
        // "?" names no file, so help is simply not found; the directory is kept as far as it fits.
        lstrcpyn(help_path, program_path, (cut < HELP_PATH_SIZE - 2 ? cut : HELP_PATH_SIZE - 2) + 1);
        // At most 79 characters were copied, so the "?" and the terminating zero still fit in 81
        // bytes.
        lstrcat(help_path, "?");
        return;
    }
    lstrcpyn(help_path, program_path, cut + 1);
    lstrcat(help_path, HELP_FILE_NAME);
}

void make_help_path(void) {
    form_help_path(g_program.program_path, g_program.help_path);
}

void show_help_topic(DWORD context) {
    WinHelp(g_program.main_window, g_program.help_path, HELP_CONTEXT, context);
}

void show_help_index(void) {
    WinHelp(g_program.main_window, g_program.help_path, HELP_INDEX, 0);
}

void show_using_help(void) {
    WinHelp(g_program.main_window, "WinHelp.hlp", HELP_INDEX, 0);
}

UINT menu_hint_string(UINT item, UINT flags) {
    // Tested before the table is searched, because for a pop-up the item is not a command number
    // and could match an entry by chance.
    if (flags == 0xFFFF || (flags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU))) return BLANK_HINT;
    for (const HintEntry& h : MENU_HINTS)
        if (h.item == item) return h.string;
    return BLANK_HINT;
}

LRESULT main_window::WNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        // Stored here because CreateWindow has not returned yet, and help calls need the handle as
        // their owner.
        g_program.main_window = hwnd;
        on_create(hwnd);
        return 0;
    case WM_SETFOCUS:
        if (g_program.main_panel) SendMessage(g_program.main_panel, WM_SETFOCUS, wp, lp);
        break;
    case WM_CLOSE: {
        RECT r;
        GetWindowRect(hwnd, &r);
        // The position has to be read and saved while the window still exists.
        save_window_position(r.left, r.top);
        if (g_program.main_panel) DestroyWindow(g_program.main_panel);
        g_program.main_panel = nullptr;
        DestroyWindow(hwnd);
        return 0;
    }
    case WM_DESTROY: on_destroy(hwnd); return 0;
    case WM_MENUSELECT: show_hint(menu_hint_string((UINT)wp, LOWORD(lp))); return 0;
    case WM_DROPFILES: {
        // A file dropped from the file manager becomes the input, as one named on the command line.
        HDROP drop = (HDROP)wp;
        char path[OFS_MAXPATHNAME];
        // Index 0 takes the first file only; others dropped with it are ignored. The name is
        // copied into path before DragFinish releases the drop's memory.
        UINT n = DragQueryFile(drop, 0, path, sizeof path);
        DragFinish(drop);
        if (n > 0 && g_program.main_panel) {
            SetActiveWindow(hwnd);
            // path is a local buffer, which is enough because SendMessage returns only after the
            // panel has used it. A posted message would find it gone.
            SendMessage(g_program.main_panel, WM_COMMAND, CMD_OPEN_FILE, (LPARAM)path);
        }
        return 0;
    }
    case WM_COMMAND: {
        UINT command = GET_WM_COMMAND_ID(wp, lp);
        if (command == CM_EXIT) {
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        if (forwarded_to_panel(command) && g_program.main_panel) {
            SendMessage(g_program.main_panel, WM_COMMAND, command, 0);
            return 0;
        }
        break;
    }
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

int korvan30_main(HINSTANCE instance, HINSTANCE previous, LPCSTR command_line, int show) {
    g_program.instance = instance;
    g_setup_dialog = setup_dialog;
    g_select_files_dialog = select_files_dialog;
    g_lock_screen = lock_screen;
    g_file_info_dialog = file_info_dialog;
    if (!register_gauge_class(instance)) return 0;
    install_box_presenter(instance);
    // On 16-bit Windows a class is shared by the running instances, so only the first registers
    // it. On Win32 previous is always null and each process registers its own.
    if (!previous) {
        WNDCLASS wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = main_window::WNDPROC;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, MAIN_CLASS);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszMenuName = MAIN_CLASS;
        wc.lpszClassName = MAIN_CLASS;
        RegisterClass(&wc);
    }
    char name[64];
    load_string(ACCELERATORS_STRING, name, sizeof name);
    g_program.accelerators = LoadAccelerators(instance, name);

    int left = read_window_position("L", 0);
    int top = read_window_position("T", 0);
    LONG units = GetDialogBaseUnits();
    WORD bx = LOWORD(units), by = HIWORD(units);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // A first estimate in the system font's dialog units, used if panel_window_size cannot measure
    // the panel's own font.
    int width = (WORD)(bx * 240 / 4);
    int height = (WORD)(by * 196 / 8 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
    panel_window_size(instance, style, width, height);
    keep_on_screen(left, top, width, height);

    char title[128] = "";
    load_string(TITLE_STRING, title, sizeof title);
    // Has to precede CreateWindow: on_create derives the help path from program_path.
    GetModuleFileName(instance, g_program.program_path, sizeof g_program.program_path);

    HWND hwnd = CreateWindow(MAIN_CLASS, title, style, left, top, width, height, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 0;
    DragAcceptFiles(hwnd, TRUE);
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);

    if (command_line && *command_line && g_program.main_panel)
        SendMessage(g_program.main_panel, WM_COMMAND, CMD_OPEN_FILE, (LPARAM)command_line);

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // Accelerators come before IsDialogMessage, which would otherwise take the keys for the
        // panel's controls. A true result from either call means the message is already dealt with
        // and must not be dispatched again.
        if (g_program.main_window && TranslateAccelerator(g_program.main_window, g_program.accelerators, &msg))
            continue;
        if (g_program.main_panel && IsDialogMessage(g_program.main_panel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}
