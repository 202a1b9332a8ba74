// Archives written by the engine, byte for byte, against archives built by an independent reference
// of the format (golden/make_golden.py: its own S-Rotor and headers, openssl for the DES blocks).
#include "test_support.h"
#include "display/headless/headless.h"
#include <cstdlib>
#include <filesystem>

namespace {
const long STAMP = 1547000000;

// KV_SOURCE_DIR names the source root, with "../.." as the fallback for a run from a build
// directory two levels down. The check on empty data matters because two empty byte strings would
// compare equal in the tests below.
Bytes golden(const std::string& name) {
    const char* src = std::getenv("KV_SOURCE_DIR");
    std::string path = std::string(src ? src : "../..") + "/engine/tests/golden/" + name;
    Bytes b = EngineTest::read_file_host(path);
    EXPECT_FALSE(b.empty()) << path;
    return b;
}
} // namespace

// The parameter pairs an algorithm with the file name of its reference archive. Only the TEST_P
// case has a parameter; the TEST_F cases on this class must not call GetParam.
class Golden : public EngineTest, public ::testing::WithParamInterface<std::pair<Algorithm, const char*>> {
  protected:
    // File dates and the clock are pinned so that the output is the same on each run. The clock
    // matters to DES, whose last block is filled up from it: 10 and 130 bytes both leave 2 bytes
    // in the last block, hence 6 filler bytes.
    void fixture() {
        Bytes b;
        for (int i = 0; i < 130; i++)
            b.push_back((BYTE)(i * 7 + 3));
        write_text("D:\\SRC\\A.TXT", "0123456789");
        write_file("D:\\SRC\\DOCS\\B.TXT", b);
        set_mtime("D:\\SRC\\A.TXT", STAMP);
        set_mtime("D:\\SRC\\DOCS\\B.TXT", STAMP);
        kv::display::headless::set_ms(123456);
    }
};

TEST_P(Golden, EveryAlgorithm) {
    fixture();
    ASSERT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT", "DOCS\\B.TXT"}, GetParam().first), 0);
    EXPECT_EQ(hex(read_file("D:\\OUT.KV3")), hex(golden(GetParam().second)));
    // The result 0 alone proves little, since a job that stops with a message also returns 0.
    EXPECT_TRUE(g_rec.infos.empty());
}
INSTANTIATE_TEST_SUITE_P(All, Golden,
                         ::testing::Values(std::make_pair(ALG_SROTOR, "srotor.kv3"),
                                           std::make_pair(ALG_DES1, "des1.kv3"),
                                           std::make_pair(ALG_DES2, "des2.kv3"),
                                           std::make_pair(ALG_DES3, "des3.kv3")),
                         [](const auto& info) {
                             // Test names may not contain a dot, so "des1.kv3" becomes "des1".
                             std::string n = info.param.second;
                             return n.substr(0, n.find('.'));
                         });

TEST_F(Golden, Merge) {
    fixture();
    ASSERT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT", "DOCS\\B.TXT"}, ALG_DES1), 0);
    write_text("D:\\SRC\\A.TXT", "new contents");
    // Writing the file again gave it the current time. The stamp has to be put back before the
    // merge, or the comparison would depend on when the test runs.
    set_mtime("D:\\SRC\\A.TXT", STAMP);
    ASSERT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT"}, ALG_DES1, true), 0);
    EXPECT_EQ(hex(read_file("D:\\OUT.KV3")), hex(golden("merge.kv3")));
}

// The golden archives read back: listing and extraction give the fixture again.
TEST_F(Golden, ReadBack) {
    fixture();
    for (const char* name : {"srotor.kv3", "des1.kv3", "des2.kv3", "des3.kv3"}) {
        SCOPED_TRACE(name);
        write_file("D:\\G.KV3", golden(name));
        auto lines = listing("D:\\G.KV3");
        ASSERT_EQ(lines.size(), 2u);
        set_passwords("secret", "secret", "secret");
        // Cleared in each round, so that files extracted from the previous archive cannot satisfy
        // the comparisons.
        std::filesystem::remove_all(host("E:\\OUT"));
        std::filesystem::create_directories(host("E:\\OUT"));
        EXPECT_EQ(extract("D:\\G.KV3", {"A.TXT", "DOCS\\B.TXT"}, "E:\\OUT"), 0);
        EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), read_file("D:\\SRC\\A.TXT"));
        EXPECT_EQ(read_file("E:\\OUT\\DOCS\\B.TXT"), read_file("D:\\SRC\\DOCS\\B.TXT"));
    }
}
