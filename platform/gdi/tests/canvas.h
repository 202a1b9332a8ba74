// A small framebuffer with a window DC on it, for pixel tests.
#pragma once
#include "display/display.h"
#include "gdi/dc.h"
#include <cstdint>
#include <vector>

struct Canvas {
    int w, h;
    std::vector<std::uint32_t> px;
    HDC dc;
    Canvas(int width, int height, std::uint32_t fill = 0x00FFFFFF, POINT origin = {0, 0},
           RECT clip = {0, 0, 1 << 20, 1 << 20})
        : w(width), h(height), px(std::size_t(width) * height, fill) {
        kv::display::use_headless();
        kv::display::Surface s{w, h, w, px.data()};
        dc = kv::gdi::create_window_dc(s, origin, clip);
    }
    ~Canvas() { kv::gdi::release_dc(dc); }
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * w + x]; }
    int count(std::uint32_t colour) const {
        int n = 0;
        for (auto p : px)
            n += p == colour;
        return n;
    }
    // Pixels that are neither of the two given colours (antialiased edges) or equal to one.
    int count_not(std::uint32_t colour) const { return int(px.size()) - count(colour); }
    // Bounding box of pixels different from `bg`.
    RECT ink(std::uint32_t bg) const {
        RECT r{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != bg) {
                    r.left = std::min<int>(r.left, x);
                    r.top = std::min<int>(r.top, y);
                    r.right = std::max<int>(r.right, x + 1);
                    r.bottom = std::max<int>(r.bottom, y + 1);
                }
        return r;
    }
};
