// The EnCrypt, Wipe and DeCrypt Files list dialogs, driven by the scripted user.
#include "dialogs_fixture.h"
#include "resources/korvan30_ids.h"
#include "shell/job_dialogs.h"
#include "win/keys.h"
#include "win/resources.h"
#include "engine/program_records.h"

using kv::scripted::Script;
using kv::scripted::User;
namespace fs = std::filesystem;

namespace {

// Drives the three file list dialogs from opening to OK or Cancel and checks what they show and
// what they leave in the selection list, its total and the settings. A test fills g_selection or
// g_panel, writes its steps into a Script, gives that to a User and then calls the dialog, which
// returns 0 for OK and 1 for Cancel. Script callbacks copy the window's state into locals, and the
// expectations read these once the call has returned. The User has to exist before the call,
// because the dialog runs until the script closes it.
const char* const ENCRYPT = "EnCrypt Files";
const char* const WIPE = "Wipe Files";
const char* const DECRYPT = "DeCrypt Files";

// The result follows the order of the loop, so an expected vector must name the buttons as all
// down, all back, marked down, marked back.
std::vector<int> enabled_moves(HWND dlg) {
    std::vector<int> out;
    for (int id : {ID_MOVE_ALL, ID_MOVE_ALL_BACK, ID_MOVE_MARKED, ID_MOVE_MARKED_BACK})
        if (IsWindowEnabled(GetDlgItem(dlg, id))) out.push_back(id);
    return out;
}

} // namespace

