// Icons and bitmaps: the stock icons and those of the compiled resources.
#include "gdi/dc.h"
#include "user/user_internal.h"
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kv::user {

// Resource pictures may be transparent; a bitmap has no transparency once loaded, so the transparent
// parts take the button face colour, the background they were drawn for.
void flatten_on_face(std::vector<std::uint32_t>& px) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    const unsigned fr = GetRValue(face), fg = GetGValue(face), fb = GetBValue(face);
    for (auto& p : px) {
        unsigned a = p >> 24;
        if (a == 255) continue;
        auto mix = [a](unsigned c, unsigned f) { return (c * a + f * (255 - a) + 127) / 255; };
        unsigned r = mix((p >> 16) & 0xFF, fr), g = mix((p >> 8) & 0xFF, fg), b = mix(p & 0xFF, fb);
        p = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

// The disabled look of a picture: its drawing in the shadow colour, embossed with white, on the face.
void grey_out(std::vector<std::uint32_t>& px, int w, int h) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto luma = [](std::uint32_t p) {
        return (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    };
    std::uint32_t f = 0xFF000000u | GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
    int fl = static_cast<int>(luma(f));
    std::vector<bool> ink(px.size());
    for (std::size_t i = 0; i < px.size(); ++i)
        ink[i] = std::abs(static_cast<int>(luma(px[i])) - fl) > 40;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (ink[i])
                px[i] = 0xFF808080u;
            else if (x > 0 && y > 0 && ink[i - w - 1])
                px[i] = 0xFFFFFFFFu;
            else
                px[i] = f;
        }
}

} // namespace kv::user

using namespace kv::user;

namespace {
struct IconObj {
    HBITMAP bmp = nullptr;
    int w = 32, h = 32;
};
// Icons live as long as the process, as loaded resources do; the cache itself is never torn down
// so that icons still held by windows stay valid through exit.
std::map<std::string, IconObj*>& icon_cache() {
    static auto& m = *new std::map<std::string, IconObj*>;
    return m;
}

void stock_icon_pixels(int n, std::vector<std::uint32_t>& px) {
    px.assign(32 * 32, 0);
    auto set = [&](int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < 32 && y < 32) px[y * 32 + x] = 0xFF000000u | c;
    };
    // Circles, a triangle and signs in the Win 3.x colours.
    if (n == 32513) { // hand: red stop circle with a white bar
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int dx = x - 15, dy = y - 15;
                int d2 = dx * dx + dy * dy;
                if (d2 <= 15 * 15) set(x, y, d2 >= 14 * 14 ? 0x000000 : 0xFF0000);
            }
        for (int y = 13; y < 18; ++y)
            for (int x = 7; x < 24; ++x)
                set(x, y, 0xFFFFFF);
    } else if (n == 32515) { // exclamation: yellow triangle
        for (int y = 2; y < 30; ++y) {
            int half = (y - 2) / 2 + 1;
            for (int x = 15 - half; x <= 16 + half; ++x)
                set(x, y, (x == 15 - half || x == 16 + half || y == 29) ? 0x000000 : 0xFFFF00);
        }
        for (int y = 9; y < 22; ++y)
            for (int x = 15; x < 17; ++x)
                set(x, y, 0x000000);
        for (int y = 24; y < 27; ++y)
            for (int x = 15; x < 17; ++x)
                set(x, y, 0x000000);
    } else { // question / asterisk / application: white balloon with a blue sign
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int dx = x - 15, dy = y - 14;
                int d2 = dx * dx + dy * dy;
                if (d2 <= 13 * 13) set(x, y, d2 >= 12 * 12 ? 0x000000 : 0xFFFFFF);
            }
        std::uint32_t blue = 0x0000FF;
        if (n == 32514) {
            const char* q[] = {"..####..", ".##..##.", ".....##.", "....##..", "...##...",
                               "...##...", "........", "...##...", "...##..."};
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 8; ++x)
                    if (q[y][x] == '#')
                        for (int k = 0; k < 2; ++k)
                            for (int j = 0; j < 2; ++j)
                                set(8 + x * 2 + k, 5 + y * 2 + j, blue);
        } else {
            for (int y = 6; y < 9; ++y)
                for (int x = 14; x < 17; ++x)
                    set(x, y, blue);
            for (int y = 11; y < 23; ++y)
                for (int x = 14; x < 17; ++x)
                    set(x, y, blue);
        }
    }
}
} // namespace

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
    ensure_init();
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(inst)) + ":" + resource_key(name);
    auto& cache = icon_cache();
    if (auto it = cache.find(key); it != cache.end()) return reinterpret_cast<HICON>(it->second);
    int w = 32, h = 32;
    std::vector<std::uint32_t> px;
    bool ok = find_icon_pixels(inst, name, w, h, px);
    if (!ok && IS_INTRESOURCE(name) && reinterpret_cast<std::uintptr_t>(name) >= 32512 &&
        reinterpret_cast<std::uintptr_t>(name) <= 32516) {
        stock_icon_pixels(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)), px);
        w = h = 32;
        ok = true;
    }
    if (!ok) return nullptr;
    auto* io = new IconObj;
    io->w = w;
    io->h = h;
    io->bmp = kv::gdi::bitmap_from_pixels(w, h, px.data());
    cache[key] = io;
    return reinterpret_cast<HICON>(io);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!icon) return FALSE;
    auto* io = reinterpret_cast<IconObj*>(icon);
    return kv::gdi::draw_bitmap_masked(dc, x, y, io->bmp);
}

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
    int w, h;
    std::vector<std::uint32_t> px;
    if (!find_bitmap_pixels(inst, name, w, h, px)) return nullptr;
    flatten_on_face(px); // BitBlt copies the colours only
    return kv::gdi::bitmap_from_pixels(w, h, px.data());
}
