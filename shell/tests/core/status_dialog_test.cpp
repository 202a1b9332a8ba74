/*
 * Runs the real status dialog with real encrypt, decrypt and wipe jobs on files of the test drive,
 * while a script plays the user. A test fills g_job, queues the script's answers, creates the User
 * and then calls run_status_dialog, which returns only when the dialog has closed. What must be
 * seen during the job is read from a g_presenter.pump hook: the dialog saves that hook when the
 * job starts and calls it from its own pump. Results are then compared with the dialog's texts,
 * the message boxes' texts and the files on disk.
 */
#include "core_support.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "shell/status_dialog.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/keys.h"
#include "win/scripted_user.h"
#include "win/user.h"
#include "display/headless/headless.h"
#include "resources/korvan30_ids.h"
#include "engine/program_records.h"
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

using kv::scripted::Script;
using kv::scripted::User;

namespace {
// An absent or empty control gives "", and longer text is cut at 255 characters.
std::string text_of(HWND dlg, int id) {
    char buf[256] = "";
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}
} // namespace

// Keeps the arrays that g_job points to as members, so they live until the test has ended.
class StatusDialog : public CoreTest {
  protected:
    std::vector<const char*> names;
    std::vector<LONG> sizes;
    void encrypt_job(const std::vector<std::string>& files, std::size_t each) {
        // Static because g_job.names holds c_str() pointers into these strings. A second call
        // replaces the strings, so the pointers of an earlier job must not be used after it.
        static std::vector<std::string> keep;
        keep = files;
        names.clear();
        sizes.clear();
        g_job.total = 0;
        for (auto& f : keep) {
            write_text("SRC/" + f, std::string(each, 'x'));
            names.push_back(f.c_str());
            sizes.push_back((LONG)each);
            // The total must equal the sum of the sizes, since the percentages are taken from it:
            // two files of 3000 give 6000.
            g_job.total += (LONG)each;
        }
        lstrcpyn(g_job.archive_path, "D:\\OUT.KV3", sizeof g_job.archive_path);
        // Taken after the loop, because push_back may move the vectors' storage.
        g_job.names = names.data();
        g_job.sizes = sizes.data();
        g_job.count = (WORD)names.size();
        set_current_algorithm(ALG_DES1);
    }
};

