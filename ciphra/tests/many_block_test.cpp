// The many-block operation (ordinal 11) against the block operations, on every instruction set this
// machine runs (forced through ordinal 12), for all six operations, random keys and lengths around
// every batch and cut-off size, in place and into a second buffer.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ciphra/bitslice_des.h"
#include "ciphra/tests/ciphra_binding.h"
#include "platform/testing/memory_search.h"
#include "win/ciphra.h"

namespace {

struct Operation {
    const char* name;
    int ordinal;
    CIPHRA_SETKEYPROC* set_key;
    CIPHRA_BLOCKPROC* block;
};
const Operation OPERATIONS[] = {
    {"encrypt_8", 9, &ciphra_set_key_8, &ciphra_encrypt_8},    {"decrypt_8", 8, &ciphra_set_key_8, &ciphra_decrypt_8},
    {"encrypt_16", 6, &ciphra_set_key_16, &ciphra_encrypt_16}, {"decrypt_16", 5, &ciphra_set_key_16, &ciphra_decrypt_16},
    {"encrypt_24", 3, &ciphra_set_key_24, &ciphra_encrypt_24}, {"decrypt_24", 2, &ciphra_set_key_24, &ciphra_decrypt_24},
};

// Block counts: none, few, the per-block cut-off, and both sides of every batch width (64, 256, 512)
// and their sums, plus a big one that leaves a tail of every kind.
const unsigned long LENGTHS[] = {0,   1,   7,   8,   9,   15,  16,  17,  63,  64,   65,   127,  128, 129,
                                 191, 255, 256, 257, 319, 320, 321, 511, 512, 513, 767, 1023, 1024, 1025, 4096 + 511};

CIPHRA_ECBPROC many_block() {
    return reinterpret_cast<CIPHRA_ECBPROC>(ciphra_get_proc(CIPHRA_ORD_ECB));
}
CIPHRA_ECBVARIANTPROC variant_switch() {
    return reinterpret_cast<CIPHRA_ECBVARIANTPROC>(ciphra_get_proc(CIPHRA_ORD_ECB_VARIANT));
}

class ManyBlock : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_EQ(bind_all_ciphra_imports(), "");
        ecb = many_block();
        choose = variant_switch();
        ASSERT_NE(ecb, nullptr);
        ASSERT_NE(choose, nullptr);
        if (choose(GetParam()) < 0) GTEST_SKIP() << "this machine cannot run the variant";
        ASSERT_EQ(choose(-1), GetParam());
    }
    void TearDown() override {
        if (choose) choose(CIPHRA_ECB_AUTO);
    }
    CIPHRA_ECBPROC ecb = nullptr;
    CIPHRA_ECBVARIANTPROC choose = nullptr;
};

std::string variant_name(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
    case CIPHRA_ECB_PORTABLE: return "Portable";
    case CIPHRA_ECB_AVX2: return "Avx2";
    case CIPHRA_ECB_AVX512: return "Avx512";
    }
    return "Variant" + std::to_string(info.param);
}

} // namespace

TEST_P(ManyBlock, SameBytesAsOneBlockAtATime) {
    std::mt19937 gen(0x5eed0000u + GetParam());
    constexpr std::size_t GUARD = 24;
    for (const Operation& op : OPERATIONS) {
        SCOPED_TRACE(op.name);
        for (int round = 0; round < 4; ++round) {
            unsigned char key[24];
            for (auto& b : key)
                b = static_cast<unsigned char>(gen());
            if (round == 3) { // equal parts, where a wrong combination of the passes would show
                std::memcpy(key + 8, key, 8);
                std::memcpy(key + 16, key, 8);
            }
            for (unsigned long n : LENGTHS) {
                SCOPED_TRACE("blocks " + std::to_string(n) + ", key " + std::to_string(round));
                // A fresh set-key before each run: the many-block schedules must follow it.
                (*op.set_key)(key);
                std::vector<unsigned char> in(8 * n + GUARD);
                for (auto& b : in)
                    b = static_cast<unsigned char>(gen());
                std::vector<unsigned char> expect = in;
                for (unsigned long i = 0; i < n; ++i)
                    (*op.block)(expect.data() + 8 * i, expect.data() + 8 * i);

                std::vector<unsigned char> out(8 * n + GUARD, 0xa5);
                ASSERT_EQ(ecb(op.ordinal, in.data(), out.data(), n), 0);
                EXPECT_EQ(0, std::memcmp(out.data(), expect.data(), 8 * n));
                for (std::size_t i = 8 * n; i < out.size(); ++i)
                    ASSERT_EQ(out[i], 0xa5) << "written past the last block";

                std::vector<unsigned char> same = in;
                ASSERT_EQ(ecb(op.ordinal, same.data(), same.data(), n), 0);
                EXPECT_EQ(same, expect); // guard bytes unchanged too
            }
        }
    }
}

