// The help file's text as the viewer shows it: preformatted lines are not wrapped, so each must fit the
// page of a viewer at its opening size, or its end is cut off at the window's edge.
#include "display/display.h"
#include "services/help_file.h"
#include "services/winhelp.h"
#include "win/services.h"
#include "win/user.h"
#include "win/windows.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

TEST(HelpText, PreformattedLinesFitTheViewersPage) {
    kv::display::use_headless();
    kv::user::reset();
    kv::user::init();
    WinHelp(nullptr, "C:\\NOWHERE\\NONE.HLP", HELP_CONTEXT, 1); // any file: only the window is wanted
    HWND viewer = kv::services::help_viewer_window();
    ASSERT_NE(viewer, nullptr);
    RECT client;
    GetClientRect(viewer, &client);
    const int page = client.right - client.left - 2 * 8; // the viewer's margins
    std::ifstream in(KV_HELP_SOURCE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    kv::services::HelpFile help = kv::services::parse_help(text.str());
    ASSERT_FALSE(help.topics.empty());
    HDC dc = GetDC(viewer);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    int lines = 0;
    for (const auto& [context, topic] : help.topics)
        for (const auto& b : topic.blocks) {
            if (!b.preformatted) continue;
            ++lines;
            RECT r{0, 0, page, 0};
            DrawText(dc, b.text.c_str(), static_cast<int>(b.text.size()), &r,
                     DT_CALCRECT | DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
            EXPECT_LE(r.right - r.left, page) << "topic " << context << ": \"" << b.text << "\"";
        }
    ReleaseDC(viewer, dc);
    EXPECT_GT(lines, 0);
    WinHelp(nullptr, "C:\\NOWHERE\\NONE.HLP", HELP_QUIT, 0);
    kv::user::reset();
}
