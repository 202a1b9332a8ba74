// The three message boxes. Each shows the text its caller put into the message buffer and ends only
// through its own buttons; Escape and every other command are ignored.
#include "shell/message_boxes.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "win/gdi.h"
#include "win/user.h"
#include <algorithm>

static HINSTANCE box_instance;

enum { IDC_INFO_TEXT = 256, IDC_WARNING_TEXT = 255, IDC_QUESTION_TEXT = 275 };
enum { ID_YES = 6, ID_NO = 7, ID_ALL = 224 };

// Shows the message in the box's text control. A message that needs more room than the template gives
// (the buffer holds up to 255 characters, many lines at this width) grows the control and the box, the
// buttons moving down with it, as far as the screen allows; a message that fits keeps the template as
// it is.
static void show_message(HWND dlg, int text_id) {
    SetDlgItemText(dlg, text_id, g_message);
    HWND text = GetDlgItem(dlg, text_id);
    if (!text) return;
    RECT tr;
    GetWindowRect(text, &tr);
    POINT p[2] = {{tr.left, tr.top}, {tr.right, tr.bottom}};
    MapWindowPoints(nullptr, dlg, p, 2);
    int tw = p[1].x - p[0].x, th = p[1].y - p[0].y;

    // Measured as the static control lays it out: its font, word-wrapped at its width.
    auto measure = [&](int width) {
        HDC dc = GetDC(text);
        HFONT font = reinterpret_cast<HFONT>(SendMessage(text, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
        RECT r{0, 0, width, 0};
        DrawText(dc, g_message, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
        ReleaseDC(text, dc);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    SIZE need = measure(tw);
    if (need.cx <= tw && need.cy <= th) return;

    RECT wr;
    GetWindowRect(dlg, &wr);
    int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    // A word wider than the control (a long path) widens it; the wider line may also need fewer lines.
    int dw = std::clamp<int>(need.cx - tw, 0, std::max<int>(0, screen_w - (wr.right - wr.left)));
    if (dw > 0) need = measure(tw + dw);
    int dh = std::clamp<int>(need.cy - th, 0, std::max<int>(0, screen_h - (wr.bottom - wr.top)));

    // The controls below the text (the buttons) move down by the added height and stay centred under
    // the widened text.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == text) continue;
        RECT cr;
        GetWindowRect(c, &cr);
        POINT q{cr.left, cr.top};
        ScreenToClient(dlg, &q);
        if (q.y >= p[1].y)
            SetWindowPos(c, nullptr, q.x + dw / 2, q.y + dh, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(text, nullptr, 0, 0, tw + dw, th + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int ww = wr.right - wr.left + dw, wh = wr.bottom - wr.top + dh;
    int x = std::max(0, std::min<int>(wr.left, screen_w - ww));
    int y = std::max(0, std::min<int>(wr.top, screen_h - wh));
    SetWindowPos(dlg, nullptr, x, y, ww, wh, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL INFODLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: show_message(dlg, IDC_INFO_TEXT); return TRUE;
    case WM_COMMAND:
        if (GET_WM_COMMAND_ID(wp, lp) == IDOK) EndDialog(dlg, 0);
        return TRUE;
    }
    return FALSE;
}

BOOL WARNINGDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: show_message(dlg, IDC_WARNING_TEXT); return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_YES: EndDialog(dlg, 1); break;
        case ID_NO: EndDialog(dlg, 0); break;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL QUESTIONDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: show_message(dlg, IDC_QUESTION_TEXT); return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_YES: EndDialog(dlg, 0); break;
        case ID_NO: EndDialog(dlg, 1); break;
        case ID_ALL: EndDialog(dlg, 2); break;
        }
        return TRUE;
    }
    return FALSE;
}

int information_box() {
    return DialogBox(box_instance, MAKEINTRESOURCE(5), GetActiveWindow(), INFODLGPROC);
}
int warning_box() {
    return DialogBox(box_instance, MAKEINTRESOURCE(4), GetActiveWindow(), WARNINGDLGPROC);
}
int question_box() {
    return DialogBox(box_instance, MAKEINTRESOURCE(11), GetActiveWindow(), QUESTIONDLGPROC);
}

static void info_hook() {
    information_box();
}
static int warning_hook() {
    return warning_box() == 1 ? 1 : 0;
}
static int question_hook() {
    int r = question_box();
    return r == 0 || r == 2 ? r : 1;
}

void install_box_presenter(HINSTANCE instance) {
    box_instance = instance;
    g_presenter.information = info_hook;
    g_presenter.warning = warning_hook;
    g_presenter.question = question_hook;
}
