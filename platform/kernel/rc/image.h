// Images of BITMAP and ICON statements: PNG files, any colour type, read as RGBA.
#pragma once
#include "model.h"

#include <string>

namespace kv::rc {

// False with error set ("cannot open image 'x'", "'x' is not a readable PNG image", ...).
bool read_png(const std::string& path, Image& image, std::string& error);

} // namespace kv::rc
