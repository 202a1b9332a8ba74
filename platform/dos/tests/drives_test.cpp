/*
 * Checks the drive layer through the DOS and Windows calls a program would make: which drives a
 * map yields, the current drive and each drive's own directory, and the free space reported. The
 * fixture supplies host directories for C: and D: and a configuration directory whose drives.ini
 * is the map. The state behind the calls is one for the whole process and is loaded on first use,
 * so a test that changes the map itself resets the layer before it asks again. The table at the
 * end passes mount facts straight to classify_mount and needs no drive map.
 */
#include "dos/state.h"
#include "dos_fixture.h"
#include "win/dos.h"
#include "platform/testing/mounts.h"

#include <fstream>

namespace {

class Drives : public DosFixture {};

TEST_F(Drives, MapFromDrivesIni) {
    make_dir(root + "/a");
    make_dir(root + "/n");
    // C names no type, so its type is found from the mount: the DRIVE_FIXED expected below holds
    // only while the fixture's directory lies on a local, non-removable file system.
    write_drives("; a comment\n[Drives]\nA=" + root + "/a, removable\nc=" + c + "\nN=" + root +
                 "/n , remote\nD=" + d + ",fixed\nX=relative/path\n[options]\ncurrent=d\n");
    struct {
        // GetDriveType counts from 0, so N: is 13 here; the _dos_ and _chdrive calls below count
        // from 1 and call it 14.
        int index; // 0 = A
        UINT type;
    } cases[] = {
        {0, DRIVE_REMOVABLE},    {1, DRIVE_NO_ROOT_DIR}, {2, DRIVE_FIXED},
        {3, DRIVE_FIXED},        {13, DRIVE_REMOTE},     {23, DRIVE_NO_ROOT_DIR}, // X: is not absolute
        {25, DRIVE_NO_ROOT_DIR},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.index);
        EXPECT_EQ(GetDriveType(k.index), k.type);
    }
    EXPECT_EQ(_getdrive(), 4);
    unsigned n = 0;
    // n receives the highest mapped drive number, not a count: four drives are mapped, yet the
    // answer is 14.
    _dos_setdrive(3, &n);
    EXPECT_EQ(n, 14u); // up to N:
    EXPECT_EQ(_getdrive(), 3);
    _dos_setdrive(2, &n); // B: is not there: the current drive stays
    EXPECT_EQ(_getdrive(), 3);
    // _dos_setdrive returns nothing, so its refusal shows only in _getdrive; _chdrive reports the
    // same refusal by -1 and _doserrno.
    EXPECT_EQ(_chdrive(2), -1);
    EXPECT_EQ(_doserrno, DOSERR_INVALID_DRIVE);
    // One diskette drive (A:).
    EXPECT_EQ(_bios_equiplist() & 1u, 1u);
    // Bits 6 and 7 hold the number of diskette drives less one, so 0 means one drive once bit 0 is
    // set.
    EXPECT_EQ((_bios_equiplist() >> 6) & 3u, 0u);
}

