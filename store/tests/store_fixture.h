// A configuration directory of our own for each test: KORVAN30.INI, WIN.INI and the store key's file
// live in its Windows directory; the program's path is a file on drive C:. Over the drive map.
#pragma once
#include "platform/testing/drive_map.h"
#include "win/kernel.h"
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace store_fixture {

namespace fs = std::filesystem;

class Config {
  public:
    Config() : drives_("C"), root_(drives_.root()) {
        fs::create_directories(root_ / "c" / "KORVAN");
        std::ofstream(root_ / "c" / "KORVAN" / "KORVAN30.EXE") << "program";
        setenv("KV_PROGRAM", (root_ / "c" / "KORVAN" / "KORVAN30.EXE").c_str(), 1);
        kv_reset_platform();
    }
    fs::path windows() const { return root_ / "config" / "windows"; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(windows() / name, std::ios::binary) << text;
    }
    // The file's lines, or none when it does not exist.
    std::vector<std::string> lines(const std::string& name) const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(windows())) {
            std::string n = e.path().filename().string();
            if (strcasecmp(n.c_str(), name.c_str()) != 0) continue;
            std::ifstream in(e.path());
            std::string l;
            while (std::getline(in, l)) {
                if (!l.empty() && l.back() == '\r') l.pop_back();
                out.push_back(l);
            }
        }
        return out;
    }
    fs::path path_of(const std::string& name) const {
        for (auto& e : fs::directory_iterator(windows()))
            if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) return e.path();
        return {};
    }

  private:
    DriveMap drives_;
    fs::path root_;
};

} // namespace store_fixture
