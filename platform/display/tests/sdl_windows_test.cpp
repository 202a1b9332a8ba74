// Windows of the window layer on a real (virtual) X display through the SDL back-end: the menu
// bar's drop-downs and the system menu open and choose by mouse and by keyboard.
#include "display/display.h"
#include "display/headless/headless.h"
#include "win/keys.h"
#include "win/styles.h"
#include "win/input_grab.h"
#include "win/windows.h"
#include "xvfb.h"
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::pair<UINT, WPARAM>> g_commands; // WM_COMMAND and WM_SYSCOMMAND seen
bool g_menu_was_open = false;
int g_moves = 0;      // WM_MOVE seen
POINT g_last_move{};  // and where the last one put the window (screen pixels of a top-level window)

LRESULT TRYPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        g_commands.push_back({msg, wp});
        return 0;
    }
    if (msg == WM_SYSCOMMAND) g_commands.push_back({msg, wp & 0xFFF0});
    // Keys as keys, whichever form they came in (with or without a focus window).
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) g_commands.push_back({WM_KEYDOWN, wp});
    if (msg == WM_ENTERIDLE && wp == MSGF_MENU) g_menu_was_open = true;
    if (msg == WM_MOVE) {
        ++g_moves;
        g_last_move = POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
    }
    return DefWindowProc(h, msg, wp, lp);
}

