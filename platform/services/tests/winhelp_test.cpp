/*
 * Drives the help viewer through WinHelp, window messages and simulated input on the headless
 * display, then checks what the viewer reports: topic number, error text, scroll position, jump
 * rectangles, button state and pixels. The fixture gives each test a temporary directory with a
 * sample help file and shuts the viewer afterwards. Mouse and key helpers push display events and
 * pump the message loop before returning, so a check can follow at once. A view taken from the
 * viewer describes one moment, so tests fetch it again after scrolling or changing topic before
 * using its rectangles.
 */
#include "display/headless/headless.h"
#include "services/winhelp.h"
#include "win/kernel.h"
#include "win/keys.h"
#include "win/services.h"
#include "win/user.h"
#include "services/help_file.h"
#include "win/gdi.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <gtest/gtest.h>


namespace hl = kv::display::headless;
namespace fs = std::filesystem;

namespace {

// Google Test runs TearDown even when SetUp skips or fails, so the clean-up has to cope with a
// directory that was never made.
struct WinHelpTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        kv::display::use_headless();
        // Without the source directory there is no sample to copy, so the test is skipped and dir
        // stays empty.
        const char* src = std::getenv("KV_SOURCE_DIR");
        if (!src) GTEST_SKIP() << "KV_SOURCE_DIR not set";
        char tmpl[] = "/tmp/kv_help_XXXXXX";
        // mkdtemp writes the unique name over the X characters, so the template must be a writable
        // array. dir is set only once the directory exists.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The final 1 overwrites any value already set, including the one from the previous test,
        // whose directory has been removed.
        setenv("KV_CONFIG_DIR", (dir / "config").c_str(), 1);
        kv::reset_platform();
        fs::copy_file(fs::path(src) / "platform/services/tests/sample.hlp", dir / "SAMPLE.HLP");
    }
    void TearDown() override {
        // The viewer is closed before its help file and configuration directory are deleted.
        WinHelp(nullptr, nullptr, HELP_QUIT, 0);
        // An empty dir means SetUp stopped early and there is nothing to remove.
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Z: is the host root by default.
    std::string dos(const fs::path& p) {
        // For example, /tmp/kv_help_ab/SAMPLE.HLP becomes Z:\tmp\kv_help_ab\SAMPLE.HLP.
        std::string s = "Z:" + p.string();
        for (auto& c : s)
            if (c == '/') c = '\\';
        return s;
    }
    // Finds a display window by its exact title, skipping hidden ones; 0 means that none matches.
    kv::display::WindowId shown_window(const std::string& title) {
        for (auto id : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(id, info) && info.shown && info.title == title) return id;
        }
        return 0;
    }
    // Handles messages until the queue is empty. PeekMessage does not wait, so this returns when
    // nothing is left, and messages posted by a handler are still picked up in the same run.
    void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Mouse input as the display delivers it, at a point of a window's client area (the viewer or one
    // of its buttons).
    void mouse(kv::display::EventType type, HWND w, POINT at, int wheel = 0) {
        // The event is addressed to the top-level viewer even when w is one of its buttons; only
        // the coordinates tell which child is meant.
        HWND top = kv::services::help_viewer_window();
        char title[64];
        GetWindowText(top, title, sizeof title);
        kv::display::Event e;
        e.type = type;
        e.window = shown_window(title);
        // Converts the by-value copy of the point to screen coordinates. The event's x and y are
        // then measured from the outer corner of the viewer, frame and title included: a client
        // point that lands on screen at (113, 140) with the viewer at (100, 100) gives (13, 40).
        ClientToScreen(w, &at);
        RECT wr;
        GetWindowRect(top, &wr);
        e.x = at.x - wr.left;
        e.y = at.y - wr.top;
        e.screen_x = at.x;
        e.screen_y = at.y;
        // Wheel events carry no button; all others carry button 1, plain moves included.
        e.button = wheel ? 0 : 1;
        e.wheel = wheel;
        hl::push_event(e);
        pump();
    }
    static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Each step is pumped on its own, so the viewer has handled the move before the press and the
    // press before the release.
    void click(HWND w, POINT at) {
        mouse(kv::display::EventType::MouseMove, w, at);
        mouse(kv::display::EventType::MouseDown, w, at);
        mouse(kv::display::EventType::MouseUp, w, at);
    }
    void click_button(HWND b) {
        RECT r;
        // A client rectangle starts at (0, 0), so its centre is already in the button's own
        // coordinates, as click expects.
        GetClientRect(b, &r);
        click(b, centre(r));
    }
    // Sends a key press and release with the same modifiers. The target is looked up by title, so
    // shown_name must match the file the viewer has open.
    void key(unsigned vk, unsigned mods = 0) {
        kv::display::Event e;
        e.window = shown_window("Help - " + shown_name);
        e.key = vk;
        e.mods = mods;
        e.type = kv::display::EventType::KeyDown;
        hl::push_event(e);
        e.type = kv::display::EventType::KeyUp;
        hl::push_event(e);
        pump();
    }
    // Name expected in the viewer's title. A test that opens another file must change it before
    // calling key; long_file does so itself.
    std::string shown_name = "SAMPLE.HLP";
    // A help file with a topic four windows long that ends in a jump, and a short one.
    std::string long_file() {
        // Binary mode keeps the line ends exactly as written here.
        std::ofstream out(dir / "LONG.HLP", std::ios::binary);
        out << "@topic 1 Long\n";
        for (int i = 0; i < 60; ++i)
            out << "Paragraph " << i << " of the long topic.\n\n";
        // The braces hold the jump's text and, after the bar, its target: topic 2. As the last
        // line of topic 1, it comes into sight only when the page is scrolled to the end.
        out << "The end: {back to the short topic|2}.\n@topic 2 Short\nOne line.\n";
        // Closing flushes the text, so the viewer finds the whole file when it opens it.
        out.close();
        shown_name = "LONG.HLP";
        return dos(dir / "LONG.HLP");
    }
    // Gives 0 for an empty rectangle, which is how the tests recognise a missing scroll bar.
    static int height(const RECT& r) { return r.bottom - r.top; }
};

