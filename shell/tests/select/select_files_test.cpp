// The Select Files dialog, driven by the scripted user on fixture trees.
#include "../selection_dialogs/dialogs_fixture.h"
#include "resources/korvan30_ids.h"
#include "shell/file_info_dialog.h"
#include "shell/select_files_dialog.h"
#include "win/keys.h"
#include <ctime>
#include <sys/stat.h>
#include <map>

using kv::scripted::Script;
using kv::scripted::User;

namespace {

const char* const SELECT = "Select Files";

// A stand-in for the main panel: notes its commands and has the Size and Date fields.
struct FakePanel {
    // The list is static because a window procedure has no object to store into. It is therefore
    // shared by the panels of different tests, and the constructor empties it.
    static std::vector<int>& commands() {
        static std::vector<int> v;
        return v;
    }
    static LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_COMMAND) commands().push_back(GET_WM_COMMAND_ID(wp, lp));
        return DefWindowProc(h, msg, wp, lp);
    }
    HWND hwnd = nullptr;
    FakePanel() {
        commands().clear();
        WNDCLASS wc = {};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "FakePanel";
        RegisterClass(&wc);
        hwnd = CreateWindow("FakePanel", "Panel", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
        // For a child window the menu argument of CreateWindow is the control's id. These two ids
        // are the ones through which the dialog fills in the size and date of its owner.
        for (int id : {ID_SIZE_TEXT, ID_DATE_TEXT})
            CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, id - 243, 100, 10, hwnd,
                         (HMENU)(std::uintptr_t)id, nullptr, nullptr);
    }
};

// Reduces list lines to their full paths, for checks where the name column and the size do not
// matter.
std::vector<std::string> paths_of(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines)
        out.push_back(path_from_line(l.c_str()));
    return out;
}

// A pending line begins with the name in 41 columns, filled up with blanks. "SUB\LETTER.TXT" has
// 14 characters and 27 blanks after it, which are cut off here so that the plain name can be
// compared.
std::string display_of(const std::string& line) {
    std::string d = line.substr(0, 41);
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    return d;
}

} // namespace

class SelectFilesTest : public SelectionDialogTest {
  protected:
    fixture::fs::path c() { return drives->drive('C'); }
    // C:\DATA with files, a file without extension, a lowercase name and a tree below it.
    void make_tree() {
        // The four files directly in C:\DATA have 100 + 2000 + 50 + 30 = 2180 bytes. In the file
        // list they stand as A.TXT, B.TXT, notes.txt, README, and the tests rely on these indexes.
        fixture::Drives::write(c() / "DATA" / "A.TXT", std::string(100, 'a'));
        fixture::Drives::write(c() / "DATA" / "B.TXT", std::string(2000, 'b'));
        fixture::Drives::write(c() / "DATA" / "README", std::string(50, 'r'));
        fixture::Drives::write(c() / "DATA" / "notes.txt", std::string(30, 'n'));
        fixture::Drives::write(c() / "DATA" / "SUB" / "LETTER.TXT", std::string(1234, 'l'));
        fixture::Drives::write(c() / "DATA" / "SUB" / "DEEP" / "X.DOC", std::string(10, 'x'));
        // The dialog takes the current directory as its starting directory, so the tree is of use
        // only once this has succeeded.
        ASSERT_EQ(_chdir("C:\\DATA"), 0);
    }
    void SetUp() override {
        SelectionDialogTest::SetUp();
        // The dialog opens with whatever mask g_selection holds, and a mask taken in the dialog
        // stays there even after Cancel. Setting it here gives each test the full listing unless
        // it chooses another mask.
        std::strcpy(g_selection.mask, "*.*");
    }
    // The result is 0 when the dialog ends with OK and 1 when it is cancelled, which is how the
    // tests tell a refused OK from an accepted one.
    int run(HWND owner = nullptr) { return select_files_dialog(nullptr, owner); }
    // The directory list of a directory with one subdirectory: the drive, the parent, the subdirectory.
    static constexpr int DRIVE_LINE = 0, PARENT_LINE = 1, SUBDIR_LINE = 2;
};