std::uint32_t g_watchdog = 0;
HWND g_main = nullptr;
void WATCHDOG(HWND, UINT, UINT, DWORD) {
    if (kv::display::backend().now_ms() < g_watchdog) return;
    PostMessage(g_main, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessage(g_main, WM_KEYDOWN, VK_ESCAPE, 0);
}

class SdlWindowsBase : public ::testing::Test {
  protected:
    std::unique_ptr<PrivateXServer> x;
    HWND main = nullptr;
    std::string dir;

    pid_t wm = -1;
    // Tests that need a window manager (iconify and restore) say so before SetUp.
    virtual bool wants_window_manager() const { return false; }

    void SetUp() override {
        if (!have("Xvfb") || !have("xdotool") || !have("import"))
            GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
        if (wants_window_manager() && !have("openbox")) GTEST_SKIP() << "openbox missing";
        x = std::make_unique<PrivateXServer>();
        ASSERT_FALSE(x->display.empty()) << "Xvfb did not start";
        if (wants_window_manager()) {
            wm = fork();
            if (wm == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                setenv("DISPLAY", x->display.c_str(), 1);
                freopen("/dev/null", "w", stderr);
                execlp("openbox", "openbox", static_cast<char*>(nullptr));
                _exit(127);
            }
            // Until it has taken the screen.
            int i = 0;
            for (; i < 400 && x->run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") != 0; ++i)
                usleep(50000);
            ASSERT_LT(i, 400) << "openbox did not take the screen";
            usleep(500000); // and has settled
        }
        // SDL waits for the X server without a limit when a window is shown: a server that stops
        // answering ends the test rather than the suite.
        alarm(180);
        setenv("DISPLAY", x->display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("KV_HEADLESS");
        if (kv::display::backend().is_headless()) GTEST_SKIP() << "this process chose the headless back-end";
        char tmpl[] = "/tmp/kv_sdlwin_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        kv::user::init();
        WNDCLASS wc{};
        wc.lpfnWndProc = TRYPROC;
        wc.lpszClassName = "TryMain";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 101, "&Open");
        AppendMenu(file, MF_STRING, 102, "&Save");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING, 103, "E&xit");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        main = CreateWindow("TryMain", "Try", WS_OVERLAPPEDWINDOW, 100, 100, 320, 200, nullptr, bar, nullptr,
                            nullptr);
        ASSERT_NE(main, nullptr);
        g_main = main;
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
        g_commands.clear();
        g_menu_was_open = false;
        pump_for(300);
    }
    void TearDown() override {
        alarm(0);
        if (main && IsWindow(main)) DestroyWindow(main);
        if (x && !x->display.empty()) {
            kv::user::reset();
            kv::display::shut_down();
        }
        if (wm > 0) {
            kill(wm, SIGTERM);
            int st;
            waitpid(wm, &st, 0);
        }
        if (!dir.empty()) {
            if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
                for (auto& e : std::filesystem::directory_iterator(dir))
                    std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / e.path().filename(),
                                               std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove_all(dir);
        }
    }

    // Runs the message loop for ms milliseconds (menus run their own loops inside it).
    void pump_for(int ms) {
        UINT_PTR t = SetTimer(nullptr, 0, UINT(ms), nullptr);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == t) break;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        KillTimer(nullptr, t);
    }
    // Runs a script of xdotool and import commands beside the message loop, until it ends.
    void drive(const std::string& script, int ms = 8000) {
        std::atomic<bool> done{false};
        // A menu left open when the script has ended is closed, so that a failure cannot hang the test.
        g_watchdog = kv::display::backend().now_ms() + std::uint32_t(ms) + 3000;
        UINT_PTR dog = SetTimer(nullptr, 0, 500, WATCHDOG);
        std::thread th([&] {
            x->run(script);
            done = true;
        });
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done && std::chrono::steady_clock::now() < end)
            pump_for(50);
        th.join();
        pump_for(200);
        KillTimer(nullptr, dog);
    }
    bool got(UINT msg, WPARAM id) const {
        for (auto& c : g_commands)
            if (c.first == msg && c.second == id) return true;
        return false;
    }
    // The pixel at screen x, y of a screenshot.
    std::uint32_t at(const std::string& shot, int sx, int sy) {
        int w = 0, h = 0;
        std::vector<std::uint32_t> px;
        if (!kv::display::headless::read_png(dir + "/" + shot, w, h, px) || sx >= w || sy >= h) return 0xFFFFFFFF;
        return px[std::size_t(sy) * w + sx];
    }
    POINT menu_bar_point() {
        POINT c{0, 0};
        ClientToScreen(main, &c);
        return POINT{c.x + 14, c.y - GetSystemMetrics(SM_CYMENU) / 2};
    }
    POINT system_box_point() {
        RECT r;
        GetWindowRect(main, &r);
        return POINT{r.left + 4 + GetSystemMetrics(SM_CYCAPTION) / 2, r.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    std::string at_cmd(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
};

// Each menu test runs on a bare X server (no window manager: SDL focuses what it shows) and under a
// window manager, as on a desktop.
class SdlWindows : public SdlWindowsBase, public ::testing::WithParamInterface<bool> {
  protected:
    bool wants_window_manager() const override { return GetParam(); }
};

TEST_P(SdlWindows, MenuBarDropDownByMouse) {
    POINT p = menu_bar_point();
    int item_y = p.y + GetSystemMetrics(SM_CYMENU) / 2 + 2 + GetSystemMetrics(SM_CYMENU) / 2 + 1;
    std::string cmd = "xdotool mousemove " + at_cmd(p) + " sleep 0.3 click 1 sleep 0.4 mousemove " +
                      std::to_string(p.x + 10) + " " + std::to_string(item_y) + " sleep 0.6; import -window root " +
                      dir + "/menu_mouse.png; xdotool click 1";
    drive(cmd);
    EXPECT_TRUE(g_menu_was_open);
    EXPECT_EQ(at("menu_mouse.png", p.x + 20, item_y), 0x000080u) << "the first item is highlighted under the pointer";
    EXPECT_TRUE(got(WM_COMMAND, 101)) << "Open chosen";
}

TEST_P(SdlWindows, MenuBarDropDownByKeyboard) {
    POINT p = menu_bar_point();
    std::string cmd = "xdotool mousemove " + at_cmd(p) + " sleep 0.3 key alt+f sleep 0.6; import -window root " + dir +
                      "/menu_keys.png; xdotool key Down sleep 0.2 key Return";
    drive(cmd);
    EXPECT_TRUE(g_menu_was_open);
    EXPECT_TRUE(got(WM_COMMAND, 102)) << "Save chosen with the arrow key and Enter";
}

TEST_P(SdlWindows, SystemMenuByMouseAndByKeyboard) {
    POINT s = system_box_point();
    std::string cmd = "xdotool mousemove " + at_cmd(s) + " sleep 0.3 click 1 sleep 0.6; import -window root " + dir +
                      "/sysmenu_mouse.png; xdotool key Escape sleep 0.3 key Escape sleep 0.3";
    drive(cmd);
    EXPECT_TRUE(g_menu_was_open) << "the system menu opens from the system box";
    // A window manager keeps Alt+Space for its own window menu (openbox does): only on a bare server
    // does the key reach the program.
    if (GetParam()) return;
    g_menu_was_open = false;
    cmd = "xdotool mousemove " + at_cmd(s) + " sleep 0.2 key alt+space sleep 0.6; import -window root " + dir +
          "/sysmenu_keys.png; xdotool key n";
    drive(cmd);
    EXPECT_TRUE(g_menu_was_open) << "Alt+Space opens it";
    EXPECT_TRUE(got(WM_SYSCOMMAND, SC_MINIMIZE)) << "Mi&nimize chosen by its mnemonic";
}

// A COLORREF as a screenshot's pixel.
std::uint32_t as_pixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Where the X server has the host window: its top-left corner in screen pixels.
POINT host_origin(const PrivateXServer& x, const std::string& dir) {
    std::string out = dir + "/geometry.txt";
    x.run("xdotool search --name '^Try$' getwindowgeometry --shell > " + out + " 2>/dev/null");
    int px = -1, py = -1;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "X=%d", &px);
            std::sscanf(line, "Y=%d", &py);
        }
        std::fclose(f);
    }
    return POINT{px, py};
}

