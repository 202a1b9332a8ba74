// Code pages 437 and 1252 as Unicode, for picking glyphs.
#pragma once
#include <cstdint>

namespace kv::gdi {
// Unicode code point of each byte; 0 = a control character without a glyph.
extern const char16_t k_cp437[256];
extern const char16_t* const k_cp1252;
} // namespace kv::gdi
