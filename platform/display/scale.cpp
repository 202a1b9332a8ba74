// Choice of the integer display scale.
#include "display/scale.h"
#include <cstdlib>

namespace kv::display {

int choose_scale(const char* setting, float dpi, int host_w, int host_h) {
    if (setting && *setting) {
        char* end = nullptr;
        long v = std::strtol(setting, &end, 10);
        // Trailing text, as in "2x", leaves end short of the terminator, so the dpi decides.
        if (end && *end == 0 && v >= 1 && v <= 8) return int(v);
    }
    int scale = dpi > 0 ? int(dpi / 96.0f + 0.4f) : 1;
    if (scale < 1) scale = 1;
    if (scale > 8) scale = 8;
    // 1920 x 1080 at scale 2 leaves 960 x 540, too low, so it drops to 1.
    while (scale > 1 && (host_w / scale < 800 || host_h / scale < 600))
        --scale;
    return scale;
}

} // namespace kv::display
