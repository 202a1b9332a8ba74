// Fills, frames, lines and block transfers onto a DC's pixels.
#include "gdi/gdi_internal.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kv::gdi {

// Intersects r with clip in place. On false nothing is left to draw and r may be inverted, so
// callers must stop there instead of using its width or height.
bool clip_to(RECT& r, const RECT& clip) {
    r.left = std::max(r.left, clip.left);
    r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::min(r.bottom, clip.bottom);
    return r.right > r.left && r.bottom > r.top;
}

// Takes device coordinates, clips its own copy of the rectangle and overwrites the pixels,
// ignoring the DC's rop2. An empty or inverted rectangle draws nothing, which Rectangle relies on
// when its pen is wider than the shape.
void fill_device(Dc& dc, RECT r, std::uint32_t px) {
    if (!dc.surf.pixels || !clip_to(r, dc.st.clip)) return;
    // One row by hand, the others copied from it: memcpy is much faster than a pixel loop.
    std::size_t w = std::size_t(r.right - r.left);
    // The stride counts pixels, not bytes, since it is added to a 32-bit pixel pointer.
    std::uint32_t* first = dc.surf.pixels + std::size_t(r.top) * dc.surf.stride + r.left;
    // Both halves hold the same pixel, so byte order does not matter. With w = 5 the loop writes
    // pixels 0 to 3 and the line after it writes pixel 4.
    std::uint64_t pair = std::uint64_t(px) << 32 | px;
    std::size_t i = 0;
    for (; i + 2 <= w; i += 2)
        std::memcpy(first + i, &pair, 8);
    if (i < w) first[i] = px;
    for (int y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(dc.surf.pixels + std::size_t(y) * dc.surf.stride + r.left, first, w * 4);
}

namespace {

RECT to_device(const Dc& dc, const RECT& r) {
    return RECT{r.left + dc.dx(), r.top + dc.dy(), r.right + dc.dx(), r.bottom + dc.dy()};
}

// Accepts a real brush handle or a small integer standing for a system colour; a value of 6, for
// instance, selects colour index 5. Null and anything else give nullptr, which FillRect and
// FrameRect report as failure.
Brush* brush_of(HBRUSH h) {
    Object* o = obj_of(h);
    if (o && o->kind == Kind::Brush) return static_cast<Brush*>(o);
    // (HBRUSH)(COLOR_xxx + 1), as window classes give it.
    auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v >= 1 && v <= COLOR_MAX + 1) return static_cast<Brush*>(obj_of(GetSysColorBrush(int(v - 1))));
    return nullptr;
}

// Ternary raster operation on 24-bit pixels: bit i of rop3 is the result for P,S,D = bits of i.
inline std::uint32_t rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // These cases are shortcuts for common codes and must give the same result as the loop below.
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return p ^ d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i)) {
            // One product term per set bit. For 0x88, bits 3 and 7 are set, giving (~p & s & d) |
            // (p & s & d), which is s & d. The complements also set the top byte, hence the mask
            // on return.
            std::uint32_t term = (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
            out |= term;
        }
    return out & 0xFFFFFF;
}

// Clips each pixel separately, so lines may run far outside the surface. It does not test for
// missing pixels; device_line does that before the first dot.
void apply_pen_pixel(Dc& dc, int x, int y, std::uint32_t px) {
    if (x < dc.st.clip.left || x >= dc.st.clip.right || y < dc.st.clip.top || y >= dc.st.clip.bottom) return;
    std::uint32_t& d = dc.surf.pixels[std::size_t(y) * dc.surf.stride + x];
    switch (dc.st.rop2) {
    case R2_NOT: d = ~d & 0xFFFFFF; break;
    case R2_XORPEN: d = (d ^ px) & 0xFFFFFF; break;
    default: d = px; break;
    }
}

void pen_dot(Dc& dc, int x, int y, const Pen& pen) {
    if (pen.width <= 1) {
        apply_pen_pixel(dc, x, y, pen.px);
        return;
    }
    // The square is centred for odd widths and leans up and left for even ones: width 3 covers x-1
    // to x+1, width 4 covers x-2 to x+1.
    int h = pen.width / 2;
    for (int yy = y - h; yy < y - h + pen.width; ++yy)
        for (int xx = x - h; xx < x - h + pen.width; ++xx)
            apply_pen_pixel(dc, xx, yy, pen.px);
}

