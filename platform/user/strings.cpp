// String helpers of the window layer: ANSI upper case, mnemonics, character classes and wsprintf.
#include "user/user_internal.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kv::user {

// Byte-wise text helpers for single-byte Western text, independent of the C locale. Upper-casing
// also serves the mnemonic lookup, and wsprintf formats through wvsprintf.
std::string upper_ansi(std::string s) {
    for (auto& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 32);
        else if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
            c = static_cast<char>(u - 32);
    }
    return s;
}

// Returns the upper-cased letter after the first single ampersand, or 0 if there is none. A
// doubled one is skipped as literal: "Save && E&xit" gives X.
char mnemonic_of(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return upper_ansi(std::string(1, text[i + 1]))[0];
        }
    }
    return 0;
}

} // namespace kv::user

BOOL IsCharAlpha(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // 0xD7 and 0xF7 are the multiplication and division signs.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}
BOOL IsCharAlphaNumeric(char c) {
    return IsCharAlpha(c) || (c >= '0' && c <= '9');
}
BOOL IsCharUpper(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7);
}
BOOL IsCharLower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 0xDF && u != 0xF7);
}

// The caller's buffer must hold 1024 bytes. A 1500-character result is cut and returns 1023; a
// formatting error leaves an empty string and returns 0.
int wvsprintf(LPSTR out, LPCSTR format, std::va_list args) {
    if (!out) return 0;
    int n = std::vsnprintf(out, 1024, format, args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return std::min(n, 1023);
}

int wsprintf(LPSTR out, LPCSTR format, ...) {
    std::va_list ap;
    va_start(ap, format);
    int n = wvsprintf(out, format, ap);
    va_end(ap);
    return n;
}