TEST_F(WinHelpTest, ShowsTopicsByContextAndTheIndex) {
    std::string file = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117));
    pump();
    HWND v = kv::services::help_viewer_window();
    ASSERT_TRUE(IsWindow(v));
    EXPECT_TRUE(IsWindowVisible(v));
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u);
    EXPECT_EQ(kv::services::help_viewer_error(), "");
    char title[64];
    GetWindowText(v, title, sizeof title);
    EXPECT_STREQ(title, "Help - SAMPLE.HLP");
    auto id = shown_window(title);
    ASSERT_NE(id, 0u);
    // Pictures are written only when this variable names a directory; no check depends on them.
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(id, std::string(keep) + "/help_117.png");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_INDEX, 0));
    EXPECT_EQ(kv::services::help_viewer_topic(), 100u) << "the @index topic";
    EXPECT_EQ(kv::services::help_viewer_window(), v) << "one viewer window";
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_QUIT, 0));
    EXPECT_FALSE(IsWindow(v));
}

// Whatever one run of a program leaves behind, the next run in the same process gets a viewer as the
// first did: a reset of the window layer (every window gone, the programs' classes forgotten) neither
// keeps the viewer from opening again nor leaves it showing the file as it was read before.
TEST_F(WinHelpTest, OpensAgainAfterTheWindowLayerIsResetAndReadsItsFileAnew) {
    std::string file = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117));
    HWND first = kv::services::help_viewer_window();
    ASSERT_TRUE(IsWindow(first));
    // The window disappears here without HELP_QUIT, so the next WinHelp call must cope with a
    // viewer that was not closed in the usual way.
    kv::user::reset();
    EXPECT_FALSE(IsWindow(first));

    // A different topic from the first run, so a leftover 117 would be noticed.
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    pump();
    HWND again = kv::services::help_viewer_window();
    ASSERT_TRUE(IsWindow(again));
    EXPECT_TRUE(IsWindowVisible(again));
    EXPECT_NE(shown_window("Help - SAMPLE.HLP"), 0u);
    EXPECT_EQ(kv::services::help_viewer_topic(), 120u);
    EXPECT_EQ(kv::services::help_viewer_error(), "");

    kv::user::reset();
    // With the file gone, a copy kept from the earlier run would still show topic 120 without an
    // error. The message expected below proves that the file is opened again.
    fs::remove(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    EXPECT_EQ(kv::services::help_viewer_error(), "Cannot open the help file " + file + ".");
}

