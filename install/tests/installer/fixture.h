// Fixture of the installer tests: drives A: (the disks) and C: (the destination) in a temporary
// directory, a private configuration and desktop, a headless window session, and the script.
#pragma once
#include "install/installer/installer.h"
#include "display/headless/headless.h"
#include "platform/testing/drive_map.h"
#include "win/scripted_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

class InstallerTest : public ::testing::Test {
  protected:
    std::unique_ptr<DriveMap> drives; // A: removable and current, C: fixed
    std::string root, a, c;
    // The desktop folders the fixture points into its own directory, and their values before: set
    // (true, value) or not.
    static constexpr const char* DESKTOP_ENV[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::vector<std::pair<bool, std::string>> desktop_env;

    void SetUp() override {
        drives = std::make_unique<DriveMap>(
            std::vector<DriveMap::Drive>{{'A', DriveMap::Type::removable}, {'C', DriveMap::Type::fixed}});
        root = drives->root();
        a = drives->drive('A');
        c = drives->drive('C');
        for (const char* d : {"/xdg-config", "/xdg-data"})
            fs::create_directories(root + d);
        desktop_env.clear();
        for (const char* name : DESKTOP_ENV) {
            const char* v = std::getenv(name);
            desktop_env.push_back({v != nullptr, v ? v : ""});
        }
        setenv("KV_DOS_PATH", "", 1);
        setenv("XDG_CONFIG_HOME", (root + "/xdg-config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/xdg-data").c_str(), 1);
        kv_reset_platform();
        kv::display::use_headless();
        kv::user::reset();
        installerReset();
        g_instance = nullptr;
        _chdrive(1);
        ASSERT_TRUE(ddeInit(nullptr, nullptr));
        ASSERT_TRUE(registerProgressBar(nullptr));
    }

    void TearDown() override {
        installerReset();
        kv::user::reset();
        drives.reset();
        // The desktop folders go back to what they were before the test (unset if they were).
        for (std::size_t i = 0; i < desktop_env.size(); ++i)
            if (desktop_env[i].first)
                setenv(DESKTOP_ENV[i], desktop_env[i].second.c_str(), 1);
            else
                unsetenv(DESKTOP_ENV[i]);
        desktop_env.clear();
    }

    // Loads the script text as the installer's script.
    void script(const std::string& text) {
        if (LPSCRIPT s = scriptDefault()) scriptFree(s);
        ASSERT_NE(scriptLoadBytes(reinterpret_cast<const BYTE*>(text.data()), (DWORD)text.size()), nullptr);
        ASSERT_NE(scriptDefault(), nullptr);
    }

    static void write(const std::string& host, const std::string& text) {
        fs::create_directories(fs::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << text;
    }
    static std::string read(const std::string& host) {
        std::ifstream f(host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // An SZDD file of text whose expanded name ends in `missing`.
    static void write_compressed(const std::string& host, const std::string& text, char missing);

    static void set_dir(char* dst, std::size_t size, const char* text) {
        lstrcpyn(dst, text, (int)size);
    }
};
