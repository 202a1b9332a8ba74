// Maximising and restoring a top-level window, and sizing it by dragging its frame.
#include "test_support.h"

using namespace kvtest;
using kv::scripted::Script;
using kv::scripted::User;
namespace hl = kv::display::headless;

namespace {

// Maximises, restores and drags a top-level window on the headless display and checks that its
// rectangle, its WM_SIZE messages and the host window agree. ZOOMPROC logs sizes in g_sizes, and
// the checks compare the newest entry with the actual client area. make() creates the window at
// kNormal, finds its display id and clears the log, so it must run before any mouse input or
// check. Menu cases let a scripted user press keys while a message loop runs until the script
// posts a quit message.
struct SizeSeen {
    WPARAM kind;
    int cx, cy;
};
std::vector<SizeSeen> g_sizes;
POINT g_min_track{0, 0}; // when set, the window asks for this smallest size

LRESULT ZOOMPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE: g_sizes.push_back({wp, LOWORD(lp), HIWORD(lp)}); break;
    case WM_GETMINMAXINFO:
        // While no minimum is set, the structure keeps the values it arrived with.
        if (g_min_track.x) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = g_min_track;
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// A window of 320 by 220 whose right edge is 380 and bottom edge 270. Restoring must come back to
// exactly this rectangle.
constexpr RECT kNormal{60, 50, 60 + 320, 50 + 220};

struct Zoom : UserTest {
    HWND main = nullptr;
    kv::display::WindowId id = 0;
    void SetUp() override {
        UserTest::SetUp();
        g_sizes.clear();
        // A test sets this before calling make(), so it is reset here to keep one test's minimum
        // out of the next.
        g_min_track = {0, 0};
        WNDCLASS wc{};
        wc.lpfnWndProc = ZOOMPROC;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "ZoomMain";
        RegisterClass(&wc);
    }
    void make(DWORD style, const char* title = "Zoom me") {
        main = CreateWindow("ZoomMain", title, style, kNormal.left, kNormal.top, kNormal.right - kNormal.left,
                            kNormal.bottom - kNormal.top, nullptr, nullptr, test_instance(), nullptr);
        ShowWindow(main, SW_SHOW);
        pump();
        for (auto w : hl::windows()) {
            hl::WindowInfo info;
            // Found by title, so no other display window may carry the same one.
            if (hl::window_info(w, info) && info.title == title) id = w;
        }
        // Drops the sizes reported while the window was created and shown.
        g_sizes.clear();
    }
    void pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    RECT rect() {
        RECT r{};
        GetWindowRect(main, &r);
        return r;
    }
    // A pointer event at screen point p, as the display reports it for the window.
    void mouse(kv::display::EventType type, POINT p, int clicks = 1) {
        // Read anew for each event, because a drag may have moved the window since the last one
        // and the window-relative position must match its present place.
        RECT r = rect();
        kv::display::Event e;
        e.type = type;
        e.window = id;
        e.button = type == kv::display::EventType::MouseMove ? 0 : 1;
        e.clicks = clicks;
        e.x = p.x - r.left;
        e.y = p.y - r.top;
        e.screen_x = p.x;
        e.screen_y = p.y;
        hl::push_event(e);
        // Each event is handled completely before the next is made; burst() further down queues
        // several first.
        pump();
    }
    // Moves by way of the halfway point, so a drag of (30, 20) is seen as (15, 10) and then the
    // full distance.
    void drag(POINT from, POINT to) {
        using ET = kv::display::EventType;
        mouse(ET::MouseDown, from);
        mouse(ET::MouseMove, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        mouse(ET::MouseMove, to);
        mouse(ET::MouseUp, to);
    }
    // The middle of the caption, away from the boxes at its ends.
    POINT caption_point() {
        RECT r = rect();
        return {(r.left + r.right) / 2, r.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    // Treats the box as a square as wide as the caption is high and returns its centre: with a
    // caption of 20, 14 pixels in from the right and 14 down from the top.
    POINT max_box() {
        RECT r = rect();
        int cap = GetSystemMetrics(SM_CYCAPTION);
        return {r.right - 4 - cap / 2, r.top + 4 + cap / 2};
    }
    // The window covers the screen with its frame just outside: caption and client area fill it.
    void expect_maximized() {
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        EXPECT_TRUE(IsZoomed(main));
        RECT r = rect();
        // The frame lies beyond the screen on all four sides, so the window is larger than the
        // screen by two frame widths and two frame heights.
        EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFRAME));
        EXPECT_EQ(r.top, -GetSystemMetrics(SM_CYFRAME));
        EXPECT_EQ(r.right, sw + GetSystemMetrics(SM_CXFRAME));
        EXPECT_EQ(r.bottom, sh + GetSystemMetrics(SM_CYFRAME));
        RECT c;
        GetClientRect(main, &c);
        POINT o{0, 0};
        ClientToScreen(main, &o);
        EXPECT_EQ(o.x, 0);
        EXPECT_EQ(o.y, GetSystemMetrics(SM_CYCAPTION));
        EXPECT_EQ(o.x + c.right, sw);
        EXPECT_EQ(o.y + c.bottom, sh);
        // ASSERT leaves just this helper, not the calling test, which then carries on. A WM_SIZE
        // must have arrived since the log was last cleared.
        ASSERT_FALSE(g_sizes.empty());
        EXPECT_EQ(g_sizes.back().kind, WPARAM(SIZE_MAXIMIZED));
        EXPECT_EQ(g_sizes.back().cx, c.right);
        EXPECT_EQ(g_sizes.back().cy, c.bottom);
        hl::WindowInfo info;
        ASSERT_TRUE(hl::window_info(id, info));
        EXPECT_EQ(info.x, r.left) << "the host window follows";
        EXPECT_EQ(info.y, r.top);
        EXPECT_EQ(info.width, r.right - r.left);
        EXPECT_EQ(info.height, r.bottom - r.top);
    }
    void expect_normal() {
        EXPECT_FALSE(IsZoomed(main));
        RECT r = rect();
        // Compares the whole rectangle, so a test must not move or size the window before it
        // expects the normal state.
        EXPECT_TRUE(EqualRect(&r, &kNormal)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        ASSERT_FALSE(g_sizes.empty());
        RECT c;
        GetClientRect(main, &c);
        EXPECT_EQ(g_sizes.back().kind, WPARAM(SIZE_RESTORED));
        EXPECT_EQ(g_sizes.back().cx, c.right);
        EXPECT_EQ(g_sizes.back().cy, c.bottom);
        hl::WindowInfo info;
        ASSERT_TRUE(hl::window_info(id, info));
        EXPECT_EQ(info.width, kNormal.right - kNormal.left);
        EXPECT_EQ(info.x, kNormal.left);
    }
};

// Every way a user or program maximises a window, and its way back.
TEST_F(Zoom, EachWayMaximisesAndRestores) {
    struct Case {
        const char* name;
        std::function<void(Zoom&)> zoom, unzoom;
    };
    // Builds a step that opens the system menu with Alt+Space and chooses an item by its letter, X
    // to maximise and R to restore.
    auto keys = [](unsigned key) {
        return [key](Zoom& t) {
            Script s;
            // The quit message posted as the script's last step is what ends the loop below.
            s.when("Zoom me").press(VK_SPACE, kv::display::MOD_ALT).press(key).call([](HWND) { PostQuitMessage(0); });
            User user(s);
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0))
                DispatchMessage(&m);
            // Tells a script that completed from a loop that ended early.
            EXPECT_TRUE(user.finished()) << user.report();
            t.pump();
        };
    };
    // Serves both directions, since the same box restores a maximised window. Its position is
    // worked out for each event because the box moves with the window's right edge.
    auto box = [](Zoom& t) {
        using ET = kv::display::EventType;
        t.mouse(ET::MouseDown, t.max_box());
        t.mouse(ET::MouseUp, t.max_box());
    };
    auto dblclick = [](Zoom& t) {
        using ET = kv::display::EventType;
        POINT p = t.caption_point();
        t.mouse(ET::MouseDown, p);
        t.mouse(ET::MouseUp, p);
        // The click count of 2 is what marks this press as a double click.
        t.mouse(ET::MouseDown, p, 2);
        t.mouse(ET::MouseUp, p);
    };
    const Case cases[] = {
        {"ShowWindow", [](Zoom& t) { ShowWindow(t.main, SW_SHOWMAXIMIZED); },
         [](Zoom& t) { ShowWindow(t.main, SW_RESTORE); }},
        {"ShowWindow normal", [](Zoom& t) { ShowWindow(t.main, SW_MAXIMIZE); },
         [](Zoom& t) { ShowWindow(t.main, SW_SHOWNORMAL); }},
        {"system commands", [](Zoom& t) { SendMessage(t.main, WM_SYSCOMMAND, SC_MAXIMIZE, 0); },
         [](Zoom& t) { SendMessage(t.main, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"system menu", keys('X'), keys('R')},
        {"maximise box", box, box},
        {"caption double click", dblclick, dblclick},
    };
    make(WS_OVERLAPPEDWINDOW);
    // All cases share one window, so each must return it to kNormal for the next to start
    // correctly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sizes.clear();
        c.zoom(*this);
        expect_maximized();
        c.unzoom(*this);
        expect_normal();
    }
}

// Clicks read from the display in one go: each button is up again before the first is handled.
TEST_F(Zoom, QuickClicksOnTheCaptionStartNoDrag) {
    make(WS_OVERLAPPEDWINDOW);
    using ET = kv::display::EventType;
    // Queues the presses and releases of all clicks before pumping once. The i-th press carries
    // click count i, so burst(2) is a double click.
    auto burst = [&](int clicks) {
        POINT p = caption_point();
        RECT r = rect();
        for (int i = 1; i <= clicks; ++i)
            for (ET t : {ET::MouseDown, ET::MouseUp}) {
                kv::display::Event e;
                e.type = t;
                e.window = id;
                e.button = 1;
                e.clicks = i;
                e.x = p.x - r.left;
                e.y = p.y - r.top;
                hl::push_event(e);
            }
        pump();
    };
    burst(1);
    // A capture left behind would make the window follow the pointer move below.
    EXPECT_EQ(GetCapture(), nullptr);
    POINT p = caption_point();
    mouse(ET::MouseMove, POINT{p.x + 50, p.y + 40});
    RECT r = rect();
    EXPECT_TRUE(EqualRect(&r, &kNormal)) << "the window does not follow a released pointer";
    burst(2);
    expect_maximized();
    burst(2);
    expect_normal();
}

TEST_F(Zoom, WithoutMaximiseBoxTheUserCannotMaximise) {
    // The sizing frame is kept and just WS_MAXIMIZEBOX is missing, so the refusal comes from that
    // style.
    make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
    EXPECT_TRUE(GetMenuState(GetSystemMenu(main, FALSE), SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED);
    Script s;
    // X aims at the grayed item; Escape then closes any menu still open, so the script can reach
    // its final step.
    s.when("Zoom me").press(VK_SPACE, kv::display::MOD_ALT).press('X').press(VK_ESCAPE).call([](HWND) {
        PostQuitMessage(0);
    });
    {
        // The inner block ends the scripted user's life before the direct mouse events below.
        User user(s);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0))
            DispatchMessage(&m);
        EXPECT_TRUE(user.finished()) << user.report();
    }
    EXPECT_FALSE(IsZoomed(main)) << "the grayed item does nothing";
    using ET = kv::display::EventType;
    POINT p = caption_point();
    mouse(ET::MouseDown, p);
    mouse(ET::MouseUp, p);
    mouse(ET::MouseDown, p, 2);
    mouse(ET::MouseUp, p);
    EXPECT_FALSE(IsZoomed(main)) << "nor a double click on the caption";
    RECT r = rect();
    EXPECT_TRUE(EqualRect(&r, &kNormal));
}

TEST_F(Zoom, SystemMenuFollowsTheState) {
    make(WS_OVERLAPPEDWINDOW);
    HMENU sys = GetSystemMenu(main, FALSE);
    auto grayed = [&](UINT cmd) { return (GetMenuState(sys, cmd, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    // The state is set as the menu opens.
    auto open_and_close = [&] {
        Script s;
        s.when("Zoom me").press(VK_SPACE, kv::display::MOD_ALT).press(VK_ESCAPE).call([](HWND) { PostQuitMessage(0); });
        User user(s);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0))
            DispatchMessage(&m);
        EXPECT_TRUE(user.finished()) << user.report();
    };
    open_and_close();
    EXPECT_TRUE(grayed(SC_RESTORE));
    EXPECT_FALSE(grayed(SC_MAXIMIZE));
    EXPECT_FALSE(grayed(SC_SIZE));
    ShowWindow(main, SW_MAXIMIZE);
    open_and_close();
    EXPECT_FALSE(grayed(SC_RESTORE));
    EXPECT_TRUE(grayed(SC_MAXIMIZE));
    EXPECT_TRUE(grayed(SC_SIZE));
    EXPECT_TRUE(grayed(SC_MOVE));
}

TEST_F(Zoom, MinimisedFromMaximisedComesBackMaximised) {
    make(WS_OVERLAPPEDWINDOW);
    ShowWindow(main, SW_MAXIMIZE);
    ShowWindow(main, SW_MINIMIZE);
    pump();
    EXPECT_TRUE(IsIconic(main));
    // While minimised the window does not count as zoomed, yet the earlier state must be
    // remembered for the restore below.
    EXPECT_FALSE(IsZoomed(main));
    ShowWindow(main, SW_RESTORE);
    pump();
    EXPECT_FALSE(IsIconic(main));
    expect_maximized();
    // From the desktop's controls too.
    kv::display::Event ev;
    ev.window = id;
    ev.type = kv::display::EventType::Minimized;
    hl::push_event(ev);
    pump();
    EXPECT_FALSE(IsZoomed(main));
    ev.type = kv::display::EventType::Restored;
    hl::push_event(ev);
    pump();
    expect_maximized();
    // The first restore led from minimised to maximised; this one leads from maximised to normal.
    ShowWindow(main, SW_RESTORE);
    pump();
    expect_normal();
}

TEST_F(Zoom, MaximisedWindowIsNotMovedNorSizedByTheMouse) {
    make(WS_OVERLAPPEDWINDOW);
    ShowWindow(main, SW_MAXIMIZE);
    RECT before = rect();
    drag(caption_point(), POINT{caption_point().x + 40, caption_point().y + 30});
    RECT after = rect();
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_TRUE(IsZoomed(main));
    // A press on the caption must not leave the mouse captured even though no move started.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Zoom, MaximiseBoxShowsTheRestoreGlyphWhileMaximised) {
    make(WS_OVERLAPPEDWINDOW);
    auto box_pixels = [&] {
        // The box at the caption's right end, in the window's own surface.
        RECT r = rect();
        POINT b = max_box();
        // Turns the box centre into surface coordinates and takes a square a little smaller than
        // the box. Its size is the same in both states, so the two pictures can be compared.
        int bx = b.x - r.left, by = b.y - r.top, half = GetSystemMetrics(SM_CYCAPTION) / 2 - 2;
        kv::display::Surface s = hl::window_pixels(id);
        std::vector<std::uint32_t> px;
        for (int y = by - half; y < by + half; ++y)
            for (int x = bx - half; x < bx + half; ++x)
                px.push_back(s.pixels[y * s.stride + x] & 0xFFFFFF);
        return px;
    };
    ShowWindow(main, SW_MAXIMIZE);
    pump();
    // Completes pending painting, so the surface shows the present state.
    UpdateWindow(main);
    auto zoomed = box_pixels();
    ShowWindow(main, SW_RESTORE);
    pump();
    UpdateWindow(main);
    auto normal = box_pixels();
    EXPECT_NE(zoomed, normal);
    // The restore glyph has two triangles: more black than the single one.
    auto black = [](const std::vector<std::uint32_t>& px) { return std::count(px.begin(), px.end(), 0u); };
    EXPECT_GT(black(zoomed), black(normal));
}

// Dragging an edge or corner of a sizing frame moves that edge with the pointer; the opposite ones stay.
TEST_F(Zoom, FrameDragsResize) {
    // A table row pairs a grab point with the expected hit-test and edge changes. For "right", x
    // of -2 means 380 - 2 = 378; the drag ends at 408, the right edge goes from 380 to 410, and
    // the 20 pixels of vertical movement change nothing.
    struct Case {
        const char* name;
        int x, y;          // where on the window, from its corners: negative counts from the right/bottom
        LRESULT hit;       // the hit-test there
        int dl, dt, dr, db; // edges moved by a drag of (+30, +20)
    };
    const Case cases[] = {
        {"left", 1, 110, HTLEFT, 30, 0, 0, 0},
        {"right", -2, 110, HTRIGHT, 0, 0, 30, 0},
        {"top", 160, 1, HTTOP, 0, 20, 0, 0},
        {"bottom", 160, -2, HTBOTTOM, 0, 0, 0, 20},
        {"top left", 2, 2, HTTOPLEFT, 30, 20, 0, 0},
        {"top right", -2, 2, HTTOPRIGHT, 0, 20, 30, 0},
        {"bottom left", 2, -2, HTBOTTOMLEFT, 30, 0, 0, 20},
        {"bottom right", -2, -2, HTBOTTOMRIGHT, 0, 0, 30, 20},
    };
    make(WS_OVERLAPPEDWINDOW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the window back to kNormal, as the case before has resized it.
        MoveWindow(main, kNormal.left, kNormal.top, kNormal.right - kNormal.left, kNormal.bottom - kNormal.top, TRUE);
        pump();
        // Cleared after the move, so the size checked below comes from the drag.
        g_sizes.clear();
        RECT r = rect();
        POINT at{c.x >= 0 ? r.left + c.x : r.right + c.x, c.y >= 0 ? r.top + c.y : r.bottom + c.y};
        // Confirms that the grab point is on the intended part before dragging; otherwise the edge
        // checks would say nothing.
        ASSERT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), c.hit);
        drag(at, POINT{at.x + 30, at.y + 20});
        RECT n = rect();
        EXPECT_EQ(n.left, r.left + c.dl);
        EXPECT_EQ(n.top, r.top + c.dt);
        EXPECT_EQ(n.right, r.right + c.dr);
        EXPECT_EQ(n.bottom, r.bottom + c.db);
        RECT cl;
        GetClientRect(main, &cl);
        ASSERT_FALSE(g_sizes.empty());
        EXPECT_EQ(g_sizes.back().kind, WPARAM(SIZE_RESTORED));
        EXPECT_EQ(g_sizes.back().cx, cl.right);
        EXPECT_EQ(g_sizes.back().cy, cl.bottom);
        hl::WindowInfo info;
        ASSERT_TRUE(hl::window_info(id, info));
        EXPECT_EQ(info.width, n.right - n.left);
        EXPECT_EQ(info.height, n.bottom - n.top);
        // The mouse must be released when the drag ends.
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(Zoom, FrameDragStopsAtTheCaptionsSmallestSize) {
    make(WS_OVERLAPPEDWINDOW);
    RECT r = rect();
    // Far past the opposite corner: the window keeps room for its caption's boxes and a title.
    drag(POINT{r.right - 2, r.bottom - 2}, POINT{r.left - 400, r.top - 400});
    RECT n = rect();
    EXPECT_EQ(n.left, r.left);
    EXPECT_EQ(n.top, r.top);
    EXPECT_LT(n.right - n.left, r.right - r.left) << "it did get smaller";
    EXPECT_LT(n.bottom - n.top, r.bottom - r.top);
    // Only lower bounds are checked, as the caption may need more room than the system minimum.
    EXPECT_GE(n.right - n.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_GE(n.bottom - n.top, GetSystemMetrics(SM_CYMINTRACK));
    int cap = GetSystemMetrics(SM_CYCAPTION), y = n.top + 4 + cap / 2;
    // Walks along the caption at half its height. With a caption of 20 the points lie 14, 35 and
    // 56 pixels from the right edge: maximise box, minimise box, then free caption, so room for a
    // title is left.
    EXPECT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(n.left + 4 + cap / 2, y)), HTSYSMENU);
    EXPECT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(n.right - 4 - cap / 2, y)), HTMAXBUTTON);
    EXPECT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(n.right - 4 - cap - cap / 2 - 1, y)), HTMINBUTTON);
    EXPECT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(n.right - 4 - 2 * cap - cap / 2 - 2, y)), HTCAPTION);
    RECT cl;
    GetClientRect(main, &cl);
    // Shrinking must not push the client height below zero.
    EXPECT_GE(cl.bottom, 0);
}

