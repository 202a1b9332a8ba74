// Key buffers, the stored default passwords, the hexadecimal form and random keys.
#include "store/passwords_store.h"
#include "store_fixture.h"
#include "store/settings.h"
#include "win/ciphra.h"
#include "engine/program_records.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

using store_fixture::Config;

// Checks the password store against the cipher library and real INI files. The key buffer,
// hexadecimal and random key tests call plain functions and need no setup; the StoreTest ones
// first bind the ciphers and zero the global buffers. Their usual path fills g_keys, saves, looks
// at the text in KORVAN30.INI, then zeroes g_defaults and loads again, which stands for the next
// start of the program. Several change the store key or the file between save and load to see
// which defaults are refused.
void bind_ciphra() {
    static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    const char* bin = std::getenv("KV_BIN_DIR");
    std::string lib = std::string(bin ? bin : ".") + "/libciphra.so";
    // ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
    // SetUp that called it.
    ASSERT_EQ(ciphra_bind_imports_from(lib.c_str(), all, 9), 0) << ciphra_bind_error();
}

TEST(KeyBuffer, ShortPasswordIsZeroPadded) {
    char buf[17];
    // The filler shows that the zeros come from fill_key_buffer and were not there by chance.
    std::memset(buf, 'x', sizeof buf);
    fill_key_buffer(buf, 16, "abcde");
    // Built with an explicit length so that the zeros count in the comparison: 5 letters and 12
    // zeros make the 17 bytes.
    EXPECT_EQ(std::string(buf, 17), std::string("abcde") + std::string(12, '\0'));
    // 20 characters into a capacity of 16: G to J are dropped and the last byte stays the
    // terminator.
    fill_key_buffer(buf, 16, "0123456789ABCDEFGHIJ");
    EXPECT_EQ(std::string(buf, 17), std::string("0123456789ABCDEF") + '\0');
    char b8[9];
    // b8 is not initialised, so even an empty text must clear all nine bytes.
    fill_key_buffer(b8, 8, "");
    EXPECT_EQ(std::string(b8, 9), std::string(9, '\0'));
}

TEST(Hex, Encode) {
    const BYTE bytes[] = {0x0A, 0xFF, 0x00, 0x10};
    char text[9];
    hex_encode(bytes, 4, text);
    EXPECT_STREQ(text, "0aff0010");
    // With n = 0 the loop does not run and the terminator goes to text[0], over the digits of the
    // call before.
    hex_encode(bytes, 0, text);
    EXPECT_STREQ(text, "");
}

TEST(Hex, RoundTrip) {
    // back has one byte more than bytes because hex_decode puts a terminator after the n bytes it
    // decodes.
    BYTE bytes[24], back[25];
    for (int i = 0; i < 24; i++)
        bytes[i] = (BYTE)(i * 37 + 5);
    char text[49];
    hex_encode(bytes, 24, text);
    EXPECT_TRUE(hex_decode(text, 24, back));
    EXPECT_EQ(std::memcmp(bytes, back, 24), 0);
    EXPECT_EQ(back[24], 0);
}

// One row of the decoding table: the text, the byte count asked for, the bytes expected and
// whether the text counts as exact. bytes needs at least n entries, as the test indexes it up to n
// - 1.
struct DecodeCase {
    const char* text;
    int n;
    std::vector<int> bytes;
    bool exact;
};

TEST(Hex, DecodeTable) {
    // In "0af" the first pair gives 0x0A; the f left over has no partner, so it gives 0x0F, and
    // the reading position moves by one, onto the terminator. In "  ff" the two spaces use up the
    // first pair and give 0.
    const DecodeCase cases[] = {
        {"0AFF", 2, {0x0A, 0xFF}, true},
        {"0aff", 2, {0x0A, 0xFF}, true},
        {"0aFf", 2, {0x0A, 0xFF}, true},
        {"0g12", 2, {0x00, 0x12}, false}, // a digit, then none: the digit's value
        {"5g12", 2, {0x05, 0x12}, false},
        {"g512", 2, {0x00, 0x12}, false}, // no digit at the pair's start: 0
        {"0a", 2, {0x0A, 0x00}, false},   // short: nothing read past the end
        {"0af", 2, {0x0A, 0x0F}, false},
        {"", 2, {0x00, 0x00}, false},
        {"0aff00", 2, {0x0A, 0xFF}, false}, // longer than asked
        {"  ff", 2, {0x00, 0xFF}, false},
    };
    for (const auto& c : cases) {
        BYTE out[8];
        // 0x77 marks untouched bytes: the terminator must replace it at out[n], and out[n + 1]
        // must still hold it, which shows that nothing is written further on.
        std::memset(out, 0x77, sizeof out);
        EXPECT_EQ(hex_decode(c.text, c.n, out) != FALSE, c.exact) << c.text;
        for (int i = 0; i < c.n; i++)
            EXPECT_EQ(out[i], c.bytes[(size_t)i]) << c.text << " byte " << i;
        EXPECT_EQ(out[c.n], 0) << c.text;
        EXPECT_EQ(out[c.n + 1], 0x77) << c.text;
    }
}