// Device-space line from (x0,y0) to (x1,y1), end point excluded.
void device_line(Dc& dc, int x0, int y0, int x1, int y1) {
    Pen* pen = dc.st.pen;
    if (!pen || pen->style == PS_NULL || !dc.surf.pixels) return;
    // Bresenham's algorithm with dy kept negative, so one error term serves all directions. From
    // (0,0) to (4,2) err starts at 4 - 2 = 2 and the dots are (0,0), (1,1), (2,1) and (3,2).
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, n = 0;
    while (!(x0 == x1 && y0 == y1)) {
        // The pattern counts steps along the line and restarts at each call: dots alternate,
        // dashes are six steps on and three off. Other styles draw solid.
        bool on = pen->style == PS_DOT ? (n % 2 == 0) : pen->style == PS_DASH ? (n % 9 < 6) : true;
        if (on) pen_dot(dc, x0, y0, *pen);
        ++n;
        // Taken once before either step, so that both tests see the same error and a diagonal move
        // can change x and y together.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Source pixel fetcher with the colour conversions of BitBlt.
struct Source {
    const Dc* dc = nullptr;
    bool mono_src = false, mono_dst = false;
    std::uint32_t fg = 0, bg = 0xFFFFFF; // destination text and background colours
    std::uint32_t src_bk = 0xFFFFFF;     // source background, for colour to monochrome
    // The caller must have checked x and y against the source surface. Monochrome to colour maps 0
    // to the text colour and other values to the background; colour to monochrome turns the
    // source's background colour white and the rest black.
    std::uint32_t get(int x, int y) const {
        std::uint32_t s = dc->surf.pixels[std::size_t(y) * dc->surf.stride + x] & 0xFFFFFF;
        if (mono_src && !mono_dst) return s ? bg : fg;
        if (!mono_src && mono_dst) return s == src_bk ? 0xFFFFFF : 0;
        return s;
    }
};

// Monochrome bitmaps also use 32-bit pixels here, holding 0 or 0xFFFFFF, so only the bitmap's bpp
// tells them apart.
bool is_mono(const Dc& dc) {
    return dc.kind == DcKind::Memory && dc.bitmap && dc.bitmap->bpp == 1;
}

std::uint32_t pattern_px(const Dc& dc) {
    if (!dc.st.brush || dc.st.brush->hollow) return 0;
    std::uint32_t p = dc.st.brush->px;
    // A monochrome target needs black or white, so the channel sum is compared with 384, or 128
    // per channel: 0xC0C0C0 sums to 576 and turns white, pure red sums to 255 and turns black.
    if (is_mono(dc)) p = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) >= 384 ? 0xFFFFFF : 0;
    return p;
}

// Shared by PatBlt, BitBlt and StretchBlt; x, y, sx and sy are logical. It returns true when
// nothing is visible, and false when the operation needs a source that is missing or an extent is
// negative.
bool blt(Dc& dst, int x, int y, int w, int h, Dc* src, int sx, int sy, int sw, int sh, DWORD rop) {
    if (!dst.surf.pixels || w == 0 || h == 0) return true;
    unsigned code = (rop >> 16) & 0xFF;
    // Source bit 1 of the index selects S, so the code depends on S if any bit differs from the
    // one two places up. 0xCC gives 0x33, so a source is needed; 0xF0 gives 0, so src may be null.
    bool uses_src = ((code >> 2) ^ code) & 0x33;
    if (uses_src && (!src || !src->surf.pixels)) return false;
    // Negative extents mirror; not needed by our callers: normalise to positive.
    if (w < 0 || h < 0 || sw < 0 || sh < 0) return false;
    RECT r{x + dst.dx(), y + dst.dy(), x + dst.dx() + w, y + dst.dy() + h};
    // r stays unclipped because source positions are measured from its corner; only c is cut to
    // the visible part.
    RECT c = r;
    if (!clip_to(c, dst.st.clip)) return true;
    std::uint32_t p = pattern_px(dst);
    Source s;
    int sdx = 0, sdy = 0;
    if (uses_src) {
        s.dc = src;
        s.mono_src = is_mono(*src);
        s.mono_dst = is_mono(dst);
        s.fg = to_px(dst.st.text);
        s.bg = to_px(dst.st.bk);
        s.src_bk = to_px(src->st.bk);
        sdx = sx + src->dx();
        sdy = sy + src->dy();
    }
    const RECT sb{0, 0, src ? src->surf.width : 0, src ? src->surf.height : 0};
    bool stretch = uses_src && (sw != w || sh != h);
    // Copying within one surface: go through a copy of the rows when they overlap.
    std::vector<std::uint32_t> tmp;
    for (int yy = c.top; yy < c.bottom; ++yy) {
        std::uint32_t* d = dst.surf.pixels + std::size_t(yy) * dst.surf.stride;
        int syy = 0;
        if (uses_src) {
            // The product is widened before dividing so that large extents do not overflow.
            // Stretching 5 source rows onto 10 makes destination rows 2 and 3 both read source row
            // 1.
            syy = stretch ? sdy + int((long long)(yy - r.top) * sh / h) : sdy + (yy - r.top);
            // Rows with no source pixel behind them leave the destination as it was.
            if (syy < sb.top || syy >= sb.bottom) continue;
        }
        // Plain copies between colour surfaces need no conversion or raster operation, so they
        // take this shorter path.
        if (uses_src && !stretch && code == 0xCC && !s.mono_src && !s.mono_dst) {
            int sx0 = sdx + (c.left - r.left), x0 = c.left, x1 = c.right;
            // A source starting left of its surface moves the destination start right by the same
            // amount: sx0 = -3 skips three destination pixels and reads from column 0.
            if (sx0 < 0) {
                x0 -= sx0;
                sx0 = 0;
            }
            x1 = std::min(x1, x0 + (sb.right - sx0));
            if (x1 <= x0) continue;
            const std::uint32_t* sp = src->surf.pixels + std::size_t(syy) * src->surf.stride + sx0;
            if (src->surf.pixels == dst.surf.pixels) {
                tmp.assign(sp, sp + (x1 - x0));
                sp = tmp.data();
            }
            for (int xx = x0; xx < x1; ++xx)
                d[xx] = sp[xx - x0] & 0xFFFFFF;
            continue;
        }
        for (int xx = c.left; xx < c.right; ++xx) {
            std::uint32_t sv = 0;
            if (uses_src) {
                int sxx = stretch ? sdx + int((long long)(xx - r.left) * sw / w) : sdx + (xx - r.left);
                if (sxx < sb.left || sxx >= sb.right) continue;
                sv = s.get(sxx, syy);
            }
            d[xx] = rop3(code, p, sv, d[xx] & 0xFFFFFF);
        }
    }
    return true;
}

} // namespace
} // namespace kv::gdi

