// A temporary host directory mapped as DOS drives, for one test, benchmark or fuzz run: every drive a
// folder below it, the program's configuration folder (with its Windows folder and the drive map) beside
// them. The bottom of every test fixture that needs drives: the engine fixture and the fixtures of the
// platform, store, selection, shell, installer and kv3 tests stand on it.
//
// While it lives, the layer reads only the map: KV_CONFIG_DIR names its configuration folder and the
// layer's other environment inputs (KV_WINDOWS_DIR, KV_DRIVES_INI, KV_DOS_PATH, KV_PROGRAM, TEMP, TMP)
// are cleared, so that the defaults below the configuration folder apply. When it goes, those variables
// get back the values they had before it, the layer forgets the map, and the folder is removed, whatever
// its files' permissions.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class DriveMap {
  public:
    // How the map gives a drive's type; from_mount writes none, so the layer finds it from the mount.
    enum class Type { fixed, removable, remote, from_mount };
    struct Drive {
        char letter;
        Type type = Type::fixed;
    };

    // letters: the drives to map, all fixed ("DE": D: and E:), the first one current. base: the folder
    // the map goes into (default $TMPDIR, else /tmp). Throws std::runtime_error when the folders cannot
    // be made.
    explicit DriveMap(const std::string& letters = "D", const std::string& base = "");
    // Drives of the given types, the first one current.
    explicit DriveMap(const std::vector<Drive>& drives, const std::string& base = "");
    ~DriveMap();
    DriveMap(const DriveMap&) = delete;
    DriveMap& operator=(const DriveMap&) = delete;

    const std::string& root() const { return root_; }
    std::string config() const { return root_ + "/config"; }
    std::string windows() const { return root_ + "/config/windows"; } // the layer's default, made up front
    std::string ini() const { return root_ + "/config/drives.ini"; }
    // The host folder of a drive letter (root/<letter> for the map's own drives).
    std::string drive(char letter) const;
    // The host path of a DOS path on a mapped drive: "D:\X\Y" -> root/d/X/Y.
    std::string host(const std::string& dos_path) const;

    // Maps one more drive onto a host folder of the caller's (a small file system, say).
    void add_drive(char letter, const std::string& host_dir, Type type = Type::fixed);
    // The drive the map names current; 0 names none, so that a program started in a drive's folder
    // starts on that drive.
    void set_current(char letter);
    // Replaces the map by text of the caller's (tests of the map's reader); the drives' folders stay.
    void write_ini(const std::string& text) const;

    // What a child process needs in its environment to see this map, as the layer's inputs: a value
    // for each variable, empty for one to leave out.
    std::map<std::string, std::string> environment() const;

  private:
    void make(const std::vector<Drive>& drives, const std::string& base);
    void write_map() const;
    std::string root_;
    std::vector<std::pair<Drive, std::string>> drives_;
    char current_ = 0;
    // Variables as they were before the map: set (true, value) or not (false).
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_env_;
};
