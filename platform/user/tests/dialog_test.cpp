// Dialogs from templates driven by the scripted user: creation, focus, default button, the dialog
// manager's keys, modal loops with timers, message boxes, and a snapshot of the Borland-look sample.
#include "test_support.h"
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using kvtest::test_instance;
using kvtest::UserTest;
namespace hl = kv::display::headless;
using kv::scripted::Script;
using kv::scripted::User;

// One global record carries results out of the dialogs, since DialogBox hands back just an int and
// the controls are gone by the time it returns. A dialog procedure copies control states in here
// before it ends the dialog, and the test reads them afterwards. BORDLGPROC reuses the fields for
// its own controls: blue holds button 375 there and one holds 379. Tests that read it assign a
// fresh Seen first, because the values outlive a test.
struct Seen {
    std::string name;
    UINT one = 0, two = 0, red = 0, green = 0, blue = 0;
    // An index from LB_GETCURSEL in the plain dialog, but a count from LB_GETSELCOUNT in the
    // Borland sample. -1 means nothing was recorded or no line was selected.
    int list_sel = -1;
    std::vector<int> commands;
    int init_focus_id = 0;
    int focus_after_init = 0;
    int ticks = 0;
    int f1_seen = 0;
} g;

// Serves template 100 in most tests here. OK and Cancel share one path, so the control states are
// recorded whichever way the dialog ends. Other commands, such as button 110, are taken but leave
// the dialog open.
BOOL PLAINDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        // wp carries the handle of the control about to receive the focus; its id is kept so that
        // a test can compare it with where the focus really went.
        g.init_focus_id = GetDlgCtrlID(reinterpret_cast<HWND>(wp));
        const char* colours[] = {"yellow", "Blue", "apple", "cherry", "Banana"};
        for (const char* c : colours)
            SendDlgItemMessage(h, 107, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
        // Red (104) starts checked, so a later click on 105 has something to clear.
        CheckRadioButton(h, 104, 106, 104);
        return TRUE;
    }
    case WM_COMMAND:
        g.commands.push_back(static_cast<int>(wp));
        // wp is compared whole: it is the bare control id, with no notification code packed into
        // it. The states must be read here, before EndDialog, while the controls still exist.
        if (wp == IDOK || wp == IDCANCEL) {
            char buf[64];
            GetDlgItemText(h, 101, buf, sizeof buf);
            g.name = buf;
            g.one = IsDlgButtonChecked(h, 102);
            g.two = IsDlgButtonChecked(h, 103);
            g.red = IsDlgButtonChecked(h, 104);
            g.green = IsDlgButtonChecked(h, 105);
            g.blue = IsDlgButtonChecked(h, 106);
            g.list_sel = static_cast<int>(SendDlgItemMessage(h, 107, LB_GETCURSEL, 0, 0));
            EndDialog(h, static_cast<int>(wp));
        }
        return TRUE;
    case WM_TIMER:
        ++g.ticks;
        // GetKeyState is negative while the key is down, because the down state is the top bit.
        // The tick counts only if this dialog is also the active window.
        if (GetKeyState(VK_F1) < 0 && GetActiveWindow() == h) ++g.f1_seen;
        return TRUE;
    default: return FALSE;
    }
}

TEST_F(UserTest, ScriptedUserFillsAPlainDialog) {
    g = Seen{};
    Script s;
    s.when("Plain Dialog")
        .call([](HWND) { g.focus_after_init = GetDlgCtrlID(GetFocus()); })
        .type(101, "hello")
        .click(102)
        .click(105)
        .click_line(107, 1)
        .click(IDOK);
    // The user has to exist before DialogBox, which does not return until the dialog ends; the
    // script's steps run inside its modal loop.
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    // Checked first: if the script stopped halfway, the values in g say nothing about the
    // controls, and the report tells where it stopped.
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(g.name, "hello");
    EXPECT_EQ(g.one, 1u);
    EXPECT_EQ(g.two, 0u);
    EXPECT_EQ(g.red, 0u); // the auto radio button unchecked the rest of its group
    EXPECT_EQ(g.green, 1u);
    EXPECT_EQ(g.list_sel, 1); // sorted: apple, Banana, Blue, cherry, yellow
    // WM_INITDIALOG got the first tab stop, and returning TRUE put the focus there.
    EXPECT_EQ(g.init_focus_id, 101);
    EXPECT_EQ(g.focus_after_init, 101);
}

