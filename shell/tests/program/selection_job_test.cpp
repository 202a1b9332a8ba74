// A whole selection job in korvan30 under the scripted user: files from two directories and one tree
// collected in Select Files, encrypted through EnCrypt Files into an existing archive (a merge),
// decrypted into another directory and compared; then a selection wiped with "Remove empty directories".
#include "program_fixture.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/keys.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <filesystem>
#include <map>
#include <random>

using kv::scripted::Script;

namespace {

const char* const TITLE = "Korvan for Windows";
const char* const SELECT = "Select Files";
// The existing archive is made with this password, and the merge and the decryption type the same
// one, so OLD.TXT from before the merge and the new members open together in step 2.
const char* const PASSWORD = "Mistral over 7 hills";

// The directory list of C:\WORK: the drives C, D and E, the parent, then DIR1, DIR2, TREE.
const int TREE_LINE = 6;

// Takes the low 8 bits of each generator output. The standard fixes the sequence of mt19937 for a
// given seed, so a seed and a length give the same bytes in each run and a failed comparison can
// be repeated.
std::string bytes_of(unsigned seed, size_t n) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = (char)(gen() & 0xFF);
    return s;
}

// Reads a list box of an open dialog line by line and keeps the path that path_from_line finds in
// each line, not the padded name and size shown in front of it. It has to run while the dialog is
// up, from a call step of the script.
std::vector<std::string> lines_in(HWND dlg, int id) {
    std::vector<std::string> out;
    int n = (int)SendDlgItemMessage(dlg, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char buf[400] = "";
        SendDlgItemMessage(dlg, id, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
        out.push_back(path_from_line(buf));
    }
    return out;
}

} // namespace

// The map files is both the source of what make_work writes and the yardstick for what comes back
// from the archive, so a name added there is written, expected and compared without further
// changes, except in the lists of expected paths and in fixed line indexes.
class SelectionJobTest : public ProgramTest {
  protected:
    // Relative names below C:\WORK and their contents.
    std::map<std::string, std::string> files;
    void make_work() {
        // The contents cover short text, random bytes of several sizes, a name with a blank,
        // nested directories and an empty file. SKIP.TMP stays out of the map, so the comparison
        // after decryption does not look for it.
        files = {
            {"DIR1/A.TXT", "new letter\r\n"},       {"DIR1/B.DAT", bytes_of(1, 20000)},
            {"DIR2/C.TXT", std::string(5000, 'c')}, {"DIR2/D E.TXT", "a name with a blank"},
            {"TREE/T1.TXT", bytes_of(2, 8191)},     {"TREE/SUB/T2.BIN", bytes_of(3, 70000)},
            {"TREE/SUB/DEEPER/T3.TXT", ""},
        };
        for (auto& [name, content] : files)
            write_file(c("WORK/" + name), content);
        write_file(c("WORK/DIR2/SKIP.TMP"), "not selected"); // DIR2 is taken by its marked files only
    }
    // Collects DIR1's and DIR2's files and the TREE in Select Files, from C:\WORK.
    void select_all_three(Script& s, bool dir2 = true) {
        // These calls add steps to s, which run plays later in this order. They count on C:\WORK
        // being the current directory when the dialog opens.
        s.when(TITLE).click(CM_SELECT_FILES);
        s.when(SELECT).double_click_text(ID_DIR_LIST, "[DIR1]").click(ID_SELECT_ALL).click(ID_UPDATE);
        // Each directory name is looked up in the listing on screen, so the script has to go back
        // to C:\WORK before DIR2 or TREE can be found.
        s.when(SELECT).double_click_text(ID_DIR_LIST, "[..]");
        if (dir2) {
            s.when(SELECT).double_click_text(ID_DIR_LIST, "[DIR2]");
            s.when(SELECT).click_line(ID_FILE_LIST, 0).click_line(ID_FILE_LIST, 1).click(ID_UPDATE);
            s.when(SELECT).double_click_text(ID_DIR_LIST, "[..]");
        }
        // A single click marks the directory without entering it, and Recursive then arms Update
        // for its whole tree. The index is 3 drives + parent + DIR1 + DIR2 = 6, and it holds
        // without the DIR2 step as well, since DIR2 is still listed.
        s.when(SELECT).click_line(ID_DIR_LIST, TREE_LINE).click(ID_RECURSIVE).click(ID_UPDATE);
    }
};

