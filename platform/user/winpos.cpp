// Window geometry, position and size, showing and enabling, and the z-order.
#include "user/user_internal.h"
#include <algorithm>
#include <cstring>

namespace kv::user {

// Works out window frames, client areas and screen positions, and changes position, z-order and
// visibility. A top-level window's rectangle is in screen coordinates, a child's in its parent's
// client area, so conversions climb the parent chain, adding the frame that frame_of derives from
// the styles. Moving, showing, hiding and maximising all end in SetWindowPos, which updates the
// stored rectangle, the host window and the sibling order, then sends WM_MOVE and WM_SIZE. Those
// messages may destroy the window, so pointers have to be looked up again afterwards.
static bool is_child(const Window& w) {
    return (w.style & WS_CHILD) != 0;
}

Frame frame_of(const Window& w) {
    Frame f;
    // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so both must be set. WS_DLGFRAME
    // by itself selects the dialog frame below.
    bool caption = (w.style & WS_CAPTION) == WS_CAPTION;
    // The thickest applicable frame wins: sizing frame, then dialog frame, then a single line.
    if (w.style & WS_THICKFRAME)
        f.border = kThickFrame;
    else if ((w.exstyle & WS_EX_DLGMODALFRAME) || (w.style & WS_CAPTION) == WS_DLGFRAME)
        f.border = kDlgFrame;
    else if (w.style & WS_BORDER)
        f.border = 1;
    f.left = f.right = f.top = f.bottom = f.border;
    if (caption) {
        f.caption = kCaption - 1;
        // A caption under a thick or dialog frame sits inside it; under a plain border it shares the line.
        f.top += kCaption - (f.border == 1 ? 1 : 0);
        if (f.border == 1) f.top = kCaption;
    }
    // A child has no menu bar; its menu argument at creation was an id.
    if (!is_child(w) && w.menu) {
        f.menu = menu_bar_height(const_cast<Window*>(&w));
        f.top += f.menu;
    }
    return f;
}

// The result counts from the window's own top left corner. With side and bottom frames of 4 and a
// top of 23, a window of 100 by 50 gives 4,23 to 96,46. At a height of 20 the bottom is held at
// 23, so the area is empty rather than inverted.
RECT client_in_window(const Window& w) {
    Frame f = frame_of(w);
    int ww = w.rect.right - w.rect.left, wh = w.rect.bottom - w.rect.top;
    RECT r{f.left, f.top, std::max(f.left, ww - f.right), std::max(f.top, wh - f.bottom)};
    return r;
}

// Calls client_origin_screen on the parent, which calls back here, up to the top-level window. A
// child at 10,20 in a client area starting at 104,123 lies at 114,143. Without a living parent its
// own rectangle is used as it stands.
POINT window_origin_screen(const Window& w) {
    if (!is_child(w) || !w.parent) return {w.rect.left, w.rect.top};
    Window* p = win(w.parent);
    if (!p) return {w.rect.left, w.rect.top};
    POINT po = client_origin_screen(*p);
    return {po.x + w.rect.left, po.y + w.rect.top};
}

POINT client_origin_screen(const Window& w) {
    POINT o = window_origin_screen(w);
    RECT c = client_in_window(w);
    return {o.x + c.left, o.y + c.top};
}

// Null when a parent handle in the chain no longer names a window.
Window* toplevel_of(Window* w) {
    while (w && is_child(*w) && w->parent)
        w = win(w->parent);
    return w;
}

// One hidden ancestor hides the window. The climb ends with true at a top-level window and with
// false if a parent is missing.
bool is_visible_chain(Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!is_child(*w)) return true;
        w = win(w->parent);
    }
    return false;
}

// Unlike IsWindowEnabled, this also takes a disabled ancestor into account.
bool is_enabled_chain(Window* w) {
    while (w) {
        if (w->style & WS_DISABLED) return false;
        if (!is_child(*w)) return true;
        w = win(w->parent);
    }
    return false;
}

