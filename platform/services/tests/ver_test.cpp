// VerInstallFile: the temporary copy beside the destination is never left behind, also when the
// program is killed while it writes; the piece hook sees the copy go by in pieces.
#include "platform/testing/drive_fixture.h"
#include "win/ver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class VerInstall : public DriveFixture {};

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

DWORD g_killAt; // kill the program once this many bytes are through
std::vector<std::pair<DWORD, DWORD>> g_pieces;

void killingHook(DWORD done, DWORD) {
    if (done >= g_killAt) ::raise(SIGKILL);
}
void countingHook(DWORD done, DWORD total) {
    g_pieces.push_back({done, total});
}

TEST_F(VerInstall, KilledWhileWritingLeavesNoTemporaryFile) {
    const std::size_t size = 1 << 20; // 16 pieces read, 16 written
    make_dir(c + "/SRC");
    make_dir(c + "/DEST");
    make_file(c + "/SRC/BIG.DAT", std::string(size, 'x'));
    // At the start of writing, in its middle, and with the last piece written.
    for (DWORD at : {DWORD(size + 1), DWORD(size + size / 2), DWORD(2 * size)}) {
        SCOPED_TRACE(at);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_killAt = at;
            VerInstallPieceHook(killingHook);
            char tmp[65];
            UINT len = sizeof tmp;
            VerInstallFile(VIFF_FORCEINSTALL, "BIG.DAT", "BIG.DAT", "C:\\SRC", "C:\\DEST", "", tmp, &len);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed on the way";
        EXPECT_EQ(names(c + "/DEST"), std::vector<std::string>{}) << "nothing named is left";
    }
}

TEST_F(VerInstall, PiecesAreReportedWhileTheFileIsReadAndWritten) {
    make_dir(c + "/SRC");
    make_dir(c + "/DEST");
    make_file(c + "/SRC/A.DAT", std::string(200000, 'a'));
    g_pieces.clear();
    VerInstallPieceHook(countingHook);
    char tmp[65];
    UINT len = sizeof tmp;
    EXPECT_EQ(VerInstallFile(VIFF_FORCEINSTALL, "A.DAT", "A.DAT", "C:\\SRC", "C:\\DEST", "", tmp, &len), 0u);
    VerInstallPieceHook(nullptr);
    ASSERT_GE(g_pieces.size(), 4u) << "200000 bytes in 64 KiB pieces, read and written";
    EXPECT_EQ(g_pieces.back().first, 400000u);
    EXPECT_EQ(g_pieces.back().second, 400000u);
    for (std::size_t i = 1; i < g_pieces.size(); i++) EXPECT_GT(g_pieces[i].first, g_pieces[i - 1].first);
    EXPECT_EQ(names(c + "/DEST"), std::vector<std::string>{"A.DAT"});
}

} // namespace