TEST_F(SelectionJobTest, EncryptMergeDecryptAndWipeASelection) {
    make_work();
    // The existing archive: an older DIR1\A.TXT, which the new file replaces, and OLD.TXT, which stays.
    write_file(c("WORK/OLD.TXT"), "kept from before");
    // The old text has to be on disk while the archive is made and the new text put back before
    // the run. If the merge kept the old member, step 2 would read "old letter" and fail the
    // comparison.
    write_file(c("WORK/DIR1/A.TXT"), "old letter");
    _chdir("C:\\WORK");
    make_archive("C:\\WORK\\BACKUP.KV3", {"OLD.TXT", "DIR1\\A.TXT"}, ALG_DES3, PASSWORD);
    // From here on OLD.TXT exists only as a member of BACKUP.KV3, so finding it after decryption
    // shows that the merge carried it over.
    std::filesystem::remove(c("WORK/OLD.TXT"));
    write_file(c("WORK/DIR1/A.TXT"), files["DIR1/A.TXT"]);
    // The decryption script later enters this directory by its entry in the listing, so it must
    // exist before that run.
    std::filesystem::create_directories(c("RESTORE"));

    // 1. Select, encrypt into BACKUP.KV3 (a merge), message 27.
    std::vector<std::string> pending, lower;
    std::string selected_dir, merge_question, after_job, end_text;
    Script s;
    select_all_three(s);
    // Besides the pending list this reads the directory line at TREE_LINE, which proves that the
    // fixed index really pointed at [TREE] and not at a neighbour.
    s.when(SELECT).call([&](HWND dlg) {
        pending = lines_in(dlg, ID_PENDING_LIST);
        char buf[64] = "";
        SendDlgItemMessage(dlg, ID_DIR_LIST, LB_GETTEXT, TREE_LINE, (LPARAM)buf);
        selected_dir = buf;
    });
    s.when(SELECT).click(IDOK);
    // The name is typed without an extension; the warning checked below speaks of BACKUP.KV3, so
    // the program has completed it and found the existing archive.
    s.when(TITLE).type(ID_OUTPUT_FIELD, "BACKUP").click(CM_ENCRYPT);
    s.when("EnCrypt Files").click(ID_MOVE_ALL).call([&](HWND dlg) {
        lower = lines_in(dlg, ID_LOWER_ENCRYPT);
    });
    s.when("EnCrypt Files").click(IDOK);
    s.when("Select Output Directory").click(IDOK);
    // The text is copied while the box is up, because g_message is read again for the Information
    // box at the end of the job.
    s.when("Warning").call([&](HWND) { merge_question = g_message; }).answer("Yes");
    s.when("Encryption Password").type(ID_PASSWORD, PASSWORD).type(ID_CONFIRMATION, PASSWORD).click(IDOK);
    s.when("Status Information").wait().call([&](HWND dlg) {
        char buf[64] = "";
        GetDlgItemText(dlg, ID_STATUS_TEXT, buf, sizeof buf);
        end_text = buf;
    });
    s.when("Status Information").answer(IDOK);
    s.when("Information").call([&](HWND) { after_job = g_message; }).answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    EXPECT_EQ(run("", s), 0);
    // A failed script ends the program too, so the exit code alone proves little. Stopping here
    // avoids comparing strings and lists that the skipped steps never filled.
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(selected_dir, "[TREE]");
    // The order is that of the sorted paths, not of the scan: TREE\SUB\DEEPER\T3.TXT comes before
    // TREE\SUB\T2.BIN, and T1.TXT is last although it lies highest in the tree. The empty T3.TXT
    // is listed here even though the archive will not store it.
    const std::vector<std::string> expected = {
        "C:\\WORK\\DIR1\\A.TXT",
        "C:\\WORK\\DIR1\\B.DAT",
        "C:\\WORK\\DIR2\\C.TXT",
        "C:\\WORK\\DIR2\\D E.TXT",
        "C:\\WORK\\TREE\\SUB\\DEEPER\\T3.TXT",
        "C:\\WORK\\TREE\\SUB\\T2.BIN",
        "C:\\WORK\\TREE\\T1.TXT",
    };
    EXPECT_EQ(pending, expected);
    EXPECT_EQ(lower, expected);
    EXPECT_NE(merge_question.find("BACKUP.KV3 is an encrypted file."), std::string::npos) << merge_question;
    EXPECT_EQ(after_job,
              "Your current selection can contain your encrypted file. REMOVE IT FROM LIST BEFORE WIPE "
              "OUT THE LIST");

    // 2. Decrypt the whole archive into C:\RESTORE and compare every file.
    _chdir("C:\\");
    std::vector<std::string> members;
    Script d;
    d.when(TITLE).click(CM_DECRYPT);
    d.when("DeCrypt Files").click(ID_MOVE_ALL).call([&](HWND dlg) {
        int n = (int)SendDlgItemMessage(dlg, ID_LOWER_DECRYPT, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char buf[400] = "";
            SendDlgItemMessage(dlg, ID_LOWER_DECRYPT, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
            members.push_back(buf);
        }
    });
    d.when("DeCrypt Files").click(IDOK);
    // The script goes up one level first, so the picker has to open directly below the root, as
    // the archive's own C:\WORK is, and not in the current directory C:\, which has no parent
    // entry.
    d.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[..]")
        .double_click_text(ID_DIR_LIST, "[RESTORE]");
    d.when("Select Output Directory").click(IDOK);
    d.when("Password for Decryption").type(ID_PASSWORD, PASSWORD).click(IDOK);
    d.when("Status Information").wait();
    d.when("Status Information").answer(IDOK);
    d.when(TITLE).click(CM_EXIT);
    EXPECT_EQ(run("C:\\WORK\\BACKUP.KV3", d), 0);
    ASSERT_TRUE(finished) << report;
    // Empty files are not stored: six new members and OLD.TXT.
    EXPECT_EQ(members.size(), files.size()) << "six new members and OLD.TXT";
    for (auto& [name, content] : files) {
        if (content.empty()) {
            EXPECT_FALSE(exists(c("RESTORE/" + name))) << name;
            continue;
        }
        ASSERT_TRUE(exists(c("RESTORE/" + name))) << name;
        EXPECT_EQ(read_file(c("RESTORE/" + name)), content) << name;
    }
    EXPECT_EQ(read_file(c("RESTORE/OLD.TXT")), "kept from before");

    // 3. Wipe DIR1's files and the tree with "Remove empty directories".
    write_ini("[KORVAN30]\nRED=0\nPBW=0\n");
    _chdir("C:\\WORK");
    bool red_checked = false;
    Script w;
    // DIR2 is left out on purpose, so that its files can show below that the wipe touched nothing
    // outside the selection.
    select_all_three(w, false);
    w.when(SELECT).click(IDOK);
    w.when(TITLE).click(CM_WIPE);
    w.when("Wipe Files").click(ID_MOVE_ALL).click(ID_OPT_RED).call([&](HWND dlg) {
        red_checked = IsDlgButtonChecked(dlg, ID_OPT_RED) != 0;
    });
    w.when("Wipe Files").click(IDOK);
    w.when("Status Information").wait();
    w.when("Status Information").answer(IDOK);
    w.when(TITLE).click(CM_EXIT);
    EXPECT_EQ(run("", w), 0);
    ASSERT_TRUE(finished) << report;
    EXPECT_TRUE(red_checked);
    // Neither directory may remain, and for TREE that includes SUB and DEEPER: a directory can go
    // only after the ones below it, and DEEPER only after its empty file T3.TXT.
    for (const char* gone : {"WORK/DIR1", "WORK/TREE"})
        EXPECT_FALSE(exists(c(gone))) << gone << " should have been wiped and removed";
    EXPECT_EQ(read_file(c("WORK/DIR2/C.TXT")), files["DIR2/C.TXT"]);
    EXPECT_TRUE(exists(c("WORK/DIR2/SKIP.TMP")));
    EXPECT_TRUE(exists(c("WORK/BACKUP.KV3")));
}

TEST_F(SelectionJobTest, FileInformationFromSelectFilesAndEnCryptFilesLeavesTheAlgorithm) {
    make_work();
    _chdir("C:\\WORK\\DIR1");
    // The archive uses DES1 while the default is DES3. With the same algorithm on both sides, a
    // dialog that overwrote the setting could not be told from one that left it alone.
    make_archive("C:\\WORK\\DIR1\\OLD.KV3", {"A.TXT"}, ALG_DES1, PASSWORD);
    _chdir("C:\\WORK");
    std::vector<std::vector<int>> methods;
    std::vector<std::string> descriptions;
    bool des3_after = false;
    // Both File Information boxes run this same step. Each visit appends one entry to methods and
    // one to descriptions, so the first entry belongs to Select Files and the second to EnCrypt
    // Files.
    auto look = [&](HWND dlg) {
        std::vector<int> checked;
        for (int id : {ID_ALG_DES1, ID_ALG_DES2, ID_ALG_DES3, ID_ALG_SROTOR})
            if (IsDlgButtonChecked(dlg, id)) checked.push_back(id);
        methods.push_back(checked);
        char buf[128] = "";
        GetDlgItemText(dlg, ID_HINT_LINE, buf, sizeof buf);
        descriptions.push_back(buf);
    };
    Script s;
    s.when(TITLE).click(CM_SELECT_FILES);
    s.when(SELECT).double_click_text(ID_DIR_LIST, "[DIR1]").click(ID_SELECT_ALL).click(ID_UPDATE);
    // The pending list is sorted as A.TXT, B.DAT, OLD.KV3, which puts the archive at index 2; the
    // upper list of EnCrypt Files has the same order.
    s.when(SELECT).double_click_line(ID_PENDING_LIST, 2); // DIR1\OLD.KV3
    s.when("File Information").call(look).answer(IDOK);
    s.when(SELECT).click(IDOK);
    s.when(TITLE).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("EnCrypt Files").double_click_line(ID_UPPER_LIST, 2);
    s.when("File Information").call(look).answer(IDOK);
    s.when("EnCrypt Files").click(IDCANCEL);
    // The job was cancelled, so the main panel shows the state the two information boxes left
    // behind. The radio button is read before Exit destroys the window.
    s.when(TITLE).call([&](HWND w) { des3_after = control_checked(w, ID_ALG_DES3); }).click(CM_EXIT);
    EXPECT_EQ(run("", s), 0);
    ASSERT_TRUE(finished) << report;
    const std::vector<int> des1 = {ID_ALG_DES1};
    EXPECT_EQ(methods, (std::vector<std::vector<int>>{des1, des1}));
    EXPECT_EQ(descriptions, (std::vector<std::string>{"That's is a Korvan-encrypted file",
                                                      "That's is a Korvan-encrypted file"}));
    EXPECT_TRUE(des3_after);
    EXPECT_EQ(current_algorithm(), ALG_DES3); // the default algorithm, not the archive's
}