TEST_P(SdlWindows, CaptionDragMovesTheWindowAndItsHostWindow) {
    RECT before;
    GetWindowRect(main, &before);
    POINT grip{(before.left + before.right) / 2, before.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
    g_moves = 0;
    // The pointer goes in several steps, as a hand drags, and comes to rest 150 right, 90 down.
    std::string cmd = "xdotool mousemove " + at_cmd(grip) + " sleep 0.3 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 6; ++i)
        cmd += " mousemove " + at_cmd(POINT{grip.x + 25 * i, grip.y + 15 * i}) + " sleep 0.1";
    cmd += " sleep 0.3 mouseup 1 sleep 0.5";
    drive(cmd);
    RECT after;
    GetWindowRect(main, &after);
    EXPECT_EQ(after.left - before.left, 150);
    EXPECT_EQ(after.top - before.top, 90);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "moved, not sized";
    EXPECT_GT(g_moves, 0) << "the program heard of the move";
    EXPECT_EQ(g_last_move.x, after.left);
    EXPECT_EQ(g_last_move.y, after.top);
    POINT host = host_origin(*x, dir);
    EXPECT_EQ(host.x, after.left) << "the host window is where the layer thinks it is";
    EXPECT_EQ(host.y, after.top);
    // The window works at its new place: its system box opens the system menu.
    g_menu_was_open = false;
    POINT s = system_box_point();
    drive("xdotool mousemove " + at_cmd(s) + " sleep 0.3 click 1 sleep 0.5 key Escape sleep 0.3 key Escape");
    EXPECT_TRUE(g_menu_was_open);
}

// Where the X server has the host window and how big it is.
RECT host_rect(const PrivateXServer& x, const std::string& dir) {
    std::string out = dir + "/size.txt";
    x.run("xdotool search --name '^Try$' getwindowgeometry --shell > " + out + " 2>/dev/null");
    int px = -1, py = -1, w = -1, h = -1;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "X=%d", &px);
            std::sscanf(line, "Y=%d", &py);
            std::sscanf(line, "WIDTH=%d", &w);
            std::sscanf(line, "HEIGHT=%d", &h);
        }
        std::fclose(f);
    }
    return RECT{px, py, px + w, py + h};
}

