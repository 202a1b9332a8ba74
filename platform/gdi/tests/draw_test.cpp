/*
 * Draws through the GDI calls onto small in-memory canvases and checks the resulting pixels,
 * mostly by counting a colour and probing the corners where an off-by-one would show. Canvas
 * supplies a window DC over its own pixel array, so results can be read back directly. Memory DCs
 * act as blit sources and, in one test, as the drawing target. Objects made by a test must be out
 * of every DC before DeleteObject can succeed, which fixes the order of the cleanup lines.
 */
#include "canvas.h"
#include "win/gdi.h"
#include <gtest/gtest.h>

namespace {
constexpr std::uint32_t WHITE = 0xFFFFFF, BLACK = 0, RED = 0xFF0000, BLUE = 0x0000FF, GREY = 0xC0C0C0;

TEST(Fill, FillRectExcludesRightAndBottomAndConvertsColour) {
    Canvas c(10, 10);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{2, 3, 5, 7};
    FillRect(c.dc, &r, red);
    // x runs over 2, 3, 4 and y over 3 to 6, which gives 12 pixels. The probes at (5, 6) and (4,
    // 7) sit on the excluded edges.
    EXPECT_EQ(c.count(RED), 3 * 4);
    EXPECT_EQ(c.at(2, 3), RED);
    EXPECT_EQ(c.at(4, 6), RED);
    EXPECT_EQ(c.at(5, 6), WHITE);
    EXPECT_EQ(c.at(4, 7), WHITE);
    EXPECT_TRUE(DeleteObject(red));
}

TEST(Fill, SystemColourBrushIndexAsClassBackground) {
    Canvas c(4, 4, BLACK);
    RECT r{0, 0, 4, 4};
    // A small integer in place of a handle means a system colour index plus one; the offset keeps
    // index 0 distinct from a null brush.
    FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_BTNFACE + 1)));
    EXPECT_EQ(c.count(GREY), 16);
    FillRect(c.dc, &r, GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(c.count(WHITE), 16);
}

TEST(Frame, FrameRectDrawsOnePixelBorderInside) {
    Canvas c(8, 6);
    RECT r{1, 1, 7, 5};
    FrameRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Border of a 6x4 rectangle: 2*6 + 2*2 pixels.
    EXPECT_EQ(c.count(BLACK), 16);
    for (int x = 1; x < 7; ++x) {
        EXPECT_EQ(c.at(x, 1), BLACK);
        EXPECT_EQ(c.at(x, 4), BLACK);
    }
    EXPECT_EQ(c.at(2, 2), WHITE);
    EXPECT_EQ(c.at(0, 0), WHITE);
    EXPECT_EQ(c.at(7, 1), WHITE);
}

TEST(Frame, RectangleUsesPenAndBrush) {
    Canvas c(8, 8);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(c.dc, blue);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    Rectangle(c.dc, 0, 0, 5, 5);
    EXPECT_EQ(c.at(0, 0), BLACK);
    EXPECT_EQ(c.at(4, 4), BLACK);
    EXPECT_EQ(c.at(2, 2), BLUE);
    EXPECT_EQ(c.at(5, 5), WHITE);
    // The 5x5 rectangle has a one-pixel border from the default black pen, which leaves a 3x3
    // interior for the brush.
    EXPECT_EQ(c.count(BLUE), 9);
    EXPECT_FALSE(DeleteObject(blue)) << "a selected brush must not be deleted";
    // Putting the old brush back drops the use count of the blue one, so the same DeleteObject
    // call now succeeds.
    SelectObject(c.dc, old);
    EXPECT_TRUE(DeleteObject(blue));
}