using namespace kv::gdi;

int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
    Dc* dc = dc_of(hdc);
    Brush* b = brush_of(hbr);
    if (!dc || !rc || !b) return 0;
    if (!b->hollow) fill_device(*dc, to_device(*dc, *rc), b->px);
    return 1;
}

// The one-pixel border lies inside the rectangle, since right and bottom are exclusive. Corners
// are filled twice, which is harmless because fill_device overwrites.
int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
    Dc* dc = dc_of(hdc);
    Brush* b = brush_of(hbr);
    if (!dc || !rc || !b) return 0;
    if (b->hollow || IsRectEmpty(rc)) return 1;
    RECT r = to_device(*dc, *rc);
    fill_device(*dc, RECT{r.left, r.top, r.right, r.top + 1}, b->px);
    fill_device(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b->px);
    fill_device(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, b->px);
    fill_device(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, b->px);
    return 1;
}

// A second call with the same rectangle and clip restores the colours; the unused top byte ends up
// zero.
void InvertRect(HDC hdc, const RECT* rc) {
    Dc* dc = dc_of(hdc);
    if (!dc || !rc || !dc->surf.pixels) return;
    RECT r = to_device(*dc, *rc);
    if (!clip_to(r, dc->st.clip)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* d = dc->surf.pixels + std::size_t(y) * dc->surf.stride;
        for (int x = r.left; x < r.right; ++x)
            d[x] = ~d[x] & 0xFFFFFF;
    }
}