// The sizing frame's corner follows the pointer, and the maximise box fills the screen and gives the
// size back; the host window keeps up each time.
TEST_P(SdlWindows, CornerDragAndMaximiseBoxResizeTheHostWindow) {
    RECT before;
    GetWindowRect(main, &before);
    POINT corner{before.right - 2, before.bottom - 2};
    ASSERT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    std::string cmd = "xdotool mousemove " + at_cmd(corner) + " sleep 0.3 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 4; ++i)
        cmd += " mousemove " + at_cmd(POINT{corner.x + 30 * i, corner.y + 20 * i}) + " sleep 0.1";
    cmd += " sleep 0.3 mouseup 1 sleep 0.5";
    drive(cmd);
    RECT sized;
    GetWindowRect(main, &sized);
    EXPECT_EQ(sized.left, before.left);
    EXPECT_EQ(sized.top, before.top);
    EXPECT_EQ(sized.right - before.right, 120);
    EXPECT_EQ(sized.bottom - before.bottom, 80);
    RECT host = host_rect(*x, dir);
    EXPECT_EQ(host.right - host.left, sized.right - sized.left);
    EXPECT_EQ(host.bottom - host.top, sized.bottom - sized.top);

    int cap = GetSystemMetrics(SM_CYCAPTION);
    POINT box{sized.right - 4 - cap / 2, sized.top + 4 + cap / 2};
    ASSERT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(box.x, box.y)), HTMAXBUTTON);
    drive("xdotool mousemove " + at_cmd(box) + " sleep 0.3 click 1 sleep 0.8");
    EXPECT_TRUE(IsZoomed(main));
    RECT zoomed;
    GetWindowRect(main, &zoomed);
    host = host_rect(*x, dir);
    EXPECT_EQ(host.right - host.left, GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(host.bottom - host.top, GetSystemMetrics(SM_CYSCREEN) + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(host.left, zoomed.left);
    EXPECT_EQ(host.top, zoomed.top);

    POINT restore{zoomed.right - 4 - cap / 2, zoomed.top + 4 + cap / 2};
    drive("xdotool mousemove " + at_cmd(restore) + " sleep 0.3 click 1 sleep 0.8");
    EXPECT_FALSE(IsZoomed(main));
    RECT back;
    GetWindowRect(main, &back);
    EXPECT_TRUE(EqualRect(&back, &sized));
    host = host_rect(*x, dir);
    EXPECT_EQ(host.left, sized.left);
    EXPECT_EQ(host.right - host.left, sized.right - sized.left);
}

// The system menu's Move by keyboard: a window manager keeps Alt+Space, so only on a bare server.
TEST_P(SdlWindows, SystemMenuMoveByArrowKeys) {
    if (GetParam()) GTEST_SKIP() << "the window manager takes Alt+Space";
    RECT before, after;
    GetWindowRect(main, &before);
    drive("xdotool mousemove " + at_cmd(system_box_point()) +
          " sleep 0.3 key alt+space sleep 0.4 key m sleep 0.4 key Right Right Down sleep 0.3 key Return sleep 0.5");
    GetWindowRect(main, &after);
    EXPECT_EQ(after.left - before.left, 16);
    EXPECT_EQ(after.top - before.top, 8);
    POINT host = host_origin(*x, dir);
    EXPECT_EQ(host.x, after.left);
    EXPECT_EQ(host.y, after.top);
}

TEST_P(SdlWindows, WindowMovedOnTheDesktopIsFollowed) {
    g_moves = 0;
    drive("xdotool search --name '^Try$' windowmove 260 170 sleep 0.8", 4000);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 260);
    EXPECT_EQ(r.top, 170);
    EXPECT_GT(g_moves, 0);
    EXPECT_EQ(g_last_move.x, 260);
    EXPECT_EQ(g_last_move.y, 170);
    // Clicks are taken where the window now is: its system box opens the system menu.
    g_menu_was_open = false;
    drive("xdotool mousemove " + at_cmd(system_box_point()) + " sleep 0.3 click 1 sleep 0.5 key Escape sleep 0.3 key Escape");
    EXPECT_TRUE(g_menu_was_open);
}

