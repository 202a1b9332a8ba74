// The layer's host directories: configuration directory, Windows directory, drive map.
#include "win/kernel.h"

#include "win/dos.h"
#include "win/timelib.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace kv {

namespace {

// Filled by config() on first use and kept, so later changes to the environment go unseen until
// reset_platform.
struct ConfigState {
    bool loaded = false;
    std::string config, windows, system, drives_ini;
};
ConfigState g_config;

// An unset variable and an empty one look the same to the callers: both select the default.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string strip_slash(std::string p) {
    // The size test keeps "/" itself from becoming empty.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

void make_dirs(const std::string& path) {
    // Each level, so that a fresh configuration directory appears on first use.
    for (size_t i = 1; i <= path.size(); ++i) {
        // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the leading slash.
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            // A level that exists is fine; any other error ends the work without telling the
            // caller.
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        }
    }
}

ConfigState& config() {
    if (!g_config.loaded) {
        std::string c = env("KV_CONFIG_DIR");
        if (c.empty()) {
            std::string xdg = env("XDG_CONFIG_HOME");
            // A relative XDG_CONFIG_HOME is ignored, as it would depend on the current directory.
            if (xdg.empty() || xdg[0] != '/') {
                std::string home = env("HOME");
                xdg = (home.empty() ? std::string("/tmp") : home) + "/.config";
            }
            c = xdg + "/korvan";
        }
        g_config.config = strip_slash(c);
        std::string w = env("KV_WINDOWS_DIR");
        g_config.windows = strip_slash(w.empty() ? g_config.config + "/windows" : w);
        g_config.system = g_config.windows + "/SYSTEM";
        std::string d = env("KV_DRIVES_INI");
        g_config.drives_ini = d.empty() ? g_config.config + "/drives.ini" : d;
        g_config.loaded = true;
    }
    return g_config;
}

} // namespace

std::string config_dir() {
    return config().config;
}
// Creates the directory on each call if it is gone; system_dir_host only names its path.
std::string windows_dir_host() {
    make_dirs(config().windows);
    return config().windows;
}
std::string system_dir_host() {
    return config().system;
}
std::string drives_ini_path() {
    return config().drives_ini;
}

// Clearing the loaded flag makes the next config() call read the environment again.
void reset_platform() {
    g_config = ConfigState{};
    kv::dos::reset();
    kv_tzset();
}

} // namespace kv
