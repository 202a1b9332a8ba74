// DlgDirList / DlgDirSelect on a fixture directory mapped as a drive.
#include "test_support.h"
#include "platform/testing/drive_map.h"
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
using kvtest::UserTest;

// Does nothing but accept the initial focus. The tests fill the list themselves by calling the
// directory functions, so the dialog is just a holder for the controls.
BOOL DIRDLGPROC(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

// Maps drive D: to a fixture directory whose entries each stand for one rule of the listing:
// letter case, a missing extension, a hidden file, a read-only file and subdirectories.
class DirListTest : public UserTest {
  protected:
    std::unique_ptr<DriveMap> drives;
    fs::path root; // drive D:
    void SetUp() override {
        // The map is made before the base SetUp and released after the base TearDown, so the base
        // fixture works within the mapping from start to end.
        drives = std::make_unique<DriveMap>("D");
        root = drives->drive('D');
        fs::create_directories(root / "DOCS");
        fs::create_directories(root / "Sub Dir");
        std::ofstream(root / "README.TXT") << "x";
        // A lower-case name, to show that the pattern *.TXT ignores case.
        std::ofstream(root / "notes.txt") << "y";
        std::ofstream(root / "DATA.DAT") << "z";
        // Has no dot, yet *.* has to match it.
        std::ofstream(root / "NOEXT") << "w";
        // The leading dot makes it a hidden file, so it is listed when DDL_HIDDEN is asked for and
        // left out otherwise.
        std::ofstream(root / ".hidden.txt") << "h";
        std::ofstream(root / "DOCS" / "LETTER.TXT") << "l";
        // Without write permission the file counts as read-only; the case that expects it passes
        // DDL_READONLY.
        chmod((root / "DATA.DAT").c_str(), 0444);
        UserTest::SetUp();
    }
    void TearDown() override {
        UserTest::TearDown();
        drives.reset();
    }
    // Copies the list box out line by line. LB_GETTEXT is given no buffer size, so b has to be
    // large enough for the longest file name plus brackets.
    std::vector<std::string> lines(HWND list) {
        std::vector<std::string> v;
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char b[300];
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
            v.push_back(b);
        }
        return v;
    }
};

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(DirListTest, ListsFilesDirectoriesAndDrives) {
    // GetDriveType counts drives from 0, so 3 is D: here, whereas _getdrive and _chdrive further
    // down count from 1.
    if (GetDriveType(3) != DRIVE_FIXED && GetDriveType(3) != DRIVE_REMOVABLE &&
        GetDriveType(3) != DRIVE_REMOTE)
        GTEST_SKIP() << "the drive map override is not available";
    HWND dlg = CreateDialog(kvtest::test_instance(), MAKEINTRESOURCE(100), nullptr, DIRDLGPROC);
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, 107);
    struct Case {
        const char* request;
        UINT attrs;
        // Neither is the full content: other lines may appear without failing the case.
        std::vector<std::string> present, absent;
        std::string left; // what the path text reads afterwards
    };
    // The directory part of a request is used up and the pattern stays behind, so D:\*.TXT leaves
    // *.TXT. A request that names just a directory, as D:\DOCS does, lists all of it and leaves
    // *.*. DDL_EXCLUSIVE drops the ordinary files, which would otherwise come along with
    // directories and drives.
    const Case cases[] = {
        {"D:\\*.TXT",
         DDL_READWRITE,
         {"README.TXT", "notes.txt"},
         {"DATA.DAT", "[DOCS]", "[-d-]", ".hidden.txt"},
         "*.TXT"},
        {"D:\\*.*", DDL_READWRITE | DDL_READONLY, {"DATA.DAT", "NOEXT"}, {"[DOCS]"}, "*.*"},
        {"D:\\*.TXT", DDL_READWRITE | DDL_HIDDEN, {".hidden.txt"}, {}, "*.TXT"},
        {"D:\\*.*",
         DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE,
         {"[DOCS]", "[Sub Dir]", "[-d-]"},
         {"README.TXT", "[.]"},
         "*.*"},
        {"D:\\DOCS", DDL_DIRECTORY | DDL_READWRITE, {"LETTER.TXT", "[..]"}, {"README.TXT"}, "*.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // DlgDirList writes the remaining pattern back into its argument, so it needs a writable
        // copy and not the literal.
        char request[80];
        std::strcpy(request, c.request);
        ASSERT_TRUE(DlgDirList(dlg, request, 107, 0, c.attrs));
        EXPECT_EQ(std::string(request), c.left);
        auto v = lines(list);
        for (auto& p : c.present)
            EXPECT_TRUE(has(v, p)) << p;
        for (auto& a : c.absent)
            EXPECT_FALSE(has(v, a)) << a;
    }
    // The static shows the current directory; the directory part became current.
    char request[80] = "D:\\DOCS\\*.*";
    // Control 110 serves as the path display here; the 0 passed in the loop above means that there
    // is none.
    ASSERT_TRUE(DlgDirList(dlg, request, 107, 110, DDL_DIRECTORY | DDL_DRIVES));
    char shown[100];
    GetDlgItemText(dlg, 110, shown, sizeof shown);
    EXPECT_STREQ(shown, "D:\\DOCS");
    char bad[80] = "Q:\\*.*";
    // Q: is not mapped, so there is no directory to change to and the call must report failure.
    EXPECT_FALSE(DlgDirList(dlg, bad, 107, 0, DDL_READWRITE));
}

