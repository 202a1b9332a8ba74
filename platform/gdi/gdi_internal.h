// Objects and device contexts behind the GDI handles.
#pragma once
#include "display/display.h"
#include "win/gdi.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::gdi {

enum class Kind { Brush, Pen, Font, Bitmap, Region };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selected = 0; // DCs that hold it
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    bool hollow = false;
    COLORREF colour = 0;
    std::uint32_t px = 0; // 0x00RRGGBB
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    std::uint32_t px = 0;
};

struct Face; // a sized FreeType face with its glyph cache (font.cpp)

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONT lf{};
    Face* face = nullptr; // shared, lives for the process
    bool oem = false;     // text bytes are code page 437, else 1252
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    int width = 1, height = 1;
    int bpp = 32;       // 1 (monochrome: pixels are 0 or 0xFFFFFF) or 32
    bool alpha = false; // pixels carry alpha in the top byte (bitmap_from_pixels)
    std::vector<std::uint32_t> px;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    RECT rc{};
};

enum class DcKind { Window, Memory, Info };

struct DcState {
    COLORREF text = 0, bk = 0xFFFFFF;
    int bk_mode = OPAQUE;
    UINT align = 0;
    int rop2 = R2_COPYPEN;
    int char_extra = 0;
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;
    POINT vp{0, 0}, win{0, 0};
    POINT cur{0, 0};
    RECT clip{}; // device pixels, within base_clip
    bool has_rgn = false;
};

struct Dc {
    DcKind kind = DcKind::Window;
    display::Surface surf{};
    POINT origin{0, 0};       // device position of the window's logical 0,0
    RECT base_clip{};         // device pixels: window clip or whole bitmap
    Bitmap* bitmap = nullptr; // memory DCs
    DcState st;
    std::vector<DcState> saved;

    int dx() const { return origin.x + st.vp.x - st.win.x; }
    int dy() const { return origin.y + st.vp.y - st.win.y; }
};

Dc* dc_of(HDC hdc); // nullptr when not a live DC
Object* obj_of(HGDIOBJ h);
inline std::uint32_t to_px(COLORREF c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF to_cref(std::uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// The stock font of a DC without one, the system font.
Font* system_font();
void select_bitmap_surface(Dc& dc, Bitmap* bmp);

// Text (font.cpp).
struct TextRun;
int text_width(Font* f, const unsigned char* s, int n, int extra);
int font_height(Font* f);
int font_ascent(Font* f);
void average_char_width(Font* f, int& ave, int& max);
// Draws glyphs with the baseline-independent top at device (x, y); clip in device pixels.
// underline_index >= 0 underlines that character. Returns the advance.
// plain: a device rectangle known to be filled with one colour (skips checking the background).
int draw_glyphs(Dc& dc, Font* f, int x, int y, const unsigned char* s, int n, const int* dx_array,
                std::uint32_t colour, const RECT& clip, int underline_index = -1,
                const RECT* plain = nullptr);
void bind_face(Font* f);

// Pixels (draw.cpp).
void fill_device(Dc& dc, RECT r, std::uint32_t px); // r in device pixels, clipped to dc.st.clip
bool clip_to(RECT& r, const RECT& clip);

// Live objects (stock objects included) and device contexts, for the heap report.
std::size_t live_object_count();
std::size_t live_dc_count();

} // namespace kv::gdi
