// Code page 437 (OEM) and code page 1252 (ANSI), their conversion into each other and into UTF-8.
#include "win/kernel.h"

#include <array>
#include <cstring>

namespace {

// Indexed by byte minus 128, so the order is the code page itself: byte 0x82 is entry 2, U+00E9.
// Bytes below 0x80 are ASCII in both pages and need no table.
const char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in code page 1252 and map to the
// control code of the same value. So each high byte has a code point of its own and survives a
// trip through UTF-8 and back.
const char16_t kAnsiHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
// Pictures for the bytes below 0x20, used by oem_glyph alone. The conversions pass these bytes
// through as control codes, so that tabs and line ends stay what they are.
const char16_t kOemLowGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Reverse look-up of the high halves, built once.
struct Reverse {
    std::array<std::pair<char16_t, unsigned char>, 128> oem{}, ansi{};
    Reverse() {
        for (int i = 0; i < 128; ++i) {
            oem[i] = {kOemHigh[i], static_cast<unsigned char>(128 + i)};
            ansi[i] = {kAnsiHigh[i], static_cast<unsigned char>(128 + i)};
        }
    }
};
// Built on the first call, when the constant tables above are in place.
const Reverse& reverse() {
    static const Reverse r;
    return r;
}

// The pairs stand in byte order, not sorted by code, hence the linear scan. A hit is 128 to 255;
// -1 means the page lacks the character and must be tested for before the result is narrowed to a
// byte.
int find_high(const std::array<std::pair<char16_t, unsigned char>, 128>& t, char32_t u) {
    for (const auto& [code, byte] : t)
        if (code == u) return byte;
    return -1;
}

// Letters whose accent can be dropped when the other code page lacks them (best fit, as the platform's
// conversion did). Returns 0 when there is no such letter.
char base_letter(char32_t u) {
    // One character for each code point, 16 to a row: U+00E9 is index 41, the tenth of the third
    // row, 'e'.
    static const char* const kLatin1 = // U+00C0..U+00FF
        "AAAAAAACEEEEIIII"
        "DNOOOOOxOUUUUYPs"
        "aaaaaaaceeeeiiii"
        "dnooooo/ouuuuypy";
    if (u >= 0xC0 && u <= 0xFF) {
        char c = kLatin1[u - 0xC0];
        // These four only hold places in the table, for the multiplication and division signs and
        // the two thorns; they have no plain letter to fall back on.
        return (c == 'x' || c == '/' || c == 'P' || c == 'p') ? 0 : c;
    }
    // A ligature (U+0152, U+0153) keeps its first letter only, since one byte has to replace one
    // byte.
    switch (u) {
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0178: return 'Y';
    case 0x0152: return 'O';
    case 0x0153: return 'o';
    default: return 0;
    }
}

// Best fit of an OEM graphic character for ANSI text.
char graphic_fit(char32_t u) {
    // Plain lines keep their direction, while corners, junctions and mixed forms all become '+':
    // OEM 0xC9 is U+2554 and gives '+'.
    if (u >= 0x2500 && u <= 0x257F) {
        switch (u) {
        case 0x2500:
        case 0x2550: return '-';
        case 0x2502:
        case 0x2551: return '|';
        default: return '+';
        }
    }
    if (u >= 0x2580 && u <= 0x259F) return '#';
    return 0;
}

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
// The code point is not checked; the callers here pass table values.
void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 sequence; returns false for malformed input (overlong, surrogates, truncated).
bool next_utf8(std::string_view s, size_t& i, char32_t& u) {
    // The caller guarantees i < s.size(). On failure i stays where it was, though u may already be
    // overwritten.
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n;
    char32_t min;
    if (c < 0x80) {
        u = c;
        ++i;
        return true;
    } else if ((c & 0xE0) == 0xC0) {
        // n counts the bytes that follow the lead byte; min is the smallest code point that needs
        // this length, for the overlong test below.
        n = 1, u = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, u = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, u = c & 0x07, min = 0x10000;
    } else {
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size()) return false;
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return false;
        u = (u << 6) | (d & 0x3F);
    }
    // C1 81, for instance, decodes to 0x41, which is below min 0x80: 'A' is accepted in its
    // one-byte form only.
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
    i += n + 1;
    return true;
}

