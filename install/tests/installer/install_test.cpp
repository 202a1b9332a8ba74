// The whole installer as a person uses it, headless through the scripted user: the built disks on
// drive A:, the install dialog, the disk prompt, a damaged file, the program group on the desktop, the
// installed programs run from their desktop entries, and the removal.
#include "fixture.h"
#include "win/dde.h"
#include "win/keys.h"
#include "win/lzexpand.h"
#include "platform/testing/mounts.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

using kv::scripted::Script;
using kv::scripted::User;

namespace {

// Runs the installer against copies of the built disks and checks what ends up on the destination
// drive and the desktop. The fixture prepares the drives and leaves the current directory on the
// first disk. Each test writes a script of expected windows and answers and hands it to a User
// before the installer starts, because the dialogs block until they are answered. Afterwards
// finished() tells whether the script was used up, and the files, desktop entries and program
// outputs are examined. Windows are recognised by these captions, so they must match the
// installer's texts exactly.
constexpr const char* INSTALL_CAPTION = "Korvan for Windows Version 3.0 - Installation";
constexpr const char* SETUP_CAPTION = "Korvan for Windows Version 3.0 - Setup"; // the script's Fenster.Titel
constexpr const char* BOX_CAPTION = "Korvan Installation";
constexpr const char* ERROR_CAPTION = "Install Error";

// Returns standard output alone, and an empty string if the command can't be started. The exit
// status is dropped, so callers judge by the text.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Inside single quotes the shell treats everything but the quote itself literally. A quote
// therefore closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'. The
// space in the destination path makes the quoting necessary.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Exec of a desktop entry as its arguments (the escapes the stand-in writes, read back).
std::vector<std::string> exec_args(const std::string& value) {
    // Decoding takes two passes in this order, because the entry format escapes twice. Four
    // backslashes inside quotes become two here and one in the argument pass below. An unknown
    // escape stands for its own character.
    std::string s;
    for (std::size_t i = 0; i < value.size(); i++) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            s += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            s += value[i];
        }
    }
    std::vector<std::string> args;
    // Spaces separate arguments unless they are quoted. Within quotes a backslash protects the
    // next character and a doubled percent sign yields one. An empty pair of quotes still gives an
    // empty argument.
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ') {
            i++;
            continue;
        }
        std::string a;
        if (s[i] == '"') {
            for (i++; i < s.size() && s[i] != '"'; i++) {
                if (s[i] == '\\' || (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%')) i++;
                a += s[i];
            }
            i++;
        } else {
            while (i < s.size() && s[i] != ' ') a += s[i++];
        }
        args.push_back(a);
    }
    return args;
}

std::string key_of(const std::string& text, const std::string& k) {
    // Searching with the newline in front keeps Exec from matching inside a longer key such as
    // TryExec. A key on the very first line is not found.
    std::size_t at = text.find("\n" + k + "=");
    if (at == std::string::npos) return "";
    at += k.size() + 2;
    // If the last line has no newline, the length becomes huge and substr clamps it to the end of
    // the text.
    return text.substr(at, text.find('\n', at) - at);
}

