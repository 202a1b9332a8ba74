// Constant expressions over tokens, as in C: | & ^ + - * / % << >> && || == != < > <= >=, unary - + ~ !
// and parentheses. Shared by #if and the script's numbers.
#pragma once
#include "lexer.h"

#include <cstddef>
#include <vector>

namespace kv::rc {

// The value of the expression at tokens[pos]; pos moves past it. The tokens must end with an End token.
long long evaluate(const std::vector<Token>& tokens, size_t& pos);

} // namespace kv::rc
