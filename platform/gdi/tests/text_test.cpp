/*
 * Draws and measures text through the GDI text calls and checks the pixels and metrics that come
 * back. A Canvas puts a window DC over its own pixel vector, so what a call paints can be read
 * back at once by colour count, single pixel or bounding box. Tests that only measure get by with
 * a 2 by 2 canvas, since nothing has to be drawn. Font, colours and background mode are state of
 * the DC and are set before the call they affect. A font made by a test is swapped for a stock one
 * before it is deleted.
 */
#include <cctype>
#include "canvas.h"
#include "win/gdi.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {
// Framebuffer pixels in 0x00RRGGBB order, while the GDI calls take a COLORREF with red in the low
// byte. RGB(255, 0, 0) is the COLORREF 0x0000FF and reaches the canvas as RED, 0xFF0000, so these
// constants must not be passed to SetTextColor or SetBkColor.
constexpr std::uint32_t WHITE = 0xFFFFFF, BLACK = 0, RED = 0xFF0000, BLUE = 0x0000FF, GREY = 0xC0C0C0;

TEST(Metrics, SystemFontBaseUnitsAreThoseOfAVgaLikeFont) {
    SIZE bu = kv::gdi::dialog_base_units();
    EXPECT_GE(bu.cx, 6);
    EXPECT_LE(bu.cx, 10);
    EXPECT_GE(bu.cy, 14);
    EXPECT_LE(bu.cy, 18);
    Canvas c(2, 2);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, bu.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // The low bit of tmPitchAndFamily reads backwards from its Windows name, TMPF_FIXED_PITCH: set
    // means variable pitch, clear means fixed.
    EXPECT_TRUE(tm.tmPitchAndFamily & 1) << "the system font is proportional";
}

