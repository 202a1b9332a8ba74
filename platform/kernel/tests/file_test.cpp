#include "kernel_fixture.h"
#include "win/host_files.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class Files : public KernelFixture {
  protected:
    // Gives -1 when `stat` fails, so a missing file cannot pass for an empty one, whose size is 0.
    static long host_size(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
};

TEST_F(Files, CreatedReadOnlyStaysWritableThroughItsHandle) {
    HFILE h = _lcreat("C:\\RO.KV3", _A_RDONLY);
    ASSERT_NE(h, HFILE_ERROR);
    // 0222 covers the write bits of owner, group and others; all three must be off while the
    // handle is still open for writing.
    EXPECT_EQ(host_mode(c + "/RO.KV3") & 0222, 0u); // the attribute is there at once
    EXPECT_EQ(_lwrite(h, "abc", 3), 3u);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(host_size(c + "/RO.KV3"), 3);
    // Others cannot write to it or replace it, whoever runs the program.
    EXPECT_EQ(_lopen("C:\\RO.KV3", OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    // Creating would empty the file, so the read-only attribute has to stop this call too; the
    // read below proves that the three bytes survived.
    EXPECT_EQ(_lcreat("C:\\RO.KV3", 0), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    h = _lopen("C:\\RO.KV3", OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[8] = {};
    EXPECT_EQ(_lread(h, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "abc");
    _lclose(h);
}

TEST_F(Files, ReadWriteSeekAndSetLength) {
    HFILE h = _lcreat("C:\\DATA.BIN", 0);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_NE(host_mode(c + "/DATA.BIN") & S_IWUSR, 0u);
    ASSERT_EQ(_lwrite(h, "0123456789", 10), 10u);
    // The last argument is the origin: 2 the end, 1 the current position, 0 the start. With 10
    // bytes the calls land on 10, then 4, then 4 + 2 = 6, then 6 - 2 = 4.
    EXPECT_EQ(_llseek(h, 0, 2), 10);
    EXPECT_EQ(_llseek(h, 4, 0), 4);
    EXPECT_EQ(_llseek(h, 2, 1), 6);
    EXPECT_EQ(_llseek(h, -2, 1), 4);
    EXPECT_EQ(_lwrite(h, "", 0), 0u); // writing nothing cuts the file here
    EXPECT_EQ(host_size(c + "/DATA.BIN"), 4);
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    char buf[16] = {};
    EXPECT_EQ(_lread(h, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "0123");
    // At the end of the file a read gives 0, which is not an error.
    EXPECT_EQ(_lread(h, buf, sizeof buf), 0u);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(_lclose(h), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_INVALID_HANDLE);
    // Creating an existing file empties it.
    h = _lcreat("c:\\data.bin", 0);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    // The second create used lower case. Had it made a separate host file `data.bin`, this one
    // would still hold 4 bytes.
    EXPECT_EQ(host_size(c + "/DATA.BIN"), 0);
}

// A work file in memory answers the file calls as a file on the disk does, call for call.
// Beyond 2 GiB - 1 the 32-bit seek fails and leaves the file where it was; the 64-bit one goes there.
TEST_F(Files, SeeksBeyondTwoGiB) {
    HFILE h = _lcreat("C:\\BIG.BIN", 0);
    ASSERT_NE(h, HFILE_ERROR);
    ASSERT_EQ(_llseeki64(h, 3LL << 30, 0), 3LL << 30);
    ASSERT_EQ(_lwrite(h, "x", 1), 1u); // a sparse file of 3 GiB + 1
    EXPECT_EQ(_llseek(h, 0x7FFFFFF0, 0), 0x7FFFFFF0);
    EXPECT_EQ(_llseek(h, 0x20, 1), HFILE_ERROR);
    EXPECT_EQ(_llseeki64(h, 0, 1), 0x7FFFFFF0LL);
    EXPECT_EQ(_llseek(h, 0, 2), HFILE_ERROR);
    EXPECT_EQ(_llseeki64(h, 0, 1), 0x7FFFFFF0LL);
    EXPECT_EQ(_llseeki64(h, 0x20, 1), 0x80000010LL);
    EXPECT_EQ(_llseeki64(h, 0, 2), (3LL << 30) + 1);
    EXPECT_EQ(_llseeki64(h, -1, 1), 3LL << 30);
    char c = 0;
    EXPECT_EQ(_lread(h, &c, 1), 1u);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(_llseeki64(h, 5, 3), 5); // an unknown origin counts from the start, as _llseek's
    _lclose(h);
}

// A work file in memory answers the file calls as a file on the disk does, call for call.
TEST_F(Files, MemoryFileAnswersAsADiskFile) {
    KvPending memory;
    ASSERT_EQ(kv_pending_create_in_memory(&memory), 0u);
    HFILE disk = _lcreat("C:\\TWIN.BIN", 0);
    ASSERT_NE(disk, HFILE_ERROR);
    // Each handle runs the same script and records its results as text. The disk file is the
    // reference, so only agreement is checked and no expected values are listed.
    std::vector<std::string> seen[2];
    HFILE handles[2] = {memory.file, disk};
    for (int i = 0; i < 2; ++i) {
        HFILE h = handles[i];
        auto& out = seen[i];
        auto note = [&](long v) { out.push_back(std::to_string(v)); };
        char buf[32] = {};
        note(_lwrite(h, "0123456789", 10));
        note(_llseek(h, 0, 2));
        note(_llseek(h, 14, 0)); // beyond the end: writing there fills the gap with zeros
        note(_lwrite(h, "xy", 2));
        // The write of "xy" at 14 left the position at 16, so this asks for 16 - 20 = -4.
        note(_llseek(h, -20, 1)); // before the start
        note(_llseek(h, 3, 0));
        note(_lwrite(h, "", 0)); // writing nothing cuts the file here
        note(_llseek(h, 0, 2));
        note(_llseek(h, 0, 0));
        note(_lread(h, buf, sizeof buf));
        // The cut at position 3 left "012", and the earlier seek to the end should therefore have
        // noted 3.
        out.push_back(std::string(buf, 3));
        note(_lread(h, buf, sizeof buf));
        note(_llseek(h, 0, 0));
        note(_lwrite(h, "abcdef", 6));
        note(_llseek(h, 12, 0));
        // Six bytes were written and the position moved to 12, so "z" makes the file 13 bytes
        // long, with zeros at 6 to 11.
        note(_lwrite(h, "z", 1));
        note(_llseek(h, 0, 0));
        std::memset(buf, 0, sizeof buf);
        note(_lread(h, buf, sizeof buf));
        // The explicit length keeps the zeros of the gap in the string; a plain C string would
        // stop at the first of them.
        out.push_back(std::string(buf, 13));
        note(_llseek(h, 5, 3)); // an unknown origin counts from the start
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(_lclose(memory.file), 0);
    EXPECT_EQ(_lclose(memory.file), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_INVALID_HANDLE);
    _lclose(disk);
    // The other file calls do not take a memory file.
    ASSERT_EQ(kv_pending_create_in_memory(&memory), 0u);
    EXPECT_NE(_dos_setftime(memory.file, 0x21, 0), 0u);
    kv_pending_discard(&memory);
}

TEST_F(Files, OpenFailures) {
    // The host name is mixed case and the table asks for `C:\DIR`: the directory must be found in
    // any case and then refused as a directory, not reported as missing.
    make_dir(c + "/Dir");
    struct {
        const char* path;
        int mode;
        int err;
    } cases[] = {
        {"C:\\MISSING.TXT", OF_READ, DOSERR_FILE_NOT_FOUND},
        {"C:\\NODIR\\X.TXT", OF_READ, DOSERR_PATH_NOT_FOUND},
        {"C:\\DIR", OF_READ, DOSERR_ACCESS_DENIED},
        {"Q:\\X.TXT", OF_READ, DOSERR_INVALID_DRIVE},
        {"C:\\*.TXT", OF_READ, DOSERR_FILE_NOT_FOUND},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(_lopen(k.path, k.mode), HFILE_ERROR);
        EXPECT_EQ(_doserrno, k.err);
    }
    EXPECT_EQ(_lcreat("C:\\NODIR\\X.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(_lcreat("C:\\DIR", 0), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    // Handles the layer did not open are not touched.
    char b;
    // 0 and 1 are the host's standard input and output. Passing them through would read from the
    // terminal or close the test's own output.
    EXPECT_EQ(_lread(0, &b, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(1), HFILE_ERROR);
}

// The existence test searches: current directory, Windows directory, system directory, the program's
// directory, PATH.
TEST_F(Files, OpenFileSearchOrder) {
    // `config` becomes drive E so that the Windows directory below it has a DOS path to report.
    write_drives("[drives]\nC=" + c + "\nD=" + d + "\nE=" + config + "\n[options]\ncurrent=C\n");
    make_dir(c + "/Work");
    make_dir(c + "/Prog");
    make_dir(d + "/Bin");
    // Bin2 comes first in the DOS path but never holds the file, so the search has to go on to the
    // second entry.
    make_dir(d + "/Bin2");
    ::setenv("KV_PROGRAM", (c + "/Prog/korvan30").c_str(), 1);
    ::setenv("KV_DOS_PATH", "D:\\BIN2;D:\\BIN", 1);
    ASSERT_EQ(_chdir("C:\\WORK"), 0);
    char sys[100];
    ASSERT_GT(GetSystemDirectory(sys, sizeof sys), 0u);
    EXPECT_STREQ(sys, "E:\\windows\\SYSTEM");
    const std::string places[] = {c + "/Work", config + "/windows", config + "/windows/SYSTEM", c + "/Prog",
                                  d + "/Bin"};
    const char* dos[] = {"C:\\Work\\korvan30.inf", "E:\\windows\\korvan30.inf",
                         "E:\\windows\\SYSTEM\\korvan30.inf", "C:\\Prog\\korvan30.inf",
                         "D:\\Bin\\korvan30.inf"};
    // Present in places[i..4]: found in places[i].
    for (int i = 4; i >= 0; --i) {
        // The loop runs backwards and leaves earlier copies in place. At i = 2, for example,
        // copies exist in places 2, 3 and 4, and finding the one in 2 proves that it is searched
        // before the others.
        SCOPED_TRACE(i);
        make_file(places[i] + "/korvan30.inf");
        OFSTRUCT of;
        HFILE h = OpenFile("KORVAN30.INF", &of, OF_EXIST);
        ASSERT_NE(h, HFILE_ERROR);
        // The reported path carries the spelling of the names on the host, not the upper case of
        // the request.
        EXPECT_STREQ(of.szPathName, dos[i]);
        EXPECT_EQ(of.nErrCode, 0);
    }
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("NOWHERE.INF", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, DOSERR_FILE_NOT_FOUND);
    // A path with a directory is not searched for.
    EXPECT_EQ(OpenFile("C:\\KORVAN30.INF", &of, OF_EXIST), HFILE_ERROR);
    // A relative path with a directory starts from the current directory: from `C:\Work`,
    // `..\PROG` leads to `C:\Prog`.
    ASSERT_NE(OpenFile("..\\PROG\\KORVAN30.INF", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\Prog\\korvan30.inf");
}

TEST_F(Files, OpenFileOtherStyles) {
    OFSTRUCT of;
    // Parsing only fills in the full path. It returns 0 rather than an open handle, and the file
    // need not exist.
    EXPECT_EQ(OpenFile("c:\\New.txt", &of, OF_PARSE), 0);
    EXPECT_STREQ(of.szPathName, "C:\\New.txt");
    EXPECT_FALSE(host_exists(c + "/New.txt"));
    HFILE h = OpenFile("C:\\New.txt", &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, "x", 1), 1u);
    _lclose(h);
    h = OpenFile("C:\\NEW.TXT", &of, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    // OF_REOPEN takes the path the structure holds, not the one given.
    ASSERT_NE(OpenFile("C:\\NEW.TXT", &of, OF_EXIST), HFILE_ERROR);
    // `OTHER.TXT` was never created, so getting a handle at all shows that the stored path was
    // used.
    h = OpenFile("C:\\OTHER.TXT", &of, OF_REOPEN | OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\New.txt");
    _lclose(h);
    EXPECT_NE(OpenFile("C:\\NEW.TXT", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_FALSE(host_exists(c + "/New.txt"));
}

} // namespace

namespace {

class CreateNew : public KernelFixture {};

TEST_F(CreateNew, RefusesAnExistingFileAndLeavesItAlone) {
    make_file(c + "/~~toto", "keep");
    int h = -1;
    // The host file is in lower case. An exclusive create on the exact upper-case name would
    // succeed on a case-sensitive host, so the check must ignore case.
    EXPECT_EQ(_dos_creatnew("C:\\~~TOTO", 0, &h), static_cast<unsigned>(DOSERR_FILE_EXISTS));
    EXPECT_EQ(host_mode(c + "/~~toto") & 0600, 0600u);
    std::ifstream in(c + "/~~toto");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "keep");
    // Success is 0, and the handle comes back through the last argument.
    ASSERT_EQ(_dos_creatnew("C:\\NEW.DAT", 0, &h), 0u);
    EXPECT_EQ(_lwrite(h, "x", 1), 1u);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_TRUE(host_exists(c + "/NEW.DAT"));
}

TEST_F(CreateNew, DanglingLinkIsNotFollowed) {
    // The link's target does not exist, so a create that followed the link would make a file on
    // drive D. The last check looks for that file.
    ASSERT_EQ(::symlink((d + "/outside").c_str(), (c + "/link").c_str()), 0);
    EXPECT_EQ(_lcreat("C:\\LINK", 0), HFILE_ERROR);
    EXPECT_EQ(_doserrno, DOSERR_ACCESS_DENIED);
    int h;
    EXPECT_NE(_dos_creatnew("C:\\LINK", 0, &h), 0u);
    EXPECT_FALSE(host_exists(d + "/outside"));
}

} // namespace
