// List box behaviour: sorting, selection in each mode, notifications, find, capacity, tab stops, wheel.
#include "test_support.h"
#include <algorithm>
#include <string>

namespace {
using kvtest::UserTest;

// Exercises LISTBOX controls through messages and simulated input, and checks contents, selection,
// scrolling and drawing. Lists creates a popup parent on first use and puts the list boxes into
// it; the parent's procedure logs WM_COMMAND notifications in g_notes, which tests clear once
// their setup is done. Most tests send messages straight to the list and read its state back. The
// wheel and drawing tests instead find the parent's display window by its title "Lists", then push
// events to it or compare its pixels, which requires pending paint messages to be dispatched
// first.
std::vector<std::pair<int, int>> g_notes; // (control id, notification code)
LRESULT PARENTPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Follows the 16-bit layout: wParam is the control id and the high word of lParam the code.
    if (msg == WM_COMMAND) g_notes.push_back({static_cast<int>(wp), static_cast<int>(HIWORD(lp))});
    return DefWindowProc(h, msg, wp, lp);
}

// Lists made by one object share its parent, so their ids must differ if their notifications are
// to be told apart.
struct Lists {
    HWND parent = nullptr;
    HWND make(DWORD style, int id = 50) {
        // The class and the parent are created on the first call and reused afterwards.
        if (!parent) {
            WNDCLASS wc{};
            wc.lpfnWndProc = PARENTPROC;
            wc.lpszClassName = "ListParent";
            RegisterClass(&wc);
            parent = CreateWindow("ListParent", "Lists", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        }
        // Lists from make() share position and size and so overlap. That is harmless for messages
        // sent to a handle, but tests that compare drawings side by side place their own.
        return CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | style, 10, 10,
                            150, 100, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                            nullptr, nullptr);
    }
};