TEST_F(WinHelpTest, MissingFileAndUnknownTopicAreReportedInTheWindow) {
    std::string missing = dos(dir / "NOPE.HLP");
    // WinHelp succeeds even for a missing file; the failure is reported through the viewer's error
    // text.
    ASSERT_TRUE(WinHelp(nullptr, missing.c_str(), HELP_CONTEXT, 120));
    pump();
    EXPECT_EQ(kv::services::help_viewer_error(), "Cannot open the help file " + missing + ".");
    EXPECT_TRUE(IsWindowVisible(kv::services::help_viewer_window()));
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(shown_window("Help - NOPE.HLP"), std::string(keep) + "/help_missing.png");
    std::string file = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 999));
    EXPECT_NE(kv::services::help_viewer_error().find("There is no topic 999"), std::string::npos);
    // Showing a topic that exists clears the error left by the one before.
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    EXPECT_EQ(kv::services::help_viewer_error(), "");
    // The platform's own help on help is there even without a file.
    ASSERT_TRUE(WinHelp(nullptr, "C:\\WINDOWS\\WINHELP.HLP", HELP_INDEX, 0));
    EXPECT_EQ(kv::services::help_viewer_error(), "");
}

TEST_F(WinHelpTest, KeysGoBackShowContentsAndClose) {
    std::string file = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117));
    // The second topic gives the viewer a history, so Backspace has 117 to return to.
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    HWND v = kv::services::help_viewer_window();
    // SendMessage calls the window procedure directly, so the result can be checked without
    // pumping.
    SendMessage(v, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u) << "Backspace: the topic before";
    SendMessage(v, WM_KEYDOWN, 'C', 0);
    // The contents page is not a numbered topic; the viewer reports it as 0xFFFFFFFF.
    EXPECT_EQ(kv::services::help_viewer_topic(), 0xFFFFFFFFu) << "C: the contents page";
    SendMessage(v, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(v));
    EXPECT_EQ(kv::services::help_viewer_window(), nullptr);
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117)) << "a new viewer after Escape";
    EXPECT_TRUE(IsWindow(kv::services::help_viewer_window()));
}

// A topic longer than the window gets a scroll bar; its arrows move a line, the track a page, the
// thumb dragged to the end shows the topic's last line; wheel and keys as well. A short topic has none.
TEST_F(WinHelpTest, LongTopicScrollsByItsScrollBar) {
    using ET = kv::display::EventType;
    std::string file = long_file();
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 1));
    pump();
    HWND v = kv::services::help_viewer_window();
    auto view = kv::services::help_viewer_view();
    ASSERT_GT(height(view.bar), 0) << "no scroll bar for a topic four windows long";
    // More than two pages of travel leave room for a full page step that does not stop early at
    // the end.
    ASSERT_GT(view.max_scroll, 2 * height(view.page));
    EXPECT_EQ(view.scroll, 0);
    EXPECT_TRUE(view.jumps.empty()) << "the jump at the end is out of sight";
    EXPECT_LE(view.page.right, view.bar.left) << "the page ends where the bar starts";

    click(v, centre(view.down));
    int line = kv::services::help_viewer_view().scroll;
    EXPECT_GT(line, 0) << "down arrow";
    EXPECT_LT(line, height(view.page) / 4);
    click(v, centre(view.up));
    EXPECT_EQ(kv::services::help_viewer_view().scroll, 0) << "up arrow";

    view = kv::services::help_viewer_view();
    // Two pixels above the down arrow is still track, and with the page at the top the thumb is
    // far above that point.
    click(v, POINT{centre(view.bar).x, view.down.top - 2});
    int page = kv::services::help_viewer_view().scroll;
    EXPECT_GT(page, height(view.page) / 2) << "a click on the track below the thumb: a page";
    EXPECT_LE(page, height(view.page));
    view = kv::services::help_viewer_view();
    EXPECT_GT(view.thumb.top, view.up.bottom) << "the thumb follows";
    // One pixel below the up arrow lies above the thumb, because the check before has shown that
    // the thumb moved down.
    click(v, POINT{centre(view.bar).x, view.up.bottom + 1});
    EXPECT_EQ(kv::services::help_viewer_view().scroll, 0) << "above the thumb: a page back";

    // The thumb dragged to the bottom of its track.
    view = kv::services::help_viewer_view();
    POINT grip = centre(view.thumb);
    mouse(ET::MouseMove, v, grip);
    mouse(ET::MouseDown, v, grip);
    // The thumb was gripped at its centre, so the middle of the track should give about half the
    // scroll range. The limits of a quarter and three quarters leave room for rounding.
    mouse(ET::MouseMove, v, POINT{grip.x, (view.up.bottom + view.down.top) / 2});
    int half = kv::services::help_viewer_view().scroll;
    EXPECT_GT(half, view.max_scroll / 4);
    EXPECT_LT(half, view.max_scroll * 3 / 4);
    // The pointer goes 40 pixels past the bar: the drag must continue outside the track and stop
    // at max_scroll.
    mouse(ET::MouseMove, v, POINT{grip.x, view.bar.bottom + 40});
    mouse(ET::MouseUp, v, POINT{grip.x, view.bar.bottom + 40});
    view = kv::services::help_viewer_view();
    EXPECT_EQ(view.scroll, view.max_scroll);
    // jumps lists only those in sight: it was empty at the top and holds the closing jump here.
    ASSERT_EQ(view.jumps.size(), 1u) << "the topic's last line in sight at the end";
    EXPECT_LE(view.jumps[0].rc.bottom, view.page.bottom);
    // This move comes after the release, so it must no longer drag the thumb.
    mouse(ET::MouseMove, v, centre(view.page));
    EXPECT_EQ(kv::services::help_viewer_view().scroll, view.max_scroll) << "the drag ended with the button";

    // A wheel value of 1 scrolls towards the top, hence the smaller position.
    mouse(ET::MouseWheel, v, centre(view.page), 1);
    EXPECT_LT(kv::services::help_viewer_view().scroll, view.max_scroll) << "the wheel";
    key(VK_HOME);
    EXPECT_EQ(kv::services::help_viewer_view().scroll, 0);
    key(VK_NEXT);
    EXPECT_EQ(kv::services::help_viewer_view().scroll, page) << "Page Down as the track";
    key(VK_END);
    EXPECT_EQ(kv::services::help_viewer_view().scroll, view.max_scroll);
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(shown_window("Help - LONG.HLP"), std::string(keep) + "/help_long_end.png");

    click(v, centre(kv::services::help_viewer_view().jumps.at(0).rc));
    EXPECT_EQ(kv::services::help_viewer_topic(), 2u) << "the jump";
    view = kv::services::help_viewer_view();
    EXPECT_EQ(height(view.bar), 0) << "a short topic has no scroll bar";
    EXPECT_EQ(view.max_scroll, 0);
}

