// Host paths onto the drive map: longest match, refusals, DOS path limits.
#include "cli/host_paths.h"
#include "platform/testing/drive_map.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// C: and, nested inside it, D:.
class HostPaths : public ::testing::Test {
  protected:
    std::unique_ptr<DriveMap> drives;
    std::string root;
    void SetUp() override {
        drives = std::make_unique<DriveMap>("C");
        root = drives->root();
        // D:'s directory lies inside C:'s, so a path below c/inner fits both drives and the longer
        // match has to decide.
        mkdir((root + "/c/inner").c_str(), 0700);
        drives->add_drive('D', root + "/c/inner");
    }
    void TearDown() override { drives.reset(); }
};

// The path with inner/.. begins with D:'s directory but must land on C:, so dot parts have to be
// resolved before the drive is chosen. The drive's own directory becomes its root, with the
// backslash.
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
    // The marker value shows that a refusal leaves the output string alone.
    std::string dos = "unchanged", error;
    EXPECT_EQ(host_to_dos(root + "/elsewhere.txt", 255, dos, error), 1);
    EXPECT_NE(error.find("outside every drive"), std::string::npos) << error;
    EXPECT_EQ(dos, "unchanged");
    EXPECT_EQ(host_to_dos(root + "/c/\xE2\x82\xAC.txt", 255, dos, error), 1); // euro sign: no cp437 form
    EXPECT_NE(error.find("code page 437"), std::string::npos) << error;
    // "C:\" and 90 letters make 93 characters: too long for a limit of 80, accepted further down
    // with 255.
    std::string long_name(90, 'n');
    EXPECT_EQ(host_to_dos(root + "/c/" + long_name, 80, dos, error), 1);
    EXPECT_NE(error.find("longer than 80"), std::string::npos) << error;
    EXPECT_EQ(host_to_dos(root + "/c/" + long_name, 255, dos, error), 0) << error;
}

TEST_F(HostPaths, NonAsciiNamesBecomeOem) {
    std::string dos, error;
    ASSERT_EQ(host_to_dos(root + "/c/M\xC3\xBCller.txt", 255, dos, error), 0) << error; // u umlaut
    // The two UTF-8 bytes of the umlaut become the single byte 0x81 of code page 437, and
    // dos_for_terminal turns it back into UTF-8.
    EXPECT_EQ(dos, "C:\\M\x81ller.txt");
    EXPECT_EQ(dos_for_terminal(dos), "C:\\M\xC3\xBCller.txt");
}

// A ".." above the root stays at the root. dos_path_below ignores case and expects its directory
// to end in a backslash, which keeps DATA2 from counting as below DATA; a directory is not below
// itself.
TEST(HostPathsPure, AbsoluteFormAndBelow) {
    EXPECT_EQ(absolute_host_path("/a/./b//c/../d"), "/a/b/d");
    EXPECT_EQ(absolute_host_path("/../.."), "/");
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    // Run from the root directory, a plain join would expect "//x/y", hence the two forms.
    EXPECT_EQ(absolute_host_path("x/y"), std::string(buf) == "/" ? "/x/y" : std::string(buf) + "/x/y");
    EXPECT_TRUE(dos_path_below("C:\\DATA\\A.TXT", "C:\\data\\"));
    EXPECT_TRUE(dos_path_below("c:\\data\\sub\\b", "C:\\DATA\\"));
    EXPECT_FALSE(dos_path_below("C:\\DATA2\\A.TXT", "C:\\DATA\\"));
    EXPECT_FALSE(dos_path_below("C:\\DATA\\", "C:\\DATA\\"));
    EXPECT_FALSE(dos_path_below("D:\\DATA\\A", "C:\\DATA\\"));
}

} // namespace
