#include "kernel_fixture.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>

namespace {

class TempFiles : public KernelFixture {};

std::string host_of_temp(const std::string& dir, const char* dos) {
    const char* name = std::strrchr(dos, '\\') + 1;
    return dir + "/" + name;
}

TEST_F(TempFiles, UniqueExclusiveOwnerOnlyOnTheForcedDrive) {
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        char buf[144];
        UINT n = GetTempFileName('d' | TF_FORCEDRIVE, "kvz", 0, buf);
        ASSERT_NE(n, 0u);
        char expect[32];
        std::snprintf(expect, sizeof expect, "D:\\~KVZ%04X.TMP", n);
        EXPECT_STREQ(buf, expect);
        EXPECT_TRUE(names.insert(buf).second);
        std::string host = host_of_temp(d, buf);
        ASSERT_TRUE(host_exists(host));
        EXPECT_EQ(host_mode(host), 0600u);
    }
}

TEST_F(TempFiles, NeverTakesAnExistingFile) {
    // Every number but three is taken: the call must find one of the three and leave the rest alone.
    const std::set<unsigned> free_numbers = {0x0102, 0x7777, 0xFFFE};
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        if (free_numbers.count(n)) continue;
        char name[32];
        std::snprintf(name, sizeof name, "/~KV%04X.TMP", n);
        FILE* f = std::fopen((d + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    char buf[144];
    UINT n = GetTempFileName('D' | TF_FORCEDRIVE, "KV", 0, buf);
    EXPECT_TRUE(free_numbers.count(n)) << n;
    EXPECT_EQ(host_mode(host_of_temp(d, buf)), 0600u);
    EXPECT_EQ(host_mode(d + "/~KV0001.TMP") & 0600, 0600u);
}

TEST_F(TempFiles, GivenNumberOnlyFormsTheName) {
    char buf[144];
    EXPECT_EQ(GetTempFileName('C' | TF_FORCEDRIVE, "KV", 0x1234, buf), 0x1234u);
    EXPECT_STREQ(buf, "C:\\~KV1234.TMP");
    EXPECT_FALSE(host_exists(c + "/~KV1234.TMP"));
}

TEST_F(TempFiles, TempVariableOnThatDrive) {
    make_dir(d + "/Tmp");
    ::setenv("TEMP", "D:\\TMP", 1);
    char buf[144];
    ASSERT_NE(GetTempFileName('D' | TF_FORCEDRIVE, "KV", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("D:\\Tmp\\~KV", 0), 0u) << buf;
    // On another drive TEMP does not apply.
    ASSERT_NE(GetTempFileName('C' | TF_FORCEDRIVE, "KV", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("C:\\~KV", 0), 0u) << buf;
    // Without a forced drive, the TEMP drive.
    ASSERT_NE(GetTempFileName(0, "KV", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("D:\\Tmp\\~KV", 0), 0u) << buf;
}

TEST_F(TempFiles, MissingDrive) {
    char buf[144] = "x";
    EXPECT_EQ(GetTempFileName('Q' | TF_FORCEDRIVE, "KV", 0, buf), 0u);
    EXPECT_STREQ(buf, "");
}

} // namespace

namespace {

class TempPlace : public KernelFixture {};

TEST_F(TempPlace, HostTemporaryDirectoryWhenItLiesOnTheDrive) {
    // A drive whose directory holds the host's temporary directory (Z: = / has /tmp) puts the files there.
    make_dir(c + "/tmp");
    ::setenv("TMPDIR", (c + "/tmp").c_str(), 1);
    char buf[144];
    ASSERT_NE(GetTempFileName('C' | TF_FORCEDRIVE, "KV", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("C:\\tmp\\~KV", 0), 0u) << buf;
    ASSERT_NE(GetTempFileName('D' | TF_FORCEDRIVE, "KV", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("D:\\~KV", 0), 0u) << buf;
    ::unsetenv("TMPDIR");
}

TEST_F(TempPlace, HostTemporaryDirectoryOnAnotherFileSystemOnlyWhenTheRootTakesNoFiles) {
    // A tmpfs of its own below the drive's directory has other free space than the drive reports.
    struct stat shm, top;
    if (::stat("/dev/shm", &shm) != 0 || ::stat("/dev", &top) != 0 || shm.st_dev == top.st_dev)
        GTEST_SKIP() << "no separate file system at /dev/shm";
    write_drives("[drives]\nC=" + c + "\nE=/dev\n[options]\ncurrent=C\n");
    ::setenv("TMPDIR", "/dev/shm", 1);
    char buf[144];
    // With a given number only the name is formed: nothing is created in /dev.
    EXPECT_EQ(GetTempFileName('E' | TF_FORCEDRIVE, "KV", 0x1234, buf), 0x1234u);
    ::unsetenv("TMPDIR");
    bool root_takes_files = ::access("/dev", W_OK | X_OK) == 0; // root may write there, others not
    EXPECT_STREQ(buf, root_takes_files ? "E:\\~KV1234.TMP" : "E:\\shm\\~KV1234.TMP");
}

} // namespace

namespace {

class TempPrefix : public KernelFixture {};

TEST_F(TempPrefix, PrefixCannotNameADirectoryOrAMask) {
    char buf[144];
    ASSERT_NE(GetTempFileName('C' | TF_FORCEDRIVE, "..\\", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("C:\\~.._", 0), 0u) << buf;
    ASSERT_NE(GetTempFileName('C' | TF_FORCEDRIVE, "*?", 0, buf), 0u);
    EXPECT_EQ(std::string(buf).rfind("C:\\~__", 0), 0u) << buf;
    EXPECT_TRUE(host_exists(c + "/" + (std::strrchr(buf, '\\') + 1)));
}

} // namespace
