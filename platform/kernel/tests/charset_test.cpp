#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Charset, AnsiOemPairs) {
    struct {
        unsigned char ansi, oem;
    } pairs[] = {
        {'A', 'A'},   {0xE9, 0x82}, {0xFC, 0x81}, {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1},
        {0xE4, 0x84}, {0xF1, 0xA4}, {0xA3, 0x9C}, {0xB0, 0xF8}, {0xB1, 0xF1}, {0xBD, 0xAB}, {0xE7, 0x87},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(static_cast<int>(p.ansi));
        char a[2] = {static_cast<char>(p.ansi), 0}, o[2];
        AnsiToOem(a, o);
        EXPECT_EQ(static_cast<unsigned char>(o[0]), p.oem);
        char back[2];
        OemToAnsi(o, back);
        EXPECT_EQ(static_cast<unsigned char>(back[0]), p.ansi);
    }
}

TEST(Charset, BestFitAndNoWildcards) {
    struct {
        unsigned char from;
        bool to_oem;
        unsigned char to;
    } cases[] = {
        {0xC0, true, 'A'},  // A grave: no capital in code page 437
        {0xA9, true, '_'},  // copyright sign: nothing alike, and never '?', which is a wildcard
        {0x80, true, '_'},  // euro sign
        {0xC9, false, '+'}, // box corner for display
        {0xCD, false, '-'}, {0xBA, false, '|'}, {0xE2, false, '_'}, // Gamma
        {0x9E, false, '_'},                                         // peseta
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.from));
        char in[2] = {static_cast<char>(k.from), 0}, out[2];
        if (k.to_oem)
            AnsiToOem(in, out);
        else
            OemToAnsi(in, out);
        EXPECT_EQ(static_cast<unsigned char>(out[0]), k.to);
    }
}

TEST(Charset, InPlaceAndBuffers) {
    char s[] = "Caf\xE9 \xFC";
    AnsiToOem(s, s);
    EXPECT_STREQ(s, "Caf\x82 \x81");
    char b[3] = {'\x82', 0, '\x81'};
    OemToAnsiBuff(b, b, 3);
    EXPECT_EQ(std::string(b, 3), std::string("\xE9\0\xFC", 3));
}

TEST(Charset, Utf8) {
    EXPECT_EQ(kv::oem_to_utf8("Caf\x82"), "Caf\xC3\xA9");
    EXPECT_EQ(kv::oem_to_utf8("\xC9\xCD"), "\xE2\x95\x94\xE2\x95\x90");
    std::string oem;
    EXPECT_TRUE(kv::utf8_to_oem("Caf\xC3\xA9", oem));
    EXPECT_EQ(oem, "Caf\x82");
    EXPECT_FALSE(kv::utf8_to_oem("\xE6\x97\xA5", oem)); // no code page 437 form
    EXPECT_FALSE(kv::utf8_to_oem("\xC3", oem));         // cut sequence
    EXPECT_FALSE(kv::utf8_to_oem("\xC0\xAE", oem));     // overlong '.'
    EXPECT_EQ(kv::ansi_to_utf8("\x80"), "\xE2\x82\xAC");
    std::string ansi;
    EXPECT_TRUE(kv::utf8_to_ansi("\xE2\x82\xAC", ansi));
    EXPECT_EQ(ansi, "\x80");
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        std::string one(1, static_cast<char>(c)), back;
        ASSERT_TRUE(kv::utf8_to_oem(kv::oem_to_utf8(one), back));
        EXPECT_EQ(back, one);
    }
    EXPECT_EQ(kv::oem_glyph(1), U'\u263A');
    EXPECT_EQ(kv::oem_glyph('A'), U'A');
}

TEST(Charset, CaseAndCompare) {
    char s[] = "abc\xE9\xFF\xDF";
    AnsiUpper(s);
    EXPECT_STREQ(s, "ABC\xC9\x9F\xDF");
    AnsiLower(s);
    EXPECT_STREQ(s, "abc\xE9\xFF\xDF");
    struct {
        unsigned char lower, upper;
    } oem_caps[] = {
        {0x82, 0x90}, // e acute has its capital
        {0x81, 0x9A},
        {0x84, 0x8E},
        {0x87, 0x80},
        {0x91, 0x92},
        {0xA4, 0xA5},
        // No capital in code page 437: the plain letter, as DOS upper-cased them and as an ANSI name
        // made upper case and converted to OEM spells them.
        {0x83, 'A'},
        {0x85, 'A'},
        {0xA0, 'A'},
        {0x88, 'E'},
        {0x8A, 'E'},
        {0x8C, 'I'},
        {0xA1, 'I'},
        {0x93, 'O'},
        {0xA2, 'O'},
        {0x96, 'U'},
        {0xA3, 'U'},
        {0x98, 'Y'},
        // Not letters, or capitals already: unchanged.
        {0xE1, 0xE1},
        {0xB0, 0xB0},
        {0x9B, 0x9B},
        {0x90, 0x90},
        {0xFF, 0xFF},
    };
    for (const auto& k : oem_caps) {
        SCOPED_TRACE(static_cast<int>(k.lower));
        EXPECT_EQ(kv::oem_upper(k.lower), k.upper);
        // The same capital as the ANSI route: to ANSI, upper case, back to OEM.
        if (k.lower < 0xB0 && k.lower != 0x9B) {
            char o[2] = {static_cast<char>(k.lower), 0}, a[2], back[2];
            OemToAnsi(o, a);
            AnsiUpper(a);
            AnsiToOem(a, back);
            EXPECT_EQ(static_cast<unsigned char>(back[0]), k.upper);
        }
    }
    EXPECT_EQ(lstrcmpi("Readme.TXT", "README.txt"), 0);
    EXPECT_LT(lstrcmpi("a", "B"), 0);
    EXPECT_GT(lstrcmp("b", "a"), 0);
    char buf[4];
    lstrcpyn(buf, "abcdef", sizeof buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(lstrlen(nullptr), 0);
}

} // namespace
