// Inside the DOS layer: the drive map, the current drive and the current directory of each drive.
#pragma once
#include <array>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace kv::dos {

struct Drive {
    bool mapped = false;
    std::string root; // host directory, absolute, no trailing slash (except "/")
    int type = 0;     // DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_REMOTE; 0 = found from the mount
    bool type_known = false;
    std::vector<std::string> cwd; // current directory below the root, host names (UTF-8)
};

struct State {
    bool loaded = false;
    std::array<Drive, 26> drives;
    int current = 3; // 1 = A
};

// The layer's one state, loaded from the drive map on first use.
State& state();
// Closes every open search (part of reset()).
void forget_searches();
// drive 1 = A; nullptr when not mapped.
Drive* drive(int number);
// Sets _doserrno and returns the code (for "return fail(3);").
int fail(int code);
// The highest mapped drive number.
int last_drive();
// DRIVE_* type of a mapped drive (found from the mount at first use).
int drive_type(Drive& d);

// Drive type from what the mount table and statfs say about the drive's directory.
int classify_mount(const std::string& mount_point, const std::string& fstype, long f_type,
                   bool removable_dev);
// True for a handle that KERNEL's file calls opened and that is not closed yet.
bool handle_open(int h);
// Makes a descriptor opened on the host a handle of KERNEL's file calls (closed by _lclose).
int adopt_handle(int fd);
// A new empty file in memory: _lread, _lwrite, _llseek and _lclose take its handle, nothing else.
int open_memory_file();
// The directory for temporary files on drive drv (1 = A), as a DOS path.
std::string temp_dir_on(int drv);
// DOS attribute byte of a host file (name: its host name, for the hidden rule).
int attributes_of(const std::string& host_name, const struct ::stat& st);

} // namespace kv::dos
