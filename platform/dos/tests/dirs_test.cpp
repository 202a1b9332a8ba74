/*
 * Drives the DOS calls that make, change, remove, rename and probe directory entries, then looks
 * at the host tree to see what really happened. Names are created in mixed case on the host and
 * mostly addressed in upper case, so the look-up without regard to case is tested along the way.
 * Steps within a test build on each other, and _doserrno is read right after the failing call it
 * belongs to.
 */
#include "dos_fixture.h"

namespace {

class Dirs : public DosFixture {};

TEST_F(Dirs, MakeChangeRemove) {
    ASSERT_EQ(_mkdir("C:\\New Dir"), 0);
    EXPECT_TRUE(host_exists(c + "/New Dir"));
    EXPECT_EQ(_mkdir("C:\\NEW DIR"), -1); // exists, in any case
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    EXPECT_EQ(_mkdir("C:\\NONE\\X"), -1);
    EXPECT_EQ(_doserrno, DOSERR_PATH_NOT_FOUND);
    make_file(c + "/New Dir/f");
    EXPECT_EQ(_rmdir("C:\\NEW DIR"), -1); // not empty
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    ASSERT_EQ(_unlink("C:\\NEW DIR\\F"), 0);
    ASSERT_EQ(_chdir("C:\\NEW DIR"), 0);
    EXPECT_EQ(_rmdir("C:\\NEW DIR"), -1); // the current directory
    EXPECT_EQ(_doserrno, DOSERR_CURRENT_DIRECTORY);
    // The directory has to be left first: the same _rmdir was refused two steps earlier because it
    // was the current one.
    ASSERT_EQ(_chdir(".."), 0);
    EXPECT_EQ(_rmdir("C:\\NEW DIR"), 0);
    EXPECT_FALSE(host_exists(c + "/New Dir"));
    EXPECT_EQ(_rmdir("C:\\NEW DIR"), -1);
    // For _rmdir the missing last component counts as a path, not as a file as it does for
    // _unlink.
    EXPECT_EQ(_doserrno, DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(_rmdir("C:\\"), -1);
}

// The host's unlink goes by the directory's permissions, not the file's, and root passes both. The
// refusal therefore has to come from the layer looking at the file's mode.
TEST_F(Dirs, DeleteRefusesReadOnlyFilesAlsoForRoot) {
    make_file(c + "/ro.txt");
    ::chmod((c + "/ro.txt").c_str(), 0444);
    EXPECT_EQ(_unlink("C:\\RO.TXT"), -1);
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(host_exists(c + "/ro.txt"));
    ASSERT_EQ(_dos_setfileattr("C:\\RO.TXT", _A_NORMAL), 0u);
    EXPECT_EQ(_remove("C:\\RO.TXT"), 0);
    EXPECT_FALSE(host_exists(c + "/ro.txt"));
    EXPECT_EQ(_unlink("C:\\RO.TXT"), -1);
    EXPECT_EQ(_doserrno, DOSERR_FILE_NOT_FOUND);
}

TEST_F(Dirs, Rename) {
    make_dir(c + "/Sub");
    make_file(c + "/a.txt", "A");
    make_file(c + "/b.txt", "B");
    make_file(d + "/d.txt", "D");
    // The rows run in order on one tree. The fifth moves a.txt to Sub/Moved.txt, the sixth finds
    // it there and changes its case, and the last renames the directory around it. err is compared
    // for failing rows only.
    struct {
        const char* from;
        const char* to;
        int rc, err;
    } cases[] = {
        {"C:\\A.TXT", "C:\\B.TXT", -1, DOSERR_ACCESS_DENIED},   // never replaces
        {"C:\\A.TXT", "D:\\A.TXT", -1, DOSERR_NOT_SAME_DEVICE}, // another drive
        {"C:\\MISSING", "C:\\X", -1, DOSERR_FILE_NOT_FOUND},
        {"C:\\A.TXT", "C:\\NONE\\A.TXT", -1, DOSERR_PATH_NOT_FOUND},
        {"C:\\A.TXT", "C:\\SUB\\Moved.txt", 0, 0},
        {"C:\\SUB\\MOVED.TXT", "C:\\SUB\\MOVED.TXT", 0, 0},      // a change of case only
        {"C:\\SUB", "C:\\SUB\\INNER", -1, DOSERR_ACCESS_DENIED}, // into itself
        {"C:\\SUB", "C:\\Renamed", 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
        EXPECT_EQ(_rename(k.from, k.to), k.rc);
        if (k.rc) {
            EXPECT_EQ(_doserrno, k.err);
        }
    }
    EXPECT_TRUE(host_exists(c + "/Renamed/MOVED.TXT"));
    EXPECT_FALSE(host_exists(c + "/Renamed/Moved.txt"));
    EXPECT_TRUE(host_exists(c + "/b.txt"));
}

TEST_F(Dirs, RenameAcrossHostFileSystemsOfOneDrive) {
    // /dev/shm is a different file system from /tmp on most machines; skip where it is not.
    char tmpl[] = "/dev/shm/kv_dos_XXXXXX";
    // mkdtemp writes the final name over the X's, which is why tmpl is an array and not a pointer
    // to a literal.
    if (!::mkdtemp(tmpl)) GTEST_SKIP() << "no /dev/shm";
    std::string shm = tmpl;
    struct stat a, b;
    ::stat(shm.c_str(), &a);
    ::stat(c.c_str(), &b);
    // GTEST_SKIP leaves the test at once, so the directory has to be removed before it.
    if (a.st_dev == b.st_dev) {
        ::rmdir(shm.c_str());
        GTEST_SKIP() << "same file system";
    }
    // The link puts a second file system inside C:. The host's rename fails between the two, so
    // the move succeeds only if the contents are copied and the source is deleted.
    ASSERT_EQ(::symlink(shm.c_str(), (c + "/Shm").c_str()), 0);
    make_file(shm + "/t.tmp", "payload");
    ::chmod((shm + "/t.tmp").c_str(), 0400);
    EXPECT_EQ(_rename("C:\\SHM\\T.TMP", "C:\\FINAL.DAT"), 0);
    EXPECT_FALSE(host_exists(shm + "/t.tmp"));
    // A copy would get a fresh mode by default; 0400 shows that the source's mode was carried
    // over.
    EXPECT_EQ(host_mode(c + "/FINAL.DAT"), 0400u);
    std::ifstream in(c + "/FINAL.DAT");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "payload");
    (void)std::system(("rm -rf '" + shm + "'").c_str());
}

TEST_F(Dirs, Access) {
    make_file(c + "/rw");
    make_file(c + "/ro");
    ::chmod((c + "/ro").c_str(), 0444);
    EXPECT_EQ(_access("C:\\RW", 0), 0);
    EXPECT_EQ(_access("C:\\RW", 2), 0);
    EXPECT_EQ(_access("C:\\RO", 0), 0);
    // Mode 2 asks for write access, which a file of mode 0444 refuses although mode 0, mere
    // existence, succeeds.
    EXPECT_EQ(_access("C:\\RO", 2), -1);
    EXPECT_EQ(_access("C:\\NONE", 0), -1);
}

} // namespace