// Gives the drawing origin and clip rectangle relative to the top-level window's corner, for the
// whole window or for its client area. False means there is no host window to draw on, and the
// outputs are then untouched.
bool surface_geometry(Window* w, POINT& origin, RECT& clip, bool whole_window) {
    Window* top = toplevel_of(w);
    if (!top || !top->disp) return false;
    POINT tso = window_origin_screen(*top);
    POINT o = whole_window ? window_origin_screen(*w) : client_origin_screen(*w);
    origin = {o.x - tso.x, o.y - tso.y};
    RECT c = whole_window ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}
                          : client_in_window(*w);
    // The origin already includes the frame, so the client rectangle is first moved to 0,0;
    // otherwise the frame would count twice.
    if (!whole_window) OffsetRect(&c, -c.left, -c.top);
    OffsetRect(&c, origin.x, origin.y);
    // Clip by every ancestor's client area.
    Window* p = w;
    // A child spanning 50 to 150 across inside a parent's client area of 10 to 120 is cut to 50 to
    // 120, and then cut again by the next ancestor.
    while (p && is_child(*p) && p->parent) {
        p = win(p->parent);
        if (!p) break;
        POINT po = client_origin_screen(*p);
        RECT pc = client_in_window(*p);
        RECT pr{po.x - tso.x, po.y - tso.y, po.x - tso.x + (pc.right - pc.left),
                po.y - tso.y + (pc.bottom - pc.top)};
        RECT tmp;
        // Nothing of the window shows, so the clip is empty, yet the call still succeeds.
        if (!IntersectRect(&tmp, &c, &pr)) {
            c = {0, 0, 0, 0};
            break;
        }
        c = tmp;
    }
    clip = c;
    return true;
}

MINMAXINFO minmax_info(Window* w) {
    MINMAXINFO mm{};
    Frame f = frame_of(*w);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Maximised, the frame lies just outside the screen, so the caption and client area fill it.
    mm.ptMaxPosition = {-f.border, -f.border};
    mm.ptMaxSize = {sw + 2 * f.border, sh + 2 * f.border};
    // Never narrower than the caption's boxes with a little of the title between them, nor lower
    // than the frame, caption and menu bar.
    int boxes = ((w->style & WS_SYSMENU) ? 1 : 0) + ((w->style & WS_MINIMIZEBOX) ? 1 : 0) +
                ((w->style & WS_MAXIMIZEBOX) ? 1 : 0);
    // With a border of 4, a caption of 18 and three boxes this is 8 + 57 + 18 = 83; the general
    // minimum of 100 then prevails.
    int cap_w = f.caption ? 2 * f.border + boxes * (f.caption + 1) + f.caption : 2 * f.border + 1;
    mm.ptMinTrackSize = {std::max(GetSystemMetrics(SM_CXMINTRACK), cap_w),
                         std::max(GetSystemMetrics(SM_CYMINTRACK), f.top + f.bottom)};
    mm.ptMaxTrackSize = {std::max(mm.ptMaxSize.x, mm.ptMinTrackSize.x), std::max(mm.ptMaxSize.y, mm.ptMinTrackSize.y)};
    // The window may alter the limits, or even be destroyed here, so callers check the handle
    // afterwards. Children are not asked.
    if (!(w->style & WS_CHILD)) send(w->h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // The answer is put in order again: the minimum is at least 1 and the maximum no less than the
    // minimum, whatever the procedure wrote.
    mm.ptMinTrackSize.x = std::max<LONG>(mm.ptMinTrackSize.x, 1);
    mm.ptMinTrackSize.y = std::max<LONG>(mm.ptMinTrackSize.y, 1);
    mm.ptMaxTrackSize.x = std::max(mm.ptMaxTrackSize.x, mm.ptMinTrackSize.x);
    mm.ptMaxTrackSize.y = std::max(mm.ptMaxTrackSize.y, mm.ptMinTrackSize.y);
    return mm;
}

// Moves the edges named by the hit code and keeps the opposite ones fixed, so hitting a limit does
// not push the window along. With edges 100 and 300, a left drag of 150 asks for a width of 50; a
// minimum of 100 puts the left edge at 200. The offsets count from `start`, not from the previous
// step.
RECT sized_rect(const RECT& start, LRESULT hit, int dx, int dy, const MINMAXINFO& mm) {
    bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    // std::clamp requires the low bound not to exceed the high one, so the high one is raised if
    // needed.
    auto keep = [](LONG v, LONG lo, LONG hi) { return std::clamp<LONG>(v, lo, std::max(lo, hi)); };
    RECT r = start;
    if (left) r.left = start.right - keep(start.right - (start.left + dx), mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x);
    if (right) r.right = start.left + keep(start.right + dx - start.left, mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x);
    if (top) r.top = start.bottom - keep(start.bottom - (start.top + dy), mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y);
    if (bottom) r.bottom = start.top + keep(start.bottom + dy - start.top, mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y);
    return r;
}

// Swaps the maximised mark for a remembered flag, so the window is not marked both ways at once. A
// second call leaves the flag alone.
void note_minimized(Window* w) {
    if (w->style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        w->restore_maximized = true;
    }
    w->style |= WS_MINIMIZE;
}

// Undoes note_minimized and returns the size kind for WM_SIZE; sending that message is up to the
// caller.
WPARAM note_unminimized(Window* w) {
    w->style &= ~WS_MINIMIZE;
    if (w->restore_maximized) {
        w->restore_maximized = false;
        w->style |= WS_MAXIMIZE;
        w->nc_dirty = true;
        return SIZE_MAXIMIZED;
    }
    return SIZE_RESTORED;
}

} // namespace kv::user

