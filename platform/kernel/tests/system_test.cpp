/*
 * Checks what the kernel calls report about the program, its directories and its environment, with
 * host paths turned into DOS paths. The tests steer the answers through environment variables and
 * the drive table, then read them back. After a directory variable changes, kv::reset_platform has
 * to run before the new value is expected, while KV_PROGRAM and KV_DOS_PATH take effect without
 * it.
 */
#include "kernel_fixture.h"

namespace {

class System : public KernelFixture {};

TEST_F(System, ModuleFileNameIsADosPath) {
    make_dir(c + "/Korvan");
    ::setenv("KV_PROGRAM", (c + "/Korvan/korvan30").c_str(), 1);
    char buf[81];
    // The length leaves out the terminator; an 8-byte buffer therefore gets 7 characters.
    EXPECT_EQ(GetModuleFileName(nullptr, buf, sizeof buf), 18);
    EXPECT_STREQ(buf, "C:\\Korvan\\korvan30");
    char small[8];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 7);
    EXPECT_STREQ(small, "C:\\Korv");
    ::setenv("KV_PROGRAM", "/nowhere/prog", 1);
    EXPECT_EQ(GetModuleFileName(nullptr, buf, sizeof buf), 0);
}

TEST_F(System, WindowsDirectory) {
    char buf[260];
    // Not on any drive: no DOS path, but the profiles still work there.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 0u);
    EXPECT_TRUE(WriteProfileString("S", "K", "V"));
    EXPECT_TRUE(host_exists(config + "/windows/WIN.INI"));
    write_drives("[drives]\nC=" + c + "\nW=" + config + "\n");
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "W:\\windows");
    // The needed size includes the terminator: 10 characters and a zero make 11.
    EXPECT_EQ(GetWindowsDirectory(buf, 5), 11u); // too small: the size it needs
    ::setenv("KV_WINDOWS_DIR", (c + "/WIN").c_str(), 1);
    kv::reset_platform();
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, "C:\\WIN");
    EXPECT_EQ(kv::windows_dir_host(), c + "/WIN");
}

TEST_F(System, ConfigurationDirectoryDefaults) {
    ::unsetenv("KV_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", (root + "/xdg").c_str(), 1);
    kv::reset_platform();
    EXPECT_EQ(kv::config_dir(), root + "/xdg/korvan");
    EXPECT_EQ(kv::drives_ini_path(), root + "/xdg/korvan/drives.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    std::string home = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", root.c_str(), 1);
    kv::reset_platform();
    EXPECT_EQ(kv::config_dir(), root + "/.config/korvan");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("KV_CONFIG_DIR", config.c_str(), 1);
}

TEST_F(System, VersionAndFlags) {
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0A03u);
    EXPECT_NE(GetWinFlags() & WF_PMODE, 0u);
    EXPECT_NE(GetWinFlags() & WF_ENHANCED, 0u);
    ::setenv("KV_DOS_PATH", "C:\\BIN;D:\\TOOLS", 1);
    bool found = false;
    // The block is a run of zero-terminated strings that ends with an empty one.
    for (const char* e = GetDOSEnvironment(); *e; e += std::strlen(e) + 1)
        if (std::string(e) == "PATH=C:\\BIN;D:\\TOOLS") found = true;
    EXPECT_TRUE(found);
}

} // namespace