// Each case opens the dialog afresh, plays its keys and compares the result. The last key of a
// case is the one that ends the dialog, so the keys before it must leave it open.
TEST_F(UserTest, DialogManagerKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, unsigned>> keys; // vk, mods
        int result;
        int focus_id; // focus just before the end (0: not checked)
    };
    // The tab order behind these numbers: the focus starts in 101, Tab goes to 102, Shift+Tab
    // wraps back to 110, and a second Shift+Tab reaches IDCANCEL. Enter there gives IDCANCEL
    // although OK is the default button. Alt+A clicks 110, which does not end the dialog, so that
    // case needs an Escape after it.
    const Case cases[] = {
        {"Enter in the edit presses the default button", {{VK_RETURN, 0}}, IDOK, 101},
        {"Escape is Cancel", {{VK_ESCAPE, 0}}, IDCANCEL, 0},
        {"Tab moves on to the first check box", {{VK_TAB, 0}, {VK_ESCAPE, 0}}, IDCANCEL, 102},
        {"Shift+Tab wraps to the last tab stop",
         {{VK_TAB, kv::display::MOD_SHIFT}, {VK_ESCAPE, 0}},
         IDCANCEL,
         110},
        {"Enter on a focused push button presses that one",
         {{VK_TAB, kv::display::MOD_SHIFT}, {VK_TAB, kv::display::MOD_SHIFT}, {VK_RETURN, 0}},
         IDCANCEL,
         IDCANCEL},
        {"Alt+mnemonic clicks a button", {{'A', kv::display::MOD_ALT}, {VK_ESCAPE, 0}}, IDCANCEL, 110},
        {"Alt+mnemonic of a label focuses the next control",
         {{VK_TAB, 0}, {'N', kv::display::MOD_ALT}, {VK_RETURN, 0}},
         IDOK,
         101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the window state and g are cleared by hand before each
        // one.
        kv::user::reset();
        g = Seen{};
        Script s;
        s.when("Plain Dialog");
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // The focus check is queued just ahead of the last key, because after that key the
            // dialog is gone. With two keys it goes in at i = 1, between them. The lambda may hold
            // c by reference, as the cases outlive the run.
            if (i + 1 == c.keys.size() && c.focus_id)
                s.call([&c](HWND) { EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus_id); });
            s.press(c.keys[i].first, c.keys[i].second);
        }
        User user(s);
        int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(r, c.result);
    }
}