using namespace kv::user;

namespace {

// Puts a top-level window at `r` and tells it its size as `kind` also when the size stays the same.
void place(HWND h, const RECT& r, WPARAM kind) {
    Window* w = win(h);
    if (!w) return;
    RECT before = w->rect;
    // SetWindowPos takes the WM_SIZE kind from the WS_MAXIMIZE bit, so callers set or clear that
    // bit before coming here.
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(w = win(h))) return;
    w->nc_dirty = true;
    // SetWindowPos reports a size only if it changed. This covers the other case, so the window
    // hears of its new state once.
    if (before.right - before.left == r.right - r.left && before.bottom - before.top == r.bottom - r.top) {
        RECT cr;
        GetClientRect(h, &cr);
        send(h, WM_SIZE, kind, MAKELPARAM(cr.right, cr.bottom));
    }
}

void maximize(HWND h) {
    Window* w = win(h);
    if (!w) return;
    // The normal rectangle is saved only on the way in from the normal state. Saving it while
    // already maximised would lose the size to return to.
    if (!(w->style & WS_MAXIMIZE)) {
        w->normal_rect = w->rect;
        w->has_normal = true;
    }
    MINMAXINFO mm = minmax_info(w);
    // Asking for the limits sent a message, so the window may be gone.
    if (!(w = win(h))) return;
    w->style |= WS_MAXIMIZE;
    place(h, RECT{mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x, mm.ptMaxPosition.y + mm.ptMaxSize.y},
          SIZE_MAXIMIZED);
}

void restore_normal(HWND h) {
    Window* w = win(h);
    if (!w || !(w->style & WS_MAXIMIZE)) return;
    w->style &= ~WS_MAXIMIZE;
    // Without a saved rectangle the window stays where it is but is still told that it was
    // restored.
    place(h, w->has_normal ? w->normal_rect : w->rect, SIZE_RESTORED);
}

} // namespace

// ---- Position and size ---------------------------------------------------------------------------------

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = win(h);
    if (!w) return FALSE;
    State& s = state();
    RECT old = w->rect;
    RECT nr = old;
    // Moving shifts both corners and keeps the size; sizing then measures from the new top left
    // corner. The skipped arguments are ignored, so callers pass zeros for them.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&nr, x - old.left, y - old.top);
    if (!(flags & SWP_NOSIZE)) {
        nr.right = nr.left + std::max(0, cx);
        nr.bottom = nr.top + std::max(0, cy);
    }
    bool moved = nr.left != old.left || nr.top != old.top;
    bool sized =
        (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
    bool child = (w->style & WS_CHILD) != 0;
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    // A moving child uncovers part of its parent, so the old rectangle, which is in the parent's
    // client coordinates, is repainted there.
    if ((moved || sized) && child && was_visible && !(flags & SWP_NOREDRAW))
        invalidate(win(w->parent), &old, true, true);
    w->rect = nr;
    // The stored rectangle may be empty, but the host window is kept at 1 by 1 or more.
    if (!child && w->disp && (moved || sized))
        kv::display::backend().move_window(w->disp, nr.left, nr.top, std::max(1, nr.right - nr.left),
                                           std::max(1, nr.bottom - nr.top));
    if (!(flags & SWP_NOZORDER)) {
        std::vector<HWND>* sib = &s.toplevel;
        if (child)
            if (Window* p = win(w->parent)) sib = &p->children;
        auto it = std::find(sib->begin(), sib->end(), h);
        if (it != sib->end()) {
            // Taken out first and then put back directly below `after`: in A, B, C, placing A
            // after B gives B, A, C. If `after` is not a sibling the window goes to the bottom.
            sib->erase(it);
            if (after == HWND_BOTTOM)
                sib->push_back(h);
            else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after)
                sib->insert(sib->begin(), h);
            else {
                auto at = std::find(sib->begin(), sib->end(), after);
                sib->insert(at == sib->end() ? sib->end() : at + 1, h);
            }
        }
        if (!child && w->disp) kv::display::backend().raise_window(w->disp);
    }
    // Nothing happens for a window that is already visible, so repeated calls cause no extra
    // repainting.
    if (flags & SWP_SHOWWINDOW && !was_visible) {
        w->style |= WS_VISIBLE;
        if (!child && w->disp) kv::display::backend().show_window(w->disp, true);
        w->nc_dirty = true;
        invalidate(w, nullptr, true, true);
    }
    // A top-level window is hidden through the host. A child has no host window of its own, so its
    // area in the parent is repainted instead.
    if (flags & SWP_HIDEWINDOW && was_visible) {
        w->style &= ~WS_VISIBLE;
        if (!child && w->disp)
            kv::display::backend().show_window(w->disp, false);
        else if (child)
            invalidate(win(w->parent), &w->rect, true, true);
    }
    WPARAM size_kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (moved || sized) {
        w->nc_dirty = true;
        if ((w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) invalidate(w, nullptr, true, true);
        if (moved) send(h, WM_MOVE, 0, MAKELPARAM(nr.left, nr.top));
        if (sized) {
            RECT cr;
            GetClientRect(h, &cr);
            send(h, WM_SIZE, size_kind, MAKELPARAM(cr.right, cr.bottom));
        }
    }
    if (!child && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(flags & SWP_HIDEWINDOW))
        set_active(h, false);
    return TRUE;
}

