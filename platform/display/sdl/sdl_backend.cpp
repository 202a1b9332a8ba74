// The SDL2 back-end: one borderless host window per top-level window, showing the whole Win16
// window (frame and caption drawn by user/), presented from its framebuffer at most once per
// display refresh. Input becomes display events with Windows virtual-key codes.
#include "display/backends.h"
#include "display/scale.h"
#include "display/sdl/x11_desktop.h"
#include "win/keys.h"
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

namespace kv::display {
namespace {

// How long a position asked of the X server may take to be confirmed before a different one it
// reports counts as the window manager's (and a size, before the window is taken as it is).
constexpr Uint64 kMoveSettleMs = 300;

struct HostWindow {
    SDL_Window* win = nullptr;
    std::string title;
    bool popup = false;
    WindowId owner = 0;        // owned windows (dialogs): the window they stay above
    WindowId focus_before = 0; // popups: the window that had the keyboard focus when it was made
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::uint32_t> px;
    bool dirty = true;
    bool shown = false;
    // A position the program asked for that the X server has not confirmed yet, and since when: moves
    // reported meanwhile are the server catching up with earlier requests, not the window manager's.
    bool move_pending = false;
    Uint64 move_asked = 0;
    // Likewise a size: until SDL has heard the server's answer its renderer draws into the old size,
    // anchored at the bottom, and the picture lands too low by what the window grew.
    bool size_pending = false;
    Uint64 size_asked = 0;
};

unsigned map_key(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return unsigned('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return unsigned('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + unsigned(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD1 + unsigned(k - SDLK_KP_1);
    switch (k) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

unsigned map_mods(Uint16 m) {
    unsigned r = 0;
    if (m & KMOD_SHIFT) r |= MOD_SHIFT;
    if (m & KMOD_CTRL) r |= MOD_CTRL;
    if (m & KMOD_ALT) r |= MOD_ALT;
    return r;
}

// Unicode to code page 1252; 0 when it has no such character.
unsigned to_cp1252(std::uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    static const std::uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (unsigned i = 0; i < 32; ++i)
        if (high[i] && high[i] == u) return 0x80 + i;
    return 0;
}

std::uint32_t from_cp1252(unsigned char c) {
    static const std::uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
    return c;
}

// Code page 1252 with CR LF line ends to UTF-8 with LF, for the desktop's clipboard.
std::string to_utf8(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
        std::uint32_t u = from_cp1252(c);
        if (!u) continue;
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// UTF-8 to code page 1252 with CR LF; characters it lacks become '?'.
std::string from_utf8(const char* text);

class SdlBackend final : public Backend {
  public:
    bool init() {
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#ifdef SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#endif
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Scaled windows are blown up pixel by pixel: crisp, never blurred.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        start_ = SDL_GetTicks64();
        SDL_DisplayMode mode;
        int host_w = 1024, host_h = 768;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            host_w = mode.w;
            host_h = mode.h;
            if (mode.refresh_rate > 0) interval_ms_ = std::max<Uint64>(1, 1000 / Uint64(mode.refresh_rate));
        }
        float ddpi = 0, hdpi = 0, vdpi = 0;
        if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) != 0) hdpi = 0;
        scale_ = choose_scale(std::getenv("KV_SCALE"), hdpi, host_w, host_h);
        screen_w_ = host_w / scale_;
        screen_h_ = host_h / scale_;
        cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        cursors_[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
        SDL_StartTextInput();
        x11::watch_destruction();
        return true;
    }

    ~SdlBackend() override {
        for (auto& [id, w] : wins_)
            release(w);
        for (auto* c : cursors_)
            if (c) SDL_FreeCursor(c);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool is_headless() const override {
        return false;
    }

    WindowId create_window(const std::string& title, int x, int y, int width, int height) override {
        return make_window(title, x, y, width, height, false);
    }

    WindowId create_popup(int x, int y, int width, int height) override {
        return make_window("", x, y, width, height, true);
    }

    WindowId make_window(const std::string& title, int x, int y, int width, int height, bool popup) {
        HostWindow hw;
        hw.w = std::max(width, 1);
        hw.h = std::max(height, 1);
        hw.x = x;
        hw.y = y;
        hw.popup = popup;
        hw.title = title;
        if (popup) {
            if (SDL_Window* f = SDL_GetKeyboardFocus()) hw.focus_before = ours(SDL_GetWindowID(f));
        }
        if (!open_host(hw)) return 0;
        hw.px.assign(std::size_t(hw.w) * hw.h, 0x00FFFFFF);
        make_texture(hw);
        // Our own numbers: a host window made again (destroyed from outside) keeps its number.
        WindowId id = ++last_id_;
        sdl_ids_[SDL_GetWindowID(hw.win)] = id;
        wins_[id] = std::move(hw);
        return id;
    }

    // The SDL window and renderer of a host window, from its title, place, size and kind.
    bool open_host(HostWindow& hw) {
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
        // On X11 a pop-up menu window is override-redirect: the window manager neither frames,
        // places nor focuses it.
        if (hw.popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        hw.win = SDL_CreateWindow(hw.title.c_str(), to_host(hw.x, scale_), to_host(hw.y, scale_),
                                  to_host(hw.w, scale_), to_host(hw.h, scale_), flags);
        if (!hw.win) return false;
        make_renderer(hw);
        return true;
    }

    // Another client destroyed the host window (xdotool windowclose): it is made again as it was, owned,
    // shown, grabbed and drawn, so the program goes on with the window it thinks it has.
    void remake(WindowId id) {
        HostWindow* w = find(id);
        if (!w) return;
        sdl_ids_.erase(SDL_GetWindowID(w->win));
        // The dead window's SDL objects are kept, hidden from view, until the end: tearing a renderer
        // down on a window that is gone can wait for the X server forever.
        // SDL would keep trying to grab for it.
        SDL_SetWindowKeyboardGrab(w->win, SDL_FALSE);
        SDL_SetWindowMouseRect(w->win, nullptr);
        SDL_SetWindowMouseGrab(w->win, SDL_FALSE);
        dead_.push_back(*w);
        w->tex = nullptr;
        w->ren = nullptr;
        w->win = nullptr;
        // A window that held the input grab (the lock) is not made again: SDL cannot hand a grab from a
        // dead window to a new one without waiting on the server, so the program ends as a session does.
        bool held_grab = grab_ == id;
        if (held_grab) grab_ = 0;
        if (held_grab || !open_host(*w)) {
            Event q;
            q.type = EventType::Quit; // nothing to show the program in: it ends as a session does
            queue_.push_back(q);
            return;
        }
        sdl_ids_[SDL_GetWindowID(w->win)] = id;
        make_texture(*w);
        if (HostWindow* o = find(w->owner)) x11::make_dialog(w->win, o->win);
        for (auto& [oid, o] : wins_)
            if (o.owner == id) x11::make_dialog(o.win, w->win);
        if (w->shown) {
            SDL_ShowWindow(w->win);
            SDL_SetWindowPosition(w->win, to_host(w->x, scale_), to_host(w->y, scale_));
        }
        w->dirty = true;
        any_dirty_ = true;
    }

    // Our number of an SDL window; 0 for none of ours.
    WindowId ours(Uint32 sdl_id) const {
        auto it = sdl_ids_.find(sdl_id);
        return it == sdl_ids_.end() ? 0 : it->second;
    }

    void set_owner(WindowId id, WindowId owner) override {
        HostWindow* w = find(id);
        HostWindow* o = find(owner);
        if (!w || !o || id == owner) return;
        w->owner = owner;
        x11::make_dialog(w->win, o->win);
    }

    // The grabbing window taken back to the top with the keyboard, pointer and focus: SDL lets go of
    // its grabs whenever the focus changes, and a window manager may have given the focus elsewhere.
    void retake_grab() {
        HostWindow* g = find(grab_);
        if (!g || !g->shown) return;
        x11::raise_only(g->win);
        // Only when it lost it: setting the focus makes focus events, which come back here.
        if (SDL_GetKeyboardFocus() != g->win) SDL_SetWindowInputFocus(g->win);
        x11::grab(g->win);
    }

    // Without a window manager nobody keeps owned windows above their owner: raised after it, in turn.
    void raise_owned(WindowId id, int depth = 0) {
        if (depth > 8) return;
        for (auto& [oid, o] : wins_)
            if (o.owner == id && o.shown && oid != id) {
                x11::raise_only(o.win);
                raise_owned(oid, depth + 1);
            }
    }

    void destroy_window(WindowId id) override {
        auto it = wins_.find(id);
        if (it == wins_.end()) return;
        bool had_focus = SDL_GetKeyboardFocus() == it->second.win;
        bool popup = it->second.popup;
        WindowId back = popup ? it->second.focus_before : it->second.owner;
        if (grab_ == id) grab_ = 0;
        sdl_ids_.erase(SDL_GetWindowID(it->second.win));
        release(it->second);
        wins_.erase(it);
        for (auto& [oid, o] : wins_)
            if (o.owner == id) o.owner = 0;
        // Without a window manager SDL gives a shown window the input focus, and X drops the focus
        // when that window goes: hand it back to the window that had it (a dialog's: its owner).
        HostWindow* w = find(back);
        if (w && w->shown && (popup || (had_focus && !x11::window_manager_present(w->win))))
            SDL_SetWindowInputFocus(w->win);
    }

    void set_title(WindowId id, const std::string& title) override {
        if (HostWindow* w = find(id)) SDL_SetWindowTitle(w->win, title.c_str());
    }

    void move_window(WindowId id, int x, int y, int width, int height) override {
        HostWindow* w = find(id);
        if (!w) return;
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (x != w->x || y != w->y) {
            SDL_SetWindowPosition(w->win, to_host(x, scale_), to_host(y, scale_));
            w->x = x;
            w->y = y;
            w->move_pending = true;
            w->move_asked = SDL_GetTicks64();
        }
        if (width != w->w || height != w->h) {
            SDL_SetWindowSize(w->win, to_host(width, scale_), to_host(height, scale_));
            w->w = width;
            w->h = height;
            w->size_pending = true;
            w->size_asked = SDL_GetTicks64();
            w->px.assign(std::size_t(width) * height, 0x00FFFFFF);
            // A renderer keeps drawing into the size its window had when it was made (under X the
            // grown part of a window sized before it was shown stayed black): a new size, a new one.
            if (w->ren) make_renderer(*w);
            make_texture(*w);
        }
        w->dirty = true;
        any_dirty_ = true;
    }

    void show_window(WindowId id, bool shown) override {
        HostWindow* w = find(id);
        if (!w || w->shown == shown) return;
        w->shown = shown;
        if (shown) {
            SDL_ShowWindow(w->win);
            // Some window managers place new windows themselves.
            SDL_SetWindowPosition(w->win, to_host(w->x, scale_), to_host(w->y, scale_));
            w->dirty = true;
            any_dirty_ = true;
        } else {
            SDL_HideWindow(w->win);
        }
    }

    void raise_window(WindowId id) override {
        HostWindow* w = find(id);
        if (!w || !w->shown) return;
        SDL_RaiseWindow(w->win);
        if (!x11::window_manager_present(w->win)) {
            // Nobody else gives the focus to the window the program activates.
            if (!w->popup) SDL_SetWindowInputFocus(w->win);
            raise_owned(id);
        }
        if (grab_ && grab_ != id)
            if (HostWindow* g = find(grab_); g && g->shown) x11::raise_only(g->win);
    }

    Surface surface(WindowId id) override {
        HostWindow* w = find(id);
        if (!w) return {};
        return Surface{w->w, w->h, w->w, w->px.data()};
    }

    void invalidate(WindowId id) override {
        if (HostWindow* w = find(id)) {
            w->dirty = true;
            any_dirty_ = true;
        }
    }

    // Cheap when nothing changed or the display is not due: a flag test and a clock read.
    void flush() override {
        if (!any_dirty_) return;
        Uint64 now = SDL_GetTicks64();
        if (now - last_present_ < interval_ms_) return;
        present_all(now);
    }

    void flush_now() override {
        if (any_dirty_) present_all(SDL_GetTicks64());
    }

    bool poll_event(Event& out) override {
        if (take(out)) return true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            translate(e);
            if (take(out)) return true;
        }
        return false;
    }

    bool wait_event(Event& out, int timeout_ms) override {
        if (poll_event(out)) return true;
        flush_now(); // the program is idle: show what it drew
        // Polled with short sleeps rather than SDL's waiting calls: those wake themselves by sending an
        // event to a window over a second X connection, and when that window is being destroyed the
        // send fails and Xlib ends the program.
        Uint64 deadline = timeout_ms >= 0 ? SDL_GetTicks64() + Uint64(timeout_ms) : 0;
        for (;;) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                translate(e);
                if (take(out)) return true;
            }
            if (any_dirty_) flush_now();
            Uint32 nap = 4;
            if (timeout_ms >= 0) {
                Uint64 now = SDL_GetTicks64();
                if (now >= deadline) return false;
                if (deadline - now < nap) nap = Uint32(deadline - now);
            }
            SDL_Delay(nap);
        }
    }

    std::uint32_t now_ms() override {
        return std::uint32_t(SDL_GetTicks64() - start_);
    }

    void set_cursor(Cursor c) override {
        int i = c == Cursor::Wait ? 1 : c == Cursor::IBeam ? 2 : 0;
        if (cursors_[i]) SDL_SetCursor(cursors_[i]);
    }

    void clip_cursor(int left, int top, int right, int bottom) override {
        bool on = right > left && bottom > top;
        clip_ = on ? SDL_Rect{left, top, right - left, bottom - top} : SDL_Rect{0, 0, 0, 0};
        for (auto& [id, w] : wins_) {
            if (!on) {
                SDL_SetWindowMouseRect(w.win, nullptr);
                SDL_SetWindowMouseGrab(w.win, SDL_FALSE);
                continue;
            }
            // Confine inside whichever window holds the focus; the rectangle is in its pixels.
            if (!(SDL_GetWindowFlags(w.win) & SDL_WINDOW_INPUT_FOCUS)) continue;
            SDL_Rect r{to_host(left - w.x, scale_), to_host(top - w.y, scale_), to_host(right - left, scale_),
                       to_host(bottom - top, scale_)};
            SDL_SetWindowMouseRect(w.win, &r);
            SDL_SetWindowMouseGrab(w.win, SDL_TRUE);
        }
    }

    void grab_keyboard(WindowId id, bool grab) override {
        if (HostWindow* w = find(id)) {
            SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
            SDL_SetWindowKeyboardGrab(w->win, grab ? SDL_TRUE : SDL_FALSE);
        }
    }

    void warp_pointer(int x, int y) override {
        SDL_WarpMouseGlobal(to_host(x, scale_), to_host(y, scale_));
    }

    // The window's keyboard grab keeps the window manager's keys (Alt+Tab) away, its mouse grab keeps the
    // pointer inside it; SDL applies both while the window has the input focus.
    void grab_input(WindowId id, bool grab) override {
        if (HostWindow* w = find(id)) {
            SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
            SDL_SetWindowKeyboardGrab(w->win, grab ? SDL_TRUE : SDL_FALSE);
            // A confinement asked before the window had the focus is applied to it now, in its pixels.
            if (grab && clip_.w > 0) {
                SDL_Rect r{to_host(clip_.x - w->x, scale_), to_host(clip_.y - w->y, scale_), to_host(clip_.w, scale_),
                           to_host(clip_.h, scale_)};
                SDL_SetWindowMouseRect(w->win, &r);
            }
            if (!grab) SDL_SetWindowMouseRect(w->win, nullptr);
            SDL_SetWindowMouseGrab(w->win, grab ? SDL_TRUE : SDL_FALSE);
            // SDL holds its grabs only while the window has the focus; the X grab holds throughout, taken
            // again whenever the focus moves, and the window stays above every other.
            SDL_SetWindowAlwaysOnTop(w->win, grab ? SDL_TRUE : SDL_FALSE);
            if (grab) {
                grab_ = id;
                retake_grab();
            } else if (grab_ == id) {
                grab_ = 0;
                x11::ungrab(w->win);
            }
        }
    }

    void beep() override {
        // No sound device is assumed; let the window manager draw attention instead.
        for (auto& [id, w] : wins_)
            if (SDL_GetWindowFlags(w.win) & SDL_WINDOW_INPUT_FOCUS) SDL_FlashWindow(w.win, SDL_FLASH_BRIEFLY);
    }

    int screen_width() override {
        return screen_w_;
    }
    int screen_height() override {
        return screen_h_;
    }

    void capture_mouse(bool capture) override {
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
        captured_ = capture;
    }

    void minimize_window(WindowId id) override {
        if (id == grab_) return; // the grabbing window is never iconified
        if (HostWindow* w = find(id); w && w->shown) SDL_MinimizeWindow(w->win);
    }
    void restore_window(WindowId id) override {
        if (HostWindow* w = find(id); w && w->shown) SDL_RestoreWindow(w->win);
    }

    void set_clipboard(const std::string& text) override {
        SDL_SetClipboardText(to_utf8(text).c_str());
    }
    std::string clipboard() override {
        if (!SDL_HasClipboardText()) return {};
        char* t = SDL_GetClipboardText();
        std::string out = t ? from_utf8(t) : std::string();
        SDL_free(t);
        return out;
    }

  private:
    SDL_Rect clip_{0, 0, 0, 0}; // the cursor confinement in screen pixels, w 0 when free
    HostWindow* find(WindowId id) {
        auto it = wins_.find(id);
        return it == wins_.end() ? nullptr : &it->second;
    }

    static void release(HostWindow& w) {
        if (w.tex) SDL_DestroyTexture(w.tex);
        if (w.ren) SDL_DestroyRenderer(w.ren);
        if (w.win) SDL_DestroyWindow(w.win);
        w = HostWindow{};
    }

    // A renderer for the window (the one it had goes, with its texture): accelerated where it can be.
    static void make_renderer(HostWindow& w) {
        if (w.tex) SDL_DestroyTexture(w.tex);
        w.tex = nullptr;
        if (w.ren) SDL_DestroyRenderer(w.ren);
        w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_ACCELERATED);
        if (!w.ren) w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
    }

    static void make_texture(HostWindow& w) {
        if (w.tex) SDL_DestroyTexture(w.tex);
        w.tex = w.ren
                    ? SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w.w, w.h)
                    : nullptr;
    }