// Pixels: a scrolled page draws nothing over the button bar, and a jump is green and underlined.
TEST_F(WinHelpTest, ScrolledPageStaysBelowTheButtonsAndJumpsAreUnderlined) {
    std::string file = long_file();
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 1));
    HWND v = kv::services::help_viewer_window();
    auto view = kv::services::help_viewer_view();
    // The surface is fetched once but read after every scroll, so the test relies on it showing
    // the window's current pixels.
    kv::display::Surface sf = hl::window_pixels(shown_window("Help - LONG.HLP"));
    ASSERT_NE(sf.pixels, nullptr);
    RECT wr;
    GetWindowRect(v, &wr);
    // Reads one pixel at a client position of w. The point goes through screen coordinates to an
    // offset from the window's corner; stride counts pixels, so row 5, column 7 with a stride of
    // 640 is element 3207. The mask drops the top byte and leaves the colour.
    auto pixel = [&](HWND w, int x, int y) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return sf.pixels[(p.y - wr.top) * sf.stride + (p.x - wr.left)] & 0xFFFFFF;
    };
    RECT back;
    GetWindowRect(view.back, &back);
    // The right edge of Back, turned into client coordinates, marks where the empty part of the
    // button bar begins.
    POINT right{back.right, back.top};
    ScreenToClient(v, &right);
    // The button bar right of the buttons, down to the page, at every line of the way down.
    for (int line = 0; kv::services::help_viewer_view().scroll < view.max_scroll && line < 200; ++line) {
        // One line at a time, so that a row of text cut at any height by the page's upper edge is
        // tested. The limit of 200 lines ends the loop if the page stops moving; the check after
        // it then fails.
        SendMessage(v, WM_VSCROLL, SB_LINEDOWN, 0);
        pump();
        std::map<std::uint32_t, int> bar;
        // Counts the pixels by colour: a single entry means the strip is one flat colour. The
        // small margins keep the button's edge and the row next to the page out of the count.
        for (int y = 0; y < view.page.top - 1; ++y)
            for (int x = right.x + 2; x < view.page.right; ++x)
                ++bar[pixel(v, x, y)];
        ASSERT_EQ(bar.size(), 1u) << "something drawn over the button bar at line " << line;
        ASSERT_EQ(bar.begin()->first, GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    }
    view = kv::services::help_viewer_view();
    ASSERT_EQ(view.scroll, view.max_scroll);
    ASSERT_EQ(view.jumps.size(), 1u);
    const RECT& j = view.jumps[0].rc;
    int green = 0, underline = 0;
    // Letters leave gaps, so their rows are only partly green, while the underline fills nearly
    // the whole width. The fullest row must reach nine tenths: 90 green pixels for a jump 100
    // wide.
    for (int y = j.top; y < j.bottom; ++y) {
        int row = 0;
        for (int x = j.left; x < j.right; ++x)
            if (pixel(v, x, y) == 0x008000u) ++row;
        green += row;
        underline = std::max(underline, row);
    }
    EXPECT_GT(green, 0) << "the jump's text is green";
    EXPECT_GE(underline, (j.right - j.left) * 9 / 10) << "one row green across the jump: its underline";
}