// Text is drawn in two colours only, as by a raster font: no grey edges, in every font the programs use.
struct CrispCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int stock; // a stock font, or -1 for the dialogs' 8-point bold font
};
class CrispText : public ::testing::TestWithParam<CrispCase> {};
TEST_P(CrispText, HasNoGreyEdges) {
    Canvas c(220, 24);
    HFONT own = nullptr;
    // Stock font numbers are not negative, which leaves -1 free to ask for a created font. Its
    // height of -11 means an em of 11 pixels rather than a cell height: 8 points at 96 dpi are 8 *
    // 96 / 72 = 10.67, rounded up.
    if (GetParam().stock >= 0)
        SelectObject(c.dc, GetStockObject(GetParam().stock));
    else
        SelectObject(c.dc, own = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                                            VARIABLE_PITCH | FF_SWISS, "Helv"));
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 2, 2, "Quick brown fox: 0123 &%@ WMgy", -1);
    EXPECT_GT(c.count(BLACK), 100) << "the text is drawn";
    // The canvas has 220 * 24 = 5280 pixels, and black and white must account for all of them. One
    // blended edge pixel belongs to neither count and makes the sum 5279.
    EXPECT_EQ(c.count(BLACK) + c.count(WHITE), 220 * 24) << "only ink and paper";
    // Stock fonts are left alone. The canvas releases its DC only at the end of the test, after
    // this block, so the created font has to be deselected here by hand.
    if (own) {
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT)); // a font still selected cannot be deleted
        EXPECT_TRUE(DeleteObject(own));
    }
}
INSTANTIATE_TEST_SUITE_P(Fonts, CrispText,
                         ::testing::Values(CrispCase{"system", SYSTEM_FONT}, CrispCase{"oem", OEM_FIXED_FONT},
                                           CrispCase{"ansi_var", ANSI_VAR_FONT}, CrispCase{"dialog", -1}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Metrics, BoldDialogFontIsAsWideAsTheRegularOne) {
    // Dialog layouts were made for a narrow bold font: the bold face must not widen them.
    Canvas c(2, 2);
    TEXTMETRIC bold{}, regular{};
    HFONT b = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
    HFONT r = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
    SelectObject(c.dc, b);
    GetTextMetrics(c.dc, &bold);
    SelectObject(c.dc, r);
    GetTextMetrics(c.dc, &regular);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(bold.tmWeight, FW_BOLD);
    // One pixel of slack for rounding: if the regular face averages 5, the bold one may average 6
    // but not 7.
    EXPECT_LE(bold.tmAveCharWidth, regular.tmAveCharWidth + 1);
    DeleteObject(b);
    DeleteObject(r);
}

TEST(Metrics, OemFontIsFixedPitch) {
    Canvas c(2, 2);
    SelectObject(c.dc, GetStockObject(OEM_FIXED_FONT));
    SIZE a, b;
    GetTextExtentPoint(c.dc, "iiiiiiiiii", 10, &a);
    GetTextExtentPoint(c.dc, "WWWWWWWWWW", 10, &b);
    EXPECT_EQ(a.cx, b.cx);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    // In a fixed-pitch font the average width is the width of each cell, so ten characters measure
    // exactly ten averages.
    EXPECT_EQ(a.cx, 10 * tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmCharSet, OEM_CHARSET);
    EXPECT_FALSE(tm.tmPitchAndFamily & 1);
    // Box-drawing bytes of code page 437 have glyphs as wide as letters.
    SIZE box;
    GetTextExtentPoint(c.dc, "\xC9\xCD\xBB", 3, &box);
    EXPECT_EQ(box.cx, 3 * tm.tmAveCharWidth);
}

TEST(Metrics, ExtentIsProportionalAndPacked) {
    Canvas c(2, 2);
    SIZE i, w;
    GetTextExtentPoint(c.dc, "iiii", 4, &i);
    GetTextExtentPoint(c.dc, "WWWW", 4, &w);
    EXPECT_LT(i.cx, w.cx);
    // Width goes in the low word and height in the high word: 40 by 16 would come back as
    // 0x00100028.
    DWORD packed = GetTextExtent(c.dc, "WWWW", 4);
    EXPECT_EQ(LOWORD(packed), w.cx);
    EXPECT_EQ(HIWORD(packed), w.cy);
    EXPECT_EQ(GetTextExtent(c.dc, "WWWW", -1), packed);
    int widths[2];
    // The character range includes both ends, so 'i' to 'j' fills two ints and the array must have
    // room for both.
    GetCharWidth(c.dc, 'i', 'j', widths);
    EXPECT_EQ(widths[0] * 4, i.cx);
}

TEST(Text, OpaqueClippedTextFillsRectangleAndStaysInside) {
    Canvas c(60, 30, BLACK);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(192, 192, 192));
    RECT r{5, 5, 25, 20};
    ExtTextOut(c.dc, 6, 6, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWW", 8, nullptr);
    // Black is neither the text nor the background colour here, so the box covers everything
    // painted. Its right and bottom are exclusive like those of a RECT: a last painted column of
    // 24 gives 25.
    RECT ink = c.ink(BLACK);
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 25) << "text beyond the rectangle is clipped";
    EXPECT_EQ(ink.bottom, 20);
    EXPECT_GT(c.count(RED), 10);
    EXPECT_GT(c.count(GREY), 50);
}

TEST(Text, GaugeStyleSplitShowsBothColourPairs) {
    // The gauge draws the same text twice, each time clipped to its half with swapped colours.
    Canvas c(80, 20, BLACK);
    RECT left{0, 0, 40, 20}, right{40, 0, 80, 20};
    SIZE ext;
    GetTextExtentPoint(c.dc, " 50%", 4, &ext);
    // Both calls use this same position, so the glyphs continue across the seam at 40. With a text
    // 30 wide, x is 25 and the text runs to 55, leaving part of it on either side.
    int x = (80 - ext.cx) / 2, y = (20 - ext.cy) / 2;
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 255));
    ExtTextOut(c.dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &left, " 50%", 4, nullptr);
    SetTextColor(c.dc, RGB(0, 0, 255));
    SetBkColor(c.dc, RGB(255, 255, 255));
    ExtTextOut(c.dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &right, " 50%", 4, nullptr);
    // The two opaque rectangles meet at 40 without a gap, so none of the initial black may remain.
    EXPECT_EQ(c.count(BLACK), 0);
    int left_white = 0, right_blue = 0;
    for (int yy = 0; yy < 20; ++yy)
        for (int xx = 0; xx < 80; ++xx) {
            if (xx < 40 && c.at(xx, yy) == WHITE) ++left_white;
            if (xx >= 40 && c.at(xx, yy) == BLUE) ++right_blue;
        }
    EXPECT_GT(left_white, 5) << "text on the bar side";
    EXPECT_GT(right_blue, 5) << "text on the background side";
    EXPECT_EQ(c.at(0, 0), BLUE);
    EXPECT_EQ(c.at(79, 19), WHITE);
}