    // True when the window's renderer draws at the size the window was given.
    bool renderer_in_step(HostWindow& w) {
        int rw = 0, rh = 0;
        if (SDL_GetRendererOutputSize(w.ren, &rw, &rh) != 0) return true;
        return rw == to_host(w.w, scale_) && rh == to_host(w.h, scale_);
    }

    void present_all(Uint64 now) {
        bool pumped = false;
        for (auto& [id, w] : wins_) {
            if (!w.dirty || !w.shown || !w.tex) continue;
            if (w.size_pending && !pumped) {
                // Let SDL take the server's answer to the resize first (the events stay queued for
                // translate), so that the renderer knows the new size.
                SDL_PumpEvents();
                pumped = true;
            }
            SDL_UpdateTexture(w.tex, nullptr, w.px.data(), w.w * 4);
            SDL_RenderCopy(w.ren, w.tex, nullptr, nullptr);
            SDL_RenderPresent(w.ren);
            w.dirty = false;
            if (w.size_pending) {
                if (renderer_in_step(w) || now - w.size_asked >= kMoveSettleMs)
                    w.size_pending = false;
                else
                    w.dirty = true; // shown again once the renderer has the new size
            }
        }
        any_dirty_ = false;
        for (auto& [id, w] : wins_)
            if (w.dirty && w.shown) any_dirty_ = true;
        last_present_ = now;
    }