TEST(Lines, LineToExcludesEndPointAndMovesPosition) {
    Canvas c(10, 10);
    MoveTo(c.dc, 1, 1);
    LineTo(c.dc, 6, 1);
    LineTo(c.dc, 6, 4);
    // The first segment covers x 1 to 5 and the second y 1 to 3. The shared corner (6, 1) is drawn
    // by the second, because the first stops short of it.
    EXPECT_EQ(c.count(BLACK), 5 + 3);
    EXPECT_EQ(c.at(1, 1), BLACK);
    EXPECT_EQ(c.at(6, 1), BLACK); // start of the second segment
    EXPECT_EQ(c.at(6, 3), BLACK);
    EXPECT_EQ(c.at(6, 4), WHITE);
    // MoveTo returns the position it replaces, which shows that LineTo moved it to its undrawn end
    // point.
    DWORD pos = MoveTo(c.dc, 0, 0);
    EXPECT_EQ(LOWORD(pos), 6);
    EXPECT_EQ(HIWORD(pos), 4);
}

TEST(Clip, WindowClipAndOriginApplyToEveryCall) {
    // A child window at (3,2) in its top-level surface, visible only up to x < 7, y < 6.
    Canvas c(12, 10, WHITE, POINT{3, 2}, RECT{3, 2, 7, 6});
    // Far larger than the window on each side, so the clip alone decides which 4x4 block turns
    // black.
    RECT all{-50, -50, 50, 50};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.count(BLACK), 4 * 4);
    EXPECT_EQ(c.ink(WHITE).left, 3);
    EXPECT_EQ(c.ink(WHITE).top, 2);
    EXPECT_EQ(c.ink(WHITE).right, 7);
    EXPECT_EQ(c.ink(WHITE).bottom, 6);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // GetClipBox answers relative to the window, so the surface span 3..7 is reported as 0..4.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 4);
}

TEST(Clip, IntersectClipRectAndSaveRestore) {
    Canvas c(10, 10);
    int saved = SaveDC(c.dc);
    IntersectClipRect(c.dc, 2, 2, 4, 4);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.count(BLACK), 4);
    // Brings back the clip saved before IntersectClipRect. The second fill reaching 100 pixels,
    // not 4, proves it.
    RestoreDC(c.dc, saved);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.count(RED), 100);
    DeleteObject(red);
}

TEST(Clip, SelectClipRgnReplacesAndNullRestores) {
    Canvas c(10, 10);
    HRGN rgn = CreateRectRgn(5, 5, 20, 20);
    EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The region reaches to 20 but is cut to the 10x10 canvas, leaving 5..10 both ways, or 25
    // pixels.
    EXPECT_EQ(c.count(BLACK), 25);
    SelectClipRgn(c.dc, nullptr);
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.count(BLACK), 100);
    DeleteObject(rgn);
}

TEST(Clip, ViewportOriginShiftsDrawing) {
    Canvas c(10, 10);
    SetViewportOrg(c.dc, 4, 5);
    RECT r{0, 0, 2, 2};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.at(4, 5), BLACK);
    EXPECT_EQ(c.at(5, 6), BLACK);
    EXPECT_EQ(c.count(BLACK), 4);
}

// One raster operation with a uniform source and destination colour, and the colour expected where
// they combine.
struct RopCase {
    DWORD rop;
    std::uint32_t src, dst, expected;
};
// googletest finds this by argument-dependent lookup to print the parameter, so it has to stay in
// the same namespace as RopCase.
void PrintTo(const RopCase& c, std::ostream* os) {
    *os << "rop " << std::hex << c.rop;
}
class Rops : public ::testing::TestWithParam<RopCase> {};

TEST_P(Rops, BitBltCombinesSourceAndDestination) {
    const RopCase& t = GetParam();
    Canvas c(4, 4, t.dst);
    std::uint32_t src_px[16];
    for (auto& p : src_px)
        p = 0xFF000000u | t.src;
    // The source pixels carry 0xFF in the top byte, while the expected values have none, so the
    // comparison also shows that the byte doesn't reach the canvas.
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(4, 4, src_px);
    HDC mem = CreateCompatibleDC(c.dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    // A memory DC starts out holding a bitmap, so even the first selection has a previous one to
    // return.
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(BitBlt(c.dc, 1, 1, 2, 2, mem, 0, 0, t.rop));
    EXPECT_EQ(c.at(1, 1), t.expected);
    EXPECT_EQ(c.at(2, 2), t.expected);
    // These two corners lie just outside the 2x2 target and must keep the destination colour.
    EXPECT_EQ(c.at(0, 0), t.dst);
    EXPECT_EQ(c.at(3, 3), t.dst);
    SelectObject(mem, old);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(bmp));
}

