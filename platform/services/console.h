// The console-style text window behind kv_console_main, on any back-end (tests drive it headless).
#pragma once
#include "display/display.h"
#include <cstdio>
#include <string>
#include <vector>

namespace kv::services {

// The text window's title: the program's full DOS file name, else its host path.
std::string program_title();

class Console {
  public:
    Console(display::Backend& be, const std::string& title, int columns = 80, int rows = 25);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Appends output bytes (code page 437 glyphs; \n, \r, \b, \t and \a act as on a terminal).
    void write(const char* data, std::size_t n);
    // Shows the title "(Inactive <title>)".
    void set_inactive();
    // Handles pending input; false once the user has closed the window (only after set_inactive).
    bool pump();
    // Waits for input until the window is closed.
    void run_until_closed();
    void repaint();

    display::WindowId window() const { return win_; }
    const std::vector<std::string>& lines() const { return lines_; }
    std::string title() const { return shown_title_; }
    bool closed() const { return closed_; }
    int columns() const { return cols_; }
    int top_line() const; // first line shown

    // Window geometry: frame, caption, client area of columns x rows fixed-pitch cells.
    static constexpr int k_frame = 4;
    int caption_height() const;

  private:
    void handle(const display::Event& e);
    void paint_frame(void* hdc);
    void scroll_by(int lines);

    display::Backend& be_;
    display::WindowId win_ = 0;
    std::string title_, shown_title_;
    std::vector<std::string> lines_{std::string()};
    std::size_t col_ = 0;
    int cols_, rows_;
    int cell_w_ = 8, cell_h_ = 16;
    int width_ = 0, height_ = 0, x_ = 0, y_ = 0;
    int scroll_back_ = 0; // lines scrolled up from the end
    bool inactive_ = false, closed_ = false, active_ = true;
    bool dragging_ = false;
    int drag_dx_ = 0, drag_dy_ = 0;
    std::uint32_t last_paint_ = 0;
    bool dirty_ = true;
    std::FILE* log_ = nullptr;
};

// Points stdout at the console until restored (glibc lets a program replace stdout).
class StdoutRedirect {
  public:
    explicit StdoutRedirect(Console& c);
    ~StdoutRedirect();

  private:
    std::FILE* saved_ = nullptr;
    std::FILE* mine_ = nullptr;
};

} // namespace kv::services
