// The headless back-end class (internal to display/).
#pragma once
#include "display/display.h"
#include "display/headless/headless.h"
#include <deque>
#include <map>
#include <vector>

namespace kv::display {

// Holds its display state in memory: windows with their pixels, queued events, cursor, clipboard
// and beep count. The inline setters only store a value or bump a counter, so the effect of a call
// can be read back from the members afterwards.
class HeadlessBackend final : public Backend {
  public:
    bool is_headless() const override { return true; }
    WindowId create_window(const std::string& title, int x, int y, int width, int height) override;
    void destroy_window(WindowId) override;
    void set_title(WindowId, const std::string& title) override;
    void move_window(WindowId, int x, int y, int width, int height) override;
    void show_window(WindowId, bool shown) override;
    void raise_window(WindowId) override;
    Surface surface(WindowId) override;
    void invalidate(WindowId) override;
    void flush() override;
    bool poll_event(Event& out) override;
    bool wait_event(Event& out, int timeout_ms) override;
    // Time is a stored number, not a system clock: repeated calls return the same value until
    // clock_ is changed.
    std::uint32_t now_ms() override { return clock_; }
    void set_cursor(Cursor c) override { cursor_ = c; }
    void clip_cursor(int left, int top, int right, int bottom) override;
    void grab_keyboard(WindowId, bool grab) override;
    void beep() override { ++beeps_; }
    void minimize_window(WindowId) override;
    void restore_window(WindowId) override;
    // An in-memory clipboard, shared by every window of the process.
    void set_clipboard(const std::string& text) override { clipboard_ = text; }
    std::string clipboard() override { return clipboard_; }
    int screen_width() override { return 1024; }
    int screen_height() override { return 768; }

    struct Window {
        headless::WindowInfo info;
        std::vector<std::uint32_t> pixels;
        bool dirty = false;
    };
    Window* find(WindowId id);

    std::uint32_t clock_ = 0;
    std::deque<Event> events_;
    headless::IdleHandler idle_;
    std::uint64_t idle_waits_ = 0;
    // A map entry keeps its address while others are added or removed, so a pointer to a Window in
    // it stays good until that entry is erased.
    std::map<WindowId, Window> windows_;
    std::vector<WindowId> order_;
    // Starting at 1 keeps 0 out of use, the value the SDL back-end's make_window returns on
    // failure.
    WindowId next_id_ = 1;
    Cursor cursor_ = Cursor::Arrow;
    headless::ClipRect clip_;
    unsigned beeps_ = 0;
    std::string clipboard_;
};

} // namespace kv::display
