// A private configuration directory with drives C: and D: in a temporary directory, shared by the
// tests of the kernel and DOS services: a thin layer over the drive map.
#pragma once
#include "platform/testing/drive_map.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class DriveFixture : public ::testing::Test {
  protected:
    std::unique_ptr<DriveMap> drives;
    std::string root, c, d, config;

    // C: and D:, their types from the mount, C: current.
    void SetUp() override {
        drives = std::make_unique<DriveMap>(
            std::vector<DriveMap::Drive>{{'C', DriveMap::Type::from_mount}, {'D', DriveMap::Type::from_mount}});
        root = drives->root();
        c = drives->drive('C');
        d = drives->drive('D');
        config = drives->config();
    }

    void TearDown() override { drives.reset(); }

    void write_drives(const std::string& text) { drives->write_ini(text); }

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