TEST_P(SdlWindows, ResizedHostWindowShowsItsPixelsWhereTheyBelong) {
    // Taller and shorter than it was made: each time the caption and the bottom frame line are where the
    // window is, the first time it is shown at its new size.
    for (int height : {236, 180, 260}) {
        // The last one while hidden, shown after.
        if (height == 260) ShowWindow(main, SW_HIDE);
        SetWindowPos(main, nullptr, 0, 0, 320, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (height == 260) ShowWindow(main, SW_SHOW);
        pump_for(400);
        RECT r;
        GetWindowRect(main, &r);
        ASSERT_EQ(r.bottom - r.top, height);
        std::string shot = "resized" + std::to_string(height) + ".png";
        drive("import -window root " + dir + "/" + shot, 3000);
        int cap_y = r.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2;
        EXPECT_EQ(at(shot, r.left + 60, cap_y), as_pixel(GetSysColor(COLOR_ACTIVECAPTION)))
            << "caption band at its place, height " << height;
        EXPECT_EQ(at(shot, r.left + 60, r.bottom - 1), 0u) << "bottom frame line at its place, height " << height;
        EXPECT_EQ(at(shot, r.left + 60, r.top), 0u) << "top frame line at its place, height " << height;
    }
}

// The output of a shell command run against the test's display.
std::string output_of(const PrivateXServer& x, const std::string& dir, const std::string& cmd) {
    std::string out = dir + "/out.txt";
    std::string full = "export DISPLAY=" + x.display + "; (" + cmd + ") > " + out + " 2>/dev/null";
    if (std::system(full.c_str()) == -1) return {};
    std::string text;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// A green box owned by the main window, as a dialog is.
HWND make_box(HWND owner, int x, int y) {
    {
        // Again in each test: the layer forgets its classes between tests.
        WNDCLASS wc{};
        wc.lpfnWndProc = TRYPROC;
        wc.lpszClassName = "TryBox";
        wc.hbrBackground = CreateSolidBrush(RGB(0, 160, 0));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
    }
    HWND box = CreateWindow("TryBox", "Box", WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, 150, 90, owner, nullptr,
                            nullptr, nullptr);
    ShowWindow(box, SW_SHOW);
    UpdateWindow(box);
    // A window manager may place it elsewhere: the program puts it back.
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return box;
}

bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// An owned window is a dialog to the desktop (transient for its owner, typed a dialog) and stays above
// its owner when the owner is clicked, enabled or not (a modal box), with or without a window manager.
TEST_P(SdlWindows, OwnedWindowStaysAboveItsOwner) {
    HWND box = make_box(main, 230, 150);
    ASSERT_NE(box, nullptr);
    pump_for(600);
    std::string props = output_of(*x, dir, "xprop -name Box WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE");
    std::string owner_id = output_of(*x, dir, "printf '0x%x' $(xdotool search --name '^Try$' | head -1)");
    EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << props;
    EXPECT_NE(props.find("window id # " + owner_id), std::string::npos) << props << " owner " << owner_id;
    for (bool modal : {false, true}) {
        if (modal) EnableWindow(main, FALSE);
        RECT mr, br;
        GetWindowRect(main, &mr);
        GetWindowRect(box, &br);
        POINT caption{mr.left + 30, mr.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
        ASSERT_FALSE(inside(br, caption));
        POINT overlap{(std::max(mr.left, br.left) + std::min(mr.right, br.right)) / 2,
                      (std::max(mr.top, br.top + 30) + std::min(mr.bottom, br.bottom)) / 2};
        ASSERT_TRUE(inside(mr, overlap) && inside(br, overlap)) << "the box covers part of the main window";
        std::string shot = modal ? "owner_clicked_modal.png" : "owner_clicked.png";
        drive("xdotool mousemove " + at_cmd(caption) + " sleep 0.3 click 1 sleep 0.8; import -window root " + dir +
                  "/" + shot,
              5000);
        EXPECT_EQ(at(shot, overlap.x, overlap.y), 0x00A000u) << (modal ? "modal" : "modeless") << ": the box is on top";
        if (modal) {
            EXPECT_EQ(GetActiveWindow(), box) << "the modal box is the active window";
        }
    }
    EnableWindow(main, TRUE);
    DestroyWindow(box);
}

// When a dialog goes, the keyboard goes back to its owner, also without a window manager.
TEST_P(SdlWindows, KeysReachTheOwnerAfterADialogCloses) {
    for (bool modal : {false, true}) {
        HWND box = make_box(main, 230, 150);
        ASSERT_NE(box, nullptr);
        if (modal) EnableWindow(main, FALSE);
        SetActiveWindow(box);
        pump_for(600);
        // As EndDialog does: the owner enabled, then the box gone.
        if (modal) EnableWindow(main, TRUE);
        DestroyWindow(box);
        pump_for(400);
        g_commands.clear();
        drive("xdotool key a sleep 0.4", 3000);
        EXPECT_TRUE(got(WM_KEYDOWN, 'A')) << (modal ? "modal" : "modeless") << ": the key reached the main window";
    }
}

// An input grab (the lock screen's) holds while another program takes the focus: keys and pointer stay
// with the grabbing window, and it cannot be minimised.
TEST_P(SdlWindows, InputGrabHoldsAgainstAnotherProgram) {
    if (!have("xmessage")) GTEST_SKIP() << "xmessage missing";
    HWND box = make_box(main, 230, 150);
    SetActiveWindow(box);
    pump_for(400);
    ASSERT_TRUE(GrabInput(box, TRUE));
    pump_for(400);
    g_commands.clear();
    RECT br;
    GetWindowRect(box, &br);
    // Another program comes up and is given the focus; the keys typed then and the pointer.
    drive("xmessage -geometry +600+500 other & XM=$!; sleep 1.2; xdotool search --sync --name '^xmessage$' windowfocus "
          "2>/dev/null; sleep 0.5; xdotool key b sleep 0.3 mousemove 900 700 sleep 0.4; xdotool getmouselocation "
          "--shell > " +
              dir + "/pointer.txt; import -window root " + dir + "/grabbed.png; kill $XM",
          9000);
    EXPECT_TRUE(got(WM_KEYDOWN, 'B')) << "the key went to the grabbing window";
    int px = -1, py = -1;
    if (FILE* f = std::fopen((dir + "/pointer.txt").c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "X=%d", &px);
            std::sscanf(line, "Y=%d", &py);
        }
        std::fclose(f);
    }
    EXPECT_TRUE(inside(br, POINT{px, py})) << "the pointer stayed in the window: " << px << "," << py;
    if (GetParam()) {
        drive("xdotool search --name '^Box$' windowminimize sleep 0.8", 4000);
        EXPECT_FALSE(IsIconic(box)) << "not minimised";
        EXPECT_EQ(output_of(*x, dir, "xprop -name Box WM_STATE | grep -c Iconic"), "0\n") << "the host window is not iconic";
    }
    GrabInput(box, FALSE);
    DestroyWindow(box);
}

INSTANTIATE_TEST_SUITE_P(Desktop, SdlWindows, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "openbox" : "bare"); });

