// Binds the built CIPHRA library by ordinal for the tests, the way a program does at start.
#pragma once
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/ciphra.h"

inline std::string ciphra_library_path() {
    if (const char* bin = std::getenv("KV_BIN_DIR")) return std::string(bin) + "/libciphra.so";
    return KV_CIPHRA_LIBRARY;
}

// Returns "" on success, else the loader's reason.
inline std::string bind_all_ciphra_imports() {
    static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    if (ciphra_bind_imports_from(ciphra_library_path().c_str(), all, 9) != 0) return ciphra_bind_error();
    return "";
}

using Block = std::array<unsigned char, 8>;

// Eight bytes from 16 hex digits.
inline Block hex_block(const char* hex) {
    Block b{};
    for (int i = 0; i < 8; ++i) {
        unsigned v = 0;
        std::sscanf(hex + 2 * i, "%2x", &v);
        b[i] = static_cast<unsigned char>(v);
    }
    return b;
}