// Covers ASCII, Latin-1 and the few further letters of code page 1252. The Greek letters of code
// page 437 come back unchanged.
char32_t unicode_upper(char32_t u) {
    if (u >= 'a' && u <= 'z') return u - 32;
    // U+00F7, the division sign, sits among the letters; without the exception it would turn into
    // the multiplication sign, U+00D7.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return u - 0x20;
    // The one letter of this range whose capital lies outside Latin-1; unicode_lower has the
    // matching case.
    if (u == 0xFF) return 0x178;
    if (u == 0x161 || u == 0x17E || u == 0x153) return u - 1;
    return u;
}
char32_t unicode_lower(char32_t u) {
    if (u >= 'A' && u <= 'Z') return u + 32;
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 0x20;
    if (u == 0x178) return 0xFF;
    if (u == 0x160 || u == 0x17D || u == 0x152) return u + 1;
    return u;
}

// Tries the exact character, then a look-alike for line drawing, then the bare letter, and last
// '_'. One byte always gives one byte, so lengths hold, but there is no way back: OEM 0xC4 and
// 0xCD both become '-'.
unsigned char ansi_from_oem(unsigned char c) {
    if (c < 0x80) return c;
    char32_t u = kOemHigh[c - 128];
    int a = kv::unicode_to_ansi(u);
    if (a >= 0) return static_cast<unsigned char>(a);
    if (char g = graphic_fit(u)) return static_cast<unsigned char>(g);
    if (char b = base_letter(u)) return static_cast<unsigned char>(b);
    return '_';
}
// ANSI 0x8A is U+0160, which code page 437 lacks, so it becomes 'S'.
unsigned char oem_from_ansi(unsigned char c) {
    if (c < 0x80) return c;
    char32_t u = kAnsiHigh[c - 128];
    int o = kv::unicode_to_oem(u);
    if (o >= 0) return static_cast<unsigned char>(o);
    if (char b = base_letter(u)) return static_cast<unsigned char>(b);
    return '_'; // never '?', which would turn a name into a search mask
}

} // namespace

namespace kv {

char32_t oem_to_unicode(unsigned char c) {
    return c < 0x80 ? c : kOemHigh[c - 128];
}
char32_t ansi_to_unicode(unsigned char c) {
    return c < 0x80 ? c : kAnsiHigh[c - 128];
}
// What the byte looks like on a screen, as opposed to what it means in text: 0x0D is a note here
// and a carriage return in oem_to_unicode.
char32_t oem_glyph(unsigned char c) {
    if (c < 0x20) return kOemLowGlyphs[c];
    if (c == 0x7F) return 0x2302;
    return oem_to_unicode(c);
}
int unicode_to_oem(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    return find_high(reverse().oem, u);
}
int unicode_to_ansi(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    return find_high(reverse().ansi, u);
}

std::string oem_to_utf8(std::string_view oem) {
    std::string out;
    out.reserve(oem.size());
    // The loop variable must be unsigned: a negative char would pass the c < 0x80 test or index
    // outside the table.
    for (unsigned char c : oem)
        append_utf8(out, oem_to_unicode(c));
    return out;
}
// Strict, unlike AnsiToOemBuff: malformed input or a character without its own byte fails the call
// instead of being replaced. On failure oem holds the part converted so far. utf8 must not view
// oem's own storage, which is cleared first.
bool utf8_to_oem(std::string_view utf8, std::string& oem) {
    oem.clear();
    for (size_t i = 0; i < utf8.size();) {
        char32_t u;
        if (!next_utf8(utf8, i, u)) return false;
        int o = unicode_to_oem(u);
        if (o < 0) return false;
        oem += static_cast<char>(o);
    }
    return true;
}
std::string ansi_to_utf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (unsigned char c : ansi)
        append_utf8(out, ansi_to_unicode(c));
    return out;
}
// Follows the rules of utf8_to_oem, including the partial result on failure.
bool utf8_to_ansi(std::string_view utf8, std::string& ansi) {
    ansi.clear();
    for (size_t i = 0; i < utf8.size();) {
        char32_t u;
        if (!next_utf8(utf8, i, u)) return false;
        int a = unicode_to_ansi(u);
        if (a < 0) return false;
        ansi += static_cast<char>(a);
    }
    return true;
}

