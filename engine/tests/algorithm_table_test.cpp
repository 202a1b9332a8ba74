// The algorithm table: what each algorithm's row gives the member format, the key buffers and the
// dialogs.
#include "engine/algorithm_table.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

struct Row {
    Algorithm algorithm;
    const char* tag;
    int key_length;
    int button;
    const char* stored_default;
    const char* option;
};
// The expected values are spelled out here instead of being taken from the table under test, so a
// changed tag or key length shows up as a failure.
const Row ROWS[] = {
    {ALG_SROTOR, "-SRT-", 8, 376, "DUK", "srotor"},
    {ALG_DES1, "-DES-", 8, 373, "DUK", "des"},
    {ALG_DES2, "-DE2-", 16, 374, "DU2", "des2"},
    {ALG_DES3, "-DE3-", 24, 375, "DU3", "des3"},
};

} // namespace

TEST(AlgorithmTable, EachRowNamesItsTagKeyButtonAndStoredDefault) {
    for (const Row& r : ROWS) {
        const AlgorithmRow& row = algorithm_row(r.algorithm);
        SCOPED_TRACE(r.tag);
        EXPECT_EQ(row.algorithm, r.algorithm);
        EXPECT_STREQ(row.tag, r.tag);
        EXPECT_EQ(row.key_length, r.key_length);
        EXPECT_STREQ(row.stored_default, r.stored_default);
        EXPECT_EQ(algorithm_of_button(r.button), r.algorithm);
        EXPECT_EQ(algorithm_of_option(r.option), r.algorithm);
        EXPECT_EQ(algorithm_of_tag((const BYTE*)r.tag), r.algorithm);
    }
    // The valid buttons run from 373 to 376, so these two probe just outside either end.
    EXPECT_EQ(algorithm_of_button(372), -1);
    EXPECT_EQ(algorithm_of_button(377), -1);
    EXPECT_EQ(algorithm_of_tag((const BYTE*)"-LH0-"), -1);
    EXPECT_EQ(algorithm_of_option("des4"), -1);
}

TEST(AlgorithmTable, SRotorAndDesIShareTheEightCharacterBuffer) {
    KeyBuffers keys;
    EXPECT_EQ(key_of(keys, ALG_SROTOR), keys.des1);
    EXPECT_EQ(key_of(keys, ALG_DES1), keys.des1);
    EXPECT_EQ(key_of(keys, ALG_DES2), keys.des2);
    EXPECT_EQ(key_of(keys, ALG_DES3), keys.des3);
}

// The dialogs take the typed password into the DES III buffer and spread it from there.
TEST(AlgorithmTable, APasswordFillsEveryKeyEvenFromOneOfTheBuffers) {
    // The lengths 3, 19 and 24 cover a password shorter than every key, one that fills the 8 and
    // 16 character keys but not the 24 character one, and one that fills them all.
    for (const char* password : {"abc", "0123456789abcdefXYZ", "0123456789abcdefghijklmn"}) {
        KeyBuffers keys;
        std::memset(static_cast<void*>(&keys), 'x', sizeof keys); // what an earlier password left
        // strncpy zero-fills after a short password but writes no terminator after 24 characters,
        // hence the next line.
        std::strncpy(keys.des3, password, 24);
        keys.des3[24] = 0;
        // The source is itself one of the destinations, so filling must not clear it before the
        // other keys have been taken from it.
        fill_every_key(keys, keys.des3);
        const std::string p = password;
        for (const Row& r : ROWS) {
            const char* key = key_of(keys, r.algorithm);
            std::string want = p.substr(0, (size_t)r.key_length);
            SCOPED_TRACE(std::string(r.tag) + " " + password);
            EXPECT_EQ(std::string(key), want);
            // The bound includes key_length, so the terminator is checked too: abc in an 8
            // character key needs zeros at 3 to 8.
            for (int i = (int)want.size(); i <= r.key_length; i++)
                EXPECT_EQ(key[i], 0) << "zero-padded at " << i;
        }
    }
}
