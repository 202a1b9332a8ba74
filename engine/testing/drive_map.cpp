/*
 * Builds a temporary folder tree that stands in for DOS drives, one lower-case folder per letter,
 * and describes it in an INI file named by an environment variable. The constructor sets the
 * variables before it writes the map and resets the platform, and only then selects the first
 * drive. Later additions rewrite the whole map, and destruction deletes the tree.
 */
#include "engine/testing/drive_map.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

DriveMap::DriveMap(const std::string& letters, const std::string& base) {
    std::string parent = base;
    if (parent.empty()) {
        const char* t = std::getenv("TMPDIR");
        parent = t && *t ? t : "/tmp";
    }
    std::string tmpl = parent + "/kv_drives_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    // mkdtemp fills in the X characters in place, so it needs a writable, terminated buffer.
    t.push_back(0);
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a folder in " + parent);
    root_ = t.data();
    fs::create_directories(root_ + "/config");
    for (char c : letters) {
        char letter = (char)std::toupper((unsigned char)c);
        std::string dir = root_ + "/" + (char)std::tolower((unsigned char)letter);
        fs::create_directories(dir);
        drives_.emplace_back(letter, dir);
    }
    setenv("KV_CONFIG_DIR", (root_ + "/config").c_str(), 1);
    setenv("KV_DRIVES_INI", (root_ + "/drives.ini").c_str(), 1);
    write_map();
    if (!drives_.empty()) _chdrive(drives_[0].first - 'A' + 1);
}

DriveMap::~DriveMap() {
    std::error_code ec;
    // The engine leaves its archives and work files read-only.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Errors go to ec because a destructor must not throw.
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void DriveMap::write_map() const {
    std::ofstream ini(root_ + "/drives.ini", std::ios::trunc);
    ini << "[drives]\n";
    for (auto& [letter, dir] : drives_)
        ini << letter << "=" << dir << ", fixed\n";
    if (!drives_.empty()) ini << "[options]\ncurrent=" << drives_[0].first << "\n";
    // Closing flushes the text to disk before the platform is reset.
    ini.close();
    kv_reset_platform();
}

// host_dir is neither created here nor, when outside the root, removed by the destructor.
void DriveMap::add_drive(char letter, const std::string& host_dir) {
    drives_.emplace_back((char)std::toupper((unsigned char)letter), host_dir);
    write_map();
}

// The last mapping of a letter wins; an unmapped one falls back to its folder under the root.
// "C:\A\B.TXT" becomes the folder of C plus "/A/B.TXT", with case kept.
std::string DriveMap::host(const std::string& dos_path) const {
    char letter = (char)std::toupper((unsigned char)dos_path[0]);
    std::string base = root_ + "/" + (char)std::tolower((unsigned char)letter);
    for (auto& [l, dir] : drives_)
        if (l == letter) base = dir;
    std::string rest = dos_path.size() > 2 ? dos_path.substr(2) : "";
    for (char& c : rest)
        if (c == '\\') c = '/';
    return base + rest;
}
