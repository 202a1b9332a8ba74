// The message queue: posted and sent messages, filters, WM_PAINT when idle, timers, hooks, quit.
#include "test_support.h"
#include <algorithm>
#include "user/user_internal.h"

namespace {
using kvtest::UserTest;

// Only the messages picked out in RECORDPROC land here, in order of arrival. Tests clear it just
// before the part they want to check.
std::vector<UINT> g_seen;
// Recorded messages still go on to DefWindowProc. That matters for WM_PAINT: the default handling
// validates the window, and without it the paint would keep coming and pump would never finish.
LRESULT RECORDPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 5 || msg == WM_USER + 6 || msg == WM_TIMER || msg == WM_PAINT || msg == WM_CREATE ||
        msg == WM_DESTROY || msg == WM_NCDESTROY)
        g_seen.push_back(msg);
    if (msg == WM_USER + 7) return static_cast<LRESULT>(wp + lp);
    if (msg == WM_USER + 8) return InSendMessage();
    // A send to a window of the handler's own task, made while handling wp's message.
    if (msg == WM_USER + 9) return SendMessage(reinterpret_cast<HWND>(wp), WM_USER + 8, 0, 0) * 2 + InSendMessage();
    return DefWindowProc(h, msg, wp, lp);
}

// Can be called several times in a test, as it registers the class only when GetClassInfo doesn't
// find it. The window starts hidden, so tests that need painting or the keyboard call ShowWindow
// themselves.
HWND make_window(const char* cls = "RecordWin") {
    WNDCLASS wc{};
    wc.lpfnWndProc = RECORDPROC;
    wc.lpszClassName = cls;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    WNDCLASS probe;
    if (!GetClassInfo(nullptr, cls, &probe)) {
        EXPECT_NE(RegisterClass(&wc), 0);
    }
    return CreateWindow(cls, "Record", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 150, nullptr,
                        nullptr, nullptr, nullptr);
}

// Handles whatever is ready, including paints and due timers, and returns instead of waiting once
// nothing is left.
void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

TEST_F(UserTest, SecondRegistrationIsRefusedAndSeenByGetClassInfo) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RECORDPROC;
    wc.cbWndExtra = 8;
    wc.lpszClassName = "Twice";
    WNDCLASS out{};
    // Looked up as "twice" and later as "TWICE" although registered as "Twice": class names are
    // compared without regard to case, so the first lookup fails only because nothing is
    // registered yet.
    EXPECT_FALSE(GetClassInfo(nullptr, "twice", &out));
    EXPECT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0);
    ASSERT_TRUE(GetClassInfo(nullptr, "TWICE", &out));
    EXPECT_EQ(out.cbWndExtra, 8);
}

TEST_F(UserTest, CreateAndDestroySequence) {
    // Cleared before the window is made, because WM_CREATE is sent from within CreateWindow.
    g_seen.clear();
    HWND h = make_window();
    ASSERT_TRUE(IsWindow(h));
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(h), 0x10000u); // handles fit a 16-bit message word
    DestroyWindow(h);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(UserTest, PostedMessagesComeInOrderAndFiltersHold) {
    HWND h = make_window();
    g_seen.clear();
    // The wParam values 1, 2 and 3 number the posts, so the checks can tell the two WM_USER + 5
    // messages apart.
    PostMessage(h, WM_USER + 5, 1, 0);
    PostMessage(h, WM_USER + 6, 2, 0);
    PostMessage(h, WM_USER + 5, 3, 0);
    MSG m;
    // A filter for WM_USER+6 takes that one first and leaves the others in place.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // PM_NOREMOVE only looks, which is why the next call returns the same message 1 again. After
    // that comes 3, since 2 was already taken out through the filter.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    // Posting to a handle that names no window must report failure.
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
}

