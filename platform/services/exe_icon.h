// Inside the platform layer: a program's icon taken from its file (the ".kvicons" section its
// resource tables put there), and an RGBA image written as a PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv::services {

// Icon number index of the program file host (an ELF file); false when the file has none of that
// number or is no program of ours.
bool read_exe_icon(const std::string& host, int index, int& width, int& height, std::vector<std::uint8_t>& rgba);
// Writes width x height RGBA pixels to path as a PNG with transparency, replacing it in one rename.
bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace kv::services