class WholeInstall : public InstallerTest {
  protected:
    std::string bin;
    void SetUp() override {
        InstallerTest::SetUp();
        installerReset(); // the installer makes its own windows and state
        kv::user::reset();
        const char* b = std::getenv("KV_BIN_DIR");
        bin = b ? b : ".";
        fs::path disks = fs::path(bin).parent_path() / "disks";
        ASSERT_TRUE(fs::exists(disks / "DISK1" / "KORVAN30.INF")) << "build the disks target first";
        fs::copy(disks, a, fs::copy_options::recursive);
        // Programs this tree does not build yet stand in as small files of the same role.
        if (!fs::exists(a + "/DISK1/KORVAN30.EX_"))
            write_compressed(a + "/DISK1/KORVAN30.EX_", "#!/bin/sh\necho korvan30 started in \"$PWD\"\n", 'E');
        if (!fs::exists(a + "/DISK1/KORVAN3U.HL_"))
            write_compressed(a + "/DISK1/KORVAN3U.HL_", "@topic 1 Korvan\nHelp text.\n", 'P');
        _chdrive(1);
        ASSERT_EQ(_chdir("A:\\DISK1"), 0);
    }
    int install() { return installerMain(nullptr, nullptr); }
    std::string dest(const std::string& rel = "") { return c + "/KORVAN 3" + (rel.empty() ? "" : "/" + rel); }
    // One whole installation into the DOS directory dir, disk 2 confirmed at diskTwo; the completion
    // box is answered. Returns the installer's result.
    int installTo(const std::string& dir, const std::string& diskTwo = "A:\\DISK2") {
        installerReset();
        kv::user::reset();
        Script s;
        s.when(INSTALL_CAPTION).type(200, dir).click(IDOK);
        s.when(SETUP_CAPTION).type(11, diskTwo).click(IDOK);
        s.when(BOX_CAPTION).answer(IDOK);
        User user(s);
        int r = install();
        EXPECT_TRUE(user.finished()) << user.report();
        return r;
    }
    int removeFrom(const std::string& host, std::string* said = nullptr) {
        kv::user::reset();
        EXPECT_TRUE(ddeInit(nullptr, nullptr));
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* err = open_memstream(&text, &size);
        std::FILE* devnull = std::fopen("/dev/null", "w");
        int r = removeInstallation(host.c_str(), devnull, err);
        std::fclose(devnull);
        std::fclose(err);
        if (said) *said = text ? text : "";
        std::free(text);
        return r;
    }
    std::vector<fs::path> entries() {
        std::vector<fs::path> v;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(root + "/xdg-data/applications", ec)) v.push_back(e.path());
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(WholeInstall, FromTheDisksToTheDesktopAndBackAgain) {
    // One file of disk 2 is damaged on its way.
    fs::resize_file(a + "/DISK2/DESPROBE.EX_", fs::file_size(a + "/DISK2/DESPROBE.EX_") / 2);
    // The callbacks copy texts and numbers out while the windows exist; the comparisons wait until
    // the installer has returned.
    std::string shownDefault, promptPath, promptLabel, errorText, doneText;
    WORD barRange = 0, barPos = 0;
    Script s;
    s.when(INSTALL_CAPTION)
        .call([&](HWND dlg) {
            char buf[128];
            GetDlgItemText(dlg, 200, buf, sizeof buf);
            shownDefault = buf;
        })
        .type(200, "c:\\korvan 3")
        .click(IDOK);
    s.when(SETUP_CAPTION)
        .call([&](HWND dlg) {
            char buf[128];
            GetDlgItemText(dlg, 11, buf, sizeof buf);
            promptPath = buf;
            GetDlgItemText(dlg, 12, buf, sizeof buf);
            promptLabel = buf;
        })
        .type(11, "A:\\DISK2")
        .click(IDOK);
    // Ignore skips the damaged file and lets the copy go on, so the run still ends with 0.
    s.when("Error while copying")
        .call([&](HWND dlg) {
            char buf[512];
            GetDlgItemText(dlg, 4001, buf, sizeof buf);
            errorText = buf;
        })
        .answer(IDIGNORE);
    s.when(BOX_CAPTION)
        .call([&](HWND box) {
            // The bar's range and position are read from its window words while the closing box is
            // up, since the progress window must still exist for that.
            HWND bar = GetDlgItem(progressWindow(), 401);
            barRange = GetWindowWord(bar, 0);
            barPos = GetWindowWord(bar, 2);
            EXPECT_TRUE(IsWindowVisible(progressWindow())) << "the progress dialog stays up";
        })
        .answer(IDOK);
    User user(s);
    EXPECT_EQ(install(), 0);
    EXPECT_TRUE(user.finished()) << user.report();

    EXPECT_EQ(shownDefault, "C:\\KORVAN");
    EXPECT_EQ(promptPath, "A:\\DISK1\\DISK2") << ".\\DISK2 seen from the first disk";
    EXPECT_EQ(promptLabel, "Korvan for Windows - Disk 2");
    EXPECT_EQ(errorText, "DOS Error #31\nA:\\DISK2\\DESPROBE.EX_");
    EXPECT_EQ(barRange, 1) << "the group phase's count";
    EXPECT_EQ(barPos, 1);

    for (const char* f : {"KORVAN30.EXE", "libciphra.so", "KORVAN3U.HLP", "DOSPROBE.EXE", "WINHELP.EXE", "INSTALL.LOG"})
        EXPECT_TRUE(fs::exists(dest(f))) << f;
    EXPECT_FALSE(fs::exists(dest("DESPROBE.EXE"))) << "the damaged file was ignored";
    EXPECT_FALSE(fs::exists(dest("README.TXT")));

    // The installed DES test prints what the built one prints.
    std::string built = run(shell_quote(bin + "/dosprobe") + " </dev/null");
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(run(shell_quote(dest("DOSPROBE.EXE")) + " </dev/null"), built);

    // The group's entries validate and start the installed programs.
    auto list = entries();
    ASSERT_EQ(list.size(), 3u) << "korvan30, dosprobe and the help; no entry for the missing desprobe";
    // These flags prove that the entries were really met; without them a changed name would skip
    // its branch unnoticed.
    bool ranDosprobe = false, ranKorvan = false;
    for (const fs::path& e : list) {
        if (fs::exists("/usr/bin/desktop-file-validate")) {
            EXPECT_EQ(std::system(("/usr/bin/desktop-file-validate " + shell_quote(e) + " >/dev/null").c_str()), 0) << e;
        }
        std::string text = read(e);
        std::vector<std::string> args = exec_args(key_of(text, "Exec"));
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(key_of(text, "Path"), dest());
        // Imitates a desktop launcher: change to the entry's Path, then run its Exec. The library
        // variable is removed so the program has to find the installed copy, and the configuration
        // goes to the temporary directory.
        std::string cmd = "cd " + shell_quote(dest()) + " && env -u KV_CIPHRA_PATH KV_HEADLESS=1 KV_CONFIG_DIR=" +
                          shell_quote(root + "/k30config");
        for (auto& a : args) cmd += " " + shell_quote(a);
        if (key_of(text, "Name") == "DES Test (DOS)") {
            EXPECT_EQ(run(cmd + " </dev/null"), built);
            ranDosprobe = true;
        } else if (key_of(text, "Name") == "Korvan for Windows") {
            // A file starting with #! is the small script from SetUp, which prints its working
            // directory and so confirms Path as well. The real program is judged by its window
            // report instead.
            if (read(dest("KORVAN30.EXE")).rfind("#!", 0) == 0) {
                EXPECT_EQ(run(cmd), "korvan30 started in " + dest() + "\n");
            } else {
                // Without a display the program reports the window it waits in: it started, with
                // the block-cipher library found beside it.
                std::string out = run(cmd + " 2>&1 </dev/null");
                EXPECT_NE(out.find("active window \"Korvan for Windows\""), std::string::npos) << out;
                EXPECT_EQ(out.find("cannot start"), std::string::npos) << out;
            }
            ranKorvan = true;
        } else if (key_of(text, "Name") == "Korvan Help") {
            ASSERT_EQ(args.size(), 2u);
            EXPECT_EQ(args[0], dest("WINHELP.EXE"));
            EXPECT_EQ(args[1], dest("KORVAN3U.HLP"));
            std::string out = run(cmd + " 2>&1 </dev/null");
            EXPECT_NE(out.find("active window \"Help"), std::string::npos) << out;
        }
    }
    EXPECT_TRUE(ranDosprobe);
    EXPECT_TRUE(ranKorvan);

    // Removal takes exactly what was installed.
    write(dest("MYNOTES.TXT"), "mine");
    // The removal is called outside installerMain, so the test gives it a fresh window session and
    // DDE itself.
    kv::user::reset();
    ASSERT_TRUE(ddeInit(nullptr, nullptr));
    std::FILE* devnull = std::fopen("/dev/null", "w");
    EXPECT_EQ(removeInstallation(dest().c_str(), devnull, stderr), 0);
    std::fclose(devnull);
    EXPECT_TRUE(entries().empty());
    std::error_code ec;
    // With an error code is_empty returns false for a folder that can't be read, so this passes
    // just when the folder exists and holds nothing.
    EXPECT_TRUE(fs::is_empty(root + "/xdg-config/menus/applications-merged", ec));
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dest())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"MYNOTES.TXT"}));
}

