// GDI objects, device contexts and their state, system colours, device capabilities.
#include "gdi/dc.h"
#include "gdi/gdi_internal.h"
#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace kv::gdi {
namespace {

// An object missing from this set is invisible to obj_of. The local static is built on the first
// call, so code running during static initialisation still finds a constructed set.
std::unordered_set<Object*>& live_objects() {
    static std::unordered_set<Object*> set;
    return set;
}
std::unordered_set<Dc*>& live_dcs() {
    static std::unordered_set<Dc*> set;
    return set;
}

template <class T> T* track(T* o) {
    live_objects().insert(o);
    return o;
}

Brush* make_brush(COLORREF c, bool stock) {
    auto* b = track(new Brush);
    // colour is the COLORREF that GetObject reports, without its high byte; px is the same colour
    // in surface form. Red is 0x0000FF in the first and 0xFF0000 in the second.
    b->colour = c & 0xFFFFFF;
    b->px = to_px(c);
    b->stock = stock;
    return b;
}

Pen* make_pen(int style, int width, COLORREF c, bool stock) {
    auto* p = track(new Pen);
    p->style = style;
    // Widths of zero or less become 1, so GetObject reports 1 for a pen created with width 0.
    p->width = std::max(width, 1);
    p->colour = c & 0xFFFFFF;
    p->px = to_px(c);
    p->stock = stock;
    return p;
}

Font* make_font(const LOGFONT& lf, bool stock) {
    auto* f = track(new Font);
    f->lf = lf;
    f->stock = stock;
    bind_face(f);
    return f;
}

LOGFONT stock_lf(int height, int weight, int pitch, int charset, const char* face) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = BYTE(pitch);
    lf.lfCharSet = BYTE(charset);
    // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a long name is cut but
    // still terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Indexed directly by the stock constants. Slots the constructor doesn't fill stay null, and
// GetStockObject returns them as null. The stock flag is what makes DeleteObject refuse these
// shared objects.
struct Stock {
    Object* objs[17] = {};
    Stock() {
        objs[WHITE_BRUSH] = make_brush(RGB(255, 255, 255), true);
        objs[LTGRAY_BRUSH] = make_brush(RGB(192, 192, 192), true);
        objs[GRAY_BRUSH] = make_brush(RGB(128, 128, 128), true);
        objs[DKGRAY_BRUSH] = make_brush(RGB(64, 64, 64), true);
        objs[BLACK_BRUSH] = make_brush(RGB(0, 0, 0), true);
        // Colour 0 is also black, so the hollow flag is what tells this brush from BLACK_BRUSH;
        // GetObject reports it as style 1.
        Brush* hollow = make_brush(0, true);
        hollow->hollow = true;
        objs[NULL_BRUSH] = hollow;
        objs[WHITE_PEN] = make_pen(PS_SOLID, 1, RGB(255, 255, 255), true);
        objs[BLACK_PEN] = make_pen(PS_SOLID, 1, 0, true);
        objs[NULL_PEN] = make_pen(PS_NULL, 1, 0, true);
        objs[SYSTEM_FONT] =
            make_font(stock_lf(0, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System"), true);
        objs[OEM_FIXED_FONT] =
            make_font(stock_lf(0, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET, "Terminal"), true);
        objs[ANSI_FIXED_FONT] =
            make_font(stock_lf(0, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Courier"), true);
        objs[ANSI_VAR_FONT] =
            make_font(stock_lf(0, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "Helv"), true);
        objs[DEVICE_DEFAULT_FONT] = objs[SYSTEM_FONT];
        objs[SYSTEM_FIXED_FONT] =
            make_font(stock_lf(0, FW_BOLD, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Fixedsys"), true);
    }
};

Stock& stock() {
    static Stock s;
    return s;
}

// The Win 3.x default colour scheme.
const COLORREF k_sys_colours[COLOR_MAX + 1] = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(255, 255, 255), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(255, 255, 255), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
};

// Creates a brush on first request and returns the same one afterwards. It is marked stock because
// deleting it would leave a dangling pointer in the cache.
Brush* sys_brush(int index) {
    static Brush* brushes[COLOR_MAX + 1] = {};
    if (index < 0 || index > COLOR_MAX) return nullptr;
    if (!brushes[index]) brushes[index] = make_brush(k_sys_colours[index], true);
    return brushes[index];
}

// Overwrites the state without touching selection counts, so it suits a new DC, and the caller
// must follow with hold_state(dc.st, true). base_clip must be set already, as it becomes the
// current clip.
void reset_state(Dc& dc) {
    Stock& s = stock();
    dc.st = DcState{};
    dc.st.brush = static_cast<Brush*>(s.objs[WHITE_BRUSH]);
    dc.st.pen = static_cast<Pen*>(s.objs[BLACK_PEN]);
    dc.st.font = static_cast<Font*>(s.objs[SYSTEM_FONT]);
    dc.st.clip = dc.base_clip;
}

HDC to_hdc(Dc* dc) {
    return reinterpret_cast<HDC>(dc);
}

Dc* new_dc(DcKind kind) {
    Dc* dc = new Dc;
    dc->kind = kind;
    // create_window_dc passes the new handle straight to retarget_window_dc, which ignores a DC
    // that isn't registered yet.
    live_dcs().insert(dc);
    return dc;
}

// The test against zero matters for a memory DC's first bitmap, which make_memory_dc installs
// without counting. Swapping it out would otherwise take the count below zero.
void unselect(Object* o) {
    if (o && o->selected > 0) --o->selected;
}

void select(Object* o) {
    if (o) ++o->selected;
}

// Adds or drops one use of a state's brush, pen and font. The current state and each saved one own
// such a use, and DeleteObject relies on the balance. The bitmap lives in Dc instead and is
// counted by SelectObject and DeleteDC.
void hold_state(const DcState& st, bool hold) {
    auto f = hold ? select : unselect;
    f(st.brush);
    f(st.pen);
    f(st.font);
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Disjoint spans such as 0..4 and 6..9 give left 6 and right 4; crossed edges like these
    // collapse to zeros.
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
}

int region_kind(const RECT& r) {
    return (r.right > r.left && r.bottom > r.top) ? SIMPLEREGION : NULLREGION;
}

} // namespace

// Includes stock objects and system brushes, which are created on first use. A leak check needs
// its baseline taken after they exist.
std::size_t live_object_count() {
    return live_objects().size();
}
std::size_t live_dc_count() {
    return live_dcs().size();
}

Dc* dc_of(HDC hdc) {
    Dc* dc = reinterpret_cast<Dc*>(hdc);
    return (dc && live_dcs().count(dc)) ? dc : nullptr;
}

// Looks up the address without dereferencing it, so a made-up handle yields null instead of a
// crash. Kinds aren't told apart here; callers check kind before casting down.
Object* obj_of(HGDIOBJ h) {
    Object* o = static_cast<Object*>(h);
    return (o && live_objects().count(o)) ? o : nullptr;
}

Font* system_font() {
    return static_cast<Font*>(stock().objs[SYSTEM_FONT]);
}

// The surface borrows the bitmap's pixel storage, so the bitmap must outlive its selection; the
// count taken in SelectObject keeps DeleteObject from freeing it. Stride is in pixels. The earlier
// clip is dropped because it was cut to the previous bitmap.
void select_bitmap_surface(Dc& dc, Bitmap* bmp) {
    dc.bitmap = bmp;
    dc.surf = display::Surface{bmp->width, bmp->height, bmp->width, bmp->px.data()};
    dc.base_clip = RECT{0, 0, bmp->width, bmp->height};
    dc.st.clip = dc.base_clip;
    dc.st.has_rgn = false;
}

HDC create_window_dc(const display::Surface& surface, POINT origin, RECT clip) {
    Dc* dc = new_dc(DcKind::Window);
    retarget_window_dc(to_hdc(dc), surface, origin, clip);
    reset_state(*dc);
    hold_state(dc->st, true);
    return to_hdc(dc);
}

// Moves an existing DC to another surface or position while keeping its brush, pen, font and
// colours. The clip is cut to the surface, so an oversized one is fine: a right edge of 1 << 20
// becomes 10 on a surface 10 wide.
void retarget_window_dc(HDC hdc, const display::Surface& surface, POINT origin, RECT clip) {
    Dc* dc = dc_of(hdc);
    if (!dc) return;
    dc->surf = surface;
    dc->origin = origin;
    dc->base_clip = intersect(clip, RECT{0, 0, surface.width, surface.height});
    dc->st.clip = dc->base_clip;
    dc->st.has_rgn = false;
}

void release_dc(HDC hdc) {
    DeleteDC(hdc);
}

// Copies w * h pixels, so the caller may free its array on return. The alpha flag, which
// CreateBitmap doesn't set, makes draw_bitmap_masked honour the top byte.
HBITMAP bitmap_from_pixels(int w, int h, const std::uint32_t* argb) {
    if (w <= 0 || h <= 0) return nullptr;
    auto* b = track(new Bitmap);
    b->width = w;
    b->height = h;
    b->bpp = 32;
    b->alpha = true;
    b->px.assign(argb, argb + std::size_t(w) * h);
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(b));
}

BOOL draw_bitmap_masked(HDC hdc, int x, int y, HBITMAP hbmp) {
    Dc* dc = dc_of(hdc);
    Object* o = obj_of(hbmp);
    if (!dc || !o || o->kind != Kind::Bitmap || !dc->surf.pixels) return FALSE;
    auto* b = static_cast<Bitmap*>(o);
    RECT r{x + dc->dx(), y + dc->dy(), x + dc->dx() + b->width, y + dc->dy() + b->height};
    RECT c = r;
    if (!clip_to(c, dc->st.clip)) return TRUE;
    for (int yy = c.top; yy < c.bottom; ++yy) {
        // Shifted back by r.left so that one surface column indexes both source and destination:
        // with r.left = 10, column 12 reads source pixel 2.
        const std::uint32_t* s = b->px.data() + std::size_t(yy - r.top) * b->width - r.left;
        std::uint32_t* d = dc->surf.pixels + std::size_t(yy) * dc->surf.stride;
        // There is no blending: with the alpha flag set, a top byte of 128 or more copies the
        // pixel and 127 or less leaves the destination alone.
        for (int xx = c.left; xx < c.right; ++xx)
            if (!b->alpha || (s[xx] >> 24) >= 128) d[xx] = s[xx] & 0xFFFFFF;
    }
    return TRUE;
}

SIZE dialog_base_units() {
    Font* f = system_font();
    int ave = 0, max = 0;
    average_char_width(f, ave, max);
    return SIZE{ave, font_height(f)};
}

display::Surface dc_surface(HDC hdc) {
    Dc* dc = dc_of(hdc);
    return dc ? dc->surf : display::Surface{};
}

} // namespace kv::gdi

using namespace kv::gdi;

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > SYSTEM_FIXED_FONT) return nullptr;
    return stock().objs[index];
}

COLORREF GetSysColor(int index) {
    if (index < 0 || index > COLOR_MAX) return 0;
    return k_sys_colours[index];
}

HBRUSH GetSysColorBrush(int index) {
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(sys_brush(index)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    // Handles hold the address of the Object base, because obj_of casts them back to Object*
    // before its lookup.
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(make_brush(colour, false)));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    return reinterpret_cast<HPEN>(static_cast<Object*>(make_pen(style, width, colour, false)));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    return reinterpret_cast<HFONT>(static_cast<Object*>(make_font(*lf, false)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision,
                 BYTE quality, BYTE pitch_and_family, LPCSTR face) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeout;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = out_precision;
    lf.lfClipPrecision = clip_precision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch_and_family;
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Stores one 32-bit word per pixel whatever the depth. bpp records 1 or 32, so a 24-bit source is
// later reported as 32. Null bits leave the bitmap black.
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
    if (w <= 0 || h <= 0 || planes != 1 || (bpp != 1 && bpp != 32 && bpp != 24)) return nullptr;
    auto* b = track(new Bitmap);
    b->width = w;
    b->height = h;
    b->bpp = bpp == 1 ? 1 : 32;
    b->px.assign(std::size_t(w) * h, 0);
    if (bits) {
        const auto* src = static_cast<const BYTE*>(bits);
        if (bpp == 1) {
            // Source rows are padded to 16 bits: w = 8 takes 2 bytes and w = 17 takes 4. The
            // leftmost pixel is a byte's top bit, hence 0x80 >> (x % 8).
            int row = ((w + 15) / 16) * 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    b->px[std::size_t(y) * w + x] = (src[y * row + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
        } else if (bpp == 24) {
            // Rows of 3-byte pixels are padded to an even length too: w = 3 needs 9 bytes and
            // takes 10. Each pixel's bytes run blue, green, red.
            int row = ((w * 3 + 1) / 2) * 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const BYTE* p = src + y * row + x * 3;
                    b->px[std::size_t(y) * w + x] = std::uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
                }
        } else {
            std::memcpy(b->px.data(), src, b->px.size() * 4);
            for (auto& p : b->px)
                p &= 0xFFFFFF;
        }
    }
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(b));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
    Dc* dc = dc_of(hdc);
    // A new memory DC already holds a 1-bit bitmap, so passing one here yields a monochrome
    // result. For a colour bitmap, pass a window DC.
    bool mono = dc && dc->kind == DcKind::Memory && dc->bitmap && dc->bitmap->bpp == 1;
    return CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
}

LONG GetBitmapBits(HBITMAP hbmp, LONG count, void* out) {
    Object* o = obj_of(hbmp);
    if (!o || o->kind != Kind::Bitmap || !out || count <= 0) return 0;
    auto* b = static_cast<Bitmap*>(o);
    if (b->bpp == 1) {
        int row = ((b->width + 15) / 16) * 2;
        LONG total = std::min<LONG>(count, row * b->height);
        auto* dst = static_cast<BYTE*>(out);
        // Cleared first because the loop just sets bits. The at < total test keeps a short count
        // from writing past the caller's buffer.
        std::memset(dst, 0, total);
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x) {
                LONG at = y * row + x / 8;
                if (at < total && (b->px[std::size_t(y) * b->width + x] & 0xFFFFFF))
                    dst[at] |= BYTE(0x80 >> (x % 8));
            }
        return total;
    }
    LONG total = std::min<LONG>(count, LONG(b->px.size() * 4));
    std::memcpy(out, b->px.data(), total);
    return total;
}

// A null out asks for the size needed. Otherwise size limits the copy, and the return value is the
// number of bytes written.
int GetObject(HGDIOBJ h, int size, void* out) {
    Object* o = obj_of(h);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmWidthBytes = b->bpp == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = BYTE(b->bpp);
        bm.bmBits = nullptr;
        if (!out) return int(sizeof bm);
        int n = std::min<int>(size, sizeof bm);
        std::memcpy(out, &bm, n);
        return n;
    }
    case Kind::Font: {
        if (!out) return int(sizeof(LOGFONT));
        int n = std::min<int>(size, sizeof(LOGFONT));
        std::memcpy(out, &static_cast<Font*>(o)->lf, n);
        return n;
    }
    case Kind::Brush: {
        // LOGBRUSH: style, colour, hatch, as three 32-bit words.
        auto* b = static_cast<Brush*>(o);
        std::uint32_t lb[3] = {b->hollow ? 1u : 0u, b->colour, 0};
        if (!out) return int(sizeof lb);
        int n = std::min<int>(size, sizeof lb);
        std::memcpy(out, lb, n);
        return n;
    }
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o);
        std::uint32_t lp[3] = {std::uint32_t(p->style), std::uint32_t(p->width), p->colour};
        if (!out) return int(sizeof lp);
        int n = std::min<int>(size, sizeof lp);
        std::memcpy(out, lp, n);
        return n;
    }
    default: return 0;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    Dc* dc = dc_of(hdc);
    Object* o = obj_of(h);
    if (!dc || !o) return nullptr;
    // One body serves the three slots, with T taken from the slot so the cast matches the kind
    // chosen in the switch. Reselecting the current object takes its count down and up again,
    // leaving it unchanged.
    auto swap = [&](auto*& slot) -> HGDIOBJ {
        using T = std::remove_reference_t<decltype(*slot)>;
        Object* old = slot;
        unselect(old);
        slot = static_cast<T*>(o);
        select(o);
        return old;
    };
    switch (o->kind) {
    case Kind::Brush: return swap(dc->st.brush);
    case Kind::Pen: return swap(dc->st.pen);
    case Kind::Font: return swap(dc->st.font);
    case Kind::Bitmap: {
        if (dc->kind != DcKind::Memory) return nullptr;
        auto* b = static_cast<Bitmap*>(o);
        Bitmap* old = dc->bitmap;
        unselect(old);
        select(b);
        select_bitmap_surface(*dc, b);
        return old;
    }
    case Kind::Region: {
        // The DC keeps a rectangle, not the region, so there is no previous object to return. The
        // result is a region code in handle form and must not be selected or deleted.
        int r = SelectClipRgn(hdc, reinterpret_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(std::intptr_t(r));
    }
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ h) {
    Object* o = obj_of(h);
    // A selected object is still referenced by some DC's current or saved state, so it has to be
    // swapped out, or that DC deleted, before this succeeds.
    if (!o || o->stock || o->selected > 0) return FALSE;
    live_objects().erase(o);
    delete o;
    return TRUE;
}

static Dc* make_memory_dc() {
    Dc* dc = new_dc(DcKind::Memory);
    // All memory DCs start with this one shared bitmap, so the first SelectObject of a bitmap has
    // a non-null handle to return. Being stock protects it from DeleteObject.
    static Bitmap* one = [] {
        auto* b = track(new Bitmap);
        b->stock = true;
        b->bpp = 1;
        b->px.assign(1, 0);
        return b;
    }();
    select_bitmap_surface(*dc, one);
    reset_state(*dc);
    hold_state(dc->st, true);
    return dc;
}

HDC CreateCompatibleDC(HDC) {
    return to_hdc(make_memory_dc());
}

// The driver name is matched without regard to case and the other arguments are ignored. The DC
// gets no surface and an empty clip, as it serves queries; GetClipBox answers with the screen size
// instead.
HDC CreateIC(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    if (!driver || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
    Dc* dc = new_dc(DcKind::Info);
    dc->base_clip = RECT{0, 0, 0, 0};
    reset_state(*dc);
    hold_state(dc->st, true);
    return to_hdc(dc);
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    return CreateIC(driver, device, output, init);
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    // Saved states own uses too. Without the loop below, objects held by an unmatched SaveDC could
    // never be deleted.
    hold_state(dc->st, false);
    for (auto& s : dc->saved)
        hold_state(s, false);
    if (dc->kind == DcKind::Memory) unselect(dc->bitmap);
    live_dcs().erase(dc);
    delete dc;
    return TRUE;
}

int SaveDC(HDC hdc) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    // The pushed copy takes over the existing uses and hold_state adds new ones for the current
    // state, so an object swapped out later stays protected while a saved level refers to it.
    dc->saved.push_back(dc->st);
    hold_state(dc->st, true);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    Dc* dc = dc_of(hdc);
    if (!dc || dc->saved.empty()) return FALSE;
    int n = int(dc->saved.size());
    // Negative levels count back from the latest: with three saved, -1 becomes 3 and -3 becomes 1.
    // A bad level is refused before anything changes.
    if (level < 0) level = n + 1 + level;
    if (level < 1 || level > n) return FALSE;
    hold_state(dc->st, false);
    // The restored level's uses pass to the current state, so they aren't counted again. With n =
    // 3 and level = 2, saved[1] becomes current, saved[2] is released and one level remains.
    dc->st = dc->saved[level - 1];
    for (int i = level; i < n; ++i)
        hold_state(dc->saved[i], false);
    dc->saved.resize(level - 1);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    Dc* dc = dc_of(hdc);
    bool mono = dc && dc->kind == DcKind::Memory && dc->bitmap && dc->bitmap->bpp == 1;
    auto& be = kv::display::backend();
    switch (index) {
    case HORZRES: return be.screen_width();
    case VERTRES: return be.screen_height();
    // Millimetres at 96 pixels per inch, which is pixels * 25.4 / 96 in integers: 640 pixels give
    // 169.
    case HORZSIZE: return be.screen_width() * 254 / 960;
    case VERTSIZE: return be.screen_height() * 254 / 960;
    case BITSPIXEL: return mono ? 1 : 24;
    case PLANES: return 1;
    case NUMCOLORS: return mono ? 2 : -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

// ---- attributes ----------------------------------------------------------------------------------

#define KV_DC_OR(ret)                                                                                        \
    Dc* dc = dc_of(hdc);                                                                                     \
    if (!dc) return ret;

// KV_DC_OR declares dc for the rest of the function and returns its argument if hdc isn't live.
// CLR_INVALID can't be mistaken for a colour stored here, because the high byte is masked off.
COLORREF SetTextColor(HDC hdc, COLORREF c) {
    KV_DC_OR(CLR_INVALID);
    COLORREF old = dc->st.text;
    dc->st.text = c & 0xFFFFFF;
    return old;
}
COLORREF GetTextColor(HDC hdc) {
    KV_DC_OR(CLR_INVALID);
    return dc->st.text;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    KV_DC_OR(CLR_INVALID);
    COLORREF old = dc->st.bk;
    dc->st.bk = c & 0xFFFFFF;
    return old;
}
COLORREF GetBkColor(HDC hdc) {
    KV_DC_OR(CLR_INVALID);
    return dc->st.bk;
}
int SetBkMode(HDC hdc, int mode) {
    KV_DC_OR(0);
    int old = dc->st.bk_mode;
    if (mode == OPAQUE || mode == TRANSPARENT) dc->st.bk_mode = mode;
    return old;
}
int GetBkMode(HDC hdc) {
    KV_DC_OR(0);
    return dc->st.bk_mode;
}
int SetROP2(HDC hdc, int mode) {
    KV_DC_OR(0);
    int old = dc->st.rop2;
    dc->st.rop2 = mode;
    return old;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    KV_DC_OR(0);
    UINT old = dc->st.align;
    dc->st.align = align;
    return old;
}
UINT GetTextAlign(HDC hdc) {
    KV_DC_OR(0);
    return dc->st.align;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
    KV_DC_OR(0);
    int old = dc->st.char_extra;
    dc->st.char_extra = extra;
    return old;
}

// Keeps the low 16 bits of each coordinate, x in the low word. (3, -1) becomes 0xFFFF0003, so
// callers must read the halves as signed.
static DWORD pack(POINT p) {
    return DWORD(WORD(p.x)) | DWORD(WORD(p.y)) << 16;
}

DWORD SetViewportOrg(HDC hdc, int x, int y) {
    KV_DC_OR(0);
    DWORD old = pack(dc->st.vp);
    dc->st.vp = POINT{x, y};
    return old;
}
DWORD GetViewportOrg(HDC hdc) {
    KV_DC_OR(0);
    return pack(dc->st.vp);
}
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy) {
    KV_DC_OR(0);
    DWORD old = pack(dc->st.vp);
    dc->st.vp.x += dx;
    dc->st.vp.y += dy;
    return old;
}
DWORD SetWindowOrg(HDC hdc, int x, int y) {
    KV_DC_OR(0);
    DWORD old = pack(dc->st.win);
    dc->st.win = POINT{x, y};
    return old;
}
DWORD GetWindowOrg(HDC hdc) {
    KV_DC_OR(0);
    return pack(dc->st.win);
}

// ---- clipping ------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = track(new Region);
    SetRect(&r->rc, left, top, right, bottom);
    return reinterpret_cast<HRGN>(static_cast<Object*>(r));
}
HRGN CreateRectRgnIndirect(const RECT* rc) {
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
    Object* o = obj_of(h);
    if (!o || o->kind != Kind::Region) return FALSE;
    SetRect(&static_cast<Region*>(o)->rc, left, top, right, bottom);
    return TRUE;
}

// Replaces the clip instead of narrowing it, since the region is cut against base_clip and not the
// current clip. The rectangle is copied, so the region may be changed or deleted afterwards
// without affecting the DC.
int SelectClipRgn(HDC hdc, HRGN h) {
    KV_DC_OR(ERROR);
    if (!h) {
        dc->st.clip = dc->base_clip;
        dc->st.has_rgn = false;
        return region_kind(dc->st.clip);
    }
    Object* o = obj_of(h);
    if (!o || o->kind != Kind::Region) return ERROR;
    // Region coordinates are device units relative to the window's origin.
    RECT r = static_cast<Region*>(o)->rc;
    // Uses origin and not dx() and dy(), so a viewport origin moves the rectangle of
    // IntersectClipRect but not a region.
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    dc->st.clip = intersect(r, dc->base_clip);
    dc->st.has_rgn = true;
    return region_kind(dc->st.clip);
}

// Starts from the current clip, so repeated calls can shrink it but not grow it. SelectClipRgn
// with null goes back to the full base clip.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    KV_DC_OR(ERROR);
    RECT r{left + dc->dx(), top + dc->dy(), right + dc->dx(), bottom + dc->dy()};
    dc->st.clip = intersect(dc->st.clip, r);
    dc->st.has_rgn = true;
    return region_kind(dc->st.clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    KV_DC_OR(ERROR);
    // With a clip of 0..10 both ways, excluding x 0..4 over the full height leaves x 4..10, while
    // excluding just a corner changes nothing.
    RECT e{left + dc->dx(), top + dc->dy(), right + dc->dx(), bottom + dc->dy()};
    RECT out;
    // A rectangle clip can only lose a whole side; anything else leaves it as it is.
    if (SubtractRect(&out, &dc->st.clip, &e))
        dc->st.clip = out;
    else
        dc->st.clip = RECT{0, 0, 0, 0};
    return region_kind(dc->st.clip);
}

// Reports the clip in the caller's coordinates: a clip from x 3 to 7 with dx() = 3 comes back as 0
// to 4. out may be null when just the region kind is wanted.
int GetClipBox(HDC hdc, RECT* out) {
    KV_DC_OR(ERROR);
    RECT r = dc->st.clip;
    if (dc->kind == DcKind::Info)
        r = RECT{0, 0, kv::display::backend().screen_width(), kv::display::backend().screen_height()};
    else
        OffsetRect(&r, -dc->dx(), -dc->dy());
    if (out) *out = r;
    return region_kind(r);
}

BOOL PtVisible(HDC hdc, int x, int y) {
    KV_DC_OR(FALSE);
    return PtInRect(&dc->st.clip, POINT{x + dc->dx(), y + dc->dy()});
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
    KV_DC_OR(FALSE);
    if (!rc) return FALSE;
    RECT r = *rc;
    OffsetRect(&r, dc->dx(), dc->dy());
    RECT o;
    return IntersectRect(&o, &r, &dc->st.clip);
}
