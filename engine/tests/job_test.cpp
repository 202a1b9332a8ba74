#include "test_support.h"
#include "engine/job.h"
#include "engine/member_names.h"
#include "engine/temp_files.h"
#include "win/kernel.h"
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(ChooseTempDrive, Table) {
    struct {
        LONG total, f1, f2;
        const char* archive;
        int expect;
    } cases[] = {
        {1000, 1500, 1001, "D:\\A.KV3", 1},  {1000, 1500, 1000, "D:\\A.KV3", -1},
        {1000, 1500, 0, "E:\\A.KV3", 0},     {1000, 1500, 0, "e:\\a.kv3", 0},
        {1000, 2001, 0, "d:\\A.KV3", 0},     {1000, 2000, 5000, "D:\\A.KV3", 1},
        {1000, 999, 99999, "E:\\A.KV3", -1}, {0, 0, 0, "D:\\A.KV3", -1},
    };
    for (auto c : cases) {
        TempDriveRecord r{4, 5, c.f1, c.f2};
        EXPECT_EQ(choose_temp_drive(c.total, c.archive, &r), c.expect)
            << c.total << " " << c.f1 << " " << c.f2 << " " << c.archive;
    }
}

TEST(MatchStoredName, Table) {
    struct {
        const char* name;
        const char* pattern;
        int expect;
    } cases[] = {
        {"DOCS\\A.TXT", "DOCS\\A.TXT", 1},
        {"DOCS\\A.TXT", "docs\\a.txt", 0},
        {"A.TXT", "A.TX", 0},
        {"A.TX", "A.TXT", 0},
        {"A.TXT", "*.TXT", 1},
        {"A.TXT", "?.TXT", 1},
        {"AB.TXT", "?.TXT", 0},
        {"A.TXT", "A*", 1},
        {"", "?", 0},
        {"A.B.C", "*.C", 0}, // no backtracking: '*' stops at the first '.'
    };
    for (auto c : cases)
        EXPECT_EQ(match_stored_name(c.name, c.pattern), c.expect) << c.name << " / " << c.pattern;
    const char* names[] = {"X", "DOCS\\A.TXT"};
    EXPECT_EQ(member_selected("DOCS\\A.TXT", names, 2), 1);
    EXPECT_EQ(member_selected("DOCS\\B.TXT", names, 2), 0);
}

class Job : public EngineTest {};

TEST_F(Job, ListingOfMissingArchive) {
    lstrcpyn(g_job.archive_path, "D:\\NONE.KV3", sizeof g_job.archive_path);
    EXPECT_EQ(run_archive_job('L', filled_request()), 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Cannot open the file D:\\NONE.KV3");
    EXPECT_TRUE(g_rec.lines.empty());
}

TEST_F(Job, NoTemporarySpace) {
    write_text("D:\\SRC\\A.TXT", "hello");
    g_temp_drives = TempDriveRecord{4, 5, 3, 3};
    EXPECT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT"}, ALG_DES1), 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0],
              "There is not enough temporary space on any of your disks to perform this operation !");
    EXPECT_FALSE(exists("D:\\OUT.KV3"));
    EXPECT_TRUE(temp_files().empty());
}

// An archive that exists but cannot be opened (here a socket, which no one can open, root included):
// adding to it must not replace it by an archive of the new files alone; replacing it is asked for.
TEST_F(Job, UnreadableArchiveIsNotMergedAway) {
    write_text("D:\\SRC\\A.TXT", "hello");
    for (bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "merge" : "replace");
        g_rec = Recorder{};
        std::string path = host("D:\\ARC.KV3");
        unlink(path.c_str());
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, (sockaddr*)&addr, sizeof addr), 0);
        close(fd);
        EXPECT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1, merge), 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        if (merge) {
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            ASSERT_EQ(g_rec.infos.size(), 1u);
            EXPECT_EQ(g_rec.infos[0], "Cannot open the file D:\\ARC.KV3");
        } else {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
        }
        EXPECT_TRUE(temp_files().empty());
    }
}
