#include "test_support.h"
#include "engine/file_ops.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <filesystem>
#include <sys/stat.h>

class FileOps : public EngineTest {};

TEST_F(FileOps, RemoveReadOnlyAndMissing) {
    write_text("D:\\RO.TXT", "x");
    _dos_setfileattr("D:\\RO.TXT", _A_RDONLY);
    EXPECT_EQ(remove_file("D:\\RO.TXT", 0), 2);
    EXPECT_TRUE(exists("D:\\RO.TXT"));
    EXPECT_EQ(remove_file("D:\\RO.TXT", 1), 0);
    EXPECT_FALSE(exists("D:\\RO.TXT"));
    EXPECT_EQ(remove_file("D:\\NOPE.TXT", 1), 1);
    // The current drive and directory are the same afterwards.
    _chdrive(4);
    _chdir("D:\\SRC");
    write_text("E:\\X.TXT", "x");
    EXPECT_EQ(remove_file("E:\\X.TXT", 1), 0);
    EXPECT_EQ(_getdrive(), 4);
    char cwd[100];
    _getcwd(cwd, sizeof cwd);
    EXPECT_STREQ(cwd, "D:\\SRC");
}

TEST_F(FileOps, CopyReplacesAndCarriesDate) {
    for (std::size_t n : {std::size_t(0), std::size_t(200000)}) {
        write_file("D:\\SRC\\S.BIN", pattern_bytes(n));
        set_mtime("D:\\SRC\\S.BIN", 800000000);
        write_text("E:\\D.BIN", "old contents");
        EXPECT_EQ(copy_file("D:\\SRC\\S.BIN", "E:\\D.BIN"), 0);
        EXPECT_EQ(read_file("E:\\D.BIN"), pattern_bytes(n));
        struct stat st;
        stat(host("E:\\D.BIN").c_str(), &st);
        EXPECT_EQ(st.st_mtime, 800000000);
    }
    EXPECT_EQ(copy_file("D:\\NOPE", "E:\\D.BIN"), 3);
    EXPECT_EQ(copy_file("D:\\SRC\\S.BIN", "E:\\NODIR\\D.BIN"), 4);
}

// A source that opens but cannot be read is a failed copy, never a short one reported as done: the
// decrypt job copies work files back this way, and an archive moves to another drive this way.
TEST_F(FileOps, CopyReportsAFailingRead) {
    // A name whose reads fail from the first byte on: the process's memory file at offset 0.
    std::filesystem::create_symlink("/proc/self/mem", host("D:\\SRC\\MEM"));
    HFILE h = _lopen("D:\\SRC\\MEM", OF_READ);
    if (h == HFILE_ERROR) GTEST_SKIP() << "the DOS layer does not open the memory file";
    BYTE b;
    UINT got = _lread(h, &b, 1);
    _lclose(h);
    ASSERT_EQ(got, (UINT)HFILE_ERROR);
    EXPECT_EQ(copy_file("D:\\SRC\\MEM", "E:\\D.BIN"), 13);
}

TEST_F(FileOps, MoveRenamesOrCopies) {
    write_text("D:\\SRC\\X.TMP", "same drive");
    EXPECT_EQ(move_file("D:\\SRC\\X.TMP", "D:\\ARC.KV3"), 0);
    EXPECT_FALSE(exists("D:\\SRC\\X.TMP"));
    EXPECT_EQ(read_file("D:\\ARC.KV3"), Bytes({'s', 'a', 'm', 'e', ' ', 'd', 'r', 'i', 'v', 'e'}));
    write_text("E:\\X.TMP", "other");
    _dos_setfileattr("E:\\X.TMP", _A_RDONLY);
    EXPECT_EQ(move_file("E:\\X.TMP", "D:\\ARC2.KV3"), 0);
    EXPECT_FALSE(exists("E:\\X.TMP"));
    EXPECT_TRUE(exists("D:\\ARC2.KV3"));
    EXPECT_EQ(move_file("D:\\NOPE", "D:\\X"), -1);
}

TEST_F(FileOps, SizesAndFreeSpace) {
    write_file("D:\\F.BIN", pattern_bytes(1234));
    EXPECT_EQ(file_size("D:\\F.BIN"), 1234);
    EXPECT_EQ(file_size("D:\\NONE"), -1);
    EXPECT_GT(free_space(4), 0);
    EXPECT_EQ(free_space(17), -1); // Q: is not mapped
}