TEST_F(SelectionDialogTest, MoveAllAndBackRestoresTheOpeningState) {
    select_files({{"A.TXT", 3000}, {"B.TXT", 5000}, {"SUB/C.TXT", 100}});
    std::vector<std::string> upper_open, upper_down, lower_down, upper_back, lower_back;
    std::string totals_down, totals_back, start, output;
    std::vector<int> moves_open, moves_down, moves_back;
    std::strcpy(g_panel.output_name, "OUT.KV3");
    Script s;
    // The first step clicks nothing, so it records the opening state that the later move back is
    // compared with.
    s.when(ENCRYPT).call([&](HWND dlg) {
        upper_open = lines_of(dlg, ID_UPPER_LIST);
        moves_open = enabled_moves(dlg);
        start = text_of(dlg, ID_NAME_FIELD);
        output = text_of(dlg, ID_OUTPUT_FIELD);
        snapshot(ENCRYPT, "encrypt_files_opened.png");
    });
    s.when(ENCRYPT).click(ID_MOVE_ALL).call([&](HWND dlg) {
        upper_down = lines_of(dlg, ID_UPPER_LIST);
        lower_down = lines_of(dlg, ID_LOWER_ENCRYPT);
        totals_down = text_of(dlg, ID_TOTALS_LINE);
        moves_down = enabled_moves(dlg);
    });
    s.when(ENCRYPT).click(ID_MOVE_ALL_BACK).call([&](HWND dlg) {
        upper_back = lines_of(dlg, ID_UPPER_LIST);
        lower_back = lines_of(dlg, ID_LOWER_ENCRYPT);
        totals_back = text_of(dlg, ID_TOTALS_LINE);
        moves_back = enabled_moves(dlg);
    });
    s.when(ENCRYPT).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(encrypt_files_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(upper_open.size(), 3u);
    // Relative names on the left, the full path after the tab.
    EXPECT_EQ(upper_open[0].substr(0, 5), "A.TXT");
    // The visible part of a line is relative to the starting directory; the full path has to be
    // taken from the same line with path_from_line.
    EXPECT_EQ(std::string(path_from_line(upper_open[0].c_str())), "C:\\SRC\\A.TXT");
    // Nothing is below and no line is marked, so moving everything down is the one move on offer.
    EXPECT_EQ(moves_open, std::vector<int>{ID_MOVE_ALL});
    EXPECT_EQ(start, "C:\\SRC\\");
    EXPECT_EQ(output, "OUT.KV3");
    EXPECT_TRUE(upper_down.empty());
    EXPECT_EQ(lower_down, upper_open);
    // 3000 + 5000 + 100 is 8100 bytes, and 8100 / 1024 is 7.9: the line shows whole KByte, rounded
    // down.
    EXPECT_EQ(totals_down, "3 Files,     7 KByte");
    EXPECT_EQ(moves_down, std::vector<int>{ID_MOVE_ALL_BACK});
    EXPECT_EQ(upper_back, upper_open);
    EXPECT_TRUE(lower_back.empty());
    // A count of zero takes the singular form, with a blank in place of the plural s so that the
    // line keeps its width.
    EXPECT_EQ(totals_back, "0 File ,     0 KByte");
    EXPECT_EQ(moves_back, std::vector<int>{ID_MOVE_ALL});
    EXPECT_EQ(selection().size(), 3u); // Cancel changes nothing
}

// Move All disables itself; the keyboard must still reach the dialog afterwards.
TEST_F(SelectionDialogTest, KeysStillWorkAfterAMoveButtonDisablesItself) {
    select_files({{"A.TXT", 3000}, {"B.TXT", 5000}});
    bool focus_in_dialog = false;
    Script s;
    s.when(ENCRYPT).click(ID_MOVE_ALL).call([&](HWND dlg) {
        HWND f = GetFocus();
        // Focus left on the disabled button would not do: it must sit on an enabled child of the
        // dialog for keys to arrive.
        focus_in_dialog = f && IsChild(dlg, f) && IsWindowEnabled(f);
    });
    // Escape goes in as a key press, not as a click on Cancel, so it works as proof that the
    // keyboard reaches the dialog.
    s.when(ENCRYPT).press(VK_ESCAPE);
    User user(s);
    EXPECT_EQ(encrypt_files_dialog(nullptr, nullptr), 1) << "Escape cancels";
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(focus_in_dialog);
}

TEST_F(SelectionDialogTest, MarkedLinesDownAndBackKeepTheTotals) {
    // The sizes make rounding visible: 1500 and 700 bytes are below 2 KByte each, yet together
    // they pass it.
    select_files({{"A.TXT", 1500}, {"B.TXT", 700}, {"C.TXT", 9000}});
    std::string after_down, after_back;
    std::vector<int> moves_down, moves_back;
    std::vector<std::string> lower;
    Script s;
    s.when(WIPE).select_lines(ID_UPPER_LIST, {0, 1}).click(ID_MOVE_MARKED).call([&](HWND dlg) {
        after_down = text_of(dlg, ID_TOTALS_LINE);
        moves_down = enabled_moves(dlg);
        snapshot(WIPE, "wipe_files_two_marked_down.png");
    });
    // The lower list is sorted: A.TXT (1500 bytes) is its first line.
    s.when(WIPE).click_line(ID_LOWER_WIPE, 0).click(ID_MOVE_MARKED_BACK).call([&](HWND dlg) {
        after_back = text_of(dlg, ID_TOTALS_LINE);
        moves_back = enabled_moves(dlg);
        lower = lines_of(dlg, ID_LOWER_WIPE);
    });
    s.when(WIPE).click(IDOK);
    User user(s);
    EXPECT_EQ(wipe_files_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    // 1500 + 700 is 2200 bytes, which is 2 whole KByte. Rounding each file before adding would
    // give 1.
    EXPECT_EQ(after_down, "2 Files,     2 KByte");
    // C.TXT is still above and two files are below, so both whole-list moves are open. The marked
    // moves are off because the marks do not survive the move.
    EXPECT_EQ(moves_down, (std::vector<int>{ID_MOVE_ALL, ID_MOVE_ALL_BACK}));
    // B.TXT alone is left below with 700 bytes, less than one KByte, so the size reads 0 although
    // the count is 1.
    EXPECT_EQ(after_back, "1 File ,     0 KByte");
    EXPECT_EQ(moves_back, (std::vector<int>{ID_MOVE_ALL, ID_MOVE_ALL_BACK}));
    ASSERT_EQ(lower.size(), 1u);
    // OK: the selection list is what stayed below, with the size the disk reports.
    auto sel = selection();
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].first, "C:\\SRC\\B.TXT");
    EXPECT_EQ(sel[0].second, 700);
    EXPECT_EQ(g_selection.total, 700);
}