TEST(RandomKey, AlphabetLengthAndFreshness) {
    std::set<char> seen;
    for (int n : {8, 16, 24}) {
        char a[25], b[25];
        ASSERT_TRUE(random_key(a, n));
        ASSERT_TRUE(random_key(b, n));
        EXPECT_EQ(std::strlen(a), (size_t)n);
        // Even at 8 characters there are 62^8, about 2 * 10^14, possible keys, so two equal draws
        // point to a broken source and not to chance.
        EXPECT_STRNE(a, b);
        for (int i = 0; i < n; i++)
            EXPECT_TRUE(std::isalnum((unsigned char)a[i])) << a;
    }
    // Over many draws every one of the 62 characters turns up, and nothing else.
    for (int i = 0; i < 500; i++) {
        // 500 keys of 24 characters are 12000 draws, about 194 for each of the 62 characters, so a
        // missing one means that the alphabet or the rejection limit is off.
        char k[25];
        random_key(k, 24);
        // The range stops before the terminator, which would otherwise be a 63rd member of the
        // set.
        seen.insert(k, k + 24);
    }
    EXPECT_EQ(seen.size(), 62u);
    for (char c : seen)
        EXPECT_TRUE(std::isalnum((unsigned char)c));
}

// googletest builds a new fixture object for each test, so config is never shared between two
// tests.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bind_ciphra();
        // These globals outlive a test; without the reset, a password left by one test could
        // satisfy the next.
        g_defaults = DefaultPasswords{};
        g_keys = KeyBuffers{};
    }
    std::string ini_value(const std::string& key) {
        for (auto& l : config.lines("KORVAN30.INI"))
            if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
        return "<none>";
    }
    Config config;
};

// The key travels as a C string measured with strlen, so this works only for a test vector whose
// key has no zero byte: everything from that byte on would be padding.
TEST_F(StoreTest, StoreCipher8IsDes) {
    // FIPS 46 known answer: key 133457799BBCDFF1, plain 0123456789ABCDEF, cipher 85E813540F0AB405.
    const char key[] = "\x13\x34\x57\x79\x9B\xBC\xDF\xF1";
    const BYTE plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const BYTE cipher[8] = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    BYTE out[8];
    store_cipher_8(plain, out, key, STORE_ENCRYPT);
    EXPECT_EQ(std::memcmp(out, cipher, 8), 0);
    // In and out are the same buffer here; this works because run_blocks copies each block before
    // the cipher writes its result.
    store_cipher_8(out, out, key, STORE_DECRYPT);
    EXPECT_EQ(std::memcmp(out, plain, 8), 0);
}

TEST_F(StoreTest, StoreCiphersRoundTripBlockByBlock) {
    BYTE in[24], out[24], back[24];
    for (int i = 0; i < 24; i++)
        in[i] = (BYTE)('a' + i);
    using Cipher = void (*)(const BYTE*, BYTE*, LPCSTR, int);
    // size is the number of bytes each form handles: 1, 2 or 3 blocks of 8. The bytes of the
    // arrays beyond it are not compared.
    const struct {
        Cipher c;
        int size;
    } forms[] = {{store_cipher_8, 8}, {store_cipher_16, 16}, {store_cipher_24, 24}};
    for (auto f : forms) {
        f.c(in, out, STORE_KEY_DEFAULT, STORE_ENCRYPT);
        EXPECT_NE(std::memcmp(in, out, (size_t)f.size), 0);
        f.c(out, back, STORE_KEY_DEFAULT, STORE_DECRYPT);
        EXPECT_EQ(std::memcmp(in, back, (size_t)f.size), 0) << f.size;
    }
    // Each block on its own: equal plain blocks give equal cipher blocks.
    BYTE same[16], enc[16];
    std::memset(same, 'q', sizeof same);
    store_cipher_16(same, enc, STORE_KEY_DEFAULT, STORE_ENCRYPT);
    EXPECT_EQ(std::memcmp(enc, enc + 8, 8), 0);
    // The key is the store key's first 16 characters: the rest plays no part.
    BYTE enc2[16];
    // This key agrees with the default for 17 characters and differs from the 18th on, just
    // outside the 16 that are used.
    store_cipher_16(same, enc2, "Mvqt Lkzr Hupy DxXXXXXXXX", STORE_ENCRYPT);
    EXPECT_EQ(std::memcmp(enc, enc2, 16), 0);
}

