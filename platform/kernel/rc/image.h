// Images of BITMAP and ICON statements: PNG files, any colour type, read as RGBA.
#pragma once
#include "model.h"

#include <string>

namespace kv::rc {

// False with error set ("cannot open image 'x'", "'x' is not a readable PNG image", ...).
bool read_png(const std::string& path, Image& image, std::string& error);
bool write_png(const std::string& path, const Image& image, std::string& error);
// The image at size x size: each target pixel takes the mean of the source area it covers (weighted by
// alpha, so transparent pixels give no colour), which keeps pixel art square at whole multiples.
Image scale_image(const Image& image, int size);

} // namespace kv::rc
