// In-memory framebuffers, a virtual clock and injected input.
#include "display/headless/headless_backend.h"
#include "display/backends.h"
#include <algorithm>
#include <cstdio>
#include <png.h>

namespace kv::display {

// The program, through backend(), and the test functions below share this one object, so an event
// pushed by a test is the one the program polls.
HeadlessBackend& headless_instance() {
    static HeadlessBackend instance;
    return instance;
}

// Null for an unknown or destroyed id; the callers rely on this to ignore such ids. The pointer
// must not be kept past destroy_window.
HeadlessBackend::Window* HeadlessBackend::find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

WindowId HeadlessBackend::create_window(const std::string& title, int x, int y, int width, int height) {
    WindowId id = next_id_++;
    // The entry has to exist before move_window looks it up. Its size starts at 0 by 0, which
    // differs from any size move_window sets, so the first call also allocates the pixels.
    Window& w = windows_[id];
    w.info.title = title;
    move_window(id, x, y, width, height);
    order_.push_back(id);
    return id;
}

// Both containers must lose the id, or windows() would list a window that find() no longer knows.
// Events already queued for it stay in the queue.
void HeadlessBackend::destroy_window(WindowId id) {
    windows_.erase(id);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

void HeadlessBackend::set_title(WindowId id, const std::string& title) {
    if (Window* w = find(id)) w->info.title = title;
}

void HeadlessBackend::move_window(WindowId id, int x, int y, int width, int height) {
    Window* w = find(id);
    if (!w) return;
    // A window has at least one pixel, so its framebuffer is never empty: a request for 0 by 0
    // gives 1 by 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
    w->info.x = x;
    w->info.y = y;
    // A change of size discards the content, fills the window with white and makes earlier Surface
    // pointers invalid. A plain move keeps the pixels.
    if (width != w->info.width || height != w->info.height) {
        w->info.width = width;
        w->info.height = height;
        w->pixels.assign(std::size_t(width) * height, 0x00FFFFFF);
    }
    w->dirty = true;
}

void HeadlessBackend::show_window(WindowId id, bool shown) {
    if (Window* w = find(id)) w->info.shown = shown;
}

// The host window is iconified at once, as a window manager would, and says so.
void HeadlessBackend::minimize_window(WindowId id) {
    Window* w = find(id);
    // A window that is already minimized queues no second event, so each change of state is
    // reported once.
    if (!w || w->info.minimized) return;
    w->info.minimized = true;
    Event ev;
    ev.type = EventType::Minimized;
    ev.window = id;
    events_.push_back(ev);
}

void HeadlessBackend::restore_window(WindowId id) {
    Window* w = find(id);
    if (!w || !w->info.minimized) return;
    w->info.minimized = false;
    Event ev;
    ev.type = EventType::Restored;
    ev.window = id;
    events_.push_back(ev);
}

// The end of order_ is the top: it holds the window created or raised last. An unknown id changes
// nothing.
void HeadlessBackend::raise_window(WindowId id) {
    auto it = std::find(order_.begin(), order_.end(), id);
    if (it != order_.end()) {
        order_.erase(it);
        order_.push_back(id);
    }
}

Surface HeadlessBackend::surface(WindowId id) {
    Window* w = find(id);
    // An unknown id gives a Surface with null pixels, which write_png takes as failure.
    if (!w) return {};
    return Surface{w->info.width, w->info.height, w->info.width, w->pixels.data()};
}

void HeadlessBackend::invalidate(WindowId id) {
    if (Window* w = find(id)) {
        w->dirty = true;
        ++w->info.invalidations;
    }
}

// Presenting means clearing the mark and counting it. Three invalidate() calls followed by one
// flush give 3 invalidations but 1 present. A new window counts on its first flush, because
// move_window marked it.
void HeadlessBackend::flush() {
    for (auto& [id, w] : windows_)
        if (w.dirty) {
            w.dirty = false;
            ++w.info.presents;
        }
}

bool HeadlessBackend::poll_event(Event& out) {
    if (events_.empty()) return false;
    out = events_.front();
    events_.pop_front();
    return true;
}

bool HeadlessBackend::wait_event(Event& out, int timeout_ms) {
    // Drawing is presented before the wait, so an idle handler that looks at the counters sees the
    // current state.
    flush();
    if (poll_event(out)) return true;
    if (idle_) {
        // Copy: the handler may replace itself.
        headless::IdleHandler handler = idle_;
        if (handler()) {
            // The handler may have acted without queueing input; then this returns false, and
            // neither the clock nor the count of idle waits moves.
            return poll_event(out);
        }
    }
    ++idle_waits_;
    // With the clock at 100 and a timeout of 50 it moves to 150 at once. The endless wait, -1,
    // leaves it alone, so a program waiting for nothing shows up in idle_waits_ instead.
    if (timeout_ms > 0) clock_ += std::uint32_t(timeout_ms);
    return false;
}

void HeadlessBackend::clip_cursor(int left, int top, int right, int bottom) {
    // An empty or reversed rectangle frees the cursor, so four zeros do too.
    if (right <= left || bottom <= top)
        clip_ = {};
    else
        clip_ = {left, top, right, bottom};
}

void HeadlessBackend::grab_keyboard(WindowId id, bool grab) {
    if (Window* w = find(id)) w->info.keyboard_grabbed = grab;
}

// ---- the test-facing API -------------------------------------------------------------------------

namespace headless {
namespace {
// Installs the headless back-end before touching it, so a later backend() call in the program does
// not choose another one.
HeadlessBackend& hb() {
    use_headless();
    return headless_instance();
}
} // namespace

void set_ms(std::uint32_t ms) {
    hb().clock_ = ms;
}
void advance_ms(std::uint32_t ms) {
    hb().clock_ += ms;
}
void push_event(const Event& ev) {
    hb().events_.push_back(ev);
}
std::size_t pending_events() {
    return hb().events_.size();
}
void clear_events() {
    hb().events_.clear();
}
void set_idle_handler(IdleHandler handler) {
    hb().idle_ = std::move(handler);
}
std::uint64_t idle_waits() {
    return hb().idle_waits_;
}
// Returns a copy, so a test may close windows while it walks the list.
std::vector<WindowId> windows() {
    return hb().order_;
}

bool window_info(WindowId id, WindowInfo& out) {
    auto* w = hb().find(id);
    if (!w) return false;
    // A snapshot: later changes to the window do not reach it, and on failure the caller's struct
    // keeps its old content.
    out = w->info;
    return true;
}

Surface window_pixels(WindowId id) {
    return hb().surface(id);
}
Cursor current_cursor() {
    return hb().cursor_;
}
ClipRect cursor_clip() {
    return hb().clip_;
}
unsigned beeps() {
    return hb().beeps_;
}

bool write_png(WindowId id, const std::string& path) {
    Surface s = hb().surface(id);
    if (!s.pixels) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // Built before setjmp, so a jump back from libpng does not skip its destructor.
    std::vector<png_byte> row(std::size_t(s.width) * 3);
    // With no error handler given, libpng reports a failure by jumping back here with a nonzero
    // result. The block is then skipped, ok stays false and the cleanup below still runs.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < s.height; ++y) {
            const std::uint32_t* src = s.pixels + std::size_t(y) * s.stride;
            for (int x = 0; x < s.width; ++x) {
                // PNG wants the bytes in the order red, green, blue: 0x00112233 becomes 11, 22,
                // 33.
                row[x * 3] = png_byte(src[x] >> 16);
                row[x * 3 + 1] = png_byte(src[x] >> 8);
                row[x * 3 + 2] = png_byte(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered data may fail to reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read, since that step fills in the file's own format, and before the
    // pixels are read, which are converted to it.
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    pixels.assign(std::size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    // Drops the alpha byte, so that 0xFF112233 compares equal to the 0x00112233 of a framebuffer.
    for (auto& p : pixels)
        p &= 0x00FFFFFF;
    return true;
}

} // namespace headless
} // namespace kv::display
