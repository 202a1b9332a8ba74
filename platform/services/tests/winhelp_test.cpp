/*
 * Drives WinHelp on a headless display and checks the viewer from two sides: its own report of
 * window, topic and error, and the windows the display shows. The fixture gives a test a temporary
 * folder with its own copy of the sample help file and points the configuration there. The
 * viewer's state belongs to the process and outlives a test, so teardown has to quit it. There is
 * no message loop, so tests pump the queue by hand or send keys straight to the window.
 */
#include "display/headless/headless.h"
#include "services/winhelp.h"
#include "win/kernel.h"
#include "win/keys.h"
#include "win/services.h"
#include "win/user.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>


namespace hl = kv::display::headless;
namespace fs = std::filesystem;

namespace {

struct WinHelpTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // Comes before the skip below because gtest runs TearDown after a skipped SetUp too, and
        // TearDown calls WinHelp.
        kv::display::use_headless();
        const char* src = std::getenv("KV_SOURCE_DIR");
        if (!src) GTEST_SKIP() << "KV_SOURCE_DIR not set";
        char tmpl[] = "/tmp/kv_help_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Set before the reset, so that what the platform looks up from then on is in this test's
        // folder.
        setenv("KV_CONFIG_DIR", (dir / "config").c_str(), 1);
        kv::reset_platform();
        // A copy, so that a test can delete the help file without touching the source tree.
        fs::copy_file(fs::path(src) / "platform/services/tests/sample.hlp", dir / "SAMPLE.HLP");
    }
    void TearDown() override {
        WinHelp(nullptr, nullptr, HELP_QUIT, 0);
        // dir is still empty when SetUp skipped or could not make the folder.
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Z: is the host root by default.
    std::string dos(const fs::path& p) {
        // For example /tmp/kv_help_a/SAMPLE.HLP becomes Z:\tmp\kv_help_a\SAMPLE.HLP.
        std::string s = "Z:" + p.string();
        for (auto& c : s)
            if (c == '/') c = '\\';
        return s;
    }
    // Asks the display and not the window manager, so a hit means that the window reached the
    // screen. 0 stands for no such window.
    kv::display::WindowId shown_window(const std::string& title) {
        for (auto id : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(id, info) && info.shown && info.title == title) return id;
        }
        return 0;
    }
    // Handles what is queued and returns when the queue is empty, where GetMessage would wait.
    void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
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
    // Pictures are kept for a person to look at when the variable names a folder. The test does
    // not depend on them.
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
    // Destroys the window without HELP_QUIT, so the viewer learns of it through WM_DESTROY alone.
    kv::user::reset();
    EXPECT_FALSE(IsWindow(first));

    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    pump();
    HWND again = kv::services::help_viewer_window();
    ASSERT_TRUE(IsWindow(again));
    EXPECT_TRUE(IsWindowVisible(again));
    EXPECT_NE(shown_window("Help - SAMPLE.HLP"), 0u);
    EXPECT_EQ(kv::services::help_viewer_topic(), 120u);
    EXPECT_EQ(kv::services::help_viewer_error(), "");

    kv::user::reset();
    // With the file gone, a viewer that still held the earlier text would show topic 120 without
    // an error. The request is otherwise the same as the last one.
    fs::remove(dir / "SAMPLE.HLP");
    // WinHelp succeeds even so: a file that cannot be read is reported inside the window, not by
    // the return value.
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    EXPECT_EQ(kv::services::help_viewer_error(), "Cannot open the help file " + file + ".");
}

TEST_F(WinHelpTest, MissingFileAndUnknownTopicAreReportedInTheWindow) {
    std::string missing = dos(dir / "NOPE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, missing.c_str(), HELP_CONTEXT, 120));
    pump();
    EXPECT_EQ(kv::services::help_viewer_error(), "Cannot open the help file " + missing + ".");
    EXPECT_TRUE(IsWindowVisible(kv::services::help_viewer_window()));
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        hl::write_png(shown_window("Help - NOPE.HLP"), std::string(keep) + "/help_missing.png");
    std::string file = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 999));
    // A part of the message is enough here, as the rest names the temporary path.
    EXPECT_NE(kv::services::help_viewer_error().find("There is no topic 999"), std::string::npos);
    // Same file, known topic: the error of the request before must not stay.
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    EXPECT_EQ(kv::services::help_viewer_error(), "");
    // The platform's own help on help is there even without a file.
    ASSERT_TRUE(WinHelp(nullptr, "C:\\WINDOWS\\WINHELP.HLP", HELP_INDEX, 0));
    EXPECT_EQ(kv::services::help_viewer_error(), "");
}

TEST_F(WinHelpTest, KeysGoBackShowContentsAndClose) {
    std::string file = dos(dir / "SAMPLE.HLP");
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117));
    // The second topic puts 117 on the history. The first request added nothing, because the
    // window was not yet visible.
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 120));
    HWND v = kv::services::help_viewer_window();
    // SendMessage runs the window procedure before it returns, so the topic can be checked without
    // pumping.
    SendMessage(v, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(kv::services::help_viewer_topic(), 117u) << "Backspace: the topic before";
    SendMessage(v, WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(kv::services::help_viewer_topic(), 0xFFFFFFFFu) << "C: the contents page";
    SendMessage(v, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(v));
    // Escape destroys the window, and WM_DESTROY clears the stored handle.
    EXPECT_EQ(kv::services::help_viewer_window(), nullptr);
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 117)) << "a new viewer after Escape";
    EXPECT_TRUE(IsWindow(kv::services::help_viewer_window()));
}

} // namespace