// A second installation over the first keeps one entry per item and what the first one made, so
// that the removal still takes everything, the directory included.
TEST_F(WholeInstall, InstallingTwiceThenRemovingLeavesNothing) {
    // Both rounds start from clean installer state and the first disk, but keep the files and
    // entries of the round before.
    for (int round = 0; round < 2; round++) {
        installerReset();
        kv::user::reset();
        _chdrive(1);
        ASSERT_EQ(_chdir("A:\\DISK1"), 0);
        Script s;
        s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
        s.when(SETUP_CAPTION).type(11, "A:\\DISK2").click(IDOK);
        s.when(BOX_CAPTION).answer(IDOK);
        User user(s);
        EXPECT_EQ(install(), 0) << "round " << round;
        EXPECT_TRUE(user.finished()) << user.report();
        // Four entries rather than the three of the damaged-disk test, because DESPROBE is intact
        // here. The same count after the second round shows that nothing was doubled.
        EXPECT_EQ(entries().size(), 4u) << "round " << round;
    }
    kv::user::reset();
    ASSERT_TRUE(ddeInit(nullptr, nullptr));
    std::FILE* devnull = std::fopen("/dev/null", "w");
    EXPECT_EQ(removeInstallation(dest().c_str(), devnull, stderr), 0);
    std::fclose(devnull);
    // With no foreign file in it, the directory itself must go too.
    EXPECT_FALSE(fs::exists(dest()));
    EXPECT_TRUE(entries().empty());
}