    bool take(Event& out) {
        if (queue_.empty()) return false;
        out = queue_.front();
        queue_.pop_front();
        return true;
    }

    // x, y in the host window's pixels; the event carries window and screen pixels of ours.
    void mouse_position(Event& ev, WindowId id, int x, int y) {
        ev.window = id;
        ev.x = to_logical(x, scale_);
        ev.y = to_logical(y, scale_);
        HostWindow* w = find(id);
        if (captured_ || (w && w->move_pending)) {
            // While a window follows the pointer (a caption drag) the event's position is relative to
            // where the window was when the server made the event, which may be a step behind: the
            // screen position comes from the server itself.
            int gx = 0, gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            ev.screen_x = to_logical(gx, scale_);
            ev.screen_y = to_logical(gy, scale_);
        } else if (w) {
            int wx = to_host(w->x, scale_), wy = to_host(w->y, scale_);
            SDL_GetWindowPosition(w->win, &wx, &wy);
            ev.screen_x = to_logical(wx + x, scale_);
            ev.screen_y = to_logical(wy + y, scale_);
        } else {
            ev.screen_x = ev.x;
            ev.screen_y = ev.y;
        }
    }

    void translate(const SDL_Event& e) {
        Event ev;
        switch (e.type) {
        case SDL_QUIT:
            ev.type = EventType::Quit;
            queue_.push_back(ev);
            break;
        case SDL_WINDOWEVENT: {
            ev.window = ours(e.window.windowID);
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: ev.type = EventType::Close; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                if (HostWindow* w = find(ev.window)) {
                    w->dirty = true;
                    any_dirty_ = true;
                }
                ev.type = e.window.event == SDL_WINDOWEVENT_RESTORED ? EventType::Restored : EventType::Exposed;
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The renderer has the window's new size only now: what was presented before it may sit
                // in the wrong rows, so the whole picture goes up again.
                if (HostWindow* w = find(ev.window)) {
                    if (renderer_in_step(*w)) w->size_pending = false;
                    w->dirty = true;
                    any_dirty_ = true;
                }
                return;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (grab_ && ev.window == grab_) {
                    // Iconified from outside (a window manager's button): back at once.
                    if (HostWindow* w = find(grab_)) SDL_RestoreWindow(w->win);
                    retake_grab();
                    return;
                }
                ev.type = EventType::Minimized;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (HostWindow* g = find(grab_); g && g->shown) x11::grab(g->win);
                ev.type = EventType::FocusIn;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (grab_) retake_grab();
                ev.type = EventType::FocusOut;
                break;
            case SDL_WINDOWEVENT_MOVED: {
                HostWindow* w = find(ev.window);
                if (!w) return;
                int nx = to_logical(e.window.data1, scale_), ny = to_logical(e.window.data2, scale_);
                if (w->move_pending) {
                    // The server has reached the position asked last, or gave up on it a while ago.
                    bool reached = nx == w->x && ny == w->y;
                    if (!reached && SDL_GetTicks64() - w->move_asked < kMoveSettleMs) return;
                    w->move_pending = false;
                    if (reached) return;
                }
                if (nx == w->x && ny == w->y) return;
                // Moved by the window manager (or placed elsewhere than asked): the program follows.
                w->x = nx;
                w->y = ny;
                ev.type = EventType::Moved;
                ev.x = nx;
                ev.y = ny;
                break;
            }
            default: return;
            }
            queue_.push_back(ev);
            break;
        }
        case SDL_MOUSEMOTION:
            ev.type = EventType::MouseMove;
            mouse_position(ev, ours(e.motion.windowID), e.motion.x, e.motion.y);
            ev.mods = map_mods(SDL_GetModState());
            queue_.push_back(ev);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            mouse_position(ev, ours(e.button.windowID), e.button.x, e.button.y);
            if (e.type == SDL_MOUSEBUTTONDOWN) focus_clicked(ev.window);
            ev.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
            ev.clicks = e.button.clicks >= 2 ? 2 : 1;
            ev.mods = map_mods(SDL_GetModState());
            queue_.push_back(ev);
            break;
        case SDL_MOUSEWHEEL:
            ev.type = EventType::MouseWheel;
            {
                // The wheel event has no position: the pointer's, so that the list under it scrolls.
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                mouse_position(ev, ours(e.wheel.windowID), mx, my);
            }
            ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            ev.mods = map_mods(SDL_GetModState());
            queue_.push_back(ev);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            unsigned vk = map_key(e.key.keysym.sym);
            if (!vk) return;
            ev.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            ev.window = ours(e.key.windowID);
            ev.key = vk;
            ev.mods = map_mods(e.key.keysym.mod);
            queue_.push_back(ev);
            break;
        }
        case SDL_DROPFILE: {
            // One event per file; the drop point is where the pointer is.
            if (e.drop.file) {
                ev.type = EventType::DropFile;
                ev.window = ours(e.drop.windowID);
                ev.text = e.drop.file;
                SDL_free(e.drop.file);
                int gx = 0, gy = 0;
                SDL_GetGlobalMouseState(&gx, &gy);
                gx = to_logical(gx, scale_);
                gy = to_logical(gy, scale_);
                if (HostWindow* w = find(ev.window)) {
                    ev.x = gx - w->x;
                    ev.y = gy - w->y;
                }
                ev.screen_x = gx;
                ev.screen_y = gy;
                queue_.push_back(ev);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            // UTF-8 to code page 1252, one event per character.
            const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*s) {
                std::uint32_t u = *s++;
                int more = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
                if (more) u &= 0x3F >> more;
                for (; more > 0 && (*s & 0xC0) == 0x80; --more)
                    u = (u << 6) | (*s++ & 0x3F);
                unsigned ch = to_cp1252(u);
                if (!ch) continue;
                Event c;
                c.type = EventType::Char;
                c.window = ours(e.text.windowID);
                c.ch = ch;
                c.mods = map_mods(SDL_GetModState());
                queue_.push_back(c);
            }
            break;
        }
        case SDL_SYSWMEVENT:
            if (unsigned long gone = x11::destroyed_window(e))
                for (auto& [id, w] : wins_)
                    if (x11::window_id(w.win) == gone) {
                        remake(id);
                        break;
                    }
            break;
        default: break;
        }
    }

    // Without a window manager a click gives no focus: the clicked window takes it (a disabled one
    // passes it on to its modal box when user/ hears of it).
    void focus_clicked(WindowId id) {
        HostWindow* w = find(id);
        if (!w || w->popup || grab_ || SDL_GetKeyboardFocus() == w->win) return;
        if (!x11::window_manager_present(w->win)) SDL_SetWindowInputFocus(w->win);
    }

    std::map<WindowId, HostWindow> wins_;
    std::map<Uint32, WindowId> sdl_ids_; // SDL's window numbers to ours
    WindowId last_id_ = 0;
    WindowId grab_ = 0; // the window holding the keyboard and pointer grab
    std::vector<HostWindow> dead_; // host windows destroyed from outside (remake)
    std::deque<Event> queue_;
    SDL_Cursor* cursors_[3] = {};
    Uint64 start_ = 0, last_present_ = 0, interval_ms_ = 16;
    bool any_dirty_ = false;
    bool captured_ = false;
    int screen_w_ = 1024, screen_h_ = 768; // in our pixels: the host's divided by the scale
    int scale_ = 1;
};

std::string from_utf8(const char* text) {
    std::string out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        std::uint32_t u = *s++;
        int more = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
        if (more) u &= 0x3F >> more;
        for (; more > 0 && (*s & 0xC0) == 0x80; --more)
            u = (u << 6) | (*s++ & 0x3F);
        if (u == '\r') continue;
        if (u == '\n') {
            out += "\r\n";
            continue;
        }
        unsigned ch = to_cp1252(u);
        out += ch ? char(ch) : '?';
    }
    return out;
}

} // namespace

std::unique_ptr<Backend> make_sdl_backend() {
    auto b = std::make_unique<SdlBackend>();
    if (!b->init()) return nullptr;
    return b;
}

} // namespace kv::display
