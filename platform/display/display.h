// The seam between the window manager (user/) and the back-ends that show top-level windows and
// deliver input: SDL when a display is there, headless (in-memory framebuffers, virtual clock) for tests.
// user/ owns the window tree and turns events into queued messages; gdi/ draws into the surfaces.
//
// What a Surface covers: the WHOLE Win16 top-level window, non-client area included. The SDL
// back-end opens borderless host windows of exactly that size at the position the program gives;
// user/ draws the frame, caption bar and menu bar itself in the Win 3.x look, and drags a window
// by its caption with move_window. Event x/y are relative to that whole window (its top-left
// pixel is 0,0), screen_x/screen_y are screen pixels. The headless back-end behaves the same.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace kv::display {

// 32-bit pixels 0x00RRGGBB, rows of `stride` pixels.
struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::uint32_t* pixels = nullptr;
};

using WindowId = std::uint32_t; // 0 = none

enum class EventType {
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    KeyDown, // key = Windows virtual-key code
    KeyUp,
    Char,    // ch = character in code page 1252
    Close,   // the user closed the top-level window
    Exposed, // the window must be presented again (no repaint of content needed)
    FocusIn, // the top-level window became the active one
    FocusOut,
    Quit, // the session ends
    Minimized, // the top-level window was iconified (by the program or the window manager)
    Restored,  // it came back from the icon
    DropFile, // a file dropped from the desktop onto the window: text = its host path (UTF-8), x/y where
    Moved,    // the window manager moved the top-level window: x/y = its new top-left in screen pixels
};

enum : unsigned { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

struct Event {
    EventType type{};
    WindowId window = 0;
    int x = 0, y = 0; // relative to the whole window (its surface), not the client area
    int button = 0;   // 1 left, 2 middle, 3 right
    int clicks = 1;   // 2 for a double click
    int wheel = 0;
    unsigned key = 0; // virtual-key code
    unsigned ch = 0;
    unsigned mods = 0;
    int screen_x = 0, screen_y = 0; // mouse events: the position in screen pixels
    std::string text;               // DropFile: the host path
};

enum class Cursor { Arrow, Wait, IBeam };

class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool is_headless() const = 0;

    // A top-level window of the given outer size at screen position x, y.
    virtual WindowId create_window(const std::string& title, int x, int y, int width, int height) = 0;
    // A menu's pop-up: shown above everything, never decorated, placed or focused by the window
    // manager, and the keyboard focus goes back where it was when it is destroyed.
    virtual WindowId create_popup(int x, int y, int width, int height) {
        return create_window("", x, y, width, height);
    }
    // An owned window (a dialog): the desktop keeps it above its owner; said before it is first shown.
    virtual void set_owner(WindowId /*window*/, WindowId /*owner*/) {}
    virtual void destroy_window(WindowId) = 0;
    virtual void set_title(WindowId, const std::string& title) = 0;
    virtual void move_window(WindowId, int x, int y, int width, int height) = 0;
    virtual void show_window(WindowId, bool shown) = 0;
    virtual void raise_window(WindowId) = 0;

    // The window's framebuffer; valid until the next move_window or destroy_window of that window.
    virtual Surface surface(WindowId) = 0;
    // Marks the window's framebuffer as changed; the back-end presents it at most at display rate.
    virtual void invalidate(WindowId) = 0;
    // Presents everything that changed if the display is due for it.
    virtual void flush() = 0;

    // Input. poll returns false when no event is pending; wait blocks up to timeout_ms (-1: forever).
    virtual bool poll_event(Event& out) = 0;
    virtual bool wait_event(Event& out, int timeout_ms) = 0;

    // Milliseconds since the program started; virtual (test-controlled) in the headless back-end.
    virtual std::uint32_t now_ms() = 0;

    virtual void set_cursor(Cursor) = 0;
    // Cursor confinement in screen pixels; nullptr-equivalent (width 0) frees it.
    virtual void clip_cursor(int left, int top, int right, int bottom) = 0;
    virtual void grab_keyboard(WindowId, bool grab) = 0;
    // Moves the pointer to screen pixels x, y (SetCursorPos); a back-end without a pointer keeps its own.
    virtual void warp_pointer(int /*x*/, int /*y*/) {}
    // Keyboard and pointer of one window (GrabInput); back-ends without a pointer grab take the keyboard.
    virtual void grab_input(WindowId id, bool grab) { grab_keyboard(id, grab); }
    virtual void beep() = 0;

    virtual int screen_width() = 0;
    virtual int screen_height() = 0;

    // Iconifies the host window and brings it back (the minimise box, SW_RESTORE); the back-end
    // reports both with Minimized and Restored events, also when the window manager does them.
    virtual void minimize_window(WindowId) {}
    virtual void restore_window(WindowId) {}

    // The desktop's clipboard as text in code page 1252 (CR LF line ends); empty when it holds none.
    virtual void set_clipboard(const std::string& text) = 0;
    virtual std::string clipboard() = 0;

    // Present now, whatever the display rate (before a blocking wait, at the end of a test).
    virtual void flush_now() { flush(); }
    // Mouse capture while a button is held: keep delivering motion outside the window.
    virtual void capture_mouse(bool /*capture*/) {}
};

// The back-end of this process: chosen once (SDL when a display is there and KV_HEADLESS is not
// set, else headless) and kept until the program ends.
Backend& backend();
// Tests install the headless back-end explicitly before the first window is made.
void use_headless();
// Closes the display connection of the SDL back-end (before its X server goes away); the next
// backend() chooses again.
void shut_down();

} // namespace kv::display
