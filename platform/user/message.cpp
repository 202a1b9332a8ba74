// The message queue: sent and posted messages, input from the display back-end turned into messages and
// key state, WM_PAINT when the queue is empty, WM_TIMER from the back-end's clock, get-message hooks.
#include "user/user_internal.h"
#include "win/shellapi.h"
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace kv::user {

bool g_logging = false;

std::uint32_t now() {
    return kv::display::backend().now_ms();
}

void flush_display() {
    kv::display::backend().flush();
}

LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w || !w->proc) return 0;
    State& s = state();
    if (g_logging) {
        MSG m{h, msg, wp, lp, 0, {0, 0}};
        log_dispatch(m, true);
    }
    ++s.in_send;
    const int sender = s.current_task;
    s.current_task = w->task;
    s.calls_from_other_task.push_back(w->task != sender);
    LRESULT r = w->proc(h, msg, wp, lp);
    s.calls_from_other_task.pop_back();
    s.current_task = sender;
    --s.in_send;
    return r;
}

void set_current_task(int task) {
    state().current_task = task;
}

void notify_parent(Window* w, int code) {
    if (!w || !(w->style & WS_CHILD) || !w->parent) return;
    send(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(slot_of(w->h), code));
}

namespace {

// Keyboard input waits in the queue for the window that has the focus when it is taken.
const HWND kKeyboardTarget = to_hwnd(0xFFFE);

bool in_filter(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

bool hwnd_matches(HWND msg_hwnd, HWND filter) {
    if (!filter) return true;
    return msg_hwnd == filter || IsChild(filter, msg_hwnd);
}

LPARAM key_lparam(unsigned vk, bool up, bool alt, bool was_down) {
    std::uint32_t lp = 1;
    lp |= (vk & 0xFF) << 16;
    if (alt) lp |= 1u << 29;
    if (was_down || up) lp |= 1u << 30;
    if (up) lp |= 1u << 31;
    return static_cast<LPARAM>(static_cast<LONG>(lp));
}

void set_key(std::array<std::uint8_t, 256>& k, unsigned vk, bool down) {
    vk &= 0xFF;
    if (down) {
        if (!(k[vk] & 0x80)) k[vk] ^= 1; // toggled on each press
        k[vk] |= 0x80;
    } else {
        k[vk] &= ~0x80;
    }
}

void apply_key_state(const MSG& m) {
    State& s = state();
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set_key(s.keys, static_cast<unsigned>(m.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set_key(s.keys, static_cast<unsigned>(m.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: set_key(s.keys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: set_key(s.keys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: set_key(s.keys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set_key(s.keys, VK_RBUTTON, false); break;
    default: break;
    }
    // Modifier keys follow the generic codes.
    auto mirror = [&](unsigned generic) { (void)generic; };
    mirror(VK_SHIFT);
}

WPARAM mouse_keys() {
    State& s = state();
    WPARAM k = 0;
    if (s.async_keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (s.async_keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (s.async_keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (s.async_keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (s.async_keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

void post_raw(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    State& s = state();
    MSG m{h, msg, wp, lp, now(), s.mouse};
    s.posted.push_back(m);
}

Window* find_by_disp(kv::display::WindowId id) {
    for (HWND t : state().toplevel)
        if (Window* w = win(t); w && w->disp == id) return w;
    return nullptr;
}

// The enabled window that stands for a disabled top-level window: its enabled owned pop-up (a modal
// dialog), found recursively.
Window* enabled_stand_in(Window* top) {
    for (HWND t : state().toplevel) {
        Window* o = win(t);
        if (o && o->owner == top->h && (o->style & WS_VISIBLE)) {
            if (!(o->style & WS_DISABLED)) return o;
            if (Window* d = enabled_stand_in(o)) return d;
        }
    }
    return nullptr;
}

void mouse_event(const kv::display::Event& ev) {
    State& s = state();
    Window* top = find_by_disp(ev.window);
    // A real display knows where the pointer is on the screen better than the window's rectangle does
    // while the window is on its way somewhere (dragged by its caption).
    if (!kv::display::backend().is_headless() && (ev.screen_x || ev.screen_y || !top))
        s.mouse = {ev.screen_x, ev.screen_y};
    else if (top)
        s.mouse = {top->rect.left + ev.x, top->rect.top + ev.y};
    else if (ev.screen_x || ev.screen_y)
        s.mouse = {ev.screen_x, ev.screen_y};
    if (s.clipped) {
        s.mouse.x = std::clamp(s.mouse.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
        s.mouse.y = std::clamp(s.mouse.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
    }
    using ET = kv::display::EventType;
    bool down = ev.type == ET::MouseDown, up = ev.type == ET::MouseUp;
    unsigned vkb = ev.button == 3 ? VK_RBUTTON : ev.button == 2 ? VK_MBUTTON : VK_LBUTTON;
    if (down) set_key(s.async_keys, vkb, true);
    if (up) set_key(s.async_keys, vkb, false);
    if (ev.type == ET::MouseWheel) {
        // The wheel scrolls the window under the pointer that has a vertical scroll bar (a list box),
        // three lines a notch, as line requests; disabled windows and windows behind a modal dialog stay.
        HWND at = WindowFromPoint(s.mouse);
        Window* t = win(at);
        while (t && !(t->style & WS_VSCROLL) && (t->style & WS_CHILD))
            t = win(t->parent);
        if (!t || !(t->style & WS_VSCROLL) || !is_enabled_chain(t) || ev.wheel == 0) return;
        WPARAM req = ev.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = 0, n = 3 * std::abs(ev.wheel); i < n; ++i)
            post_raw(t->h, WM_VSCROLL, req, 0);
        return;
    }

    UINT base = ev.button == 3 ? WM_RBUTTONDOWN : ev.button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    UINT msg = ev.type == ET::MouseMove ? WM_MOUSEMOVE : down ? (ev.clicks >= 2 ? base + 2 : base) : base + 1;

    if (s.capture && win(s.capture)) {
        POINT p = s.mouse;
        ScreenToClient(s.capture, &p);
        post_raw(s.capture, msg, mouse_keys(), MAKELPARAM(p.x, p.y));
        return;
    }
    HWND target = WindowFromPoint(s.mouse);
    Window* t = win(target);
    if (!t) return;
    Window* ttop = toplevel_of(t);
    LRESULT ht = send(target, WM_NCHITTEST, 0, MAKELPARAM(s.mouse.x, s.mouse.y));
    if (!win(target)) return;
    if (!is_enabled_chain(t)) ht = HTERROR;
    send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(ht, msg));
    if (!win(target) || ht == HTERROR || ht == HTNOWHERE) {
        if (down && ht == HTERROR) {
            MessageBeep(0);
            if (ttop)
                if (Window* d = enabled_stand_in(ttop)) set_active(d->h, true);
        }
        return;
    }
    if (down && ttop && s.active != ttop->h) {
        LRESULT ma = send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(ttop->h), MAKELPARAM(ht, msg));
        if (ma != MA_NOACTIVATE) set_active(ttop->h, true);
        if (ma == MA_ACTIVATEANDEAT) return;
        if (!win(target)) return;
    }
    if (msg == base + 2 && !(t->cls->wc.style & CS_DBLCLKS) && ht == HTCLIENT) msg = base;
    if (ht == HTCLIENT) {
        POINT p = s.mouse;
        ScreenToClient(target, &p);
        post_raw(target, msg, mouse_keys(), MAKELPARAM(p.x, p.y));
    } else {
        UINT nc = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        post_raw(target, nc, static_cast<WPARAM>(ht), MAKELPARAM(s.mouse.x, s.mouse.y));
    }
}

void key_event(const kv::display::Event& ev) {
    State& s = state();
    using ET = kv::display::EventType;
    bool alt = (ev.mods & kv::display::MOD_ALT) != 0;
    if (ev.type == ET::Char) {
        if (alt || (ev.mods & kv::display::MOD_CTRL) || ev.ch < 0x20 || ev.ch == 0x7F)
            return; // Alt and control characters come through their key messages
        if (s.drop_key_char) {
            s.drop_key_char = false;
            return;
        }
        post_raw(kKeyboardTarget, WM_CHAR, ev.ch & 0xFF, 1);
        return;
    }
    bool down = ev.type == ET::KeyDown;
    unsigned vk = ev.key & 0xFF;
    if (down && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) s.drop_key_char = false;
    bool was_down = (s.async_keys[vk] & 0x80) != 0;
    set_key(s.async_keys, vk, down);
    set_key(s.async_keys, VK_SHIFT, (ev.mods & kv::display::MOD_SHIFT) != 0 || (vk == VK_SHIFT && down));
    set_key(s.async_keys, VK_CONTROL, (ev.mods & kv::display::MOD_CTRL) != 0 || (vk == VK_CONTROL && down));
    set_key(s.async_keys, VK_MENU, alt || (vk == VK_MENU && down));
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) set_key(s.async_keys, vk, down);
    // Alt pressed and released alone opens the menu bar; Alt used with another key does not.
    if (down) s.alt_alone = vk == VK_MENU;
    bool sys = alt || vk == VK_MENU || vk == VK_F10;
    UINT msg = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    LPARAM lp = key_lparam(vk, !down, alt, was_down && down);
    if (!down && vk == VK_MENU && s.alt_alone) lp |= kAltAloneBit;
    // The window that gets a key is the one with the focus when the key is taken from the queue, as
    // earlier input (a click) may move the focus first.
    post_raw(kKeyboardTarget, msg, vk, lp);
}

// Files dropped on a window arrive one event each; they are handed to the program as one drop.
struct PendingDrop {
    kv::display::WindowId window = 0;
    int x = 0, y = 0; // in the whole window
    std::vector<std::string> files;
};
PendingDrop g_drop;

void flush_drop() {
    if (g_drop.files.empty()) return;
    PendingDrop d = std::move(g_drop);
    g_drop = PendingDrop{};
    Window* w = find_by_disp(d.window);
    if (!w) return;
    // A window behind a modal dialog takes no files, as it takes no clicks.
    if (!is_enabled_chain(w)) {
        MessageBeep(0);
        return;
    }
    RECT c = client_in_window(*w);
    if (!drop_host_files(w->h, POINT{d.x - c.left, d.y - c.top}, d.files)) MessageBeep(0);
}

void handle_event(const kv::display::Event& ev) {
    using ET = kv::display::EventType;
    State& s = state();
    if (ev.type == ET::DropFile) {
        if (!g_drop.files.empty() && g_drop.window != ev.window) flush_drop();
        if (g_drop.files.empty()) {
            g_drop.window = ev.window;
            g_drop.x = ev.x;
            g_drop.y = ev.y;
        }
        g_drop.files.push_back(ev.text);
        return;
    }
    flush_drop();
    switch (ev.type) {
    case ET::MouseMove:
    case ET::MouseDown:
    case ET::MouseUp:
    case ET::MouseWheel: mouse_event(ev); break;
    case ET::KeyDown:
    case ET::KeyUp:
    case ET::Char: key_event(ev); break;
    case ET::Close: {
        Window* w = find_by_disp(ev.window);
        if (w && is_enabled_chain(w))
            post_raw(w->h, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (w)
            MessageBeep(0);
        break;
    }
    case ET::Exposed:
        if (ev.window) kv::display::backend().invalidate(ev.window);
        break;
    case ET::FocusIn: {
        Window* w = find_by_disp(ev.window);
        if (!w) break;
        // A menu's pop-up never becomes the active window: the keys stay with the menu's owner.
        if (w->cls && w->cls->upper == "#32768") break;
        if (w->style & WS_DISABLED) {
            if (Window* d = enabled_stand_in(w)) set_active(d->h, false);
        } else if (s.active != w->h) {
            set_active(w->h, false);
        }
        break;
    }
    case ET::FocusOut: break;
    case ET::Minimized: {
        // Iconified by the window manager: marked as the minimise box would have.
        Window* w = find_by_disp(ev.window);
        if (!w || (w->style & WS_MINIMIZE)) break;
        note_minimized(w);
        send(w->h, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    }
    case ET::Restored: {
        Window* w = find_by_disp(ev.window);
        if (!w) break;
        kv::display::backend().invalidate(ev.window);
        if (!(w->style & WS_MINIMIZE)) break;
        WPARAM kind = note_unminimized(w);
        RECT cr;
        GetClientRect(w->h, &cr);
        send(w->h, WM_SIZE, kind, MAKELPARAM(cr.right, cr.bottom));
        break;
    }
    case ET::Moved: {
        // Moved on the desktop, not by the program: the window's rectangle follows and it hears WM_MOVE.
        Window* w = find_by_disp(ev.window);
        if (!w || (w->style & WS_CHILD) || (w->rect.left == ev.x && w->rect.top == ev.y)) break;
        SetWindowPos(w->h, nullptr, ev.x, ev.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        break;
    }
    case ET::Quit: PostQuitMessage(0); break;
    case ET::DropFile: break;
    }
}

void drain_events() {
    auto& b = kv::display::backend();
    kv::display::Event ev;
    while (b.poll_event(ev))
        handle_event(ev);
    flush_drop();
}

Timer* due_timer(HWND filter) {
    State& s = state();
    std::uint32_t t = now();
    Timer* best = nullptr;
    for (auto& tm : s.timers) {
        if (static_cast<std::int32_t>(t - tm.due) < 0) continue;
        if (filter && !hwnd_matches(tm.hwnd, filter)) continue;
        if (!best || static_cast<std::int32_t>(tm.due - best->due) < 0 ||
            (tm.due == best->due && tm.seq < best->seq))
            best = &tm;
    }
    return best;
}

int next_timer_wait() {
    State& s = state();
    if (s.timers.empty()) return -1;
    std::uint32_t t = now();
    std::int64_t best = INT32_MAX;
    for (auto& tm : s.timers)
        best = std::min<std::int64_t>(best, static_cast<std::int32_t>(tm.due - t));
    return static_cast<int>(std::max<std::int64_t>(0, best));
}

bool call_hooks(MSG* m, bool remove) {
    State& s = state();
    for (auto it = s.hooks.rbegin(); it != s.hooks.rend(); ++it) {
        Hook* h = it->get();
        if (h->removed || h->kind != WH_GETMESSAGE) continue;
        h->proc(HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(m));
        return true; // the chain continues through CallNextHookEx
    }
    return false;
}

int g_stuck_waits = 0;

} // namespace

static Window* find_paint_in(Window* w, HWND filter) {
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    if (w->nc_dirty) send_nc_paint(w);
    if (w->has_update && (!filter || hwnd_matches(w->h, filter))) return w;
    // Bottom of the z-order first, so that what lies on top is painted last.
    for (size_t i = w->children.size(); i-- > 0;) {
        if (i >= w->children.size()) continue;
        if (Window* r = find_paint_in(win(w->children[i]), filter)) return r;
    }
    return nullptr;
}

bool find_paint(HWND filter, MSG* out) {
    State& s = state();
    for (size_t i = 0; i < s.toplevel.size(); ++i) {
        if (Window* r = find_paint_in(win(s.toplevel[i]), filter)) {
            *out = MSG{r->h, WM_PAINT, 0, 0, now(), s.mouse};
            return true;
        }
    }
    return false;
}

void paint_pending() {
    MSG m;
    int guard = 0;
    while (find_paint(nullptr, &m) && guard++ < 10000)
        DispatchMessage(&m);
}

bool pump_one_blocking(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    State& s = state();
    auto& b = kv::display::backend();
    for (;;) {
        // Asking the display for input costs a round trip on a real display: a peek polls it at most
        // once per millisecond (a job's progress reports peek thousands of times a second).
        std::uint32_t t_now = now();
        bool poll = wait || !b.is_headless() ? (wait || t_now != s.last_poll_ms) : true;
        if (poll) {
            s.last_poll_ms = t_now;
            drain_events();
        }
        // Posted messages (input included), in order.
        for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
            if (it->message == WM_NULL && slot_of(it->hwnd) == 0xFFFFFFFFu)
                continue; // a message for a window that died
            if (it->hwnd == kKeyboardTarget) {
                HWND to = s.focus && win(s.focus) ? s.focus : s.active;
                if (!to || !win(to)) {
                    it->message = WM_NULL; // no window takes keys: the key is lost
                    it->hwnd = nullptr;
                } else {
                    if (!s.focus || !win(s.focus)) {
                        // No focus: keys become system keys for the active window.
                        if (it->message == WM_KEYDOWN)
                            it->message = WM_SYSKEYDOWN;
                        else if (it->message == WM_KEYUP)
                            it->message = WM_SYSKEYUP;
                        else if (it->message == WM_CHAR)
                            it->message = WM_SYSCHAR;
                    }
                    it->hwnd = to;
                }
            }
            if (!in_filter(it->message, first, last) || !hwnd_matches(it->hwnd, filter)) continue;
            if (it->hwnd && !win(it->hwnd)) continue;
            if (!it->hwnd && it->message == WM_NULL) continue;
            MSG m = *it;
            if (remove) s.posted.erase(it);
            if (remove) apply_key_state(m);
            s.last_msg_time = m.time;
            s.last_msg_pos = m.pt;
            call_hooks(&m, remove);
            *out = m;
            g_stuck_waits = 0;
            return true;
        }
        // Drop dead entries now and then.
        s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                      [](const MSG& m) {
                                          return (m.hwnd && !win(m.hwnd) && m.hwnd != kKeyboardTarget) ||
                                                 (!m.hwnd && m.message == WM_NULL);
                                      }),
                       s.posted.end());
        if (s.quit_posted) {
            MSG m{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0, now(), s.mouse};
            if (remove) s.quit_posted = false;
            *out = m;
            return true;
        }
        if (in_filter(WM_PAINT, first, last)) {
            MSG m;
            if (find_paint(filter, &m)) {
                call_hooks(&m, remove);
                *out = m;
                return true;
            }
        }
        if (in_filter(WM_TIMER, first, last)) {
            if (Timer* t = due_timer(filter)) {
                MSG m{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), now(), s.mouse};
                if (remove) t->due = now() + std::max<UINT>(1, t->elapse);
                call_hooks(&m, remove);
                *out = m;
                g_stuck_waits = 0;
                return true;
            }
        }
        if (poll) b.flush();
        if (!wait) return false;
        // Tell the owner of a modal loop that it is going idle.
        b.flush_now();
        kv::display::Event ev;
        int timeout = next_timer_wait();
        if (b.wait_event(ev, timeout)) {
            handle_event(ev);
            continue;
        }
        if (timeout < 0 && b.is_headless() && s.posted.empty() && !s.quit_posted) {
            // Nothing will ever arrive: the test forgot an action. Report and unblock with a quit.
            if (++g_stuck_waits > 3) {
                report_stuck();
                g_stuck_waits = 0;
                PostQuitMessage(3);
            }
        }
    }
}

void post_input(const MSG& m) {
    state().posted.push_back(m);
}

void drop_char_of_key() {
    State& s = state();
    // Already queued: the first character before any other key.
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (it->hwnd != kKeyboardTarget) continue;
        if (it->message == WM_CHAR) {
            s.posted.erase(it);
            return;
        }
        if (it->message == WM_KEYDOWN || it->message == WM_SYSKEYDOWN) break;
    }
    s.drop_key_char = true; // still to come from the display
}

} // namespace kv::user

using namespace kv::user;

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ensure_init();
    if (h == HWND_BROADCAST) {
        std::vector<HWND> tops = state().toplevel;
        for (HWND t : tops)
            if (win(t)) send(t, msg, wp, lp);
        return 0;
    }
    return send(h, msg, wp, lp);
}

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ensure_init();
    State& s = state();
    if (h == HWND_BROADCAST) {
        for (HWND t : s.toplevel)
            s.posted.push_back(MSG{t, msg, wp, lp, now(), s.mouse});
        return TRUE;
    }
    if (h && !win(h)) return FALSE;
    s.posted.push_back(MSG{h, msg, wp, lp, now(), s.mouse});
    return TRUE;
}

void PostQuitMessage(int code) {
    State& s = state();
    s.quit_posted = true;
    s.quit_code = code;
}

BOOL GetMessage(MSG* m, HWND h, UINT first, UINT last) {
    ensure_init();
    MSG tmp;
    if (!m) m = &tmp;
    pump_one_blocking(m, h, first, last, true, true);
    return m->message != WM_QUIT;
}

BOOL PeekMessage(MSG* m, HWND h, UINT first, UINT last, UINT flags) {
    ensure_init();
    MSG tmp;
    if (!m) m = &tmp;
    return pump_one_blocking(m, h, first, last, (flags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    ensure_init();
    MSG m;
    pump_one_blocking(&m, nullptr, 0, 0, false, true);
    return TRUE;
}

BOOL TranslateMessage(const MSG*) {
    // Characters come from the back-end as their own events (they are already WM_CHAR messages).
    return FALSE;
}

LRESULT DispatchMessage(const MSG* m) {
    if (!m) return 0;
    if (m->message == WM_TIMER && m->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
        proc(m->hwnd, WM_TIMER, static_cast<UINT>(m->wParam), now());
        return 0;
    }
    Window* w = win(m->hwnd);
    if (!w || !w->proc) return 0;
    if (g_logging) log_dispatch(*m, false);
    // A dispatched message was not sent: InSendMessage is false while it is handled.
    struct DispatchFrame {
        State& s;
        int task;
        explicit DispatchFrame(State& st, int t) : s(st), task(st.current_task) {
            s.current_task = t;
            s.calls_from_other_task.push_back(false);
        }
        ~DispatchFrame() {
            s.calls_from_other_task.pop_back();
            s.current_task = task;
        }
    } frame(state(), w->task);
    if (m->message == WM_PAINT) {
        LRESULT r = w->proc(m->hwnd, m->message, m->wParam, m->lParam);
        // A procedure that ignored the paint must not loop on it.
        if (Window* w2 = win(m->hwnd); w2 && w2->has_update) ValidateRect(m->hwnd, nullptr);
        return r;
    }
    return w->proc(m->hwnd, m->message, m->wParam, m->lParam);
}

// True only inside a message that another task sent; sends within the task call the procedure
// directly, as the platform did.
BOOL InSendMessage() {
    const State& s = state();
    return !s.calls_from_other_task.empty() && s.calls_from_other_task.back();
}
DWORD GetMessagePos() {
    return static_cast<DWORD>(MAKELONG(state().last_msg_pos.x, state().last_msg_pos.y));
}
LONG GetMessageTime() {
    return static_cast<LONG>(state().last_msg_time);
}
BOOL ReplyMessage(LRESULT) {
    return FALSE;
}