// OEM 0x82 (U+00E9) finds its capital U+00C9 at 0x90. OEM 0x85 (U+00E0) has no capital in the page
// and ends as 'A'.
unsigned char oem_upper(unsigned char c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    char32_t u = unicode_upper(oem_to_unicode(c));
    int o = unicode_to_oem(u);
    if (o >= 0) return static_cast<unsigned char>(o);
    // A letter whose capital code page 437 lacks (a grave, e circumflex, y diaeresis ...) upper-cases to
    // the plain letter, as DOS did and as an ANSI name made upper case and converted to OEM spells it.
    if (u != oem_to_unicode(c))
        if (char b = base_letter(u)) return static_cast<unsigned char>(b);
    return c;
}
// No bare-letter step is needed: the capitals unicode_upper yields for this page are all in it,
// even 0xFF, which becomes 0x9F.
unsigned char ansi_upper(unsigned char c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    int a = unicode_to_ansi(unicode_upper(ansi_to_unicode(c)));
    return a >= 0 ? static_cast<unsigned char>(a) : c;
}
unsigned char ansi_lower(unsigned char c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    int a = unicode_to_ansi(unicode_lower(ansi_to_unicode(c)));
    return a >= 0 ? static_cast<unsigned char>(a) : c;
}

} // namespace kv

// Converts exactly length bytes, zeros included, and adds no terminator. Each byte is read before
// its place is written, so both pointers may be the same.
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length) {
    for (UINT i = 0; i < length; ++i)
        oem[i] = static_cast<char>(oem_from_ansi(static_cast<unsigned char>(ansi[i])));
}
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length) {
    for (UINT i = 0; i < length; ++i)
        ansi[i] = static_cast<char>(ansi_from_oem(static_cast<unsigned char>(oem[i])));
}
void AnsiToOem(LPCSTR ansi, LPSTR oem) {
    size_t n = std::strlen(ansi); // in place is allowed: the length is taken first
    AnsiToOemBuff(ansi, oem, static_cast<UINT>(n));
    oem[n] = 0;
}
void OemToAnsi(LPCSTR oem, LPSTR ansi) {
    size_t n = std::strlen(oem);
    OemToAnsiBuff(oem, ansi, static_cast<UINT>(n));
    ansi[n] = 0;
}

UINT AnsiUpperBuff(LPSTR text, UINT length) {
    for (UINT i = 0; i < length; ++i)
        text[i] = static_cast<char>(kv::ansi_upper(static_cast<unsigned char>(text[i])));
    return length;
}
UINT AnsiLowerBuff(LPSTR text, UINT length) {
    for (UINT i = 0; i < length; ++i)
        text[i] = static_cast<char>(kv::ansi_lower(static_cast<unsigned char>(text[i])));
    return length;
}
LPSTR AnsiUpper(LPSTR text) {
    AnsiUpperBuff(text, static_cast<UINT>(std::strlen(text)));
    return text;
}
LPSTR AnsiLower(LPSTR text) {
    AnsiLowerBuff(text, static_cast<UINT>(std::strlen(text)));
    return text;
}
// Both pages use one byte per character, so a step is one byte; at the terminator the pointer
// stays put.
LPSTR AnsiNext(LPCSTR p) {
    return const_cast<LPSTR>(*p ? p + 1 : p);
}
LPSTR AnsiPrev(LPCSTR start, LPCSTR p) {
    return const_cast<LPSTR>(p > start ? p - 1 : start);
}

int lstrlen(LPCSTR s) {
    return s ? static_cast<int>(std::strlen(s)) : 0;
}
LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    return std::strcpy(dst, src);
}
// size counts the terminator: with size 4, "ABCDEF" is cut to "ABC". With size 0 or less dst is
// not touched, so it is not terminated either.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size) {
    if (size <= 0) return dst;
    int i = 0;
    for (; i < size - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    return std::strcat(dst, src);
}
int lstrcmp(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}
// Orders by the lower-case byte, not by language: '_' (0x5F) sorts before 'A', which counts as 'a'
// (0x61).
int lstrcmpi(LPCSTR a, LPCSTR b) {
    for (;; ++a, ++b) {
        unsigned char x = kv::ansi_lower(static_cast<unsigned char>(*a));
        unsigned char y = kv::ansi_lower(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        // Both bytes are equal here, so a zero means both strings end together; a shorter string
        // has already compared as less.
        if (!x) return 0;
    }
}
