/*
 * Checks the INI profile calls against real files, mostly `KORVAN30.INI` in the Windows directory
 * under `config`. The table tests lay down a whole file with `put`, make a call, and compare
 * either the value returned or the file's exact bytes from `get`. The remaining tests cover buffer
 * limits, file modes, refused names and values, a process that dies in the middle of a write, and
 * profiles named with a drive.
 */
#include "kernel_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

class Profiles : public KernelFixture {
  protected:
    std::string ini() const { return config + "/windows/KORVAN30.INI"; }
    // Replaces the file, or removes it for a null `content`. The result of `mkdir` is ignored
    // because the directory already exists from the second call on.
    void put(const char* content) {
        ::mkdir((config + "/windows").c_str(), 0700);
        if (content) {
            // Binary mode keeps `\r\n` as given, and the temporary stream is closed at the end of
            // the statement, before the call under test opens the file.
            std::ofstream(ini(), std::ios::binary) << content;
        } else {
            ::unlink(ini().c_str());
        }
    }
    // A missing file reads as an empty string.
    std::string get() const {
        std::ifstream in(ini(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// One file content read twice, as a string and as a number. `no` is shown in the trace when a row
// fails.
struct ReadCase {
    int no;
    const char* content; // nullptr: no file
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
    UINT expected_int; // with default 77
};

TEST_F(Profiles, ReadTable) {
    // Only the first section of a name counts: row 6 misses a key that stands in the second [S].
    // The numeric default is for a missing key only, so `K=abc` gives 0 while a commented-out key
    // gives 77. Digits are read up to the first other character, so `12abc` gives 12.
    const ReadCase cases[] = {
        {1, nullptr, "KORVAN30", "PBO", "dflt", "dflt", 77},
        {2, "[KORVAN30]\nPBO=0\n", "KORVAN30", "PBO", "d", "0", 0},
        {3, "[korvan30]\npbo=1\n", "KORVAN30", "PBO", "d", "1", 1},
        {4, "[S]\nK=1\nK=2\n", "S", "K", "d", "1", 1},
        {5, "[S]\nK=a\n[S]\nK=b\n", "S", "K", "d", "a", 0},
        {6, "[S]\nX=1\n[S]\nK=b\n", "S", "K", "d", "d", 77},
        {7, "[S]\nK=\n", "S", "K", "d", "", 0},
        {8, "[S]\nK=abc\n", "S", "K", "d", "abc", 0},
        {9, "[S]\nK=12abc\n", "S", "K", "d", "12abc", 12},
        {10, "[S]\nL=-20\n", "S", "L", "d", "-20", static_cast<UINT>(-20)},
        {11, "[S]\n  K  =  spaced value  \n", "S", "K", "d", "spaced value", 0},
        {12, "[S]\n;K=commented\n", "S", "K", "d", "d", 77},
        {13, "[T]\nK=v\n", "S", "K", "d", "d", 77},
        {14, "[S]\r\nK=42\r\n", "S", "K", "d", "42", 42},
        {15, "[S]\nK=\"quoted\"\n", "S", "K", "d", "quoted", 0},
        {16, "[ S ]\nK=7", "S", "K", "d", "7", 7},
        {17, "K=v\n[S]\n", "S", "K", "d", "d", 77},
        {18, "[S]\nK\n", "S", "K", "d", "d", 77},
        {19, "[S]\nDEA=7\n", "S", "DEA", "3", "7", 7},
        {20, "", "S", "K", nullptr, "", 77},
        {21, "[S]\nK= 5 \n", "S", "K", "d", "5", 5},
        {22, "[S]\nK=+3\n", "S", "K", "d", "+3", 3},
    };
    for (const ReadCase& k : cases) {
        SCOPED_TRACE(k.no);
        put(k.content);
        char buf[256];
        // The length returned leaves out the terminator. The file name is in lower case here and
        // in upper case below, and both must reach the same file.
        EXPECT_EQ(GetPrivateProfileString(k.section, k.key, k.def, buf, sizeof buf, "korvan30.ini"),
                  static_cast<int>(std::strlen(k.expected)));
        EXPECT_STREQ(buf, k.expected);
        EXPECT_EQ(GetPrivateProfileInt(k.section, k.key, 77, "KORVAN30.INI"), k.expected_int);
    }
}

TEST_F(Profiles, BufferSizeAndKeyList) {
    put("[KORVAN30]\nEXT=ABCD\nA=1\n;c\nB=2\n[X]\n");
    char ext[4];
    // Four bytes hold three characters and the terminator, so `ABCD` is cut to `ABC` and 3 is
    // returned.
    EXPECT_EQ(GetPrivateProfileString("KORVAN30", "EXT", "KV3", ext, sizeof ext, "KORVAN30.INI"), 3);
    EXPECT_STREQ(ext, "ABC");
    char list[64];
    // A null key lists the section's keys, each with its own terminator: 4 + 2 + 2 = 8. The extra
    // zero that closes the list is not counted, and the comment line is left out.
    int n = GetPrivateProfileString("KORVAN30", nullptr, "", list, sizeof list, "KORVAN30.INI");
    EXPECT_EQ(n, 8);
    EXPECT_EQ(std::string(list, 9), std::string("EXT\0A\0B\0\0", 9));
    // A null section lists the section names: 9 + 2 = 11 bytes, and 12 with the closing zero.
    n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "KORVAN30.INI");
    EXPECT_EQ(std::string(list, static_cast<size_t>(n) + 1), std::string("KORVAN30\0X\0\0", 12));
    char small[5];
    // A list that does not fit still ends in two zeros, so 5 bytes leave room for 3 characters.
    EXPECT_EQ(GetPrivateProfileString("KORVAN30", nullptr, "", small, sizeof small, "KORVAN30.INI"), 3);
    EXPECT_EQ(std::string(small, 5), std::string("EXT\0\0", 5));
}

// A null `value` removes the key and a null `key` removes the whole section. `expected` is the
// complete file afterwards.
struct WriteCase {
    int no;
    const char* content;
    const char* section;
    const char* key;
    const char* value;
    const char* expected;
};

TEST_F(Profiles, WriteTable) {
    // A new key goes after the section's last entry and before the blank line (row 2). A replaced
    // line takes the caller's spelling of the key and drops its trailing comment (row 3). Line
    // endings are kept, as is a missing final newline (rows 7 and 8). An empty value keeps the
    // key, where a null one removes it (rows 11 and 4).
    const WriteCase cases[] = {
        {1, nullptr, "KORVAN30", "PBO", "1", "[KORVAN30]\nPBO=1\n"},
        {2, "; head\n[S]\nA=1\n\n[T]\nB=2\n", "s", "K", "v", "; head\n[S]\nA=1\nK=v\n\n[T]\nB=2\n"},
        {3, "[S]\nA=1\nK=old ; x\n[T]\nK=keep\n", "S", "k", "new", "[S]\nA=1\nk=new\n[T]\nK=keep\n"},
        {4, "[S]\nA=1\nK=2\n; tail\n", "S", "K", nullptr, "[S]\nA=1\n; tail\n"},
        {5, "[S]\nA=1\n[T]\nB=2\n", "S", nullptr, nullptr, "[T]\nB=2\n"},
        {6, "[S]\nA=1\n", "T", "B", "2", "[S]\nA=1\n\n[T]\nB=2\n"},
        {7, "[S]\r\nA=1\r\n", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
        {8, "[S]\nA=1", "S", "A", "2", "[S]\nA=2"},
        {9, "[S]\nA=1\n", "T", "B", nullptr, "[S]\nA=1\n"},
        {10, "[S]\nA=1\n[S]\nA=9\n", "S", "A", "5", "[S]\nA=5\n[S]\nA=9\n"},
        {11, "[S]\nA=1\n", "S", "A", "", "[S]\nA=\n"},
    };
    for (const WriteCase& k : cases) {
        SCOPED_TRACE(k.no);
        put(k.content);
        // Removing a key from a section that does not exist counts as success too (row 9).
        EXPECT_TRUE(WritePrivateProfileString(k.section, k.key, k.value, "KORVAN30.INI"));
        EXPECT_EQ(get(), k.expected);
    }
}

TEST_F(Profiles, NewProfileIsOwnerOnlyAndKeepsItsMode) {
    put(nullptr);
    ASSERT_TRUE(WritePrivateProfileString("KORVAN30", "DUK", "0123456789abcdef", "KORVAN30.INI"));
    EXPECT_EQ(host_mode(ini()), 0600u);
    ::chmod(ini().c_str(), 0640);
    // The new text takes the old file's place, so the mode must be carried over or the file would
    // fall back to 0600.
    ASSERT_TRUE(WritePrivateProfileString("KORVAN30", "DUK", "fedcba9876543210", "KORVAN30.INI"));
    EXPECT_EQ(host_mode(ini()), 0640u);
}

TEST_F(Profiles, LineBreaksCannotBeWrittenIntoTheFile) {
    put("[S]\nA=1\n");
    // Written as given, this value would add a section [Evil] to the file. In the same way `A=B`
    // as a key would read back as key `A`.
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "x\n[Evil]\nB=1", "KORVAN30.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S", "A\nB", "x", "KORVAN30.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S]\n[T", "A", "x", "KORVAN30.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S", "A=B", "x", "KORVAN30.INI"));
    EXPECT_EQ(get(), "[S]\nA=1\n");
}

TEST_F(Profiles, CrashDuringWriteLeavesTheOldFileWhole) {
    std::string old = "[KORVAN30]\nPBO=1\n";
    for (int i = 0; i < 2000; ++i)
        old += "K" + std::to_string(i) + "=some value to make the file long\n";
    // The text is long so that a partly written file would differ visibly from the old one.
    put(old.c_str());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The process dies after the new text is on disk but before it takes the old file's place.
        kv::profile_before_rename = [](const char*) { ::_exit(9); };
        // The hook is set in the child only, so the parent's later write is not affected. Exit
        // code 9 shows that the hook ran; 0 would mean that the write finished without reaching
        // it.
        WritePrivateProfileString("KORVAN30", "PBO", "0", "KORVAN30.INI");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(get(), old);
    EXPECT_EQ(GetPrivateProfileInt("KORVAN30", "PBO", 7, "KORVAN30.INI"), 1u);
    // The next write goes through.
    ASSERT_TRUE(WritePrivateProfileString("KORVAN30", "PBO", "0", "KORVAN30.INI"));
    EXPECT_EQ(GetPrivateProfileInt("KORVAN30", "PBO", 7, "KORVAN30.INI"), 0u);
    // The value is text, so 0 means that the key is there; a lost key would give the default 7.
    EXPECT_EQ(GetPrivateProfileInt("KORVAN30", "K1999", 7, "KORVAN30.INI"), 0u);
    char v[64];
    GetPrivateProfileString("KORVAN30", "K1999", "", v, sizeof v, "KORVAN30.INI");
    EXPECT_STREQ(v, "some value to make the file long");
}

TEST_F(Profiles, WinIniAndProfilesWithADirectory) {
    ::mkdir((config + "/windows").c_str(), 0700);
    std::ofstream(config + "/windows/win.ini") << "[Extensions]\ntxt=notepad.exe ^.txt\n";
    char buf[256];
    EXPECT_EQ(GetProfileString("EXTENSIONS", "KV3", "", buf, sizeof buf), 0);
    ASSERT_TRUE(WriteProfileString("EXTENSIONS", "KV3", "C:\\KORVAN\\KORVAN30.EXE ^.KV3"));
    EXPECT_GT(GetProfileString("Extensions", "kv3", "", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "C:\\KORVAN\\KORVAN30.EXE ^.KV3");
    EXPECT_FALSE(host_exists(config + "/windows/WIN.INI")); // the existing file, found in any case
    EXPECT_EQ(GetProfileInt("Extensions", "none", 5), 5u);
    // A name with a drive is used as it stands and does not go to the Windows directory.
    ASSERT_TRUE(WritePrivateProfileString("Settings", "Window", "64 48 576 384 1", "D:\\PROGMAN.INI"));
    EXPECT_TRUE(host_exists(d + "/PROGMAN.INI"));
    // The number ends at the first blank, so "64 48 576 384 1" reads as 64.
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Window", 0, "d:\\progman.ini"), 64u);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", "Q:\\X.INI"));
}

} // namespace
