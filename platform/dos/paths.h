// Inside the platform layer: DOS paths onto host paths, and back.
#pragma once
#include "win/dos.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace kv::dos {

struct Resolved {
    int drive = 0;       // 1 = A
    std::string host;    // host path (UTF-8)
    std::string dos;     // full DOS path "X:\A\B" (OEM), existing names in their own case
    bool exists = false; // the final component exists
    bool is_dir = false;
    bool entry = false;  // the final component names a directory entry (when !exists: a dangling link)
    struct ::stat st {}; // what stat says of host, when exists
    bool parent_known = false;  // parent_st holds what stat said of the last component's directory
    struct ::stat parent_st {};
    std::vector<std::string> comps; // host names below the drive's directory
    std::string given;              // the last component as the caller spelled it (for a new name), host form
};

// Resolves a DOS path (OEM). Returns 0 when every directory above the last component exists (the last
// one may be missing: host then names it as given), 15 for an unknown drive, 3 for a missing or
// unrepresentable directory on the way, 2 for an invalid name. Never leaves the drive's directory.
int resolve(const char* dos_path, Resolved& out);
// Shorthand: 0 and the host path, or the DOS error code.
int resolve(const char* dos_path, std::string& host_path);
// The host directory of a drive (1 = A); false when the drive is not mapped.
bool drive_root(int drive, std::string& host_dir);
// Lists a host directory as DOS names (OEM); names code page 437 cannot hold are left out.
// Host names and their OEM forms in pairs, unsorted.
std::vector<std::pair<std::string, std::string>> list_dir(const std::string& host_dir);
// The same through an open handle of host_dir (none when dir_fd < 0); keeps what it read as the
// directory's listing for later look-ups.
std::vector<std::pair<std::string, std::string>> list_dir_at(int dir_fd, const std::string& host_dir);
// Maps errno onto a DOS extended error code.
int dos_error_from_errno(int e);

// A host name's OEM form; false when code page 437 cannot hold it or DOS cannot spell it.
bool host_name_to_oem(const std::string& host_name, std::string& oem);
// An OEM name's host form; false when it would hold a '/'.
bool oem_name_to_host(const std::string& oem_name, std::string& host_name);
// The entry of host directory dir that oem_name names (the name as given, else the entry whose OEM form
// matches it without regard to case); false when there is none.
bool find_host_entry(const std::string& dir, const std::string& oem_name, std::string& host_name);
// The drive whose directory holds host (longest match, by the names alone) and the components below it.
bool lexical_host_to_drive(const std::string& host, int& drive, std::vector<std::string>& comps);
// A host path without links or dots onto a DOS path, by its names alone (to_dos_path without the
// second try through the resolved path, which would give the same names).
bool canonical_to_dos_path(const std::string& host_path, std::string& dos_path);
// root + "/" + each component.
std::string join_host(const std::string& root, const std::vector<std::string>& comps);
// A name component as DOS takes it: "README." is README, trailing blanks go as well; "." and ".."
// stay as they are.
std::string trim_name(const std::string& c);
// ext2/3/4, XFS, Btrfs, tmpfs (statfs f_type): the local file systems whose time stamps and space
// reservation the layer knows well enough to rely on.
bool common_local_file_system(unsigned long f_type);
// Drops the cached directory listings (part of reset()).
void forget_dir_cache();

// One of the layer's own changes to a directory entry (host_path: the entry): made before the change,
// told after it, so that the directory's kept listing stays current instead of being read again.
// Changes the layer does not announce are found from the directory's time stamps all the same.
class DirChange {
  public:
    explicit DirChange(const std::string& host_path);
    // For the entry a resolve named a moment ago: what it saw of the directory counts as "before".
    explicit DirChange(const Resolved& r);
    void added();   // the entry was created
    void removed(); // the entry was removed

  private:
    void start(const struct ::stat* dir_st);
    void finish(bool added);
    std::string dir_, name_;
    bool kept_ = false;
};

} // namespace kv::dos