TEST_F(UserTest, SendMessageCallsAtOnceAndReportsInSendOnlyFromAnotherTask) {
    HWND own = make_window();
    EXPECT_EQ(SendMessage(own, WM_USER + 7, 40, 2), 42);
    // Within the task a send is a plain call: pumping messages inside it is safe.
    EXPECT_FALSE(SendMessage(own, WM_USER + 8, 0, 0));
    // A window belongs to the task that is current when it is made. Switching to 2 for these two
    // windows and back to 1 makes the sends below cross from one task to another.
    kv::user::set_current_task(2);
    HWND other = make_window();
    HWND other_peer = make_window();
    kv::user::set_current_task(1);
    EXPECT_TRUE(SendMessage(other, WM_USER + 8, 0, 0));
    // Inside the other task's handler, its send to its own window is not from another task, and
    // afterwards the handler is still in a message that task 1 sent.
    EXPECT_EQ(SendMessage(other, WM_USER + 9, reinterpret_cast<WPARAM>(other_peer), 0), 1);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(UserTest, PaintComesWhenTheQueueIsEmptyThenTimers) {
    HWND h = make_window();
    ShowWindow(h, SW_SHOW);
    // Gets the painting caused by ShowWindow out of the way, so that only what is set up below is
    // recorded.
    pump();
    g_seen.clear();
    SetTimer(h, 5, 10, nullptr);
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, WM_USER + 5, 0, 0);
    // Moves the headless clock by exactly one timer period, so the timer is due before pump
    // starts.
    kv::display::headless::advance_ms(10);
    pump();
    // The order is by kind and not by time of request: the post was made last but comes first,
    // then the paint, then the timer.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER + 5, WM_PAINT, WM_TIMER}));
    g_seen.clear();
    pump(); // a timer fires once per period, it does not pile up
    EXPECT_TRUE(g_seen.empty());
    // 35 ms cover three periods of 10 ms, yet only a single WM_TIMER may come out.
    kv::display::headless::advance_ms(35);
    pump();
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_TIMER}));
    EXPECT_TRUE(KillTimer(h, 5));
    // The first call removed the timer, so there is nothing left to kill.
    EXPECT_FALSE(KillTimer(h, 5));
}

// A child painted on its own (a control that updates at once) before its parent's pending paint:
// the parent's background covers it, so it must paint again after the parent.
std::vector<HWND> g_painted;
// Logs which window is painted, and leaves the painting and validating to DefWindowProc.
LRESULT PAINTLOGPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) g_painted.push_back(h);
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(UserTest, ChildPaintedBeforeItsParentPaintsAgainAfterIt) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PAINTLOGPROC;
    wc.lpszClassName = "PaintLog";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND parent = CreateWindow("PaintLog", "Parent", WS_OVERLAPPED | WS_CAPTION, 10, 10, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
    HWND child = CreateWindow("PaintLog", "", WS_CHILD | WS_VISIBLE, 20, 20, 50, 30, parent, nullptr, nullptr,
                              nullptr);
    ShowWindow(parent, SW_SHOW);
    // Cleared after ShowWindow, so the log begins with the child's UpdateWindow.
    g_painted.clear();
    UpdateWindow(child); // the child first, the parent's paint still pending
    pump();
    // Child, parent and child again make at least three paints.
    ASSERT_GE(g_painted.size(), 3u);
    EXPECT_EQ(g_painted.front(), child);
    auto parent_at = std::find(g_painted.begin(), g_painted.end(), parent);
    ASSERT_NE(parent_at, g_painted.end());
    // The search starts at the parent's first paint, so the child's early paint in front of it
    // can't satisfy the check.
    EXPECT_NE(std::find(parent_at, g_painted.end(), child), g_painted.end()) << "the child paints after the parent";
}

UINT g_proc_ticks = 0;
void TICKPROC(HWND, UINT msg, UINT, DWORD) {
    // Adds 1 only when the message is WM_TIMER, so a call with another message would leave the
    // count short.
    g_proc_ticks += msg == WM_TIMER;
}

TEST_F(UserTest, TimerProcIsCalledByDispatch) {
    g_proc_ticks = 0;
    // Without a window the id passed in doesn't count: the system picks one and returns it, and
    // KillTimer needs that value.
    UINT id = SetTimer(nullptr, 0, 20, TICKPROC);
    ASSERT_NE(id, 0u);
    kv::display::headless::advance_ms(20);
    // No window procedure is involved. DispatchMessage in pump calls TICKPROC directly.
    pump();
    EXPECT_EQ(g_proc_ticks, 1u);
    KillTimer(nullptr, id);
}

// Global because LOCKHOOK must pass its own hook handle on to CallNextHookEx.
HHOOK g_hook = nullptr;
int g_hook_calls = 0;
LRESULT LOCKHOOK(int code, WPARAM wp, LPARAM lp) {
    // By the hook convention a negative code is handed on untouched, and so it isn't counted
    // either.
    if (code < 0) return CallNextHookEx(g_hook, code, wp, lp);
    ++g_hook_calls;
    MSG* m = reinterpret_cast<MSG*>(lp);
    // Changes the message in place through lp, so the caller of GetMessage receives the altered
    // one.
    if (m->message == 260 || m->message == 261 || m->message == 274) m->message = WM_NULL;
    return CallNextHookEx(g_hook, code, wp, lp);
}

