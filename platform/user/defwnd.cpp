// The default window procedure.
#include "user/user_internal.h"
#include <algorithm>
#include <cstring>

using namespace kv::user;

namespace {

// The system menu's Move: the pointer goes to the caption and the window follows it, or the arrow keys
// (a step of kMoveStep pixels each); Enter or a click leaves it there, Escape puts it back.
constexpr int kMoveStep = 8;

// Runs its own message loop and returns only when the move is over, so the WM_SYSCOMMAND that
// started it stays on the stack meanwhile. Child, minimised and maximised windows, and a window
// whose disp is null, are left alone.
void move_loop(Window* w) {
    HWND h = w->h;
    if ((w->style & (WS_CHILD | WS_MINIMIZE | WS_MAXIMIZE)) || !w->disp) return;
    RECT start = w->rect;
    Frame f = frame_of(*w);
    // The middle of the caption. A window from left 100 to right 500 with top 50, border 4 and
    // caption 20 gives (300, 64).
    POINT grip{start.left + (start.right - start.left) / 2, start.top + f.border + f.caption / 2};
    SetCursorPos(grip.x, grip.y);
    GetCursorPos(&grip); // where a cursor confinement let it go
    SetCapture(h);
    // Places the window at the start position plus the pointer's total offset from the grip, so
    // repeated calls add no drift. With start.left 100 and grip.x 300, a pointer at 308 puts the
    // left edge at 108.
    auto follow = [&] {
        POINT p;
        GetCursorPos(&p);
        SetWindowPos(h, nullptr, start.left + p.x - grip.x, start.top + p.y - grip.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    MSG m;
    // A dispatched message may destroy the window, so the handle is checked before each wait. A
    // continue in the switch comes back to this test and so ends the loop once done is set.
    for (bool done = false; !done && IsWindow(h);) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam)); // for the loop that owns the quit
            break;
        }
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            POINT p;
            GetCursorPos(&p);
            switch (m.wParam) {
            // Arrow keys move the pointer, not the window; follow() then reads the pointer back,
            // so a limit on the cursor also limits the window.
            case VK_LEFT: SetCursorPos(p.x - kMoveStep, p.y); break;
            case VK_RIGHT: SetCursorPos(p.x + kMoveStep, p.y); break;
            case VK_UP: SetCursorPos(p.x, p.y - kMoveStep); break;
            case VK_DOWN: SetCursorPos(p.x, p.y + kMoveStep); break;
            case VK_RETURN: done = true; continue;
            case VK_ESCAPE:
                SetWindowPos(h, nullptr, start.left, start.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                done = true;
                continue;
            default: continue;
            }
            follow();
            continue;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR: continue; // the keys belong to the move
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: follow(); continue;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            follow();
            done = true;
            continue;
        default: DispatchMessage(&m);
        }
    }
    if (GetCapture() == h) ReleaseCapture();
}

} // namespace

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_NCPAINT: draw_nonclient(w); return 0;
    case WM_NCACTIVATE:
        w->active_caption = wp != 0;
        draw_nonclient(w);
        return TRUE;
    // The SHORT casts keep the sign: a low word of 0xFFF6 is -10, a point left of the screen's
    // origin, not 65526.
    case WM_NCHITTEST: return def_nc_hittest(w, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
    case WM_SETTEXT:
        w->text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        if (w->disp) kv::display::backend().set_title(w->disp, w->text);
        // WS_CAPTION is two bits together, so the whole mask is compared; a window with just
        // WS_BORDER has no caption to redraw.
        if ((w->style & WS_CAPTION) == WS_CAPTION) draw_nonclient(w);
        return TRUE;
    case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        // wp counts the terminator. With wp 5 and the text "Settings", 4 characters and a zero are
        // written and 4 is returned.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wp - 1));
        std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
        // The pair marks the window's update region as painted; without it WM_PAINT would keep
        // coming.
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: erase_background(w, reinterpret_cast<HDC>(wp)); return 1;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(h);
        return 0;
    case WM_MOUSEACTIVATE:
        // The parent is asked first and a nonzero answer stands. A parent that is itself a child
        // asks its own parent if the message gets here, so the request climbs outwards before this
        // window answers.
        if ((w->style & WS_CHILD) && w->parent) {
            LRESULT r = send(w->parent, WM_MOUSEACTIVATE, wp, lp);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent)
            if (send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        // Signed, because HTERROR is negative (-2); an unsigned low word would read 65534 and miss
        // the comparison below.
        SHORT ht = static_cast<SHORT>(LOWORD(lp));
        if (ht == HTCLIENT) {
            HCURSOR c = w->cls->wc.hCursor;
            if (c) {
                SetCursor(c);
                return TRUE;
            }
        } else if (ht != HTERROR) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
        }
        return FALSE;
    }
    case WM_NCLBUTTONDOWN: {
        State& s = state();
        bool frame_edge = wp >= HTLEFT && wp <= HTBOTTOMRIGHT && (w->style & WS_THICKFRAME);
        // A maximised window stays where it is: neither moved by its caption nor sized by its frame.
        // A click whose button is up again by now (read in the same batch of input) starts no drag,
        // which would otherwise hold the capture and follow the pointer with no button down.
        bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        if ((wp == HTCAPTION || frame_edge) && held && !(w->style & (WS_CHILD | WS_MAXIMIZE | WS_MINIMIZE))) {
            // Only the starting values are recorded here. The capture brings the later
            // WM_MOUSEMOVE and WM_LBUTTONUP to this window, and their case below does the moving
            // or sizing from these values.
            s.drag = h;
            s.drag_hit = static_cast<LRESULT>(wp);
            GetCursorPos(&s.drag_from);
            s.drag_rect = w->rect;
            SetCapture(h);
        } else if (wp == HTSYSMENU) {
            send(h, WM_SYSCOMMAND, SC_MOUSEMENU, lp);
        } else if (wp == HTMINBUTTON) {
            send(h, WM_SYSCOMMAND, SC_MINIMIZE, lp);
        } else if (wp == HTMAXBUTTON) {
            send(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lp);
        } else if (wp == HTMENU) {
            menu_bar_click(w, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        if (wp == HTSYSMENU)
            send(h, WM_SYSCOMMAND, SC_CLOSE, lp);
        else if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && !(w->style & WS_CHILD))
            send(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lp);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        State& s = state();
        if (s.drag == h) {
            POINT p;
            GetCursorPos(&p);
            // Measured from where the drag began, not from the last move: drag_from.x 200 and a
            // pointer at 230 give dx 30, so a window that began at left 50 goes to 80.
            int dx = p.x - s.drag_from.x, dy = p.y - s.drag_from.y;
            if (s.drag_hit == HTCAPTION) {
                SetWindowPos(h, nullptr, s.drag_rect.left + dx, s.drag_rect.top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                RECT r = sized_rect(s.drag_rect, s.drag_hit, dx, dy, minmax_info(w));
                if (IsWindow(h) && s.drag == h)
                    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
            }
            if (!IsWindow(h)) return 0;
            if (msg == WM_LBUTTONUP) {
                // Cleared first, so that anything run by the release finds no drag in progress.
                s.drag = nullptr;
                ReleaseCapture();
            }
        }
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam says Alt is down. The close goes to the top-level window, so Alt+F4
        // works with the focus in a child.
        if (wp == VK_F4 && (lp & (1 << 29))) {
            send(toplevel_of(w)->h, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (wp == VK_MENU || wp == VK_F10) {
            // The menu opens on key release; nothing here.
            return 0;
        }
        if ((lp & (1 << 29)) && wp == VK_SPACE) {
            send(toplevel_of(w)->h, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return 0;
        }
        if ((lp & (1 << 29)) && ((wp >= 'A' && wp <= 'Z') || (wp >= '0' && wp <= '9'))) {
            Window* top = toplevel_of(w);
            if (top && top->menu && is_enabled_chain(top) && menu_key(top, static_cast<UINT>(wp), 0, true))
                return 0;
            MessageBeep(0);
        }
        return 0;
    case WM_SYSKEYUP:
        if ((wp == VK_MENU && (lp & kAltAloneBit)) || wp == VK_F10) {
            Window* top = toplevel_of(w);
            if (top && top->menu) menu_key(top, static_cast<UINT>(wp), 0, true);
        }
        return 0;
    case WM_SYSCHAR: {
        Window* top = toplevel_of(w);
        // menu_key gets a character here instead of the virtual key passed on key down. Space is
        // left out because WM_SYSKEYDOWN has already used it for the system menu.
        if (top && top->menu && wp != ' ')
            if (menu_key(top, 0, static_cast<UINT>(wp), true)) return 0;
        if (wp != VK_ESCAPE && wp != ' ') MessageBeep(0);
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits are reserved by the system and must go before the comparison: 0xF012
        // becomes 0xF010, which is SC_MOVE.
        switch (wp & 0xFFF0) {
        case SC_CLOSE: send(h, WM_CLOSE, 0, 0); return 0;
        case SC_MOVE: move_loop(w); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        case SC_MOUSEMENU: track_system_menu(toplevel_of(w), false); return 0;
        case SC_KEYMENU:
            if (lp == ' ') track_system_menu(toplevel_of(w), true);
            return 0;
        case SC_TASKLIST:
        default: return 0;
        }
    case WM_CTLCOLOR: {
        int type = HIWORD(lp);
        HDC dc = reinterpret_cast<HDC>(wp);
        if (type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX || type == CTLCOLOR_MSGBOX) {
            // The text background is set to the colour of the returned brush, so text cells do not
            // stand out from the control.
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_GETDLGCODE: return 0;
    case WM_SHOWWINDOW: return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_GETFONT: return 0;
    case WM_KEYDOWN:
        if (wp == VK_F10) {
            Window* top = toplevel_of(w);
            if (top && top->menu) menu_key(top, VK_F10, 0, true);
        }
        return 0;
    default: return 0;
    }
}

// Calls proc directly, without testing h, so a subclassing procedure can pass a message on to the
// one it replaced. A null proc gives 0.
LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    return proc(h, msg, wp, lp);
}
