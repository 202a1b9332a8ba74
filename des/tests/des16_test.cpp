// The DES core's own behaviour beyond the known answers: key bits it ignores, how the chained forms
// combine single DES, which schedules each set-key replaces, and its state before any key is set.
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "des/des16.h"

namespace {

using Block = std::array<unsigned char, 8>;
using Key24 = std::array<unsigned char, 24>;

std::mt19937& rng() {
    static std::mt19937 gen(0x4b56u);
    return gen;
}

template <std::size_t N> std::array<unsigned char, N> random_bytes() {
    std::array<unsigned char, N> a{};
    for (auto& b : a)
        b = static_cast<unsigned char>(rng()());
    return a;
}

// Single DES under one 8-byte key, through schedule 1.
Block single(const unsigned char* key, const Block& in) {
    Block out{};
    des_set_key(key);
    des_encrypt_block(in.data(), out.data());
    return out;
}

Block run_op(void (*op)(const unsigned char*, unsigned char*), const Block& in) {
    Block out{};
    op(in.data(), out.data());
    return out;
}

// Counts the non-zero output bytes of all six block operations.
int nonzero_output_bytes() {
    void (*const ops[])(const unsigned char*, unsigned char*) = {des_encrypt_block,   des_decrypt_block,
                                                                 des_encrypt_block_2, des_decrypt_block_2,
                                                                 des_encrypt_block_3, des_decrypt_block_3};
    const unsigned char in[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    int nonzero = 0;
    for (auto op : ops) {
        unsigned char out[8];
        std::memset(out, 0xa5, sizeof out);
        op(in, out);
        for (unsigned char b : out)
            nonzero += b != 0;
    }
    return nonzero;
}

} // namespace

// Runs in a process of its own (the death-test machinery re-executes the test binary for it), so no
// other test has set a key there yet.
TEST(Des16DeathTest, BeforeAnySetKeyEveryBlockOperationWritesZeros) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(nonzero_output_bytes() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // And once a key is set the same operations no longer write zeros.
    const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    unsigned char key24[24];
    for (int i = 0; i < 24; ++i)
        key24[i] = key[i % 8];
    des_set_key_3(key24);
    EXPECT_GT(nonzero_output_bytes(), 0);
}

TEST(Des16, LowBitOfEveryKeyBytePlaysNoPart) {
    for (int round = 0; round < 50; ++round) {
        const Key24 key = random_bytes<24>();
        Key24 flipped = key;
        for (auto& b : flipped)
            b ^= static_cast<unsigned char>(rng()() & 1);
        flipped[round % 24] ^= 1; // at least one byte differs
        const Block in = random_bytes<8>();

        struct Form {
            void (*set_key)(const unsigned char*);
            void (*encrypt)(const unsigned char*, unsigned char*);
        };
        const Form forms[] = {{des_set_key, des_encrypt_block},
                              {des_set_key_2, des_encrypt_block_2},
                              {des_set_key_3, des_encrypt_block_3}};
        for (const Form& f : forms) {
            f.set_key(key.data());
            const Block a = run_op(f.encrypt, in);
            f.set_key(flipped.data());
            const Block b = run_op(f.encrypt, in);
            EXPECT_EQ(a, b);
        }
    }
}

TEST(Des16, ChainedFormsAreSingleDesInARowNotEncryptDecryptEncrypt) {
    for (int round = 0; round < 50; ++round) {
        const Key24 key = random_bytes<24>();
        const Block in = random_bytes<8>();
        const Block one = single(key.data(), in);
        const Block two = single(key.data() + 8, one);
        const Block three = single(key.data() + 16, two);

        des_set_key_2(key.data());
        EXPECT_EQ(run_op(des_encrypt_block_2, in), two);
        des_set_key_3(key.data());
        EXPECT_EQ(run_op(des_encrypt_block_3, in), three);
    }
}

TEST(Des16, EqualKeyPartsGiveDesTwiceOrThriceNotOnce) {
    for (int round = 0; round < 50; ++round) {
        const Block k = random_bytes<8>();
        const Block in = random_bytes<8>();
        const Block once = single(k.data(), in);
        const Block twice = single(k.data(), once);
        const Block thrice = single(k.data(), twice);

        Key24 repeated{};
        for (int i = 0; i < 3; ++i)
            std::memcpy(repeated.data() + 8 * i, k.data(), 8);
        des_set_key_2(repeated.data());
        const Block e2 = run_op(des_encrypt_block_2, in);
        EXPECT_EQ(e2, twice);
        EXPECT_NE(e2, once);
        des_set_key_3(repeated.data());
        const Block e3 = run_op(des_encrypt_block_3, in);
        EXPECT_EQ(e3, thrice);
        EXPECT_NE(e3, once);
    }
}

TEST(Des16, ChainedDecryptionInvertsChainedEncryption) {
    for (int round = 0; round < 100; ++round) {
        const Key24 key = random_bytes<24>();
        const Block in = random_bytes<8>();

        des_set_key_2(key.data());
        const Block c2 = run_op(des_encrypt_block_2, in);
        EXPECT_EQ(run_op(des_decrypt_block_2, c2), in);
        Block same = c2;
        des_decrypt_block_2(same.data(), same.data());
        EXPECT_EQ(same, in);

        des_set_key_3(key.data());
        const Block c3 = run_op(des_encrypt_block_3, in);
        EXPECT_EQ(run_op(des_decrypt_block_3, c3), in);
        same = c3;
        des_decrypt_block_3(same.data(), same.data());
        EXPECT_EQ(same, in);
    }
}

// des_set_key replaces schedule 1 only, des_set_key_2 schedules 1 and 2: the chained forms then run
// with the new keys in front and the earlier ones behind.
TEST(Des16, SetKeyReplacesOnlyItsOwnSchedules) {
    for (int round = 0; round < 20; ++round) {
        const Key24 first = random_bytes<24>();
        const Key24 second = random_bytes<24>();
        const Block in = random_bytes<8>();

        Key24 expect_key = first;
        std::memcpy(expect_key.data(), second.data(), 8); // new key 1, old keys 2 and 3
        des_set_key_3(expect_key.data());
        const Block want3_after_1 = run_op(des_encrypt_block_3, in);
        const Block want2_after_1 = run_op(des_encrypt_block_2, in);

        des_set_key_3(first.data());
        des_set_key(second.data());
        EXPECT_EQ(run_op(des_encrypt_block_3, in), want3_after_1);
        EXPECT_EQ(run_op(des_encrypt_block_2, in), want2_after_1);
        EXPECT_EQ(run_op(des_decrypt_block_3, want3_after_1), in);

        std::memcpy(expect_key.data(), second.data(), 16); // new keys 1 and 2, old key 3
        des_set_key_3(expect_key.data());
        const Block want3_after_2 = run_op(des_encrypt_block_3, in);

        des_set_key_3(first.data());
        des_set_key_2(second.data());
        EXPECT_EQ(run_op(des_encrypt_block_3, in), want3_after_2);
        EXPECT_NE(want3_after_2, want3_after_1);
    }
}
