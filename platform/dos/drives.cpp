// The drive map, drive types, current drive and directories, free space.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Presents host directories as lettered DOS drives and answers the DOS and Windows calls about
// them from one shared table, g_state. The table is filled from an ini file on the first call to
// state(), or from built-in defaults when the ini maps nothing. Drive numbers are 1-based here (1
// is A), apart from the table index and the argument of GetDriveType. drive() turns a number into
// a table entry, and fail() records an error code in _doserrno. A drive's type is worked out from
// the host's mounts when first asked for, then kept in its entry.
int _doserrno = 0;

namespace kv::dos {

namespace {

State g_state;

// Also strips '\r', so an ini file with CRLF line ends parses the same. A blank string comes back
// empty.
std::string trim(std::string s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// ASCII only and independent of the locale; other bytes pass through unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c += 32;
    return s;
}

// An unset or relative HOME gives "/", so the result is an absolute path in either case.
std::string home_dir() {
    const char* h = std::getenv("HOME");
    return (h && *h == '/') ? std::string(h) : std::string("/");
}

// Expands a leading '~' and drops trailing slashes, "/srv/dos//" becoming "/srv/dos". The size
// test keeps a lone "/" from shrinking to nothing.
std::string normal_root(std::string r) {
    if (!r.empty() && r[0] == '~') r = home_dir() + r.substr(1);
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r;
}

// drives.ini: section [drives], lines "C=/host/dir" with an optional ", fixed|removable|remote";
// section [options] "current=D" picks the start drive.
void load() {
    State& s = g_state;
    s = State{};
    // Set before the work below, so a call to state() made during loading gets the partly filled
    // table instead of starting load() again.
    s.loaded = true;
    int start = 0;
    std::ifstream in(kv::drives_ini_path());
    bool any = false;
    if (in) {
        std::string line, section;
        while (std::getline(in, line)) {
            line = trim(line);
            if (line.empty() || line[0] == ';' || line[0] == '#') continue;
            if (line[0] == '[') {
                size_t e = line.find(']');
                // Without a closing ']' the rest of the line is the name. For "[drives]" e is 7,
                // so six characters are taken from index 1.
                section = lower(trim(line.substr(1, e == std::string::npos ? std::string::npos : e - 1)));
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = lower(trim(line.substr(0, eq)));
            std::string value = trim(line.substr(eq + 1));
            if (section == "options" && key == "current" && !value.empty()) {
                // Clearing bit 0x20 upper-cases a letter: 'd' becomes 'D' and start becomes 4.
                // Zero is left to mean that no drive was chosen.
                char l = static_cast<char>(value[0] & ~0x20);
                if (l >= 'A' && l <= 'Z') start = l - 'A' + 1;
                continue;
            }
            if (section != "drives" || key.size() != 1 || key[0] < 'a' || key[0] > 'z') continue;
            Drive& d = s.drives[key[0] - 'a'];
            int type = 0;
            // Only a recognised word after the last comma is cut off, so a path may hold commas
            // itself: "/srv/a,b" yields the word "b", type stays 0 and the path is kept whole.
            size_t comma = value.rfind(',');
            if (comma != std::string::npos) {
                std::string t = lower(trim(value.substr(comma + 1)));
                if (t == "fixed")
                    type = DRIVE_FIXED;
                else if (t == "removable")
                    type = DRIVE_REMOVABLE;
                else if (t == "remote")
                    type = DRIVE_REMOTE;
                if (type) value = trim(value.substr(0, comma));
            }
            value = normal_root(value);
            // Relative or empty paths leave the drive as it was. A later valid line for the same
            // letter replaces the earlier one.
            if (value.empty() || value[0] != '/') continue;
            d.mapped = true;
            d.root = value;
            d.type = type;
            // Without a stated type, drive_type() finds it out on first request.
            d.type_known = type != 0;
            any = true;
        }
    }
    // With no usable line, C is the home directory and Z the whole host tree.
    if (!any) {
        s.drives[2].mapped = true;
        s.drives[2].root = normal_root(home_dir());
        s.drives['Z' - 'A'].mapped = true;
        s.drives['Z' - 'A'].root = "/";
    }
    // Start where the program was started, as DOS did: the drive and directory holding the host's cwd.
    char cwd[PATH_MAX];
    int drv = 0;
    std::vector<std::string> comps;
    if (::getcwd(cwd, sizeof cwd) && lexical_host_to_drive(cwd, drv, comps)) {
        bool ok = true;
        for (auto& c : comps) {
            std::string oem;
            if (!host_name_to_oem(c, oem)) ok = false;
        }
        // One name with no OEM form rejects the whole directory, as a shortened path would name a
        // different place. The drive itself can still become current below.
        if (ok) s.drives[drv - 1].cwd = comps;
    }
    // Order of preference: the ini's choice if that drive is mapped, the drive holding the host's
    // cwd, C, then the lowest mapped letter.
    if (start && s.drives[start - 1].mapped)
        s.current = start;
    else if (drv)
        s.current = drv;
    else if (s.drives[2].mapped)
        s.current = 3;
    else
        for (int i = 0; i < 26; ++i)
            if (s.drives[i].mapped) {
                s.current = i + 1;
                break;
            }
}

struct MountInfo {
    std::string point, fstype;
    unsigned major = 0, minor = 0;
};

// The kernel writes blanks and similar characters in mount points as a backslash and three octal
// digits: "My\040Disk" becomes "My Disk". A backslash with fewer than three characters after it is
// copied as it is.
std::string unescape_mount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Finds the mount holding an absolute path by the longest matching mount point; best is meaningful
// only when this returns true.
bool mount_of(const std::string& path, MountInfo& best) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, parent, devno, root, point, tok;
        ls >> id >> parent >> devno >> root >> point;
        // The number of optional fields here varies, so the file system type is found by the "-"
        // that ends them.
        while (ls >> tok && tok != "-") {
        }
        std::string fstype;
        ls >> fstype;
        point = unescape_mount(point);
        // A match must end at a path separator: "/home/a" holds "/home/a/x" but not "/home/ab".
        bool prefix = path == point || point == "/" ||
                      (path.compare(0, point.size(), point) == 0 && path.size() > point.size() &&
                       path[point.size()] == '/');
        if (!prefix) continue;
        // An equally long point later in the list wins, which picks the upper of two mounts
        // stacked on one directory.
        if (found && point.size() < best.point.size()) continue;
        best.point = point;
        best.fstype = fstype;
        unsigned ma = 0, mi = 0;
        std::sscanf(devno.c_str(), "%u:%u", &ma, &mi);
        best.major = ma;
        best.minor = mi;
        found = true;
    }
    return found;
}

bool remote_fstype(const std::string& t) {
    static const char* const kRemote[] = {"nfs",
                                          "nfs4",
                                          "cifs",
                                          "smb3",
                                          "smbfs",
                                          "smb2",
                                          "ncpfs",
                                          "9p",
                                          "afs",
                                          "ceph",
                                          "coda",
                                          "glusterfs",
                                          "lustre",
                                          "davfs",
                                          "fuse.sshfs",
                                          "fuse.rclone",
                                          "fuse.s3fs",
                                          "fuse.gcsfuse",
                                          "fuse.curlftpfs",
                                          "fuse.davfs2",
                                          "fuse.glusterfs",
                                          "fuse.cephfs",
                                          "fuse.smbnetfs",
                                          "fuse.gvfsd-fuse",
                                          "sshfs"};
    for (const char* r : kRemote)
        if (t == r) return true;
    return false;
}

bool remote_magic(long f_type) {
    // The mask drops sign extension, so 0xFF534D42 still matches when it arrives as a negative
    // long.
    switch (static_cast<unsigned long>(f_type) & 0xFFFFFFFFul) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x5346414F: // AFS
    case 0x73757245: // CODA
    case 0x01021997: // 9P
    case 0x00C36400: // CEPH
        return true;
    default: return false;
    }
}