TEST_F(DirListTest, DirSelectResolvesEntries) {
    HWND dlg = CreateDialog(kvtest::test_instance(), MAKEINTRESOURCE(100), nullptr, DIRDLGPROC);
    HWND list = GetDlgItem(dlg, 107);
    // One list line with the path it should turn into. Directories lose their brackets and gain a
    // backslash, drives become a letter and a colon, and files stay as they are.
    struct Case {
        const char* line;
        const char* out;
        BOOL dir;
    };
    const Case cases[] = {{"[..]", "..\\", TRUE},
                          {"[DOCS]", "DOCS\\", TRUE},
                          {"[-c-]", "c:", TRUE},
                          {"README.TXT", "README.TXT", FALSE}};
    for (auto& c : cases) {
        // The list holds just the line under test, so index 0 is that line whatever the sorting
        // does.
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.line));
        SendMessage(list, LB_SETCURSEL, 0, 0);
        char out[80];
        // The result tells a directory or drive from a file. It comes from the text of the line:
        // C: is not mapped in this fixture, and [-c-] still gives c:.
        EXPECT_EQ(DlgDirSelect(dlg, out, 107), c.dir) << c.line;
        EXPECT_STREQ(out, c.out);
    }
}

// A listing that cannot change to its directory changes nothing: the current drive and every
// drive's directory stay, and the list keeps its lines.
class DirListDrivesTest : public UserTest {
  protected:
    std::unique_ptr<DriveMap> drives;
    void SetUp() override {
        // Two drives are needed, so that a failed request can aim at a drive other than the
        // current one.
        drives = std::make_unique<DriveMap>("CD");
        fs::create_directories(fs::path(drives->drive('C')) / "DATA");
        fs::create_directories(fs::path(drives->drive('D')) / "X");
        std::ofstream(fs::path(drives->drive('C')) / "DATA" / "FILE.TXT") << "x";
        UserTest::SetUp();
    }
    void TearDown() override {
        UserTest::TearDown();
        drives.reset();
    }
};

TEST_F(DirListDrivesTest, FailedChangeLeavesDriveAndLists) {
    HWND dlg = CreateDialog(kvtest::test_instance(), MAKEINTRESOURCE(100), nullptr, DIRDLGPROC);
    ASSERT_NE(dlg, nullptr);
    // Gives D: a directory of its own to lose. The listing below then makes C:\DATA current, so
    // both drives have a known state before the failures.
    ASSERT_EQ(_chdir("D:\\X"), 0);
    char start[80] = "C:\\DATA\\*.*";
    ASSERT_TRUE(DlgDirList(dlg, start, 107, 110, DDL_READWRITE));
    // _getdrive counts from 1, so 3 is C:.
    ASSERT_EQ(_getdrive(), 3);
    // Both aim at D: while C: is current. The first fails at the root; the second gets through an
    // existing directory before it fails, where a step-by-step change could leave D: moved.
    const char* const failing[] = {"D:\\NOWHERE\\*.*", "D:\\X\\NOWHERE\\*.TXT"};
    for (const char* request : failing) {
        SCOPED_TRACE(request);
        char text[80];
        std::strcpy(text, request);
        EXPECT_FALSE(DlgDirList(dlg, text, 107, 110, DDL_READWRITE));
        EXPECT_EQ(_getdrive(), 3);
        char cwd[100];
        ASSERT_NE(_getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_STREQ(cwd, "C:\\DATA");
        char shown[100];
        GetDlgItemText(dlg, 110, shown, sizeof shown);
        EXPECT_STREQ(shown, "C:\\DATA");
        // FILE.TXT from the successful listing is still there: the list must not be emptied before
        // the change of directory is known to work.
        EXPECT_EQ(SendDlgItemMessage(dlg, 107, LB_GETCOUNT, 0, 0), 1);
    }
    // Switching drives waits until after the loop, because the checks in it rely on C: being
    // current. _getcwd then shows the directory remembered for D:.
    ASSERT_EQ(_chdrive(4), 0);
    char cwd[100];
    ASSERT_NE(_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "D:\\X"); // D:'s own directory did not move either
}

} // namespace
