// The platform's message boxes with long texts: the whole text shows, the buttons sit below it, and the
// box is on the screen.
#include "platform/testing/dialog_gallery.h"

namespace {
using namespace kvgallery;
using kv::scripted::Script;
using kv::scripted::User;

// Opens each message box through MessageBox and has a scripted user inspect it before answering.
// The script must be ready first, because MessageBox returns only after the box closes. Its
// callback compares the child rectangles of the open box with the screen, the client area and one
// another; the queued answer then ends the box. The same table value is pressed and expected as
// the return value.
class MessageBoxTest : public GalleryTest {};

// The installer's longest texts.
TEST_F(MessageBoxTest, MessageBoxesShowTheirWholeText) {
    struct Case {
        const char* file;
        const char* text;
        UINT type;
        int answer;
    } cases[] = {
        {"msgbox_question",
         "Korvan for Windows Version 3.0 installation is not yet complete. Are you sure you want to exit "
         "Install ? ",
         MB_YESNO | MB_ICONQUESTION, IDNO},
        {"msgbox_stop",
         "Cannot find the KORVAN30.INF file, it's needed in order to run Install; check to ensure that the "
         "file "
         "is in the default path !",
         MB_OK | MB_ICONSTOP, IDOK},
        {"msgbox_short", "DOS Error #5", MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Script s;
        s.when("Install").call([&](HWND h) {
            RECT client;
            GetClientRect(h, &client);
            RECT wr;
            GetWindowRect(h, &wr);
            EXPECT_GE(wr.left, 0);
            EXPECT_LE(wr.right, kv::display::backend().screen_width());
            HWND text = nullptr;
            // Starts at the client bottom and shrinks to the top edge of the highest button, the
            // line the text must not cross.
            int buttons_top = client.bottom;
            for (HWND k = GetWindow(h, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
                char cls[32];
                GetClassName(k, cls, sizeof cls);
                RECT r = rect_in_parent(k, h);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right &&
                            r.bottom <= client.bottom);
                if (upper(cls) == "BUTTON") buttons_top = std::min<int>(buttons_top, r.top);
                // The text is picked out by its id, 0xFFFF, which is -1 in 16 bits.
                if (GetDlgCtrlID(k) == 0xFFFF) text = k;
            }
            // A failed ASSERT leaves only this callback, not the test body, but it keeps the null
            // handle from being used below.
            ASSERT_NE(text, nullptr);
            RECT tr = rect_in_parent(text, h);
            // Wrapping is measured at the control's real width, so a narrower control needs more
            // height to pass.
            EXPECT_LE(wrapped_height(text, c.text, tr.right - tr.left), tr.bottom - tr.top)
                << "the text is cut";
            EXPECT_LE(tr.bottom, buttons_top) << "the text runs into the buttons";
            EXPECT_TRUE(snapshot_titled("Install", std::string(c.file) + ".png"));
        });
        s.answer(c.answer);
        User user(s);
        int r = MessageBox(nullptr, c.text, "Install", c.type);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(r, c.answer);
    }
}

} // namespace
