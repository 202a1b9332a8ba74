// The Select Output Directory dialog, driven by the scripted user.
#include "dialogs_fixture.h"
#include "resources/korvan30_ids.h"
#include "shell/output_dialog.h"
#include "win/keys.h"
#include "engine/program_records.h"
#include "platform/testing/mounts.h"
#include <cstdlib>
#include <sys/stat.h>

using kv::scripted::Script;
using kv::scripted::User;
namespace fs = std::filesystem;

namespace {

const char* const OUTPUT = "Select Output Directory";
// Sizes stay in bytes as LONG until they are compared with a dialog field; the largest used here,
// 300 * MB = 314572800, fits in 32 bits.
const LONG KB = 1024, MB = 1024 * 1024;

// The one table shared by fake_free_space, which fills it, and fake_free, which reads it.
// fake_free receives nothing but a drive number, so the table has to be reachable without an
// argument.
std::map<int, LONG>& free_of() {
    static std::map<int, LONG> m;
    return m;
}
// Drives count from 1 for A, so 3 is C and 14 is N. A drive that is not in the table gives -1,
// "cannot be queried", which is a different answer from 0 bytes free.
long long fake_free(int drive) {
    auto it = free_of().find(drive);
    return it == free_of().end() ? -1 : it->second;
}

} // namespace

class OutputDialog : public SelectionDialogTest {
  protected:
    // Replaces the whole table, so a drive left out of m becomes unknown even if an earlier call
    // listed it.
    void fake_free_space(std::map<int, LONG> m) {
        free_of() = std::move(m);
        g_free_space_query = fake_free;
    }
    // Opens the dialog, plays s, and returns its result.
    int run(Script& s) {
        // The dialog call below returns only once the dialog has ended, so the user who plays the
        // script must exist before it.
        User user(s);
        // As the tests below expect it, the result is 0 for an accepted directory, 1 for a target
        // that is too full or cannot be written, and 2 after Cancel.
        int r = output_directory_dialog(nullptr, nullptr);
        EXPECT_TRUE(user.finished()) << user.report();
        return r;
    }
};

// One row of the space table: selection and free are bytes, while the two strings are the whole
// kilobytes the dialog should show for them.
struct SpaceCase {
    const char* name;
    LONG selection, free;
    int result;
    std::string selection_kb, free_kb;
};
// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const SpaceCase& c, std::ostream* os) {
    *os << c.name;
}
class OutputSpace : public OutputDialog, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(OutputSpace, UsableOnlyWithMoreSpaceThanTheSelection) {
    const SpaceCase& c = GetParam();
    fake_free_space({{3, c.free}});
    g_selection.total = c.selection;
    std::strcpy(g_panel.output_name, "OUT.KV3");
    std::string sel_kb, free_kb;
    Script s;
    // The fields are read while the dialog is still open; the OK that follows ends it, and the
    // controls are gone when run returns.
    s.when(OUTPUT).call([&](HWND dlg) {
        sel_kb = text_of(dlg, ID_SELECTION_KB);
        free_kb = text_of(dlg, ID_SPACE_LEFT_KB);
    });
    s.when(OUTPUT).click(IDOK);
    EXPECT_EQ(run(s), c.result);
    EXPECT_EQ(sel_kb, c.selection_kb);
    EXPECT_EQ(free_kb, c.free_kb);
    // An unusable target leaves the output name as the panel gave it.
    EXPECT_EQ(std::string(g_panel.output_name), c.result == 0 ? "C:\\OUT.KV3" : "OUT.KV3");
    // Integer division cuts the noted space to whole kilobytes: 500 * KB + 1023 = 513023 bytes
    // becomes 512000.
    EXPECT_EQ(g_target_free, c.free / KB * KB);
}

// Free space must exceed the selection after it is cut to whole kilobytes. 500 KB plus 1023 bytes
// counts as 500 and is refused for a 500 KB selection, and 1023 free bytes count as 0, too little
// even for an empty selection. The case names become part of the test names, so they may hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Space, OutputSpace,
    ::testing::Values(SpaceCase{"EqualCountsAsTooLittle", 500 * KB, 500 * KB, 1, "500", "500"},
                      SpaceCase{"OneKilobyteMore", 500 * KB, 501 * KB, 0, "500", "501"},
                      SpaceCase{"PartKilobytesAreCutOff", 500 * KB, 500 * KB + 1023, 1, "500", "500"},
                      SpaceCase{"SmallSelectionShowsZero", 1023, 1 * KB, 0, "0", "1"},
                      SpaceCase{"FullDisk", 0, 1023, 1, "0", "0"}),
    [](const ::testing::TestParamInfo<SpaceCase>& i) { return std::string(i.param.name); });

