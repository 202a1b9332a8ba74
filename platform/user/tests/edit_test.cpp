// Edit fields: limit, password mask, upper case, no horizontal scrolling, selection and keys.
#include "test_support.h"
#include <string>

namespace {
using kvtest::UserTest;

// Drives EDIT controls with messages, key events and the clipboard, and checks the text, selection
// and notifications that follow. make_edit() builds a parent window with a focused field inside,
// and the parent's procedure logs notification codes in g_codes, which is cleared before the
// typing under test. chars() sends characters straight to the field, while press() goes through
// the display's event queue and so depends on focus and key translation. text() reads the outcome
// back.
std::vector<int> g_codes;
LRESULT EPARENT(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The notification code is taken from the high word of lParam, as in 16-bit Windows; Win32
    // puts it in wParam.
    if (msg == WM_COMMAND) g_codes.push_back(HIWORD(lp));
    return DefWindowProc(h, msg, wp, lp);
}

HWND make_edit(DWORD style, int width = 300) {
    WNDCLASS wc{};
    wc.lpfnWndProc = EPARENT;
    wc.lpszClassName = "EditParent";
    WNDCLASS probe;
    // One test may call make_edit() several times, so the class is registered only when the lookup
    // does not find it.
    if (!GetClassInfo(nullptr, "EditParent", &probe)) RegisterClass(&wc);
    HWND p = CreateWindow("EditParent", "Edits", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr,
                          nullptr, nullptr);
    HWND e = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, width, 20, p,
                          reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(60)), nullptr, nullptr);
    // press() names no target window, so its keys reach the field only through the focus.
    SetFocus(e);
    return e;
}

void chars(HWND e, const std::string& s) {
    // unsigned char keeps a byte such as 0xE4 positive; a signed char would be sign-extended into
    // a huge wParam.
    for (unsigned char c : s)
        SendMessage(e, WM_CHAR, c, 1);
}
std::string text(HWND e) {
    char b[512];
    GetWindowText(e, b, sizeof b);
    return b;
}

TEST_F(UserTest, EditStylesShapeWhatIsTyped) {
    struct Case {
        const char* name;
        DWORD style;
        // 0 means that no limit message is sent and the field keeps its default.
        int limit;
        const char* typed;
        const char* expect;
        bool maxtext;
    };
    const Case cases[] = {
        {"plain", ES_AUTOHSCROLL, 0, "Hello World", "Hello World", false},
        {"upper case", ES_AUTOHSCROLL | ES_UPPERCASE, 0, "c:\\korvan\xe4", "C:\\KORVAN\xc4", false},
        {"limit 8", ES_AUTOHSCROLL, 8, "0123456789", "01234567", true},
        {"password keeps the text", ES_AUTOHSCROLL | ES_PASSWORD, 0, "secret", "secret", false},
        {"read-only takes nothing", ES_AUTOHSCROLL | ES_READONLY, 0, "abc", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::user::reset();
        HWND e = make_edit(c.style);
        if (c.limit) SendMessage(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        // Cleared after creation and limit setting, so the codes judged below come from the
        // typing. With limit 8, "0123456789" keeps "01234567", and refusing '8' must produce
        // EN_MAXTEXT.
        g_codes.clear();
        chars(e, c.typed);
        EXPECT_EQ(text(e), c.expect);
        bool maxtext = std::find(g_codes.begin(), g_codes.end(), EN_MAXTEXT) != g_codes.end();
        EXPECT_EQ(maxtext, c.maxtext);
        // The read-only case expects empty text, so no EN_CHANGE is demanded there.
        if (*c.expect) {
            EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), EN_CHANGE), g_codes.end());
        }
    }
}

TEST_F(UserTest, PasswordFieldShowsTheMask) {
    HWND e = make_edit(ES_AUTOHSCROLL | ES_PASSWORD);
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    chars(e, "ab");
    SendMessage(e, EM_SETPASSWORDCHAR, '#', 0);
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '#');
    // The mask affects what is shown; reading the text still returns the real characters.
    EXPECT_EQ(text(e), "ab");
}

TEST_F(UserTest, WithoutAutoScrollTheTextStaysWithinTheField) {
    HWND narrow = make_edit(0, 60);
    chars(narrow, std::string(40, 'W'));
    // How many W's fit into 60 pixels depends on the font, so only the bounds are checked: some
    // were taken, but not all 40.
    std::string t = text(narrow);
    EXPECT_LT(t.size(), 40u);
    EXPECT_GT(t.size(), 0u);
    HWND wide = make_edit(ES_AUTOHSCROLL, 60);
    chars(wide, std::string(40, 'W'));
    EXPECT_EQ(text(wide).size(), 40u);
}

TEST_F(UserTest, SelectionAndEditingKeys) {
    HWND e = make_edit(ES_AUTOHSCROLL);
    SetWindowText(e, "abcdef");
    // The end position is exclusive: 1 to 3 covers the characters at 1 and 2, "bc". EM_GETSEL
    // returns the start in the low word and the end in the high word.
    SendMessage(e, EM_SETSEL, 1, 3);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(1, 3));
    chars(e, "X"); // replaces "bc"
    EXPECT_EQ(text(e), "aXdef");
    SendMessage(e, WM_KEYDOWN, VK_END, 0);
    // Sent directly, so no WM_CHAR follows; the field has to delete on the key-down alone.
    SendMessage(e, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(text(e), "aXde");
    SendMessage(e, WM_KEYDOWN, VK_HOME, 0);
    SendMessage(e, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(text(e), "Xde");
    // 0 to -1 selects everything, which for "Xde" reads back as 0 to 3.
    SendMessage(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 3));
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("new"));
    EXPECT_EQ(text(e), "new");
    SendMessage(e, EM_SETSEL, 3, 3); // caret after the last character, as the installer sets it
    chars(e, "!");
    EXPECT_EQ(text(e), "new!");
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    // The edits above set the modified flag; the program clears it with this message.
    SendMessage(e, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
}

