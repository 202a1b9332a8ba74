// A private configuration directory with drives C: and D: in a temporary directory, shared by the
// tests of the kernel and DOS services.
#pragma once
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class DriveFixture : public ::testing::Test {
  protected:
    std::string root, c, d, config;

    void SetUp() override {
        char tmpl[] = "/tmp/kv_drives_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        c = root + "/c";
        d = root + "/d";
        config = root + "/config";
        for (const auto& dir : {c, d, config})
            ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ::setenv("KV_CONFIG_DIR", config.c_str(), 1);
        ::unsetenv("KV_WINDOWS_DIR");
        ::unsetenv("KV_DRIVES_INI");
        ::unsetenv("KV_DOS_PATH");
        ::unsetenv("KV_PROGRAM");
        ::unsetenv("TEMP");
        ::unsetenv("TMP");
        write_drives("[drives]\nC=" + c + "\nD=" + d + "\n[options]\ncurrent=C\n");
    }

    void TearDown() override {
        std::string cmd = "chmod -R u+rwx '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
        (void)std::system(cmd.c_str());
        kv::reset_platform();
    }

    void write_drives(const std::string& text) {
        std::ofstream(config + "/drives.ini") << text;
        kv::reset_platform();
    }

    static void make_file(const std::string& path, const std::string& content = "x") {
        std::ofstream f(path, std::ios::binary);
        f << content;
    }
    static void make_dir(const std::string& path) { ::mkdir(path.c_str(), 0755); }
    static bool host_exists(const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }
    static mode_t host_mode(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};