TEST(Text, TransparentModeLeavesBackground) {
    Canvas c(60, 20, GREY);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 2, 2, "Hello", 5);
    RECT ink = c.ink(GREY);
    EXPECT_GE(ink.left, 2);
    EXPECT_GE(ink.top, 2);
    EXPECT_GT(c.count(BLACK), 5);
    EXPECT_EQ(c.count(WHITE), 0);
    Canvas o(60, 20, GREY);
    TextOut(o.dc, 2, 2, "Hello", 5); // opaque by default: white behind the text
    EXPECT_GT(o.count(WHITE), 20);
}

TEST(Text, AlignmentMovesTheTextBox) {
    Canvas c(100, 20);
    SIZE ext;
    GetTextExtentPoint(c.dc, "Abc", 3, &ext);
    SetTextAlign(c.dc, TA_RIGHT);
    // The default background is white like the canvas. Blue makes the whole text box visible, so
    // the ink box measures the cell and not just the glyph strokes.
    SetBkColor(c.dc, RGB(0, 0, 255));
    TextOut(c.dc, 90, 0, "Abc", 3);
    RECT ink = c.ink(WHITE);
    EXPECT_EQ(ink.right, 90);
    EXPECT_EQ(ink.left, 90 - ext.cx);
}

TEST(Text, RepeatedLabelsMatchAFreshDrawingOnAnyBackground) {
    // Once on a plain background, then again on it, then across two colours: the later drawings
    // must look exactly as drawing onto that background afresh.
    Canvas a(80, 20, GREY), b(80, 20, GREY);
    SetBkMode(a.dc, TRANSPARENT);
    SetBkMode(b.dc, TRANSPARENT);
    TextOut(a.dc, 3, 2, "Label 42", 8);
    TextOut(a.dc, 3, 2, "Label 42", 8); // same pixels drawn twice over themselves: not plain any more
    TextOut(b.dc, 3, 2, "Label 42", 8);
    Canvas fresh(80, 20, GREY);
    SetBkMode(fresh.dc, TRANSPARENT);
    TextOut(fresh.dc, 3, 2, "Label 42", 8);
    EXPECT_EQ(b.px, fresh.px);
    Canvas split(80, 20, GREY);
    RECT right{40, 0, 80, 20};
    // Whitening only the right half puts a colour change at x = 40 in the path of the text, so the
    // canvas can't be treated as one plain colour.
    FillRect(split.dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(split.dc, TRANSPARENT);
    TextOut(split.dc, 3, 2, "Label 42 Label 42", 17);
    EXPECT_EQ(split.at(39, 19), GREY);
    EXPECT_EQ(split.at(79, 19), WHITE);
    Canvas blue(80, 20, BLUE);
    SetBkMode(blue.dc, TRANSPARENT);
    TextOut(blue.dc, 3, 2, "Label 42", 8);
    EXPECT_EQ(blue.at(0, 0), BLUE);
    EXPECT_EQ(blue.count(GREY), 0) << "a label kept from a grey background is not reused on blue";
}

struct DrawCase {
    const char* text;
    UINT fmt;
    int lines;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of DrawCase. Line
// breaks and other odd characters print as underscores, "a\nb" as a_b. The cast is needed because
// isalnum is undefined for negative char values.
void PrintTo(const DrawCase& c, std::ostream* os) {
    for (const char* p = c.text; *p; ++p) *os << (std::isalnum((unsigned char)*p) ? *p : '_');
    *os << " format " << c.fmt;
}
class DrawTextLines : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawTextLines, CalcRectCountsLines) {
    const DrawCase& t = GetParam();
    Canvas c(2, 2);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    RECT r{0, 0, 20 * tm.tmAveCharWidth, 0};
    int h = DrawText(c.dc, t.text, -1, &r, t.fmt | DT_CALCRECT);
    EXPECT_EQ(h, t.lines * tm.tmHeight);
    EXPECT_EQ(r.bottom, h);
    // Only word-broken text is held to the given width. Other text may widen the rectangle, so its
    // bound is just a large number.
    EXPECT_LE(r.right, (t.fmt & DT_WORDBREAK) ? 20 * tm.tmAveCharWidth + 0 : 1 << 20);
}

// Expected line counts: "\r\n" is one break, DT_SINGLELINE ignores breaks, and empty text still
// takes one line. The long sentence wraps at about 20 characters into "the quick brown fox",
// "jumps over the lazy" and "dog again", hence 3.
INSTANTIATE_TEST_SUITE_P(Table, DrawTextLines,
                         ::testing::Values(DrawCase{"one line", DT_LEFT, 1}, DrawCase{"a\nb\nc", DT_LEFT, 3},
                                           DrawCase{"a\r\nb", DT_LEFT, 2}, DrawCase{"a\nb", DT_SINGLELINE, 1},
                                           DrawCase{"the quick brown fox jumps over the lazy dog again",
                                                    DT_WORDBREAK, 3},
                                           DrawCase{"short", DT_WORDBREAK, 1}, DrawCase{"", DT_LEFT, 1}));

TEST(DrawText, PrefixUnderlinesAndAmpersandsCollapse) {
    Canvas a(80, 20), b(80, 20), n(80, 20);
    RECT r{0, 0, 80, 20};
    DrawText(a.dc, "&Open", -1, &r, DT_LEFT | DT_SINGLELINE);
    DrawText(b.dc, "Open", -1, &r, DT_LEFT | DT_SINGLELINE);
    DrawText(n.dc, "&Open", -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    // Both canvases show the same four letters, so any extra black on the first comes from the
    // underline.
    EXPECT_GT(a.count(BLACK), b.count(BLACK)) << "mnemonic underline";
    RECT ia = a.ink(WHITE), ib = b.ink(WHITE);
    // The underline spans the cell from the pen, so compare where the text ends.
    EXPECT_EQ(ia.right, ib.right) << "the prefix takes no room";
    EXPECT_GT(n.ink(WHITE).right, ib.right) << "with DT_NOPREFIX the & is drawn";
    RECT m{0, 0, 0, 0};
    RECT m2{0, 0, 0, 0};
    // A doubled ampersand stands for one literal ampersand, so this must measure the same as "A&B"
    // with prefixes turned off.
    DrawText(a.dc, "A&&B", -1, &m, DT_CALCRECT | DT_SINGLELINE);
    DrawText(a.dc, "A&B", -1, &m2, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(m.right, m2.right);
}

TEST(DrawText, CentreRightAndVerticalCentre) {
    Canvas c(100, 40);
    SetBkColor(c.dc, RGB(0, 0, 255));
    SIZE ext;
    GetTextExtentPoint(c.dc, "Mid", 3, &ext);
    RECT r{0, 0, 100, 40};
    DrawText(c.dc, "Mid", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = c.ink(WHITE);
    EXPECT_EQ(ink.left, (100 - ext.cx) / 2);
    EXPECT_EQ(ink.top, (40 - ext.cy) / 2);
    Canvas d(100, 20);
    SetBkColor(d.dc, RGB(0, 0, 255));
    RECT rr{0, 0, 100, 20};
    DrawText(d.dc, "Mid", -1, &rr, DT_RIGHT | DT_SINGLELINE);
    EXPECT_EQ(d.ink(WHITE).right, 100);
}

TEST(DrawText, ExpandTabsUsesEightAverageCharacters) {
    Canvas c(2, 2);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    RECT r{0, 0, 0, 0};
    // The rectangle starts at 0, so its right edge is the text width. With a base unit of 8 the
    // tab reaches 64 and the "x" follows there.
    DrawText(c.dc, "\tx", -1, &r, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
    SIZE x;
    GetTextExtentPoint(c.dc, "x", 1, &x);
    EXPECT_EQ(r.right, 8 * kv::gdi::dialog_base_units().cx + x.cx);
}

TEST(Tabbed, TabStopsPlaceColumns) {
    Canvas c(300, 20);
    SetBkMode(c.dc, TRANSPARENT);
    int stops[1] = {100};
    TabbedTextOut(c.dc, 0, 0, "a\tb", 3, 1, stops, 0);
    int first_after_80 = -1;
    // Starting at 80 skips the "a" drawn at 0. The scan goes column by column and ends at the
    // first inked one; if there is none, -1 remains and the check below fails.
    for (int x = 80; x < 300 && first_after_80 < 0; ++x)
        for (int y = 0; y < 20; ++y)
            if (c.at(x, y) != WHITE) {
                first_after_80 = x;
                break;
            }
    EXPECT_GE(first_after_80, 100);
    // The glyph may begin a few pixels inside its cell, so the ink need not start exactly on the
    // stop.
    EXPECT_LE(first_after_80, 103);
    DWORD ext = GetTabbedTextExtent(c.dc, "a\tb", 3, 1, stops);
    SIZE b;
    GetTextExtentPoint(c.dc, "b", 1, &b);
    EXPECT_EQ(LOWORD(ext), 100 + b.cx);
}

TEST(Fonts, CreateFontPicksFaceAndHeight) {
    Canvas c(2, 2);
    HFONT big = CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH, "Helv");
    HFONT fixed = CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier");
    TEXTMETRIC tm;
    SelectObject(c.dc, big);
    GetTextMetrics(c.dc, &tm);
    EXPECT_GE(tm.tmHeight, 26);
    LOGFONT lf{};
    // Returns the font as it was requested, with the negative height and the asked-for face name,
    // whatever face was chosen to draw it.
    GetObject(big, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_STREQ(lf.lfFaceName, "Helv");
    SelectObject(c.dc, fixed);
    SIZE a, b;
    GetTextExtentPoint(c.dc, "il", 2, &a);
    GetTextExtentPoint(c.dc, "MW", 2, &b);
    EXPECT_EQ(a.cx, b.cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(big));
    EXPECT_TRUE(DeleteObject(fixed));
}

} // namespace

namespace {

// The dot of i and j stands apart from the stem, as in a raster font: in every column of the glyph
// the ink is at most one stroke above the stem and a blank row lies between them.
struct DotCase {
    const char* name;
    int stock; // a stock font, or -1 for the dialogs' 8-point bold font
    char letter;
};
class DottedLetters : public ::testing::TestWithParam<DotCase> {};
TEST_P(DottedLetters, DotHasAGapAboveTheStem) {
    Canvas c(20, 30);
    HFONT own = nullptr;
    if (GetParam().stock >= 0)
        SelectObject(c.dc, GetStockObject(GetParam().stock));
    else
        SelectObject(c.dc, own = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                                            VARIABLE_PITCH | FF_SWISS, "Helv"));
    SetBkMode(c.dc, TRANSPARENT);
    char text[2] = {GetParam().letter, 0};
    TextOut(c.dc, 4, 2, text, 1);
    RECT ink = c.ink(WHITE);
    // On a blank canvas the ink box is inverted, left 20 and right 0, so this stops the test
    // before the rows are scanned.
    ASSERT_LT(ink.left, ink.right) << "drawn";
    // The rows with ink, top to bottom, over the whole glyph: two runs (dot, stem).
    int runs = 0;
    bool in = false;
    for (int y = ink.top; y < ink.bottom; ++y) {
        bool any = false;
        for (int x = ink.left; x < ink.right; ++x)
            any = any || c.at(x, y) == BLACK;
        // Counts a run where an inked row follows a blank one. Rows of ink, ink, blank, ink, ink
        // give 2, while a dot touching its stem gives 1.
        if (any && !in) ++runs;
        in = any;
    }
    EXPECT_EQ(runs, 2) << GetParam().name << " '" << GetParam().letter << "': dot and stem apart";
    if (own) {
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(own);
    }
}
INSTANTIATE_TEST_SUITE_P(Fonts, DottedLetters,
                         ::testing::Values(DotCase{"system_i", SYSTEM_FONT, 'i'}, DotCase{"system_j", SYSTEM_FONT, 'j'},
                                           DotCase{"dialog_i", -1, 'i'}, DotCase{"ansi_var_i", ANSI_VAR_FONT, 'i'},
                                           DotCase{"oem_i", OEM_FIXED_FONT, 'i'}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