// Keys as the user presses them: modifier down, key down and up, modifier up, through the queue.
void press(unsigned vk, unsigned mods) {
    namespace hl = kv::display::headless;
    using kv::display::Event;
    using kv::display::EventType;
    auto key = [](EventType t, unsigned k, unsigned m) {
        Event ev;
        ev.type = t;
        ev.key = k;
        ev.mods = m;
        hl::push_event(ev);
    };
    // Simulates exactly one modifier key: Ctrl if its bit is set, otherwise Shift. With mods of 0
    // it would still press Shift.
    unsigned mod_vk = (mods & kv::display::MOD_CTRL) ? VK_CONTROL : VK_SHIFT;
    key(EventType::KeyDown, mod_vk, mods);
    key(EventType::KeyDown, vk, mods);
    key(EventType::KeyUp, vk, mods);
    // The modifier's own release carries no modifier bits, as it is no longer held.
    key(EventType::KeyUp, mod_vk, 0);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Turns key-downs into WM_CHAR, so the field gets both messages, as in a program's normal
        // loop.
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// One key combination and the clipboard action it must have; op selects which checks run and is
// not itself sent.
struct ClipKey {
    const char* name;
    unsigned vk, mods;
    UINT op; // WM_COPY, WM_CUT or WM_PASTE
};
class EditClipboard : public UserTest, public ::testing::WithParamInterface<ClipKey> {};

TEST_P(EditClipboard, KeysCopyCutAndPaste) {
    const ClipKey& k = GetParam();
    auto& be = kv::display::backend();
    // A known value, so a copy is seen to overwrite it and a paste has something to insert.
    be.set_clipboard("before");
    HWND e = make_edit(ES_AUTOHSCROLL);
    SetWindowText(e, "secret words");
    // Selects "secret" out of "secret words", so a cut leaves " words" with its leading space.
    SendMessage(e, EM_SETSEL, 0, 6);
    press(k.vk, k.mods);
    if (k.op == WM_COPY) {
        EXPECT_EQ(be.clipboard(), "secret");
        EXPECT_EQ(text(e), "secret words");
    } else if (k.op == WM_CUT) {
        EXPECT_EQ(be.clipboard(), "secret");
        EXPECT_EQ(text(e), " words");
    } else {
        EXPECT_EQ(text(e), "before words") << "the selection is replaced";
        EXPECT_EQ(be.clipboard(), "before");
    }
}

// The name becomes part of the test's name, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, EditClipboard,
                         ::testing::Values(ClipKey{"ctrl_c", 'C', kv::display::MOD_CTRL, WM_COPY},
                                           ClipKey{"ctrl_ins", VK_INSERT, kv::display::MOD_CTRL, WM_COPY},
                                           ClipKey{"ctrl_x", 'X', kv::display::MOD_CTRL, WM_CUT},
                                           ClipKey{"shift_del", VK_DELETE, kv::display::MOD_SHIFT, WM_CUT},
                                           ClipKey{"ctrl_v", 'V', kv::display::MOD_CTRL, WM_PASTE},
                                           ClipKey{"shift_ins", VK_INSERT, kv::display::MOD_SHIFT, WM_PASTE}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(UserTest, MaskedFieldNeverGivesItsTextAway) {
    auto& be = kv::display::backend();
    be.set_clipboard("unchanged");
    HWND e = make_edit(ES_AUTOHSCROLL | ES_PASSWORD);
    SetWindowText(e, "hunter2");
    SendMessage(e, EM_SETSEL, 0, -1);
    press('C', kv::display::MOD_CTRL);
    press('X', kv::display::MOD_CTRL);
    press(VK_DELETE, kv::display::MOD_SHIFT);
    // The messages are sent directly as well, so refusing the keys alone would not be enough to
    // pass.
    SendMessage(e, WM_COPY, 0, 0);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(be.clipboard(), "unchanged");
    EXPECT_EQ(text(e), "hunter2") << "cut takes nothing out either";
    // Pasting into it is fine: a password may come from a password manager.
    SendMessage(e, EM_SETSEL, 0, -1);
    press('V', kv::display::MOD_CTRL);
    EXPECT_EQ(text(e), "unchanged");
}

TEST_F(UserTest, PasteTakesTheFirstLineWithinTheFieldsRules) {
    auto& be = kv::display::backend();
    // The first line without its tab is "c:\datafile", 11 characters; the limit of 10 drops the
    // final e.
    be.set_clipboard("c:\\data\tfile\r\nsecond line");
    HWND e = make_edit(ES_AUTOHSCROLL | ES_UPPERCASE);
    SendMessage(e, EM_LIMITTEXT, 10, 0);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(text(e), "C:\\DATAFIL") << "first line, no tab, upper case, cut at the limit";
    HWND ro = make_edit(ES_AUTOHSCROLL | ES_READONLY);
    // Read-only stops the user's edits; the program can still set the text.
    SetWindowText(ro, "fixed");
    SendMessage(ro, EM_SETSEL, 0, -1);
    SendMessage(ro, WM_PASTE, 0, 0);
    SendMessage(ro, WM_CUT, 0, 0);
    EXPECT_EQ(text(ro), "fixed");
    // The selection made above is still in place, because the paste and the cut changed nothing.
    SendMessage(ro, WM_COPY, 0, 0);
    EXPECT_EQ(be.clipboard(), "fixed") << "a read-only field still copies";
}

} // namespace
