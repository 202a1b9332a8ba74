// Writability probe, directory change and the temporary-drive search.
#include "selection/drives.h"
#include "engine/file_ops.h"
#include "engine/settings_record.h"
#include "fixture.h"
#include "platform/testing/mounts.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "engine/program_records.h"
#include "win/host_files.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using fixture::Drives;
namespace fs = std::filesystem;

std::string current_dir() {
    char buf[260];
    return _getcwd(buf, sizeof buf) ? buf : "";
}

TEST(ProbeWritable, ByDriveType) {
    Drives d({{'C', "fixed"}, {'D', "removable"}, {'E', "remote"}});
    fixture::capture();
    EXPECT_EQ(probe_writable(3, DRIVE_FIXED, FALSE), 1);
    EXPECT_EQ(_getdrive(), 4);
    EXPECT_EQ(probe_writable(2, DRIVE_FIXED, FALSE), 1);
    EXPECT_FALSE(fs::exists(d.drive('C') / "~~toto")); // the test file is gone again
    EXPECT_EQ(probe_writable(3, DRIVE_REMOVABLE, FALSE), 1);
    EXPECT_FALSE(fs::exists(d.drive('D') / "~~toto")); // the test file is gone again
    EXPECT_EQ(probe_writable(4, DRIVE_REMOTE, FALSE), 0);
    EXPECT_EQ(_getdrive(), 5);
    EXPECT_EQ(probe_writable(4, DRIVE_REMOTE, TRUE), 1);
    EXPECT_EQ(probe_writable(5, 0, TRUE), 0);
    EXPECT_EQ(probe_writable(5, 1, TRUE), 0);
    EXPECT_EQ(_getdrive(), 5); // no drive: the current drive stays
}

// The probe leaves the tested directory as it was on every drive type: no test file is made where the
// system tells (a fixed drive) and the test file of the others is unnamed, so the directory's
// modification time stays and a killed run can leave no "~~toto" behind. The named form (a file
// system without unnamed files) removes its file again.
TEST(ProbeWritable, LeavesTheDirectoryAsItWas) {
    Drives d({{'C', "fixed"}, {'D', "removable"}, {'E', "remote"}});
    struct Case {
        int drive;
        UINT type;
        bool unnamed;
    } cases[] = {{2, DRIVE_FIXED, true},  {3, DRIVE_REMOVABLE, true},  {4, DRIVE_REMOTE, true},
                 {2, DRIVE_FIXED, false}, {3, DRIVE_REMOVABLE, false}, {4, DRIVE_REMOTE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drive) + (c.unnamed ? " unnamed" : " named"));
        fs::path dir = d.drive((char)('A' + c.drive));
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
        kv_pending_allow_unnamed(c.unnamed);
        EXPECT_EQ(probe_writable(c.drive, c.type, TRUE), 1);
        kv_pending_allow_unnamed(true);
        EXPECT_TRUE(fs::is_empty(dir));
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        if (c.unnamed || c.type == DRIVE_FIXED) {
            EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
        }
    }
}

TEST(ProbeWritable, ExistingTestFileIsKept) {
    Drives d({{'C', "fixed"}, {'D', "removable"}});
    Drives::write(d.drive('D') / "~~toto", "keep me");
    EXPECT_EQ(probe_writable(3, DRIVE_REMOVABLE, FALSE), 1);
    std::ifstream in(d.drive('D') / "~~toto");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");
}

// A directory that takes no new files is unusable on every drive type, also when a "~~toto" that
// opens is there already.
TEST(ProbeWritable, TestsTheDirectoryOnEveryDriveType) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    Drives d({{'C', "fixed"}, {'D', "removable"}, {'E', "remote"}});
    for (char letter : {'C', 'D', 'E'}) {
        fs::create_directories(d.drive(letter) / "RO");
        Drives::write(d.drive(letter) / "RO" / "~~toto", "theirs");
        chmod((d.drive(letter) / "RO").c_str(), 0555);
    }
    ASSERT_EQ(change_directory("C:\\RO"), 0);
    ASSERT_EQ(change_directory("D:\\RO"), 0);
    ASSERT_EQ(change_directory("E:\\RO"), 0);
    EXPECT_EQ(probe_writable(2, DRIVE_FIXED, TRUE), 0);
    EXPECT_EQ(probe_writable(3, DRIVE_REMOVABLE, TRUE), 0);
    EXPECT_EQ(probe_writable(4, DRIVE_REMOTE, TRUE), 0);
    for (char letter : {'C', 'D', 'E'})
        chmod((d.drive(letter) / "RO").c_str(), 0755);
}