// Returns the index the line was given, or a negative error code.
LRESULT add(HWND l, const char* s) {
    return SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
}
std::string text(HWND l, int i) {
    // Zero-filled, so a failed LB_GETTEXT yields an empty string. The message takes no buffer
    // size, so lines must stay under 256 characters.
    char b[256] = {0};
    SendMessage(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
    return b;
}
std::vector<std::string> all(HWND l) {
    std::vector<std::string> v;
    for (int i = 0; i < SendMessage(l, LB_GETCOUNT, 0, 0); ++i)
        v.push_back(text(l, i));
    return v;
}
// Gives the vertical middle of a line in the list's client coordinates. It moves with scrolling,
// so a click reaches the line only while the line is in view.
int item_y(HWND l, int i) {
    RECT r;
    SendMessage(l, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return (r.top + r.bottom) / 2;
}
// keys carries the mouse and modifier flags as the message would. Both messages go directly to the
// list and do not pass through the event queue.
void click(HWND l, int i, WPARAM keys = MK_LBUTTON) {
    SendMessage(l, WM_LBUTTONDOWN, keys, MAKELPARAM(5, item_y(l, i)));
    SendMessage(l, WM_LBUTTONUP, 0, MAKELPARAM(5, item_y(l, i)));
}

TEST_F(UserTest, SortedListIgnoresCaseAndReportsWhereLinesWent) {
    Lists ls;
    HWND l = ls.make(LBS_SORT);
    // A negative index means that the position is not checked, only that the returned index holds
    // the line.
    struct Step {
        const char* s;
        int index;
    };
    // "delta" starts at 0, "Alpha" goes before it at 0, "charlie" between them at 1 and "BRAVO"
    // before "charlie" at 1. "alpha" equals "Alpha" without case and lands behind it, again at 1.
    const Step steps[] = {{"delta", 0}, {"Alpha", 0}, {"charlie", 1},
                          {"BRAVO", 1}, {"alpha", 1}, {"[..]", -2}};
    for (auto& st : steps) {
        LRESULT i = add(l, st.s);
        if (st.index >= 0) {
            EXPECT_EQ(i, st.index) << st.s;
        }
        EXPECT_EQ(text(l, static_cast<int>(i)), st.s);
    }
    std::vector<std::string> v = all(l);
    // Checks the order pair by pair, wherever "[..]" was placed.
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_LE(lstrcmpi(v[i - 1].c_str(), v[i].c_str()), 0) << v[i - 1] << " before " << v[i];
    HWND u = ls.make(0, 51); // unsorted keeps the order of adding
    add(u, "b");
    add(u, "a");
    // Inserting at 1 puts "c" between "b" and "a", giving b, c, a.
    SendMessage(u, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("c"));
    EXPECT_EQ(all(u), (std::vector<std::string>{"b", "c", "a"}));
    // A deletion returns the number of lines left, here 3 - 1 = 2; index 5 is out of range and
    // gives an error.
    EXPECT_EQ(SendMessage(u, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessage(u, LB_DELETESTRING, 5, 0), LB_ERR);
    SendMessage(u, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(u, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(UserTest, FindStringIsAPrefixMatchWithoutCaseAndWraps) {
    Lists ls;
    HWND l = ls.make(0);
    for (const char* s : {"apple", "Banana", "band", "cherry"})
        add(l, s);
    // start is the line before the first one examined, so -1 begins at the top.
    struct Case {
        int start;
        const char* s;
        bool exact;
        int expect;
    };
    const Case cases[] = {{-1, "BAN", false, 1}, {1, "ban", false, 2},      {2, "ban", false, 1},
                          {-1, "band", true, 2}, {-1, "ban", true, LB_ERR}, {-1, "zz", false, LB_ERR},
                          {-1, "", false, 0}};
    for (auto& c : cases)
        EXPECT_EQ(SendMessage(l, c.exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING, static_cast<WPARAM>(c.start),
                              reinterpret_cast<LPARAM>(c.s)),
                  c.expect)
            << c.s << " from " << c.start;
}

TEST_F(UserTest, SelectionInEachMode) {
    struct Case {
        const char* name;
        DWORD style;
        std::vector<std::pair<int, WPARAM>> clicks; // line, key flags
        // Must be in ascending order, because it is compared with the list's own answer element by
        // element.
        std::vector<int> selected;
        int notifications; // LBN_SELCHANGE count
    };
    // In the toggle case the clicks on 1, 3 and 1 give {1}, {1, 3} and {3}, with a notification
    // for each. In the Shift case the plain click on 1 sets the anchor, so Shift on 4 selects 1 to
    // 4.
    const Case cases[] = {
        {"single: the last click wins", LBS_NOTIFY, {{1, 0}, {3, 0}}, {3}, 2},
        {"single: a click on the selected line changes nothing", LBS_NOTIFY, {{2, 0}, {2, 0}}, {2}, 1},
        {"multiple: each click toggles", LBS_NOTIFY | LBS_MULTIPLESEL, {{1, 0}, {3, 0}, {1, 0}}, {3}, 3},
        {"extended: a plain click selects only that line",
         LBS_NOTIFY | LBS_EXTENDEDSEL,
         {{1, 0}, {3, 0}},
         {3},
         2},
        {"extended: Ctrl adds", LBS_NOTIFY | LBS_EXTENDEDSEL, {{1, 0}, {3, MK_CONTROL}}, {1, 3}, 2},
        {"extended: Shift selects the range",
         LBS_NOTIFY | LBS_EXTENDEDSEL,
         {{1, 0}, {4, MK_SHIFT}},
         {1, 2, 3, 4},
         2},
        {"no LBS_NOTIFY: no notifications", LBS_EXTENDEDSEL, {{1, 0}}, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::user::reset();
        Lists ls;
        HWND l = ls.make(c.style);
        for (const char* s : {"a", "b", "c", "d", "e", "f"})
            add(l, s);
        // Cleared after filling, so the count below covers just the clicks.
        g_notes.clear();
        for (auto& [line, keys] : c.clicks)
            click(l, line, MK_LBUTTON | keys);
        std::vector<int> got;
        // Count and item queries belong to the multiple-selection styles; a single-selection list
        // is asked for its current line instead.
        if (c.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            int n = static_cast<int>(SendMessage(l, LB_GETSELCOUNT, 0, 0));
            // The vector needs its size before the call, which writes up to n indices straight
            // into its storage.
            got.resize(static_cast<size_t>(n));
            EXPECT_EQ(
                SendMessage(l, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(got.data())),
                n);
            for (int i : c.selected)
                EXPECT_GT(SendMessage(l, LB_GETSEL, static_cast<WPARAM>(i), 0), 0);
        } else {
            got.push_back(static_cast<int>(SendMessage(l, LB_GETCURSEL, 0, 0)));
        }
        EXPECT_EQ(got, c.selected);
        int changes = 0;
        // 50 is the id that make() uses by default.
        for (auto& [id, code] : g_notes)
            changes += id == 50 && code == LBN_SELCHANGE;
        EXPECT_EQ(changes, c.notifications);
    }
}

TEST_F(UserTest, ProgramSelectionSendsNoNotificationButDoubleClickDoes) {
    Lists ls;
    HWND l = ls.make(LBS_NOTIFY);
    for (const char* s : {"a", "b", "c"})
        add(l, s);
    // Focus is set before the log is cleared, so anything the focus change sends is not counted.
    SetFocus(l);
    g_notes.clear();
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(g_notes.empty());
    SendMessage(l, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, item_y(l, 1)));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].second, LBN_SELCHANGE);
    EXPECT_EQ(g_notes[1].second, LBN_DBLCLK);
    EXPECT_EQ(SendMessage(l, LB_SETSEL, TRUE, 0), LB_ERR); // single selection has no LB_SETSEL
}

TEST_F(UserTest, KeyboardMovesTheSelectionAndScrolls) {
    Lists ls;
    HWND l = ls.make(LBS_NOTIFY);
    // 40 lines are far more than the 100-pixel list can show, so reaching the last one forces it
    // to scroll.
    for (int i = 0; i < 40; ++i)
        add(l, ("line " + std::to_string(100 + i)).c_str());
    SetFocus(l);
    g_notes.clear();
    // Nothing is selected yet, so Down goes to the first line, index 0, and not to the second.
    SendMessage(l, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
    SendMessage(l, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 39);
    EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0); // scrolled to show it
    SendMessage(l, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);
    SendMessage(l, WM_CHAR, '1', 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
    int changes = 0;
    for (auto& n : g_notes)
        changes += n.second == LBN_SELCHANGE;
    EXPECT_EQ(changes, 3); // down, end, home (the letter found the line already selected)
}

TEST_F(UserTest, MultipleSelectionMessagesAndItemData) {
    Lists ls;
    HWND l = ls.make(LBS_MULTIPLESEL);
    for (const char* s : {"a", "b", "c", "d", "e"})
        add(l, s);
    // The range is packed as first and last line, both included: 1 to 3 selects three lines.
    SendMessage(l, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 3));
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 3);
    SendMessage(l, LB_SETSEL, FALSE, 2);
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 2);
    int buf[1] = {-1};
    // Two lines are selected but the buffer holds one int, so the list must write and report just
    // the first.
    EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(buf)), 1); // capacity respected
    EXPECT_EQ(buf[0], 1);
    // Line -1 applies the state to all five lines.
    SendMessage(l, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 5);
    SendMessage(l, LB_SETITEMDATA, 4, 0x1234);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 4, 0), 0x1234);
    SendMessage(l, LB_SETCARETINDEX, 3, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 0, 0), 1);
    // Index 9 is past the five lines, so it gives an error and not a length of 0.
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 9, 0), LB_ERR);
}