// The buttons: Contents lists the titles, Index shows the keyword index (greyed without one), Back the
// topic before (greyed when there is none); each with its key and Alt+letter too.
TEST_F(WinHelpTest, ButtonsContentsIndexAndBack) {
    std::string sample = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, sample.c_str(), HELP_CONTEXT, 117));
    pump();
    auto view = kv::services::help_viewer_view();
    ASSERT_NE(view.contents, nullptr);
    ASSERT_NE(view.index, nullptr);
    ASSERT_NE(view.back, nullptr);
    char text[32];
    GetWindowText(view.contents, text, sizeof text);
    EXPECT_STREQ(text, "&Contents");
    GetWindowText(view.index, text, sizeof text);
    EXPECT_STREQ(text, "&Index");
    GetWindowText(view.back, text, sizeof text);
    EXPECT_STREQ(text, "&Back");
    EXPECT_TRUE(IsWindowEnabled(view.contents));
    EXPECT_FALSE(IsWindowEnabled(view.index)) << "the sample has no keyword index";
    EXPECT_FALSE(IsWindowEnabled(view.back)) << "nothing to go back to";
    // A click on a greyed button must leave the topic as it was.
    click_button(view.index);
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u);

    click_button(view.contents);
    EXPECT_EQ(kv::services::help_viewer_topic(), 0xFFFFFFFFu) << "Contents: the list of titles";
    EXPECT_TRUE(IsWindowEnabled(view.back));
    // Fetched again because the jumps now belong to the contents page.
    view = kv::services::help_viewer_view();
    ASSERT_EQ(view.jumps.size(), 3u) << "every title a jump";
    click(kv::services::help_viewer_window(), centre(view.jumps[2].rc));
    EXPECT_EQ(kv::services::help_viewer_topic(), 120u);
    // The contents page is itself a step in the history: 117, contents, 120. The first Back
    // therefore lands on contents and the second on 117.
    click_button(view.back);
    EXPECT_EQ(kv::services::help_viewer_topic(), 0xFFFFFFFFu);
    EXPECT_EQ(GetFocus(), kv::services::help_viewer_window()) << "the keys reach the page after a button";
    key('B', kv::display::MOD_ALT);
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u) << "Alt+B";
    EXPECT_FALSE(IsWindowEnabled(view.back)) << "back at the first topic";
    click_button(view.back);
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u);
    // Opening contents adds a new step, so Backspace has 117 to return to again.
    key('C', kv::display::MOD_ALT);
    EXPECT_EQ(kv::services::help_viewer_topic(), 0xFFFFFFFFu) << "Alt+C";
    key(VK_BACK);
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u) << "Backspace";
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(shown_window("Help - SAMPLE.HLP"), std::string(keep) + "/help_buttons.png");
}