TEST_F(SelectFilesTest, TwoOpeningsInARowStartEmpty) {
    make_tree();
    std::vector<std::string> first, second;
    std::string totals_first, totals_second, dir_first;
    Script s;
    // One script serves both openings: its steps are used up in order, so after the first Cancel
    // the next step waits for the second dialog with the same title.
    s.when(SELECT).click(ID_SELECT_ALL).click(ID_UPDATE).call([&](HWND dlg) {
        first = lines_of(dlg, ID_PENDING_LIST);
        totals_first = text_of(dlg, ID_TOTALS_LINE);
        dir_first = text_of(dlg, ID_DIR_TEXT);
    });
    s.when(SELECT).answer(IDCANCEL);
    s.when(SELECT).call([&](HWND dlg) {
        second = lines_of(dlg, ID_PENDING_LIST);
        totals_second = text_of(dlg, ID_TOTALS_LINE);
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    // Select All marks the four files of the current directory; those in SUB are not among them.
    // The total is cut to whole kilobytes, so a little over 2048 bytes shows as 2.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(totals_first, "4 Files,     2 KByte"); // 2184 bytes
    EXPECT_EQ(dir_first, "C:\\DATA");
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(totals_second, "");
    EXPECT_FALSE(g_selection.flag); // Cancel changes nothing
}

TEST_F(SelectFilesTest, CancelKeepsTheStartingDirectoryOfTheSelectionInPlace) {
    make_tree();
    Script s;
    s.when(SELECT).click_line(ID_FILE_LIST, 0).click(ID_UPDATE).click(IDOK);
    s.when(SELECT)
        .call([&](HWND dlg) { EXPECT_EQ(text_of(dlg, ID_DIR_TEXT), "C:\\DATA\\SUB"); })
        .answer(IDCANCEL);
    User user(s);
    EXPECT_EQ(run(), 0);
    // The second dialog now shows another start than the selection has. If Cancel left that start
    // behind, relative_name would no longer turn C:\DATA\A.TXT into A.TXT.
    ASSERT_EQ(_chdir("C:\\DATA\\SUB"), 0);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    // The list from the first opening is still the selection, and its names are still relative to C:\DATA\.
    EXPECT_TRUE(g_selection.flag);
    EXPECT_STREQ(g_selection.start_dir, "C:\\DATA\\");
    EXPECT_STREQ(relative_name(g_selection.first->path), "A.TXT");
}

TEST_F(SelectFilesTest, HintsFollowThePointer) {
    make_tree();
    std::vector<std::string> hints;
    Script s;
    // A click moves the pointer onto the control first, and that movement sets the hint. The line
    // is read after each click, before the next control replaces it.
    s.when(SELECT).click(ID_SELECT_ALL).call([&](HWND dlg) { hints.push_back(text_of(dlg, ID_HINT_LINE)); });
    s.when(SELECT).click(ID_MASK_BUTTON).call([&](HWND dlg) { hints.push_back(text_of(dlg, ID_HINT_LINE)); });
    s.when(SELECT).click(ID_PENDING_LIST).call([&](HWND dlg) {
        hints.push_back(text_of(dlg, ID_HINT_LINE));
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(hints,
              (std::vector<std::string>{"Mark all files", "Set default file mask and update file listbox",
                                        "List of selected files"}));
}

TEST_F(SelectFilesTest, ParentOfTheStartingDirectoryInvalidatesIt) {
    make_tree();
    std::vector<std::string> before, after;
    std::string dir_after;
    std::vector<int> enabled_after;
    Script s;
    s.when(SELECT).click_line(ID_FILE_LIST, 0).click(ID_UPDATE).call([&](HWND dlg) {
        before = lines_of(dlg, ID_PENDING_LIST);
    });
    // Going above the starting directory drops the files collected so far together with the start.
    // Of the seven buttons tried here, Start Dir alone stays enabled, as the way to choose a new
    // start.
    s.when(SELECT).double_click_text(ID_DIR_LIST, "[..]").call([&](HWND dlg) {
        after = lines_of(dlg, ID_PENDING_LIST);
        dir_after = text_of(dlg, ID_DIR_TEXT);
        for (int id : {ID_START_DIR, ID_SELECT_ALL, ID_DESELECT_ALL, ID_RECURSIVE, ID_UPDATE, ID_REJECT,
                       ID_REJECT_ALL})
            if (enabled(dlg, id)) enabled_after.push_back(id);
    });
    // This OK is refused with a message and leaves the dialog open, so the next step still finds
    // it and cancels. The result 1 checked below comes from that Cancel.
    s.when(SELECT).click(IDOK);
    s.when(SELECT).call([&](HWND) { EXPECT_EQ(infos().size(), 1u); }).answer(IDCANCEL);
    User user(s);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(before.size(), 1u);
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(dir_after, "");
    EXPECT_EQ(enabled_after, std::vector<int>{ID_START_DIR});
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0],
              "You must set a valid starting directory before encrypting ! Click the CANCEL button to "
              "cancel the dialog !");
}

// A current directory longer than a starting directory holds is refused with a message, not cut or taken
// as the root; going up to a shorter one and pressing Start Dir then works.
TEST_F(SelectFilesTest, TooLongACurrentDirectoryIsRefusedAsTheStart) {
    // The full path has 8 + 40 + 1 + 40 = 89 characters, over the 80 that fit. One level up it is
    // 8 + 40 = 48, which is accepted.
    std::string upper = "DATA\\" + std::string(40, 'L'), deep = std::string(40, 'M'); // C:\DATA\L..\M.. > 80
    fixture::Drives::write(c() / "DATA" / std::string(40, 'L') / deep / "F.TXT", "f");
    fixture::Drives::write(c() / "DATA" / std::string(40, 'L') / "G.TXT", "g");
    ASSERT_EQ(_chdir(("C:\\" + upper + "\\" + deep).c_str()), 0);
    std::vector<int> enabled_open;
    std::string dir_open, dir_up;
    std::vector<std::string> pending;
    Script s;
    s.when(SELECT).call([&](HWND dlg) {
        dir_open = text_of(dlg, ID_DIR_TEXT);
        for (int id : {ID_START_DIR, ID_SELECT_ALL, ID_UPDATE})
            if (enabled(dlg, id)) enabled_open.push_back(id);
    });
    // The order matters: Start Dir takes the directory the dialog is in, so pressing it before
    // going up would meet the same refusal again.
    s.when(SELECT).double_click_text(ID_DIR_LIST, "[..]").click(ID_START_DIR).call([&](HWND dlg) {
        dir_up = text_of(dlg, ID_DIR_TEXT);
    });
    s.when(SELECT).click(ID_SELECT_ALL).click(ID_UPDATE).call([&](HWND dlg) {
        pending = paths_of(lines_of(dlg, ID_PENDING_LIST));
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(infos().size(), 1u);
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // how the message begins and leaves the rest of its wording open.
    EXPECT_EQ(infos()[0].rfind("The current directory is too long for a starting directory", 0), 0u) << infos()[0];
    EXPECT_EQ(dir_open, "");
    EXPECT_EQ(enabled_open, std::vector<int>{ID_START_DIR});
    EXPECT_EQ(dir_up, "C:\\" + upper);
    EXPECT_EQ(pending, std::vector<std::string>{"C:\\" + upper + "\\G.TXT"});
}

TEST_F(SelectFilesTest, StartDirAfterLeavingMakesTheNewDirectoryTheStart) {
    make_tree();
    std::string dir;
    std::vector<std::string> pending;
    Script s;
    s.when(SELECT)
        .double_click_text(ID_DIR_LIST, "[..]")
        .click(ID_START_DIR)
        .double_click_text(ID_DIR_LIST, "[DATA]");
    s.when(SELECT).click_line(ID_FILE_LIST, 0).click(ID_UPDATE).call([&](HWND dlg) {
        dir = text_of(dlg, ID_DIR_TEXT);
        pending = lines_of(dlg, ID_PENDING_LIST);
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(dir, "C:\\");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(display_of(pending[0]), "DATA\\A.TXT");
}

TEST_F(SelectFilesTest, SubdirectoryFilesShowNamesRelativeToTheStart) {
    make_tree();
    std::vector<std::string> pending;
    Script s;
    s.when(SELECT).click_line(ID_FILE_LIST, 0).click(ID_UPDATE);
    // Entering SUB fills the file list anew, so index 0 now means LETTER.TXT. The pending list
    // keeps A.TXT from the step before, because SUB lies below the start.
    s.when(SELECT)
        .double_click_text(ID_DIR_LIST, "[SUB]")
        .click_line(ID_FILE_LIST, 0)
        .click(ID_UPDATE)
        .call([&](HWND dlg) {
            pending = lines_of(dlg, ID_PENDING_LIST);
            snapshot(SELECT, "select_files_pending.png");
        });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(display_of(pending[0]), "A.TXT");
    EXPECT_EQ(display_of(pending[1]), "SUB\\LETTER.TXT");
    EXPECT_EQ(paths_of(pending), (std::vector<std::string>{"C:\\DATA\\A.TXT", "C:\\DATA\\SUB\\LETTER.TXT"}));
    // The size column: blank, size in 8 places, four blanks, tab.
    EXPECT_EQ(pending[1].substr(41), "     1234    \tC:\\DATA\\SUB\\LETTER.TXT");
}

TEST_F(SelectFilesTest, MarkingTheSameFileTwiceAddsOneLine) {
    make_tree();
    std::vector<std::string> pending;
    std::string totals;
    Script s;
    s.when(SELECT).click_line(ID_FILE_LIST, 1).click(ID_UPDATE); // B.TXT, 2000 bytes
    // The line stays marked after Update: Update again, then unmark and mark it and Update once more.
    s.when(SELECT)
        .click(ID_UPDATE)
        .click_line(ID_FILE_LIST, 1)
        .click_line(ID_FILE_LIST, 1)
        .click(ID_UPDATE)
        .call([&](HWND dlg) {
            pending = lines_of(dlg, ID_PENDING_LIST);
            totals = text_of(dlg, ID_TOTALS_LINE);
        });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(pending.size(), 1u);
    // 2000 / 1024 is cut to 1, not rounded to 2. Had the file been counted twice, 4000 bytes would
    // show as 3. The blank after "File" takes the place of the plural s.
    EXPECT_EQ(totals, "1 File ,     1 KByte");
}

TEST_F(SelectFilesTest, RecursiveOnTheParentEntryDoesNotArm) {
    make_tree();
    std::string top;
    // Both flags start with the opposite of the expected value, so a step that did not run cannot
    // pass for a correct result.
    bool update_parent = true, update_sub = false;
    std::vector<std::string> pending;
    Script s;
    // The parent lies above the start, so its tree could not be named relative to it. Recursive on
    // this entry leaves Update disabled, while the same button on SUB enables it.
    s.when(SELECT).click_line(ID_DIR_LIST, PARENT_LINE).click(ID_RECURSIVE).call([&](HWND dlg) {
        top = lines_of(dlg, ID_DIR_LIST)[PARENT_LINE];
        update_parent = enabled(dlg, ID_UPDATE);
    });
    s.when(SELECT).click_line(ID_DIR_LIST, SUBDIR_LINE).click(ID_RECURSIVE).call([&](HWND dlg) {
        update_sub = enabled(dlg, ID_UPDATE);
    });
    // The pending list is read in its sorted order, where SUB\DEEP\X.DOC stands before
    // SUB\LETTER.TXT although it lies one level deeper.
    s.when(SELECT).click(ID_UPDATE).call([&](HWND dlg) { pending = lines_of(dlg, ID_PENDING_LIST); });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(top, "[..]");
    EXPECT_FALSE(update_parent);
    EXPECT_TRUE(update_sub);
    // The tree of SUB: its own file first, then DEEP's.
    EXPECT_EQ(paths_of(pending),
              (std::vector<std::string>{"C:\\DATA\\SUB\\DEEP\\X.DOC", "C:\\DATA\\SUB\\LETTER.TXT"}));
}

// A recursive Update names the directory as the listing shows it, in its own case, as entering it does.
TEST_F(SelectFilesTest, RecursiveUpdateKeepsTheDirectorysCase) {
    // The names mix cases and contain blanks, so a path folded to upper case or cut at a blank
    // would fail the exact comparison below.
    fixture::Drives::write(c() / "DATA" / "deep dir" / "a b.txt", "ab");
    fixture::Drives::write(c() / "DATA" / "deep dir" / "Inner" / "c.TXT", "c");
    ASSERT_EQ(_chdir("C:\\DATA"), 0);
    std::vector<std::string> pending;
    Script s;
    s.when(SELECT).click_line(ID_DIR_LIST, SUBDIR_LINE).click(ID_RECURSIVE);
    s.when(SELECT).click(ID_UPDATE).call([&](HWND dlg) { pending = lines_of(dlg, ID_PENDING_LIST); });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(paths_of(pending),
              (std::vector<std::string>{"C:\\DATA\\deep dir\\a b.txt", "C:\\DATA\\deep dir\\Inner\\c.TXT"}));
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(display_of(pending[0]), "deep dir\\a b.txt");
}

TEST_F(SelectFilesTest, MaskKeepsMatchesInAnyCaseAndDropsNamesWithoutExtension) {
    make_tree();
    std::vector<std::string> opened, all, txt;
    Script s;
    s.when(SELECT).call([&](HWND dlg) { opened = lines_of(dlg, ID_FILE_LIST); });
    // The same mask is typed again on purpose: the opening uses the directory listing, while the
    // mask button also sends the names through the matcher. That step is what removes README.
    s.when(SELECT).type(ID_MASK_FIELD, "*.*").click(ID_MASK_BUTTON).call([&](HWND dlg) {
        all = lines_of(dlg, ID_FILE_LIST);
    });
    s.when(SELECT).type(ID_MASK_FIELD, "*.txt").click(ID_MASK_BUTTON).call([&](HWND dlg) {
        txt = lines_of(dlg, ID_FILE_LIST);
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    // Works on a copy and folds it, because the list shows notes.txt as it is spelled on disk
    // while these checks are about which files are listed, not about their case.
    auto upper = [](std::vector<std::string> v) {
        for (auto& n : v)
            AnsiUpper(n.data());
        return v;
    };
    // The directory listing shows README under *.*; the matcher needs a '.'.
    EXPECT_EQ(upper(opened), (std::vector<std::string>{"A.TXT", "B.TXT", "NOTES.TXT", "README"}));
    EXPECT_EQ(upper(all), (std::vector<std::string>{"A.TXT", "B.TXT", "NOTES.TXT"}));
    // The mask field is upper case; notes.txt, lower case on disk, matches as DOS lists it.
    EXPECT_EQ(upper(txt), (std::vector<std::string>{"A.TXT", "B.TXT", "NOTES.TXT"}));
    EXPECT_STREQ(g_selection.mask, "*.TXT"); // Cancel keeps the last mask taken
}

TEST_F(SelectFilesTest, EnterInTheMaskFieldDoesNothing) {
    make_tree();
    std::vector<std::string> files;
    bool open = false;
    Script s;
    // If Enter took the mask A*, one file would be left in the list, and if it pressed OK, the
    // dialog would be gone. Four files and an open window rule out both.
    s.when(SELECT).type(ID_MASK_FIELD, "A*").press(VK_RETURN).call([&](HWND dlg) {
        files = lines_of(dlg, ID_FILE_LIST);
        open = IsWindow(dlg);
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(open);
    // A.TXT, B.TXT, notes.txt and README are still there, so the typed text has not been used as a
    // mask.
    EXPECT_EQ(files.size(), 4u);
}

TEST_F(SelectFilesTest, RejectOfLinesTwoAndFiveRemovesExactlyThose) {
    // File i has i + 1 kilobytes, so the six sizes differ and the total tells which files were
    // removed, not just how many.
    for (int i = 0; i < 6; i++)
        fixture::Drives::write(c() / "R" / ("F" + std::to_string(i) + ".TXT"),
                               std::string(1024 * (i + 1), 'f'));
    ASSERT_EQ(_chdir("C:\\R"), 0);
    std::vector<std::string> left;
    std::string totals;
    Script s;
    // Indexes 1 and 4 are the second and fifth lines. Removing index 1 first moves F4.TXT from 4
    // to 3, so a loop that went on with the old index would take F5.TXT instead; the marked lines
    // must be removed with that shift in mind.
    s.when(SELECT)
        .click(ID_SELECT_ALL)
        .click(ID_UPDATE)
        .select_lines(ID_PENDING_LIST, {1, 4})
        .click(ID_REJECT)
        .call([&](HWND dlg) {
            left = paths_of(lines_of(dlg, ID_PENDING_LIST));
            totals = text_of(dlg, ID_TOTALS_LINE);
        });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(left,
              (std::vector<std::string>{"C:\\R\\F0.TXT", "C:\\R\\F2.TXT", "C:\\R\\F3.TXT", "C:\\R\\F5.TXT"}));
    EXPECT_EQ(totals, "4 Files,     14 KByte"); // 21 KB less F1 (2) and F4 (5)
}

// Reject disables itself when it has removed the marked lines; the keyboard must still reach the dialog.
TEST_F(SelectFilesTest, KeysStillWorkAfterRejectDisablesItself) {
    make_tree();
    bool focus_in_dialog = false;
    Script s;
    s.when(SELECT)
        .click(ID_SELECT_ALL)
        .click(ID_UPDATE)
        .select_lines(ID_PENDING_LIST, {0})
        .click(ID_REJECT)
        .call([&](HWND dlg) {
            // The click gave Reject the focus, and a disabled button receives no keys. The focus
            // must therefore have moved to another control that is inside the dialog and enabled,
            // or the Escape that follows would be lost.
            HWND f = GetFocus();
            focus_in_dialog = f && IsChild(dlg, f) && IsWindowEnabled(f);
        })
        .press(VK_ESCAPE);
    User user(s);
    EXPECT_EQ(run(), 1) << "Escape cancels";
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(focus_in_dialog);
}

TEST_F(SelectFilesTest, OkTurnsThePendingListIntoTheSelection) {
    make_tree();
    // The panel is the owner of the dialog and its fields are read after the dialog has closed, so
    // it has to outlive the run.
    FakePanel panel;
    // Starts from a narrower mask so that the check for "*.*" below means something: OK puts the
    // mask back, while Cancel keeps the last one taken.
    std::strcpy(g_selection.mask, "*.TXT");
    Script s;
    s.when(SELECT).click_line(ID_FILE_LIST, 0).click(ID_UPDATE);
    s.when(SELECT)
        .double_click_text(ID_DIR_LIST, "[SUB]")
        .click_line(ID_FILE_LIST, 0)
        .click(ID_UPDATE)
        .click(IDOK);
    User user(s);
    EXPECT_EQ(run(panel.hwnd), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(g_selection.flag);
    EXPECT_EQ(selection(), (std::vector<std::pair<std::string, LONG>>{{"C:\\DATA\\A.TXT", 100},
                                                                      {"C:\\DATA\\SUB\\LETTER.TXT", 1234}}));
    // 100 bytes of A.TXT and 1234 of LETTER.TXT.
    EXPECT_EQ(g_selection.total, 1334);
    EXPECT_STREQ(g_selection.mask, "*.*");
    EXPECT_STREQ(g_selection.start_dir, "C:\\DATA\\");
    // The owner receives exactly one command, however many files were chosen.
    EXPECT_EQ(FakePanel::commands(), std::vector<int>{390});
    EXPECT_EQ(text_of(panel.hwnd, ID_SIZE_TEXT), "1334");
    char today[16];
    std::time_t t = std::time(nullptr);
    // The panel's Date field shows the current local date, not the date of a selected file, so the
    // expected text is worked out here in the same form.
    std::strftime(today, sizeof today, "%m/%d/%Y", std::localtime(&t));
    EXPECT_EQ(text_of(panel.hwnd, ID_DATE_TEXT), today);
}

// A file over 2 GiB shows its real size, and the totals count it whole: in the pending list, its
// totals line, the selection total and the main panel's Size field.
TEST_F(SelectFilesTest, FilesOverTwoGigabytesShowTheirSize) {
    // 3 * 2^30 is 3221225472, above the signed 32-bit limit of 2147483647. The constant is a long
    // long because the shift would overflow an int.
    const long long big = 3LL << 30;
    fixture::Drives::write(c() / "DATA" / "BIG.DAT", "");
    fixture::fs::resize_file(c() / "DATA" / "BIG.DAT", (std::uintmax_t)big); // sparse
    fixture::Drives::write(c() / "DATA" / "SMALL.TXT", std::string(10, 's'));
    ASSERT_EQ(_chdir("C:\\DATA"), 0);
    FakePanel panel;
    std::vector<std::string> pending;
    std::string totals;
    Script s;
    s.when(SELECT).click(ID_SELECT_ALL).click(ID_UPDATE).call([&](HWND dlg) {
        pending = lines_of(dlg, ID_PENDING_LIST);
        totals = text_of(dlg, ID_TOTALS_LINE);
    });
    s.when(SELECT).click(IDOK);
    User user(s);
    EXPECT_EQ(run(panel.hwnd), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(pending.size(), 2u);
    // The size column is 8 places wide and this number has 10 digits: it widens the column instead
    // of being cut, and the blank before it and the four blanks and tab after it stay.
    EXPECT_NE(pending[0].find(" 3221225472    \t"), std::string::npos) << pending[0];
    // 3221225482 / 1024 is 3145728; the 10 bytes of SMALL.TXT vanish here when the total is cut to
    // whole kilobytes but do count in the selection total below.
    EXPECT_EQ(totals, "2 Files,     3145728 KByte");
    EXPECT_EQ((long long)g_selection.total, big + 10);
    EXPECT_EQ(text_of(panel.hwnd, ID_SIZE_TEXT), "3221225482");
}

TEST_F(SelectFilesTest, OkWithAnEmptyPendingListKeepsTheSelectionButClearsTheFlag) {
    make_tree();
    // Puts an earlier selection in place, one file of 77 bytes in C:\SRC. An empty OK must leave
    // this list alone, clear just the flag and still notify the owner.
    select_files({{"OLD.TXT", 77}});
    FakePanel panel;
    Script s;
    s.when(SELECT).click(IDOK);
    User user(s);
    EXPECT_EQ(run(panel.hwnd), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_FALSE(g_selection.flag);
    EXPECT_EQ(selection(), (std::vector<std::pair<std::string, LONG>>{{"C:\\SRC\\OLD.TXT", 77}}));
    EXPECT_EQ(FakePanel::commands(), std::vector<int>{390});
    EXPECT_EQ(text_of(panel.hwnd, ID_SIZE_TEXT), ""); // only a set flag writes the panel's fields
}

TEST_F(SelectFilesTest, OkOnlyActsWhenTheOkButtonHasTheFocus) {
    make_tree();
    bool open_after_enter = false;
    std::string dir_after_enter;
    Script s;
    // Enter on the directory list enters the selected directory, as a double click would.
    s.when(SELECT).click_line(ID_DIR_LIST, SUBDIR_LINE).press(VK_RETURN).call([&](HWND dlg) {
        open_after_enter = IsWindow(dlg);
        dir_after_enter = cwd();
    });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(open_after_enter);
    EXPECT_EQ(dir_after_enter, "C:\\DATA\\SUB");
}

// The pending list takes 651 lines; the next file meets message 130.
TEST_F(SelectFilesTest, PendingListLimitOfMarkedFiles) {
    for (int i = 0; i < 660; i++) {
        char name[16];
        // Three digits keep the names sorted by number. 660 files are 9 more than the list takes,
        // so the limit is met within a single Update.
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        fixture::Drives::write(c() / "MANY" / name, "x");
    }
    ASSERT_EQ(_chdir("C:\\MANY"), 0);
    int lines = 0, lines_again = 0;
    std::string totals;
    size_t infos_first = 0;
    Script s;
    s.when(SELECT).click(ID_SELECT_ALL).click(ID_UPDATE).call([&](HWND dlg) {
        lines = (int)lines_of(dlg, ID_PENDING_LIST).size();
        totals = text_of(dlg, ID_TOTALS_LINE);
        // Noted before the second Update, to show that the first one reports the limit once and
        // not again for each of the files left over.
        infos_first = infos().size();
    });
    s.when(SELECT).click(ID_UPDATE).call(
        [&](HWND dlg) { lines_again = (int)lines_of(dlg, ID_PENDING_LIST).size(); });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(lines, 651);
    // 651 files of one byte are 651 bytes, which is 0 whole kilobytes; the count is what shows
    // that the total stops with the list.
    EXPECT_EQ(totals, "651 Files,     0 KByte");
    EXPECT_EQ(infos_first, 1u);
    EXPECT_EQ(lines_again, 651); // full: nothing more, and the message again
    ASSERT_EQ(infos().size(), 2u);
    EXPECT_EQ(infos()[1], "Too many files for this type of listbox !");
}

TEST_F(SelectFilesTest, PendingListLimitOfARecursiveUpdate) {
    for (int i = 0; i < 700; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        // Ten bytes each, so that the total shows what was counted: 651 files make 6510 bytes, or
        // 6 KByte. Two passes of one file or a much longer scan would be visible here.
        fixture::Drives::write(c() / "TOP" / "MANY" / name, std::string(10, 'x'));
    }
    ASSERT_EQ(_chdir("C:\\TOP"), 0);
    int lines = 0;
    std::string totals;
    // From C:\TOP itself: MANY is a subdirectory of the start.
    Script u;
    u.when(SELECT)
        .click_line(ID_DIR_LIST, SUBDIR_LINE)
        .click(ID_RECURSIVE)
        .click(ID_UPDATE)
        .call([&](HWND dlg) {
            lines = (int)lines_of(dlg, ID_PENDING_LIST).size();
            totals = text_of(dlg, ID_TOTALS_LINE);
        });
    u.when(SELECT).answer(IDCANCEL);
    User user(u);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(lines, 651);
    EXPECT_EQ(totals, "651 Files,     6 KByte");
    // The 49 files beyond the limit lead to a single message in a recursive Update too.
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0], "Too many files for this type of listbox !");
}

// Names that differ only in case are different files that an archive cannot tell apart: each shows
// its own size; the first to reach the pending list is taken, every later one is left out and named,
// whether it comes with the same Update, with a recursive one, or with a later one.
TEST_F(SelectFilesTest, CaseTwinsAreNamedAndLeftOut) {
    // The sizes all differ, so the size in a line tells which of the twins it really describes.
    // OTHER.TXT has no twin and must come through without being mentioned.
    const std::map<std::string, size_t> sizes = {{"Case.txt", 10}, {"CASE.TXT", 2000}, {"case.txt", 333},
                                                 {"OTHER.TXT", 7}};
    for (auto& [name, size] : sizes)
        fixture::Drives::write(c() / "DATA" / "TWINS" / name, std::string(size, 'x'));
    // The twins meet in three ways: marked together in one list, found together by one recursive
    // scan, and found by a scan after one of them had been taken by hand.
    enum How { MARKED, RECURSIVE, ONE_THEN_TREE };
    for (How how : {MARKED, RECURSIVE, ONE_THEN_TREE}) {
        SCOPED_TRACE(how);
        ASSERT_EQ(_chdir("C:\\DATA"), 0); // the dialog leaves the current directory to its opener
        // Each round expects exactly one message, so those of the round before have to go first.
        infos().clear();
        std::vector<std::string> pending;
        std::string totals, info_shown;
        Script s;
        if (how == MARKED) {
            s.when(SELECT).double_click_text(ID_DIR_LIST, "[TWINS]").click(ID_SELECT_ALL).click(ID_UPDATE);
        } else if (how == RECURSIVE) {
            s.when(SELECT).click_line(ID_DIR_LIST, SUBDIR_LINE).click(ID_RECURSIVE).click(ID_UPDATE);
        } else {
            // Index 2 is one of the twins whatever their order, since the three of them sort
            // before OTHER.TXT. The scan then meets this file again as well as the other two, and
            // none of them may add a line.
            s.when(SELECT)
                .double_click_text(ID_DIR_LIST, "[TWINS]")
                .click_line(ID_FILE_LIST, 2) // lines: CASE.TXT, Case.txt, case.txt, OTHER.TXT in some order
                .click(ID_UPDATE)
                .double_click_text(ID_DIR_LIST, "[..]")
                .click_line(ID_DIR_LIST, SUBDIR_LINE)
                .click(ID_RECURSIVE)
                .click(ID_UPDATE);
        }
        s.when(SELECT).call([&](HWND dlg) {
            pending = lines_of(dlg, ID_PENDING_LIST);
            totals = text_of(dlg, ID_TOTALS_LINE);
        });
        s.when(SELECT).answer(IDCANCEL);
        User user(s);
        run();
        EXPECT_TRUE(user.finished()) << user.report();
        // One twin and OTHER.TXT. Which twin is kept depends on the order in which they arrive, so
        // the checks below accept whichever it is.
        ASSERT_EQ(pending.size(), 2u);
        long total = 0;
        std::string kept;
        for (auto& line : pending) {
            std::string path = path_from_line(line.c_str());
            std::string name = path.substr(path.rfind('\\') + 1);
            ASSERT_TRUE(sizes.count(name)) << path;
            // The name is looked up in its exact case. A size fetched by a search that ignores
            // case could belong to another twin and would fail here.
            EXPECT_EQ(size_from_line(line.c_str()), (LONG)sizes.at(name)) << path; // its own size
            total += (long)sizes.at(name);
            if (name != "OTHER.TXT") kept = name;
        }
        // With CASE.TXT kept this is 2007 / 1024 = 1; with either of the smaller twins, 17 or 340
        // bytes give 0.
        EXPECT_EQ(totals, "2 Files,     " + std::to_string(total / 1024) + " KByte");
        ASSERT_EQ(infos().size(), 1u);
        // The search respects case, so three spellings must appear separately in the one message:
        // the two left out and the one that was kept.
        for (auto& [name, size] : sizes) {
            if (name == "OTHER.TXT") continue;
            bool named = infos()[0].find(name) != std::string::npos;
            EXPECT_TRUE(named) << name << " in: " << infos()[0];
        }
        EXPECT_NE(infos()[0].find("only in case"), std::string::npos) << infos()[0];
        EXPECT_EQ(infos()[0].find("OTHER.TXT"), std::string::npos) << infos()[0];
    }
}

// What a recursive Update cannot take is named, never dropped without a word: a name code page 437
// cannot hold, a link that leads nowhere, a pipe and a link to a directory, beside a file it takes.
TEST_F(SelectFilesTest, RecursiveUpdateNamesWhatItLeavesOut) {
    const fixture::fs::path tree = c() / "DATA" / "TREE";
    fixture::Drives::write(tree / "KEPT.TXT", "taken");
    // The bytes are UTF-8 for a character that code page 437 lacks. The message shows it as a
    // question mark, which is the spelling looked for below.
    fixture::Drives::write(tree / "SUB" / "\xe6\x97\xa5.txt", "no DOS name");
    fixture::fs::create_symlink("nowhere", tree / "SUB" / "GONE.TXT");
    // Opening a pipe for reading waits until something writes to it, and nothing does here. A scan
    // that tried to read it would hang instead of failing.
    ASSERT_EQ(mkfifo((tree / "PIPE").c_str(), 0600), 0);
    // The link leads back to C:\DATA, which contains TREE. Following it would enter the same tree
    // again and again, so it has to be named and passed over.
    fixture::fs::create_directory_symlink("..", tree / "UP");
    ASSERT_EQ(_chdir("C:\\DATA"), 0);
    std::vector<std::string> pending;
    Script s;
    s.when(SELECT).click_line(ID_DIR_LIST, SUBDIR_LINE).click(ID_RECURSIVE).click(ID_UPDATE);
    s.when(SELECT).call([&](HWND dlg) { pending = paths_of(lines_of(dlg, ID_PENDING_LIST)); });
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(pending, (std::vector<std::string>{"C:\\DATA\\TREE\\KEPT.TXT"}));
    ASSERT_EQ(infos().size(), 1u);
    // The first text includes the start of the reason and the path below TREE, the others just the
    // name. One message has to carry all four.
    for (const char* name : {"SUB\\?.txt (its name has no DOS", "GONE.TXT", "PIPE", "UP"})
        EXPECT_NE(infos()[0].find(name), std::string::npos) << name << " in: " << infos()[0];
    EXPECT_EQ(infos()[0].find("KEPT.TXT"), std::string::npos) << infos()[0];
}

TEST_F(SelectFilesTest, DoubleClickOnAPendingLineShowsItsFileInformation) {
    make_tree();
    std::string shown;
    Script s;
    // B.TXT is at index 1 in the file list but at index 0 in the pending list, where it is the
    // single line. The double click opens a second dialog on top of this one.
    s.when(SELECT).click_line(ID_FILE_LIST, 1).click(ID_UPDATE).double_click_line(ID_PENDING_LIST, 0);
    // While the information box is open the script addresses it by its own title; after its OK the
    // steps for Select Files go on in the same dialog.
    s.when("File Information").call([&](HWND dlg) { shown = text_of(dlg, ID_SIZE_TEXT); }).answer(IDOK);
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_STREQ(g_file_info_path, "C:\\DATA\\B.TXT");
    EXPECT_EQ(shown, "2000");
}

TEST_F(SelectFilesTest, HelpKeyAndClock) {
    make_tree();
    std::string clock;
    Script s;
    s.when(SELECT);
    // 25 ticks of 50 ms make 1250 ms, enough for the first one-second tick of the clock. The waits
    // are added to the step begun just above.
    for (int i = 0; i < 25; i++) // the help poll ticks every 50 ms, the clock every second
        s.wait();
    // F1 is held, not just pressed, because the dialog finds it by polling the key state and a
    // short press could fall between two polls. The click then asks for help in the second way.
    s.call([&](HWND dlg) { clock = text_of(dlg, ID_CLOCK); }).hold(VK_F1).click(ID_HELP);
    s.when(SELECT).answer(IDCANCEL);
    User user(s);
    run();
    EXPECT_TRUE(user.finished()) << user.report();
    // The form is two digits, colon, two digits, colon, two digits. The test checks the length and
    // the colons, as the time itself changes from run to run.
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(clock[5], ':');
    // One request comes from the key and one from the button. A held key may be seen by more than
    // one poll, so the number has a lower bound but no exact value, and each request must name the
    // same topic.
    ASSERT_GE(help_topics.size(), 2u);
    for (DWORD t : help_topics)
        EXPECT_EQ(t, 107u);
}

TEST_F(SelectFilesTest, AccentedAndBlankNamesReachTheSelection) {
    // The literals are split after the accent because a hex escape runs on as long as hex digits
    // follow: the e of "es" would otherwise become part of the escape.
    fixture::Drives::write(c() / "DATA" /
                               "Donn\xC3\xA9"
                               "es" /
                               "\xC3\xA9t\xC3\xA9 1.txt",
                           "summer");
    fixture::Drives::write(c() / "DATA" /
                               "Donn\xC3\xA9"
                               "es" /
                               "deep dir" / "a b.txt",
                           "ab");
    ASSERT_EQ(_chdir("C:\\DATA"), 0);
    std::vector<std::string> pending;
    Script s;
    // The beginning of the name is enough to find the entry, so the script need not spell the
    // accent in the encoding the list uses.
    s.when(SELECT).double_click_text(ID_DIR_LIST, "[Donn").click_line(ID_FILE_LIST, 0).click(ID_UPDATE);
    // The current directory is now the accented one, and deep dir is its single subdirectory, so
    // SUBDIR_LINE fits here as well. Its file has no accent itself, but the path above it does.
    s.when(SELECT)
        .click_line(ID_DIR_LIST, SUBDIR_LINE)
        .click(ID_RECURSIVE)
        .click(ID_UPDATE)
        .call([&](HWND dlg) { pending = lines_of(dlg, ID_PENDING_LIST); });
    s.when(SELECT).click(IDOK);
    User user(s);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(pending.size(), 2u);
    // The lines hold OEM paths (0x82 is e acute in code page 437); the look-up at OK finds both files.
    EXPECT_EQ(selection(), (std::vector<std::pair<std::string, LONG>>{{"C:\\DATA\\Donn\x82"
                                                                       "es\\deep dir\\a b.txt",
                                                                       2},
                                                                      {"C:\\DATA\\Donn\x82"
                                                                       "es\\\x82t\x82 1.txt",
                                                                       6}}));
    // 2 bytes of "ab" and 6 of "summer". A file that the look-up at OK could not find by its
    // accented path would be missing from this sum.
    EXPECT_EQ(g_selection.total, 8);
}
