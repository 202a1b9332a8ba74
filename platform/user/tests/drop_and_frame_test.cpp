// Files dropped from the desktop, and the frame arithmetic a program sizes its window with.
#include "test_support.h"
#include "win/shellapi.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks file drops from the headless display up to the window procedure, and the window size
// computed for a wanted client area. For drops, a fixture maps a temporary directory as drive C,
// the test pushes a display event and pumps messages, and drop_proc copies the outcome into these
// globals for the test to compare. They persist between drops, so they are cleared before a result
// is expected to be empty again.
std::vector<std::string> g_dropped;
POINT g_point{-1, -1};
BOOL g_in_client = FALSE;

LRESULT drop_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        HDROP d = (HDROP)wp;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFile(d, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; i++) {
            char buf[300];
            DragQueryFile(d, i, buf, sizeof buf);
            g_dropped.push_back(buf);
        }
        g_in_client = DragQueryPoint(d, &g_point);
        // Releases the drop handle, so the names and the point have to be copied out before this
        // call.
        DragFinish(d);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

class DropEvent : public kvtest::UserTest {
  protected:
    std::string root;
    void SetUp() override {
        // mkdtemp replaces the X characters in place, which requires a writable array rather than
        // a pointer to a literal.
        char tmpl[] = "/tmp/kv_drop_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root + "/c/Données");
        std::ofstream(root + "/drives.ini") << "[drives]\nC=" << root << "/c, fixed\n";
        // The variable has to be in place before the platform is reset, and TearDown likewise
        // clears it before its own reset, so that later tests do not run with this drive map.
        setenv("KV_DRIVES_INI", (root + "/drives.ini").c_str(), 1);
        kv_reset_platform();
        kvtest::UserTest::SetUp();
        g_dropped.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = drop_proc;
        wc.lpszClassName = "DropTarget";
        RegisterClass(&wc);
    }
    void TearDown() override {
        kvtest::UserTest::TearDown();
        std::filesystem::remove_all(root);
        unsetenv("KV_DRIVES_INI");
        kv_reset_platform();
    }
    // Dispatches until the queue is empty and never blocks, so it returns at once if a drop
    // produced no message.
    void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
};

} // namespace

// The display's drop event reaches the window that accepts files as DOS paths in the ANSI set; a
// window that does not accept them gets nothing, and neither does a host file outside every drive.
TEST_F(DropEvent, DisplayEventBecomesWmDropFiles) {
    HWND w = CreateWindow("DropTarget", "Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    std::ofstream(root + "/c/Données/a b.txt") << "x";
    auto drop = [&](const std::string& host) {
        kv::display::Event e;
        e.type = kv::display::EventType::DropFile;
        // Leaves the id listed last in e.window, which is the target as long as the test has a
        // single window.
        for (auto id : kv::display::headless::windows()) e.window = id;
        e.x = 50;
        e.y = 60;
        e.text = host;
        kv::display::headless::push_event(e);
        pump();
    };
    drop(root + "/c/Données/a b.txt");
    EXPECT_TRUE(g_dropped.empty()) << "no DragAcceptFiles yet";
    DragAcceptFiles(w, TRUE);
    drop(root + "/c/Données/a b.txt");
    ASSERT_EQ(g_dropped.size(), 1u);
    // \xe9 is the single ANSI byte for the accented letter. The literal is split after it because
    // the following "e" would otherwise be read as another hex digit.
    EXPECT_EQ(g_dropped[0], "C:\\Donn\xe9" "es\\a b.txt");
    EXPECT_TRUE(g_in_client);
    POINT client{0, 0};
    ClientToScreen(w, &client);
    RECT wr;
    GetWindowRect(w, &wr);
    // The event counts from the outer corner of the window, the reported point from the client
    // area. With the window at 10 and the client area starting at 14, 50 becomes 10 + 50 - 14 =
    // 46.
    EXPECT_EQ(g_point.x, wr.left + 50 - client.x);
    EXPECT_EQ(g_point.y, wr.top + 60 - client.y);
    g_dropped.clear();
    drop("/nowhere/on/no/drive.txt");
    EXPECT_TRUE(g_dropped.empty());
}

// A window made with the size AdjustWindowRect gives for a client area gets that client area, menu bar
// included.
using WindowFrame = kvtest::UserTest;
TEST_F(WindowFrame, AdjustWindowRectMatchesTheFrameDrawn) {
    const DWORD styles[] = {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_OVERLAPPEDWINDOW,
                            WS_POPUP | WS_BORDER};
    for (DWORD style : styles)
        for (BOOL with_menu : {FALSE, TRUE}) {
            RECT r{0, 0, 300, 200};
            AdjustWindowRect(&r, style, with_menu);
            HMENU menu = nullptr;
            if (with_menu) {
                menu = CreateMenu();
                AppendMenu(menu, 0, 1, "&File");
            }
            // AdjustWindowRect grows the rectangle outwards, so left and top turn negative and the
            // window size is the difference of the edges, not right and bottom alone.
            HWND w = CreateWindow("STATIC", "", style, 0, 0, r.right - r.left, r.bottom - r.top, nullptr, menu,
                                  nullptr, nullptr);
            ASSERT_TRUE(w);
            RECT c;
            GetClientRect(w, &c);
            EXPECT_EQ(c.right, 300) << std::hex << style << " menu " << with_menu;
            EXPECT_EQ(c.bottom, 200) << std::hex << style << " menu " << with_menu;
            DestroyWindow(w);
        }
}
