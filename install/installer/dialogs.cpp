// The installer's dialogs, its two message boxes, the progress dialog with the "PRO" bar and the
// message pump that runs while files are copied.
#include "install/installer/installer.h"
#include "resources/install_ids.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Runs the installer's windows: modal dialogs that read and write the installer's shared buffers,
// message boxes, and one shared progress window. Callers fill g_errorText, or let askForDisk set
// g_diskId and g_diskDirectory, before a dialog opens, because the dialog procedures read those
// globals in WM_INITDIALOG. The progress calls send messages to the "PRO" control, whose class
// must be registered before the progress dialog is created. Quitting is a request: the Cancel
// button and F3 post CMD_QUIT to the main window, and pumpMessages tells its caller about WM_QUIT
// through its result.
char g_errorText[512];
char g_diskId;
LPSTR g_diskDirectory;
COLORREF g_barColour = RGB(0, 0, 255);
COLORREF g_lightColour = RGB(255, 255, 255);

namespace {
char g_text[128]; // the shared text buffer
HWND g_progress;
// Opens not yet matched by a close; nested users share one window, and only the last close
// destroys it.
int g_progressCount;

#define CMD_QUIT 7
#define VK_F3_KEY 0x72
// PRO_RANGE and PRO_POS are byte offsets of two 16-bit words in the bar's extra window memory,
// which is why registerProgressBar asks for 4 bytes.
#define PRO_RANGE 0
#define PRO_POS 2
} // namespace

HWND progressWindow(void) {
    return g_progress;
}

// A caller's buffer must hold at least 128 bytes. With a null buffer the result lies in g_text and
// lasts only until the next such call. A string that cannot be loaded gives an empty text, never a
// null pointer.
LPSTR loadText(UINT id, LPSTR buffer) {
    LPSTR b = buffer ? buffer : g_text;
    if (LoadString(g_instance, id, b, 128) <= 0) b[0] = 0;
    return b;
}

int runDialog(int templateId, HWND owner, DLGPROC proc) {
    return DialogBox(g_instance, MAKEINTRESOURCE(templateId), owner, proc);
}

namespace {
// Treats the whole text of a window as a key for the script and replaces it when the lookup
// succeeds; other texts stay as they are. Recursion covers the children, so templates can carry
// keys in captions and controls alike.
void substitute(HWND w) {
    char text[128];
    if (GetWindowText(w, text, sizeof text) > 0) {
        char value[SCRIPT_BUF];
        if (scriptLookupDotted(text, value, sizeof value)) SetWindowText(w, value);
    }
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        substitute(c);
}
} // namespace

// Called from WM_INITDIALOG. Text set before this call is itself looked up in the script, text set
// afterwards is not.
void prepareDialog(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Centred across, with a third of the free height above: a 300 x 180 dialog on a 640 x 480
    // screen goes to (170, 100).
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 3,
                 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    substitute(dialog);
    // A modal dialog disables its owner; when that is the main window, it is enabled again so that
    // it can still take input.
    if (g_mainWindow && GetParent(dialog) == g_mainWindow) EnableWindow(g_mainWindow, TRUE);
}

// Nonzero only for Yes. No is the default button, so a stray Enter does not leave the installer.
int confirmExit(UINT id) {
    char text[128], caption[128];
    loadText(id, text);
    loadText(433, caption);
    return MessageBox(GetActiveWindow(), text, caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) ==
           IDYES;
}

void warnBox(UINT id) {
    char text[128], caption[128];
    loadText(id, text);
    loadText(433, caption);
    MessageBox(GetActiveWindow(), text, caption, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

// ---- The install dialog ---------------------------------------------------------------------------------
BOOL QPINSTALLDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        prepareDialog(dlg);
        char key[SCRIPT_BUF], dir[SCRIPT_BUF];
        loadText(437, key);
        scriptLookupDotted(key, dir, sizeof dir);
        // The field holds no more than the install directory can: nothing typed is ever cut.
        SendDlgItemMessage(dlg, ID_INSTALL_DIR, EM_LIMITTEXT, INSTALL_DIR_MAX, 0);
        // Cuts the script's value too, since EM_LIMITTEXT restricts typing but not text set by the
        // program.
        dir[INSTALL_DIR_MAX] = 0;
        // Paths are OEM inside the installer and ANSI in the window.
        OemToAnsi(dir, dir);
        SetDlgItemText(dlg, ID_INSTALL_DIR, dir);
        HWND edit = GetDlgItem(dlg, ID_INSTALL_DIR);
        SetFocus(edit);
        int len = GetWindowTextLength(edit);
        // An empty selection at the end puts the caret behind the proposed path, so typing extends
        // it instead of replacing it.
        SendMessage(edit, EM_SETSEL, len, len);
        // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its
        // default control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The size counts the terminating zero, so it is one more than the field's limit. The
            // text is then converted in place, because g_installDir is kept in OEM.
            GetDlgItemText(dlg, ID_INSTALL_DIR, g_installDir, INSTALL_DIR_MAX + 1);
            AnsiToOem(g_installDir, g_installDir);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            if (confirmExit(432)) EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND:
        // The low four bits of wParam belong to the system and are masked off before comparing.
        // Returning TRUE for SC_TASKLIST swallows the request, so the task list does not open from
        // here.
        return (wParam & 0xFFF0) == SC_TASKLIST;
    }
    return FALSE;
}

