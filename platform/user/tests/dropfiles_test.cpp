// Files dropped from the desktop: the back-end's one-event-per-file drops reach the window as one
// WM_DROPFILES with DOS names, and a window behind a modal dialog takes none.
#include "display/headless/headless.h"
#include "platform/testing/drive_fixture.h"
#include "win/shellapi.h"
#include "win/styles.h"

namespace hl = kv::display::headless;

namespace {

// Feeds file-drop events into the headless display and checks what the window's procedure receives
// from them. drop() queues one event per file, pump() dispatches the queue, and DROPPROC unpacks
// the resulting message into g_drops and g_point, which the tests then read. One entry in g_drops
// stands for one message, so its size counts messages and not files. SetUp has to find the
// window's display id first, since drop() addresses the window by it.
std::vector<std::vector<std::string>> g_drops;
// Keeps the latest drop's point and is not cleared by SetUp, so read it only after a drop has been
// recorded.
POINT g_point{};

LRESULT DROPPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        HDROP d = reinterpret_cast<HDROP>(wp);
        std::vector<std::string> names;
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFile(d, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char b[260];
            DragQueryFile(d, i, b, sizeof b);
            names.push_back(b);
        }
        // The point must be read before DragFinish, which releases the drop handle.
        DragQueryPoint(d, &g_point);
        DragFinish(d);
        g_drops.push_back(names);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

class DropFiles : public DriveFixture {
  protected:
    HWND main = nullptr;
    kv::display::WindowId id = 0;
    void SetUp() override {
        DriveFixture::SetUp();
        kv::display::use_headless();
        kv::user::reset();
        kv::user::init();
        g_drops.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = DROPPROC;
        wc.lpszClassName = "DropMain";
        RegisterClass(&wc);
        main = CreateWindow("DropMain", "Drop here", WS_OVERLAPPEDWINDOW, 40, 30, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
        ShowWindow(main, SW_SHOW);
        DragAcceptFiles(main, TRUE);
        pump();
        for (auto w : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(w, info) && info.title == "Drop here") id = w;
        }
    }
    void TearDown() override {
        kv::user::reset();
        DriveFixture::TearDown();
    }
    void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    // x and y count from the window's outer corner, frame and caption included, and host is a path
    // on the host system, not a DOS name.
    void drop(const std::string& host, int x, int y) {
        kv::display::Event ev;
        ev.type = kv::display::EventType::DropFile;
        ev.window = id;
        ev.x = x;
        ev.y = y;
        ev.text = host;
        hl::push_event(ev);
    }
};

TEST_F(DropFiles, FilesOfOneDropArriveTogetherAsDosNames) {
    make_file(c + "/report.txt");
    make_dir(c + "/Letters");
    make_file(c + "/Letters/to my bank.txt");
    // The point in the whole window: inside the client area, 20 pixels in from its corner.
    POINT o{0, 0};
    ClientToScreen(main, &o);
    RECT wr;
    GetWindowRect(main, &wr);
    // cx and cy are the thickness of frame and caption, so a drop at (cx + 20, cy + 25) must come
    // back as client point (20, 25).
    int cx = o.x - wr.left, cy = o.y - wr.top;
    drop(c + "/report.txt", cx + 20, cy + 25);
    drop(c + "/Letters/to my bank.txt", cx + 20, cy + 25);
    // Both events are already queued when this single pump starts, so the second is waiting while
    // the first is handled.
    pump();
    ASSERT_EQ(g_drops.size(), 1u) << "one message for the drop";
    EXPECT_EQ(g_drops[0], (std::vector<std::string>{"C:\\report.txt", "C:\\Letters\\to my bank.txt"}));
    EXPECT_EQ(g_point.x, 20);
    EXPECT_EQ(g_point.y, 25);
    // A file on no drive is left out; a drop of only such files sends nothing.
    drop("/proc/version", cx + 5, cy + 5);
    pump();
    // Still the one message from the first drop.
    EXPECT_EQ(g_drops.size(), 1u);
}

TEST_F(DropFiles, WindowBehindAModalDialogTakesNoFiles) {
    make_file(c + "/report.txt");
    // Disabling the window stands in for the dialog, as a modal dialog disables its owner.
    EnableWindow(main, FALSE);
    // The beep count is compared with this earlier value, so beeps from before the drop do not
    // matter.
    unsigned beeps = hl::beeps();
    drop(c + "/report.txt", 30, 60);
    pump();
    EXPECT_TRUE(g_drops.empty());
    EXPECT_GT(hl::beeps(), beeps);
}

} // namespace
