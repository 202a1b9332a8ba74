// Test fixtures: a drive map of temporary directories, a list control double, captured messages.
#pragma once
#include "engine/messages.h"
#include "engine/presenter.h"
#include "platform/testing/drive_map.h"
#include "selection/list_access.h"
#include "win/kernel.h"
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace fixture {

namespace fs = std::filesystem;

// A configuration directory and drives C: (and more) on temporary directories: the drive map, its types
// named as the map names them ("fixed", "removable", "remote"; anything else: from the mount).
class Drives {
  public:
    explicit Drives(const std::vector<std::pair<char, std::string>>& drives = {{'C', "fixed"}})
        : map_(typed(drives)) {}
    // Host directory of a drive letter.
    fs::path drive(char letter) const { return map_.drive(letter); }
    fs::path windows() const { return map_.windows(); }
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

  private:
    static std::vector<DriveMap::Drive> typed(const std::vector<std::pair<char, std::string>>& drives) {
        std::vector<DriveMap::Drive> out;
        for (auto& [letter, type] : drives)
            out.push_back({letter, type == "fixed"       ? DriveMap::Type::fixed
                                   : type == "removable" ? DriveMap::Type::removable
                                   : type == "remote"    ? DriveMap::Type::remote
                                                         : DriveMap::Type::from_mount});
        return out;
    }
    DriveMap map_;
};

// A sorted list control: lines kept in case-insensitive order, with a capacity.
struct ListDouble {
    std::vector<std::string> lines;
    size_t capacity = 100000;

    static ListDouble& of(void* c) { return *static_cast<ListDouble*>(c); }
    static int add(void* c, LPCSTR text) {
        ListDouble& l = of(c);
        if (l.lines.size() >= l.capacity) return -2;
        auto at = std::upper_bound(
            l.lines.begin(), l.lines.end(), std::string(text),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        auto placed = l.lines.insert(at, text);
        return (int)(placed - l.lines.begin());
    }
    static int count(void* c) { return (int)of(c).lines.size(); }
    static int get(void* c, int i, LPSTR buf, int size) {
        ListDouble& l = of(c);
        if (i < 0 || i >= (int)l.lines.size()) return -1;
        std::string& s = l.lines[(size_t)i];
        int n = std::min((int)s.size(), size - 1);
        s.copy(buf, (size_t)n);
        buf[n] = 0;
        return n;
    }
    static int find(void* c, LPCSTR text) {
        ListDouble& l = of(c);
        for (size_t i = 0; i < l.lines.size(); i++)
            if (strcasecmp(l.lines[i].c_str(), text) == 0) return (int)i;
        return -1;
    }
    ListAccess access() { return ListAccess{this, add, count, get, find}; }
};

// Messages shown through show_error, each as its text with the suffix.
inline std::vector<std::string>& shown() {
    static std::vector<std::string> v;
    return v;
}
inline int fake_strings(UINT id, char* buffer, int size) {
    std::string t = "message " + std::to_string(id);
    int n = std::min((int)t.size(), size - 1);
    t.copy(buffer, (size_t)n);
    buffer[n] = 0;
    return n;
}
inline void capture() {
    shown().clear();
    g_string_loader = fake_strings;
    g_presenter.information = [] { shown().push_back(g_message); };
}

} // namespace fixture
