// Update regions, BeginPaint/EndPaint, window DCs on the top-level window's framebuffer.
#include "gdi/dc.h"
#include "user/user_internal.h"
#include <algorithm>
#include <map>

namespace kv::user {

namespace {
// Remembers which window each DC from window_dc's drawing path belongs to. ReleaseDC uses it to
// tell these DCs from memory or screen DCs, which are deleted instead. BeginPaint's DCs are never
// entered, since EndPaint disposes of them.
std::map<HDC, HWND> g_window_dcs;
}

// A class background is either a real brush handle or a system colour index plus one, so small
// values are decoded: 6 means index 5, COLOR_WINDOW. Zero passes through as null, which
// erase_background takes as nothing to fill.
HBRUSH class_brush(Window* w) {
    HBRUSH b = w->cls->wc.hbrBackground;
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(b);
    if (v > 0 && v <= COLOR_MAX + 1) return GetSysColorBrush(static_cast<int>(v - 1));
    return b;
}

void erase_background(Window* w, HDC dc) {
    HBRUSH b = class_brush(w);
    if (!b) return;
    RECT r;
    GetClientRect(w->h, &r);
    FillRect(dc, &r, b);
}

// Takes rc in client coordinates, null meaning the whole client area. The pending update is one
// bounding rectangle, not a true region: adding (90,90,100,100) to (0,0,10,10) makes (0,0,100,100)
// pending.
void invalidate(Window* w, const RECT* rc, bool erase, bool children) {
    if (!w) return;
    RECT client;
    GetClientRect(w->h, &client);
    RECT r = rc ? *rc : client;
    RECT clipped;
    // A rectangle wholly outside the client area changes nothing, not even the erase flag or the
    // children.
    if (!IntersectRect(&clipped, &r, &client)) return;
    if (w->has_update) {
        RECT u;
        UnionRect(&u, &w->update, &clipped);
        w->update = u;
    } else {
        w->update = clipped;
        w->has_update = true;
    }
    // The flag is only ever raised here, so a later call without erase cannot cancel an erase that
    // is still owed.
    if (erase) w->update_erase = true;
    if (!children) return;
    invalidate_children(w, clipped);
}

// Recurses through invalidate, which clips to each child's client area and passes the remainder on
// to its own children. Hidden children are skipped along with their whole subtree.
void invalidate_children(Window* w, const RECT& clipped) {
    for (HWND k : w->children) {
        Window* c = win(k);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        RECT ci;
        if (!IntersectRect(&ci, &clipped, &c->rect)) continue;
        // Into the child's client coordinates.
        RECT cc = client_in_window(*c);
        // With an overlap starting at (30,40), a child at (20,30) and a client area inset by
        // (2,2), the result starts at (8,8).
        OffsetRect(&ci, -c->rect.left - cc.left, -c->rect.top - cc.top);
        // Set before the client clipping, so a child touched only on its border still gets its
        // frame repainted.
        c->nc_dirty = true;
        invalidate(c, &ci, true, true);
    }
}

// Dispatches WM_PAINT directly instead of waiting for the queue. The update is not cleared here:
// that happens in BeginPaint or ValidateRect, so a handler calling neither leaves it pending.
void paint_window_now(Window* w) {
    if (!w || !w->has_update || !is_visible_chain(w)) return;
    HWND h = w->h;
    MSG m{h, WM_PAINT, 0, 0, now(), state().mouse};
    DispatchMessage(&m);
    (void)h;
}

} // namespace kv::user

using namespace kv::user;