// ---- The error dialog -----------------------------------------------------------------------------------
BOOL QPERRORDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemText(dlg, ID_TEXT_1, g_errorText);
        prepareDialog(dlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDABORT: EndDialog(dlg, 0); break;
        case IDRETRY: EndDialog(dlg, 2); break;
        case IDIGNORE: EndDialog(dlg, 1); break;
        }
        return TRUE;
    }
    return FALSE;
}

// ---- The disk prompt ------------------------------------------------------------------------------------
int askForDisk(char disk, LPSTR directory) {
    g_diskId = disk;
    g_diskDirectory = directory;
    return runDialog(DLG_DISK, GetActiveWindow(), QPDISKDLG);
}

BOOL QPDISKDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        char label[SCRIPT_BUF] = "";
        LPCSTR line = diskLine(g_diskId);
        // A disk without a line in the script, or a line without a second field, shows an empty
        // label; the prompt still works.
        if (!line || !scriptGetField(line, 2, label, sizeof label)) label[0] = 0;
        SetDlgItemText(dlg, ID_DISK_LABEL, label);
        // A path longer than the copy engine takes cannot be typed, so none is ever cut.
        SendDlgItemMessage(dlg, ID_DISK_DIR, EM_LIMITTEXT, PATH_MAX_SHORT, 0);
        char shown[PATH_MAX_SHORT + 1];
        OemToAnsi(g_diskDirectory, shown);
        SetDlgItemText(dlg, ID_DISK_DIR, shown);
        prepareDialog(dlg);
        MessageBeep(0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            GetDlgItemText(dlg, ID_DISK_DIR, g_diskDirectory, PATH_MAX_SHORT + 1);
            AnsiToOem(g_diskDirectory, g_diskDirectory);
            // The accepted path also becomes the current source directory, in OEM like the
            // caller's buffer.
            lstrcpyn(g_sourceDir, g_diskDirectory, sizeof g_sourceDir);
            EndDialog(dlg, 2);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, 1);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- The progress dialog --------------------------------------------------------------------------------
HWND progressOpen(HWND owner) {
    g_progressCount++;
    if (!g_progress) {
        g_progress = CreateDialog(g_instance, MAKEINTRESOURCE(DLG_PROGRESS), owner, PRODLGPROC);
        if (g_progress) {
            ShowWindow(g_progress, SW_SHOWNORMAL);
            UpdateWindow(g_progress);
        }
    }
    progressRange(100);
    progressPos(0);
    return g_progress;
}

int progressClose(void) {
    if (g_progressCount > 0) g_progressCount--;
    if (g_progress && g_progressCount == 0) {
        DestroyWindow(g_progress);
        g_progress = nullptr;
    }
    return 1;
}

// Does nothing while no progress window exists, so callers need not check. Text beyond 199
// characters is cut.
void progressText(int control, LPCSTR format, ...) {
    if (!g_progress) return;
    char text[200];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    SetDlgItemText(g_progress, control, text);
}

void progressRange(WORD range) {
    if (g_progress) SendDlgItemMessage(g_progress, ID_PROGRESS_BAR, WM_USER, range, 0);
}
void progressPos(WORD pos) {
    if (g_progress) SendDlgItemMessage(g_progress, ID_PROGRESS_BAR, WM_USER + 2, pos, 0);
}
void progressStep(WORD step) {
    if (g_progress) SendDlgItemMessage(g_progress, ID_PROGRESS_BAR, WM_USER + 4, step, 0);
}

