// Kept directory listings: whatever changed a directory (this layer or anyone else), a DOS name resolves
// exactly as a fresh reading of the directory would resolve it.
#include "dos/paths.h"
#include "dos_fixture.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>

namespace {

class Listings : public DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        make_dir(c + "/Work");
        dir = c + "/Work";
    }
    // The host path a DOS name resolves to, and whether it exists.
    std::string host_of(const std::string& dos, bool* exists = nullptr) {
        kv::dos::Resolved r;
        EXPECT_EQ(kv::dos::resolve(dos.c_str(), r), 0) << dos;
        if (exists) *exists = r.exists;
        return r.host;
    }
    void create(const std::string& dos) {
        HFILE h = _lcreat(dos.c_str(), 0);
        ASSERT_NE(h, HFILE_ERROR) << dos;
        _lclose(h);
    }
    std::string dir;
};

TEST_F(Listings, NamesMadeOrRemovedBesideTheLayerAreSeenAtOnce) {
    // Each round asks for a name, then the host makes or removes a spelling of it that only a case-
    // insensitive look-up finds, right away, in the same clock tick as far as the machine allows.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        std::string n = std::to_string(i);
        bool exists = true;
        EXPECT_EQ(host_of("C:\\WORK\\F" + n + ".TXT", &exists), dir + "/F" + n + ".TXT");
        EXPECT_FALSE(exists);
        make_file(dir + "/f" + n + ".txt");
        EXPECT_EQ(host_of("C:\\WORK\\F" + n + ".TXT", &exists), dir + "/f" + n + ".txt");
        EXPECT_TRUE(exists);

        // After a change of the layer's own, too.
        create("C:\\WORK\\OWN" + n + ".TXT");
        make_file(dir + "/other" + n + ".txt");
        EXPECT_EQ(host_of("C:\\WORK\\OTHER" + n + ".TXT", &exists), dir + "/other" + n + ".txt");
        EXPECT_TRUE(exists);

        ASSERT_EQ(::unlink((dir + "/f" + n + ".txt").c_str()), 0);
        EXPECT_EQ(host_of("C:\\WORK\\F" + n + ".TXT", &exists), dir + "/F" + n + ".TXT");
        EXPECT_FALSE(exists);
    }
}

TEST_F(Listings, ModificationTimeSetBackDoesNotHideANewName) {
    create("C:\\WORK\\A.TXT");
    bool exists = true;
    host_of("C:\\WORK\\B.TXT", &exists); // the listing is read now
    EXPECT_FALSE(exists);
    struct stat before;
    ASSERT_EQ(::stat(dir.c_str(), &before), 0);
    make_file(dir + "/b.txt");
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
    EXPECT_EQ(host_of("C:\\WORK\\B.TXT", &exists), dir + "/b.txt");
    EXPECT_TRUE(exists);
}

TEST_F(Listings, DirectoryReplacedUnderTheSameName) {
    make_file(dir + "/Old.txt");
    EXPECT_EQ(host_of("C:\\WORK\\OLD.TXT"), dir + "/Old.txt");
    ASSERT_EQ(::rename(dir.c_str(), (c + "/Gone").c_str()), 0);
    make_dir(dir);
    make_file(dir + "/New.txt");
    bool exists = true;
    EXPECT_EQ(host_of("C:\\WORK\\OLD.TXT", &exists), dir + "/OLD.TXT");
    EXPECT_FALSE(exists);
    EXPECT_EQ(host_of("C:\\WORK\\NEW.TXT", &exists), dir + "/New.txt");
    EXPECT_TRUE(exists);
}