// Keeps the z-order and activation; a false `repaint` suppresses invalidation but not the size and
// move messages.
BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(h, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND h, RECT* out) {
    Window* w = win(h);
    if (!w || !out) return FALSE;
    // A child's stored rectangle is relative to its parent, so the corner is converted to the
    // screen and the size added to it.
    POINT o = window_origin_screen(*w);
    *out = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND h, RECT* out) {
    Window* w = win(h);
    if (!w || !out) return FALSE;
    RECT c = client_in_window(*w);
    *out = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* p) {
    Window* w = win(h);
    if (!w || !p) return FALSE;
    POINT o = client_origin_screen(*w);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* p) {
    Window* w = win(h);
    if (!w || !p) return FALSE;
    POINT o = client_origin_screen(*w);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

// A handle without a window counts as the screen, with origin 0,0. From a client origin of 104,123
// to one of 54,100 the points shift by 50,23, and those two numbers come back packed in the
// result.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (Window* w = win(from)) a = client_origin_screen(*w);
    if (Window* w = win(to)) b = client_origin_screen(*w);
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
    if (!r) return FALSE;
    // A temporary window lets frame_of do the work, so the result agrees with real windows of that
    // style. It is in no table and gets no messages; its size does not affect the frame.
    Window tmp;
    tmp.style = style;
    tmp.exstyle = exStyle;
    tmp.rect = {0, 0, 200, 200};
    Frame f = frame_of(tmp);
    // As menu_bar_height draws it: the bar and the line below it.
    int mh = menu ? GetSystemMetrics(SM_CYMENU) + 1 : 0;
    r->left -= f.left;
    r->right += f.right;
    r->top -= f.top + mh;
    r->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(r, style, menu, 0);
}

