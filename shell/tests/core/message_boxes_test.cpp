/*
 * Drives the three message boxes with a scripted user and checks their text, their return values
 * and their layout. A test sets the message, queues the user's steps in a Script, starts a User on
 * it and then calls the box, which returns once the script has answered it. Whatever has to be
 * read from the controls is read by a call step while the box is open. The layout tests compare
 * rectangles in dialog coordinates, which the helpers in the unnamed namespace collect.
 */
#include "core_support.h"
#include "engine/messages.h"
#include "shell/message_boxes.h"
#include "win/keys.h"
#include "win/scripted_user.h"
#include "win/gdi.h"
#include "win/user.h"
#include <string>
#include <utility>
#include <vector>

using kv::scripted::Script;
using kv::scripted::User;

TEST_F(CoreTest, BoxesShowTheBufferAndAnswer) {
    // The return values differ between the boxes: Yes is 1 and No is 0 in the Warning box, but Yes
    // is 0, No is 1 and All is 2 in the Question box. Callers cannot treat the two alike.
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
            // Copied out now, because the dialog and its controls are gone when the box returns.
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
    // The No step comes after Escape, so it needs a box that is still open.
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
    // The second argument ends the shown text. show_error returns 1 here, although the Information
    // box itself returns 0 for OK.
    EXPECT_EQ(show_error(11, " !"), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(shown, "Invalid file header !");
}

namespace {

// Gives the control's rectangle in the client coordinates of the dialog. GetWindowRect answers in
// screen coordinates, and a null source window tells MapWindowPoints to convert from those.
RECT rect_in(HWND c, HWND dlg) {
    RECT r;
    GetWindowRect(c, &r);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, dlg, p, 2);
    return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

// Shared edges still count as inside.
bool inside(const RECT& in, const RECT& out) {
    return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// Right and bottom edges are exclusive, so rectangles that only touch do not overlap: one ending
// at x = 50 and one starting at x = 50 give false.
bool overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The room the text takes as the static control lays it out: its font, wrapped at its width.
SIZE laid_out(HWND c, const char* text) {
    HDC dc = GetDC(c);
    // A fresh device context has a default font; without the control's own font the measured size
    // would not be the size on screen.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0)));
    RECT cr;
    GetClientRect(c, &cr);
    RECT r{0, 0, cr.right, 0};
    // DT_CALCRECT draws nothing and only adjusts r. A single word wider than the control pushes
    // r.right beyond the client width, so the returned cx reveals text that would be cut at the
    // side.
    DrawText(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int font_line(HWND c) {
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return tm.tmHeight;
}

// A snapshot of a dialog: its outer size, and the id and rectangle of each direct child in window
// order.
struct Layout {
    SIZE box{};
    std::vector<std::pair<int, RECT>> controls;
};

Layout layout_of(HWND dlg) {
    Layout l;
    RECT w;
    GetWindowRect(dlg, &w);
    l.box = SIZE{w.right - w.left, w.bottom - w.top};
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        l.controls.emplace_back(GetDlgCtrlID(c), rect_in(c, dlg));
    return l;
}

// Compares child by child in order, so a changed control order counts as a difference just as a
// moved edge does.
bool same(const Layout& a, const Layout& b) {
    if (a.box.cx != b.box.cx || a.box.cy != b.box.cy || a.controls.size() != b.controls.size()) return false;
    for (std::size_t i = 0; i < a.controls.size(); ++i) {
        const RECT &x = a.controls[i].second, &y = b.controls[i].second;
        if (a.controls[i].first != b.controls[i].first || x.left != y.left || x.top != y.top ||
            x.right != y.right || x.bottom != y.bottom)
            return false;
    }
    return true;
}

// Handles nothing but WM_INITDIALOG, so a dialog opened with it keeps the layout the template
// gives.
BOOL BARETEMPLATEPROC(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

// One row for each box: the caption by which the script finds it, the template to compare it with,
// the id of its text control, and the button that closes it.
struct BoxCase {
    const char* name;
    int (*box)();
    int templ;
    const char* caption;
    int text_control;
    const char* answer;
};

const BoxCase kBoxes[] = {
    {"Information", information_box, 5, "Information", 256, "OK"},
    {"Warning", warning_box, 4, "Warning", 255, "No"},
    {"Question", question_box, 11, "", 275, "No"},
};

// About twelve lines in the Information box; the second one holds a path wider than any of the boxes.
const char* kLongWords =
    "The archive could not be written because the disk is full. Remove some files from the disk or "
    "choose another output directory in the Setup dialog, then start the encryption again. Files already "
    "encrypted are kept, the file being written is deleted !";
// The path contains no blank, so wrapping at words cannot split it and the text control has to be
// wide enough for it.
const char* kLongPath =
    "Cannot open the file D:\\ARCHIVES\\QUARTERLY_REPORTS_2024\\DECEMBER_CORRESPONDENCE\\"
    "CUSTOMER_LETTERS_AND_INVOICES.TXT";

} // namespace

// A message longer than the template's text control shows whole: every line of it lies inside the
// text control, the control inside the box, the buttons below the text, the box on the screen.
TEST_F(CoreTest, LongMessagesShowWholeInEveryBox) {
    for (const BoxCase& b : kBoxes) {
        for (const char* text : {kLongWords, kLongPath}) {
            SCOPED_TRACE(std::string(b.name) + ": " + text);
            set_message(text);
            // A failed ASSERT inside the lambda leaves only the lambda; this flag shows that the
            // checks ran to their end.
            bool checked = false;
            Script s;
            s.when(b.caption).call([&](HWND dlg) {
                HWND t = GetDlgItem(dlg, b.text_control);
                ASSERT_NE(t, nullptr);
                RECT client, tr = rect_in(t, dlg);
                GetClientRect(dlg, &client);
                SIZE need = laid_out(t, g_message);
                // Comparing the pointers is enough, as the loop runs over these same two
                // constants. The line count makes sure that the text really is long: ten lines or
                // more.
                if (text == kLongWords && b.box == information_box) {
                    EXPECT_GE(need.cy / font_line(t), 10);
                }
                EXPECT_LE(need.cy, tr.bottom - tr.top);
                EXPECT_LE(need.cx, tr.right - tr.left);
                EXPECT_TRUE(inside(tr, client));
                for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    // The text control would overlap itself.
                    if (c == t) continue;
                    RECT cr = rect_in(c, dlg);
                    EXPECT_FALSE(overlap(cr, tr)) << "control " << GetDlgCtrlID(c);
                    EXPECT_TRUE(inside(cr, client)) << "control " << GetDlgCtrlID(c);
                }
                RECT wr;
                GetWindowRect(dlg, &wr);
                EXPECT_TRUE(inside(wr, RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
                checked = true;
            });
            s.when(b.caption).answer(b.answer);
            User user(s);
            b.box();
            EXPECT_TRUE(user.finished()) << user.report();
            EXPECT_TRUE(checked);
        }
    }
}

// A message that fits keeps the template's layout exactly.
TEST_F(CoreTest, ShortMessagesKeepTheTemplatesLayout) {
    for (const BoxCase& b : kBoxes) {
        SCOPED_TRACE(b.name);
        // The reference is measured from a bare dialog of the same template, so no pixel numbers
        // are written into the test.
        HWND bare = CreateDialog(nullptr, MAKEINTRESOURCE(b.templ), nullptr, BARETEMPLATEPROC);
        ASSERT_NE(bare, nullptr);
        Layout templ = layout_of(bare);
        DestroyWindow(bare);
        // With no controls, same would compare nothing but the box sizes.
        ASSERT_FALSE(templ.controls.empty());
        // The empty message is included: it too must leave the template's layout alone.
        for (const char* text : {"Invalid file header !", "", "The named file A.TXT already exist !  Overwrite ?"}) {
            set_message(text);
            Layout shown;
            Script s;
            s.when(b.caption).call([&](HWND dlg) { shown = layout_of(dlg); });
            s.when(b.caption).answer(b.answer);
            User user(s);
            b.box();
            EXPECT_TRUE(user.finished()) << user.report();
            EXPECT_TRUE(same(shown, templ)) << "\"" << text << "\"";
        }
    }
}
