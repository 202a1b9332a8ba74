// PNG reading through libpng's simplified API.
#include "image.h"

#include <png.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace kv::rc {

// Moves pictures between PNG files and memory and resamples them to a square. Reading and writing
// both use one layout, four bytes per pixel in RGBA order with rows packed without gaps, so an
// image that was read can be scaled and written with no conversion between. No state is shared:
// reading and writing report failure through false and error, while scaling returns a new image.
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
    // Set before the buffer is sized, because PNG_IMAGE_SIZE counts the channels from format: a 32
    // x 32 picture needs 32 * 32 * 4 = 4096 bytes.
    pi.format = PNG_FORMAT_RGBA;
    image.width = int(pi.width);
    image.height = int(pi.height);
    image.rgba.assign(PNG_IMAGE_SIZE(pi), 0);
    bool ok = png_image_finish_read(&pi, nullptr, image.rgba.data(), 0, nullptr) != 0;
    std::fclose(f);
    png_image_free(&pi);
    if (!ok) error = "'" + path + "' could not be decoded";
    return ok;
}

} // namespace kv::rc

namespace kv::rc {

bool write_png(const std::string& path, const Image& image, std::string& error) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = png_uint_32(image.width);
    pi.height = png_uint_32(image.height);
    pi.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&pi, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = "cannot write image '" + path + "'";
        return false;
    }
    return true;
}

Image scale_image(const Image& image, int size) {
    Image out;
    out.width = out.height = size;
    out.rgba.assign(std::size_t(size) * size * 4, 0);
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || size <= 0) return out;
    // Target pixel (x, y) covers source [x*w/size, (x+1)*w/size) in units of 1/size source pixels.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // Both loops start at the source pixel holding the target's first edge and stop at its
            // last. Shrinking 3 pixels to 2, target 0 covers [0, 3) in halves: source 0 weighs 2
            // and source 1 weighs 1.
            for (int sy = y * h / size; sy < h && sy * size < (y + 1) * h; ++sy)
                for (int sx = x * w / size; sx < w && sx * size < (x + 1) * w; ++sx) {
                    // The overlap of source pixel (sx, sy) with the target pixel, in 1/size units.
                    int ox = std::min((sx + 1) * size, (x + 1) * w) - std::max(sx * size, x * w);
                    int oy = std::min((sy + 1) * size, (y + 1) * h) - std::max(sy * size, y * h);
                    if (ox <= 0 || oy <= 0) continue;
                    const unsigned char* p = &image.rgba[(std::size_t(sy) * w + sx) * 4];
                    double weight = double(ox) * oy, a = p[3] * weight;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * a;
                    sum[3] += a;
                    area += weight;
                }
            unsigned char* q = &out.rgba[(std::size_t(y) * size + x) * 4];
            // With no alpha in the covered area the colour stays 0, which also avoids dividing by
            // zero.
            if (sum[3] > 0)
                for (int c = 0; c < 3; ++c)
                    q[c] = (unsigned char)(sum[c] / sum[3] + 0.5);
            // Alpha is averaged over the whole area, colour over alpha alone: an opaque red and a
            // clear pixel of equal weight give full red at alpha 128.
            q[3] = area > 0 ? (unsigned char)(sum[3] / area + 0.5) : 0;
        }
    return out;
}

} // namespace kv::rc