TEST_F(StoreTest, ThreeCharacterDefaultSavedAndLoadedBack) {
    // The three lengths cover the padded case and the full ones: "abc" leaves five zero bytes,
    // while the other two fill their 16 and 24 bytes.
    fill_key_buffer(g_keys.des1, 8, "abc");
    fill_key_buffer(g_keys.des2, 16, "sixteen-char-key");
    fill_key_buffer(g_keys.des3, 24, "a 24 character long key!");
    save_default_passwords();
    std::string duk = ini_value("DUK"), du2 = ini_value("DU2"), du3 = ini_value("DU3");
    EXPECT_EQ(duk.size(), 16u);
    EXPECT_EQ(du2.size(), 32u);
    EXPECT_EQ(du3.size(), 48u);
    EXPECT_EQ(duk.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The save itself sets both copies, with no load in between.
    EXPECT_STREQ(g_defaults.current.des1, "abc");
    EXPECT_STREQ(g_defaults.stored.des1, "abc");
    EXPECT_EQ(duk.find("abc"), std::string::npos); // not in the clear
    // The next start.
    g_defaults = DefaultPasswords{};
    load_default_passwords();
    EXPECT_STREQ(g_defaults.current.des1, "abc");
    EXPECT_STREQ(g_defaults.stored.des1, "abc");
    EXPECT_STREQ(g_defaults.current.des2, "sixteen-char-key");
    EXPECT_STREQ(g_defaults.stored.des3, "a 24 character long key!");
}

TEST_F(StoreTest, NoStoredDefaultsLeaveThemEmpty) {
    // A value from before must not survive: the load clears both copies before it looks whether a
    // text is stored.
    std::strcpy(g_defaults.current.des1, "old");
    load_default_passwords();
    EXPECT_STREQ(g_defaults.current.des1, "");
    EXPECT_STREQ(g_defaults.current.des2, "");
    EXPECT_STREQ(g_defaults.stored.des3, "");
}

TEST_F(StoreTest, MalformedStoredTextsGiveNoDefault) {
    // A good DU2 beside a short DUK and a DU3 with a character that is not a digit.
    fill_key_buffer(g_keys.des1, 8, "x");
    fill_key_buffer(g_keys.des2, 16, "good");
    fill_key_buffer(g_keys.des3, 24, "y");
    save_default_passwords();
    std::string du3 = ini_value("DU3");
    // Position 10 is the first digit of the sixth pair. One bad character refuses the whole
    // default, not just that byte.
    du3[10] = 'z';
    WritePrivateProfileString(SETTINGS_SECTION, "DUK", "0aff", SETTINGS_FILE);
    WritePrivateProfileString(SETTINGS_SECTION, "DU3", du3.c_str(), SETTINGS_FILE);
    g_defaults = DefaultPasswords{};
    load_default_passwords();
    EXPECT_STREQ(g_defaults.current.des1, "");
    EXPECT_STREQ(g_defaults.stored.des1, "");
    // The check value DUC still matches, so each text is judged by itself and the bad neighbours
    // do not take DU2 with them.
    EXPECT_STREQ(g_defaults.current.des2, "good");
    EXPECT_STREQ(g_defaults.current.des3, "");
    // Upper-case digits are as good as lower-case ones.
    std::string du2 = ini_value("DU2");
    for (char& c : du2)
        c = (char)std::toupper((unsigned char)c);
    WritePrivateProfileString(SETTINGS_SECTION, "DU2", du2.c_str(), SETTINGS_FILE);
    g_defaults = DefaultPasswords{};
    load_default_passwords();
    EXPECT_STREQ(g_defaults.current.des2, "good");
}

TEST_F(StoreTest, OkMakesTheBuffersTheCurrentDefaultsOnly) {
    fill_key_buffer(g_keys.des1, 8, "one");
    fill_key_buffer(g_keys.des2, 16, "two");
    fill_key_buffer(g_keys.des3, 24, "three");
    take_default_passwords();
    EXPECT_STREQ(g_defaults.current.des1, "one");
    EXPECT_STREQ(g_defaults.current.des3, "three");
    // stored is left as SetUp made it; this difference between the copies is what
    // default_password_unsaved reports.
    EXPECT_STREQ(g_defaults.stored.des1, "");
    EXPECT_EQ(ini_value("DUK"), "<none>");
}

TEST_F(StoreTest, UnsavedDefaultIsTheOneOkChangedWithoutSave) {
    fill_key_buffer(g_keys.des1, 8, "Same");
    fill_key_buffer(g_keys.des2, 16, "two");
    fill_key_buffer(g_keys.des3, 24, "three");
    save_default_passwords();
    for (Algorithm a : {ALG_SROTOR, ALG_DES1, ALG_DES2, ALG_DES3})
        EXPECT_FALSE(default_password_unsaved(a)) << a;
    // OK with DES I changed only in case, and DES III unchanged.
    fill_key_buffer(g_keys.des1, 8, "same");
    take_default_passwords();
    EXPECT_TRUE(default_password_unsaved(ALG_SROTOR));
    EXPECT_TRUE(default_password_unsaved(ALG_DES1));
    EXPECT_FALSE(default_password_unsaved(ALG_DES2));
    EXPECT_FALSE(default_password_unsaved(ALG_DES3));
    EXPECT_STREQ(current_default_password(ALG_SROTOR), "same");
    EXPECT_STREQ(current_default_password(ALG_DES2), "two");
    EXPECT_STREQ(current_default_password(ALG_DES3), "three");
}

TEST_F(StoreTest, StoreKeySetting) {
    char key[25];
    get_store_key(key);
    EXPECT_STREQ(key, STORE_KEY_DEFAULT);
    // Stored under the default, then read under another store key: not the same password.
    fill_key_buffer(g_keys.des1, 8, "secret");
    // No store key is set yet, so this save makes a random one first: under_default holds the text
    // under that key, not under STORE_KEY_DEFAULT.
    save_default_passwords();
    std::string under_default = ini_value("DUK");
    ASSERT_TRUE(set_store_key("Another key of 24 chars!"));
    get_store_key(key);
    EXPECT_STREQ(key, "Another key of 24 chars!");
    g_defaults = DefaultPasswords{};
    load_default_passwords();
    // DUC was made with the former key and no longer matches, so the default is left empty without
    // being decrypted.
    EXPECT_STRNE(g_defaults.current.des1, "secret");
    // Loading never touches g_keys, which still holds "secret"; this save encrypts it again and
    // writes a DUC for the new key.
    save_default_passwords();
    EXPECT_NE(ini_value("DUK"), under_default);
    g_defaults = DefaultPasswords{};
    load_default_passwords();
    EXPECT_STREQ(g_defaults.current.des1, "secret");
    // The key is not in KORVAN30.INI, and its own file is owner-only.
    for (auto& l : config.lines("KORVAN30.INI"))
        EXPECT_EQ(l.find("Another"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(config.path_of(STORE_KEY_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// The first save makes a store key of the user's own: what KORVAN30.INI holds then is not readable with
// the key every copy of the program knows. Both files are owner-only.
TEST_F(StoreTest, FirstSaveMakesARandomOwnerOnlyStoreKey) {
    // A file that already holds another setting: PBO must still be there after the save has added
    // its own keys.
    config.write("KORVAN30.INI", "[KORVAN30]\nPBO=1\n");
    // 0644 gives group and others read access (0644 & 077 = 044), so the save has something to
    // tighten.
    chmod(config.path_of("KORVAN30.INI").c_str(), 0644);
    fill_key_buffer(g_keys.des1, 8, "secret12");
    fill_key_buffer(g_keys.des2, 16, "two");
    fill_key_buffer(g_keys.des3, 24, "three");
    save_default_passwords();
    std::string made;
    for (auto& l : config.lines(STORE_KEY_FILE))
        if (l.rfind("Key=", 0) == 0) made = l.substr(4);
    // random_key is asked for 24 characters, the most that get_store_key keeps, so the key is read
    // back whole.
    EXPECT_EQ(made.size(), 24u);
    EXPECT_NE(made, STORE_KEY_DEFAULT);
    for (char c : made)
        EXPECT_TRUE(std::isalnum((unsigned char)c)) << made;
    struct stat st;
    ASSERT_EQ(stat(config.path_of(STORE_KEY_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(stat(config.path_of("KORVAN30.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(ini_value("PBO"), "1");
    // Not the built-in key's form of the password.
    BYTE plain[8] = {'s', 'e', 'c', 'r', 'e', 't', '1', '2'}, under_built_in[8];
    store_cipher_8(plain, under_built_in, STORE_KEY_DEFAULT, STORE_ENCRYPT);
    char built_in_text[17];
    hex_encode(under_built_in, 8, built_in_text);
    EXPECT_NE(ini_value("DUK"), built_in_text);
    // Read back at the next start, and a second save keeps the key.
    g_defaults = DefaultPasswords{};
    EXPECT_EQ(load_default_passwords(), 0);
    EXPECT_STREQ(g_defaults.current.des1, "secret12");
    save_default_passwords();
    std::string kept;
    for (auto& l : config.lines(STORE_KEY_FILE))
        if (l.rfind("Key=", 0) == 0) kept = l.substr(4);
    // Replacing the key would be harmful: a random one is made only while the file holds none.
    EXPECT_EQ(kept, made);
}

// KORVAN30.INI files saved under the built-in key, before there was a key of one's own, still load.
TEST_F(StoreTest, DefaultsSavedUnderTheBuiltInKeyStillLoad) {
    // There is neither a DUC nor a KVSTORE.INI here: an empty check value does not refuse
    // anything, and the built-in key applies.
    config.write("KORVAN30.INI", "[KORVAN30]\nDUK=554684769d19da6d\n"); // "secret12"
    chmod(config.path_of("KORVAN30.INI").c_str(), 0644);
    // DU2 and DU3 are absent, not unreadable: missing texts are skipped and do not count.
    EXPECT_EQ(load_default_passwords(), 0);
    EXPECT_STREQ(g_defaults.current.des1, "secret12");
    EXPECT_STREQ(g_defaults.stored.des1, "secret12");
    struct stat st;
    // Finding one stored default is enough for the load to tighten the file, without any save.
    ASSERT_EQ(stat(config.path_of("KORVAN30.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u); // it holds a stored default
}

// A store key changed after the save: the defaults are not taken as the garbage they decrypt to (a lock
// screen that nothing opens); they are left empty and counted.
TEST_F(StoreTest, ChangedStoreKeyLeavesTheDefaultsEmptyNotGarbage) {
    // A null ini means that the case saves its own defaults first. Then DUC refuses all three. In
    // the other case there is no DUC and only DUK is stored, so it is decrypted and refused
    // because the result does not look like a key buffer. Text and key are both fixed there, so
    // the outcome is the same on each run.
    const struct {
        const char* what;
        const char* ini;
        int unreadable;
    } cases[] = {
        {"saved with its check value", nullptr, 3},
        {"saved under the built-in key without one", "[KORVAN30]\nDUK=554684769d19da6d\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a store key behind; both files go so that each case starts without
        // a key or a check value.
        std::filesystem::remove(config.windows() / "KVSTORE.INI");
        std::filesystem::remove(config.windows() / "KORVAN30.INI");
        if (c.ini) {
            config.write("KORVAN30.INI", c.ini);
        } else {
            fill_key_buffer(g_keys.des1, 8, "secret12");
            fill_key_buffer(g_keys.des2, 16, "sixteen-char-key");
            fill_key_buffer(g_keys.des3, 24, "a 24 character long key!");
            save_default_passwords();
        }
        // The key must change after the save, since a save under the new key would write a
        // matching DUC.
        ASSERT_TRUE(set_store_key("Another key of 24 chars!"));
        g_defaults = DefaultPasswords{};
        std::strcpy(g_defaults.current.des1, "old");
        EXPECT_EQ(load_default_passwords(), c.unreadable);
        // The count is kept after the load, for callers that ask later.
        EXPECT_EQ(unreadable_default_passwords(), c.unreadable);
        EXPECT_STREQ(g_defaults.current.des1, "");
        EXPECT_STREQ(g_defaults.stored.des1, "");
        EXPECT_STREQ(g_defaults.current.des2, "");
        EXPECT_STREQ(g_defaults.current.des3, "");
    }
}

TEST_F(StoreTest, LooseStoreKeyFileIsTightened) {
    // The name is in lower case on purpose: the file must be found without regard to case, or its
    // permissions would stay as they are.
    config.write("kvstore.ini", "[Store]\nKey=Hand written key\n");
    chmod(config.path_of("kvstore.ini").c_str(), 0644);
    char key[25];
    // Reading alone is enough to tighten the file; nothing has been saved or set here.
    get_store_key(key);
    EXPECT_STREQ(key, "Hand written key"); // shorter keys are zero-padded
    // 16 characters and 9 zeros fill all 25 bytes, so nothing uninitialised is left behind the
    // key.
    EXPECT_EQ(std::string(key, 25), std::string("Hand written key") + std::string(9, '\0'));
    struct stat st;
    ASSERT_EQ(stat(config.path_of("kvstore.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

} // namespace