// Follows the default-button mark as the focus moves from the edit to a push button and back.
// WM_GETDLGCODE tells whether a button currently carries the mark.
TEST_F(UserTest, FocusedPushButtonBecomesTheDefault) {
    g = Seen{};
    Script s;
    s.when("Plain Dialog")
        .call([](HWND d) {
            EXPECT_TRUE(SendDlgItemMessage(d, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
            // DM_GETDEFID packs a flag into the high word, so just the low word is compared with
            // the id.
            EXPECT_EQ(LOWORD(SendMessage(d, DM_GETDEFID, 0, 0)), IDOK);
        })
        .press(VK_TAB, kv::display::MOD_SHIFT) // onto "&Apply"
        .call([](HWND d) {
            EXPECT_TRUE(SendDlgItemMessage(d, 110, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
            // The old default must lose its mark as well, or two buttons would look like the one
            // Enter presses.
            EXPECT_TRUE(SendDlgItemMessage(d, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
        })
        .click(101) // back into the edit: OK is the default again
        .call([](HWND d) {
            EXPECT_TRUE(SendDlgItemMessage(d, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
        })
        .press(VK_RETURN);
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    // Tells the two buttons apart: had 110 kept the default, Enter would have pressed it and the
    // dialog would have stayed open.
    EXPECT_EQ(r, IDOK);
}

// A dialog control that is disabled while it has the focus hands it to the next tab stop: the keyboard
// keeps reaching the dialog (Enter presses the default button again, Tab and mnemonics go on).
TEST_F(UserTest, DisablingTheFocusedControlPassesTheFocusOn) {
    g = Seen{};
    int focus_after = 0;
    // Starts as the opposite of what is expected, so the check passes only if the step really ran
    // and found the button disabled.
    bool apply_enabled = true;
    Script s;
    s.when("Plain Dialog")
        .press(VK_TAB, kv::display::MOD_SHIFT) // onto "&Apply"
        .call([&](HWND d) {
            // The focus is read straight after this call with no message dispatched in between, so
            // the hand-over has to happen within EnableWindow itself.
            EnableWindow(GetDlgItem(d, 110), FALSE);
            focus_after = GetDlgCtrlID(GetFocus());
            apply_enabled = IsWindowEnabled(GetDlgItem(d, 110));
        })
        .press(VK_TAB)
        .press(VK_TAB, kv::display::MOD_SHIFT)
        .press(VK_RETURN);
    // The Tab and Shift+Tab queued above cancel out, 101 to 102 and back to 101. They show that
    // keyboard navigation still works from the new focus, and leave Enter to be pressed in the
    // edit.
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_FALSE(apply_enabled);
    EXPECT_EQ(focus_after, 101) << "the tab stop after the last one is the first";
    EXPECT_EQ(r, IDOK) << "Enter in the edit presses the default button";
}

// The focus coming back to a dialog skips the control that had it when that one was disabled meanwhile.
TEST_F(UserTest, FocusComingBackSkipsADisabledControl) {
    g = Seen{};
    int focus_back = 0;
    Script s;
    s.when("Plain Dialog")
        .press(VK_TAB, kv::display::MOD_SHIFT) // onto "&Apply"
        .call([&](HWND d) {
            SetFocus(nullptr); // the focus leaves, as to another window
            // Disabled while it does not have the focus, so there is nothing to pass on at this
            // moment. The choice of another control is put off until the focus returns.
            EnableWindow(GetDlgItem(d, 110), FALSE);
            // The focus goes to the dialog window itself, not to a control; the dialog has to pick
            // the control, and 110, which it had last, is no longer fit.
            SetFocus(d);
            focus_back = GetDlgCtrlID(GetFocus());
        })
        .press(VK_RETURN);
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(focus_back, 101) << "the first tab stop";
    EXPECT_EQ(r, IDOK);
}

// A dialog opened over another disables the owner's focused control while it is up (as the main panel's
// Select Files button in selection mode); when it closes, the owner is activated again and the focus
// goes to an enabled control, not back to the disabled one, where keys and mnemonics would be lost.
BOOL DISABLEOWNERSAPPLYDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // Both dialogs come from template 100, so each has a control 110. GetParent gives the
        // owner of a modal dialog, which makes this the owner's button and not this dialog's own.
        EnableWindow(GetDlgItem(GetParent(h), 110), FALSE);
        // Posted rather than ended on the spot, so the close is handled by the modal loop once the
        // dialog is up, and the owner goes through a real deactivation and activation.
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg == WM_COMMAND && wp == IDCANCEL) EndDialog(h, IDCANCEL);
    return FALSE;
}

TEST_F(UserTest, FocusComingBackAfterAModalDialogSkipsAControlDisabledMeanwhile) {
    g = Seen{};
    int focus_back = 0;
    Script s;
    s.when("Plain Dialog")
        .press(VK_TAB, kv::display::MOD_SHIFT) // onto "&Apply"
        .call([&](HWND d) {
            // This runs a second modal loop inside the script step and returns when the inner
            // dialog has closed. The focus read on the next line is therefore the one the owner
            // got back.
            DialogBox(test_instance(), MAKEINTRESOURCE(100), d, DISABLEOWNERSAPPLYDLGPROC);
            focus_back = GetDlgCtrlID(GetFocus());
        })
        .press(VK_RETURN);
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(focus_back, 101) << "the first tab stop";
    EXPECT_EQ(r, IDOK) << "Enter reaches the dialog";
}

TEST_F(UserTest, ArrowKeysMoveWithinTheRadioGroup) {
    g = Seen{};
    Script s;
    // The click on 104 moves the focus out of the edit into the group; without it the arrows would
    // go to the edit. Each Down then both moves the focus and checks the button: 104, 105, 106.
    s.when("Plain Dialog").click(104).press(VK_DOWN).press(VK_DOWN).press(VK_RETURN);
    User user(s);
    DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(g.blue, 1u); // red -> green -> blue
    EXPECT_EQ(g.red + g.green, 0u);
}

// Adds a 50 ms timer to the plain dialog. It answers WM_INITDIALOG itself, so the list stays empty
// and no radio button is preset; other messages, the ticks among them, go on to PLAINDLGPROC.
BOOL TIMERDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetTimer(h, 332, 50, nullptr);
        return TRUE;
    }
    if (msg == WM_DESTROY) KillTimer(h, 332);
    return PLAINDLGPROC(h, msg, wp, lp);
}

// A modal dialog runs its own message loop, and this shows that the loop delivers WM_TIMER and
// that a key held by the script is visible to code that polls for it.
TEST_F(UserTest, ModalLoopRunsTimersAndHeldKeysArePolled) {
    g = Seen{};
    Script s;
    s.when("Plain Dialog").wait().wait().hold(VK_F1).press(VK_ESCAPE);
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, TIMERDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDCANCEL);
    // A lower bound, since the timer may fire more often than the script needs. F1 must be seen by
    // exactly one tick, so a key left held after its step could be counted again and fail the
    // test.
    EXPECT_GE(g.ticks, 3);
    EXPECT_EQ(g.f1_seen, 1);
}

TEST_F(UserTest, ModalDialogDisablesItsOwner) {
    g = Seen{};
    // BUTTON is a system class, so a captioned top-level owner can be had without registering a
    // class.
    HWND owner = CreateWindow("BUTTON", "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindowEnabled(owner));
    Script s;
    s.when("Plain Dialog")
        .call([owner](HWND d) {
            EXPECT_FALSE(IsWindowEnabled(owner));
            EXPECT_EQ(GetParent(d), owner);
        })
        .press(VK_ESCAPE);
    User user(s);
    DialogBox(test_instance(), MAKEINTRESOURCE(100), owner, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    // The owner must be enabled and active again by the time DialogBox returns; a window left
    // disabled would take no more input.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

// The script waits for a title that does not come up. The run has to end with a failure rather
// than hang in the modal loop.
TEST_F(UserTest, ScriptFailsWithAReportWhenTheProgramWaitsElsewhere) {
    g = Seen{};
    Script s;
    s.when("Some Other Dialog").click(IDOK);
    User user(s);
    // The result is ignored because no EndDialog supplies one here; a quit message ends the loop.
    DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    EXPECT_TRUE(user.failed());
    // The report must name both the window that is really up and the one the script waited for, so
    // a failing script can be understood from its text alone.
    EXPECT_NE(user.report().find("Plain Dialog"), std::string::npos) << user.report();
    EXPECT_NE(user.report().find("Some Other Dialog"), std::string::npos) << user.report();
    // A quit message left in the queue could end the next message loop that runs, before it had
    // done any work.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) // the quit that ended the loops
        ;
}

TEST_F(UserTest, MessageBoxAnswers) {
    // Describes one box and one way to answer it. A nonzero key wins, then by_text selects the
    // button by its caption, and otherwise button gives its id.
    struct Case {
        UINT type;
        bool by_text;
        int button;
        const char* text;
        unsigned key;
        int expect;
    };
    // In the second row MB_DEFBUTTON2 makes No the default, so Enter yields IDNO and not IDYES.
    // Escape in the third row counts as Cancel.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, false, IDYES, "", 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, false, 0, "", VK_RETURN, IDNO},
        {MB_OKCANCEL, false, 0, "", VK_ESCAPE, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, true, 0, "Retry", 0, IDRETRY},
        {MB_OK, false, 0, "", VK_RETURN, IDOK},
    };
    for (const Case& c : cases) {
        kv::user::reset();
        Script s;
        s.when("Install Error");
        if (c.key)
            s.press(c.key);
        else if (c.by_text)
            s.answer(c.text);
        else
            s.answer(c.button);
        User user(s);
        int r = MessageBox(nullptr, "Are you sure you want to exit Install ?", "Install Error", c.type);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(r, c.expect) << "type " << c.type;
    }
}

// Snapshots go below KV_BIN_DIR, or below the system's temporary directory if that is not set. The
// folder is created when needed, and one that already exists is no error.
std::string out_dir() {
    const char* b = std::getenv("KV_BIN_DIR");
    std::filesystem::path p = b ? std::filesystem::path(b) : std::filesystem::temp_directory_path();
    p /= "user_snapshots";
    std::filesystem::create_directories(p);
    return p.string();
}

// Finds a window in the headless display by its exact title. Hidden windows are passed over, so
// one with the same title cannot be picked by mistake; 0 means not found.
kv::display::WindowId disp_of(const std::string& title) {
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (hl::window_info(id, info) && info.title == title && info.shown) return id;
    }
    return 0;
}

BOOL BORDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        // Starts on 373, so that the script's click on 375 is a real change of the group.
        CheckRadioButton(h, 373, 376, 373);
        CheckDlgButton(h, 380, 1);
        for (const char* t : {"BRIEF.TXT", "DATEN.DAT", "ARCHIV.KV3", "NOTES.DOC"})
            SendDlgItemMessage(h, 303, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        return TRUE;
    case WM_COMMAND:
        if (wp == IDOK || wp == IDCANCEL) {
            // Reads the field's actual text, even though the screen shows a mask in its place.
            char buf[64];
            GetDlgItemText(h, 246, buf, sizeof buf);
            g.name = buf;
            g.blue = IsDlgButtonChecked(h, 375);
            g.one = IsDlgButtonChecked(h, 379);
            g.list_sel = static_cast<int>(SendDlgItemMessage(h, 303, LB_GETSELCOUNT, 0, 0));
            EndDialog(h, static_cast<int>(wp));
        }
        return TRUE;
    default: return FALSE;
    }
}

TEST_F(UserTest, BorlandSampleDialogEndToEndWithSnapshot) {
    g = Seen{};
    std::string png = out_dir() + "/encryption_password.png";
    // An older picture is removed first; otherwise the exists check at the end could pass on a
    // file from an earlier run.
    std::filesystem::remove(png);
    Script s;
    s.when("Encryption Password")
        .type(246, "geheim")
        .click(375)
        .click(379)
        .select_lines(303, {0, 2})
        .call([&](HWND) {
            kv::display::WindowId id = disp_of("Encryption Password");
            // Inside a lambda this leaves just the current step, not the test. It keeps the lines
            // below from asking for the pixels of window 0.
            ASSERT_NE(id, 0u);
            EXPECT_TRUE(hl::write_png(id, png));
            // The face is the Borland grey, the edit shows the mask, not the text.
            kv::display::Surface sf = hl::window_pixels(id);
            // Samples the point 12 pixels in from the left and 12 up from the bottom: in a window
            // 200 high that is row 188, column 12. The mask drops the top byte, which is no part
            // of the colour.
            EXPECT_EQ(sf.pixels[(sf.height - 12) * sf.stride + 12] & 0xFFFFFF, 0xC0C0C0u);
        })
        .click(IDOK);
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(200), nullptr, BORDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(g.name, "geheim");
    EXPECT_EQ(g.blue, 1u);
    EXPECT_EQ(g.one, 1u);
    EXPECT_EQ(g.list_sel, 2);
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(UserTest, MessageBoxSnapshot) {
    // Tests that the box can be captured while it is up and still be answered. The look of the
    // picture itself is not compared with anything.
    std::string png = out_dir() + "/message_box.png";
    Script s;
    s.when("Install Error")
        .call([&](HWND) { EXPECT_TRUE(hl::write_png(disp_of("Install Error"), png)); })
        .answer(IDNO);
    User user(s);
    int r = MessageBox(nullptr,
                       "Korvan for Windows Version 3.0 installation is not yet complete. Are you sure you "
                       "want to exit Install ? ",
                       "Install Error", MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDNO);
}

} // namespace

namespace {
// The system menu's Move works in a modal dialog too, whose keys otherwise go to its controls: the
// arrows move the dialog, not the focus, and Enter ends the move, not the dialog.
TEST_F(UserTest, ModalDialogMovesByItsSystemMenu) {
    g = Seen{};
    RECT before{}, moved{};
    int focus_before = 0, focus_after = 0;
    Script s;
    s.when("Plain Dialog")
        .call([&](HWND d) {
            // Taken before the system menu opens, in screen coordinates, so the later comparison
            // gives the distance moved.
            GetWindowRect(d, &before);
            focus_before = GetDlgCtrlID(GetFocus());
        })
        .press(VK_SPACE, kv::display::MOD_ALT)
        .press('M')
        .press(VK_LEFT)
        .press(VK_UP)
        .press(VK_UP)
        .press(VK_RETURN)
        .call([&](HWND d) {
            GetWindowRect(d, &moved);
            focus_after = GetDlgCtrlID(GetFocus());
        })
        .click(IDCANCEL);
    // The last step clicks Cancel, which needs the dialog to be open still. Had Enter reached the
    // default button, the result would have been IDOK.
    User user(s);
    int r = DialogBox(test_instance(), MAKEINTRESOURCE(100), nullptr, PLAINDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDCANCEL) << "Enter ended the move, not the dialog";
    // An arrow key moves the window 8 pixels: one Left gives -8, and two Ups give -16.
    EXPECT_EQ(moved.left - before.left, -8);
    EXPECT_EQ(moved.top - before.top, -16);
    // The arrows were pressed while a control had the focus, so an unchanged id shows that none of
    // them reached the dialog's own key handling.
    EXPECT_EQ(focus_after, focus_before);
}
} // namespace