BOOL InvalidateRect(HWND h, const RECT* rc, BOOL erase) {
    if (!h) {
        for (HWND t : state().toplevel)
            if (Window* w = win(t)) {
                // Unlike the path for a single window, a null handle also marks the top-level
                // frames for repainting.
                w->nc_dirty = true;
                invalidate(w, nullptr, erase != 0, true);
            }
        return TRUE;
    }
    Window* w = win(h);
    if (!w) return FALSE;
    invalidate(w, rc, erase != 0, true);
    return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* rc) {
    Window* w = win(h);
    if (!w) return FALSE;
    if (!rc) {
        w->has_update = false;
        w->update_erase = false;
        return TRUE;
    }
    if (!w->has_update) return TRUE;
    // A rectangle that covers the update area validates it all; partial covers keep the bounds.
    if (rc->left <= w->update.left && rc->top <= w->update.top && rc->right >= w->update.right &&
        rc->bottom >= w->update.bottom) {
        w->has_update = false;
        w->update_erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND h, RECT* out, BOOL) {
    Window* w = win(h);
    if (!w) return FALSE;
    if (out) *out = w->has_update ? w->update : RECT{0, 0, 0, 0};
    return w->has_update;
}

BOOL GdiFlush(void) {
    kv::display::backend().flush_now();
    return TRUE;
}

BOOL UpdateWindow(HWND h) {
    Window* w = win(h);
    if (!w) return FALSE;
    if (w->nc_dirty && is_visible_chain(w)) send_nc_paint(w);
    paint_window_now(w);
    return TRUE;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
    Window* w = win(h);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    if (w->nc_dirty) send_nc_paint(w);
    // The pending state is copied and cleared before WM_ERASEBKGND goes out, so anything
    // invalidated during the erase stays pending for the next paint.
    RECT upd = w->has_update ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->update_erase;
    w->has_update = false;
    w->update_erase = false;
    // A parent's painting is not clipped by its children, so whatever of them it covers paints again
    // after it: a child painted earlier on its own must not vanish under the parent's background.
    if (!IsRectEmpty(&upd)) invalidate_children(w, upd);
    POINT origin;
    RECT clip;
    HDC dc = nullptr;
    Window* top = toplevel_of(w);
    if (surface_geometry(w, origin, clip) && top && top->disp) {
        // The update moves from client to surface coordinates before meeting the visible clip.
        // With no overlap an empty rectangle is passed on.
        RECT u = upd;
        OffsetRect(&u, origin.x, origin.y);
        RECT c2;
        if (!IntersectRect(&c2, &clip, &u)) c2 = {0, 0, 0, 0};
        dc = kv::gdi::create_window_dc(kv::display::backend().surface(top->disp), origin, c2);
    } else {
        dc = CreateCompatibleDC(nullptr);
    }
    ps->hdc = dc;
    ps->rcPaint = upd;
    ps->fErase = TRUE;
    if (erase && dc) {
        LRESULT r = send(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // A nonzero reply means the background is done, so fErase stays TRUE only when the painter
        // must still erase.
        ps->fErase = r ? FALSE : TRUE;
    } else {
        ps->fErase = FALSE;
    }
    return dc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return FALSE;
    Window* w = win(h);
    Window* top = w ? toplevel_of(w) : nullptr;
    if (top && top->disp) {
        kv::gdi::release_dc(ps->hdc);
        kv::display::backend().invalidate(top->disp);
    } else {
        DeleteDC(ps->hdc);
    }
    return TRUE;
}

static HDC window_dc(HWND h, bool whole) {
    Window* w = win(h);
    if (!w) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    Window* top = toplevel_of(w);
    POINT origin;
    RECT clip;
    if (!top || !top->disp || !surface_geometry(w, origin, clip, whole)) return CreateCompatibleDC(nullptr);
    RECT face;
    if (!whole && w->ctl && w->ctl->dc_face(w, face)) {
        // A picture drawn into the control stays inside its bevel.
        RECT f2 = face;
        OffsetRect(&f2, origin.x, origin.y);
        if (!IntersectRect(&clip, &clip, &f2)) clip = {0, 0, 0, 0};
        // Moves the origin so the caller's (0,0) falls on the face's corner: origin (100,50) with
        // a face at (2,2) becomes (102,52). The clip was already computed from the old origin.
        origin.x += face.left;
        origin.y += face.top;
    }
    HDC dc = kv::gdi::create_window_dc(kv::display::backend().surface(top->disp), origin, clip);
    g_window_dcs[dc] = h;
    return dc;
}

HDC GetDC(HWND h) {
    return window_dc(h, false);
}
HDC GetWindowDC(HWND h) {
    return window_dc(h, true);
}

// The window argument is ignored; the owner recorded in the map counts.
int ReleaseDC(HWND, HDC dc) {
    auto it = g_window_dcs.find(dc);
    if (it == g_window_dcs.end()) {
        DeleteDC(dc);
        return 1;
    }
    HWND h = it->second;
    g_window_dcs.erase(it);
    kv::gdi::release_dc(dc);
    // The window may have been destroyed while the DC was held, so it is looked up again, after
    // the DC itself has been released.
    if (Window* w = win(h)) {
        if (w->ctl) w->ctl->on_release_dc(w);
        if (Window* top = toplevel_of(w); top && top->disp) kv::display::backend().invalidate(top->disp);
    }
    return 1;
}
