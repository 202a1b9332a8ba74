// The lock screen, driven by the scripted user on the headless display.
#include "../dialogs/dialog_fixture.h"
#include "display/display.h"
#include "resources/korvan30_ids.h"
#include "platform/testing/memory_search.h"
#include "shell/lock_screen.h"
#include "win/keys.h"
#include <cstring>

using kv::scripted::Script;
using kv::scripted::User;

namespace {

const char* const LOCK = "Screen Locking";

// The first shown window with this title decides. Without one the answer is false, the same as for
// a window that has not grabbed the keyboard.
bool grabbed(const std::string& title) {
    namespace hl = kv::display::headless;
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (hl::window_info(id, info) && info.title == title && info.shown) return info.keyboard_grabbed;
    }
    return false;
}

// GetClientRect gives coordinates relative to the window, so both corners are converted to screen
// coordinates, in which the cursor position and the clip rectangle are given.
RECT client_on_screen(HWND dlg) {
    RECT r;
    GetClientRect(dlg, &r);
    POINT tl = {r.left, r.top}, br = {r.right, r.bottom};
    ClientToScreen(dlg, &tl);
    ClientToScreen(dlg, &br);
    return {tl.x, tl.y, br.x, br.y};
}

// Right and bottom are exclusive, as usual for a RECT: with right at 300 the last x inside is 299.
bool inside(POINT p, RECT r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

class LockScreenTest : public DialogTest {
  protected:
    void set_default(const char* password) {
        std::memset(g_defaults.current.des1, 0, sizeof g_defaults.current.des1);
        std::memcpy(g_defaults.current.des1, password, strnlen(password, 8));
    }
};

TEST_F(LockScreenTest, WrongPasswordKeepsTheLockAndTheRightOneOpensIt) {
    set_default("Tulip42");
    std::string status, kept;
    int focus = 0;
    bool open_after_wrong = false;
    RECT client = {}, clip_open = {};
    POINT centre = {}, after_move = {};
    bool grab_open = false;
    Script s;
    s.when(LOCK).call([&](HWND dlg) {
        client = client_on_screen(dlg);
        GetClipCursor(&clip_open);
        GetCursorPos(&centre);
        // Tries to leave for the screen corner while the lock is open. The position read back must
        // still lie in the client area.
        SetCursorPos(0, 0); // the pointer cannot leave the dialog's client area
        GetCursorPos(&after_move);
        grab_open = grabbed(LOCK);
        snapshot(LOCK, "lock_screen_opened.png");
    });
    // Differs from the default only in the case of its first letter, so it also shows that the
    // comparison does not ignore case.
    s.when(LOCK).type(ID_PASSWORD, "tulip42").press(VK_RETURN).call([&](HWND dlg) {
        status = text_of(dlg, ID_STATUS_TEXT);
        focus = focus_id(dlg);
        kept = text_of(dlg, ID_PASSWORD);
        open_after_wrong = IsWindow(dlg);
        snapshot(LOCK, "lock_screen_wrong.png");
    });
    // Until this rest is over even the right password is refused, so the next step must not come
    // earlier.
    s.when(LOCK).wait(); // the rest after a wrong try
    s.when(LOCK).type(ID_PASSWORD, "Tulip42").click(IDOK);
    User user(s);
    EXPECT_EQ(lock_screen(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(clip_open.left, client.left);
    EXPECT_EQ(clip_open.top, client.top);
    EXPECT_EQ(clip_open.right, client.right);
    EXPECT_EQ(clip_open.bottom, client.bottom);
    EXPECT_EQ(centre.x, (client.left + client.right) / 2);
    EXPECT_EQ(centre.y, (client.top + client.bottom) / 2);
    EXPECT_TRUE(inside(after_move, client)) << after_move.x << "," << after_move.y;
    EXPECT_TRUE(grab_open);
    EXPECT_EQ(status, "Wrong user password");
    EXPECT_EQ(focus, ID_PASSWORD);
    // The refused text stays in the field; only the status line changes.
    EXPECT_EQ(kept, "tulip42");
    EXPECT_TRUE(open_after_wrong);
    // Unlocked: the pointer is free again.
    auto clip = kv::display::headless::cursor_clip();
    // An empty rectangle stands for no clipping, so a width of 0 means that the pointer has been
    // released.
    EXPECT_EQ(clip.right - clip.left, 0);
    SetCursorPos(1, 1);
    POINT free_pos;
    GetCursorPos(&free_pos);
    EXPECT_EQ(free_pos.x, 1);
}

TEST_F(LockScreenTest, OnlyTheFirstEightCharactersCount) {
    // Both sides count only up to 8 characters: "Gate5KeyAndMore" is cut to "Gate5Key" and opens
    // the lock, while "Gate5Ke" lacks the eighth character and does not.
    const struct {
        const char* what;
        const char* defined;
        const char* typed;
        bool unlocks;
    } cases[] = {
        {"longer entry with the right first 8", "Gate5Key", "Gate5KeyAndMore", true},
        {"exact", "Gate5Key", "Gate5Key", true},
        {"first 7 only", "Gate5Key", "Gate5Ke", false},
        {"case counts", "Gate5Key", "GATE5KEY", false},
        {"no default: empty entry", "", "", true},
        {"no default: any entry is wrong", "", "x", false},
    };
    for (const auto& c : cases) {
        set_default(c.defined);
        std::string status = "<open>";
        Script s;
        s.when(LOCK).type(ID_PASSWORD, c.typed).click(IDOK);
        // A refused entry leaves the lock open, so the script reads the status, waits out the rest
        // and enters the defined password; otherwise lock_screen() would not return. In the last
        // row that password is empty, and typing it has to replace the refused "x".
        if (!c.unlocks) {
            s.when(LOCK).call([&](HWND dlg) { status = text_of(dlg, ID_STATUS_TEXT); });
            s.when(LOCK).wait();
            s.when(LOCK).type(ID_PASSWORD, c.defined).click(IDOK);
        }
        User user(s);
        lock_screen(nullptr, nullptr);
        EXPECT_TRUE(user.finished()) << c.what << ": " << user.report();
        if (!c.unlocks) {
            EXPECT_EQ(status, "Wrong user password") << c.what;
        }
    }
}

// Without a DES I default the lock opens with Enter alone: it says so as it locks.
TEST_F(LockScreenTest, SaysWhenEnterAloneUnlocks) {
    const struct {
        const char* defined;
        const char* status;
    } cases[] = {{"", "No default DES password is set: Enter unlocks"}, {"Gate5Key", ""}};
    for (const auto& c : cases) {
        set_default(c.defined);
        // The marker differs from the empty status expected in the second case, so a callback that
        // never ran cannot pass for a blank line.
        std::string status = "<not shown>";
        Script s;
        s.when(LOCK).call([&](HWND dlg) {
            status = text_of(dlg, ID_STATUS_TEXT);
        });
        s.when(LOCK).call([&](HWND) {
            if (!c.defined[0]) snapshot(LOCK, "lock_screen_no_default.png");
        });
        s.when(LOCK).type(ID_PASSWORD, c.defined).click(IDOK);
        User user(s);
        lock_screen(nullptr, nullptr);
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(status, c.status) << c.defined;
    }
}

// Wrong tries are slowed down: after each OK rests, each time twice as long, and the right password
// entered with Enter meanwhile does not unlock; the field keeps the focus.
TEST_F(LockScreenTest, WrongTriesRestLongerEachTime) {
    set_default("Tulip42");
    std::vector<DWORD> rests;
    DWORD wrong_at = 0;
    bool ok_enabled_in_rest = true, open_after_rest_try = false;
    bool enabled_after = false;
    Script s;
    // Each round gives a wrong password, tries the right one during the rest, and then waits for
    // the rest to end. Were the right one accepted too early, the lock would close and the
    // remaining steps would find no window.
    for (int i = 0; i < 3; i++) {
        s.when(LOCK).type(ID_PASSWORD, "wrong").click(IDOK).call([&](HWND dlg) {
            wrong_at = GetTickCount();
            ok_enabled_in_rest = ok_enabled_in_rest && IsWindowEnabled(GetDlgItem(dlg, IDOK));
        });
        s.when(LOCK).type(ID_PASSWORD, "Tulip42").press(VK_RETURN).call([&](HWND dlg) {
            open_after_rest_try = IsWindow(dlg) != 0;
        });
        s.when(LOCK).wait().call([&](HWND dlg) {
            // Milliseconds from the wrong entry to the end of its rest. The unsigned subtraction
            // stays right even when the tick count wraps round in between.
            rests.push_back(GetTickCount() - wrong_at);
            enabled_after = IsWindowEnabled(GetDlgItem(dlg, IDOK)) && focus_id(dlg) == ID_PASSWORD;
        });
    }
    s.when(LOCK).type(ID_PASSWORD, "Tulip42").click(IDOK);
    User user(s);
    lock_screen(nullptr, nullptr);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_FALSE(ok_enabled_in_rest);
    EXPECT_TRUE(open_after_rest_try);
    EXPECT_TRUE(enabled_after);
    ASSERT_EQ(rests.size(), 3u);
    // The measured times include the script's own delays, so only limits are checked: at least
    // half a second for the first rest, a longer one each time, and no more than 30 seconds for
    // the third.
    EXPECT_GE(rests[0], 500u);
    EXPECT_GT(rests[1], rests[0]);
    EXPECT_GT(rests[2], rests[1]);
    EXPECT_LE(rests[2], 30000u);
}

TEST_F(LockScreenTest, SystemKeysEscapeAndCloseDoNotEndIt) {
    set_default("abc");
    kv::scripted::MessageLog log;
    HWND lock = nullptr;
    bool open_after = false;
    Script s;
    s.when(LOCK).call([&](HWND dlg) {
        lock = dlg;
        // Cleared once the dialog is up, so that messages from its opening do not count.
        log.clear();
    });
    // The four Alt combinations arrive as system keys. The last Escape is an ordinary key, which a
    // dialog normally takes as Cancel, so it tests a different path.
    s.when(LOCK)
        .press(VK_TAB, kv::display::MOD_ALT)
        .press(VK_ESCAPE, kv::display::MOD_ALT)
        .press(VK_F4, kv::display::MOD_ALT)
        .press(VK_SPACE, kv::display::MOD_ALT)
        .press(VK_ESCAPE);
    s.when(LOCK).call([&](HWND dlg) {
        // The display's close button asks with a system command too.
        PostMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Posted rather than sent, because a message hook of this kind sees only what is fetched
        // from the queue; a sent message would go straight to the window procedure.
        PostMessage(dlg, WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
    });
    // Checked in a step of its own, after the posted commands have had their turn in the queue.
    s.when(LOCK).call([&](HWND dlg) { open_after = IsWindow(dlg) && GetActiveWindow() == dlg; });
    s.when(LOCK).type(ID_PASSWORD, "abc").press(VK_RETURN);
    User user(s);
    lock_screen(nullptr, nullptr);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(open_after);
    // The hook turned every system key and command into the null message before anybody saw it.
    std::vector<UINT> seen;
    // Sent messages are left out, since they do not pass through the queue where the hook works.
    for (const auto& e : log.entries())
        if (!e.sent && (e.message == WM_SYSKEYDOWN || e.message == WM_SYSKEYUP || e.message == WM_SYSCOMMAND))
            seen.push_back(e.message);
    EXPECT_TRUE(seen.empty()) << seen.size() << " system messages dispatched";
    // After the lock the hook is gone: system keys come through again.
    HWND w = CreateWindow("STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The message must come back from the queue unchanged. A hook still in place would have turned
    // it into WM_NULL.
    PostMessage(w, WM_SYSKEYDOWN, VK_TAB, 0);
    MSG m = {};
    ASSERT_TRUE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_SYSKEYDOWN);
}

// Calls the hook directly, without a dialog or the fixture. It changes the MSG behind lParam in
// place, so the result is read from that structure, not from the return value, which is 0 for each
// message.
TEST(LockHook, NullsSystemKeysAndCommandsOnly) {
    const struct {
        UINT message;
        UINT after;
    } cases[] = {{WM_SYSKEYDOWN, WM_NULL}, {WM_SYSKEYUP, WM_NULL}, {WM_SYSCOMMAND, WM_NULL},
                 {WM_KEYDOWN, WM_KEYDOWN}, {WM_CHAR, WM_CHAR},     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}};
    for (const auto& c : cases) {
        MSG m = {};
        m.message = c.message;
        EXPECT_EQ(lock_hook(HC_ACTION, PM_REMOVE, (LPARAM)&m), 0);
        EXPECT_EQ(m.message, c.after) << c.message;
    }
    // A negative code is only passed on.
    MSG m = {};
    m.message = WM_SYSKEYDOWN;
    // With a negative code the hook must leave the message alone, even a system key that it would
    // otherwise null.
    lock_hook(-1, 0, (LPARAM)&m);
    EXPECT_EQ(m.message, (UINT)WM_SYSKEYDOWN);
}

// What was typed at the lock is not left in memory once the lock is gone: the field's text lives on
// cleared pages of its own. Typed one character at a time, so that the script holds no copy.
TEST_F(LockScreenTest, TypedTextIsNotLeftInMemory) {
    // Ten characters, of which the first eight are the default set below, so this entry unlocks.
    // The search is for all ten.
    char secret[] = "Zq8!wX3#Kv";
    set_default("Zq8!wX3#");
    {
        // The block destroys the script and the user before the search, so that neither is still
        // alive when memory is looked through.
        Script s;
        s.when(LOCK).click(ID_PASSWORD);
        for (const char* p = secret; *p; p++)
            s.when(LOCK).chars(std::string(1, *p));
        s.when(LOCK).click(IDOK);
        User user(s);
        lock_screen(nullptr, nullptr);
        EXPECT_TRUE(user.finished()) << user.report();
    }
    // The default password is meant to stay in memory, so its structure is left out of the search.
    const std::vector<kv::testing::MemoryRange> by_design = {{&g_defaults, sizeof g_defaults}};
    EXPECT_TRUE(kv::testing::find_in_own_memory(secret, std::strlen(secret), by_design).empty());
}
