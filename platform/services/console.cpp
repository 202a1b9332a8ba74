// The console-style text window: standard output of a program shown in a scrolling window of
// fixed-pitch OEM text, drawn straight on the display back-end with its own Win 3.x frame.
#include "services/console.h"
#include "gdi/dc.h"
#include "win/gdi.h"
#include "win/keys.h"
#include "win/kernel.h"
#include "win/services.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kv::services {
namespace {
// Limits the text kept for scrolling back; write() drops the oldest lines beyond it.
constexpr std::size_t k_max_lines = 2000;
constexpr std::uint32_t k_paint_interval_ms = 15;

} // namespace

// The constructor, the painting and the mouse hit tests all call this, so they agree on where the
// caption ends. A font height of 16 gives 20 pixels, one of 12 the minimum of 18.
int Console::caption_height() const {
    return std::max(18, kv::gdi::dialog_base_units().cy + 4);
}

Console::Console(display::Backend& be, const std::string& title, int columns, int rows)
    : be_(be), title_(title), shown_title_(title), cols_(columns), rows_(rows) {
    // An information context is enough, since the font is only measured here. The cell size has to
    // be known before the window is created, because the window's size follows from columns and
    // rows.
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SelectObject(ic, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(ic, &tm);
    DeleteDC(ic);
    cell_w_ = std::max(1, tm.tmAveCharWidth);
    cell_h_ = std::max(1, tm.tmHeight);
    width_ = 2 * k_frame + cols_ * cell_w_;
    height_ = 2 * k_frame + caption_height() + rows_ * cell_h_;
    x_ = std::max(0, (be_.screen_width() - width_) / 2);
    // A third of the spare height goes above the window: 180 spare pixels put it at 60. A window
    // larger than the screen starts at 0, so its caption stays reachable.
    y_ = std::max(0, (be_.screen_height() - height_) / 3);
    win_ = be_.create_window(shown_title_, x_, y_, width_, height_);
    // When KV_CONSOLE_LOG names a file, it receives the raw bytes, before wrapping or control
    // characters change anything.
    if (const char* log = std::getenv("KV_CONSOLE_LOG"); log && *log) log_ = std::fopen(log, "wb");
    be_.show_window(win_, true);
    be_.raise_window(win_);
    repaint();
}

Console::~Console() {
    if (log_) std::fclose(log_);
    if (win_) be_.destroy_window(win_);
}

// With 100 lines, 25 rows and a scroll-back of 10, the first line shown is 65; with fewer lines
// than rows it is 0.
int Console::top_line() const {
    int n = int(lines_.size());
    return std::max(0, n - rows_ - scroll_back_);
}

// Works like a simple terminal: bytes go to column col_ of the last line, so lines_ must never be
// empty. The column is kept apart from the line's length, which lets a carriage return or
// backspace move back without erasing; later characters then overwrite.
void Console::write(const char* data, std::size_t n) {
    if (log_) {
        std::fwrite(data, 1, n, log_);
        std::fflush(log_);
    }
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        std::string& line = lines_.back();
        switch (c) {
        case '\n':
            lines_.emplace_back();
            col_ = 0;
            break;
        case '\r': col_ = 0; break;
        case '\b':
            if (col_ > 0) --col_;
            break;
        case '\t': {
            // Stops lie at every eighth column, so column 3 moves to 8 and column 8 to 16, but not
            // past the right edge. Blanks are added only beyond the end of the line; existing text
            // is passed over.
            std::size_t next = (col_ / 8 + 1) * 8;
            while (col_ < next && col_ < std::size_t(cols_)) {
                if (col_ >= line.size()) line.push_back(' ');
                ++col_;
            }
            break;
        }
        case '\a': be_.beep(); break;
        default:
            // Wrapping waits for the next character, so a line that fills the width exactly and
            // ends in a newline leaves no blank line behind it.
            if (col_ >= std::size_t(cols_)) { // wrap like a terminal
                lines_.emplace_back();
                col_ = 0;
            }
            {
                // Fetched again because the wrap may just have added a line, while the reference
                // above still means the one before it.
                std::string& l = lines_.back();
                if (col_ < l.size())
                    l[col_] = char(c);
                else {
                    l.resize(col_, ' ');
                    l.push_back(char(c));
                }
                ++col_;
            }
        }
    }
    if (lines_.size() > k_max_lines)
        lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(lines_.size() - k_max_lines));
    // New output brings the view back to the end, even if the user had scrolled up.
    scroll_back_ = 0;
    dirty_ = true;
    // Show output as it comes, at most at display rate, and keep the window answering.
    std::uint32_t now = be_.now_ms();
    if (now - last_paint_ >= k_paint_interval_ms) repaint();
    // The program's own code is running, so its output is the occasion to handle window events.
    // Text that came too soon after the last paint stays marked dirty for a later call.
    pump();
}

