// The installer's dialogs: the "PRO" bar's pixels, window texts from the script, the disk prompt and
// the install dialog's field.
#include "fixture.h"
#include "win/gdi.h"

namespace hl = kv::display::headless;
using kv::scripted::Script;
using kv::scripted::User;

namespace {

class ProgressBar : public InstallerTest {
  protected:
    HWND bar = nullptr;
    kv::display::WindowId id = 0;
    // A bar as a top-level window of 102 x 22 pixels: inner rectangle 100 x 20 at (1, 1).
    void make(WORD range, WORD pos) {
        bar = CreateWindow("PRO", "", WS_POPUP | WS_VISIBLE, 0, 0, 102, 22, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(bar, nullptr);
        SendMessage(bar, WM_USER, range, 0);
        SendMessage(bar, WM_USER + 2, pos, 0);
        id = hl::windows().back();
    }
    std::uint32_t px(int x, int y) {
        kv::display::Surface s = hl::window_pixels(id);
        return s.pixels[y * s.stride + x];
    }
    // Bar-coloured pixels along the top inner row, above the label.
    int filled() {
        int n = 0;
        for (int x = 1; x <= 100; x++) n += px(x, 1) == 0x0000FF;
        return n;
    }
};

TEST_F(ProgressBar, FillsInProportionAndClampsToTheRange) {
    struct {
        WORD range, pos;
        int filled;
    } cases[] = {{100, 0, 0}, {100, 50, 50}, {100, 100, 100}, {10, 30, 100}, {0, 0, 0}, {0, 5, 100}, {4, 1, 25}};
    // The split point is pos * right / range + 1 with right = 101 (the inner rectangle's right edge).
    for (auto& k : cases) {
        make(k.range, k.pos);
        EXPECT_EQ(px(0, 0), 0x000000u) << "black frame";
        EXPECT_EQ(filled(), k.filled) << k.range << "/" << k.pos;
        DestroyWindow(bar);
    }
}

TEST_F(ProgressBar, StepsAndMonochromeColour) {
    make(10, 0);
    SendMessage(bar, WM_USER + 4, 3, 0);
    SendMessage(bar, WM_USER + 4, 2, 0);
    EXPECT_EQ(GetWindowWord(bar, 2), 5);
    EXPECT_EQ(filled(), 50);
    g_barColour = RGB(0, 0, 0);
    SendMessage(bar, WM_USER + 2, 10, 0);
    EXPECT_EQ(px(50, 1), 0x000000u) << "a two-colour screen draws the bar in black";
    g_barColour = RGB(0, 0, 255);
}

TEST_F(ProgressBar, LabelShowsThePercentInvertedOverTheFill) {
    make(100, 100);
    // Somewhere in the middle row the label's light glyph pixels lie on the bar colour.
    int light = 0;
    for (int x = 30; x < 70; x++) light += px(x, 11) == 0xFFFFFF;
    EXPECT_GT(light, 0) << "100% written light on the full bar";
}

TEST_F(InstallerTest, WindowTextsComeFromTheScript) {
    script("[Fenster]\nTitel=\"My Setup\"\n[Daten]\nDir=C:\\KORVAN\n");
    HWND p = progressOpen(nullptr);
    ASSERT_NE(p, nullptr);
    char caption[64];
    GetWindowText(p, caption, sizeof caption);
    EXPECT_STREQ(caption, "My Setup");
    char text[64];
    GetDlgItemText(p, 4001, text, sizeof text);
    EXPECT_STREQ(text, "") << "the placeholders are emptied";
    HWND f3 = nullptr;
    for (HWND w = GetWindow(p, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        GetWindowText(w, text, sizeof text);
        if (std::string(text).find("F3") != std::string::npos) f3 = w;
    }
    ASSERT_NE(f3, nullptr) << "a sentence with a period stays as it is";
    EXPECT_EQ(progressOpen(nullptr), p) << "opened again: the same dialog";
    progressClose();
    EXPECT_TRUE(IsWindow(p));
    progressClose();
    EXPECT_FALSE(IsWindow(p));
    EXPECT_EQ(progressWindow(), nullptr);
    progressText(4001, "%s", "nothing happens without the dialog");
}

TEST_F(InstallerTest, WithoutFensterTheCaptionStaysAsItIs) {
    script("[Daten]\nDir=C:\\KORVAN\n");
    HWND p = progressOpen(nullptr);
    char caption[64];
    GetWindowText(p, caption, sizeof caption);
    EXPECT_STREQ(caption, "Fenster.Titel");
    progressClose();
}

TEST_F(InstallerTest, DiskPromptShowsTheLabelAndTakesThePath) {
    script("[Fenster]\nTitel=Setup\n[Disketten]\n2=.\\DISK2,\"Disk 2 of 2\"\n");
    char dir[PATH_MAX_SHORT + 1] = "A:\\DISK1\\DISK2";
    std::string label, shown;
    bool limited = false;
    Script s;
    s.when("Setup")
        .call([&](HWND dlg) {
            char buf[128];
            GetDlgItemText(dlg, 12, buf, sizeof buf);
            label = buf;
            GetDlgItemText(dlg, 11, buf, sizeof buf);
            shown = buf;
        })
        .type(11, "A:\\" + std::string(80, 'X'))
        .call([&](HWND dlg) { limited = GetWindowTextLength(GetDlgItem(dlg, 11)) <= PATH_MAX_SHORT; })
        .type(11, "a:\\disk2")
        .click(IDOK);
    User user(s);
    EXPECT_EQ(askForDisk('2', dir), 2);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(label, "Disk 2 of 2");
    EXPECT_EQ(shown, "A:\\DISK1\\DISK2");
    EXPECT_TRUE(limited) << "the field takes no more than the copy engine's paths hold";
    EXPECT_STREQ(dir, "a:\\disk2");
    EXPECT_STREQ(g_sourceDir, "a:\\disk2") << "later disks are looked for there";

    Script cancel;
    cancel.when("Setup").click(IDCANCEL);
    User u2(cancel);
    EXPECT_EQ(askForDisk('2', dir), 1);
    EXPECT_TRUE(u2.finished()) << u2.report();
}

// Typing more than the field holds stops at the field (no horizontal scrolling, at most 64
// characters); the directory taken is exactly what the field shows, in upper case.
TEST_F(InstallerTest, InstallDialogTakesWhatTheFieldShowsInUpperCase) {
    script("[Daten]\nDir=C:\\KORVAN\n");
    g_mainWindow = nullptr;
    std::string shown;
    Script s;
    s.when("Korvan for Windows Version 3.0 - Installation")
        .type(200, "d:\\" + std::string(70, 'x'))
        .call([&](HWND dlg) {
            char buf[256];
            GetDlgItemText(dlg, 200, buf, sizeof buf);
            shown = buf;
        })
        .click(IDOK);
    User user(s);
    EXPECT_EQ(runDialog(11, nullptr, QPINSTALLDLG), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_LE(shown.size(), 64u);
    EXPECT_GT(shown.size(), 10u);
    EXPECT_EQ(std::string(g_installDir), shown);
    EXPECT_EQ(shown.substr(0, 4), "D:\\X");
}

} // namespace

namespace {
// Paths are OEM inside the installer: an accented directory typed in the window arrives on the host
// under its own name.
TEST_F(InstallerTest, AccentedDestinationIsTheSameNameOnTheHost) {
    script("[Daten]\nDir=C:\\KORVAN\n[Disketten]\n1=.\n[Files]\n1:A.TXT\n");
    write(a + "/A.TXT", "a");
    set_dir(g_sourceDir, sizeof g_sourceDir, "A:\\");
    Script s;
    s.when("Korvan for Windows Version 3.0 - Installation").type(200, "c:\\k\xf6rvan").click(IDOK); // cp1252 ö
    User user(s);
    EXPECT_EQ(runDialog(11, nullptr, QPINSTALLDLG), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_STREQ(g_installDir, "C:\\K\x99RVAN") << "upper case, in code page 437";
    EXPECT_EQ(qpCopy("#Files", "0:", copyEvent), 0);
    EXPECT_EQ(read(c + "/K\xc3\x96RVAN/A.TXT"), "a") << "KÖRVAN in UTF-8 on the host";
}
} // namespace
