// Activation of top-level windows and the keyboard focus.
#include "user/user_internal.h"
#include <algorithm>

namespace kv::user {

// Moves activation between top-level windows and the focus between windows, both held in the
// shared state. SetFocus first activates the target's top-level window through set_active, and
// set_active drops the focus when no window is left to activate. Messages are sent in the middle
// of both changes and their handlers may move activation or focus again, so the state is compared
// again before the next message goes out.
void set_active(HWND h, bool by_click) {
    State& s = state();
    Window* w = win(h);
    if (w && (w->style & WS_CHILD)) w = toplevel_of(w), h = w->h;
    if (s.active == h) {
        if (w && !w->active_caption) {
            w->active_caption = true;
            send(h, WM_NCACTIVATE, TRUE, 0);
        }
        return;
    }
    HWND old = s.active;
    if (win(old)) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(slot_of(h), 0));
    }
    s.active = h;
    if (!w) {
        if (s.focus) SetFocus(nullptr);
        return;
    }
    // Keep the z-order: the active window goes on top.
    auto it = std::find(s.toplevel.begin(), s.toplevel.end(), h);
    if (it != s.toplevel.end() && it != s.toplevel.begin()) {
        s.toplevel.erase(it);
        s.toplevel.insert(s.toplevel.begin(), h);
    }
    if (w->disp) kv::display::backend().raise_window(w->disp);
    send(h, WM_NCACTIVATE, TRUE, 0);
    // The handler of WM_NCACTIVATE may have activated another window; this one then gets no
    // WM_ACTIVATE.
    if (s.active == h)
        send(h, WM_ACTIVATE, by_click ? WA_CLICKACTIVE : WA_ACTIVE,
             MAKELPARAM(slot_of(old), (w->style & WS_MINIMIZE) ? 1 : 0));
    if (w->disp) kv::display::backend().grab_keyboard(w->disp, false);
}

} // namespace kv::user

using namespace kv::user;

HWND SetActiveWindow(HWND h) {
    State& s = state();
    HWND old = s.active;
    Window* w = win(h);
    // A hidden or unknown window leaves the activation as it is.
    if (!w || !(w->style & WS_VISIBLE)) return old;
    set_active(h, false);
    return old;
}

HWND GetActiveWindow() {
    return state().active;
}

HWND SetFocus(HWND h) {
    State& s = state();
    HWND old = s.focus;
    if (h && !win(h)) return old;
    if (h == old) return old;
    if (h) {
        Window* top = toplevel_of(win(h));
        if (top && s.active != top->h) {
            set_active(top->h, false);
            // Activation may already have put the focus on h, and its messages must not be sent
            // twice.
            if (s.focus == h) return old;
        }
    }
    // Recorded before the messages, so GetFocus called in their handlers already gives the new
    // window.
    s.focus = h;
    if (Window* nw = win(h); nw && (nw->style & WS_CHILD))
        dlg_control_focus_changed(win(dialog_of(win(nw->parent))), h);
    if (old && win(old)) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    // If the window losing the focus moved it elsewhere, h must not be told that it has it.
    if (s.focus != h) return old;
    if (h && win(h)) send(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return state().focus;
}