TEST_F(Listings, TheLayersOwnChangesKeepTheChoiceOfSpelling) {
    make_file(dir + "/ABC", "upper");
    make_file(dir + "/abc", "lower");
    bool exists = false;
    // Two spellings: the exact one, else the first in sorted order.
    EXPECT_EQ(host_of("C:\\WORK\\Abc"), dir + "/ABC");
    ASSERT_EQ(_unlink("C:\\WORK\\ABC"), 0);
    EXPECT_EQ(host_of("C:\\WORK\\Abc", &exists), dir + "/abc");
    EXPECT_TRUE(exists);
    ASSERT_EQ(_rename("C:\\WORK\\ABC", "C:\\WORK\\Xyz"), 0);
    EXPECT_EQ(host_of("C:\\WORK\\ABC", &exists), dir + "/ABC");
    EXPECT_FALSE(exists);
    EXPECT_EQ(host_of("C:\\WORK\\XYZ", &exists), dir + "/Xyz");
    EXPECT_TRUE(exists);
    // A change of case only.
    ASSERT_EQ(_rename("C:\\WORK\\XYZ", "C:\\WORK\\xyZ"), 0);
    EXPECT_EQ(host_of("C:\\WORK\\XYZ", &exists), dir + "/xyZ");
    EXPECT_TRUE(exists);

    ASSERT_EQ(_mkdir("C:\\WORK\\Made"), 0);
    EXPECT_EQ(host_of("C:\\WORK\\MADE", &exists), dir + "/Made");
    EXPECT_TRUE(exists);
    ASSERT_EQ(_rmdir("C:\\WORK\\MADE"), 0);
    EXPECT_EQ(host_of("C:\\WORK\\MADE", &exists), dir + "/MADE");
    EXPECT_FALSE(exists);

    int h = -1;
    ASSERT_EQ(_dos_creatnew("C:\\WORK\\Fresh.Dat", 0, &h), 0u);
    _lclose(h);
    EXPECT_EQ(host_of("C:\\WORK\\FRESH.DAT", &exists), dir + "/Fresh.Dat");
    EXPECT_TRUE(exists);
    EXPECT_EQ(_dos_creatnew("C:\\WORK\\FRESH.DAT", 0, &h), (unsigned)DOSERR_FILE_EXISTS);

    char tmp[144];
    ASSERT_NE(GetTempFileName(TF_FORCEDRIVE | 'C', "kv", 0, tmp), 0u);
    std::string tmp_name = std::string(tmp).substr(3);
    std::string lower = tmp;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(host_of(lower, &exists), c + "/" + tmp_name);
    EXPECT_TRUE(exists);
}

TEST_F(Listings, ManyNewFilesInOneDirectoryStayCaseInsensitive) {
    // Creating files one after another keeps the listing current: a name differing only in case is
    // the same file, wherever in the run it comes.
    for (int i = 0; i < 300; ++i)
        create("C:\\WORK\\File" + std::to_string(i) + ".Txt");
    for (int i = 0; i < 300; i += 37) {
        bool exists = false;
        EXPECT_EQ(host_of("C:\\WORK\\FILE" + std::to_string(i) + ".TXT", &exists),
                  dir + "/File" + std::to_string(i) + ".Txt");
        EXPECT_TRUE(exists);
    }
    // _lcreat on another spelling empties the same file instead of making a second one.
    HFILE h = _lcreat("C:\\WORK\\file7.txt", 0);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    EXPECT_FALSE(host_exists(dir + "/file7.txt"));
    EXPECT_TRUE(host_exists(dir + "/File7.Txt"));
}

TEST_F(Listings, CreatingOverAFileEmptiesIt) {
    // An existing file with data is emptied; an empty one stays the same file.
    make_file(dir + "/full.txt", "some data");
    make_file(dir + "/empty.txt", "");
    struct stat before;
    ASSERT_EQ(::stat((dir + "/empty.txt").c_str(), &before), 0);
    for (const char* name : {"C:\\WORK\\FULL.TXT", "C:\\WORK\\EMPTY.TXT"}) {
        HFILE h = _lcreat(name, 0);
        ASSERT_NE(h, HFILE_ERROR) << name;
        EXPECT_EQ(_filelengthi64(h), 0) << name;
        EXPECT_EQ(_lwrite(h, "new", 3), 3u);
        _lclose(h);
    }
    struct stat after;
    ASSERT_EQ(::stat((dir + "/empty.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, 3);
    ASSERT_EQ(::stat((dir + "/full.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_size, 3);
}

TEST_F(Listings, DanglingLinkIsAnEntryThatDoesNotExist) {
    ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), (dir + "/Dangling").c_str()), 0);
    for (const char* dos : {"C:\\WORK\\Dangling", "C:\\WORK\\DANGLING"}) {
        SCOPED_TRACE(dos);
        kv::dos::Resolved r;
        ASSERT_EQ(kv::dos::resolve(dos, r), 0);
        EXPECT_EQ(r.host, dir + "/Dangling");
        EXPECT_FALSE(r.exists);
        EXPECT_TRUE(r.entry);
        // Creating through it would put a file wherever it points.
        EXPECT_EQ(_lcreat(dos, 0), HFILE_ERROR);
        EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
        EXPECT_FALSE(host_exists(dir + "/nowhere"));
    }
}

} // namespace
