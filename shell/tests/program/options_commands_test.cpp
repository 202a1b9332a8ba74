// Setup and the lock screen opened from korvan30's panel and menu, under the scripted user.
#include "program_fixture.h"
#include "display/display.h"
#include "resources/korvan30_ids.h"
#include "win/keys.h"
#include "win/user.h"

using kv::scripted::Script;

namespace {
const char* const TITLE = "Korvan for Windows";
namespace ev = kv::display;
} // namespace

TEST_F(ProgramTest, SetupOkShowsTheNewDefaultAlgorithmInThePanel) {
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