TEST_F(StatusDialog, StartsOneTickAfterShownAndEndsSuccessful) {
    encrypt_job({"A.TXT", "B.TXT"}, 3000);
    // Starts as the opposite of what is expected, so the test fails if the script step never runs.
    bool archive_before = true;
    std::string end_text;
    bool ok_enabled = false, cancel_gone = false;
    Script s;
    // The first call looks for the archive before the wait and the second reads the controls after
    // it, which shows that the job starts after the dialog appears and not while it is being
    // created.
    s.when("Status Information")
        .call([&](HWND dlg) { archive_before = std::filesystem::exists(host("OUT.KV3")); })
        .wait()
        .call([&](HWND dlg) {
            end_text = text_of(dlg, IDC_STATUS_WORD);
            ok_enabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
            cancel_gone = GetDlgItem(dlg, IDCANCEL) == nullptr;
        })
        .answer(IDOK);
    // Must exist before the modal call below, as nothing after that call runs until the dialog is
    // closed.
    User user(s);
    kv::scripted::MessageLog log;
    EXPECT_EQ(run_status_dialog(nullptr, nullptr, JOB_ENCRYPT), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_FALSE(archive_before);
    EXPECT_TRUE(std::filesystem::exists(host("OUT.KV3")));
    EXPECT_EQ(end_text, "Successful");
    EXPECT_TRUE(ok_enabled);
    EXPECT_TRUE(cancel_gone);
    // The OK branch resets the command, so 0 also shows that the dialog was left that way.
    EXPECT_EQ(g_job_command, 0);
    // The animation stepped with the reports.
    int steps = 0;
    for (auto& m : log.entries())
        if (m.message == WM_COMMAND && LOWORD(m.wParam) == CMD_ANIMATION_STEP) steps++;
    // Each progress report sends one step. The number of reports depends on how the engine divides
    // its work, so the test asks just for more than none.
    EXPECT_GT(steps, 0);
}

// The archive path is an OEM path, as the engine takes it; the dialog shows it in ANSI, as every name
// is shown ("\x90T\x90" is ETE with two E acute in code page 437, "\xC9T\xC9" in the ANSI set).
TEST_F(StatusDialog, ArchivePathIsShownInAnsi) {
    // The order matters: the second round decrypts the archive that the first one left on the
    // drive.
    for (int command : {JOB_ENCRYPT, JOB_DECRYPT}) {
        SCOPED_TRACE(command);
        encrypt_job({"A.TXT"}, 300);
        lstrcpyn(g_job.archive_path, "D:\\\x90T\x90.KV3", sizeof g_job.archive_path);
        lstrcpyn(g_job.output_dir, "D:\\", sizeof g_job.output_dir);
        // The hook below captures nothing, so what it writes has to be static, and is cleared for
        // each round.
        static std::string shown;
        shown.clear();
        // Read while the job runs (the decryption takes the archive the encryption made).
        g_presenter.pump = [] {
            // Keeps the first text found. The field is filled before the job starts, so the first
            // pump can already read it.
            if (shown.empty() && g_status_dialog) shown = text_of(g_status_dialog, IDC_ARCHIVE_FILE);
        };
        Script s;
        s.when("Status Information").wait().answer(IDOK);
        User user(s);
        run_status_dialog(nullptr, nullptr, command);
        EXPECT_TRUE(user.finished()) << user.report();
        // The dialog puts back the hooks it found, this one included, so the test has to remove it
        // itself.
        g_presenter.pump = nullptr;
        EXPECT_EQ(shown, "D:\\\xC9T\xC9.KV3");
    }
}

// Cancel during the job: the Warning box asks; "&Yes" stops the job, "&No" lets it finish.
class StatusCancel : public StatusDialog, public ::testing::WithParamInterface<bool> {};

// Both answers run the same job; the parameter decides the button pressed, the end text and
// whether an archive remains.
TEST_P(StatusCancel, Question) {
    bool yes = GetParam();
    encrypt_job({"A.TXT", "B.TXT", "C.TXT"}, 20000);
    bool posted = false;
    g_presenter.pump = [] {};
    // Lets the hook, which captures nothing, reach this run's local flag; it is set anew for each
    // parameter.
    static bool* posted_p;
    posted_p = &posted;
    g_presenter.pump = [] {
        // The flag is set before posting, so later pumps, also those during the box, do not ask
        // again. The message is posted and not sent: the dialog's pump calls this hook first and
        // then takes the message from the queue, as it would a real click.
        if (!*posted_p && g_status_dialog) {
            *posted_p = true;
            PostMessage(g_status_dialog, WM_COMMAND, IDCANCEL, 0);
        }
    };
    std::string warning, end_text;
    Script s;
    s.when("Warning").call([&](HWND w) { warning = g_message; }).answer(yes ? "Yes" : "No");
    s.when("Status Information")
        .call([&](HWND dlg) { end_text = text_of(dlg, IDC_STATUS_WORD); })
        .answer(IDOK);
    User user(s);
    run_status_dialog(nullptr, nullptr, JOB_ENCRYPT);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(warning, "Click the YES button to cancel the operation !");
    EXPECT_EQ(end_text, yes ? "Operation canceled" : "Successful");
    // A cancelled job must leave no archive behind, and a continued one must finish it.
    EXPECT_EQ(std::filesystem::exists(host("OUT.KV3")), !yes);
}
INSTANTIATE_TEST_SUITE_P(YesNo, StatusCancel, ::testing::Bool());

// After the job the keyboard closes the dialog: OK has the focus, so Enter, Space, Escape and Tab then
// Enter all end it.
struct CloseKeys {
    const char* name;
    std::vector<unsigned> keys;
    // Lets the test framework print the case by its name instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& o, const CloseKeys& k) { return o << k.name; }
};
class StatusCloseKeys : public StatusDialog, public ::testing::WithParamInterface<CloseKeys> {};

// Escape takes a longer way than the other keys: it arrives as IDCANCEL, and the dialog turns that
// into IDOK because the Cancel button is gone and OK is enabled.
TEST_P(StatusCloseKeys, CloseTheEndedDialog) {
    encrypt_job({"A.TXT"}, 3000);
    int focus_id = 0;
    Script s;
    s.when("Status Information").wait().call([&](HWND dlg) {
        HWND f = GetFocus();
        // 0 stands for no focus or a focus outside the dialog, so it cannot be mistaken for OK.
        focus_id = f && IsChild(dlg, f) ? GetDlgCtrlID(f) : 0;
    });
    // Adds one step per key after the wait, so "TabThenEnter" presses two keys in order.
    for (unsigned vk : GetParam().keys)
        s.press(vk);
    User user(s);
    EXPECT_EQ(run_status_dialog(nullptr, nullptr, JOB_ENCRYPT), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(focus_id, IDOK);
    // The handle is cleared in the IDOK branch, so null shows that the key led there.
    EXPECT_EQ(g_status_dialog, nullptr) << "closed through OK";
    EXPECT_EQ(g_job_command, 0);
}
INSTANTIATE_TEST_SUITE_P(Keys, StatusCloseKeys,
                         ::testing::Values(CloseKeys{"Enter", {VK_RETURN}}, CloseKeys{"Escape", {VK_ESCAPE}},
                                           CloseKeys{"Space", {VK_SPACE}},
                                           CloseKeys{"TabThenEnter", {VK_TAB, VK_RETURN}}),
                         [](const auto& i) { return std::string(i.param.name); });

// One file exists and one does not. The failure is reported in a box but does not stop the job, so
// the first file is still wiped and the end text is the one for errors, not the one for a stopped
// job.
TEST_F(StatusDialog, WipeWithAFailureEndsWithSeveralErrors) {
    write_text("SRC/W1.TXT", "one");
    static const char* wn[] = {"D:\\SRC\\W1.TXT", "D:\\SRC\\MISSING.TXT"};
    static LONG ws[] = {3, 5};
    g_job.names = wn;
    g_job.sizes = ws;
    g_job.count = 2;
    // The sum of the two sizes, 3 + 5, with the missing file counted in.
    g_job.total = 8;
    std::string info, end_text;
    Script s;
    s.when("Information").call([&](HWND) { info = g_message; }).answer(IDOK);
    s.when("Status Information")
        .call([&](HWND dlg) { end_text = text_of(dlg, IDC_STATUS_WORD); })
        .answer(IDOK);
    User user(s);
    run_status_dialog(nullptr, nullptr, JOB_WIPE);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(info, "Cannot open the file D:\\SRC\\MISSING.TXT");
    EXPECT_EQ(end_text, "There are several errors");
    EXPECT_FALSE(std::filesystem::exists(host("SRC/W1.TXT")));
}

// korvan30 takes the archive's update lock as kv3 does: while another run holds it, the job names the
// archive, changes nothing and does not end "Successful".
TEST_F(StatusDialog, ArchiveLockedByAnotherRunIsLeftAlone) {
    write_text("OUT.KV3", "an archive another run is updating");
    // flock locks belong to the open file description, so this separate open conflicts with the
    // job's own lock even though both are in one process.
    int other = open(host("OUT.KV3").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes a lock that cannot be had fail the test at once instead of blocking it.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    encrypt_job({"A.TXT"}, 300);
    std::string info, end_text;
    Script s;
    s.when("Information").call([&](HWND) { info = g_message; }).answer(IDOK);
    s.when("Status Information")
        .call([&](HWND dlg) { end_text = text_of(dlg, IDC_STATUS_WORD); })
        .answer(IDOK);
    User user(s);
    run_status_dialog(nullptr, nullptr, JOB_ENCRYPT);
    // Closing the descriptor also gives up the lock.
    close(other);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(info, "The archive is being updated by another run: D:\\OUT.KV3");
    EXPECT_NE(end_text, "Successful");
    std::ifstream f(host("OUT.KV3"));
    std::string kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The content is compared, not just the file's presence, to show that the refused job wrote
    // nothing into it.
    EXPECT_EQ(kept, "an archive another run is updating");
}

// korvan30 asks in its Warning box before it wipes a file with other names; "No" keeps the data that
// every name shows, "Yes" wipes.
TEST_F(StatusDialog, WipeOfAHardLinkAsksInTheWarningBox) {
    write_text("SRC/H.TXT", "shared");
    // Both names now refer to one file, so its data can still be read through OTHER.TXT after
    // H.TXT is gone.
    ASSERT_EQ(::link(host("SRC/H.TXT").c_str(), host("SRC/OTHER.TXT").c_str()), 0);
    static const char* wn[] = {"D:\\SRC\\H.TXT"};
    static LONG ws[] = {6};
    // "No" has to come first: it leaves the file whole for the second round, while "Yes" removes
    // the name H.TXT.
    for (int answer : {IDNO, IDYES}) {
        g_job.names = wn;
        g_job.sizes = ws;
        g_job.count = 1;
        g_job.total = 6;
        std::string question;
        Script s;
        s.when("Warning").call([&](HWND) { question = g_message; }).answer(answer);
        s.when("Status Information").answer(IDOK);
        User user(s);
        run_status_dialog(nullptr, nullptr, JOB_WIPE);
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(question, "D:\\SRC\\H.TXT has other names (hard links); wiping it zeroes all of them. Wipe even so ?");
        std::ifstream other(host("SRC/OTHER.TXT"), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>());
        // After "Yes" the other name still shows 6 bytes, all zero: the data was overwritten in
        // place and not merely unlinked.
        EXPECT_EQ(data, answer == IDNO ? std::string("shared") : std::string(6, '\0'));
        EXPECT_EQ(std::filesystem::exists(host("SRC/H.TXT")), answer == IDNO);
    }
}

TEST_F(StatusDialog, FailedArchiveJobEndsCanceled) {
    // An archive job that the engine gives up (here on a CRC error) ends with "Operation canceled".
    write_text("SRC/A.TXT", "abc");
    encrypt_job({"A.TXT"}, 3);
    {
        // The inner scope ends this script and its User before the second pair is created for the
        // decryption.
        Script s;
        s.when("Status Information").wait().answer(IDOK);
        User user(s);
        run_status_dialog(nullptr, nullptr, JOB_ENCRYPT);
        ASSERT_TRUE(user.finished()) << user.report();
    }
    // Makes sure the owner may write, since the stream below opens the finished archive for
    // update.
    std::filesystem::permissions(host("OUT.KV3"), std::filesystem::perms::owner_all);
    {
        // Opening with both in and out keeps the content; out alone would empty the file.
        std::fstream f(host("OUT.KV3"), std::ios::in | std::ios::out | std::ios::binary);
        // Replaces the single byte at offset 34 and leaves the archive's length unchanged.
        f.seekp(27 + 5 + 2);
        f.put('\x55');
    }
    static const char* xn[] = {"A.TXT"};
    static LONG xs[] = {9};
    // Changes the names, sizes and count only; archive_path still holds what encrypt_job stored,
    // so the damaged archive is the one read.
    g_job.names = xn;
    g_job.sizes = xs;
    g_job.count = 1;
    lstrcpyn(g_job.output_dir, "D:\\", sizeof g_job.output_dir);
    std::string info, end_text;
    Script s;
    s.when("Information").call([&](HWND) { info = g_message; }).answer(IDOK);
    s.when("Status Information")
        .call([&](HWND dlg) { end_text = text_of(dlg, IDC_STATUS_WORD); })
        .answer(IDOK);
    User user(s);
    run_status_dialog(nullptr, nullptr, JOB_DECRYPT);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(info, "CRC Error in archiv file A.TXT");
    // The engine sets the stop flag by itself here, so the dialog ends as it does after a
    // confirmed Cancel.
    EXPECT_EQ(end_text, "Operation canceled");
}

// Half-way through a job the dialog shows the file being worked on and a percentage between the ends;
// the snapshot (bin/user_snapshots/status_mid_job.png) shows the gauges as a user sees them.
TEST_F(StatusDialog, MidJobShowsTheCurrentFileAndPercentages) {
    encrypt_job({"A.TXT", "B.TXT", "C.TXT", "D.TXT"}, 40000);
    static std::string current, total_percent;
    // Static so that the hook can fill them without captures; the flags are reset below in case
    // the test runs again in the same process.
    static long left, done, file_percent, gauge_file, gauge_total;
    static bool shot, cancel_on_top;
    current.clear();
    total_percent.clear();
    shot = false;
    cancel_on_top = false;
    g_presenter.pump = [] {
        // Four files of 40000 make 160000, so the readings are taken once, at the first pump with
        // 80000 or more done.
        if (shot || !g_status_dialog || g_state.done < g_job.total / 2) return;
        shot = true;
        current = text_of(g_status_dialog, ID_NAME_FIELD);
        total_percent = text_of(g_status_dialog, ID_PERCENT_TOTAL);
        left = std::atol(text_of(g_status_dialog, IDC_BYTES_LEFT).c_str());
        done = std::atol(text_of(g_status_dialog, IDC_TOTAL_DONE).c_str());
        file_percent = std::atol(text_of(g_status_dialog, IDC_FILE_PERCENT).c_str());
        // The answer is compared below with the percentage in the text field, so gauge and text
        // must agree.
        gauge_file = (long)SendDlgItemMessage(g_status_dialog, IDC_GAUGE_FILE, 1024 + 3, 0, 0);
        gauge_total = (long)SendDlgItemMessage(g_status_dialog, IDC_GAUGE_TOTAL, 1024 + 3, 0, 0);
        // OK and Cancel share their place; a click there during the job must reach Cancel.
        HWND cancel = GetDlgItem(g_status_dialog, IDCANCEL);
        RECT r;
        GetWindowRect(cancel, &r);
        POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // GetWindowRect gives screen coordinates, while ChildWindowFromPoint expects those of the
        // dialog's client area.
        ScreenToClient(g_status_dialog, &mid);
        // With overlapping children the topmost one is returned, so this fails if OK lies above
        // Cancel.
        cancel_on_top = ChildWindowFromPoint(g_status_dialog, mid) == cancel;
        const char* bin = std::getenv("KV_BIN_DIR");
        std::filesystem::path dir = std::filesystem::path(bin ? bin : "/tmp") / "user_snapshots";
        std::filesystem::create_directories(dir);
        namespace hl = kv::display::headless;
        // The display is searched by title because other windows may be open beside the dialog.
        for (auto id : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(id, info) && info.title == "Status Information")
                hl::write_png(id, (dir / "status_mid_job.png").string());
        }
    };
    Script s;
    s.when("Status Information").wait().answer(IDOK);
    User user(s);
    run_status_dialog(nullptr, nullptr, JOB_ENCRYPT);
    EXPECT_TRUE(user.finished()) << user.report();
    // Stops here if the hook never took its readings, as the checks below would then compare unset
    // values.
    ASSERT_TRUE(shot);
    EXPECT_TRUE(cancel_on_top);
    // B.TXT ends at 80000 bytes and C.TXT begins there, so either may be shown at the half-way
    // point.
    EXPECT_TRUE(current == "C.TXT" || current == "B.TXT") << current;
    int percent = std::atoi(total_percent.c_str());
    // A range, because the reading falls on the first pump past the half and not on an exact byte
    // count.
    EXPECT_GE(percent, 40) << total_percent;
    EXPECT_LE(percent, 75) << total_percent;
    // The report's numbers as the fields and gauges show them.
    EXPECT_EQ(left + done, (long)g_job.total);
    // Integer division drops the fraction: 90000 of 160000 is 56.25 and shows as 56.
    EXPECT_EQ(percent, (int)(done * 100 / g_job.total));
    EXPECT_EQ(gauge_total, percent);
    EXPECT_EQ(gauge_file, file_percent);
}

namespace {

// Escape while the job runs, as a person presses it (the job's pump reads it, not the dialog
// manager): the Warning box asks, as Cancel does.
TEST_F(StatusDialog, EscapeDuringTheJobAsksToCancel) {
    // Three files of 20000 bytes give the job work left to cancel when the key arrives.
    encrypt_job({"A.TXT", "B.TXT", "C.TXT"}, 20000);
    static bool pressed;
    pressed = false;
    g_presenter.pump = [] {
        if (!pressed && g_status_dialog) {
            // Set before the events are pushed, so that later pumps do not press the key again.
            pressed = true;
            kv::display::Event e;
            e.type = kv::display::EventType::KeyDown;
            e.key = VK_ESCAPE;
            // Enters at the display, below the message queue, so the whole way from key to Cancel
            // command is tested; StatusCancel posts the command directly.
            kv::display::headless::push_event(e);
            e.type = kv::display::EventType::KeyUp;
            kv::display::headless::push_event(e);
        }
    };
    std::string warning, end_text;
    Script s;
    s.when("Warning").call([&](HWND) { warning = g_message; }).answer("Yes");
    s.when("Status Information")
        .call([&](HWND dlg) { end_text = text_of(dlg, IDC_STATUS_WORD); })
        .answer(IDOK);
    User user(s);
    run_status_dialog(nullptr, nullptr, JOB_ENCRYPT);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(warning, "Click the YES button to cancel the operation !");
    // The answer "Yes" must end the job just as it does after a click on Cancel.
    EXPECT_EQ(end_text, "Operation canceled");
}

} // namespace