BOOL PRODLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        for (int id = ID_TEXT_1; id <= ID_TEXT_4; id++)
            SetDlgItemText(dlg, id, "");
        prepareDialog(dlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) PostMessage(g_mainWindow, WM_COMMAND, CMD_QUIT, 0);
        return FALSE;
    // Also covers a window destroyed by something other than progressClose, such as the end of its
    // owner: the handle and count are cleared so that later progress calls do nothing and the next
    // open starts afresh.
    case WM_DESTROY:
        if (dlg == g_progress) {
            g_progress = nullptr;
            g_progressCount = 0;
        }
        return FALSE;
    }
    return FALSE;
}

namespace {
// Each window has its own update region, so the walk calls UpdateWindow on the parent and then on
// every descendant.
void updateTree(HWND w) {
    UpdateWindow(w);
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        updateTree(c);
}
} // namespace

void progressPaint(void) {
    if (!g_progress) return;
    // Takes in what the display reported (a window uncovered when a dialog over it closed) without
    // handling any input, paints what is out of date and shows it now: the copy that follows may
    // block on slow media for a long while.
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    updateTree(g_progress);
    GdiFlush();
}

void progressPiece(DWORD, DWORD) {
    progressPaint();
}

// Empties the queue without waiting. Returns 0 when WM_QUIT was among the messages, else 1; the
// message has been removed by then, so the caller must act on the result.
int pumpMessages(void) {
    MSG m;
    int quit = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            quit = 1;
            continue;
        }
        // Caught before dispatch, so F3 works whichever of the installer's windows has the focus.
        if (m.message == WM_KEYDOWN && m.wParam == VK_F3_KEY) {
            PostMessage(g_mainWindow, WM_COMMAND, CMD_QUIT, 0);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return quit ? 0 : 1;
}

// ---- The progress bar -----------------------------------------------------------------------------------
BOOL registerProgressBar(HINSTANCE instance) {
    WNDCLASS wc{};
    // The label is centred and the fill is proportional, so a change of size has to repaint the
    // whole bar.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PROBARPROC;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "PRO";
    return RegisterClass(&wc) != 0;
}

// Private messages: WM_USER sets the range, WM_USER + 2 the position, and WM_USER + 4 adds to the
// position. The position is stored unclamped; only painting limits it.
LRESULT PROBARPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        SetWindowWord(hwnd, PRO_RANGE, 100);
        SetWindowWord(hwnd, PRO_POS, 0);
        return 0;
    case WM_USER:
    case WM_USER + 2:
    case WM_USER + 4:
        if (msg == WM_USER)
            SetWindowWord(hwnd, PRO_RANGE, (WORD)wParam);
        else if (msg == WM_USER + 2)
            SetWindowWord(hwnd, PRO_POS, (WORD)wParam);
        else
            SetWindowWord(hwnd, PRO_POS, (WORD)(GetWindowWord(hwnd, PRO_POS) + (WORD)wParam));
        // No background erase, as painting fills the bar itself and erasing first would flicker.
        // UpdateWindow paints at once, without waiting for the message loop.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        InflateRect(&r, -1, -1);
        RECT r2 = r;
        DWORD range = GetWindowWord(hwnd, PRO_RANGE);
        // Guards the two divisions below against a range of 0.
        if (range == 0) range = 1;
        DWORD pos = GetWindowWord(hwnd, PRO_POS);
        if (pos > range) pos = range;
        // The boundary between the filled and the empty part. With r.right at 201, range 100 and
        // position 50, x is 50 * 201 / 100 + 1 = 101. At position 0 it is 1, the left edge, so
        // nothing is filled.
        DWORD x = pos * (DWORD)r.right / range + 1;
        char label[16];
        // Always four characters, from "  0%" to "100%", because pos was limited to range; the
        // drawing calls rely on that length.
        std::snprintf(label, sizeof label, "%3d%%", (int)(pos * 100 / range));
        DWORD ext = GetTextExtent(dc, label, 4);
        UINT w = LOWORD(ext), h = HIWORD(ext);
        int ox = (int)((UINT)(r.right - w) / 2), oy = (int)((UINT)(r.bottom - h) / 2);
        r.right = (int)x;
        r2.left = (int)x;
        SetBkColor(dc, g_barColour);
        SetTextColor(dc, g_lightColour);
        // The same label is drawn twice at the same place, each time clipped to one part and with
        // the colours swapped, so digits crossed by the boundary change colour there and stay
        // readable on both sides.
        ExtTextOut(dc, ox, oy, ETO_OPAQUE | ETO_CLIPPED, &r, label, 4, nullptr);
        SetBkColor(dc, g_lightColour);
        SetTextColor(dc, g_barColour);
        ExtTextOut(dc, ox, oy, ETO_OPAQUE | ETO_CLIPPED, &r2, label, 4, nullptr);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
