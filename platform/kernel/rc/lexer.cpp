// Comments, numbers, strings and punctuation of a resource script.
#include "lexer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kv::rc {
namespace {

// 0x80..0x9F of code page 1252; 0 where the code page has no character.
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Turns script text into tokens in two passes: strip_comments() takes the comments out of the
// whole text while keeping its line breaks, then tokenize_line() cuts one logical line and picks a
// helper by the first character. The helpers take the index where their piece starts and return
// the index just after it, which keeps the loop moving. Strings are decoded on the way to single
// code page 1252 bytes, through the same table that cp1252_to_utf8() reads in the other direction.
// Malformed input goes to fail() with the position the caller gave for the line.
int to_cp1252(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return int(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u && u != 0) return 0x80 + i;
    return -1;
}

bool is_ident_char(char c) {
    return std::isalnum((unsigned char)c) || c == '_';
}

int hex_value(char h) {
    // The caller has checked the digit with isxdigit: 'F' becomes 'f' - 'a' + 10 = 15.
    return std::isdigit((unsigned char)h) ? h - '0' : std::tolower(h) - 'a' + 10;
}

// A number at line[i]: decimal or 0x hex, with L/U suffixes. Returns the index after it.
size_t lex_number(const std::string& line, size_t i, const Where& w, Token& t) {
    size_t j = i, n = line.size();
    long long v = 0;
    // Only 0x changes the base: a leading zero alone stays decimal, so 010 is 10.
    if (line[j] == '0' && j + 1 < n && (line[j + 1] == 'x' || line[j + 1] == 'X')) {
        j += 2;
        size_t start = j;
        while (j < n && std::isxdigit((unsigned char)line[j]))
            v = v * 16 + hex_value(line[j++]);
        if (j == start) fail(w, "malformed hexadecimal number");
    } else {
        while (j < n && std::isdigit((unsigned char)line[j]))
            v = v * 10 + (line[j++] - '0');
    }
    while (j < n && (line[j] == 'L' || line[j] == 'l' || line[j] == 'U' || line[j] == 'u'))
        ++j;
    // Letters glued to a number are refused rather than starting a new token: 12ab fails with
    // '12a' in the message.
    if (j < n && is_ident_char(line[j])) fail(w, "malformed number '" + line.substr(i, j - i + 1) + "'");
    t.kind = TokenKind::Number;
    t.value = v;
    t.text = line.substr(i, j - i);
    return j;
}

// The escape whose letter is at line[i - 1] (i is past it) onto s; returns the index after the escape.
size_t decode_escape(const std::string& line, size_t i, const Where& w, std::string& s) {
    size_t n = line.size();
    char e = line[i - 1];
    switch (e) {
    case 'n': s += '\n'; break;
    case 't': s += '\t'; break;
    case 'r': s += '\r'; break;
    case 'a': s += '\a'; break;
    case 'b': s += '\b'; break;
    case 'f': s += '\f'; break;
    case 'v': s += '\v'; break;
    case '"': s += '"'; break;
    case '\'': s += '\''; break;
    case '\\': s += '\\'; break;
    case '?': s += '?'; break;
    case 'x':
    case 'X': {
        int v = 0, k = 0;
        // At most two digits are taken, so the value fits one byte: \x414 is 'A' followed by the
        // character 4.
        while (k < 2 && i < n && std::isxdigit((unsigned char)line[i])) {
            v = v * 16 + hex_value(line[i++]);
            ++k;
        }
        if (k == 0) fail(w, "\\x without hexadecimal digits");
        s += char(v); // a raw code page 1252 byte
        break;
    }
    default:
        if (e < '0' || e > '7') fail(w, std::string("unknown escape \\") + e);
        int v = e - '0', k = 1;
        // Three octal digits can reach 511 (\777), hence the range check below; \101 is 65, the
        // letter 'A'.
        while (k < 3 && i < n && line[i] >= '0' && line[i] <= '7') {
            v = v * 8 + (line[i++] - '0');
            ++k;
        }
        if (v > 255) fail(w, "octal escape out of range");
        s += char(v);
    }
    return i;
}

// One UTF-8 character at line[i] as one code page 1252 byte onto s; returns the index after it.
size_t decode_utf8(const std::string& line, size_t i, const Where& w, std::string& s) {
    // The lead byte gives the length and the top bits, and each following byte adds six more: C3
    // A9 gives 3, then 3 * 64 + 0x29 = 0xE9, which is stored as the single byte E9.
    unsigned char d = (unsigned char)line[i];
    char32_t u;
    int len;
    if (d < 0x80)
        u = d, len = 1;
    else if ((d & 0xE0) == 0xC0)
        u = d & 0x1F, len = 2;
    else if ((d & 0xF0) == 0xE0)
        u = d & 0x0F, len = 3;
    else if ((d & 0xF8) == 0xF0)
        u = d & 0x07, len = 4;
    else
        fail(w, "invalid UTF-8 in string");
    // Has to come before the loop, which reads line[i + k] unchecked; a character cut off by the
    // end of the line fails here.
    if (i + len > line.size()) fail(w, "invalid UTF-8 in string");
    for (int k = 1; k < len; ++k) {
        unsigned char cc = (unsigned char)line[i + k];
        if ((cc & 0xC0) != 0x80) fail(w, "invalid UTF-8 in string");
        u = (u << 6) | (cc & 0x3F);
    }
    int b = to_cp1252(u);
    if (b < 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
        fail(w, std::string("character ") + buf + " has no code page 1252 form");
    }
    s += char(b);
    return i + len;
}

// A string whose opening quote is at line[i]; returns the index after the closing quote.
size_t lex_string(const std::string& line, size_t i, const Where& w, Token& t) {
    size_t n = line.size();
    std::string s;
    ++i;
    for (;;) {
        if (i >= n) fail(w, "unterminated string");
        char d = line[i];
        if (d == '"') {
            if (i + 1 < n && line[i + 1] == '"') { // "" inside a string is a quote
                s += '"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        if (d == '\\') {
            if (i + 1 >= n) fail(w, "unterminated string");
            // i + 2 is just past the backslash and its letter, the position decode_escape()
            // expects.
            i = decode_escape(line, i + 2, w, s);
            continue;
        }
        i = decode_utf8(line, i, w, s);
    }
    t.kind = TokenKind::String;
    t.text = s;
    return i;
}

size_t lex_punct(const std::string& line, size_t i, const Where& w, Token& t) {
    static const char* const kTwo[] = {"<<", ">>", "&&", "||", "==", "!=", "<=", ">="};
    char c = line[i];
    t.kind = TokenKind::Punct;
    t.text = std::string(1, c);
    // A two-character operator replaces the single one, and the returned index follows the length
    // of t.text: '<<' moves on by 2, '<' by 1.
    for (auto* p : kTwo)
        if (i + 1 < line.size() && line[i] == p[0] && line[i + 1] == p[1]) t.text = p;
    // Tests the first character only; the pairs in kTwo pass because their first characters are
    // all in this set.
    if (std::string("{}(),|&+-*/~!<>=;^%#").find(c) == std::string::npos)
        fail(w, std::string("unexpected character '") + c + "'");
    return i + t.text.size();
}

} // namespace

std::string strip_comments(const std::string& text, int& unclosed_comment) {
    std::string clean;
    clean.reserve(text.size());
    bool in_block = false, in_string = false;
    int block_line = 0;
    // Lines of clean counted so far: every line break of the text is kept, so this is the text's line.
    size_t counted = 0;
    int line = 1;
    auto line_here = [&] {
        // Counts only what was added since the last call, so a text with many comments is not
        // rescanned from its start each time.
        line += int(std::count(clean.begin() + long(counted), clean.end(), '\n'));
        counted = clean.size();
        return line;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_block) {
            if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                in_block = false;
                ++i;
                // The blank keeps the words on both sides of a comment from running together into
                // one token.
                clean += ' ';
            } else if (c == '\n') {
                clean += '\n';
            }
            continue;
        }
        if (in_string) {
            clean += c;
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string. A line break is left out of this, so that it still ends the
            // string below.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                clean += text[++i];
            else if (c == '"' || c == '\n')
                in_string = false; // an unclosed string is the lexer's to report
            continue;
        }
        if (c == '"') {
            in_string = true;
            clean += c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops on the line break, which the loop's own ++i then passes; the one added below
            // takes its place.
            while (i < text.size() && text[i] != '\n')
                ++i;
            clean += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            in_block = true;
            block_line = line_here();
            ++i;
        } else {
            clean += c;
        }
    }
    unclosed_comment = in_block ? block_line : 0;
    return clean;
}