// Colours are picked so that the operands matter. SRCERASE is source AND NOT destination: 0xFFFFFF
// with 0x0000FF gives 0xFFFF00. MERGEPAINT is NOT source OR destination: 0xFFFF00 over 0 gives
// 0x0000FF.
INSTANTIATE_TEST_SUITE_P(Table, Rops,
                         ::testing::Values(RopCase{SRCCOPY, 0x123456, 0xABCDEF, 0x123456},
                                           RopCase{SRCPAINT, 0x0F0F00, 0x00F0F0, 0x0FFFF0},
                                           RopCase{SRCAND, 0xFF00FF, 0x0FFF0F, 0x0F000F},
                                           RopCase{SRCINVERT, 0xFFFF00, 0x0F0F0F, 0xF0F00F},
                                           RopCase{NOTSRCCOPY, 0x00FF00, 0x123456, 0xFF00FF},
                                           RopCase{DSTINVERT, 0x000000, 0x00FF00, 0xFF00FF},
                                           RopCase{BLACKNESS, 0x123456, 0xFFFFFF, 0x000000},
                                           RopCase{WHITENESS, 0x123456, 0x000000, 0xFFFFFF},
                                           RopCase{SRCERASE, 0xFFFFFF, 0x0000FF, 0xFFFF00},
                                           RopCase{MERGEPAINT, 0xFFFF00, 0x000000, 0x0000FF}));

TEST(Blit, PartialSourceRectangleAndClip) {
    Canvas c(6, 6, WHITE, POINT{0, 0}, RECT{0, 0, 4, 6});
    std::uint32_t src_px[9];
    for (int i = 0; i < 9; ++i)
        src_px[i] = 0xFF000000u | std::uint32_t(i + 1);
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(3, 3, src_px);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, bmp);
    BitBlt(c.dc, 2, 0, 3, 3, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(c.at(2, 0), 1u);
    // Source pixels are numbered 1 to 9 by rows. The blit starts at x = 2, so (3, 2) reads source
    // (1, 2), which is 2 * 3 + 1 + 1 = 8.
    EXPECT_EQ(c.at(3, 2), 8u);
    EXPECT_EQ(c.at(4, 0), WHITE) << "clipped column";
    // Starts at source (1, 1), the fifth pixel, and ends at (2, 2), the ninth.
    BitBlt(c.dc, 0, 4, 2, 2, mem, 1, 1, SRCCOPY);
    EXPECT_EQ(c.at(0, 4), 5u);
    EXPECT_EQ(c.at(1, 5), 9u);
    BITMAP bm{};
    EXPECT_EQ(GetObject(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // Deleting the DC releases its bitmap, so the bitmap can be deleted next without being swapped
    // out first.
    DeleteDC(mem);
    DeleteObject(bmp);
}

TEST(Blit, MonochromeSourceTakesTextAndBackgroundColours) {
    Canvas c(8, 1);
    // 8 pixels: 1010 0000 (1 = white = background colour, 0 = text colour).
    BYTE bits[2] = {0xA0, 0x00};
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, bits);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, mono);
    // The colours are set on the destination DC, which is where the blit takes them from when the
    // source is monochrome.
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    BitBlt(c.dc, 0, 0, 8, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(c.at(0, 0), BLUE);
    EXPECT_EQ(c.at(1, 0), RED);
    EXPECT_EQ(c.at(2, 0), BLUE);
    EXPECT_EQ(c.at(7, 0), RED);
    // The memory DC's capabilities follow the selected bitmap, so it reports two colours.
    EXPECT_EQ(GetDeviceCaps(mem, NUMCOLORS), 2);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);
    DeleteDC(mem);
    DeleteObject(mono);
}