bool removable_device(unsigned major, unsigned minor) {
    // Major 0 marks file systems without a block device of their own.
    if (major == 0) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major, minor);
    char real[PATH_MAX];
    if (!::realpath(link, real)) return false;
    std::string dev = real;
    // In sysfs a partition's directory lies inside its disk's, and the flag is on the disk. For
    // 8:1 the first try in .../sda/sda1 finds no file and the second reads .../sda/removable.
    for (int up = 0; up < 2; ++up) { // the partition, then its disk
        std::ifstream f(dev + "/removable");
        int v = 0;
        if (f >> v) return v == 1;
        size_t slash = dev.rfind('/');
        if (slash == std::string::npos) break;
        dev.erase(slash);
    }
    return false;
}

} // namespace

State& state() {
    if (!g_state.loaded) load();
    return g_state;
}

// Nothing is reloaded here; the next state() call reads the ini again.
void reset() {
    g_state = State{};
    forget_searches();
    forget_dir_cache();
}

// Null means out of range or unmapped. Otherwise the pointer leads into the shared table, so
// changes through it persist until reset().
Drive* drive(int number) {
    if (number < 1 || number > 26) return nullptr;
    Drive& d = state().drives[number - 1];
    return d.mapped ? &d : nullptr;
}

// Hands the code back so that a caller can record and return it in one expression.
int fail(int code) {
    _doserrno = code;
    return code;
}

// The highest mapped letter's number, not a count: with only C and Z mapped it is 26.
int last_drive() {
    int n = 0;
    State& s = state();
    for (int i = 0; i < 26; ++i)
        if (s.drives[i].mapped) n = i + 1;
    return n;
}