// A read-only mount under a fixed drive (Z:\USR with Z: = /, say) is unusable; root is refused there
// too, so this runs as root.
TEST(ProbeWritable, ReadOnlyMountOnAFixedDrive) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount";
    Drives d({{'C', "fixed"}, {'D', "fixed"}});
    fs::path ro = d.drive('D') / "USR";
    fs::create_directories(ro);
    TmpfsMount usr(ro.string(), "1m");
    if (!usr.mounted()) GTEST_SKIP() << "tmpfs mount failed";
    Drives::write(ro / "~~toto", "theirs"); // opens for reading, proves nothing
    ASSERT_TRUE(usr.remount_read_only());
    int in_usr = change_directory("D:\\USR");
    int fixed = probe_writable(3, DRIVE_FIXED, TRUE);
    int removable = probe_writable(3, DRIVE_REMOVABLE, TRUE);
    change_directory("D:\\");
    EXPECT_EQ(in_usr, 0);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(removable, 0);
}

// An existing "~~toto" is kept; the test file then takes the next free name, and goes again.
TEST(ProbeWritable, ExistingTestFileIsNoProof) {
    Drives d({{'C', "fixed"}, {'D', "fixed"}});
    Drives::write(d.drive('D') / "~~toto", "keep me");
    Drives::write(d.drive('D') / "~~toto.1", "keep me too");
    EXPECT_EQ(probe_writable(3, DRIVE_FIXED, FALSE), 1);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(d.drive('D')))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"~~toto", "~~toto.1"}));
}

TEST(ProbeWritable, WriteProtectedDiskette) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    Drives d({{'C', "fixed"}, {'D', "removable"}});
    chmod(d.drive('D').c_str(), 0555);
    EXPECT_EQ(probe_writable(3, DRIVE_REMOVABLE, FALSE), 0);
    chmod(d.drive('D').c_str(), 0755);
}

TEST(ChangeDirectory, DriveAndDirectory) {
    Drives d({{'C', "fixed"}, {'D', "fixed"}});
    fs::create_directories(d.drive('D') / "OUT" / "SUB");
    EXPECT_EQ(change_directory("D:\\OUT\\SUB\\"), 0);
    EXPECT_EQ(_getdrive(), 4);
    EXPECT_EQ(current_dir(), "D:\\OUT\\SUB");
    EXPECT_EQ(change_directory("C:\\"), 0);
    EXPECT_EQ(current_dir(), "C:\\");
    EXPECT_EQ(change_directory("d:\\"), 0);
    EXPECT_EQ(current_dir(), "D:\\");
    EXPECT_NE(change_directory("D:\\MISSING"), 0);
    // Too long for the directory buffer: refused, although the part that fits names a directory.
    EXPECT_EQ(change_directory("C:\\"), 0);
    std::string fits(OFS_MAXPATHNAME - 1 - 7, 'X'); // D:\OUT\ and this: the most the buffer holds
    fs::create_directories(d.drive('D') / "OUT" / fits);
    EXPECT_NE(change_directory(("D:\\OUT\\" + fits + "YYYY").c_str()), 0);
    EXPECT_EQ(current_dir(), "C:\\");
}

// A change that fails changes nothing: neither the current drive nor any drive's directory.
TEST(ChangeDirectory, FailedChangeKeepsDriveAndDirectory) {
    Drives d({{'C', "fixed"}, {'D', "fixed"}});
    fs::create_directories(d.drive('C') / "DATA");
    fs::create_directories(d.drive('D') / "X");
    ASSERT_EQ(change_directory("D:\\X"), 0);
    ASSERT_EQ(change_directory("C:\\DATA"), 0);
    const char* const failing[] = {"D:\\NOWHERE", "D:\\NOWHERE\\", "d:NOWHERE", "Q:\\"};
    for (const char* path : failing) {
        SCOPED_TRACE(path);
        EXPECT_NE(change_directory(path), 0);
        EXPECT_EQ(_getdrive(), 3);
        EXPECT_EQ(current_dir(), "C:\\DATA");
    }
    ASSERT_EQ(change_directory("D:\\X"), 0);
    EXPECT_EQ(current_dir(), "D:\\X");
}

// Free space by drive, instead of the host's.
std::map<int, LONG>& fake_free() {
    static std::map<int, LONG> m;
    return m;
}
long long fake_free_space(int drive) {
    auto it = fake_free().find(drive);
    return it == fake_free().end() ? -1 : it->second;
}

