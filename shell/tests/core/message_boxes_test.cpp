#include "core_support.h"
#include "engine/messages.h"
#include "shell/message_boxes.h"
#include "win/keys.h"
#include "win/scripted_user.h"
#include "win/user.h"

using kv::scripted::Script;
using kv::scripted::User;

TEST_F(CoreTest, BoxesShowTheBufferAndAnswer) {
    struct {
        int (*box)();
        const char* caption;
        const char* button;
        int result;
        int text_control;
    } cases[] = {
        {information_box, "Information", "OK", 0, 256},
        {warning_box, "Warning", "Yes", 1, 255},
        {warning_box, "Warning", "No", 0, 255},
        {question_box, "", "Yes", 0, 275},
        {question_box, "", "All", 2, 275},
        {question_box, "", "No", 1, 275},
    };
    for (auto c : cases) {
        set_message("The named file A.TXT already exist !  Overwrite ?");
        std::string shown;
        Script s;
        s.when(c.caption).call([&](HWND dlg) {
            char buf[256] = "";
            GetDlgItemText(dlg, c.text_control, buf, sizeof buf);
            shown = buf;
        });
        s.when(c.caption).answer(c.button);
        User user(s);
        EXPECT_EQ(c.box(), c.result) << c.caption << " " << c.button;
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(shown, g_message);
    }
}

TEST_F(CoreTest, EscapeDoesNotCloseTheWarningBox) {
    set_message("Click the YES button to cancel the operation !");
    Script s;
    s.when("Warning").press(VK_ESCAPE).answer("No");
    User user(s);
    EXPECT_EQ(warning_box(), 0);
    EXPECT_TRUE(user.finished()) << user.report();
}

TEST_F(CoreTest, ShowErrorOpensTheInformationBox) {
    std::string shown;
    Script s;
    s.when("Information").call([&](HWND dlg) {
        char buf[256] = "";
        GetDlgItemText(dlg, 256, buf, sizeof buf);
        shown = buf;
    });
    s.when("Information").answer(IDOK);
    User user(s);
    EXPECT_EQ(show_error(11, " !"), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(shown, "Invalid file header !");
}
