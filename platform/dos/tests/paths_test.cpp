#include "dos/paths.h"
#include "dos_fixture.h"

#include <cstring>

namespace {

class Paths : public DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        make_dir(c + "/Data");
        make_dir(c + "/Data/Sub");
        make_file(c + "/Data/Sub/Letter.TXT");
        make_file(c + "/Data/readme");
        make_file(c + "/Caf\xC3\xA9.txt");              // Café.txt
        make_file(c + "/\xE6\x97\xA5\xE6\x9C\xAC.txt"); // a name code page 437 cannot hold
        make_file(c + "/A very long file name with spaces.text");
        make_file(c + "/ABC");
        make_file(c + "/abc");
        make_file(d + "/x.txt");
    }
};

struct Case {
    const char* dos;
    int error;        // expected result of resolve
    const char* host; // below the fixture root, when error == 0
    bool exists;
    const char* full; // full DOS path, when error == 0
};

TEST_F(Paths, ResolvesDosPathsOntoHostPaths) {
    const Case cases[] = {
        // Case-insensitive, existing names keep their case.
        {"C:\\DATA\\SUB\\LETTER.TXT", 0, "/c/Data/Sub/Letter.TXT", true, "C:\\Data\\Sub\\Letter.TXT"},
        {"c:\\data\\sub\\letter.txt", 0, "/c/Data/Sub/Letter.TXT", true, "C:\\Data\\Sub\\Letter.TXT"},
        {"c:/data/sub/letter.txt", 0, "/c/Data/Sub/Letter.TXT", true, "C:\\Data\\Sub\\Letter.TXT"},
        // "." and ".." resolve as DOS resolves them.
        {"C:\\DATA\\..\\Data\\.\\SUB\\LETTER.TXT", 0, "/c/Data/Sub/Letter.TXT", true,
         "C:\\Data\\Sub\\Letter.TXT"},
        {"C:\\DATA\\SUB\\..", 0, "/c/Data", true, "C:\\Data"},
        {"C:\\", 0, "/c", true, "C:\\"},
        // A name without extension may be written with a final dot.
        {"C:\\DATA\\README.", 0, "/c/Data/readme", true, "C:\\Data\\readme"},
        // New names are created as given.
        {"C:\\Data\\New File.Txt", 0, "/c/Data/New File.Txt", false, "C:\\Data\\New File.Txt"},
        // Long names.
        {"C:\\A VERY LONG FILE NAME WITH SPACES.TEXT", 0, "/c/A very long file name with spaces.text", true,
         "C:\\A very long file name with spaces.text"},
        // OEM names: 0x82 is e-acute, 0x90 its capital.
        {"C:\\CAF\x82.TXT", 0, "/c/Caf\xC3\xA9.txt", true, "C:\\Caf\x82.txt"},
        {"C:\\caf\x90.txt", 0, "/c/Caf\xC3\xA9.txt", true, "C:\\Caf\x82.txt"},
        // Two host spellings of one name: the exact one, else the first in sorted order.
        {"C:\\abc", 0, "/c/abc", true, "C:\\abc"},
        {"C:\\Abc", 0, "/c/ABC", true, "C:\\ABC"},
        // A trailing backslash names a directory; a doubled one adds nothing.
        {"C:\\Data\\Sub\\", 0, "/c/Data/Sub", true, "C:\\Data\\Sub"},
        {"C:\\DATA\\README\\", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"C:\\Data\\\\Sub\\Letter.TXT", 0, "/c/Data/Sub/Letter.TXT", true, "C:\\Data\\Sub\\Letter.TXT"},
        // A new name below a directory spelled in another case.
        {"c:\\data\\new.txt", 0, "/c/Data/new.txt", false, "C:\\Data\\new.txt"},
        // Never above the drive's directory.
        {"C:\\..\\..\\..\\Data\\readme", 0, "/c/Data/readme", true, "C:\\Data\\readme"},
        {"C:\\DATA\\..\\..\\..\\etc\\passwd", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"C:/../../../etc", 0, "/c/etc", false, "C:\\etc"},
        {"C:..\\..\\Data", 0, "/c/Data", true, "C:\\Data"},
        // Other drives.
        {"d:\\X.TXT", 0, "/d/x.txt", true, "D:\\x.txt"},
        // Failures.
        {"C:\\NOPE\\X.TXT", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"C:\\DATA\\README\\X", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"C:\\Data\\readme\\X", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"C:\\Data\\Nope\\X", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"Q:\\X", DOSERR_INVALID_DRIVE, nullptr, false, nullptr},
        {"1:\\X", DOSERR_INVALID_DRIVE, nullptr, false, nullptr},
        {"C:\\A*B", DOSERR_FILE_NOT_FOUND, nullptr, false, nullptr},
        {"C:\\A|B\\X", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
        {"", DOSERR_PATH_NOT_FOUND, nullptr, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dos);
        kv::dos::Resolved r;
        ASSERT_EQ(kv::dos::resolve(k.dos, r), k.error);
        if (k.error) {
            EXPECT_EQ(_doserrno, k.error);
            continue;
        }
        EXPECT_EQ(r.host, root + k.host);
        EXPECT_EQ(r.exists, k.exists);
        EXPECT_EQ(r.dos, k.full);
    }
}

TEST_F(Paths, RelativePathsUseTheDrivesCurrentDirectory) {
    ASSERT_EQ(_chdir("C:\\DATA"), 0);
    const Case cases[] = {
        {"SUB\\LETTER.TXT", 0, "/c/Data/Sub/Letter.TXT", true, "C:\\Data\\Sub\\Letter.TXT"},
        {"C:SUB\\LETTER.TXT", 0, "/c/Data/Sub/Letter.TXT", true, "C:\\Data\\Sub\\Letter.TXT"},
        {"..\\DATA\\README", 0, "/c/Data/readme", true, "C:\\Data\\readme"},
        {"C:", 0, "/c/Data", true, "C:\\Data"},
        {"\\DATA", 0, "/c/Data", true, "C:\\Data"},
        // D:'s current directory is its root; C:'s does not carry over.
        {"D:X.TXT", 0, "/d/x.txt", true, "D:\\x.txt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dos);
        kv::dos::Resolved r;
        ASSERT_EQ(kv::dos::resolve(k.dos, r), k.error);
        EXPECT_EQ(r.host, root + k.host);
        EXPECT_EQ(r.exists, k.exists);
        EXPECT_EQ(r.dos, k.full);
    }
}

TEST_F(Paths, NameWithoutOemFormIsNotFound) {
    // The file exists on the host, but no DOS name reaches it and no listing shows it.
    std::string dos;
    EXPECT_FALSE(kv::dos::to_dos_path(c + "/\xE6\x97\xA5\xE6\x9C\xAC.txt", dos));
    find_t f;
    unsigned rc = _dos_findfirst("C:\\*.TXT", 0x37, &f);
    std::vector<std::string> names;
    while (rc == 0) {
        names.emplace_back(f.name);
        rc = _dos_findnext(&f);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Caf\x82.txt"}));
}

TEST_F(Paths, SymbolicLinkIsFollowedButDotDotStaysLexical) {
    // A link to a directory outside the drive works as the user made it; ".." after it still climbs
    // the DOS path, not the host's.
    ASSERT_EQ(::symlink(d.c_str(), (c + "/Link").c_str()), 0);
    kv::dos::Resolved r;
    ASSERT_EQ(kv::dos::resolve("C:\\LINK\\X.TXT", r), 0);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.host, c + "/Link/x.txt");
    ASSERT_EQ(kv::dos::resolve("C:\\LINK\\..\\DATA", r), 0);
    EXPECT_EQ(r.host, c + "/Data");
}

TEST_F(Paths, HostPathsMapBackOntoTheLongestDrive) {
    write_drives("[drives]\nC=" + root + "\nD=" + d + "\n");
    struct {
        std::string host;
        bool ok;
        const char* dos;
    } cases[] = {
        {d + "/x.txt", true, "D:\\x.txt"},
        {c + "/Data/Sub", true, "C:\\c\\Data\\Sub"},
        {root, true, "C:\\"},
        {"/usr", false, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.host);
        std::string dos;
        ASSERT_EQ(kv::dos::to_dos_path(k.host, dos), k.ok);
        if (k.ok) {
            EXPECT_EQ(dos, k.dos);
        }
    }
}

TEST_F(Paths, FullPathAndCurrentDirectory) {
    char buf[260];
    ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "C:\\");
    ASSERT_EQ(_chdir("c:\\data\\sub"), 0);
    ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "C:\\Data\\Sub");
    ASSERT_NE(_fullpath(buf, "..\\README", sizeof buf), nullptr);
    EXPECT_STREQ(buf, "C:\\Data\\readme");
    EXPECT_EQ(_getcwd(buf, 5), nullptr); // does not fit
    EXPECT_EQ(_chdir("C:\\DATA\\README"), -1);
    EXPECT_EQ(_doserrno, DOSERR_PATH_NOT_FOUND);
}

} // namespace
