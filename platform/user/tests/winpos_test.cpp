// Minimising and restoring a top-level window: the minimise box iconifies the host window, and the
// window follows the host when the window manager iconifies or restores it.
#include "test_support.h"

using namespace kvtest;
namespace hl = kv::display::headless;

namespace {

std::vector<WPARAM> g_sizes; // WM_SIZE kinds seen

LRESULT SIZEPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE) g_sizes.push_back(wp);
    return DefWindowProc(h, msg, wp, lp);
}

struct Minimise : UserTest {
    HWND main = nullptr;
    kv::display::WindowId id = 0;
    void SetUp() override {
        UserTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = SIZEPROC;
        wc.lpszClassName = "SizeMain";
        RegisterClass(&wc);
        main = CreateWindow("SizeMain", "Iconify me", WS_OVERLAPPEDWINDOW, 50, 40, 300, 200, nullptr, nullptr,
                            test_instance(), nullptr);
        ShowWindow(main, SW_SHOW);
        pump();
        for (auto w : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(w, info) && info.title == "Iconify me") id = w;
        }
        g_sizes.clear();
    }
    void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    bool host_minimized() {
        hl::WindowInfo info;
        return hl::window_info(id, info) && info.minimized;
    }
};

TEST_F(Minimise, MinimiseBoxIconifiesTheHostWindowAndRestoreBringsItBack) {
    ASSERT_NE(id, 0u);
    RECT r;
    GetWindowRect(main, &r);
    // The minimise box is left of the maximise box at the caption's right end.
    int cap = GetSystemMetrics(SM_CYCAPTION);
    POINT box{r.right - 4 - cap - cap / 2 - 1, r.top + 4 + cap / 2};
    ASSERT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(box.x, box.y)), HTMINBUTTON);
    SendMessage(main, WM_NCLBUTTONDOWN, HTMINBUTTON, MAKELPARAM(box.x, box.y));
    pump();
    EXPECT_TRUE(IsIconic(main));
    EXPECT_TRUE(host_minimized()) << "the host window is iconified";
    EXPECT_EQ(g_sizes, std::vector<WPARAM>{SIZE_MINIMIZED}) << "told once, also after the host's report";
    ShowWindow(main, SW_RESTORE);
    pump();
    EXPECT_FALSE(IsIconic(main));
    EXPECT_FALSE(host_minimized());
    EXPECT_EQ(g_sizes, (std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_RESTORED}));
}

TEST_F(Minimise, WindowFollowsTheWindowManager) {
    // The user iconifies the window from the desktop's own controls, then restores it from the task bar.
    kv::display::Event ev;
    ev.type = kv::display::EventType::Minimized;
    ev.window = id;
    hl::push_event(ev);
    pump();
    EXPECT_TRUE(IsIconic(main));
    ev.type = kv::display::EventType::Restored;
    hl::push_event(ev);
    pump();
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(g_sizes, (std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_RESTORED}));
}

} // namespace