TEST_F(UserTest, ListRefusesLinesBeyondItsCapacity) {
    Lists ls;
    HWND l = ls.make(0);
    // Turns off repainting for the tens of thousands of additions that follow.
    SendMessage(l, WM_SETREDRAW, FALSE, 0);
    LRESULT r = 0;
    int added = 0;
    // Stops at the first refusal; the bound of 40000 ends the loop if a refusal never comes. The
    // expected 32767 is the largest signed 16-bit number.
    for (int i = 0; i < 40000 && r >= 0; ++i)
        if ((r = add(l, "x")) >= 0) ++added;
    EXPECT_EQ(r, LB_ERRSPACE);
    EXPECT_EQ(added, 32767);
}

} // namespace

namespace {
using kvtest::UserTest;

// Sends a wheel turn to the display window with this title, then dispatches what follows from it.
// x and y count from the window's corner; negative notches scroll down. If no window has the
// title, nothing is pushed.
void wheel_at(const char* title, int x, int y, int notches) {
    namespace hl = kv::display::headless;
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (!hl::window_info(id, info) || info.title != title) continue;
        kv::display::Event e;
        e.type = kv::display::EventType::MouseWheel;
        e.window = id;
        e.x = x;
        e.y = y;
        // The event carries both positions, which must agree: the window's origin plus the offset
        // within it.
        e.screen_x = info.x + x;
        e.screen_y = info.y + y;
        e.wheel = notches;
        hl::push_event(e);
    }
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

TEST_F(UserTest, MouseWheelScrollsTheListUnderThePointer) {
    Lists ls;
    HWND l = ls.make(LBS_NOTIFY);
    for (int i = 0; i < 40; ++i)
        add(l, ("line " + std::to_string(100 + i)).c_str());
    SendMessage(l, LB_SETCURSEL, 5, 0);
    g_notes.clear();
    RECT r;
    GetClientRect(l, &r);
    // The largest possible top line is the line count less the whole lines that fit: with six
    // fitting it would be 40 - 6 = 34.
    const int bottom = 40 - r.bottom / static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
    // The steps build on each other at three lines a notch: 0 + 3 = 3, + 6 = 9, - 3 = 6. Nine
    // notches up would pass the start and stop at 0, and 40 notches down stop at the last possible
    // top line.
    struct Step {
        int x, y, notches, top;
    } steps[] = {
        {50, 50, -1, 3},       // a notch down: three lines
        {50, 50, -2, 9},       //
        {50, 50, 1, 6},        // up again
        {300, 200, -1, 6},     // beside the list: nothing scrolls
        {50, 50, 9, 0},        // stops at the top
        {50, 50, -40, bottom}, // and at the bottom
    };
    for (const auto& s : steps) {
        wheel_at("Lists", s.x, s.y, s.notches);
        EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), s.top) << s.x << "," << s.y << " " << s.notches;
    }
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 5) << "the wheel leaves the selection alone";
    EXPECT_TRUE(g_notes.empty()) << "and sends no notification";
    EnableWindow(l, FALSE);
    // The program can still scroll a disabled list, which brings it back from the bottom so that
    // any wheel movement would show.
    SendMessage(l, LB_SETTOPINDEX, 0, 0);
    wheel_at("Lists", 50, 50, -1);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0) << "a disabled list does not scroll";
}

