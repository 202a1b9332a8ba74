// String helpers of the window layer: ANSI upper case, mnemonics, character classes and wsprintf.
#include "user/user_internal.h"
#include <string>

namespace kv::user {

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
