// The block-cipher library bound by ordinal: weak keys work, each key size keeps its own key, it
// computes the very DES, DES II and DES III of the DES core, and it exports nothing by name but its
// entry table.
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ciphra/tests/ciphra_binding.h"
#include "des/des16.h"
#include "win/entry_table.h"
#include "win/ciphra.h"

namespace {

using Key24 = std::array<unsigned char, 24>;

Block run_op(CIPHRA_BLOCKPROC op, const Block& in) {
    Block out{};
    op(in.data(), out.data());
    return out;
}

class Ciphra : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(bind_all_ciphra_imports(), ""); }
};

} // namespace

// Passwords give keys of any kind. "ààààññññ" in code page 1252 is the weak key e0e0e0e0f1f1f1f1;
// in code page 437 it is an ordinary one. Known answers from an independent DES.
TEST_F(Ciphra, WeakAndSemiWeakKeysAreScheduledAndWork) {
    struct WeakCase {
        const char* what;
        const char* key;
        const char* cipher; // of 0123456789abcdef
        bool involution;    // encrypting twice gives the plaintext back
    };
    const WeakCase cases[] = {
        {"\"ààààññññ\" in code page 1252, weak", "e0e0e0e0f1f1f1f1", "ee600bc06fc9ef23", true},
        {"\"ààààññññ\" in code page 437", "85858585a4a4a4a4", "1a4200cace56682a", false},
        {"all-zero key, weak", "0000000000000000", "617b3a0ce8f07100", true},
        {"semi-weak", "01fe01fe01fe01fe", "8a76c7a4f16d47ed", false},
    };
    const Block plain = hex_block("0123456789abcdef");
    for (const WeakCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Block key = hex_block(c.key);
        ciphra_set_key_8(key.data());
        const Block cipher = run_op(ciphra_encrypt_8, plain);
        EXPECT_EQ(cipher, hex_block(c.cipher));
        EXPECT_EQ(run_op(ciphra_decrypt_8, cipher), plain);
        EXPECT_EQ(run_op(ciphra_encrypt_8, cipher) == plain, c.involution);

        // The same key in every part of DES II and DES III.
        Key24 repeated{};
        for (int i = 0; i < 3; ++i)
            std::memcpy(repeated.data() + 8 * i, key.data(), 8);
        ciphra_set_key_16(repeated.data());
        des_set_key_2(repeated.data());
        EXPECT_EQ(run_op(ciphra_encrypt_16, plain), run_op(des_encrypt_block_2, plain));
        ciphra_set_key_24(repeated.data());
        des_set_key_3(repeated.data());
        EXPECT_EQ(run_op(ciphra_encrypt_24, plain), run_op(des_encrypt_block_3, plain));
    }
    // The semi-weak partner undoes it.
    ciphra_set_key_8(hex_block("01fe01fe01fe01fe").data());
    const Block c = run_op(ciphra_encrypt_8, plain);
    ciphra_set_key_8(hex_block("fe01fe01fe01fe01").data());
    EXPECT_EQ(run_op(ciphra_encrypt_8, c), plain);
}

TEST_F(Ciphra, EachKeySizeKeepsItsOwnCurrentKey) {
    std::mt19937 gen(7);
    Key24 k8{}, k16{}, k24{};
    for (auto* k : {&k8, &k16, &k24})
        for (auto& b : *k)
            b = static_cast<unsigned char>(gen());
    const Block plain = hex_block("4e6f772069732074");

    ciphra_set_key_8(k8.data());
    ciphra_set_key_16(k16.data());
    ciphra_set_key_24(k24.data());
    const Block c8 = run_op(ciphra_encrypt_8, plain);
    const Block c16 = run_op(ciphra_encrypt_16, plain);
    const Block c24 = run_op(ciphra_encrypt_24, plain);

    des_set_key(k8.data());
    EXPECT_EQ(c8, run_op(des_encrypt_block, plain));
    des_set_key_2(k16.data());
    EXPECT_EQ(c16, run_op(des_encrypt_block_2, plain));
    des_set_key_3(k24.data());
    EXPECT_EQ(c24, run_op(des_encrypt_block_3, plain));

    // A new single-DES key leaves DES II and DES III alone, and so on.
    ciphra_set_key_8(k24.data() + 16);
    EXPECT_EQ(run_op(ciphra_encrypt_16, plain), c16);
    EXPECT_EQ(run_op(ciphra_encrypt_24, plain), c24);
    ciphra_set_key_24(k8.data());
    EXPECT_EQ(run_op(ciphra_encrypt_16, plain), c16);
    EXPECT_NE(run_op(ciphra_encrypt_8, plain), c8);
}

