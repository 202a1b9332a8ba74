// Jobs store what the user asked for, where the user asked for it, and say so only when they did.
#include "program_fixture.h"
#include "engine/job.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "platform/testing/mounts.h"
#include "resources/korvan30_ids.h"
#include "shell/main_window.h"
#include "shell/status_dialog.h"
#include "win/kernel.h"
#include "win/dos.h"
#include "win/user.h"
#include <cstdlib>
#include <algorithm>
#include <filesystem>

using kv::scripted::Script;

namespace {
const char TITLE[] = "Korvan for Windows";

// An archive's members as name and size, through the engine's listing.
std::vector<std::pair<std::string, long>> members(const std::string& dos_archive) {
    static std::vector<std::pair<std::string, long>>* out;
    std::vector<std::pair<std::string, long>> found;
    out = &found;
    Presenter saved = g_presenter;
    g_presenter.list_line = [](const char* line) {
        std::string l = line;
        std::string name = l.substr(0, l.find(' '));
        out->push_back({name, std::atol(l.c_str() + 35)});
    };
    JobRequest request;
    lstrcpyn(request.archive_path, dos_archive.c_str(), sizeof request.archive_path);
    run_archive_job('L', request);
    g_presenter = saved;
    return found;
}

std::string text_of(HWND dlg, int id) {
    char text[300] = "";
    GetDlgItemText(dlg, id, text, sizeof text);
    return text;
}

void encrypt_to_d(Script& s, std::string* end_text) {
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Encryption Password").type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    s.when("Status Information").wait().call([=](HWND dlg) { *end_text = text_of(dlg, IDC_STATUS_WORD); }).answer(IDOK);
}
} // namespace

// A path typed into Input File names that file, wherever the current directory is: its member is that
// file, stored under its name, and the job says "Successful" only when it stored it.
TEST_F(ProgramTest, TypedPathInAnotherDirectoryEncryptsThatFile) {
    write_file(c("WORK/FILE.TXT"), "decoy");
    write_file(c("DATA/FILE.TXT"), std::string(1000, 'r'));
    write_file(d("X/FILE.TXT"), std::string(2000, 'o'));
    std::filesystem::create_directories(c("WORK2"));
    struct Case {
        const char* from;
        const char* typed;
        long size;
    };
    const Case cases[] = {{"C:\\WORK", "C:\\DATA\\FILE.TXT", 1000},
                          {"C:\\WORK2", "D:\\X\\FILE.TXT", 2000},
                          {"C:\\WORK", "..\\DATA\\FILE.TXT", 1000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        new_process();
        std::filesystem::remove(d("OUT.KV3"));
        _chdrive(4);
        _chdir("D:\\"); // where the output dialog finds D:
        _chdrive(3);
        _chdir(k.from);
        std::string end_text;
        Script s;
        s.when(TITLE).type(ID_NAME_FIELD, k.typed).type(ID_OUTPUT_FIELD, "OUT").call([](HWND) {
            PostMessage(g_program.main_window, WM_COMMAND, CM_ENCRYPT, 0); // Run, EnCrypt File(s)
        });
        encrypt_to_d(s, &end_text);
        s.when(TITLE).click(CM_EXIT);
        run("", s);
        EXPECT_TRUE(finished) << report; // no message box came between
        EXPECT_EQ(end_text, "Successful");
        auto stored = members("D:\\OUT.KV3");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].first, "FILE.TXT");
        // The member's stored size: the file's and a little padding, never the 5 bytes of the decoy.
        EXPECT_GE(stored[0].second, k.size);
        EXPECT_LT(stored[0].second, k.size + 32);
    }
}

// An archive clicked in the file list, then a plain input typed and the menu's EnCrypt: the job is an
// encryption, and the output dialog completes the archive's name as for every encryption.
TEST_F(ProgramTest, EncryptAfterAnArchiveWasClickedStoresIntoTheNamedArchive) {
    write_file(c("DATA/PLAIN.TXT"), "plain text");
    _chdir("C:\\DATA");
    make_archive("C:\\DATA\\A.KV3", {"PLAIN.TXT"}, ALG_DES1, "pw");
    bool encrypted_status = false;
    std::string end_text;
    Script s;
    s.when(TITLE)
        .click_line(ID_FILE_LIST, 0) // A.KV3
        .call([&](HWND w) { encrypted_status = control_checked(w, ID_STATUS_ENCRYPTED); })
        .type(ID_NAME_FIELD, "PLAIN.TXT")
        .type(ID_OUTPUT_FIELD, "OUT")
        .call([](HWND) { PostMessage(g_program.main_window, WM_COMMAND, CM_ENCRYPT, 0); }); // Run, EnCrypt
    encrypt_to_d(s, &end_text);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_TRUE(encrypted_status);
    EXPECT_EQ(end_text, "Successful");
    auto stored = members("D:\\OUT.KV3");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, "PLAIN.TXT");
}