// Selection and listing lines carry the full path behind a tab: a list without tab stops shows the line
// up to that tab (no glyph for the tab, no path), a list with tab stops shows the rest at the next stop.
TEST_F(UserTest, ListWithoutTabStopsShowsALineUpToItsTab) {
    Lists ls;
    // make() is used here for its parent alone; its list would otherwise lie over the first of the
    // three below.
    DestroyWindow(ls.make(0, 60)); // makes the parent
    // All three lists get the same size and font, so their pixels can be compared one to one. At x
    // 10, 140 and 270 with a width of 120 they do not overlap and stay within the 400-pixel
    // parent.
    auto list_at = [&](int x, DWORD style) {
        HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, x, 10, 120, 40, ls.parent,
                              nullptr, nullptr, nullptr);
        SendMessage(l, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(OEM_FIXED_FONT)), 0);
        return l;
    };
    HWND plain = list_at(10, 0), tabbed = list_at(140, 0), stops = list_at(270, LBS_USETABSTOPS);
    add(plain, "NAME 12");
    add(tabbed, "NAME 12\tC:\\DATA\\NAME.TXT");
    add(stops, "NAME 12\tC:\\DATA\\NAME.TXT");
    // The pixels are read from the window's surface, so painting has to be finished first.
    UpdateWindow(ls.parent);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    kv::display::WindowId id = 0;
    for (auto w : kv::display::headless::windows()) {
        kv::display::headless::WindowInfo info;
        if (kv::display::headless::window_info(w, info) && info.title == "Lists") id = w;
    }
    ASSERT_NE(id, 0u);
    kv::display::Surface sf = kv::display::headless::window_pixels(id);
    // Copies the list's rectangle row by row out of the parent's surface. The parent has no frame,
    // so its client coordinates are also surface coordinates. The mask drops the top byte, leaving
    // the colour alone, where 0 is black.
    auto region = [&](HWND l) {
        RECT r;
        GetWindowRect(l, &r);
        POINT o{r.left, r.top};
        ScreenToClient(ls.parent, &o);
        std::vector<std::uint32_t> px;
        for (int y = o.y; y < o.y + (r.bottom - r.top); ++y)
            for (int x = o.x; x < o.x + (r.right - r.left); ++x)
                px.push_back(sf.pixels[y * sf.stride + x] & 0xFFFFFF);
        return px;
    };
    auto a = region(plain);
    EXPECT_NE(std::count(a.begin(), a.end(), 0u), 0) << "the line is drawn";
    EXPECT_TRUE(region(tabbed) == a) << "the tab and the path behind it stay out of sight";
    EXPECT_FALSE(region(stops) == a) << "with tab stops the path shows";
}