TEST_F(UserTest, GetMessageHookSeesAndRewritesMessages) {
    HWND h = make_window();
    g_hook = SetWindowsHookEx(WH_GETMESSAGE, LOCKHOOK, nullptr, nullptr);
    ASSERT_NE(g_hook, nullptr);
    g_hook_calls = 0;
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_NULL));
    // Dispatching is part of the check: an unaltered SC_CLOSE would close the window here.
    DispatchMessage(&m);
    EXPECT_TRUE(IsWindow(h)); // the system command never arrived
    EXPECT_EQ(g_hook_calls, 1);
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // The hook is already gone, so removing it a second time must fail.
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    // The same post now arrives unchanged, which shows that the hook was what altered it. It is
    // not dispatched, so the window stays open.
    EXPECT_EQ(m.message, static_cast<UINT>(WM_SYSCOMMAND));
}

TEST_F(UserTest, QuitEndsGetMessageWithItsCode) {
    PostQuitMessage(7);
    MSG m;
    // GetMessage returns zero for WM_QUIT but still fills in the message, with the exit code in
    // wParam. No window is needed for this.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(UserTest, BroadcastReachesEveryTopLevelWindow) {
    HWND a = make_window(), b = make_window();
    // Making the windows recorded a WM_CREATE for each, which would upset the count.
    g_seen.clear();
    SendMessage(HWND_BROADCAST, WM_USER + 5, 0, 0);
    // One entry for each of the two windows, and no pump is needed because the broadcast is sent,
    // not posted.
    EXPECT_EQ(g_seen.size(), 2u);
    (void)a;
    (void)b;
}

TEST_F(UserTest, WindowExtraBytesHoldPointersAndWords) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = "Extra4";
    RegisterClass(&wc);
    // The same structure is changed and registered under a second name. The first class keeps its
    // 4 bytes, as the checks on w4 show.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = "ExtraPtr";
    RegisterClass(&wc);
    HWND w4 = CreateWindow("Extra4", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND wp = CreateWindow("ExtraPtr", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowWord(w4, 0, 100);
    // Offsets are in bytes: the words at 0 and 2 fill the 4 extra bytes exactly, so offset 4 is
    // the first one outside.
    SetWindowWord(w4, 2, 250);
    EXPECT_EQ(GetWindowWord(w4, 0), 100);
    EXPECT_EQ(GetWindowWord(w4, 2), 250);
    EXPECT_EQ(GetWindowWord(w4, 4), 0); // outside the extra bytes
    int block = 0;
    SetWindowLong(wp, 0, reinterpret_cast<LONG_PTR>(&block));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLong(wp, 0)), &block);
    // The bytes hold 100 and 250 at this point, so 0 means the read is refused as a whole and not
    // cut short.
    EXPECT_EQ(GetWindowLong(w4, 0), 0); // a pointer does not fit 4 bytes
}

TEST_F(UserTest, KeyStateFollowsRetrievedMessages) {
    HWND h = make_window();
    ShowWindow(h, SW_SHOW);
    // Keyboard input goes to the window with the focus.
    SetFocus(h);
    kv::display::Event e;
    e.type = kv::display::EventType::KeyDown;
    e.key = VK_F1;
    kv::display::headless::push_event(e);
    // A key that is down makes GetKeyState negative. The event is already waiting here, but the
    // state changes only when its message is retrieved by pump.
    EXPECT_GE(GetKeyState(VK_F1), 0);
    pump();
    EXPECT_LT(GetKeyState(VK_F1), 0);
    e.type = kv::display::EventType::KeyUp;
    kv::display::headless::push_event(e);
    pump();
    EXPECT_GE(GetKeyState(VK_F1), 0);
}

TEST_F(UserTest, ClipCursorConfinesTheMouse) {
    RECT r{100, 100, 200, 150};
    ClipCursor(&r);
    SetCursorPos(10, 500);
    POINT p;
    GetCursorPos(&p);
    // The rectangle's right and bottom edges lie outside the allowed area: x is raised from 10 to
    // 100, and y is lowered from 500 to 149, not 150.
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 149);
    auto c = kv::display::headless::cursor_clip();
    EXPECT_EQ(c.left, 100);
    // The display receives the rectangle as given, with the bottom still at 150.
    EXPECT_EQ(c.bottom, 150);
    // A null rectangle lifts the limit, so the same move now reaches x = 10.
    ClipCursor(nullptr);
    SetCursorPos(10, 500);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);
}

TEST_F(UserTest, MessageLogRecordsSentAndDispatched) {
    HWND h = make_window();
    // Has to exist before the messages it is to record are posted and sent.
    kv::scripted::MessageLog log;
    PostMessage(h, WM_USER + 5, 0, 0);
    SendMessage(h, WM_USER + 6, 0, 0);
    pump();
    // The send is handled at once, while the earlier post waits for pump, so WM_USER + 6 is logged
    // first.
    EXPECT_EQ(log.messages(h, {WM_USER + 5, WM_USER + 6}), (std::vector<UINT>{WM_USER + 6, WM_USER + 5}));
    ASSERT_GE(log.entries().size(), 2u);
}

} // namespace
