// The in-memory back-end for tests: framebuffers, a virtual clock, injected input, PNG snapshots,
// and the idle hook through which a scripted user plays its next action.
#pragma once
#include "display/display.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::display::headless {

// All calls below act on the process's headless back-end; they call use_headless() first, so a
// test may use them before anything else. They must not be used when the SDL back-end was chosen.

// Virtual clock (now_ms). It only moves when told to, or when wait_event runs out of input.
void set_ms(std::uint32_t ms);
void advance_ms(std::uint32_t ms);

// Appends an event to the input queue (delivered in order by poll_event/wait_event).
void push_event(const Event& ev);
std::size_t pending_events();
void clear_events();

// Called by wait_event when the program is about to wait and no input is pending. It returns
// true when it did something (pushed events, advanced the clock, closed a window...), false when
// it has nothing to play. wait_event(out, timeout):
//   1. a pending event is returned at once;
//   2. else the idle handler runs; if it returned true and queued an event, that is returned;
//      if it returned true without queueing, wait_event returns false (the caller re-checks its
//      own state: timers, quit) and the clock stays;
//   3. else (no handler, or it returned false) the clock advances by timeout_ms when
//      timeout_ms >= 0, and wait_event returns false at once. It never blocks.
using IdleHandler = std::function<bool()>;
void set_idle_handler(IdleHandler handler); // empty function removes it
// Number of times wait_event found no input and no handler activity (for "waits for nothing" checks).
std::uint64_t idle_waits();

struct WindowInfo {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    bool keyboard_grabbed = false;
    bool minimized = false;
    std::uint64_t invalidations = 0; // invalidate() calls
    std::uint64_t presents = 0;      // flushes that found the window changed
};
std::vector<WindowId> windows(); // live windows in creation order
bool window_info(WindowId id, WindowInfo& out);
Surface window_pixels(WindowId id); // the window's framebuffer (same memory as surface())

// Writes the window's framebuffer as an 8-bit RGB PNG. false if the window or the file fails.
bool write_png(WindowId id, const std::string& path);
// Reads a PNG back (RGB or RGBA, 8 bit) as 0x00RRGGBB pixels: for tests that compare snapshots.
bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels);

// What the program asked of the screen.
Cursor current_cursor();
struct ClipRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
ClipRect cursor_clip(); // screen pixels; all 0 when free
unsigned beeps();

} // namespace kv::display::headless