// A key set after a many-block run is the one the next run uses, for every size on its own.
TEST_P(ManyBlock, FollowsEachSizesCurrentKey) {
    std::mt19937 gen(99);
    unsigned char k1[24], k2[24];
    for (int i = 0; i < 24; ++i) {
        k1[i] = static_cast<unsigned char>(gen());
        k2[i] = static_cast<unsigned char>(gen());
    }
    std::vector<unsigned char> plain(8 * 300);
    for (auto& b : plain)
        b = static_cast<unsigned char>(gen());
    auto run = [&](int ordinal) {
        std::vector<unsigned char> v = plain;
        EXPECT_EQ(ecb(ordinal, v.data(), v.data(), 300), 0);
        return v;
    };
    ciphra_set_key_8(k1);
    ciphra_set_key_16(k1);
    ciphra_set_key_24(k1);
    const auto a8 = run(9), a16 = run(6), a24 = run(3);
    ciphra_set_key_8(k2);
    EXPECT_NE(run(9), a8);
    EXPECT_EQ(run(6), a16);
    EXPECT_EQ(run(3), a24);
    ciphra_set_key_8(k1);
    EXPECT_EQ(run(9), a8);
    // Decrypting undoes encrypting.
    std::vector<unsigned char> v = a24;
    ASSERT_EQ(ecb(2, v.data(), v.data(), 300), 0);
    EXPECT_EQ(v, plain);
}

INSTANTIATE_TEST_SUITE_P(Variants, ManyBlock,
                         ::testing::Values(CIPHRA_ECB_PORTABLE, CIPHRA_ECB_AVX2, CIPHRA_ECB_AVX512), variant_name);

TEST(ManyBlockOrdinal, RefusesWhatIsNoBlockOperation) {
    ASSERT_EQ(bind_all_ciphra_imports(), "");
    CIPHRA_ECBPROC ecb = many_block();
    ASSERT_NE(ecb, nullptr);
    ciphra_set_key_8(hex_block("0123456789abcdef").data());
    std::vector<unsigned char> buf(8 * 100, 0x3c);
    for (int op : {0, 1, 4, 7, 10, 11, 12, -9}) {
        EXPECT_EQ(ecb(op, buf.data(), buf.data(), 100), -1) << op;
    }
    EXPECT_EQ(buf, std::vector<unsigned char>(8 * 100, 0x3c));
}

TEST(ManyBlockOrdinal, AutomaticChoiceIsOneTheMachineRuns) {
    ASSERT_EQ(bind_all_ciphra_imports(), "");
    CIPHRA_ECBVARIANTPROC choose = variant_switch();
    ASSERT_NE(choose, nullptr);
    const int chosen = choose(CIPHRA_ECB_AUTO);
    EXPECT_GE(chosen, CIPHRA_ECB_PORTABLE);
    EXPECT_LE(chosen, CIPHRA_ECB_AVX512);
    EXPECT_EQ(choose(-1), chosen);
    EXPECT_EQ(choose(chosen), chosen);
    EXPECT_EQ(choose(CIPHRA_ECB_PORTABLE), CIPHRA_ECB_PORTABLE); // runs everywhere
    EXPECT_EQ(choose(42), CIPHRA_ECB_PORTABLE);                 // only asks
    choose(CIPHRA_ECB_AUTO);
}

// A key set over the last one leaves nothing of it behind: neither its bytes nor its bitsliced
// schedule (made by the many-block operation) stay in memory once an all-zero key replaces it.
TEST(ManyBlockKeys, ANewKeyClearsTheScheduleOfTheOld) {
    ASSERT_EQ(bind_all_ciphra_imports(), "");
    ASSERT_NE(many_block(), nullptr);
    unsigned char key[24];
    for (int i = 0; i < 24; i++)
        key[i] = static_cast<unsigned char>(0xA5 ^ (i * 37));
    std::vector<unsigned char> data(8 * 1024, 0x5A);
    ciphra_set_key_24(key);
    ASSERT_EQ(many_block()(CIPHRA_ORD_ENCRYPT_24, data.data(), data.data(), 1024), 0);
    ciphra_bitslice::SliceSchedule schedule; // what the library made, made again here on the stack
    ciphra_bitslice::make_schedule(key, 3, false, schedule);
    ASSERT_FALSE(kv::testing::find_in_own_memory(schedule.bits[1][3], sizeof schedule.bits[1][3]).empty());
    static const unsigned char zero[24] = {};
    ciphra_set_key_24(zero);
    EXPECT_TRUE(kv::testing::find_in_own_memory(key, sizeof key).empty());
    EXPECT_TRUE(kv::testing::find_in_own_memory(schedule.bits[1][3], sizeof schedule.bits[1][3]).empty());
}