// Members chosen from an archive whose order is not the sorted order of the list: each member's
// percentage is of its own size, so it never passes 100 and moves while a large member is decrypted.
TEST_F(ProgramTest, DecryptProgressIsOfEachMembersOwnSize) {
    write_file(d("SRC/Z.TXT"), std::string(300000, 'z'));
    write_file(d("SRC/A.TXT"), std::string(10, 'a'));
    _chdrive(4);
    _chdir("D:\\SRC");
    make_archive("D:\\OUT.KV3", {"Z.TXT", "A.TXT"}, ALG_SROTOR, "pw"); // Z first, A second
    _chdir("D:\\");
    _chdrive(3);
    _chdir("C:\\");
    std::filesystem::create_directories(c("RESTORE"));
    static std::vector<std::pair<std::string, long>> seen; // current file, file percent
    seen.clear();
    g_presenter.pump = [] {
        if (!g_status_dialog) return;
        std::string file = text_of(g_status_dialog, ID_NAME_FIELD);
        std::string percent = text_of(g_status_dialog, ID_PERCENT_FILE);
        if (!file.empty() && !percent.empty()) seen.push_back({file, std::atol(percent.c_str())});
    };
    Script s;
    s.when(TITLE).double_click_text(ID_DIR_LIST, "[-d-]").click_line(ID_FILE_LIST, 0).click(CM_DECRYPT);
    s.when("DeCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-c-]").double_click_text(ID_DIR_LIST, "[RESTORE]").answer(IDOK);
    s.when("Password for Decryption").type(ID_PASSWORD, "pw").click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    g_presenter.pump = nullptr;
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(read_file(c("RESTORE/Z.TXT")), std::string(300000, 'z'));
    long lowest = 0, highest = 0;
    bool z_between = false;
    for (auto& [file, percent] : seen) {
        lowest = std::min(lowest, percent);
        highest = std::max(highest, percent);
        if (file == "Z.TXT" && percent > 0 && percent < 100) z_between = true;
    }
    EXPECT_FALSE(seen.empty());
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 100);
    EXPECT_TRUE(z_between); // the file gauge moves during the large member
}


// A small file system mounted below a drive: its own free space decides, so the job is refused before
// it runs instead of failing at its end.
TEST_F(ProgramTest, OutputOnAFullSmallFileSystemIsRefusedBeforeTheJob) {
    std::filesystem::create_directories(c("small"));
    TmpfsMount small(c("small"), "600k");
    if (!small.mounted()) GTEST_SKIP() << "mounting needs root";
    write_file(c("DATA/BIG.TXT"), std::string(700 * 1024, 'b'));
    _chdir("C:\\DATA");
    std::string message, space_left;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[..]")
        .double_click_text(ID_DIR_LIST, "[small]")
        .call([&](HWND dlg) {
            char text[32] = "";
            GetDlgItemText(dlg, ID_SPACE_LEFT_KB, text, sizeof text);
            space_left = text;
        })
        .answer(IDOK);
    s.when("Information").call([&](HWND) { message = g_message; }).answer(IDOK);
    s.when("Select Output Directory").answer(IDCANCEL);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_LE(std::atol(space_left.c_str()), 600) << space_left;
    EXPECT_EQ(message, "Insufficient space left on target or write protected !");
    EXPECT_FALSE(exists(c("small/OUT.KV3")));
}

// The single input file goes after the output dialog: the job says it cannot open it and does not end
// "Successful".
TEST_F(ProgramTest, InputFileGoneBeforeTheJobIsNoSuccess) {
    write_file(c("DOCS/VANISH.TXT"), "here for now");
    _chdir("C:\\DOCS");
    std::string message, end_text;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").call([&](HWND) {
        std::filesystem::remove(c("DOCS/VANISH.TXT"));
    });
    s.when("Select Output Directory").answer(IDOK);
    s.when("Encryption Password").type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    s.when("Information").call([&](HWND) { message = g_message; }).answer(IDOK);
    s.when("Status Information")
        .call([&](HWND dlg) {
            char text[64] = "";
            GetDlgItemText(dlg, IDC_STATUS_WORD, text, sizeof text);
            end_text = text;
        })
        .answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(message, "Cannot open the file VANISH.TXT");
    EXPECT_EQ(end_text, "There are several errors");
    EXPECT_FALSE(exists(d("OUT.KV3")));
}
