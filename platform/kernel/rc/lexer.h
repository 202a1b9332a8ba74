// The lexer: comments out of a script's text, then one logical line into tokens. Strings are decoded
// here (escapes, UTF-8 to code page 1252), so later stages see a string's final bytes.
#pragma once
#include "source.h"

#include <string>
#include <vector>

namespace kv::rc {

enum class TokenKind { Ident, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // identifier, punctuation, or the code page 1252 bytes of a string
    long long value = 0;
    Where where;
};

// The text with // and /* */ comments replaced by blanks; line breaks stay where they were, so that line
// numbers still count. unclosed_comment: the line where a /* opened that never closes, else 0 (an error
// for the caller to raise once the lines before it had their say).
std::string strip_comments(const std::string& text, int& unclosed_comment);

// A decoded string back in UTF-8, for the host (file names); false for a byte code page 1252 leaves
// undefined (possible only through a \x or octal escape).
bool cp1252_to_utf8(const std::string& bytes, std::string& utf8);

// Appends the tokens of one logical line (no comments, continuations joined) to out.
void tokenize_line(const std::string& line, const Where& where, std::vector<Token>& out);

} // namespace kv::rc