TEST_F(OutputDialog, EncryptingCompletesTheArchiveNameDecryptingTheDirectory) {
    fs::create_directories(drives->drive('C') / "DATA");
    for (BOOL decrypting : {FALSE, TRUE}) {
        g_panel.decrypting = decrypting;
        // Set again on each pass, because an accepted run overwrites the name with the full path.
        std::strcpy(g_panel.output_name, "OUT.KV3");
        g_selection.total = 10 * KB;
        std::string shown_dir;
        Script s;
        s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[DATA]").call([&](HWND dlg) {
            shown_dir = text_of(dlg, ID_DIR_TEXT);
            if (!decrypting) snapshot(OUTPUT, "output_dir_in_data.png");
        });
        s.when(OUTPUT).click(IDOK);
        EXPECT_EQ(run(s), 0);
        EXPECT_EQ(shown_dir, "C:\\DATA");
        EXPECT_EQ(std::string(g_panel.output_name), decrypting ? "C:\\DATA\\" : "C:\\DATA\\OUT.KV3");
        EXPECT_EQ(cwd(), "C:\\"); // back where it opened
        // This test sets no free-space table, so the exact figure is not known and only its sign
        // is checked.
        EXPECT_GT(g_target_free, 0);
    }
}

// A small file system mounted below a drive: the space shown, tested and noted is that of the chosen
// directory's own file system, not the drive's.
TEST_F(OutputDialog, SpaceLeftIsThatOfTheDirectorysFileSystem) {
    // The mount point has to exist before anything can be mounted on it.
    fs::create_directories(drives->drive('C') / "small");
    TmpfsMount small((drives->drive('C') / "small").string(), "600k");
    if (!small.mounted()) GTEST_SKIP() << "mounting needs root";
    struct {
        // 700 KB cannot fit on the 600 KB mount and 100 KB can, so the two results show which file
        // system was measured.
        LONG selection;
        int result;
    } cases[] = {{700 * KB, 1}, {100 * KB, 0}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.selection);
        g_panel.decrypting = FALSE;
        std::strcpy(g_panel.output_name, "OUT.KV3");
        g_selection.total = k.selection;
        std::string free_kb;
        Script s;
        s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[small]").call([&](HWND dlg) {
            free_kb = text_of(dlg, ID_SPACE_LEFT_KB);
        });
        s.when(OUTPUT).click(IDOK);
        EXPECT_EQ(run(s), k.result);
        // Upper bounds instead of exact figures: what is free on the mount can at most be its
        // size.
        EXPECT_LE(std::atol(free_kb.c_str()), 600) << free_kb;
        EXPECT_LE(g_target_free, 600 * KB);
        EXPECT_EQ(cwd(), "C:\\");
    }
}

TEST_F(OutputDialog, EnterOnTheListEntersTheDirectoryAndStays) {
    fs::create_directories(drives->drive('C') / "DATA" / "INNER");
    std::strcpy(g_panel.output_name, "OUT.KV3");
    std::string after_first_ok;
    Script s;
    s.when(OUTPUT).click_line(ID_DIR_LIST, 1); // after "[-c-]": the drives sort first
    // Enter goes through the default button, but with a directory marked in the list it opens that
    // directory and the dialog stays. The OK after it accepts DATA itself, although INNER is now
    // there to be entered.
    s.press(VK_RETURN).call([&](HWND dlg) { after_first_ok = text_of(dlg, ID_DIR_TEXT); });
    s.when(OUTPUT).click(IDOK);
    EXPECT_EQ(run(s), 0);
    EXPECT_EQ(after_first_ok, "C:\\DATA");
    EXPECT_EQ(std::string(g_panel.output_name), "C:\\DATA\\OUT.KV3");
}

// A drive is taken as first choice when it holds three times the selection. For 10 MB that is 30
// MB, and C with 100 MB will do, with no second drive (0). For 40 MB it is 120 MB, so D with 300
// MB comes first and C second.
TEST_F(OutputDialog, TemporaryDriveChoiceFollowsTheThreeTimesRule) {
    use_drives({{'C', "fixed"}, {'D', "fixed"}});
    fake_free_space({{3, 100 * MB}, {4, 300 * MB}});
    struct {
        LONG selection;
        int first, second;
    } cases[] = {{10 * MB, 3, 0}, {40 * MB, 4, 3}};
    for (auto& c : cases) {
        // Cleared so that the drives found for the previous selection cannot pass for this one's.
        g_temp_drives = TempDriveRecord{};
        g_selection.total = c.selection;
        Script s;
        // Cancel is enough, since the temporary drives are chosen without the user accepting a
        // directory.
        s.when(OUTPUT).click(IDCANCEL);
        EXPECT_EQ(run(s), 2);
        EXPECT_EQ(g_temp_drives.first_drive, c.first) << c.selection;
        EXPECT_EQ(g_temp_drives.second_drive, c.second) << c.selection;
        EXPECT_EQ(_getdrive(), 3); // the search put the current drive back
    }
}

