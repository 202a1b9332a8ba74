// Menus and accelerators: keyboard and mouse through the menu bar, menu-select notifications,
// grayed items, TranslateAccelerator.
#include "test_support.h"

namespace {
using kv::scripted::Script;
using kv::scripted::User;
using kvtest::test_instance;
using kvtest::UserTest;

// Command ids in the order they arrive. A window procedure can't reach the test's locals, so the
// records are globals, and each test empties g_commands before it makes its window so that ids
// from the test before don't count.
std::vector<int> g_commands;
// A closed menu shows up here as the pair {0, 0xFFFF}.
std::vector<std::pair<UINT, UINT>> g_selects; // wParam, flags
int g_popups = 0;
int g_inits = 0;

LRESULT MAINPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(lp) == 0) g_commands.push_back(static_cast<int>(wp)); // menus and accelerators, not controls
        if (wp == 302) DestroyWindow(h);
        return 0;
    case WM_MENUSELECT: g_selects.push_back({static_cast<UINT>(wp), LOWORD(lp)}); return 0;
    case WM_INITMENUPOPUP: ++g_popups; return 0;
    case WM_INITMENU: ++g_inits; return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// Registers the class on every call and leaves the result unchecked: tests that make a window for
// each case call this again, the repeated registration is refused and CreateWindow uses the class
// already there.
HWND make_main() {
    WNDCLASS wc{};
    wc.lpfnWndProc = MAINPROC;
    wc.hInstance = test_instance();
    // The menu belongs to the class. CreateWindow gets a null menu handle, and so the window takes
    // this one from the instance's resources.
    wc.lpszMenuName = "MAINMENU";
    wc.lpszClassName = "MenuMain";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    HWND h = CreateWindow("MenuMain", "Menu Test", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                          10, 10, 300, 200, nullptr, nullptr, test_instance(), nullptr);
    ShowWindow(h, SW_SHOW);
    return h;
}

