// The block functions of the rotor against the rotor stepped one byte position at a time, for every
// password length, start position and many chained blocks of random data and keys.
#include "engine/srotor.h"
#include "engine/srotor_turn.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The single step exactly as the cipher defines it, kept here as the reference.
void reference_step(BYTE* x, BYTE* k, int L, int& p) {
    *x = (BYTE)(*x ^ k[p] ^ (BYTE)(k[0] * p));
    k[p] = (BYTE)(k[p] + (p < L - 1 ? k[p + 1] : k[0]));
    if (k[p] == 0) k[p] = 1;
    if (++p == L) p = 0;
}

// 1024 reference steps over the 32 x 32 grid, column by column.
void reference_block(BYTE* buffer, BYTE* k, int L, int& p) {
    for (int j = 0; j < 32; j++)
        for (int r = 0; r < 32; r++)
            reference_step(&buffer[32 * r + j], k, L, p);
}

using BlockFn = void (*)(BYTE*, SRotorKey*);

// Keys of every kind: random, with k[0] + k[1] = 256 (so that the new k[0] would be 0 at once), all
// bytes alike, and bytes near 0 and 256.
void fill_key(BYTE* k, int L, int kind, std::mt19937& gen) {
    for (int i = 0; i < L; ++i)
        k[i] = (BYTE)(gen() % 255 + 1);
    switch (kind % 4) {
    case 1:
        if (L > 1) k[1] = (BYTE)(256 - k[0]);
        break;
    case 2:
        std::memset(k, k[0], L);
        break;
    case 3:
        for (int i = 0; i < L; ++i)
            k[i] = (BYTE)((i & 1) ? 0xFF : 0x01);
        break;
    }
}

// Runs `blocks` chained blocks through fn and through the reference; returns the first difference.
std::string compare(BlockFn fn, int L, int p0, int kind, int blocks, std::mt19937& gen) {
    BYTE ref_key[9] = {}, key[9] = {};
    fill_key(ref_key, L, kind, gen);
    std::memcpy(key, ref_key, 9);
    int ref_p = p0;
    SRotorKey st{key, L, p0};
    BYTE ref_buf[1024], buf[1024];
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 1024; ++i)
            ref_buf[i] = (BYTE)gen();
        std::memcpy(buf, ref_buf, 1024);
        // The scratch area is never read: give it other contents than the reference's.
        for (int i = 128; i < 1024; ++i)
            buf[i] = (BYTE)(buf[i] * 3 + 1);
        BYTE scratch[1024 - 128];
        std::memcpy(scratch, buf + 128, sizeof scratch);
        reference_block(ref_buf, ref_key, L, ref_p);
        fn(buf, &st);
        if (std::memcmp(buf, ref_buf, 128) != 0) return "block bytes differ at block " + std::to_string(b);
        if (std::memcmp(key, ref_key, 9) != 0) return "key bytes differ after block " + std::to_string(b);
        if (st.p != ref_p) return "position differs after block " + std::to_string(b);
        if (std::memcmp(scratch, buf + 128, sizeof scratch) != 0) return "scratch area written";
    }
    return "";
}

class SRotorTurns : public ::testing::TestWithParam<int> {};

} // namespace

// Whole turns, for the lengths that have them; the others must leave everything untouched.
TEST_P(SRotorTurns, WholeTurnsGiveTheSameBytesAndKeyAsSingleSteps) {
    const int L = GetParam();
    BYTE probe[1024] = {}, key[9] = "\x05\x06\x07\x08\x09\x0a\x0b\x0c";
    key[L] = 0;
    SRotorKey st{key, L, 0};
    if (!srotor_block_turns(probe, st.k, st.length, &st.p)) {
        EXPECT_STREQ((const char*)key, std::string("\x05\x06\x07\x08\x09\x0a\x0b\x0c").substr(0, L).c_str());
        for (BYTE b : probe)
            ASSERT_EQ(b, 0);
        return;
    }
    std::mt19937 gen(0x5107u + L);
    const BlockFn turns = [](BYTE* b, SRotorKey* k) { ASSERT_TRUE(srotor_block_turns(b, k->k, k->length, &k->p)); };
    for (int kind = 0; kind < 8; ++kind)
        for (int p0 = 0; p0 < L; ++p0)
            EXPECT_EQ(compare(turns, L, p0, kind, 2000, gen), "") << "kind " << kind << " p " << p0;
}

