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

// Every jump of the help file leads to one of its topics, the keyword index is one of them and makes
// each of its lines a jump, and the kept lines still fit when a long topic has its scroll bar.
TEST(HelpText, JumpsLeadToTopicsAndTheKeywordIndexIsMadeOfThem) {
    std::ifstream in(KV_HELP_SOURCE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    kv::services::HelpFile help = kv::services::parse_help(text.str());
    ASSERT_TRUE(help.has_keywords);
    ASSERT_TRUE(help.topics.count(help.keywords));
    std::size_t jumps = 0;
    for (const auto& [context, topic] : help.topics)
        for (const auto& b : topic.blocks)
            for (const auto& l : b.links) {
                ++jumps;
                EXPECT_TRUE(help.topics.count(l.context)) << "topic " << context << ": \"" << b.text << "\"";
                EXPECT_LE(l.start + l.length, b.text.size());
            }
    int rows = 0;
    for (const auto& b : help.topics.at(help.keywords).blocks)
        if (b.preformatted) {
            ++rows;
            EXPECT_FALSE(b.links.empty()) << "\"" << b.text << "\"";
            for (const auto& l : b.links)
                if (help.topics.count(l.context)) {
                    EXPECT_EQ(b.text.substr(l.start, l.length), help.topics.at(l.context).title)
                        << "an index entry names its topic by its title";
                }
        }
    EXPECT_GT(rows, 10);
    EXPECT_GT(jumps, std::size_t(rows));

    // Each topic in the viewer, whose page is narrower by the scroll bar when the topic is long.
    kv::display::use_headless();
    kv::user::reset();
    kv::user::init();
    std::string dos = std::string("Z:") + KV_HELP_SOURCE;
    for (auto& c : dos)
        if (c == '/') c = '\\';
    int barred = 0;
    for (const auto& [context, topic] : help.topics) {
        ASSERT_TRUE(WinHelp(nullptr, dos.c_str(), HELP_CONTEXT, context));
        ASSERT_EQ(kv::services::help_viewer_error(), "");
        auto view = kv::services::help_viewer_view();
        if (view.bar.right > view.bar.left) ++barred;
        const int page = view.page.right - view.page.left - 2 * 8;
        HWND viewer = kv::services::help_viewer_window();
        HDC dc = GetDC(viewer);
        SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        for (const auto& b : topic.blocks) {
            if (!b.preformatted) continue;
            RECT r{0, 0, page, 0};
            DrawText(dc, b.text.c_str(), static_cast<int>(b.text.size()), &r,
                     DT_CALCRECT | DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
            EXPECT_LE(r.right - r.left, page) << "topic " << context << ": \"" << b.text << "\"";
        }
        ReleaseDC(viewer, dc);
    }
    EXPECT_GT(barred, 0) << "the long topics have the scroll bar";
    WinHelp(nullptr, dos.c_str(), HELP_QUIT, 0);
    kv::user::reset();
}
