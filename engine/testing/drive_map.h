// A temporary host directory mapped as DOS drives, for one test, benchmark or fuzz run: every drive a
// folder below it, the drive map and the program's configuration folder beside them. Removed again,
// whatever its files' permissions, when the map goes.
#pragma once
#include <string>
#include <utility>
#include <vector>

class DriveMap {
  public:
    // letters: the drives to map ("DE": D: and E:), the first one current. base: the folder the map goes
    // into (default $TMPDIR, else /tmp). Throws std::runtime_error when the folders cannot be made.
    explicit DriveMap(const std::string& letters = "D", const std::string& base = "");
    ~DriveMap();
    DriveMap(const DriveMap&) = delete;
    DriveMap& operator=(const DriveMap&) = delete;

    const std::string& root() const { return root_; }
    // The host path of a DOS path on a mapped drive: "D:\X\Y" -> root/d/X/Y.
    std::string host(const std::string& dos_path) const;
    // Maps one more drive onto a host folder of the caller's (a small file system, say).
    void add_drive(char letter, const std::string& host_dir);

  private:
    void write_map() const;
    std::string root_;
    std::vector<std::pair<char, std::string>> drives_;
};
