// Inside the platform layer: DOS paths onto host paths, and back.
#pragma once
#include <string>
#include <vector>

namespace kv::dos {

struct Resolved {
    int drive = 0;       // 1 = A
    std::string host;    // host path (UTF-8)
    std::string dos;     // full DOS path "X:\A\B" (OEM), existing names in their own case
    bool exists = false; // the final component exists
    bool is_dir = false;
    std::vector<std::string> comps; // host names below the drive's directory
    std::string given;              // the last component as the caller spelled it (for a new name), host form
};

// Resolves a DOS path (OEM). Returns 0 when every directory above the last component exists (the last
// one may be missing: host then names it as given), 15 for an unknown drive, 3 for a missing or
// unrepresentable directory on the way, 2 for an invalid name. Never leaves the drive's directory.
int resolve(const char* dos_path, Resolved& out);
// Shorthand: 0 and the host path, or the DOS error code.
int resolve(const char* dos_path, std::string& host_path);
// Host path -> DOS path on the drive whose directory holds it (longest match). false when no drive holds
// it or a component has no OEM form.
bool to_dos_path(const std::string& host_path, std::string& dos_path);
// The host directory of a drive (1 = A); false when the drive is not mapped.
bool drive_root(int drive, std::string& host_dir);
// Lists a host directory as DOS names (OEM); names code page 437 cannot hold are left out.
// Host names and their OEM forms in pairs, unsorted.
std::vector<std::pair<std::string, std::string>> list_dir(const std::string& host_dir);
// Maps errno onto a DOS extended error code.
int dos_error_from_errno(int e);

} // namespace kv::dos