TEST(Blit, MemoryDcDrawingLandsInTheBitmap) {
    HDC mem = CreateCompatibleDC(nullptr);
    Canvas screen(4, 4, BLACK);
    // Made from the canvas DC on purpose: mem still holds its initial 1-bit bitmap and would give
    // a monochrome one, which couldn't store red.
    HBITMAP bmp = CreateCompatibleBitmap(screen.dc, 4, 4);
    SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, 4, 4, WHITENESS);
    RECT r{1, 1, 3, 3};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &r, red);
    BitBlt(screen.dc, 0, 0, 4, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(screen.count(RED), 4);
    EXPECT_EQ(screen.count(WHITE), 12);
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 0));
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteObject(red);
}

TEST(Blit, StretchDoublesPixels) {
    std::uint32_t src_px[2] = {0xFF000001u, 0xFF000002u};
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(2, 1, src_px);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, bmp);
    Canvas c(4, 2);
    // Doubles both directions, so source pixel 1 fills x 0..1 and pixel 2 fills x 2..3, on both
    // rows.
    StretchBlt(c.dc, 0, 0, 4, 2, mem, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(c.at(0, 0), 1u);
    EXPECT_EQ(c.at(1, 1), 1u);
    EXPECT_EQ(c.at(2, 0), 2u);
    EXPECT_EQ(c.at(3, 1), 2u);
    DeleteDC(mem);
    DeleteObject(bmp);
}

TEST(Blit, MaskedBitmapSkipsTransparentPixels) {
    // The first pixel is red with a top byte of 0 and must be skipped; the second is green with
    // 0xFF and must land without that byte.
    std::uint32_t src_px[2] = {0x00FF0000u, 0xFF00FF00u};
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(2, 1, src_px);
    Canvas c(2, 1);
    kv::gdi::draw_bitmap_masked(c.dc, 0, 0, bmp);
    EXPECT_EQ(c.at(0, 0), WHITE);
    EXPECT_EQ(c.at(1, 0), 0x00FF00u);
    DeleteObject(bmp);
}

TEST(Invert, InvertRectAndFocusRectAreTheirOwnInverse) {
    Canvas c(8, 8);
    RECT r{1, 1, 7, 7};
    DrawFocusRect(c.dc, &r);
    int dotted = c.count(BLACK);
    // The outline of a 6x6 rectangle has 20 pixels. A count between 6 and 20 shows a dotted line
    // without fixing where the dots start.
    EXPECT_GT(dotted, 6);
    EXPECT_LT(dotted, 20);
    EXPECT_EQ(c.at(3, 3), WHITE);
    // Drawing the same focus rectangle again must erase it, leaving the 64 pixels white.
    DrawFocusRect(c.dc, &r);
    EXPECT_EQ(c.count(WHITE), 64);
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.count(BLACK), 36);
}

TEST(Caps, ScreenInformationContext) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, PLANES), 1);
    EXPECT_GT(GetDeviceCaps(ic, BITSPIXEL), 1);
    EXPECT_NE(GetDeviceCaps(ic, NUMCOLORS), 2);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), kv::display::backend().screen_width());
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
    EXPECT_TRUE(DeleteDC(ic));
    // DISPLAY is the one driver name accepted, so a printer context is refused with null.
    EXPECT_EQ(CreateIC("PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST(Objects, StockObjectsSurviveDeleteAndSelectReturnsPrevious) {
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_FALSE(DeleteObject(GetStockObject(SYSTEM_FONT)));
    Canvas c(2, 2);
    HGDIOBJ old = SelectObject(c.dc, GetStockObject(OEM_FIXED_FONT));
    EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(c.dc, old), GetStockObject(OEM_FIXED_FONT));
    // An address that belongs to no live object is rejected by lookup, and the font selected just
    // before stays in place.
    EXPECT_EQ(SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
}

} // namespace