void DrawFocusRect(HDC hdc, const RECT* rc) {
    Dc* dc = dc_of(hdc);
    if (!dc || !rc || !dc->surf.pixels || IsRectEmpty(rc)) return;
    RECT r = to_device(*dc, *rc);
    const RECT& c = dc->st.clip;
    // Inverting instead of painting lets a second identical call remove the focus rectangle.
    auto inv = [&](int x, int y) {
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            std::uint32_t& d = dc->surf.pixels[std::size_t(y) * dc->surf.stride + x];
            d = ~d & 0xFFFFFF;
        }
    };
    // Every other pixel, in a checkerboard so that the corners line up.
    for (int x = r.left; x < r.right; ++x) {
        if (((x + r.top) & 1) == 0) inv(x, r.top);
        // Without the first test, a rectangle one pixel high would have its single row inverted
        // twice and show nothing. The side loop guards its right edge likewise and leaves out the
        // corner rows done here.
        if (r.bottom - 1 > r.top && ((x + r.bottom - 1) & 1) == 0) inv(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        if (((r.left + y) & 1) == 0) inv(r.left, y);
        if (r.right - 1 > r.left && ((r.right - 1 + y) & 1) == 0) inv(r.right - 1, y);
    }
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    RECT r = to_device(*dc, RECT{left, top, right, bottom});
    Pen* pen = dc->st.pen;
    int pw = (pen && pen->style != PS_NULL) ? pen->width : 0;
    // The fill stops where the border begins: edges 0 and 10 with a pen of width 2 give a fill
    // from 2 to 8.
    if (dc->st.brush && !dc->st.brush->hollow)
        fill_device(*dc, RECT{r.left + pw, r.top + pw, r.right - pw, r.bottom - pw}, dc->st.brush->px);
    if (pw > 0 && dc->st.rop2 == R2_COPYPEN && pen->style == PS_SOLID) {
        fill_device(*dc, RECT{r.left, r.top, r.right, r.top + pw}, pen->px);
        fill_device(*dc, RECT{r.left, r.bottom - pw, r.right, r.bottom}, pen->px);
        fill_device(*dc, RECT{r.left, r.top + pw, r.left + pw, r.bottom - pw}, pen->px);
        fill_device(*dc, RECT{r.right - pw, r.top + pw, r.right, r.bottom - pw}, pen->px);
    } else if (pw > 0) {
        Pen thin = *pen;
        thin.width = 1;
        Pen* saved = dc->st.pen;
        // device_line reads its pen from the DC, so a local copy is swapped in. It must be swapped
        // back before returning, or the DC would keep a pointer to a dead object.
        dc->st.pen = &thin;
        // Each line leaves out its end point, which the next one draws as its start, so no corner
        // of an ordinary rectangle is inverted twice by an XOR pen.
        device_line(*dc, r.left, r.top, r.right - 1, r.top);
        device_line(*dc, r.right - 1, r.top, r.right - 1, r.bottom - 1);
        device_line(*dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
        device_line(*dc, r.left, r.bottom - 1, r.left, r.top);
        dc->st.pen = saved;
    }
    return TRUE;
}

DWORD MoveTo(HDC hdc, int x, int y) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    POINT old = dc->st.cur;
    dc->st.cur = POINT{x, y};
    // The old position is packed with x in the low word: (10, 20) returns 0x0014000A. Each
    // coordinate is cut to 16 bits; MoveToEx hands back the full values.
    return DWORD(WORD(old.x)) | DWORD(WORD(old.y)) << 16;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.cur;
    dc->st.cur = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    device_line(*dc, dc->st.cur.x + dc->dx(), dc->st.cur.y + dc->dy(), x + dc->dx(), y + dc->dy());
    // The position stays logical and advances even if nothing was drawn. The pixel at the new
    // position is not drawn yet; a following LineTo starts with it.
    dc->st.cur = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    Dc* dc = dc_of(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    // Segments share their joints without drawing them twice, the last point stays undrawn, and
    // the DC's current position is neither used nor changed.
    for (int i = 1; i < count; ++i)
        device_line(*dc, pts[i - 1].x + dc->dx(), pts[i - 1].y + dc->dy(), pts[i].x + dc->dx(),
                    pts[i].y + dc->dy());
    return TRUE;
}

// Writes the colour directly, whatever rop2 is set. A point outside the clip changes nothing and
// returns CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    Dc* dc = dc_of(hdc);
    if (!dc || !dc->surf.pixels) return CLR_INVALID;
    x += dc->dx();
    y += dc->dy();
    if (!PtInRect(&dc->st.clip, POINT{x, y})) return CLR_INVALID;
    dc->surf.pixels[std::size_t(y) * dc->surf.stride + x] = to_px(colour);
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* dc = dc_of(hdc);
    if (!dc || !dc->surf.pixels) return CLR_INVALID;
    x += dc->dx();
    y += dc->dy();
    if (!PtInRect(&dc->st.clip, POINT{x, y})) return CLR_INVALID;
    return to_cref(dc->surf.pixels[std::size_t(y) * dc->surf.stride + x]);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    // blt refuses negative extents, so they are turned round first: x = 10 with w = -4 becomes x =
    // 6 with w = 4, covering columns 6 to 9.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return blt(*dc, x, y, w, h, nullptr, 0, 0, w, h, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC hdc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    // Passing the destination size as the source size too keeps blt from stretching.
    return blt(*dc, x, y, w, h, dc_of(src), sx, sy, w, h, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC hdc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    // Scaling picks one source pixel for each destination pixel, with no averaging, so shrinking
    // drops rows and columns.
    return blt(*dc, x, y, w, h, dc_of(src), sx, sy, sw, sh, rop) ? TRUE : FALSE;
}
