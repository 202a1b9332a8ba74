// Jobs store what the user asked for, where the user asked for it, and say so only when they did.
#include "program_fixture.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "platform/testing/mounts.h"
#include "resources/korvan30_ids.h"
#include "shell/status_dialog.h"
#include "win/dos.h"
#include "win/user.h"
#include <cstdlib>
#include <filesystem>

using kv::scripted::Script;

namespace {
const char TITLE[] = "Korvan for Windows";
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
