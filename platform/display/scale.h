// The integer scale at which the SDL back-end shows windows on a high-resolution screen: every
// window pixel becomes a scale x scale block (nearest neighbour, so text stays crisp), and the
// pointer's host pixels map back to window pixels.
#pragma once

namespace kv::display {

// The scale for a screen of host_w x host_h pixels at dpi dots per inch. setting (KV_SCALE) wins
// when it is a whole number from 1 to 8; otherwise 96 dpi is scale 1, and each further 96 dpi adds
// one from 60 % of the way on (144 dpi stays 1, a 27-inch 4K screen at 163 dpi is 2). The screen
// must keep at least 800 x 600 of our pixels.
int choose_scale(const char* setting, float dpi, int host_w, int host_h);

// Host pixels to window pixels: the block a host pixel falls in (negative ones included).
inline int to_logical(int host, int scale) {
    return host >= 0 ? host / scale : -((-host + scale - 1) / scale);
}
inline int to_host(int logical, int scale) {
    return logical * scale;
}

} // namespace kv::display
