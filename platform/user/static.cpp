// Static controls ("STATIC", "BorStatic"): texts, icons, frames and rectangles.
#include "user/user_internal.h"
#include <algorithm>
#include <cstring>

namespace kv::user {

namespace {
// Per-control state kept in the window's ctl. The handles are borrowed: nothing in this procedure
// deletes a font or an icon.
struct StaticData : ControlData {
    HFONT font = nullptr;
    HICON icon = nullptr;
};
} // namespace

LRESULT static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    // Created on whichever message arrives first, so every case below can rely on d. The cast that
    // follows requires that ctl holds no other ControlData type.
    if (!w->ctl) w->ctl = std::make_unique<StaticData>();
    auto* d = static_cast<StaticData*>(w->ctl.get());
    // The low four bits select the kind; flags such as SS_NOPREFIX lie above them and are tested
    // separately.
    int kind = static_cast<int>(w->style & 0x0F);
    switch (msg) {
    case WM_CREATE:
        // The window text names the icon resource. "#101" becomes the integer resource 101, any
        // other text is used as a name. Without a loaded icon the control keeps its size.
        if (kind == SS_ICON && !w->text.empty()) {
            std::string name = w->text;
            LPCSTR n = name.c_str();
            if (name[0] == '#') n = MAKEINTRESOURCE(std::atoi(name.c_str() + 1));
            d->icon = LoadIcon(w->inst, n);
            if (d->icon) {
                // An icon static takes the icon's size.
                SetWindowPos(h, nullptr, 0, 0, 32, 32, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETTEXT: {
        LPCSTR t = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        // Icon statics skip this shortcut and always store the text and repaint.
        if (kind != SS_ICON && w->text == t)
            return TRUE; // unchanged text: no repaint (progress reports set the same texts often)
        w->text = t;
        InvalidateRect(h, nullptr, TRUE);
        // Shown at once: a job sets its figures while it keeps the queue busy, and they must not lag
        // behind the gauges that paint themselves on every report.
        if (is_visible_chain(w)) UpdateWindow(h);
        return TRUE;
    }
    case STM_SETICON: {
        HICON old = d->icon;
        // The previous icon goes back to the sender, which then decides what happens to it.
        d->icon = reinterpret_cast<HICON>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(d->icon);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Claims the erase as done, because WM_PAINT fills the background itself. BeginPaint therefore
    // reports fErase as FALSE.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        switch (kind) {
        case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_ICON: {
            HBRUSH bg = nullptr;
            // The brush comes back through bg; if it stays null, the old pixels remain under the
            // icon.
            send_ctlcolor(w, dc, CTLCOLOR_STATIC, &bg);
            if (bg) FillRect(dc, &r, bg);
            if (d->icon) DrawIcon(dc, 0, 0, d->icon);
            break;
        }
        // Draws nothing, yet BeginPaint has already cleared the update, so the control is not
        // asked to paint again.
        case SS_USERITEM: break;
        default: {
            HBRUSH bg = nullptr;
            // Selected before the colour message, so a font that its handler selects into the DC
            // takes precedence. The old font is restored before EndPaint gives up the DC.
            HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
            send_ctlcolor(w, dc, CTLCOLOR_STATIC, &bg);
            if (bg) FillRect(dc, &r, bg);
            UINT fmt = DT_NOCLIP | DT_EXPANDTABS;
            // Centred, right and left texts wrap at words; the remaining kinds, such as SS_SIMPLE,
            // stay on a single left-aligned line.
            if (kind == SS_CENTER)
                fmt |= DT_CENTER | DT_WORDBREAK;
            else if (kind == SS_RIGHT)
                fmt |= DT_RIGHT | DT_WORDBREAK;
            else if (kind == SS_LEFT)
                fmt |= DT_LEFT | DT_WORDBREAK;
            else
                fmt |= DT_LEFT | DT_SINGLELINE;
            if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
            fmt &= ~static_cast<UINT>(DT_NOCLIP);
            SetBkMode(dc, TRANSPARENT);
            // SS_SIMPLE text is drawn as enabled even when the window is disabled.
            draw_text_state(dc, w->text.c_str(), r, fmt, looks_enabled(w) || kind == SS_SIMPLE);
            SelectObject(dc, oldf);
            break;
        }
        }
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace kv::user
