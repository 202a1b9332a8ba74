// PNG reading through libpng's simplified API.
#include "image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace kv::rc {

// Decodes a whole PNG file into width, height and an RGBA buffer of four bytes a pixel, closing
// the file whether or not decoding works, and returns false with error set when a step fails.
bool read_png(const std::string& path, Image& image, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open image '" + path + "'";
        return false;
    }
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&pi, f)) {
        std::fclose(f);
        error = "'" + path + "' is not a readable PNG image";
        return false;
    }
    pi.format = PNG_FORMAT_RGBA;
    image.width = int(pi.width);
    image.height = int(pi.height);
    // The size macro reads pi.format, so the format has to be set first.
    image.rgba.assign(PNG_IMAGE_SIZE(pi), 0);
    bool ok = png_image_finish_read(&pi, nullptr, image.rgba.data(), 0, nullptr) != 0;
    std::fclose(f);
    png_image_free(&pi);
    if (!ok) error = "'" + path + "' could not be decoded";
    return ok;
}

} // namespace kv::rc