// An empty lower list on OK is a case of its own: the entries stay as they were, but the total
// drops from 30 to 0. After such an OK the total no longer matches the sizes in the list.
TEST_F(SelectionDialogTest, OkWithNothingBelowKeepsTheListAndZeroesTheTotal) {
    struct {
        int (*open)(HINSTANCE, HWND);
        const char* caption;
    } cases[] = {{encrypt_files_dialog, ENCRYPT}, {wipe_files_dialog, WIPE}, {decrypt_files_dialog, DECRYPT}};
    for (auto& c : cases) {
        // Filled anew for each dialog, since the pass before has left the total at 0.
        select_files({{"A.TXT", 10}, {"B.TXT", 20}});
        // Taken after the list is filled and before the dialog opens, so the comparison covers
        // paths, sizes and order.
        auto before = selection();
        Script s;
        s.when(c.caption).click(IDOK);
        User user(s);
        EXPECT_EQ(c.open(nullptr, nullptr), 0) << c.caption;
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(selection(), before) << c.caption;
        EXPECT_EQ(g_selection.total, 0) << c.caption;
    }
}

// An empty script counts as finished from the start, so the return value of 1 is what shows that
// the dialog closed by itself.
TEST_F(SelectionDialogTest, WithoutASelectionListTheDialogCancelsItself) {
    free_selection_list();
    Script s; // nothing to do: the dialog must not wait for the user
    User user(s);
    EXPECT_EQ(encrypt_files_dialog(nullptr, nullptr), 1);
    EXPECT_EQ(wipe_files_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
}

TEST_F(SelectionDialogTest, FileGoneByOkIsLeftOut) {
    select_files({{"A.TXT", 10}, {"B.TXT", 20}});
    Script s;
    // The file goes after its line has moved down, so the dialog still lists it when OK is
    // clicked. OK therefore has to look at the disk again and drop what it can't find, which
    // leaves B.TXT and a total of 20.
    s.when(ENCRYPT).click(ID_MOVE_ALL).call([&](HWND) { std::filesystem::remove(drives->drive('C') / "SRC" / "A.TXT"); });
    s.when(ENCRYPT).click(IDOK);
    User user(s);
    EXPECT_EQ(encrypt_files_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    auto sel = selection();
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].first, "C:\\SRC\\B.TXT");
    EXPECT_EQ(g_selection.total, 20);
}

TEST_F(SelectionDialogTest, CheckBoxSetsItsOptionOnOkOnly) {
    struct {
        int (*open)(HINSTANCE, HWND);
        const char* caption;
        int box;
        // A pointer to member lets one loop read and set a different option for each dialog.
        std::int16_t SettingsRecord::*option;
    } cases[] = {{wipe_files_dialog, WIPE, ID_OPT_RED, &SettingsRecord::RED},
                 {decrypt_files_dialog, DECRYPT, ID_OPT_CDR, &SettingsRecord::CDR}};
    for (auto& c : cases) {
        // Both ways out are tried for each box: Cancel must leave the option at 1, OK must store
        // the cleared box as 0.
        for (int button : {IDCANCEL, IDOK}) {
            select_files({{"A.TXT", 10}});
            // Set on every pass, because the OK pass leaves 0 behind. With 1 the box must open
            // checked, and the single click then clears it.
            g_settings.*c.option = 1;
            bool checked = false;
            Script s;
            // Recorded in a step before the click; read later, it would show the cleared box.
            s.when(c.caption).call([&](HWND dlg) { checked = IsDlgButtonChecked(dlg, c.box); });
            s.when(c.caption).click(c.box).click(button);
            User user(s);
            c.open(nullptr, nullptr);
            EXPECT_TRUE(user.finished()) << user.report();
            EXPECT_TRUE(checked) << c.caption;
            EXPECT_EQ(g_settings.*c.option, button == IDOK ? 0 : 1) << c.caption << " " << button;
        }
    }
    // For the run only: nothing was written to the settings file.
    EXPECT_FALSE(std::filesystem::exists(drives->windows() / "KORVAN30.INI"));
}