TEST_F(Ciphra, LowBitOfEveryKeyBytePlaysNoPart) {
    std::mt19937 gen(11);
    for (int round = 0; round < 50; ++round) {
        Key24 key{};
        for (auto& b : key)
            b = static_cast<unsigned char>(gen());
        Key24 flipped = key;
        for (auto& b : flipped)
            b ^= 1;
        Block plain{};
        for (auto& b : plain)
            b = static_cast<unsigned char>(gen());

        struct Form {
            CIPHRA_SETKEYPROC* set_key;
            CIPHRA_BLOCKPROC* encrypt;
        };
        const Form forms[] = {{&ciphra_set_key_8, &ciphra_encrypt_8},
                              {&ciphra_set_key_16, &ciphra_encrypt_16},
                              {&ciphra_set_key_24, &ciphra_encrypt_24}};
        for (const Form& f : forms) {
            (*f.set_key)(key.data());
            const Block a = run_op(*f.encrypt, plain);
            (*f.set_key)(flipped.data());
            EXPECT_EQ(run_op(*f.encrypt, plain), a);
        }
    }
}

// All nine operations, on many random keys and blocks, in place and not. Every fourth key has equal
// parts, where an encrypt-decrypt-encrypt combination would collapse to single DES.
TEST_F(Ciphra, AgreesWithTheDesCoreOnAllNineOperations) {
    struct Pair {
        const char* name;
        int key_size;
        CIPHRA_SETKEYPROC* lib_set_key;
        CIPHRA_BLOCKPROC* lib_encrypt;
        CIPHRA_BLOCKPROC* lib_decrypt;
        void (*core_set_key)(const unsigned char*);
        void (*core_encrypt)(const unsigned char*, unsigned char*);
        void (*core_decrypt)(const unsigned char*, unsigned char*);
    };
    const Pair pairs[] = {
        {"DES I", 8, &ciphra_set_key_8, &ciphra_encrypt_8, &ciphra_decrypt_8, des_set_key, des_encrypt_block,
         des_decrypt_block},
        {"DES II", 16, &ciphra_set_key_16, &ciphra_encrypt_16, &ciphra_decrypt_16, des_set_key_2,
         des_encrypt_block_2, des_decrypt_block_2},
        {"DES III", 24, &ciphra_set_key_24, &ciphra_encrypt_24, &ciphra_decrypt_24, des_set_key_3,
         des_encrypt_block_3, des_decrypt_block_3},
    };
    std::mt19937 gen(0xc1f4u);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        int mismatches = 0;
        for (int round = 0; round < 1000; ++round) {
            Key24 key{};
            for (auto& b : key)
                b = static_cast<unsigned char>(gen());
            if (round % 4 == 0) {
                std::memcpy(key.data() + 8, key.data(), 8);
                std::memcpy(key.data() + 16, key.data(), 8);
            }
            (*p.lib_set_key)(key.data());
            p.core_set_key(key.data());
            for (int n = 0; n < 4; ++n) {
                Block in{};
                for (auto& b : in)
                    b = static_cast<unsigned char>(gen());
                const Block lib_c = run_op(*p.lib_encrypt, in);
                const Block core_c = run_op(p.core_encrypt, in);
                const Block lib_d = run_op(*p.lib_decrypt, in);
                const Block core_d = run_op(p.core_decrypt, in);
                Block same = in;
                (*p.lib_encrypt)(same.data(), same.data());
                mismatches += (lib_c != core_c) + (lib_d != core_d) + (same != core_c);
                (*p.lib_decrypt)(same.data(), same.data());
                mismatches += same != in;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Callers reach the operations by ordinal only: no operation is found by name.
TEST(CiphraExports, OnlyTheEntryTableIsExportedByName) {
    void* handle = dlopen(ciphra_library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"set_key_8", "encrypt_8", "decrypt_24", "ciphra_set_key_8", "ciphra_encrypt_8",
                             "ciphra_keys", "des_set_key", "des_encrypt_block"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;

    const auto* table = static_cast<const KvEntryTable*>(dlsym(handle, KV_ENTRY_TABLE_SYMBOL));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->magic, KV_ENTRY_TABLE_MAGIC);
    EXPECT_STREQ(table->module_name, "CIPHRA");
    std::set<unsigned> ordinals;
    for (unsigned i = 0; i < table->count; ++i) {
        EXPECT_NE(table->entries[i].proc, nullptr);
        ordinals.insert(table->entries[i].ordinal);
    }
    // The nine block operations, the many-block operation and its instruction-set switch.
    EXPECT_EQ(ordinals, (std::set<unsigned>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(table->count, 11u);
    dlclose(handle);
}