// A list with the focus shows it even before a line is chosen (the output dialog opens so).
TEST_F(UserTest, FocusedListWithoutACaretLineShowsTheFocus) {
    Lists ls;
    HWND l = ls.make(LBS_NOTIFY, 61);
    add(l, "[-c-]");
    add(l, "[..]");
    ASSERT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
    // Repaints the list and returns the pixels of its first line. The line's rectangle is in the
    // list's client coordinates, so it goes through screen coordinates to reach the parent's
    // surface.
    auto first_line = [&] {
        // Forces a full repaint, so each capture shows the focus state at that moment.
        InvalidateRect(l, nullptr, TRUE);
        UpdateWindow(ls.parent);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        kv::display::WindowId id = 0;
        for (auto w : kv::display::headless::windows()) {
            kv::display::headless::WindowInfo info;
            if (kv::display::headless::window_info(w, info) && info.title == "Lists") id = w;
        }
        kv::display::Surface sf = kv::display::headless::window_pixels(id);
        RECT r;
        SendMessage(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        POINT o{r.left, r.top};
        ClientToScreen(l, &o);
        ScreenToClient(ls.parent, &o);
        std::vector<std::uint32_t> px;
        for (int y = o.y; y < o.y + (r.bottom - r.top); ++y)
            for (int x = o.x; x < o.x + (r.right - r.left); ++x)
                px.push_back(sf.pixels[y * sf.stride + x] & 0xFFFFFF);
        return px;
    };
    // The picture without focus is taken first as the reference; the list's lines and selection
    // stay the same, so a difference comes from the focus.
    SetFocus(nullptr);
    auto without = first_line();
    SetFocus(l);
    ASSERT_EQ(GetFocus(), l);
    EXPECT_FALSE(first_line() == without) << "the focus frame is drawn";
}

} // namespace

namespace {
TEST_F(UserTest, LongLinesStopShortOfTheScrollBar) {
    Lists ls;
    HWND l = ls.make(0);
    // Twenty lines overfill the height and 40 W's overfill the width, so the text would run to the
    // bar if it were not cut.
    for (int i = 0; i < 20; ++i)
        add(l, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    UpdateWindow(ls.parent);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    // The list's client area in the parent's surface (a popup without frame: window = client).
    RECT cr;
    GetClientRect(l, &cr);
    POINT o{0, 0};
    MapWindowPoints(l, ls.parent, &o, 1);
    // Stays zeroed when no window matches, which the null check on its pixels catches.
    kv::display::Surface s{};
    for (auto id : kv::display::headless::windows()) {
        kv::display::headless::WindowInfo info;
        if (kv::display::headless::window_info(id, info) && info.title == "Lists")
            s = kv::display::headless::window_pixels(id);
    }
    ASSERT_NE(s.pixels, nullptr);
    int bar_left = cr.right - 17;
    // Counting stops at bar_left, leaving the last 17 columns to the scroll bar. ink covers
    // everything to the left of it, ink_near_bar just the two columns beside it.
    int ink_near_bar = 0, ink = 0;
    for (int y = 0; y < cr.bottom; ++y)
        for (int x = 0; x < bar_left; ++x) {
            bool black = s.pixels[std::size_t(o.y + y) * s.stride + o.x + x] == 0;
            ink += black;
            if (x >= bar_left - 2) ink_near_bar += black;
        }
    // Without this check a list that drew nothing would also pass the margin check.
    EXPECT_GT(ink, 100) << "the lines are drawn";
    EXPECT_EQ(ink_near_bar, 0) << "two pixels of margin before the scroll bar";
}
} // namespace