// A window given a larger size before it is first shown (a dialog that grows to fit its text) shows
// its whole new size: the part beyond the size it was made with once stayed black.
TEST_P(SdlWindows, WindowSizedBeforeItIsShownShowsWhole) {
    HWND grown = CreateWindow("TryMain", "Grown", WS_POPUP | WS_BORDER, 500, 380, 100, 80, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(grown, nullptr);
    SetWindowPos(grown, nullptr, 0, 0, 260, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(grown, SW_SHOW);
    UpdateWindow(grown);
    pump_for(300);
    drive("sleep 0.5; import -window root " + dir + "/grown.png");
    RECT r;
    GetWindowRect(grown, &r);
    ASSERT_EQ(r.right - r.left, 260);
    std::uint32_t inside = at("grown.png", r.left + 20, r.top + 20);
    ASSERT_NE(inside, 0xFFFFFFFFu) << "no screenshot";
    EXPECT_NE(inside & 0xFFFFFF, 0u) << "the window's background";
    // Beyond the first size, right and below, and in the far corner: the same background.
    for (POINT p : {POINT{r.left + 200, r.top + 20}, POINT{r.left + 20, r.top + 120}, POINT{r.right - 6, r.bottom - 6}})
        EXPECT_EQ(at("grown.png", p.x, p.y) & 0xFFFFFF, inside & 0xFFFFFF) << p.x << "," << p.y;
    DestroyWindow(grown);
}

class SdlWindowsManaged : public SdlWindowsBase {
  protected:
    bool wants_window_manager() const override { return true; }
    bool host_iconic() {
        // The window manager's view: WM_STATE 3 is iconic.
        std::string cmd = "xprop -name Try WM_STATE 2>/dev/null | grep -q 'Iconic'";
        return x->run(cmd) == 0;
    }
};

TEST_F(SdlWindowsManaged, MinimiseBoxIconifiesAndRestoreComesBack) {
    RECT r;
    GetWindowRect(main, &r);
    int cap = GetSystemMetrics(SM_CYCAPTION);
    POINT box{r.right - 4 - cap - cap / 2 - 1, r.top + 4 + cap / 2};
    ASSERT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(box.x, box.y)), HTMINBUTTON);
    drive("xdotool mousemove " + at_cmd(box) + " sleep 0.3 click 1 sleep 0.8; import -window root " + dir +
          "/minimised.png");
    EXPECT_TRUE(IsIconic(main));
    EXPECT_TRUE(host_iconic()) << "the host window is iconified";
    // Restored from the desktop (as from a task bar): the window follows.
    drive("xdotool search --name '^Try$' windowactivate sleep 0.8; import -window root " + dir + "/restored.png");
    EXPECT_FALSE(IsIconic(main));
    EXPECT_FALSE(host_iconic());
    // And iconified again, restored by the program.
    ShowWindow(main, SW_MINIMIZE);
    pump_for(800);
    EXPECT_TRUE(host_iconic());
    ShowWindow(main, SW_RESTORE);
    pump_for(800);
    EXPECT_FALSE(host_iconic());
    EXPECT_FALSE(IsIconic(main));
}

} // namespace