// The product's help file: the Index button shows its keyword index, and every topic named there is a
// jump that shows that topic; Back returns to the index. Jumps inside a topic work the same way.
TEST_F(WinHelpTest, KeywordIndexEntriesAreJumpsToTheirTopics) {
    // Cannot be null here, since SetUp skips the test when the variable is not set.
    const char* src = std::getenv("KV_SOURCE_DIR");
    fs::copy_file(fs::path(src) / "resources/help/KORVAN3U.HLP", dir / "KORVAN3U.HLP");
    shown_name = "KORVAN3U.HLP";
    std::string file = dos(dir / "KORVAN3U.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    pump();
    HWND v = kv::services::help_viewer_window();
    auto view = kv::services::help_viewer_view();
    ASSERT_TRUE(IsWindowEnabled(view.index));
    click_button(view.index);
    ASSERT_EQ(kv::services::help_viewer_topic(), 100u);
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(shown_window("Help - KORVAN3U.HLP"), std::string(keep) + "/help_index.png");
    // reached collects the distinct topics, jumps the distinct places in the index, so two entries
    // leading to one topic count once in the first and twice in the second.
    std::set<std::uint32_t> reached;
    std::set<std::pair<int, std::uint32_t>> jumps; // page position and topic
    // Each pass tests one page further down; 20 is only an upper limit, as the loop normally
    // leaves at the last page.
    for (int pass = 0; pass < 20; ++pass) {
        // Counts pages from the top each time, so the position does not depend on where the viewer
        // stands after Back.
        auto to_page = [&] {
            SendMessage(v, WM_VSCROLL, SB_TOP, 0);
            for (int n = 0; n < pass; ++n)
                SendMessage(v, WM_VSCROLL, SB_PAGEDOWN, 0);
        };
        to_page();
        view = kv::services::help_viewer_view();
        // The rectangles come from the view taken at the start of the pass. They stay valid
        // because to_page restores the same position after every visit.
        for (const auto& jump : view.jumps) {
            click(v, centre(jump.rc));
            EXPECT_EQ(kv::services::help_viewer_topic(), jump.context);
            EXPECT_EQ(kv::services::help_viewer_error(), "") << "jump to " << jump.context;
            reached.insert(jump.context);
            // Adding the scroll position gives a place on the whole page, so a jump seen on two
            // overlapping pages is counted once: top 50 at scroll 300 and top 0 at scroll 350 are
            // both 350.
            jumps.insert({jump.rc.top + view.scroll, jump.context});
            click_button(view.back);
            ASSERT_EQ(kv::services::help_viewer_topic(), 100u);
            to_page();
        }
        if (view.scroll == view.max_scroll) break;
    }
    EXPECT_EQ(jumps.size(), 25u) << "the index's 23 lines, two of them naming two topics";
    EXPECT_EQ(reached, (std::set<std::uint32_t>{107, 108, 109, 110, 116, 117, 120, 135}));

    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117));
    key(VK_END);
    // The jumps must be read after End, since only those in sight are listed.
    view = kv::services::help_viewer_view();
    ASSERT_FALSE(view.jumps.empty()) << "the cross-reference to the default passwords";
    click(v, centre(view.jumps.back().rc));
    EXPECT_EQ(kv::services::help_viewer_topic(), 135u);
}

// The key table of Using Help: every description starts in one column, at least two blanks after the
// longest key, and the column lines up in the viewer's font.
TEST_F(WinHelpTest, UsingHelpKeyTableIsAligned) {
    const auto& topic = kv::services::using_help_file().topics.at(1);
    ASSERT_TRUE(WinHelp(nullptr, "C:\\WINDOWS\\WINHELP.HLP", HELP_INDEX, 0));
    HDC dc = GetDC(kv::services::help_viewer_window());
    // Text is measured in the fixed-width font, so equal columns should give equal pixel widths.
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    std::size_t column = 0;
    int pixels = -1, rows = 0;
    for (const auto& b : topic.blocks) {
        if (!b.preformatted) continue;
        ++rows;
        // The first pair of blanks ends the key, so a key may contain single blanks. In "Page Down
        // Next" the gap is at 9 and the description at 11.
        std::size_t gap = b.text.find("  ");
        ASSERT_NE(gap, std::string::npos) << b.text;
        std::size_t at = b.text.find_first_not_of(' ', gap);
        // The first row sets the column for the rest. 0 can stand for not yet set, because a
        // description always follows at least two blanks.
        if (column == 0) column = at;
        EXPECT_EQ(at, column) << "\"" << b.text << "\"";
        EXPECT_EQ(b.text.find_first_not_of(' ', 0), 0u);
        SIZE sz{};
        // Measures only the key and its padding, which is the distance to the start of the
        // description.
        GetTextExtentPoint(dc, b.text.c_str(), int(at), &sz);
        if (pixels < 0) pixels = sz.cx;
        EXPECT_EQ(sz.cx, pixels) << "\"" << b.text << "\"";
    }
    ReleaseDC(kv::services::help_viewer_window(), dc);
    // Guards against a table with no preformatted rows, for which the loop would check nothing.
    EXPECT_GE(rows, 6);
    EXPECT_EQ(kv::services::help_viewer_topic(), 1u) << "Using Help opens on its topic";
    pump();
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(shown_window("Help - WINHELP.HLP"), std::string(keep) + "/help_using.png");
}

} // namespace
