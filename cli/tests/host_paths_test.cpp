// Host paths onto the drive map: longest match, refusals, DOS path limits.
#include "cli/host_paths.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HostPaths : public ::testing::Test {
  protected:
    std::string root;
    void SetUp() override {
        char tmpl[] = "/tmp/kv3hpXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        mkdir((root + "/c").c_str(), 0700);
        mkdir((root + "/c/inner").c_str(), 0700);
        std::ofstream(root + "/drives.ini")
            << "[drives]\nC=" << root << "/c, fixed\nD=" << root << "/c/inner, fixed\n";
        setenv("KV_DRIVES_INI", (root + "/drives.ini").c_str(), 1);
        setenv("KV_CONFIG_DIR", root.c_str(), 1);
        kv_reset_platform();
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + root + "'";
        (void)!system(cmd.c_str());
        unsetenv("KV_DRIVES_INI");
        kv_reset_platform();
    }
};

TEST_F(HostPaths, MapsOntoTheDriveWithTheLongestMatch) {
    struct Case {
        std::string host;
        const char* dos;
    } cases[] = {
        {root + "/c/a.txt", "C:\\a.txt"},          {root + "/c/Sub/Dir/File.Txt", "C:\\Sub\\Dir\\File.Txt"},
        {root + "/c/inner/x.bin", "D:\\x.bin"},    {root + "/c/inner", "D:\\"},
        {root + "/c/inner/../b.txt", "C:\\b.txt"}, {root + "/c//./q", "C:\\q"},
    };
    for (const Case& k : cases) {
        std::string dos, error;
        EXPECT_EQ(host_to_dos(k.host, 255, dos, error), 0) << k.host << ": " << error;
        EXPECT_EQ(dos, k.dos) << k.host;
    }
}

TEST_F(HostPaths, RefusesWhatNoDriveHolds) {
    std::string dos = "unchanged", error;
    EXPECT_EQ(host_to_dos(root + "/elsewhere.txt", 255, dos, error), 1);
    EXPECT_NE(error.find("outside every drive"), std::string::npos) << error;
    EXPECT_EQ(dos, "unchanged");
    EXPECT_EQ(host_to_dos(root + "/c/\xE2\x82\xAC.txt", 255, dos, error), 1); // euro sign: no cp437 form
    EXPECT_NE(error.find("code page 437"), std::string::npos) << error;
    std::string long_name(90, 'n');
    EXPECT_EQ(host_to_dos(root + "/c/" + long_name, 80, dos, error), 1);
    EXPECT_NE(error.find("longer than 80"), std::string::npos) << error;
    EXPECT_EQ(host_to_dos(root + "/c/" + long_name, 255, dos, error), 0) << error;
}

TEST_F(HostPaths, NonAsciiNamesBecomeOem) {
    std::string dos, error;
    ASSERT_EQ(host_to_dos(root + "/c/M\xC3\xBCller.txt", 255, dos, error), 0) << error; // u umlaut
    EXPECT_EQ(dos, "C:\\M\x81ller.txt");
    EXPECT_EQ(dos_for_terminal(dos), "C:\\M\xC3\xBCller.txt");
}

TEST(HostPathsPure, AbsoluteFormAndBelow) {
    EXPECT_EQ(absolute_host_path("/a/./b//c/../d"), "/a/b/d");
    EXPECT_EQ(absolute_host_path("/../.."), "/");
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(absolute_host_path("x/y"), std::string(buf) == "/" ? "/x/y" : std::string(buf) + "/x/y");
    EXPECT_TRUE(dos_path_below("C:\\DATA\\A.TXT", "C:\\data\\"));
    EXPECT_TRUE(dos_path_below("c:\\data\\sub\\b", "C:\\DATA\\"));
    EXPECT_FALSE(dos_path_below("C:\\DATA2\\A.TXT", "C:\\DATA\\"));
    EXPECT_FALSE(dos_path_below("C:\\DATA\\", "C:\\DATA\\"));
    EXPECT_FALSE(dos_path_below("D:\\DATA\\A", "C:\\DATA\\"));
}

} // namespace