TEST_F(Zoom, FrameDragKeepsTheSizeTheWindowAsksFor) {
    g_min_track = {250, 180};
    make(WS_OVERLAPPEDWINDOW);
    RECT r = rect();
    // Dragging the left edge onto the right one would leave no width; it stops at 250, so the left
    // edge ends at 380 - 250 = 130.
    drag(POINT{r.left + 1, r.top + 110}, POINT{r.right, r.top + 110});
    RECT n = rect();
    EXPECT_EQ(n.right, r.right);
    EXPECT_EQ(n.right - n.left, 250);
    // The first drag narrowed the window, so the top edge has to be grabbed at the middle of the
    // new rectangle.
    r = n;
    // Likewise the top edge stops at 270 - 180 = 90.
    drag(POINT{(r.left + r.right) / 2, r.top + 1}, POINT{(r.left + r.right) / 2, r.bottom});
    n = rect();
    EXPECT_EQ(n.bottom, r.bottom);
    EXPECT_EQ(n.bottom - n.top, 180);
}

TEST_F(Zoom, WindowWithoutSizingFrameIsNotSized) {
    make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT r = rect();
    POINT edge{r.right - 1, r.top + 110};
    // The edge must answer HTBORDER and not HTRIGHT, so a press there has no sizing to start.
    EXPECT_EQ(SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTBORDER);
    drag(edge, POINT{edge.x + 30, edge.y});
    RECT n = rect();
    EXPECT_TRUE(EqualRect(&r, &n));
}

} // namespace