// What the transforms call, whichever way it goes for the length, with each keystream variant the
// machine can run.
TEST_P(SRotorTurns, TheBlockOfTheTransformsAgrees) {
    const int L = GetParam();
    for (int variant : {SROTOR_WIDE_NONE, SROTOR_WIDE_AVX512, SROTOR_WIDE_AVX2}) {
        if (srotor_keystream_variant(variant) < 0) continue; // not on this machine
        std::mt19937 gen(0xb10cu + L);
        for (int kind = 0; kind < 8; ++kind)
            for (int p0 = 0; p0 < L; ++p0)
                EXPECT_EQ(compare(srotor_block, L, p0, kind, 500, gen), "")
                    << "variant " << variant << " kind " << kind << " p " << p0;
    }
    srotor_keystream_variant(SROTOR_WIDE_AUTO);
}

// Many blocks of keystream in one call against the reference block by block: each block's keystream
// and key bytes after it, and the key and position at the end, for runs of blocks around the wide
// path's batches of 8, with each wide variant held on its own.
static void many_blocks_agree(int variant, int L) {
    if (srotor_keystream_variant(variant) < 0) GTEST_SKIP() << "the machine cannot run this variant";
    if (L == 1) { // the one-byte key has a way of its own and no wide one
        BYTE ks[128], key[1] = {7};
        int p = 0;
        EXPECT_FALSE(srotor_keystream(ks, nullptr, 1, key, 1, &p));
        srotor_keystream_variant(SROTOR_WIDE_AUTO);
        return;
    }
    std::mt19937 gen(0x4e5u + L);
    for (int kind = 0; kind < 8; ++kind)
        for (int p0 = 0; p0 < L; ++p0)
            for (int blocks : {1, 7, 8, 9, 16, 61}) {
                SCOPED_TRACE("variant " + std::to_string(variant) + " kind " + std::to_string(kind) + " p " + std::to_string(p0) + " blocks " +
                             std::to_string(blocks));
                BYTE ref_key[9] = {}, key[9] = {};
                fill_key(ref_key, L, kind, gen);
                std::memcpy(key, ref_key, 9);
                int ref_p = p0, p = p0;
                std::vector<BYTE> ks(128 * blocks);
                std::vector<BYTE> keys(8 * blocks);
                ASSERT_TRUE(srotor_keystream(ks.data(), reinterpret_cast<BYTE(*)[8]>(keys.data()), blocks,
                                             key, L, &p));
                for (int b = 0; b < blocks; ++b) {
                    BYTE buf[1024] = {};
                    reference_block(buf, ref_key, L, ref_p);
                    ASSERT_EQ(std::memcmp(buf, &ks[128 * b], 128), 0) << "keystream of block " << b;
                    ASSERT_EQ(std::memcmp(ref_key, &keys[8 * b], 8), 0) << "key after block " << b;
                }
                EXPECT_EQ(std::memcmp(ref_key, key, 9), 0);
                EXPECT_EQ(p, ref_p);
            }
    srotor_keystream_variant(SROTOR_WIDE_AUTO);
}

TEST_P(SRotorTurns, KeystreamOfManyBlocksAgreesAvx512) {
    many_blocks_agree(SROTOR_WIDE_AVX512, GetParam());
}

TEST_P(SRotorTurns, KeystreamOfManyBlocksAgreesAvx2) {
    many_blocks_agree(SROTOR_WIDE_AVX2, GetParam());
}

TEST(SRotorKeystream, VariantsTheMachineCannotRunAreRefused) {
    EXPECT_EQ(srotor_keystream_variant(SROTOR_WIDE_NONE), SROTOR_WIDE_NONE);
    BYTE ks[128], key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int p = 0;
    EXPECT_FALSE(srotor_keystream(ks, nullptr, 1, key, 8, &p)); // held to the callers' own rotor
    EXPECT_EQ(key[0], 1);
    EXPECT_EQ(srotor_keystream_variant(99), -1);
    EXPECT_EQ(srotor_keystream_variant(SROTOR_WIDE_AUTO), SROTOR_WIDE_AUTO);
}

INSTANTIATE_TEST_SUITE_P(PasswordLengths, SRotorTurns, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& info) { return "Length" + std::to_string(info.param); });
