// S-Rotor members written by one job form a chain: each starts from the key the one before left.
// Reading follows the chain in archive order whatever is picked; DES never sees S-Rotor's turned key;
// a merge that would break an old chain asks first.
#include "test_support.h"
#include "engine/program_records.h"
#include <filesystem>

namespace {

class SRotorChain : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(host("E:\\OUT"));
        write_file("D:\\SRC\\A.BIN", pattern_bytes(1000, 1));
        write_file("D:\\SRC\\B.BIN", pattern_bytes(300, 2));
        write_file("D:\\SRC\\C.BIN", pattern_bytes(4097, 3));
    }
    int encrypt_fresh(const std::vector<std::string>& names, Algorithm alg, bool merge = false) {
        set_passwords("secret", "secret", "secret");
        return encrypt("D:\\ARC.KV3", names, alg, merge);
    }
    void expect_extracted(const std::vector<std::string>& names) {
        std::filesystem::remove_all(host("E:\\OUT"));
        std::filesystem::create_directories(host("E:\\OUT"));
        set_passwords("secret", "secret", "secret");
        g_state = JobState{};
        EXPECT_EQ(extract("D:\\ARC.KV3", names, "E:\\OUT"), 0);
        for (const std::string& n : names)
            EXPECT_EQ(read_file("E:\\OUT\\" + n), read_file("D:\\SRC\\" + n)) << n;
    }
};

TEST_F(SRotorChain, AnyChoiceOfMembersDecryptsRight) {
    ASSERT_EQ(encrypt_fresh({"A.BIN", "B.BIN", "C.BIN"}, ALG_SROTOR), 0);
    for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
             {"B.BIN"}, {"C.BIN"}, {"A.BIN", "C.BIN"}, {"A.BIN", "B.BIN", "C.BIN"}}) {
        SCOPED_TRACE(names.size());
        expect_extracted(names);
    }
}

TEST_F(SRotorChain, ASkippedMemberStillTurnsTheKey) {
    ASSERT_EQ(encrypt_fresh({"A.BIN", "B.BIN"}, ALG_SROTOR), 0);
    write_text("E:\\OUT\\A.BIN", "kept");
    g_settings.PBO = 1;
    g_rec.question_answers = {1}; // No to overwriting A.BIN
    set_passwords("secret", "secret", "secret");
    EXPECT_EQ(extract("D:\\ARC.KV3", {"A.BIN", "B.BIN"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\A.BIN"), Bytes({'k', 'e', 'p', 't'}));
    EXPECT_EQ(read_file("E:\\OUT\\B.BIN"), read_file("D:\\SRC\\B.BIN"));
}

TEST_F(SRotorChain, DesMemberBehindSRotorMembersKeepsThePassword) {
    ASSERT_EQ(encrypt_fresh({"C.BIN"}, ALG_DES1), 0);
    ASSERT_EQ(encrypt_fresh({"A.BIN"}, ALG_SROTOR, true), 0); // in front of the DES member
    EXPECT_TRUE(g_rec.warnings.empty());
    expect_extracted({"A.BIN", "C.BIN"});
    expect_extracted({"C.BIN"});
}

TEST_F(SRotorChain, EveryJobStartsFromThePassword) {
    ASSERT_EQ(encrypt_fresh({"A.BIN"}, ALG_SROTOR), 0);
    const Bytes first = read_file("D:\\ARC.KV3");
    // The next job with no new password typed: the buffers still hold what the dialog put there.
    std::filesystem::remove(host("D:\\ARC.KV3"));
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.BIN"}, ALG_SROTOR), 0);
    EXPECT_EQ(read_file("D:\\ARC.KV3"), first);
}

TEST_F(SRotorChain, MergeThatBreaksAnOldChainAsksFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> merged;
        Algorithm alg;
        bool asked;
    } cases[] = {
        {"DES member in front", {"C.BIN"}, ALG_DES1, false},
        {"S-Rotor member in front", {"C.BIN"}, ALG_SROTOR, true},
        {"first member replaced by one of another length", {"A.BIN"}, ALG_SROTOR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(host("D:\\ARC.KV3"));
        write_file("D:\\SRC\\A.BIN", pattern_bytes(1000, 1));
        ASSERT_EQ(encrypt_fresh({"A.BIN", "B.BIN"}, ALG_SROTOR), 0);
        const Bytes before = read_file("D:\\ARC.KV3");
        if (c.merged[0] == "A.BIN") write_file("D:\\SRC\\A.BIN", pattern_bytes(2000, 4));

        g_rec = Recorder{};
        g_rec.warning_answers = {0}; // No
        EXPECT_EQ(encrypt_fresh(c.merged, c.alg, true), c.asked ? 1 : 0);
        ASSERT_EQ(g_rec.warnings.size(), c.asked ? 1u : 0u);
        if (!c.asked) {
            expect_extracted({"A.BIN", "B.BIN", "C.BIN"});
            continue;
        }
        EXPECT_EQ(g_rec.warnings[0].substr(0, 6), c.merged[0] == "A.BIN" ? "B.BIN:" : "A.BIN:");
        EXPECT_EQ(read_file("D:\\ARC.KV3"), before); // No: the old archive stays
        EXPECT_TRUE(temp_files().empty());

        g_rec = Recorder{}; // Yes: merged, asked once for the whole chain
        EXPECT_EQ(encrypt_fresh(c.merged, c.alg, true), 0);
        EXPECT_EQ(g_rec.warnings.size(), 1u);
        EXPECT_EQ(listing("D:\\ARC.KV3").size(), c.merged[0] == "A.BIN" ? 2u : 3u);
    }
}

TEST_F(SRotorChain, ReplacingAMemberByOneOfTheSameLengthKeepsTheChain) {
    ASSERT_EQ(encrypt_fresh({"A.BIN", "B.BIN"}, ALG_SROTOR), 0);
    write_file("D:\\SRC\\A.BIN", pattern_bytes(1000, 9)); // same length, other bytes
    ASSERT_EQ(encrypt_fresh({"A.BIN"}, ALG_SROTOR, true), 0);
    EXPECT_TRUE(g_rec.warnings.empty());
    expect_extracted({"A.BIN", "B.BIN"});
}

} // namespace