TEST_F(OutputDialog, CancelAfterWanderingLeavesDriveAndDirectoryAsTheyWere) {
    use_drives({{'C', "fixed"}, {'D', "fixed"}});
    fs::create_directories(drives->drive('C') / "HOME");
    fs::create_directories(drives->drive('D') / "ELSE");
    _chdir("C:\\HOME");
    // Gives D a current directory of its own; the checks below expect C to remain the current
    // drive. Opening "[-d-]" therefore lands in D:\ELSE, and "[..]" from there reaches D:\.
    _chdir("D:\\ELSE");
    std::strcpy(g_panel.output_name, "OUT.KV3");
    std::string wandered;
    Script s;
    s.when(OUTPUT).call([](HWND) { snapshot(OUTPUT, "output_dir_opened.png"); });
    s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[-d-]").double_click_text(ID_DIR_LIST, "[..]");
    s.call([&](HWND dlg) { wandered = text_of(dlg, ID_DIR_TEXT); }).click(IDCANCEL);
    EXPECT_EQ(run(s), 2);
    EXPECT_EQ(wandered, "D:\\");
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_EQ(cwd(), "C:\\HOME");
    EXPECT_EQ(std::string(g_panel.output_name), "OUT.KV3");
    EXPECT_TRUE(infos().empty());
}

TEST_F(OutputDialog, RemovableAndRemoteDrivesAreTestedWithTheTestFile) {
    use_drives({{'C', "fixed"}, {'A', "removable"}, {'N', "remote"}});
    // 1 MB free on all three drives against a 10 KB selection, so a refusal can only come from the
    // write test.
    fake_free_space({{1, 1 * MB}, {3, 1 * MB}, {14, 1 * MB}});
    struct {
        const char* drive_line;
        bool protect;
        int result;
    } cases[] = {{"[-a-]", false, 0}, {"[-n-]", false, 0}, {"[-a-]", true, 1}, {"[-n-]", true, 1}};
    for (auto& c : cases) {
        if (c.protect && geteuid() == 0) continue; // root writes into read-only directories
        // The drive letter is the third character of the list line: "[-a-]" gives 'a'.
        char letter = c.drive_line[2];
        fs::path host = drives->drive((char)std::toupper(letter));
        if (c.protect) chmod(host.c_str(), 0555);
        std::strcpy(g_panel.output_name, "OUT.KV3");
        g_selection.total = 10 * KB;
        Script s;
        s.when(OUTPUT).double_click_text(ID_DIR_LIST, c.drive_line).click(IDOK);
        EXPECT_EQ(run(s), c.result) << c.drive_line << (c.protect ? " protected" : "");
        // Write permission comes back before the checks, whatever the outcome, so a protected
        // directory does not stay read-only.
        chmod(host.c_str(), 0755);
        // The test file must be gone after a refusal as well as after a success.
        EXPECT_FALSE(fs::exists(host / "~~toto")) << c.drive_line;
        if (c.result == 0) {
            EXPECT_EQ(std::string(g_panel.output_name), std::string(1, (char)std::toupper(letter)) + ":\\OUT.KV3");
        }
    }
}

TEST_F(OutputDialog, UnknownFreeSpaceSaysSoAndCountsAsFull) {
    fake_free_space({}); // no drive can be queried
    // Even an empty selection is refused, so the result comes from the unknown space and not from
    // a comparison of sizes.
    g_selection.total = 0;
    Script s;
    s.when(OUTPUT).click(IDOK); // message 28 from the temporary-drive search and from the refresh
    EXPECT_EQ(run(s), 1);
    // Without this the loop below would pass with no message at all.
    ASSERT_FALSE(infos().empty());
    for (auto& m : infos())
        EXPECT_EQ(m, "Cannot get disk characteristics !");
}