TEST_F(Drives, DefaultMapIsHomeAndRoot) {
    ::unlink((config + "/drives.ini").c_str());
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string old_home = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", c.c_str(), 1);
    // Must follow both the unlink and the setenv, or the map loaded earlier could still answer.
    kv::reset_platform();
    std::string host;
    EXPECT_EQ(GetDriveType(2), static_cast<UINT>(DRIVE_FIXED));
    // Only the presence of Z: is checked, since its type depends on what the host's root is
    // mounted from.
    EXPECT_NE(GetDriveType(25), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveType(3), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    make_file(c + "/home.txt");
    unsigned a;
    EXPECT_EQ(_dos_getfileattr("C:\\HOME.TXT", &a), 0u);
    std::string z = "Z:" + c;
    for (char& ch : z)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(_dos_getfileattr((z + "\\HOME.TXT").c_str(), &a), 0u);
    EXPECT_EQ(_bios_equiplist(), 0u);
    ::setenv("HOME", old_home.c_str(), 1);
}

TEST_F(Drives, EachDriveKeepsItsCurrentDirectory) {
    make_dir(c + "/One");
    make_dir(d + "/Two");
    // ONE finds the host's One, and the directory is kept in the host's spelling, which is what
    // _getdcwd returns below.
    ASSERT_EQ(_chdir("C:\\ONE"), 0);
    ASSERT_EQ(_chdir("D:\\TWO"), 0);
    EXPECT_EQ(_getdrive(), 3); // changing D:'s directory does not select D:
    char buf[100];
    EXPECT_STREQ(_getdcwd(3, buf, sizeof buf), "C:\\One");
    EXPECT_STREQ(_getdcwd(4, buf, sizeof buf), "D:\\Two");
    EXPECT_STREQ(_getdcwd(0, buf, sizeof buf), "C:\\One");
    unsigned n;
    _dos_setdrive(4, &n);
    EXPECT_STREQ(_getcwd(buf, sizeof buf), "D:\\Two");
    EXPECT_EQ(_getdcwd(9, buf, sizeof buf), nullptr);
}

// The one reset of the DOS layer: the map is read again and nothing of the old state survives, neither
// the current drive and directories nor a search left open.
TEST_F(Drives, ResetForgetsAllDosState) {
    make_dir(c + "/One");
    make_file(c + "/a.txt");
    make_file(c + "/b.txt");
    ASSERT_EQ(_chdir("C:\\ONE"), 0);
    unsigned n;
    _dos_setdrive(4, &n);
    find_t f{};
    ASSERT_EQ(_dos_findfirst("C:\\*.TXT", _A_NORMAL, &f), 0u);
    ASSERT_STREQ(f.name, "a.txt"); // b.txt is still to come

    make_dir(root + "/e");
    std::ofstream(config + "/drives.ini") << "[drives]\nC=" << c << "\nE=" << root << "/e\n[options]\ncurrent=E\n";
    kv::dos::reset();

    EXPECT_EQ(_getdrive(), 5);
    EXPECT_EQ(GetDriveType(3), static_cast<UINT>(DRIVE_NO_ROOT_DIR)); // D: is gone
    char buf[100];
    // C: has the same host directory in both maps, yet it is back at its root: current directories
    // do not outlive the reset.
    EXPECT_STREQ(_getdcwd(3, buf, sizeof buf), "C:\\");
    EXPECT_EQ(_dos_findnext(&f), static_cast<unsigned>(DOSERR_NO_MORE_FILES));
}

TEST_F(Drives, FreeSpace) {
    diskfree_t df{};
    EXPECT_EQ(_dos_getdiskfree(17, &df), static_cast<unsigned>(DOSERR_INVALID_DRIVE));
    EXPECT_EQ(_dos_getdiskfree(27, &df), static_cast<unsigned>(DOSERR_INVALID_DRIVE));
    ASSERT_EQ(_dos_getdiskfree(3, &df), 0u);
    // Widened before multiplying, since the product may not fit in 32 bits. The limit checked next
    // keeps it within a signed 32-bit long.
    unsigned long long free_bytes =
        static_cast<unsigned long long>(df.avail_clusters) * df.sectors_per_cluster * df.bytes_per_sector;
    EXPECT_LE(free_bytes, 0x7FFFFFFFull);
    EXPECT_GE(df.total_clusters, df.avail_clusters);
    EXPECT_EQ(df.bytes_per_sector, 512u);
    diskfree_t cur{};
    ASSERT_EQ(_dos_getdiskfree(0, &cur), 0u); // the current drive, C:
    EXPECT_EQ(cur.sectors_per_cluster, df.sectors_per_cluster);
}

// A drive is not one file system here: the free space is that of the file system that holds the
// drive's current directory, where the output goes.
TEST_F(Drives, FreeSpaceIsThatOfTheCurrentDirectorysFileSystem) {
    make_dir(c + "/small");
    TmpfsMount small(c + "/small", "600k");
    if (!small.mounted()) GTEST_SKIP() << "mounting needs root";
    auto free_bytes = [](unsigned drive) {
        diskfree_t df{};
        EXPECT_EQ(_dos_getdiskfree(drive, &df), 0u);
        return static_cast<unsigned long long>(df.avail_clusters) * df.sectors_per_cluster * df.bytes_per_sector;
    };
    ASSERT_EQ(_chdir("C:\\"), 0);
    unsigned long long at_root = free_bytes(3);
    ASSERT_EQ(_chdir("C:\\SMALL"), 0);
    EXPECT_LE(free_bytes(3), 600ull * 1024);
    EXPECT_LE(free_bytes(0), 600ull * 1024);
    ASSERT_EQ(_chdrive(4), 0); // another drive current: C: still answers for its own directory
    EXPECT_LE(free_bytes(3), 600ull * 1024);
    ASSERT_EQ(_chdrive(3), 0);
    ASSERT_EQ(_chdir("C:\\"), 0);
    // Compares only the side of the 600k limit, because other processes may change the free space
    // between the two readings.
    EXPECT_EQ(free_bytes(3) > 600ull * 1024, at_root > 600ull * 1024);
}

} // namespace

namespace {

// The rows show which fact decides. Both FUSE rows carry 0x65735546, so only the type name
// separates remote sshfs from fixed ntfs-3g; with both strings empty, 0x6969 alone must give
// remote. A vfat stick under /media is removable by its mount point, while the one at /mnt/usb
// needs the device flag.
TEST(DriveTypes, FromTheMount) {
    struct {
        const char* point;
        const char* fstype;
        long f_type;
        bool removable;
        int type;
    } cases[] = {
        {"/", "ext4", 0xEF53, false, DRIVE_FIXED},
        {"/home", "btrfs", 0x9123683E, false, DRIVE_FIXED},
        {"/mnt/share", "nfs4", 0x6969, false, DRIVE_REMOTE},
        {"/mnt/share", "cifs", static_cast<long>(0xFF534D42), false, DRIVE_REMOTE},
        {"/mnt/smb", "smb3", static_cast<long>(0xFE534D42), false, DRIVE_REMOTE},
        {"/mnt/box", "fuse.sshfs", 0x65735546, false, DRIVE_REMOTE},
        {"/mnt/local", "fuse.ntfs-3g", 0x65735546, false, DRIVE_FIXED},
        {"/mnt/v9", "9p", 0x01021997, false, DRIVE_REMOTE},
        {"", "", 0x6969, false, DRIVE_REMOTE}, // statfs alone
        {"/media/user/STICK", "vfat", 0x4d44, false, DRIVE_REMOVABLE},
        {"/run/media/user/CARD", "exfat", 0x2011BAB0, false, DRIVE_REMOVABLE},
        {"/mnt/usb", "vfat", 0x4d44, true, DRIVE_REMOVABLE},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + k.fstype);
        EXPECT_EQ(kv::dos::classify_mount(k.point, k.fstype, k.f_type, k.removable), k.type);
    }
}

} // namespace