bool cp1252_to_utf8(const std::string& bytes, std::string& utf8) {
    utf8.clear();
    for (unsigned char b : bytes) {
        char32_t u = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t(b);
        // A 0 from the table means the byte has no character, as for 0x81; a real zero byte
        // passes.
        if (u == 0 && b != 0) return false;
        // Three UTF-8 bytes are enough for every value here: byte 0x80 is U+20AC and comes out as
        // E2 82 AC.
        if (u < 0x80) {
            utf8 += char(u);
        } else if (u < 0x800) {
            utf8 += char(0xC0 | (u >> 6));
            utf8 += char(0x80 | (u & 0x3F));
        } else {
            utf8 += char(0xE0 | (u >> 12));
            utf8 += char(0x80 | ((u >> 6) & 0x3F));
            utf8 += char(0x80 | (u & 0x3F));
        }
    }
    return true;
}

void tokenize_line(const std::string& line, const Where& where, std::vector<Token>& out) {
    size_t i = 0, n = line.size();
    while (i < n) {
        unsigned char c = (unsigned char)line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        Token t;
        t.where = where;
        if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < n && is_ident_char(line[j]))
                ++j;
            t.kind = TokenKind::Ident;
            t.text = line.substr(i, j - i);
            i = j;
        } else if (std::isdigit(c)) {
            i = lex_number(line, i, where, t);
        } else if (c == '"') {
            i = lex_string(line, i, where, t);
        } else {
            i = lex_punct(line, i, where, t);
        }
        out.push_back(std::move(t));
    }
}

} // namespace kv::rc
