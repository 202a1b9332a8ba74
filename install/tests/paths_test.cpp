// Path helpers of the installer.
#include "install/script.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Checks the path helpers with tables of inputs and exact results. Both pathJoin and pathCutToDir
// change the caller's buffer in place, so each row is first copied from its literal into a local
// array. The joining tests also cover the size limit, and the splitting test takes the file name
// before it cuts the path.
struct JoinCase {
    const char* dir;
    const char* name;
    const char* joined;
};

TEST(PathJoin, Table) {
    const JoinCase cases[] = {
        {"C:\\KORVAN", "FILE.EXE", "C:\\KORVAN\\FILE.EXE"},
        {"C:\\KORVAN\\", "FILE.EXE", "C:\\KORVAN\\FILE.EXE"},
        {"C:\\KORVAN/", "FILE.EXE", "C:\\KORVAN/FILE.EXE"},
        {"A:", "FILE.EXE", "A:FILE.EXE"},
        {"C:\\KORVAN", "A:FILE.EXE", "C:\\KORVAN\\FILE.EXE"}, // drive of the name dropped
        {"C:\\KORVAN", "A:\\SUB\\F", "C:\\KORVAN\\\\SUB\\F"}, // only the two drive characters go
        {"C:\\KORVAN", ".\\FILE", "C:\\KORVAN\\FILE"},
        {"C:\\KORVAN", "./.\\FILE", "C:\\KORVAN\\FILE"},
        {"C:\\KORVAN", ".", "C:\\KORVAN"},
        {"C:\\KORVAN", "", "C:\\KORVAN"},
        {"C:\\KORVAN", "A:.\\", "C:\\KORVAN"},
        {"C:\\KORVAN", "..\\X", "C:\\KORVAN\\..\\X"},
        {"", "FILE", "FILE"}, // an empty directory stays relative
        {"", "system", "system"},
    };
    for (const auto& c : cases) {
        char dir[128];
        std::strcpy(dir, c.dir);
        EXPECT_EQ(pathJoin(dir, c.name, sizeof dir), 1) << c.dir << " + " << c.name;
        EXPECT_STREQ(dir, c.joined) << c.dir << " + " << c.name;
    }
}

TEST(PathJoin, RefusesWhatDoesNotFit) {
    char dir[12] = "C:\\ABCDEF";                  // 9 characters
    EXPECT_EQ(pathJoin(dir, "X", sizeof dir), 1); // 11 + terminator fits
    EXPECT_STREQ(dir, "C:\\ABCDEF\\X");
    // Another backslash and letter would make 13 characters plus the terminator, 14 bytes for a
    // buffer of 12. The refusal leaves the earlier path whole instead of cutting it.
    EXPECT_EQ(pathJoin(dir, "Y", sizeof dir), 0);
    EXPECT_STREQ(dir, "C:\\ABCDEF\\X");
}

struct SplitCase {
    const char* path;
    const char* name;
    const char* dir;
};

TEST(PathSplit, Table) {
    // The separator is dropped from the directory except after a root: A:\FILE keeps A:\, because
    // A: alone would mean the drive's current directory.
    const SplitCase cases[] = {
        {"A:\\FILE", "FILE", "A:\\"},
        {"A:\\DIR\\FILE", "FILE", "A:\\DIR"},
        {"A:/DIR/SUB/FILE", "FILE", "A:/DIR/SUB"},
        {"A:FILE", "FILE", "A:"},
        {"FILE", "FILE", ""},
        {"\\FILE", "FILE", "\\"},
        {"C:\\DIR\\", "", "C:\\DIR"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        char p[128];
        std::strcpy(p, c.path);
        // This has to come before the cut, which shortens the same buffer and would lose the name.
        EXPECT_STREQ(pathFileName(p), c.name) << c.path;
        EXPECT_EQ(pathCutToDir(p), p);
        EXPECT_STREQ(p, c.dir) << c.path;
    }
}

} // namespace
