/*
 * Builds a throwaway folder tree for mapped drives, points the process environment at it and
 * writes the drive map there. Construction goes in a fixed order: make the folders, save the
 * environment, set the new one, register the map, write the ini file. Every later change rewrites
 * the whole ini file from the drive list and resets the platform layer. Environment variables are
 * process-wide, so maps alive at the same time share one list through which saved values pass when
 * they are destroyed out of order.
 */
#include "platform/testing/drive_map.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The layer's environment inputs that the map sets (the first) or clears (the others).
const char* const MANAGED_ENV[] = {"KV_CONFIG_DIR", "KV_WINDOWS_DIR", "KV_DRIVES_INI", "KV_DOS_PATH",
                                   "KV_PROGRAM",    "TEMP",           "TMP"};

// Maps alive, oldest first: the environment goes back to what it was before a map only when the map
// that goes is the newest; an older one going first hands its saved values on to the next newer one.
std::vector<DriveMap*>& live_maps() {
    static std::vector<DriveMap*> maps;
    return maps;
}

// The cast matters: toupper is undefined for a negative char other than EOF.
char upper(char c) {
    return (char)std::toupper((unsigned char)c);
}
char lower(char c) {
    return (char)std::tolower((unsigned char)c);
}

const char* type_word(DriveMap::Type t) {
    switch (t) {
    case DriveMap::Type::fixed: return ", fixed";
    case DriveMap::Type::removable: return ", removable";
    case DriveMap::Type::remote: return ", remote";
    case DriveMap::Type::from_mount: return "";
    }
    return "";
}

} // namespace

DriveMap::DriveMap(const std::string& letters, const std::string& base) {
    std::vector<Drive> drives;
    for (char c : letters)
        drives.push_back({upper(c), Type::fixed});
    make(drives, base);
}

DriveMap::DriveMap(const std::vector<Drive>& drives, const std::string& base) {
    make(drives, base);
}

void DriveMap::make(const std::vector<Drive>& drives, const std::string& base) {
    std::string parent = base;
    if (parent.empty()) {
        // A TMPDIR that is set but empty counts as unset.
        const char* t = std::getenv("TMPDIR");
        parent = t && *t ? t : "/tmp";
    }
    std::string tmpl = parent + "/kv_drives_XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a folder in " + parent);
    root_ = t.data();
    // This also creates the config folder above it, without which the ini file could not be
    // opened.
    fs::create_directories(windows());
    for (const Drive& d : drives) {
        std::string dir = root_ + "/" + lower(d.letter);
        fs::create_directories(dir);
        drives_.push_back({Drive{upper(d.letter), d.type}, dir});
    }
    if (!drives_.empty()) current_ = drives_[0].first.letter;

    // The flag keeps a variable that was unset apart from one that was set to an empty string.
    for (const char* name : MANAGED_ENV) {
        const char* v = std::getenv(name);
        saved_env_.push_back({name, {v != nullptr, v ? v : ""}});
    }
    for (auto& [name, value] : environment())
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    live_maps().push_back(this);
    write_map();
}

DriveMap::~DriveMap() {
    auto& maps = live_maps();
    auto me = std::find(maps.begin(), maps.end(), this);
    if (me != maps.end()) {
        // Example: A saves the original values, then B saves A's. If A goes first, B takes over
        // the originals and restores them when it goes; restoring them at once would cut B off
        // from its own map.
        if (me + 1 == maps.end()) {
            for (auto& [name, was] : saved_env_)
                if (was.first)
                    setenv(name.c_str(), was.second.c_str(), 1);
                else
                    unsetenv(name.c_str());
        } else {
            (*(me + 1))->saved_env_ = saved_env_;
        }
        maps.erase(me);
    }
    kv_reset_platform();
    std::error_code ec;
    // The engine leaves its archives and work files read-only. Links are left as they are: what they
    // lead to is not the map's.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

std::map<std::string, std::string> DriveMap::environment() const {
    std::map<std::string, std::string> env;
    for (const char* name : MANAGED_ENV)
        env[name] = "";
    env["KV_CONFIG_DIR"] = config();
    return env;
}

void DriveMap::write_map() const {
    std::string text = "[drives]\n";
    for (auto& [d, dir] : drives_)
        text += std::string(1, d.letter) + "=" + dir + type_word(d.type) + "\n";
    if (current_) text += std::string("[options]\ncurrent=") + current_ + "\n";
    write_ini(text);
    // _chdrive counts from A = 1, so 'D' gives 4. It comes after write_ini, which resets the
    // platform.
    if (current_) _chdrive(current_ - 'A' + 1);
}

// The drive list is not touched, so a later add_drive or set_current overwrites the caller's text.
// The file is closed before the reset so that the text is written out by then.
void DriveMap::write_ini(const std::string& text) const {
    std::ofstream ini(this->ini(), std::ios::trunc);
    ini << text;
    ini.close();
    kv_reset_platform();
}

void DriveMap::add_drive(char letter, const std::string& host_dir, Type type) {
    drives_.push_back({Drive{upper(letter), type}, host_dir});
    write_map();
}

void DriveMap::set_current(char letter) {
    current_ = letter ? upper(letter) : 0;
    write_map();
}

std::string DriveMap::drive(char letter) const {
    letter = upper(letter);
    std::string dir = root_ + "/" + lower(letter);
    for (auto& [d, host_dir] : drives_) // the last line of a letter is the one the layer keeps
        if (d.letter == letter) dir = host_dir;
    return dir;
}

std::string DriveMap::host(const std::string& dos_path) const {
    // Drops the letter and colon: "D:\X" leaves "\X", and a bare "D:" leaves nothing and gives the
    // drive's folder itself.
    std::string rest = dos_path.size() > 2 ? dos_path.substr(2) : "";
    for (char& c : rest)
        if (c == '\\') c = '/';
    return drive(dos_path[0]) + rest;
}