// Returns when GetMessage takes WM_QUIT. With a null acc the accelerator step is left out.
void loop(HWND h, HACCEL acc) {
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        // A message turned into a command is used up: translating and dispatching it as well would
        // hand the same key to the window a second time.
        if (acc && TranslateAccelerator(h, acc, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

TEST_F(UserTest, KeyboardThroughTheMenuBar) {
    g_commands.clear();
    g_selects.clear();
    g_popups = 0;
    HWND h = make_main();
    ASSERT_NE(GetMenu(h), nullptr);
    Script s;
    s.when("Menu Test")
        .press('F', kv::display::MOD_ALT) // opens "&File" on its first item
        .press(VK_DOWN)                   // the separator is passed over
        .press(VK_RETURN);                // "E&xit"
    // The user must exist before loop starts, since the script plays while loop runs, and it is
    // asked afterwards whether all steps were reached.
    User user(s);
    loop(h, nullptr);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(g_commands, (std::vector<int>{302}));
    EXPECT_GE(g_popups, 1);
    // The first item, Exit and the closing give at least three. This has to be an ASSERT because
    // the next line indexes from the end, which a shorter vector wouldn't allow.
    ASSERT_GE(g_selects.size(), 3u);
    EXPECT_EQ(g_selects[g_selects.size() - 2].first, 302u); // highlight on Exit
    EXPECT_EQ(g_selects.back().second, 0xFFFFu);            // then the closed menu
    EXPECT_EQ(g_selects.back().first, 0u);
}

// The pop-up has to stay open after the refused 'A', because 'C' follows without opening it again.
// 998 comes from Contents, and 302 from the second menu then ends loop.
TEST_F(UserTest, GrayedItemsAreNotChosenAndMnemonicsPick) {
    g_commands.clear();
    HWND h = make_main();
    Script s;
    s.when("Menu Test")
        .press('H', kv::display::MOD_ALT)
        .press('A') // "&About..." is grayed: nothing
        .press('C') // "&Contents"
        .press('F', kv::display::MOD_ALT)
        .press('X');
    User user(s);
    loop(h, nullptr);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(g_commands, (std::vector<int>{998, 302}));
}

TEST_F(UserTest, MouseOnTheMenuBar) {
    g_commands.clear();
    HWND h = make_main();
    Script s;
    s.when("Menu Test").call([](HWND w) {
        // Click "&File" at the start of the bar, then "&Open..." below it.
        RECT wr;
        GetWindowRect(w, &wr);
        // A screen point 14 pixels in from the left edge and 8 pixels below the caption height,
        // which lands on the bar's first entry.
        POINT bar{wr.left + 14, wr.top + GetSystemMetrics(SM_CYCAPTION) + 8};
        kv::display::Event e;
        // Only a starting value: the search below replaces it with the window that has the right
        // title.
        e.window = kv::display::headless::windows().front();
        for (auto id : kv::display::headless::windows()) {
            kv::display::headless::WindowInfo info;
            if (kv::display::headless::window_info(id, info) && info.title == "Menu Test") e.window = id;
        }
        // Events carry window coordinates, so the window's origin is taken off again: x becomes 14
        // and y the caption height plus 8.
        e.x = bar.x - wr.left;
        e.y = bar.y - wr.top;
        e.button = 1;
        e.type = kv::display::EventType::MouseDown;
        kv::display::headless::push_event(e);
        e.type = kv::display::EventType::MouseUp;
        kv::display::headless::push_event(e);
    });
    s.when("").call([](HWND) {
        // The pop-up is a window of its own below the bar: click its first item.
        for (auto id : kv::display::headless::windows()) {
            kv::display::headless::WindowInfo info;
            // The pop-up is told apart from the main window by having no title, and must be shown
            // to be clicked.
            if (kv::display::headless::window_info(id, info) && info.title.empty() && info.shown) {
                kv::display::Event e;
                e.window = id;
                e.x = 20;
                e.y = 10;
                e.button = 1;
                // The pointer is moved onto the item before the button goes down, as a real mouse
                // would do. The point (20, 10) is measured from the pop-up's own corner.
                e.type = kv::display::EventType::MouseMove;
                kv::display::headless::push_event(e);
                e.type = kv::display::EventType::MouseDown;
                kv::display::headless::push_event(e);
                e.type = kv::display::EventType::MouseUp;
                kv::display::headless::push_event(e);
            }
        }
    });
    // Choosing Open leaves the window alive, because MAINPROC destroys it only for 302. Without
    // this step loop would not return.
    s.when("Menu Test").press(VK_F4, kv::display::MOD_ALT);
    User user(s);
    loop(h, nullptr);
    ASSERT_TRUE(user.finished()) << user.report();
    ASSERT_FALSE(g_commands.empty());
    EXPECT_EQ(g_commands.front(), 301);
    EXPECT_FALSE(IsWindow(h)); // Alt+F4 closed it
}

TEST_F(UserTest, AcceleratorBecomesACommand) {
    g_commands.clear();
    HWND h = make_main();
    // Loaded after the window is made, but independent of it: loop is what joins the table to the
    // window by passing both to TranslateAccelerator.
    HACCEL acc = LoadAccelerators(test_instance(), "Accelerators");
    ASSERT_NE(acc, nullptr);
    // The table is loaded once: loading it again hands back the same table, not another copy.
    EXPECT_EQ(LoadAccelerators(test_instance(), "Accelerators"), acc);
    // An unknown name gives null, which loop would take as having no accelerators.
    EXPECT_EQ(LoadAccelerators(test_instance(), "NoSuchTable"), nullptr);
    Script s;
    s.when("Menu Test").press(VK_F1).press(VK_F2).press('F', kv::display::MOD_ALT).press('X');
    User user(s);
    loop(h, acc);
    ASSERT_TRUE(user.finished()) << user.report();
    // F1 arrives as 900, F2 leaves no command, and Alt+F with X still reaches the menu although
    // loop offers each key to the table first.
    EXPECT_EQ(g_commands, (std::vector<int>{900, 302}));
}

TEST_F(UserTest, AltAloneOpensTheMenuBarButAltWithAKeyDoesNot) {
    g_commands.clear();
    g_inits = 0;
    HWND h = make_main();
    // Sends one half of a keystroke, so that Z can go down and up between Alt's own down and up.
    // The script step holds this by reference, so it must live until loop has returned.
    auto key = [](unsigned vk, bool down) {
        kv::display::Event e;
        e.type = down ? kv::display::EventType::KeyDown : kv::display::EventType::KeyUp;
        e.key = vk;
        e.mods = kv::display::MOD_ALT;
        kv::display::headless::push_event(e);
    };
    Script s;
    s.when("Menu Test")
        .press(VK_MENU, kv::display::MOD_ALT) // the bar is active on "&File"
        .press(VK_RIGHT)                      // "F1=&Help"
        .press(VK_DOWN)                       // its pop-up opens on "&Contents"
        .press(VK_RETURN)
        .call([&](HWND) { key(VK_MENU, true), key('Z', true), key('Z', false), key(VK_MENU, false); })
        .call([](HWND) { EXPECT_EQ(g_inits, 1); }) // Alt+Z released: no second menu
        .press('F', kv::display::MOD_ALT)
        .press('X');
    User user(s);
    loop(h, nullptr);
    ASSERT_TRUE(user.finished()) << user.report();
    // 998 is Contents, chosen with Enter. 302 is Exit, chosen by its mnemonic.
    EXPECT_EQ(g_commands, (std::vector<int>{998, 302}));
    // WM_INITMENU comes once for each time the menu is entered, not for each pop-up: one for Alt
    // alone, none for Alt+Z, one for Alt+F.
    EXPECT_EQ(g_inits, 2);
}

// Up from the freshly opened menu wraps round to its last item. MAINPROC leaves system commands to
// DefWindowProc, which closes the window, and the resulting WM_DESTROY ends loop.
TEST_F(UserTest, SystemMenuFromTheKeyboardCloses) {
    g_commands.clear();
    HWND h = make_main();
    Script s;
    s.when("Menu Test")
        .press(VK_SPACE, kv::display::MOD_ALT)
        .press(VK_UP)
        .press(VK_RETURN); // "&Close" is last
    User user(s);
    loop(h, nullptr);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_FALSE(IsWindow(h));
    // System menu choices travel as WM_SYSCOMMAND, so none of them may show up as a WM_COMMAND.
    EXPECT_TRUE(g_commands.empty());
}

// A pixel of the window captioned `title`, in whole-window coordinates.
std::uint32_t window_pixel(const std::string& title, int x, int y) {
    namespace hl = kv::display::headless;
    // The first window with the title wins, so a test should have just one such window open at a
    // time.
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (hl::window_info(id, info) && info.title == title) {
            kv::display::Surface sf = hl::window_pixels(id);
            // The stride is counted in pixels, not bytes. x and y are used as they are and must
            // lie inside the window.
            return sf.pixels[std::size_t(y) * sf.stride + x];
        }
    }
    // Has its top byte set, unlike the colours compared here, so a missing window can't pass for
    // white (0xFFFFFF).
    return 0xFFFFFFFFu;
}

// The system box is shown pressed (inverted) while its menu is open, by mouse or keyboard, and comes
// back when the menu is left without a choice.
TEST_F(UserTest, SystemBoxIsInvertedWhileItsMenuIsOpen) {
    struct Opening {
        const char* name;
        bool by_mouse;
    };
    for (Opening how : {Opening{"mouse", true}, Opening{"Alt+Space", false}}) {
        SCOPED_TRACE(how.name);
        g_commands.clear();
        HWND h = make_main();
        // The system box sits in the caption's top-left corner inside the one-pixel border: a grey spot
        // at its edge and the white of its bar in the middle.
        RECT wr;
        GetWindowRect(h, &wr);
        // For a caption height of 20, say, box is 19 and the bar point below is {10, 9}.
        int cap = GetSystemMetrics(SM_CYCAPTION), box = cap - 1;
        POINT grey{2, 2};
        POINT bar{1 + box / 2, 1 + box / 2 - 1};
        std::uint32_t grey_before = window_pixel("Menu Test", grey.x, grey.y);
        std::uint32_t bar_before = window_pixel("Menu Test", bar.x, bar.y);
        // The checks at the end compare against these colours, so stop here if the points miss the
        // system box.
        ASSERT_EQ(grey_before, 0xC0C0C0u);
        ASSERT_EQ(bar_before, 0xFFFFFFu);
        std::uint32_t grey_open = 0, bar_open = 0, grey_after = 0, bar_after = 0;
        Script s;
        s.when("Menu Test");
        if (how.by_mouse) {
            s.call([&](HWND) {
                // This point is in screen coordinates, which WM_NCHITTEST expects, while grey and
                // bar count from the window's corner.
                POINT p{wr.left + 1 + box / 2, wr.top + 1 + box / 2};
                // A failed ASSERT inside the lambda leaves only this step, and the script then
                // goes on to the next.
                ASSERT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTSYSMENU);
                for (auto type : {kv::display::EventType::MouseDown, kv::display::EventType::MouseUp}) {
                    kv::display::Event e;
                    e.type = type;
                    e.window = 0;
                    e.button = 1;
                    e.screen_x = p.x;
                    e.screen_y = p.y;
                    for (auto id : kv::display::headless::windows()) {
                        kv::display::headless::WindowInfo info;
                        if (kv::display::headless::window_info(id, info) && info.title == "Menu Test") {
                            e.window = id;
                            // The event carries the same point twice: relative to the window here,
                            // and on the screen above.
                            e.x = p.x - info.x;
                            e.y = p.y - info.y;
                        }
                    }
                    kv::display::headless::push_event(e);
                }
            });
        } else {
            s.press(VK_SPACE, kv::display::MOD_ALT);
        }
        // Placed between the opening and the two Escapes, the only stretch in which the box is
        // shown pressed.
        s.call([&](HWND) {
             grey_open = window_pixel("Menu Test", grey.x, grey.y);
             bar_open = window_pixel("Menu Test", bar.x, bar.y);
         })
            .press(VK_ESCAPE) // the pop-up closes, the system box stays chosen
            .press(VK_ESCAPE) // and the menu is left
            .call([&](HWND) {
                grey_after = window_pixel("Menu Test", grey.x, grey.y);
                bar_after = window_pixel("Menu Test", bar.x, bar.y);
                // No command was chosen, so the step itself must destroy the window to let loop
                // return. The pixels are read first, while there is still a window to read.
                DestroyWindow(h);
            });
        User user(s);
        loop(h, nullptr);
        ASSERT_TRUE(user.finished()) << user.report();
        // Inverting also sets the unused top byte, which the mask removes: 0xC0C0C0 becomes
        // 0x3F3F3F, and white becomes 0.
        EXPECT_EQ(grey_open, ~grey_before & 0xFFFFFFu) << "pressed while open";
        EXPECT_EQ(bar_open, ~bar_before & 0xFFFFFFu);
        EXPECT_EQ(grey_after, grey_before) << "back when closed";
        EXPECT_EQ(bar_after, bar_before);
        EXPECT_TRUE(g_commands.empty());
    }
}

// The system menu's Move: the window follows the arrow keys and stays where Enter leaves it, goes back
// with Escape, and follows the pointer until a click.
TEST_F(UserTest, SystemMenuMoveByKeysAndPointer) {
    struct Case {
        const char* name;
        std::vector<unsigned> keys; // after Move was chosen
        bool pointer;               // the pointer goes 30 right, 20 up before the keys
        // Expected shift of the window's top-left corner from where it stood before the move.
        int dx, dy;
    };
    // An arrow key moves the window by 8 pixels: two to the right and one down give 16 and 8. In
    // the last case the pointer's 30 less one step to the left gives 22. Every key list ends with
    // the Enter or Escape that finishes the move.
    const Case cases[] = {
        {"arrows then Enter", {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, false, 16, 8},
        {"arrows then Escape", {VK_LEFT, VK_UP, VK_ESCAPE}, false, 0, 0},
        {"pointer then Enter", {VK_RETURN}, true, 30, -20},
        {"pointer and arrow", {VK_LEFT, VK_RETURN}, true, 22, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_commands.clear();
        HWND h = make_main();
        // Starts away from the screen's corner, leaving room for the steps to the left and up.
        // Size and stacking order stay as they were.
        SetWindowPos(h, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT before, after{};
        GetWindowRect(h, &before);
        Script s;
        s.when("Menu Test").press(VK_SPACE, kv::display::MOD_ALT).press('M');
        if (c.pointer)
            s.call([&](HWND) {
                // Read when the step runs, with Move already chosen, so the offsets count from
                // wherever the pointer is by then.
                POINT p;
                GetCursorPos(&p);
                kv::display::Event e;
                e.type = kv::display::EventType::MouseMove;
                e.screen_x = p.x + 30;
                e.screen_y = p.y - 20;
                kv::display::headless::push_event(e);
            });
        for (unsigned k : c.keys)
            s.press(k);
        s.call([&](HWND) {
            // The rectangle must be taken before DestroyWindow, after which the handle no longer
            // names a window.
            GetWindowRect(h, &after);
            DestroyWindow(h);
        });
        User user(s);
        loop(h, nullptr);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(after.left - before.left, c.dx);
        EXPECT_EQ(after.top - before.top, c.dy);
        // Moving must not change the width, and the mouse capture must have been given up by the
        // end.
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

} // namespace

namespace {

// A key as a keyboard gives it: key down, its character, key up.
void keystroke(unsigned vk, char ch) {
    kv::display::Event e;
    e.type = kv::display::EventType::KeyDown;
    e.key = vk;
    kv::display::headless::push_event(e);
    e.type = kv::display::EventType::Char;
    e.ch = static_cast<unsigned char>(ch);
    kv::display::headless::push_event(e);
    e.type = kv::display::EventType::KeyUp;
    kv::display::headless::push_event(e);
}

// The letter that picks a menu item is the menu's: the edit field with the focus does not get it,
// whether the item is chosen, grayed, or the letter matches nothing; the next letter typed is the field's.
TEST_F(UserTest, MenuLetterDoesNotReachTheFocusedField) {
    struct Case {
        char menu, letter;
        int command;
    } cases[] = {{'H', 'c', 998}, {'H', 'a', 0}, {'H', 'q', 0}};
    for (const Case& c : cases) {
        g_commands.clear();
        HWND h = make_main();
        HWND edit = CreateWindow("EDIT", "mnem", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 22,
                                 h, reinterpret_cast<HMENU>(50), test_instance(), nullptr);
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 4, 4);
        std::string text;
        Script s;
        s.when("Menu Test").press(c.menu, kv::display::MOD_ALT).call([&](HWND) {
            keystroke(static_cast<unsigned>(c.letter - 'a' + 'A'), c.letter);
        });
        // A grayed or unknown letter leaves the menu open: Escape twice closes it.
        if (!c.command) s.when("Menu Test").press(VK_ESCAPE).press(VK_ESCAPE);
        // The next letter typed is typed.
        s.when("Menu Test").call([&](HWND) { keystroke('X', 'x'); });
        s.when("Menu Test").call([&](HWND) {
            char buf[32] = "";
            GetWindowText(edit, buf, sizeof buf);
            text = buf;
            DestroyWindow(h);
        });
        User user(s);
        loop(h, nullptr);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(text, "mnemx") << "Alt+" << c.menu << ", " << c.letter;
        EXPECT_EQ(g_commands, c.command ? std::vector<int>{c.command} : std::vector<int>{}) << c.letter;
    }
}

} // namespace