TEST_F(WholeInstall, CancelThenNoKeepsTheDialogThenYesEndsWithNothingCopied) {
    int dialogs = 0;
    Script s;
    // Cancel opens a confirmation: No brings the install dialog back, Yes ends the program. Hence
    // two dialogs are counted, and a cancelled run still returns 0.
    s.when(INSTALL_CAPTION).call([&](HWND) { dialogs++; }).click(IDCANCEL);
    s.when(ERROR_CAPTION).answer(IDNO);
    s.when(INSTALL_CAPTION).call([&](HWND) { dialogs++; }).click(IDCANCEL);
    s.when(ERROR_CAPTION).answer(IDYES);
    User user(s);
    EXPECT_EQ(install(), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(fs::exists(c + "/KORVAN"));
    EXPECT_TRUE(entries().empty());
}

TEST_F(WholeInstall, DestinationWithoutSpaceNeverGetsPastTheDialog) {
    std::string second;
    Script s;
    // The fixture maps A: and C: and no Q:, so the space check fails and the dialog comes up again
    // after the message.
    s.when(INSTALL_CAPTION).type(200, "Q:\\KORVAN").click(IDOK);
    s.when(ERROR_CAPTION).answer(IDOK); // "Insufficent disk space on specified drive destination."
    s.when(INSTALL_CAPTION)
        .call([&](HWND dlg) {
            char buf[128];
            GetDlgItemText(dlg, 200, buf, sizeof buf);
            second = buf;
        })
        .click(IDCANCEL);
    s.when(ERROR_CAPTION).answer(IDYES);
    User user(s);
    EXPECT_EQ(install(), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(second, "C:\\KORVAN") << "the script's default again, not the earlier entry";
    EXPECT_FALSE(fs::exists(c + "/KORVAN"));
}

// F3 is only looked for between files: one waiting in the queue when the copy starts ends it once
// the user confirms; a No lets it go on.
TEST_F(WholeInstall, F3DuringTheCopyEndsItAfterConfirmation) {
    for (bool yes : {false, true}) {
        installerReset();
        kv::user::reset();
        // The steps of installerMain are done by hand, so that the key can be queued after the
        // progress window exists and before the copy begins. The directory is set directly because
        // no dialog asks for it.
        ASSERT_TRUE(installerInit(nullptr, nullptr));
        set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
        ASSERT_TRUE(progressOpen(g_mainWindow));
        PostMessage(progressWindow(), WM_KEYDOWN, VK_F3, 0);
        Script s;
        s.when(ERROR_CAPTION).answer(yes ? IDYES : IDNO);
        // After No the copy runs on until it needs the second disk. Cancelling that prompt leads
        // to the copy error, and Abort ends it, so copySection returns 0 in both rounds.
        if (!yes) s.when(SETUP_CAPTION).click(IDCANCEL); // the second disk is not where the script says
        if (!yes) s.when("Error while copying").answer(IDABORT);
        User user(s);
        EXPECT_EQ(copySection("Install"), 0);
        EXPECT_TRUE(user.finished()) << user.report();
        if (yes) {
            EXPECT_FALSE(fs::exists(c + "/KORVAN/KORVAN30.EXE")) << "nothing copied after the confirmation";
            // A confirmed F3 closes the main window as well, not just the copy.
            EXPECT_FALSE(IsWindow(g_mainWindow));
        } else {
            EXPECT_TRUE(fs::exists(c + "/KORVAN/KORVAN30.EXE")) << "No: the copy went on";
        }
        std::error_code ec;
        // The No round comes first and leaves KORVAN30.EXE behind. If it stayed, the Yes round
        // would find it and wrongly report a copied file.
        fs::remove_all(c + "/KORVAN", ec);
    }
}

TEST_F(WholeInstall, MissingScriptIsReportedAndNothingElseShows) {
    fs::remove(a + "/DISK1/KORVAN30.INF");
    setenv("KV_DOS_PATH", "", 1);
    // The reset comes after the script is deleted, and the drive and directory are chosen again
    // after it, in the order SetUp uses.
    kv_reset_platform();
    _chdrive(1);
    _chdir("A:\\DISK1");
    std::string text;
    Script s;
    s.when(BOX_CAPTION).call([&](HWND box) { text = kv::scripted::describe_active(); }).answer(IDOK);
    User user(s);
    // A script that can't be found gives 1, unlike a user's cancel, which gives 0.
    EXPECT_EQ(install(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_NE(text.find("Cannot find the KORVAN30.INF file"), std::string::npos) << text;
}

TEST_F(WholeInstall, SecondInstanceDoesNotRegisterTheClassesAgain) {
    ASSERT_TRUE(installerInit(nullptr, nullptr));
    HWND first = g_mainWindow;
    // Any non-null value serves as the sign of an earlier instance; the test owns no such
    // instance.
    HINSTANCE previous = reinterpret_cast<HINSTANCE>(1);
    // The script loaded by the first start is freed, so the second start loads its own.
    if (LPSCRIPT sc = scriptDefault()) scriptFree(sc);
    EXPECT_TRUE(installerInit(nullptr, previous)) << "the classes of the first are used";
    EXPECT_NE(g_mainWindow, first);
    EXPECT_TRUE(IsWindow(g_ddeWindow));
}

// An INSTALL.LOG in the destination that this installer did not write (a link to a file elsewhere,
// another program's log, an empty file) is neither written through, nor taken over, nor replaced: the
// installer says so and asks for the directory again.
TEST_F(WholeInstall, LinkOrForeignRecordInTheDestinationIsLeftAlone) {
    struct Case {
        const char* name;
        bool link;
        const char* text;
    } cases[] = {{"link", true, ""},
                 {"another program's log", false, "Setup log of another program\r\nFile=MYNOTES.TXT\r\n"},
                 {"empty", false, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::error_code ec;
        fs::remove_all(dest(), ec);
        fs::create_directories(dest());
        std::string outside = root + "/outside.txt";
        write(outside, "precious");
        if (k.link)
            fs::create_symlink(outside, dest("INSTALL.LOG"));
        else
            write(dest("INSTALL.LOG"), k.text);
        std::string said;
        installerReset();
        kv::user::reset();
        Script s;
        s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
        s.when(ERROR_CAPTION).call([&](HWND) { said = kv::scripted::describe_active(); }).answer(IDOK);
        s.when(INSTALL_CAPTION).click(IDCANCEL);
        s.when(ERROR_CAPTION).answer(IDYES);
        User user(s);
        EXPECT_EQ(install(), 0);
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_NE(said.find("C:\\KORVAN 3\\INSTALL.LOG was not written by Install"), std::string::npos) << said;
        EXPECT_EQ(read(outside), "precious");
        EXPECT_EQ(fs::is_symlink(dest("INSTALL.LOG")), k.link);
        if (!k.link) {
            EXPECT_EQ(read(dest("INSTALL.LOG")), k.text);
        }
        EXPECT_FALSE(fs::exists(dest("KORVAN30.EXE"))) << "nothing copied";
    }
}

// Removal goes only by a record of this installer: another program's log, an empty file or a link
// are refused with a message, and the files they name stay.
TEST_F(WholeInstall, RemovalRefusesARecordItDidNotWrite) {
    std::string ours = "; Korvan for Windows Version 3.0 - installed files\r\nVersion=1\r\nInstall=C:\\X\r\n"
                       "File=MYNOTES.TXT\r\n";
    struct Case {
        const char* name;
        bool link;
        std::string text;
    } cases[] = {{"another program's log", false, "Setup log\r\nFile=MYNOTES.TXT\r\n"},
                 {"empty", false, ""},
                 {"our header without a version", false, "; Korvan for Windows Version 3.0 - installed files\r\nFile=MYNOTES.TXT\r\n"},
                 {"a link to a record", true, ours}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::error_code ec;
        fs::remove_all(dest(), ec);
        write(dest("MYNOTES.TXT"), "mine");
        if (k.link) {
            write(root + "/elsewhere.log", k.text);
            fs::create_symlink(root + "/elsewhere.log", dest("INSTALL.LOG"));
        } else {
            write(dest("INSTALL.LOG"), k.text);
        }
        std::string said;
        EXPECT_NE(removeFrom(dest(), &said), 0);
        EXPECT_NE(said.find("is not a record that this installer wrote"), std::string::npos) << said;
        EXPECT_EQ(read(dest("MYNOTES.TXT")), "mine");
        EXPECT_TRUE(fs::exists(fs::symlink_status(dest("INSTALL.LOG"))));
    }
}

// The record is written as each file lands: at the prompt for disk 2 it already lists disk 1's files,
// owner-only; a program killed there leaves a record that removes what it copied.
TEST_F(WholeInstall, RecordListsEachFileAsItLands) {
    std::string atPrompt;
    fs::perms mode{};
    installerReset();
    kv::user::reset();
    Script s;
    s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
    s.when(SETUP_CAPTION)
        .call([&](HWND) {
            atPrompt = read(dest("INSTALL.LOG"));
            std::error_code ec;
            mode = fs::symlink_status(dest("INSTALL.LOG"), ec).permissions();
        })
        .click(IDCANCEL);
    s.when("Error while copying").answer(IDABORT);
    User user(s);
    EXPECT_EQ(install(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(atPrompt.rfind("; Korvan for Windows Version 3.0 - installed files\r\nVersion=1\r\n", 0), 0u) << atPrompt;
    for (const char* f : {"File=KORVAN30.EXE", "File=libciphra.so", "File=KORVAN3U.HLP", "Made=1"})
        EXPECT_NE(atPrompt.find(f), std::string::npos) << f << " in " << atPrompt;
    EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(removeFrom(dest()), 0);
    EXPECT_FALSE(fs::exists(dest())) << "the stopped installation is removed whole";
}

// A link put in the record's place while the installer runs is not written through: the record is
// not written, and the installer says so instead of reporting success.
TEST_F(WholeInstall, LinkPlantedDuringTheCopyIsNotWrittenThrough) {
    std::string outside = root + "/outside.txt";
    write(outside, "precious");
    std::string said;
    bool completed = false;
    installerReset();
    kv::user::reset();
    Script s;
    s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
    s.when(SETUP_CAPTION)
        .call([&](HWND) {
            fs::remove(dest("INSTALL.LOG"));
            fs::create_symlink(outside, dest("INSTALL.LOG"));
        })
        .type(11, "A:\\DISK2")
        .click(IDOK);
    s.when(ERROR_CAPTION).call([&](HWND) { said = kv::scripted::describe_active(); }).answer(IDOK);
    User user(s);
    int r = install();
    EXPECT_TRUE(user.finished()) << user.report();
    completed = r == 0;
    EXPECT_FALSE(completed);
    EXPECT_NE(said.find("Install could not write C:\\KORVAN 3\\INSTALL.LOG"), std::string::npos) << said;
    EXPECT_EQ(read(outside), "precious");
    EXPECT_TRUE(fs::is_symlink(dest("INSTALL.LOG")));
}

// A destination that has room for the files but not for the record: the installer stops and says so,
// with a failing exit, instead of the completion box.
TEST_F(WholeInstall, RecordThatCannotBeWrittenIsReportedNotSuccess) {
    fs::create_directories(dest());
    // Room for the directory itself and one file: the record finds no place.
    TmpfsMount full(dest(), "64m,nr_inodes=2");
    if (!full.mounted()) GTEST_SKIP() << "no tmpfs mount (needs root)";
    std::string said;
    bool completion = false;
    installerReset();
    kv::user::reset();
    Script s;
    s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
    s.when(ERROR_CAPTION).call([&](HWND) { said = kv::scripted::describe_active(); }).answer(IDOK);
    User user(s);
    int r = install();
    // A completion box would be left unanswered: the user stops short of it.
    completion = user.remaining() == 0 && said.find("installation complete") != std::string::npos;
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_NE(r, 0);
    EXPECT_FALSE(completion);
    EXPECT_NE(said.find("Install could not write C:\\KORVAN 3\\INSTALL.LOG"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dest("libciphra.so"))) << "the copy stopped at the first file it could not record";
}

// Two installations share the group's title: the menu entries belong to the one that made them last.
// Removing the first leaves the second's files and entries; removing the second takes them.
TEST_F(WholeInstall, RemovingOneInstallationLeavesTheOthersMenuEntries) {
    ASSERT_EQ(installTo("C:\\KORVAN 3"), 0);
    ASSERT_EQ(entries().size(), 4u);
    ASSERT_EQ(installTo("C:\\KORVAN2"), 0);
    ASSERT_EQ(entries().size(), 4u) << "the second replaced the entries";
    EXPECT_EQ(removeFrom(dest()), 0);
    EXPECT_FALSE(fs::exists(dest()));
    auto list = entries();
    EXPECT_EQ(list.size(), 4u) << "the second installation's entries stay";
    for (const fs::path& e : list) {
        std::string text = read(e);
        EXPECT_EQ(key_of(text, "Path"), c + "/KORVAN2") << e;
    }
    std::error_code ec;
    EXPECT_FALSE(fs::is_empty(root + "/xdg-config/menus/applications-merged", ec));
    EXPECT_TRUE(fs::exists(c + "/KORVAN2/KORVAN30.EXE"));
    EXPECT_EQ(removeFrom(c + "/KORVAN2"), 0);
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(fs::exists(c + "/KORVAN2"));
}

// Disks in a deep folder: the paths to their files are held whole (up to the DOS limit), so the
// installer copies from there and asks only for disk 2.
TEST_F(WholeInstall, DisksInADeepFolder) {
    for (std::size_t length : {57u, 100u, 200u}) {
        SCOPED_TRACE(length);
        // A:\<levels>\DISK1 is `length` characters.
        std::string dos = "A:", host;
        while (dos.size() + 10 + 6 <= length) {
            dos += "\\DEEPLEVEL";
            host += "/DEEPLEVEL";
        }
        std::string pad(length - dos.size() - 7, 'P');
        dos += "\\" + pad;
        host += "/" + pad;
        ASSERT_EQ(dos.size() + 6, length);
        std::error_code ec;
        fs::remove_all(a + host, ec);
        fs::create_directories(a + host);
        fs::copy(a + "/DISK1", a + host + "/DISK1", fs::copy_options::recursive);
        fs::copy(a + "/DISK2", a + host + "/DISK2", fs::copy_options::recursive);
        _chdrive(1);
        ASSERT_EQ(_chdir((dos + "\\DISK1").c_str()), 0);
        int prompts = 0, errors = 0;
        installerReset();
        kv::user::reset();
        Script s;
        s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
        s.when(SETUP_CAPTION)
            .call([&](HWND) { prompts++; })
            .type(11, dos + "\\DISK2")
            .call([&](HWND dlg) {
                char buf[300];
                GetDlgItemText(dlg, 11, buf, sizeof buf);
                EXPECT_EQ(buf, dos + "\\DISK2") << "the whole path fits the field";
            })
            .click(IDOK);
        s.when(BOX_CAPTION).answer(IDOK);
        s.when("").call([&](HWND) { errors++; }).answer(IDABORT);
        User user(s);
        EXPECT_EQ(install(), 0);
        EXPECT_EQ(user.remaining(), 2u) << user.report();
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(errors, 0);
        for (const char* f : {"KORVAN30.EXE", "DOSPROBE.EXE", "DESPROBE.EXE", "WINHELP.EXE"})
            EXPECT_TRUE(fs::exists(dest(f))) << f;
        fs::remove_all(dest(), ec);
    }
}

// A directory typed at the disk prompt that holds the disk's files is taken as it is for every file
// of that disk, though its name does not end in the disk's own directory.
TEST_F(WholeInstall, TypedDirectoryHoldingTheDiskIsUsedAsItIs) {
    fs::rename(a + "/DISK2", a + "/DISK20");
    int prompts = 0;
    installerReset();
    kv::user::reset();
    Script s;
    s.when(INSTALL_CAPTION).type(200, "C:\\KORVAN 3").click(IDOK);
    s.when(SETUP_CAPTION).call([&](HWND) { prompts++; }).type(11, "..\\DISK20").click(IDOK);
    s.when(BOX_CAPTION).answer(IDOK);
    User user(s);
    EXPECT_EQ(install(), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(prompts, 1);
    for (const char* f : {"DOSPROBE.EXE", "DESPROBE.EXE", "WINHELP.EXE"}) EXPECT_TRUE(fs::exists(dest(f))) << f;
}

// Without anybody to answer the install dialog (no display), the installer ends with a failing
// status, having copied nothing; the platform says why.
TEST_F(WholeInstall, NobodyToAnswerEndsWithAFailure) {
    installerReset();
    kv::user::reset();
    EXPECT_NE(install(), 0);
    EXPECT_FALSE(fs::exists(c + "/KORVAN"));
}

// The group's item for the program names its icon as KORVAN30.EXE,0: the entry shows that icon,
// taken from the installed program file as a PNG; removal takes the PNG with the entry.
TEST_F(WholeInstall, MenuEntryShowsTheProgramsIcon) {
    if (!fs::exists(bin + "/korvan30")) GTEST_SKIP() << "korvan30 is not built";
    ASSERT_EQ(installTo("C:\\KORVAN 3"), 0);
    std::string icon;
    for (const fs::path& e : entries()) {
        std::string text = read(e);
        if (key_of(text, "Name") == "Korvan for Windows") icon = key_of(text, "Icon");
    }
    ASSERT_FALSE(icon.empty()) << "no Icon= in the program's entry";
    ASSERT_EQ(icon[0], '/') << icon;
    const char* src = std::getenv("KV_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    int w = 0, h = 0, ew = 0, eh = 0;
    std::vector<std::uint32_t> got, expected;
    ASSERT_TRUE(kv::display::headless::read_png(icon, w, h, got)) << icon;
    ASSERT_TRUE(kv::display::headless::read_png(std::string(src) + "/resources/icons/korvan30.png", ew, eh, expected));
    EXPECT_EQ(w, ew);
    EXPECT_EQ(h, eh);
    EXPECT_TRUE(got == expected) << "the icon is the program's own";
    EXPECT_EQ(removeFrom(dest()), 0);
    EXPECT_FALSE(fs::exists(icon));
}

} // namespace
