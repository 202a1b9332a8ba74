/*
 * Runs a Console on the headless display and checks its lines, title, pixels, scrolling and the
 * redirection of standard output into it. The fixture selects that display before a test builds
 * its Console. Input reaches the window as events, which a test queues first and the console takes
 * up later in pump or run_until_closed. The last test needs no window and checks only the title
 * made from KV_PROGRAM.
 */
#include "display/headless/headless.h"
#include "services/console.h"
#include "platform/testing/drive_map.h"
#include "win/keys.h"
#include "win/services.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace hl = kv::display::headless;
using kv::display::Event;
using kv::display::EventType;
using kv::services::Console;

namespace {

struct ConsoleTest : ::testing::Test {
    // The comma expression selects the headless backend before backend() is asked for one. As a
    // member initializer it runs before SetUp, anew for each test.
    kv::display::Backend& be = (kv::display::use_headless(), kv::display::backend());
    void SetUp() override { hl::clear_events(); }
};

TEST_F(ConsoleTest, TerminalControlsShapeTheLines) {
    Console c(be, "C:\\KV\\DESPROBE.EXE");
    // The tab fills up to column 8, so "ab" is followed by six blanks. \r goes back to column 0,
    // where Q replaces x. Each \b only moves left: after "back" two of them reach the c, Z
    // replaces it and the k stays.
    const char text[] = "ab\tc\nxyz\rQ\nback\b\bZ\n";
    c.write(text, sizeof text - 1);
    ASSERT_EQ(c.lines().size(), 4u);
    EXPECT_EQ(c.lines()[0], "ab      c");
    EXPECT_EQ(c.lines()[1], "Qyz");
    EXPECT_EQ(c.lines()[2], "baZk");
    EXPECT_EQ(c.lines()[3], "");
    std::string longline(85, 'x');
    c.write(longline.data(), longline.size());
    EXPECT_EQ(c.lines()[3].size(), 80u);
    EXPECT_EQ(c.lines()[4], "xxxxx") << "wraps at the window's width";
}

TEST_F(ConsoleTest, TitleTurnsInactiveAndOnlyThenClosing) {
    Console c(be, "C:\\KV\\DESPROBE.EXE");
    hl::WindowInfo info;
    ASSERT_TRUE(hl::window_info(c.window(), info));
    EXPECT_EQ(info.title, "C:\\KV\\DESPROBE.EXE");
    EXPECT_TRUE(info.shown);
    Event close;
    close.type = EventType::Close;
    close.window = c.window();
    hl::push_event(close);
    EXPECT_TRUE(c.pump()) << "the window does not close while the program runs";
    c.set_inactive();
    ASSERT_TRUE(hl::window_info(c.window(), info));
    EXPECT_EQ(info.title, "(Inactive C:\\KV\\DESPROBE.EXE)");
    Event altf4;
    altf4.type = EventType::KeyDown;
    altf4.window = c.window();
    altf4.key = VK_F4;
    altf4.mods = kv::display::MOD_ALT;
    // The key is queued before run_until_closed, as nothing else in this test could send it once
    // that call waits.
    hl::push_event(altf4);
    c.run_until_closed();
    EXPECT_TRUE(c.closed());
}

TEST_F(ConsoleTest, TextIsDrawnInTheClientRows) {
    Console c(be, "T");
    c.write("0a202020544f2059\n", 17);
    c.repaint();
    auto s = hl::window_pixels(c.window());
    int top = Console::k_frame + c.caption_height();
    int dark_row0 = 0, dark_row3 = 0;
    // One scan covers two strips: the first text row and the one 3 * 17 = 51 pixels lower, to
    // which nothing was written.
    for (int y = top; y < top + 14; ++y)
        for (int x = Console::k_frame; x < s.width - Console::k_frame; ++x) {
            if (s.pixels[y * s.stride + x] == 0) ++dark_row0;
            if (s.pixels[(y + 3 * 17) * s.stride + x] == 0) ++dark_row3;
        }
    EXPECT_GT(dark_row0, 40) << "16 characters of text";
    EXPECT_EQ(dark_row3, 0);
    // The caption is the active caption colour.
    EXPECT_EQ(s.pixels[(Console::k_frame + 2) * s.stride + s.width / 2 + 150], 0x000080u);
    char tmpl[] = "/tmp/kv_console_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string png = std::string(tmpl) + "/console.png";
    EXPECT_TRUE(hl::write_png(c.window(), png));
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(c.window(), std::string(keep) + "/console.png");
    std::remove(png.c_str());
    rmdir(tmpl);
}

TEST_F(ConsoleTest, StdoutGoesToTheWindowWhileRedirected) {
    Console c(be, "T");
    {
        // The block ends r's life before the lines are read, since "tail" has no newline to push
        // it out earlier.
        kv::services::StdoutRedirect r(c);
        std::printf("ECB %02x -> %s\n", 10, "x");
        std::fputs("tail", stdout);
    }
    ASSERT_GE(c.lines().size(), 2u);
    EXPECT_EQ(c.lines()[0], "ECB 0a -> x");
    EXPECT_EQ(c.lines()[1], "tail") << "flushed when the redirection ends";
}

TEST_F(ConsoleTest, ScrollingBackAndForth) {
    Console c(be, "T", 20, 5);
    for (int i = 0; i < 12; ++i) {
        char line[16];
        int n = std::snprintf(line, sizeof line, "line %d\n", i);
        c.write(line, std::size_t(n));
    }
    EXPECT_EQ(c.top_line(), 13 - 5);
    Event up;
    up.type = EventType::KeyDown;
    up.window = c.window();
    up.key = VK_PRIOR;
    hl::push_event(up);
    c.pump();
    // Page Up moves one row less than the window's height, here 4, so one row stays in view.
    EXPECT_EQ(c.top_line(), 13 - 5 - 4);
    c.write("more\n", 5);
    EXPECT_EQ(c.top_line(), 14 - 5) << "new output scrolls to the end";
}

int probe_main() {
    return 42;
}

TEST_F(ConsoleTest, HeadlessConsoleMainLeavesStdoutAlone) {
    auto before = hl::windows().size();
    EXPECT_EQ(kv_console_main(probe_main, "C:\\X.EXE"), 42);
    EXPECT_EQ(hl::windows().size(), before) << "no window without a display";
}

// The text window's title names the program whether or not its file lies on a mapped drive (a program
// installed outside every drive has no DOS name).
TEST(ConsoleTitle, NamesTheProgramOnAndOffTheDriveMap) {
    DriveMap map("C");
    struct Case {
        std::string host;
        std::string title;
    } cases[] = {
        {map.host("C:\\KV") + "/DESPROBE.EXE", "C:\\KV\\DESPROBE.EXE"},
        {"/opt/elsewhere/bin/desprobe", "/opt/elsewhere/bin/desprobe"},
    };
    // Only the first case's file is created. The second path lies off the drive, and its title is
    // the host path unchanged.
    std::filesystem::create_directories(map.host("C:\\KV"));
    std::ofstream(map.host("C:\\KV") + "/DESPROBE.EXE") << "x";
    for (const auto& c : cases) {
        setenv("KV_PROGRAM", c.host.c_str(), 1);
        EXPECT_EQ(kv::services::program_title(), c.title) << c.host;
    }
    unsetenv("KV_PROGRAM");
}

} // namespace