struct TempCase {
    LONG selection;
    std::map<int, LONG> free;
    int first_drive;
    LONG first_free;
    int second_drive;
    LONG second_free;
};
void PrintTo(const TempCase& c, std::ostream* os) {
    *os << "selection " << c.selection << ", first " << c.first_drive << ", second " << c.second_drive;
}

class ScanTempDrives : public ::testing::TestWithParam<TempCase> {};

const LONG MB = 1024 * 1024;

TEST_P(ScanTempDrives, ChoosesByTheThreeTimesRule) {
    Drives d({{'D', "fixed"}, {'C', "fixed"}, {'E', "remote"}});
    fixture::capture();
    g_settings = SettingsRecord{};
    fake_free() = GetParam().free;
    g_free_space_query = fake_free_space;
    g_selection.total = GetParam().selection;
    TempDriveRecord r{7, 8, 123, 456};
    unsigned before;
    _dos_getdrive(&before);
    scan_temp_drives(&r);
    unsigned after;
    _dos_getdrive(&after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(r.first_drive, GetParam().first_drive);
    EXPECT_EQ(r.first_free, GetParam().first_free);
    EXPECT_EQ(r.second_drive, GetParam().second_drive);
    EXPECT_EQ(r.second_free, GetParam().second_free);
    EXPECT_TRUE(fixture::shown().empty());
    g_free_space_query = free_space_bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ScanTempDrives,
    ::testing::Values(
        // C: already has more than three times the selection: the search stops there. The second
        // drive is what was first before (7 in the record given).
        TempCase{10 * MB, {{3, 100 * MB}, {4, 300 * MB}, {5, 900 * MB}}, 3, 100 * MB, 7, 0},
        // 40 MB: C: is too small, D: takes over and C: becomes the second drive.
        TempCase{40 * MB, {{3, 100 * MB}, {4, 300 * MB}, {5, 900 * MB}}, 4, 300 * MB, 3, 100 * MB},
        // Nobody has three times the selection: the most free space wins; the remote drive is not used.
        TempCase{200 * MB, {{3, 100 * MB}, {4, 300 * MB}, {5, 900 * MB}}, 4, 300 * MB, 3, 100 * MB},
        // Ties keep the earlier drive.
        TempCase{200 * MB, {{3, 300 * MB}, {4, 300 * MB}}, 3, 300 * MB, 7, 0},
        // A selection beyond 715 MB must not wrap round into "three times fits".
        TempCase{800 * MB, {{3, 100 * MB}, {4, 300 * MB}}, 4, 300 * MB, 3, 100 * MB}));

TEST(ScanTempDrivesRemote, UsedWhenAllowed) {
    Drives d({{'C', "fixed"}, {'D', "remote"}});
    fixture::capture();
    g_settings = SettingsRecord{};
    g_settings.UND = 1;
    fake_free() = {{3, 10 * MB}, {4, 50 * MB}};
    g_free_space_query = fake_free_space;
    g_selection.total = 5 * MB;
    TempDriveRecord r{};
    scan_temp_drives(&r);
    EXPECT_EQ(r.first_drive, 4);
    EXPECT_EQ(r.second_drive, 3);
    g_free_space_query = free_space_bytes;
}

TEST(ScanTempDrivesFailure, FreeSpaceUnknownEndsTheSearch) {
    Drives d({{'C', "fixed"}, {'D', "fixed"}, {'E', "fixed"}});
    fixture::capture();
    g_settings = SettingsRecord{};
    fake_free() = {{3, 10 * MB}, {5, 50 * MB}}; // D: cannot be queried
    g_free_space_query = fake_free_space;
    g_selection.total = 5 * MB;
    TempDriveRecord r{};
    unsigned before;
    _dos_getdrive(&before);
    scan_temp_drives(&r);
    unsigned after;
    _dos_getdrive(&after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(r.first_drive, 3);
    EXPECT_EQ(r.first_free, 10 * MB);
    ASSERT_EQ(fixture::shown().size(), 1u);
    EXPECT_EQ(fixture::shown()[0], "message 28 !");
    g_free_space_query = free_space_bytes;
}

TEST(ScanTempDrivesHost, RealFreeSpace) {
    // Through the engine's free_space: the fixture drives lie on the host's temporary file system.
    Drives d({{'C', "fixed"}});
    fixture::capture();
    g_selection.total = 0;
    TempDriveRecord r{};
    scan_temp_drives(&r);
    EXPECT_EQ(r.first_drive, 3);
    EXPECT_GT(r.first_free, 0);
}

} // namespace