// Host directories are often deeper than the 80 characters a job's paths hold.
TEST_F(OutputDialog, TooLongAnOutputPathIsRefusedWholeAndCancelStillEnds) {
    // Each name is short enough alone, but "C:\" with both and the separator makes 3 + 50 + 1 + 40
    // = 94 characters, over the limit before the file name is added.
    std::string deep = std::string(50, 'L') + "/" + std::string(40, 'M');
    fs::create_directories(drives->drive('C') / deep);
    std::strcpy(g_panel.output_name, "OUT.KV3");
    std::string shown;
    Script s;
    s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[" + std::string(50, 'L') + "]");
    s.double_click_text(ID_DIR_LIST, "[" + std::string(40, 'M') + "]").click(IDOK);
    // This step can run only if the refused OK left the dialog open.
    s.when(OUTPUT).call([&](HWND dlg) {
        shown = text_of(dlg, ID_DIR_TEXT);
        snapshot(OUTPUT, "output_dir_deep.png");
    });
    s.when(OUTPUT).click(IDCANCEL);
    EXPECT_EQ(run(s), 2);
    ASSERT_EQ(infos().size(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the message is left open.
    EXPECT_EQ(infos()[0].rfind("The path is too long for an output file ", 0), 0u) << infos()[0];
    // The field shows where the walk went, shortened to fit; the path itself is never cut.
    EXPECT_LT(shown.size(), 32u) << shown;
    // The shortening must keep the end of the path: the last 20 characters all come from the 40
    // Ms.
    EXPECT_EQ(shown.substr(shown.size() - 20), std::string(20, 'M')) << shown;
    EXPECT_EQ(std::string(g_panel.output_name), "OUT.KV3");
    EXPECT_EQ(cwd(), "C:\\");
}

TEST_F(OutputDialog, OpenedInADeepDirectoryReturnsThereWithoutMessage119) {
    std::string a(60, 'A'), b(60, 'B');
    fs::create_directories(drives->drive('C') / a / b);
    ASSERT_EQ(_chdir(("C:\\" + a + "\\" + b).c_str()), 0);
    std::string start = cwd();
    // Guards the setup: the start is 3 + 60 + 1 + 60 = 124 characters, so the test really begins
    // beyond the limit.
    ASSERT_GT(start.size(), 80u);
    std::strcpy(g_panel.output_name, "X.KV3");
    Script s;
    // Two steps up lead to the root, where the output path is short. The long starting directory
    // matters only for the way back, which must still work.
    s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[..]").double_click_text(ID_DIR_LIST, "[..]").click(IDOK);
    EXPECT_EQ(run(s), 0);
    EXPECT_EQ(std::string(g_panel.output_name), "C:\\X.KV3");
    EXPECT_EQ(cwd(), start);
    EXPECT_TRUE(infos().empty()) << infos()[0];
}

TEST_F(OutputDialog, OpeningDirectoryGoneGivesMessage119OnceAndCancelEnds) {
    fs::create_directories(drives->drive('C') / "GONE");
    ASSERT_EQ(_chdir("C:\\GONE"), 0);
    std::strcpy(g_panel.output_name, "OUT.KV3");
    std::string name_after_ok;
    Script s;
    s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[..]").call([&](HWND) {
        // The dialog has already moved up to C:\, so the empty directory can be removed, and
        // closing then finds nowhere to return to.
        fs::remove(drives->drive('C') / "GONE");
    });
    s.when(OUTPUT).click(IDOK); // 119: the dialog stays, the output name as it was
    s.when(OUTPUT).call([&](HWND) { name_after_ok = g_panel.output_name; }).click(IDCANCEL);
    EXPECT_EQ(run(s), 2);
    EXPECT_EQ(name_after_ok, "OUT.KV3");
    // One message for the OK that failed and one for the Cancel, which ends the dialog even though
    // the return fails again.
    ASSERT_EQ(infos().size(), 2u);
    EXPECT_EQ(infos()[0], "Cannot change to the selected directory, abort ...");
    EXPECT_EQ(infos()[1], "Cannot change to the selected directory, abort ...");
}

TEST_F(OutputDialog, AccentedDirectoryGivesAnAnsiOutputName) {
    fs::create_directories(drives->drive('C') / "Données");
    // "Résumé" as field 241 gives it: code page 1252.
    std::strcpy(g_panel.output_name, "R\xE9sum\xE9.KV3");
    Script s;
    // The text stops before the accented letter, so finding the line does not depend on how that
    // letter is encoded.
    s.when(OUTPUT).double_click_text(ID_DIR_LIST, "[Donn").click(IDOK);
    EXPECT_EQ(run(s), 0);
    // The literal is split after \xE9 because a hex escape takes in all hex digits that follow,
    // and the 'e' of "es" is one. In "R\xE9sum" the 's' ends the escape by itself.
    EXPECT_EQ(std::string(g_panel.output_name), "C:\\Donn\xE9" "es\\R\xE9sum\xE9.KV3");
    EXPECT_TRUE(infos().empty()) << infos()[0];
}
