/*
 * Checks the gauge control by sending it messages and then reading the headless framebuffer. make
 * creates and paints a gauge and keeps its window handle and display id in the fixture; px and
 * bar_run read through that id. A test that needs several gauges therefore destroys one before it
 * makes the next.
 */
#include "core_support.h"
#include "display/headless/headless.h"
#include "shell/gauge.h"
#include "win/gdi.h"
#include "win/user.h"

namespace hl = kv::display::headless;

class Gauge : public CoreTest {
  protected:
    HWND gauge = nullptr;
    kv::display::WindowId id = 0;
    // A gauge as a top-level window of 102 x 22 pixels: inner rectangle 100 x 20 at (1, 1).
    void make(WORD range, WORD pos, int orientation) {
        // With 100 inner columns, the length of a horizontal bar in pixels equals its percentage.
        gauge = CreateWindow(GAUGE_CLASS, "STATUS1", WS_POPUP | WS_VISIBLE, 0, 0, 102, 22, nullptr, nullptr,
                             nullptr, nullptr);
        ASSERT_NE(gauge, nullptr);
        SendMessage(gauge, GM_SETRANGE, range, 0);
        SendMessage(gauge, GM_SETORIENTATION, (WPARAM)orientation, 0);
        SendMessage(gauge, GM_SETPOSITION, pos, 0);
        // Paints at once, so the pixels can be read without running a message loop.
        UpdateWindow(gauge);
        auto all = hl::windows();
        ASSERT_FALSE(all.empty());
        // The newest window is taken to be the last in the list.
        id = all.back();
    }
    std::uint32_t px(int x, int y) {
        // The stride counts pixels here, since it indexes the pixel array directly.
        kv::display::Surface s = hl::window_pixels(id);
        return s.pixels[y * s.stride + x];
    }
    // Bar-coloured pixels along a row (x from 1 to 100), away from the centred text.
    int bar_run(int y) {
        int n = 0;
        for (int x = 1; x <= 100; x++)
            n += px(x, y) == BAR;
        return n;
    }
    static constexpr std::uint32_t BAR = 0x0000FF, BACK = 0xFFFFFF; // default colours, 0x00RRGGBB
};

TEST_F(Gauge, MessagesKeepTheirValues) {
    make(100, 0, 0);
    EXPECT_EQ(SendMessage(gauge, GM_GETRANGE, 0, 0), 100);
    // Deltas add to the position 0 that make set: 0 + 7 + 5 = 12.
    SendMessage(gauge, GM_DELTAPOS, 7, 0);
    SendMessage(gauge, GM_DELTAPOS, 5, 0);
    EXPECT_EQ(SendMessage(gauge, GM_GETPOSITION, 0, 0), 12);
    // Colours travel in lParam, while range, position and widths travel in wParam.
    SendMessage(gauge, GM_SETBARCOLOR, 0, RGB(1, 2, 3));
    SendMessage(gauge, GM_SETBKCOLOR, 0, RGB(4, 5, 6));
    EXPECT_EQ((COLORREF)SendMessage(gauge, GM_GETBARCOLOR, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ((COLORREF)SendMessage(gauge, GM_GETBKCOLOR, 0, 0), RGB(4, 5, 6));
    EXPECT_EQ(SendMessage(gauge, GM_GET3DWIDTH, 0, 0), 2);
    EXPECT_EQ(SendMessage(gauge, GM_GETBEZELWIDTH, 0, 0), 2);
    SendMessage(gauge, GM_SET3DWIDTH, 4, 0);
    EXPECT_EQ(SendMessage(gauge, GM_GET3DWIDTH, 0, 0), 4);
    EXPECT_EQ(SendMessage(gauge, WM_GETFONT, 0, 0), 0);
    EXPECT_EQ(SendMessage(gauge, GM_GETORIENTATION, 0, 0), 0);
}

TEST_F(Gauge, FrameAndFullBars) {
    // Three ways to a full bar: a range of 0, which must not be divided by, a position beyond the
    // range, and a position equal to it.
    struct {
        WORD range, pos;
    } cases[] = {{0, 5}, {100, 250}, {100, 100}};
    for (auto c : cases) {
        make(c.range, c.pos, 0);
        EXPECT_EQ(px(0, 0), 0x000000u); // one-pixel black frame
        EXPECT_EQ(px(101, 21), 0x000000u);
        EXPECT_EQ(bar_run(2), 100) << c.range << " " << c.pos;
        // "100%" is drawn in the background colour over the bar.
        int text = 0;
        for (int y = 1; y <= 20; y++)
            for (int x = 1; x <= 100; x++)
                text += px(x, y) != BAR;
        EXPECT_GT(text, 0);
        DestroyWindow(gauge);
    }
}

TEST_F(Gauge, PercentageStaysReadableOnAPoorlyContrastingBar) {
    // The status dialog's file gauge: grey background, red bar; grey on red is hard to read.
    make(100, 100, 0);
    SendMessage(gauge, GM_SETBKCOLOR, 0, RGB(192, 192, 192));
    SendMessage(gauge, GM_SETBARCOLOR, 0, RGB(255, 0, 0));
    // make has already painted with the default colours, so the gauge is invalidated to have
    // UpdateWindow paint it again.
    InvalidateRect(gauge, nullptr, FALSE);
    UpdateWindow(gauge);
    int grey = 0, black = 0;
    // Only the inner rectangle is scanned; the black frame would otherwise count as black text.
    for (int y = 1; y <= 20; y++)
        for (int x = 1; x <= 100; x++) {
            grey += px(x, y) == 0xC0C0C0u;
            black += px(x, y) == 0x000000u;
        }
    EXPECT_EQ(grey, 0) << "no grey text on the red bar";
    EXPECT_GT(black, 20) << "the percentage is drawn in black";
}

TEST_F(Gauge, OneOfThree) {
    make(3, 1, 0);
    EXPECT_EQ(bar_run(2), 33); // 100 * 1 / 3, truncated
    EXPECT_EQ(px(1, 2), BAR);
    // The inner rectangle starts at x = 1, so 33 bar columns are 1 to 33 and the background begins
    // at 34.
    EXPECT_EQ(px(33, 2), BAR);
    EXPECT_EQ(px(34, 2), BACK);
    EXPECT_EQ(px(100, 2), BACK);
}

TEST_F(Gauge, Orientations) {
    make(100, 50, 1); // right to left
    // Half of 100 columns, filled from the right: 51 to 100.
    EXPECT_EQ(px(100, 2), BAR);
    EXPECT_EQ(px(1, 2), BACK);
    DestroyWindow(gauge);
    make(100, 50, 2); // bottom to top: 10 of 20 rows
    // The filled rows are 11 to 20. Column 3 stays clear of the centred text.
    EXPECT_EQ(px(3, 20), BAR);
    EXPECT_EQ(px(3, 11), BAR);
    EXPECT_EQ(px(3, 10), BACK);
    DestroyWindow(gauge);
    make(100, 50, 3); // top to bottom
    // The filled rows are 1 to 10, so row 11 is the first of the background.
    EXPECT_EQ(px(3, 1), BAR);
    EXPECT_EQ(px(3, 11), BACK);
    DestroyWindow(gauge);
    make(100, 50, 7); // like 0
    EXPECT_EQ(px(1, 2), BAR);
    EXPECT_EQ(px(100, 2), BACK);
    EXPECT_EQ(bar_run(2), 50);
}