// Marks the program as ended. From here on handle() accepts a request to close, which it ignores
// before.
void Console::set_inactive() {
    inactive_ = true;
    shown_title_ = "(Inactive " + title_ + ")";
    be_.set_title(win_, shown_title_);
    repaint();
    be_.flush_now();
}

// Paints from the outside in, each step covering part of the one before, so the order matters. The
// handle arrives as void* and must be an HDC.
void Console::paint_frame(void* h) {
    HDC dc = static_cast<HDC>(h);
    RECT all{0, 0, width_, height_};
    // Thick frame: black outline, grey border, black inner line.
    FillRect(dc, &all, GetSysColorBrush(active_ ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    int ch = caption_height();
    RECT cap{k_frame, k_frame, width_ - k_frame, k_frame + ch - 1};
    FillRect(dc, &cap, GetSysColorBrush(active_ ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // The caption fill stops one pixel short of its height to leave this row for the line that
    // separates it from the text.
    RECT line{k_frame, k_frame + ch - 1, width_ - k_frame, k_frame + ch};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT inner{k_frame - 1, k_frame - 1, width_ - k_frame + 1, height_ - k_frame + 1};
    FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // System-menu box: a grey square with the bar.
    RECT box{k_frame, k_frame, k_frame + ch - 1, k_frame + ch - 1};
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge{box.right, box.top, box.right + 1, box.bottom};
    FillRect(dc, &edge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The bar takes three fifths of the box: for a box 19 pixels wide it is 11 wide and starts 4
    // from the left.
    int bw = (box.right - box.left) * 3 / 5, bx = box.left + ((box.right - box.left) - bw) / 2;
    int by = box.top + (box.bottom - box.top) / 2 - 1;
    RECT bar{bx, by, bx + bw, by + 3};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &bar, white);
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
    // Title, centred in the caption; the bytes are code page 1252 for the system font.
    RECT tr{box.right + 2, cap.top, cap.right - 2, cap.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active_ ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    // DT_NOPREFIX shows an ampersand in a path or title as it is, not as an underline.
    DrawText(dc, shown_title_.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Console::repaint() {
    if (!win_) return;
    display::Surface s = be_.surface(win_);
    HDC dc = kv::gdi::create_window_dc(s, POINT{0, 0}, RECT{0, 0, s.width, s.height});
    paint_frame(dc);
    int top = k_frame + caption_height();
    RECT client{k_frame, top, width_ - k_frame, height_ - k_frame};
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // Keeps long lines and the edges of glyphs from painting over the frame, which is already
    // drawn.
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    int first = top_line();
    for (int r = 0; r < rows_ && first + r < int(lines_.size()); ++r) {
        const std::string& l = lines_[std::size_t(first + r)];
        if (!l.empty()) TextOut(dc, k_frame, top + r * cell_h_, l.data(), int(l.size()));
    }
    // Selects a stock font again before the context is given back.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    kv::gdi::release_dc(dc);
    be_.invalidate(win_);
    be_.flush();
    last_paint_ = be_.now_ms();
    dirty_ = false;
}

// A positive count moves towards older text. The clamp lets callers pass more than there is: with
// 100 lines and 25 rows the limit is 75, which Ctrl+Home reaches by asking for all 100.
void Console::scroll_by(int n) {
    int max_back = std::max(0, int(lines_.size()) - rows_);
    scroll_back_ = std::clamp(scroll_back_ + n, 0, max_back);
    repaint();
}

// Closing by the window's close event, Alt+F4 or a double click on the box works only once the
// program has ended. Events without a window are taken as meant for this one.
void Console::handle(const display::Event& e) {
    using ET = display::EventType;
    if (e.window && e.window != win_) return;
    int ch = caption_height();
    bool in_box = e.x >= k_frame && e.x < k_frame + ch && e.y >= k_frame && e.y < k_frame + ch;
    bool in_caption =
        !in_box && e.y >= k_frame && e.y < k_frame + ch && e.x >= k_frame && e.x < width_ - k_frame;
    switch (e.type) {
    case ET::Close:
    case ET::Quit:
        if (inactive_) closed_ = true;
        break;
    case ET::KeyDown:
        if (e.key == VK_F4 && (e.mods & display::MOD_ALT)) {
            if (inactive_) closed_ = true;
        } else if (e.key == VK_PRIOR)
            scroll_by(rows_ - 1);
        else if (e.key == VK_NEXT)
            scroll_by(-(rows_ - 1));
        else if (e.key == VK_UP)
            scroll_by(1);
        else if (e.key == VK_DOWN)
            scroll_by(-1);
        else if (e.key == VK_HOME && (e.mods & display::MOD_CTRL))
            scroll_by(int(lines_.size()));
        else if (e.key == VK_END && (e.mods & display::MOD_CTRL))
            scroll_by(-int(lines_.size()));
        break;
    case ET::MouseWheel: scroll_by(e.wheel * 3); break;
    case ET::MouseDown:
        if (e.button == 1 && in_box && e.clicks >= 2) {
            if (inactive_) closed_ = true;
        } else if (e.button == 1 && in_caption) {
            dragging_ = true;
            // The grab point is kept in screen coordinates, because positions relative to the
            // window shift as the window follows the mouse.
            drag_dx_ = e.screen_x - x_;
            drag_dy_ = e.screen_y - y_;
            be_.capture_mouse(true);
        }
        break;
    case ET::MouseMove:
        if (dragging_) {
            x_ = e.screen_x - drag_dx_;
            y_ = e.screen_y - drag_dy_;
            be_.move_window(win_, x_, y_, width_, height_);
            repaint();
        }
        break;
    case ET::MouseUp:
        if (dragging_) {
            dragging_ = false;
            be_.capture_mouse(false);
        }
        break;
    case ET::FocusIn:
    case ET::FocusOut:
        active_ = e.type == ET::FocusIn;
        repaint();
        break;
    // The surface still holds the last picture, so it only needs to be shown again, not redrawn.
    case ET::Exposed: be_.invalidate(win_); break;
    default: break;
    }
}

// Handles what is already queued and never waits, so write() can call it often. Returns false once
// the window has been closed.
bool Console::pump() {
    display::Event e;
    while (!closed_ && be_.poll_event(e))
        handle(e);
    if (dirty_ && be_.now_ms() - last_paint_ >= k_paint_interval_ms) repaint();
    return !closed_;
}

// Blocks between events, with no time limit. Call set_inactive() first, since otherwise no event
// can set closed_ and end the loop.
void Console::run_until_closed() {
    if (dirty_) repaint();
    while (!closed_) {
        display::Event e;
        if (be_.wait_event(e, -1))
            handle(e);
        else if (be_.is_headless())
            break; // nothing will ever come: a test drives the window with queued events
        if (dirty_) repaint();
    }
}

// ---- stdout into the window ----------------------------------------------------------------------

namespace {
ssize_t console_write(void* cookie, const char* buf, size_t size) {
    static_cast<Console*>(cookie)->write(buf, size);
    // Reports every byte as taken; a smaller count would look like a write error to the C library.
    return ssize_t(size);
}
} // namespace

// Earlier output is flushed first so that it still reaches the old stream. If the new stream
// cannot be made, stdout stays as it was and the destructor does nothing. Line buffering brings
// text to the window line by line, or sooner on a flush. The console must outlive this object.
StdoutRedirect::StdoutRedirect(Console& c) {
    std::fflush(stdout);
    cookie_io_functions_t io{};
    io.write = console_write;
    mine_ = fopencookie(&c, "w", io);
    if (!mine_) return;
    setvbuf(mine_, nullptr, _IOLBF, 0);
    saved_ = stdout;
    stdout = mine_;
}

StdoutRedirect::~StdoutRedirect() {
    if (!mine_) return;
    std::fflush(mine_);
    // Put back before the stream is closed, so that stdout never refers to a closed one.
    stdout = saved_;
    std::fclose(mine_);
}

std::string program_title() {
    char path[261] = {};
    // A program outside every mapped drive has no DOS name; its host path still tells which it is.
    if (!GetModuleFileName(nullptr, path, sizeof path)) return kv::program_host_path();
    // The title is shown in the system font's character set.
    char ansi[261] = {};
    OemToAnsi(path, ansi);
    return ansi;
}

} // namespace kv::services

// Without a display the program simply runs on the ordinary stdout, and a null main_fn gives 0.
int kv_console_main(int (*main_fn)(), const char* module_path) {
    auto& be = kv::display::backend();
    if (be.is_headless() || !main_fn) return main_fn ? main_fn() : 0;
    kv::services::Console console(be, module_path ? std::string(module_path) : kv::services::program_title());
    int rc;
    {
        // This scope ends the redirection before the window is marked inactive, so the last text
        // has arrived by the time the title changes.
        kv::services::StdoutRedirect redirect(console);
        rc = main_fn();
        std::fflush(stdout);
    }
    console.set_inactive();
    console.run_until_closed();
    return rc;
}
