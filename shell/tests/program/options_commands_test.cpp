// Setup and the lock screen opened from korvan30's panel and menu, under the scripted user.
#include "program_fixture.h"
#include "display/display.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "win/keys.h"
#include "win/user.h"

using kv::scripted::Script;

namespace {
const char* const TITLE = "Korvan for Windows";
namespace ev = kv::display;
} // namespace

TEST_F(ProgramTest, SetupOkShowsTheNewDefaultAlgorithmInThePanel) {
    // The panel is read on both sides of the Setup dialog: DES3 must be marked before it opens and
    // DES2 after OK, so a default that was DES2 all along would fail the test.
    bool des2 = false, des3_before = false;
    Script s;
    s.when(TITLE).call([&](HWND w) { des3_before = control_checked(w, ID_ALG_DES3); }).click(CM_SETUP);
    s.when("Setup").click(ID_ALG_DES2).click(IDOK);
    s.when(TITLE).call([&](HWND w) { des2 = control_checked(w, ID_ALG_DES2); }).click(CM_EXIT);
    EXPECT_EQ(run("", s), 0);
    EXPECT_TRUE(finished) << report;
    EXPECT_TRUE(des3_before);
    EXPECT_TRUE(des2);
}

TEST_F(ProgramTest, LockScreenFromTheOptionsMenuOpensOnlyWithTheDesIDefault) {
    // DUK: "secret12" under the built-in store key.
    write_ini("[KORVAN30]\nDUK=554684769d19da6d\n");
    std::string status;
    bool back = false;
    Script s;
    s.when(TITLE).press('O', ev::MOD_ALT).press('L');
    s.when("Screen Locking").type(ID_PASSWORD, "secret1").press(VK_RETURN).call([&](HWND dlg) {
        char buf[64] = "";
        GetDlgItemText(dlg, ID_STATUS_TEXT, buf, sizeof buf);
        status = buf;
    });
    s.when("Screen Locking").wait(); // the rest after a wrong try
    s.when("Screen Locking").press(VK_F4, ev::MOD_ALT).type(ID_PASSWORD, "secret12").press(VK_RETURN);
    s.when(TITLE).call([&](HWND w) { back = GetActiveWindow() == w; }).click(CM_EXIT);
    EXPECT_EQ(run("", s), 0);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(status, "Wrong user password");
    EXPECT_TRUE(back);
}

// Defaults saved under another store key: the program says at start that it cannot read them, and the
// lock screen is not shut behind the garbage they decrypt to.
TEST_F(ProgramTest, DefaultsUnderAnotherStoreKeyAreToldAndLeftEmpty) {
    // Saved under the built-in key named in KVSTORE.INI (with that key's check value), then that key is
    // changed.
    write_file(root + "/config/windows/KVSTORE.INI", "[Store]\nKey=Mvqt Lkzr Hupy Dxwc 5.7b\n");
    new_process();
    {
        Script save;
        save.when(TITLE).press('O', ev::MOD_ALT).press('D');
        save.when("Default User Passwords")
            .type(ID_DEFAULT_8, "secret12")
            .type(ID_DEFAULT_16, "sixteen")
            .type(ID_DEFAULT_24, "twenty-four")
            .click(ID_SAVE_DEFAULTS)
            .click(IDCANCEL);
        save.when(TITLE).click(CM_EXIT);
        ASSERT_EQ(run("", save), 0);
        ASSERT_TRUE(finished) << report;
    }
    write_file(root + "/config/windows/KVSTORE.INI", "[Store]\nKey=Another key of 24 chars!\n");
    new_process();
    std::string told, status;
    Script s;
    s.when("Information").call([&](HWND) { told = g_message; }).answer(IDOK);
    s.when(TITLE).press('O', ev::MOD_ALT).press('L');
    s.when("Screen Locking").call([&](HWND dlg) {
        char buf[128] = "";
        GetDlgItemText(dlg, ID_STATUS_TEXT, buf, sizeof buf);
        status = buf;
    });
    s.when("Screen Locking").press(VK_RETURN);
    s.when(TITLE).click(CM_EXIT);
    EXPECT_EQ(run("", s), 0);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(told, "The saved default passwords cannot be read with the store key of KVSTORE.INI: they are left empty.");
    EXPECT_EQ(status, "No default DES password is set: Enter unlocks");
}