// The screen size comes from the display; the other values are fixed. Frame and caption figures
// share their constants with frame_of and have to stay in step with it. Unknown indexes give 0.
int GetSystemMetrics(int index) {
    auto& b = kv::display::backend();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return b.screen_width();
    case SM_CYSCREEN: return b.screen_height();
    case SM_CYFULLSCREEN: return b.screen_height() - kCaption;
    case SM_CXVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYHSCROLL:
    case SM_CYVSCROLL: return 17;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kThickFrame;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return kCaption + 8;
    case SM_CXSIZE:
    case SM_CYSIZE: return kCaption - 1;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return kCaption + 8;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

// ---- Show, enable, z-order ----------------------------------------------------------------------------

BOOL ShowWindow(HWND h, int cmd) {
    Window* w = win(h);
    if (!w) return FALSE;
    bool was = (w->style & WS_VISIBLE) != 0;
    bool child = (w->style & WS_CHILD) != 0;
    State& s = state();
    switch (cmd) {
    case SW_HIDE:
        if (!was) return FALSE;
        send(h, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (s.focus && (s.focus == h || IsChild(h, s.focus))) SetFocus(child ? w->parent : nullptr);
        if (!child && s.active == h) {
            s.active = nullptr;
            // Activation prefers a visible owner, then the first visible and enabled top-level
            // window from the top. The window being hidden is left out.
            HWND next = w->owner && IsWindowVisible(w->owner) ? w->owner : nullptr;
            if (!next)
                for (HWND t : s.toplevel)
                    if (t != h && IsWindowVisible(t) && IsWindowEnabled(t)) {
                        next = t;
                        break;
                    }
            if (next)
                set_active(next, false);
            else if (Window* ww = win(h)) {
                ww->active_caption = false;
            }
        }
        return was;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        // The desktop keeps the icon: the host window is iconified, the window stays marked.
        bool already = (w->style & WS_MINIMIZE) != 0;
        // A hidden window is first shown without activation, then minimised.
        if (!was) ShowWindow(h, SW_SHOWNA);
        if (!win(h)) return FALSE;
        if (child)
            w->style |= WS_MINIMIZE;
        else
            note_minimized(w);
        if (!already && !child) {
            if (w->disp) kv::display::backend().minimize_window(w->disp);
            send(h, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return was;
    }
    case SW_MAXIMIZE:
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    default: {
        // Children are not maximised or restored here; for them these commands just show the
        // window.
        bool to_max = !child && cmd == SW_MAXIMIZE;
        bool to_normal = !child && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL);
        if ((w->style & WS_MINIMIZE) && !child) {
            if (w->disp) kv::display::backend().restore_window(w->disp);
            // Minimised from maximised: maximised again (its normal rectangle still the one kept), unless
            // asked for the normal size, which restore_normal below puts back.
            bool back_max = w->restore_maximized;
            w->restore_maximized = false;
            w->style &= ~WS_MINIMIZE;
            if (back_max) {
                // The bit is set before maximize runs, so the saved normal rectangle is not
                // overwritten. For SW_SHOWNORMAL it lets restore_normal see a maximised window to
                // bring back.
                w->style |= WS_MAXIMIZE;
                if (cmd != SW_SHOWNORMAL) to_max = true;
            } else if (!to_max) {
                RECT cr;
                GetClientRect(h, &cr);
                send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
            }
            if (!win(h)) return FALSE;
        }
        w->style &= ~WS_MINIMIZE;
        // Tested before `to_normal` because both can be set: SW_RESTORE on a window minimised from
        // maximised returns it to maximised.
        if (to_max) {
            maximize(h);
            if (!win(h)) return FALSE;
        } else if (to_normal && (w->style & WS_MAXIMIZE)) {
            restore_normal(h);
            if (!win(h)) return FALSE;
        }
        if (!was) {
            send(h, WM_SHOWWINDOW, TRUE, 0);
            if (!win(h)) return FALSE;
        }
        // Position, size and order stay as they are. SetWindowPos sets the visible bit and
        // repaints, after WM_SHOWWINDOW has announced it.
        UINT f = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
        bool activate = !child && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE;
        if (!activate) f |= SWP_NOACTIVATE;
        SetWindowPos(h, nullptr, 0, 0, 0, 0, f);
        return was;
    }
    }
}

// Returns whether the window was disabled before. If the state is already as asked, no message is
// sent.
BOOL EnableWindow(HWND h, BOOL enable) {
    Window* w = win(h);
    if (!w) return FALSE;
    bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        send(h, WM_ENABLE, TRUE, 0);
        InvalidateRect(h, nullptr, TRUE);
    } else if (!enable && !was_disabled) {
        // Set before the focus moves, so the search and the checks below already see this window
        // as disabled.
        w->style |= WS_DISABLED;
        State& s = state();
        if (s.focus == h || IsChild(h, s.focus)) {
            // A control of a dialog passes the focus to the dialog's next tab stop, so the keyboard
            // (Tab, Enter, Escape, mnemonics) still reaches the dialog; anywhere else the focus goes.
            HWND dlg = (w->style & WS_CHILD) ? dialog_of(win(w->parent)) : nullptr;
            // The search starts from the control if it sits directly in the dialog; for a deeper
            // one it starts without a reference control.
            HWND next = dlg ? GetNextDlgTabItem(dlg, GetParent(h) == dlg ? h : nullptr, FALSE)
                            : nullptr;
            if (next && next != h && IsWindowEnabled(next))
                SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            // Checked again because there may be no next control or the dialog may not have moved
            // the focus. It must not stay inside a disabled window.
            if (s.focus == h || IsChild(h, s.focus)) SetFocus(nullptr);
        }
        if (s.capture == h) ReleaseCapture();
        send(h, WM_ENABLE, FALSE, 0);
        InvalidateRect(h, nullptr, TRUE);
    }
    return was_disabled ? TRUE : FALSE;
}

// A visible top-level window is also activated, while a child just moves above its siblings.
BOOL BringWindowToTop(HWND h) {
    Window* w = win(h);
    if (!w) return FALSE;
    return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | ((w->style & WS_CHILD) ? SWP_NOACTIVATE : 0));
}