int classify_mount(const std::string& mount_point, const std::string& fstype, long f_type,
                   bool removable_dev) {
    // Tested first, so a network share mounted below /media counts as remote.
    if (remote_fstype(fstype) || remote_magic(f_type)) return DRIVE_REMOTE;
    if (mount_point.rfind("/media/", 0) == 0 || mount_point.rfind("/run/media/", 0) == 0 || removable_dev)
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

int drive_type(Drive& d) {
    if (d.type_known) return d.type;
    d.type_known = true;
    char real[PATH_MAX];
    // Links are resolved first because the mount is matched by path text; a root that cannot be
    // resolved is used as written.
    std::string path = ::realpath(d.root.c_str(), real) ? std::string(real) : d.root;
    MountInfo m;
    bool have = mount_of(path, m);
    struct statfs sf;
    long f_type = ::statfs(path.c_str(), &sf) == 0 ? static_cast<long>(sf.f_type) : 0;
    // Whatever could not be found out goes in as empty, 0 or false, and with nothing known the
    // answer is DRIVE_FIXED.
    d.type = classify_mount(have ? m.point : std::string(), have ? m.fstype : std::string(), f_type,
                            have && removable_device(m.major, m.minor));
    return d.type;
}

} // namespace kv::dos

using namespace kv::dos;

UINT GetDriveType(int drive_index) {
    // The argument is 0-based, so 2 asks for C, which is drive 3.
    Drive* d = drive(drive_index + 1);
    if (!d) return DRIVE_NO_ROOT_DIR;
    return static_cast<UINT>(drive_type(*d));
}

void _dos_getdrive(unsigned* drv) {
    *drv = static_cast<unsigned>(state().current);
}

void _dos_setdrive(unsigned drv, unsigned* numdrives) {
    // An unmapped number is ignored without an error, and the count is still reported.
    if (drive(static_cast<int>(drv))) state().current = static_cast<int>(drv);
    if (numdrives) *numdrives = static_cast<unsigned>(last_drive());
}

int _getdrive(void) {
    return state().current;
}

int _chdrive(int drv) {
    if (!drive(drv)) {
        fail(DOSERR_INVALID_DRIVE);
        return -1;
    }
    state().current = drv;
    return 0;
}

unsigned _bios_equiplist(void) {
    int diskettes = drive(2) ? 2 : drive(1) ? 1 : 0;
    unsigned w = 0;
    // Bit 0 says that diskettes exist and bits 6-7 hold their count less one: A alone gives 0x01,
    // while a mapped B gives 0x41 whether or not A is mapped.
    if (diskettes) w |= 1u | (static_cast<unsigned>(diskettes - 1) << 6);
    return w;
}

unsigned _dos_getdiskfree(unsigned drv, struct diskfree_t* df) {
    // Drive 0 stands for the current one.
    if (drv == 0) drv = static_cast<unsigned>(state().current);
    Drive* d = drive(static_cast<int>(drv));
    if (!d) return static_cast<unsigned>(fail(DOSERR_INVALID_DRIVE));
    // A drive is not one file system here: the space is that of the file system holding the drive's
    // current directory, where its files go (the root's when that directory cannot be asked).
    struct statvfs sv;
    if (::statvfs(join_host(d->root, d->cwd).c_str(), &sv) != 0 && ::statvfs(d->root.c_str(), &sv) != 0)
        return static_cast<unsigned>(fail(DOSERR_INVALID_DRIVE));
    unsigned long long frsize = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    const unsigned bps = 512;
    // Sectors per cluster are held to 1..128. A 4096-byte block gives 8; a 1 MiB block would give
    // 2048, is cut to 128, and each block then counts as 16 clusters of 64 KiB.
    unsigned long long spc = frsize / bps;
    if (spc == 0) spc = 1;
    if (spc > 128) spc = 128;
    unsigned long long cluster = spc * bps;
    unsigned long long avail = static_cast<unsigned long long>(sv.f_bavail) * frsize / cluster;
    unsigned long long total = static_cast<unsigned long long>(sv.f_blocks) * frsize / cluster;
    // As DOS reported it: never more than 2 GiB - 1 bytes, so the product fits a signed 32-bit number.
    const unsigned long long cap = 0x7FFFFFFFull / cluster;
    // With 4096-byte clusters the cap is 524287, so a larger disk reports 2147479552 bytes. On the
    // failure paths above df is left untouched.
    df->avail_clusters = static_cast<unsigned>(avail < cap ? avail : cap);
    df->total_clusters = static_cast<unsigned>(total < cap ? total : cap);
    df->sectors_per_cluster = static_cast<unsigned>(spc);
    df->bytes_per_sector = bps;
    return 0;
}