TEST_F(SelectionDialogTest, DoubleClickOpensFileInformationWithThePath) {
    select_files({{"A.TXT", 10}, {"B.TXT", 20}});
    // Static, because the hook below captures nothing and can't reach a local. It outlives the
    // test, hence the clear before use.
    static std::vector<std::string> opened;
    opened.clear();
    g_file_info_dialog = [](HWND, LPCSTR path) {
        opened.push_back(path);
        return 0;
    };
    Script s;
    s.when(ENCRYPT).double_click_line(ID_UPPER_LIST, 1).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(encrypt_files_dialog(nullptr, nullptr), 1);
    // TearDown does not reset this hook, so the test takes it out itself before another test can
    // run into it.
    g_file_info_dialog = nullptr;
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(opened, std::vector<std::string>{"C:\\SRC\\B.TXT"});
}

TEST_F(SelectionDialogTest, HelpButtonAndF1ShowTheDialogsTopic) {
    struct {
        int (*open)(HINSTANCE, HWND);
        const char* caption;
        DWORD topic;
    } cases[] = {{encrypt_files_dialog, ENCRYPT, 108}, {wipe_files_dialog, WIPE, 110}, {decrypt_files_dialog, DECRYPT, 109}};
    for (auto& c : cases) {
        select_files({{"A.TXT", 10}});
        // The three passes share one fixture, so topics left from the dialog before would fail the
        // comparison below.
        help_topics.clear();
        Script s;
        s.when(c.caption).click(ID_HELP).hold(VK_F1).click(IDCANCEL);
        User user(s);
        EXPECT_EQ(c.open(nullptr, nullptr), 1);
        EXPECT_TRUE(user.finished()) << user.report();
        // One topic is due from the button and one from F1. More are accepted, but each must be
        // the topic of this dialog.
        ASSERT_GE(help_topics.size(), 2u) << c.caption;
        for (DWORD t : help_topics)
            EXPECT_EQ(t, c.topic) << c.caption;
    }
}

// An archive of three members, made by the engine.
class DecryptFiles : public SelectionDialogTest {
  protected:
    // Builds the archive the tests open: it writes three plain files, runs the engine's archive
    // job on them, and then names the result in the panel as encrypted input. The base SetUp must
    // come first, because it makes the drives and resets the globals that are filled here.
    void SetUp() override {
        SelectionDialogTest::SetUp();
        for (auto [name, size] : {std::pair{"ONE.TXT", 1500}, {"TWO.TXT", 700}, {"DIR/THREE.TXT", 3000}})
            fixture::Drives::write(drives->drive('C') / "SRC" / name, std::string((size_t)size, 'z'));
        // Names and sizes are parallel arrays: entry i of one belongs to entry i of the other, and
        // job.count must be the length of both. The job is handed the arrays themselves, so they
        // have to stay alive while it runs.
        static const char* names[] = {"ONE.TXT", "TWO.TXT", "DIR\\THREE.TXT"};
        static LONG sizes[] = {1500, 700, 3000};
        // The member names are relative, so the job runs from the directory that holds the files.
        // The root is made current again afterwards.
        _chdir("C:\\SRC");
        g_temp_drives = TempDriveRecord{3, 3, 100000000, 100000000};
        std::strcpy(g_keys.des1, "rotor");
        set_current_algorithm(ALG_SROTOR);
        JobRequest job;
        lstrcpyn(job.archive_path, "C:\\ARC.KV3", sizeof job.archive_path);
        job.algorithm = ALG_SROTOR;
        // The sum of the sizes above, 1500 + 700 + 3000; change them together.
        job.total = 5200;
        job.names = names;
        job.sizes = sizes;
        job.count = 3;
        // Keys, settings and temp drives are copied from the globals, so the globals must be set
        // before these lines.
        job.keys = g_keys;
        job.settings = g_settings;
        job.temp = g_temp_drives;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its archive.
        ASSERT_EQ(run_archive_job('A', job), 0);
        _chdir("\\");
        std::strcpy(g_panel.input_name, "C:\\ARC.KV3");
        g_panel.encrypted_input = TRUE;
        free_selection_list();
        // Drops what the job may have reported, so that the tests see messages from the dialog
        // alone.
        infos().clear();
    }
};