namespace {

// A program whose X server goes away ends: the X library ends it from inside the call that found the
// connection lost, and nothing on the way out may wait for that server again.
TEST(SdlDisplayLoss, ProgramEndsWhenItsXServerGoes) {
    if (!have("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    PrivateXServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        freopen("/dev/null", "w", stderr);
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("KV_HEADLESS");
        if (kv::display::backend().is_headless()) _exit(77);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "LossMain";
        RegisterClass(&wc);
        HWND w = CreateWindow("LossMain", "Loss", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
        // And a box owned by it, as a dialog is.
        HWND box = CreateWindow("LossMain", "Box", WS_POPUP | WS_CAPTION | WS_SYSMENU, 120, 120, 200, 100, w,
                                nullptr, nullptr, nullptr);
        ShowWindow(box, SW_SHOW);
        UpdateWindow(box);
        if (write(ready[1], "r", 1) != 1) _exit(3);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) > 0)
            DispatchMessage(&m);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the window did not come up";
    close(ready[0]);
    usleep(300000);
    kill(x.pid, SIGKILL);
    int st = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && (done = waitpid(child, &st, WNOHANG)) == 0; ++i)
        usleep(100000);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &st, 0);
    }
    EXPECT_EQ(done, child) << "the program was still running 10 s after its X server went";
    if (done == child && WIFEXITED(st)) {
        EXPECT_NE(WEXITSTATUS(st), 77) << "the program chose the headless back-end";
    }
}

} // namespace

namespace {

// A host window destroyed from outside (xdotool windowclose) is no X error that ends the program: the
// window comes back and the program goes on, or (the grabbing one) the program ends cleanly.
TEST(SdlForeignDestroy, WindowDestroyedFromOutsideComesBack) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    for (bool grabbed : {false, true}) {
        SCOPED_TRACE(grabbed ? "grabbing window" : "plain window");
        PrivateXServer x;
        EXPECT_FALSE(x.display.empty()) << "Xvfb did not start";
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", x.display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            unsetenv("KV_HEADLESS");
            if (kv::display::backend().is_headless()) _exit(77);
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "GoneMain";
            RegisterClass(&wc);
            HWND w = CreateWindow("GoneMain", "Gone", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr, nullptr, nullptr,
                                  nullptr);
            ShowWindow(w, SW_SHOW);
            UpdateWindow(w);
            HWND lock = CreateWindow("GoneMain", "Lock", WS_POPUP | WS_CAPTION, 120, 120, 200, 100, w, nullptr,
                                     nullptr, nullptr);
            ShowWindow(lock, SW_SHOW);
            UpdateWindow(lock);
            if (grabbed) GrabInput(lock, TRUE);
            if (write(ready[1], "r", 1) != 1) _exit(3);
            UINT_PTR t = SetTimer(nullptr, 0, 4000, nullptr);
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0) > 0) {
                if (m.message == WM_TIMER && m.wParam == t) break;
                // Something to draw, so that the dead window is drawn to.
                InvalidateRect(lock, nullptr, TRUE);
                DispatchMessage(&m);
            }
            _exit(IsWindow(lock) ? 0 : 4);
        }
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1) << "the windows did not come up";
        close(ready[0]);
        usleep(500000);
        EXPECT_EQ(x.run("xdotool search --name '^Lock$' windowclose"), 0);
        usleep(1500000);
        int st = 0;
        pid_t done = waitpid(child, &st, WNOHANG);
        if (done == 0) {
            EXPECT_EQ(x.run("xdotool search --name '^Lock$' >/dev/null"), 0) << "still running, without its window";
        }
        for (int i = 0; i < 100 && done == 0 && (done = waitpid(child, &st, WNOHANG)) == 0; ++i)
            usleep(100000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &st, 0);
        }
        EXPECT_EQ(done, child) << "the program hung";
        EXPECT_TRUE(WIFEXITED(st)) << "the program was killed by signal " << WTERMSIG(st);
        EXPECT_EQ(WEXITSTATUS(st), 0) << "the program ended with an X error (or lost its window)";
    }
}

} // namespace