TEST_F(DecryptFiles, ListsTheArchiveAndOkTakesMembersWithTheirSizes) {
    std::vector<std::string> upper;
    std::string input;
    bool cdr = false;
    Script s;
    s.when(DECRYPT).call([&](HWND dlg) {
        upper = lines_of(dlg, ID_UPPER_LIST);
        input = text_of(dlg, ID_NAME_FIELD);
        cdr = IsDlgButtonChecked(dlg, ID_OPT_CDR);
        snapshot(DECRYPT, "decrypt_files_opened.png");
    });
    s.when(DECRYPT).select_lines(ID_UPPER_LIST, {0, 2}).click(ID_MOVE_MARKED).call([&](HWND) {});
    s.when(DECRYPT).click(IDOK);
    User user(s);
    EXPECT_EQ(decrypt_files_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    // The text after << is evaluated only when the check fails, so infos()[0] is not touched while
    // the vector is empty.
    EXPECT_TRUE(infos().empty()) << infos()[0];
    // Fatal, because the lines below index into upper and would read past its end.
    ASSERT_EQ(upper.size(), 3u);
    EXPECT_EQ(input, "C:\\ARC.KV3");
    EXPECT_TRUE(cdr);
    EXPECT_NE(upper[0].find("-SRT-"), std::string::npos) << upper[0];
    // Sorted: DIR\THREE.TXT, ONE.TXT, TWO.TXT; the first and the last went down, each with the size its
    // listing line shows (the stored bytes, a little more than the plain file's).
    auto listed = [&](int i) { return (LONG)std::stol(upper[(size_t)i].substr(36, 8)); };
    EXPECT_GT(listed(0), 3000);
    auto sel = selection();
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0], (std::pair<std::string, LONG>{"DIR\\THREE.TXT", listed(0)}));
    EXPECT_EQ(sel[1], (std::pair<std::string, LONG>{"TWO.TXT", listed(2)}));
    // The total is the sum of the listed sizes of the two members taken, not of the plain file
    // sizes.
    EXPECT_EQ(g_selection.total, listed(0) + listed(2));
    EXPECT_EQ(g_presenter.list_line, nullptr); // the listing's hook is not left behind
}

TEST_F(DecryptFiles, ForeignFileListsNothingAndSaysSo) {
    fixture::Drives::write(drives->drive('C') / "PLAIN.TXT", "not an archive at all, just text");
    std::strcpy(g_panel.input_name, "C:\\PLAIN.TXT");
    // Starts at a value the test doesn't expect, so a callback that did not run can't pass for an
    // empty list.
    size_t lines = 99;
    Script s;
    s.when(DECRYPT).call([&](HWND dlg) { lines = lines_of(dlg, ID_UPPER_LIST).size(); }).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(decrypt_files_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(lines, 0u);
    // The user has to be told why the list is empty; the wording is left open here.
    EXPECT_FALSE(infos().empty());
}

TEST_F(DecryptFiles, AccentedArchiveNameIsShownAndListed) {
    // The copy has the same content under another name, so the same three members are expected.
    fs::copy_file(drives->drive('C') / "ARC.KV3", drives->drive('C') / "Archivé.KV3");
    // Byte E9 is é in the Western ANSI code page. The hex escape ends at the dot, which is no hex
    // digit.
    std::strcpy(g_panel.input_name, "C:\\Archiv\xE9.KV3"); // ANSI, as the panel holds it
    size_t lines = 0;
    std::string input;
    Script s;
    s.when(DECRYPT).call([&](HWND dlg) {
        lines = lines_of(dlg, ID_UPPER_LIST).size();
        input = text_of(dlg, ID_NAME_FIELD);
    });
    s.when(DECRYPT).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(decrypt_files_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(lines, 3u);
    // Compared byte for byte: the name must come back from the field in ANSI, with é still a
    // single byte.
    EXPECT_EQ(input, "C:\\Archiv\xE9.KV3");
    EXPECT_TRUE(infos().empty()) << infos()[0];
}
