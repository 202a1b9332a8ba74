// Fonts through FreeType (faces found by fontconfig), a glyph cache per face and character set,
// and the text calls: ExtTextOut, TextOut, DrawText, TabbedTextOut, extents and metrics.
#include "gdi/charsets.h"
#include "gdi/gdi_internal.h"
#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace kv::gdi {

// One cached glyph. alpha holds h rows of w coverage bytes without padding, 0 for paper and 255
// for ink. A glyph that fails to load keeps these zeros, so it draws nothing and takes no room.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0; // bitmap offset from the pen position and the cell top
    int w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
};

// One typeface at one pixel size, shared by the fonts that ask for the same settings. Glyphs are
// loaded on first use, and load places them with ascent, so the metrics must be set before glyph()
// is first called.
struct Face {
    FT_Face ft = nullptr;
    bool mono = false;
    bool oem = false;
    bool synth_bold = false;
    int ascent = 13, descent = 3, height = 16, size = 13;
    int ave = 7, max = 8;
    const char16_t* map = nullptr;
    bool loaded[256] = {};
    Glyph glyphs[256];

    // The reference points into the face's own array. Since face_for never frees a face, it stays
    // valid however many other glyphs are loaded later.
    const Glyph& glyph(unsigned char c) {
        if (!loaded[c]) load(c);
        return glyphs[c];
    }
    void load(unsigned char c);
};

namespace {

// FreeType is started once, on first use. If that fails the result stays null, and face_for falls
// back on estimated metrics and blank glyphs instead of failing.
FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// The font file fontconfig gives for a family and weight; a fixed path when it gives nothing.
// Proportional bold text is set in the condensed cut: as wide as the regular one, so that texts laid
// out for the narrow raster system font still fit their controls.
std::pair<std::string, int> find_font(bool mono, bool bold) {
    const char* family = mono ? "DejaVu Sans Mono" : "DejaVu Sans";
    bool condensed = bold && !mono;
    std::pair<std::string, int> out{"", 0};
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
        if (condensed) FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_CONDENSED);
        // Both substitutions must run before the match: the first applies the configured rules for
        // the family, the second fills in what the pattern left unset.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        if (match) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                // The string belongs to match, so it is copied before the pattern is destroyed
                // below.
                out.first = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                out.second = index;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    if (out.first.empty()) {
        std::string base = "/usr/share/fonts/truetype/dejavu/DejaVuSans";
        // Proportional bold gives DejaVuSansCondensed-Bold.ttf, fixed-pitch bold
        // DejaVuSansMono-Bold.ttf. The face index stays 0.
        out.first = base + (mono ? "Mono" : "") + (condensed ? "Condensed" : "") + (bold ? "-Bold" : "") + ".ttf";
    }
    return out;
}

Face* face_for(bool mono, bool bold, int size, bool oem) {
    // Faces are shared by every font and kept to the end: never torn down, so that fonts still
    // alive during exit keep a valid face.
    static auto& faces = *new std::map<std::tuple<bool, bool, int, bool>, Face*>;
    auto key = std::make_tuple(mono, bold, size, oem);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    Face* f = new Face;
    f->mono = mono;
    f->oem = oem;
    f->size = size;
    f->map = oem ? k_cp437 : k_cp1252;
    // Stored before anything is loaded, so a face whose file cannot be opened is kept as well and
    // the search is not repeated for each font.
    faces[key] = f;
    FT_Library lib = ft_library();
    if (lib) {
        auto [file, index] = find_font(mono, bold);
        if (FT_New_Face(lib, file.c_str(), index, &f->ft) != 0) f->ft = nullptr;
    }
    if (f->ft) {
        FT_Set_Pixel_Sizes(f->ft, 0, size);
        // Strokes are thickened by hand only when the file that was found is not bold itself;
        // otherwise the text would be emboldened twice.
        f->synth_bold = bold && !(f->ft->style_flags & FT_STYLE_FLAG_BOLD);
        const FT_Size_Metrics& m = f->ft->size->metrics;
        // FreeType metrics are in 64ths of a pixel. Both values are rounded up so that no row is
        // lost: 772 becomes (772 + 63) >> 6 = 13. The descender is negative below the baseline,
        // hence the minus sign.
        f->ascent = int((m.ascender + 63) >> 6);
        f->descent = int((-m.descender + 63) >> 6);
        f->height = f->ascent + f->descent;
    } else {
        // Without a usable face the cell is estimated from the size: 12 gives ascent 12, descent 3
        // and height 15, so layouts still get sensible rows.
        f->ascent = size;
        f->descent = size / 4;
        f->height = f->ascent + f->descent;
    }
    // Average width as dialog base units take it: over the 52 letters, rounded.
    int sum = 0, mx = 0;
    // These calls load the letters, which needs the ascent set above. Adding 32 turns a capital
    // into its small letter.
    for (int c = 'A'; c <= 'Z'; ++c)
        sum += f->glyph(static_cast<unsigned char>(c)).advance +
               f->glyph(static_cast<unsigned char>(c + 32)).advance;
    for (int c = 32; c < 256; ++c)
        mx = std::max(mx, f->glyph(static_cast<unsigned char>(c)).advance);
    // Adding half of 52 rounds to nearest: a sum of 390 (7.5 per letter) gives 416 / 52 = 8, while
    // 389 gives 7.
    f->ave = (sum + 26) / 52;
    f->max = mx;
    return f;
}

// Two channels per multiply: red and blue together, then green; a in 1..254.
inline std::uint32_t blend(std::uint32_t d, std::uint32_t c, unsigned a) {
    // Stretches the alpha so that the two weights add up to exactly 256 and the shift by 8 can
    // replace a division: 128 gives 129 and 127. A channel times its weights then stays within 16
    // bits, so blue cannot spill into red. The top byte of the result is 0.
    unsigned w = a + (a >> 7), iw = 256 - w; // 0..256
    std::uint32_t rb = (((c & 0xFF00FF) * w + (d & 0xFF00FF) * iw) >> 8) & 0xFF00FF;
    std::uint32_t g = (((c & 0x00FF00) * w + (d & 0x00FF00) * iw) >> 8) & 0x00FF00;
    return rb | g;
}

// A null text has length 0 whatever the count, and a negative count means zero-terminated. Any
// other count is taken as it is, so the text must hold that many bytes.
std::size_t text_len(LPCSTR text, long count) {
    if (!text) return 0;
    if (count < 0) return std::strlen(text);
    return std::size_t(count);
}

const unsigned char* ub(LPCSTR s) {
    return reinterpret_cast<const unsigned char*>(s);
}

} // namespace

// Fills one glyph slot for a byte of the face's character set. The slot is marked as loaded first,
// so a glyph that FreeType cannot load or render stays blank and is not tried again on each draw.
void Face::load(unsigned char c) {
    loaded[c] = true;
    Glyph& g = glyphs[c];
    char16_t u = map[c];
    if (!ft) {
        // With no face only widths can be given: size 13 fixed-pitch gives 78 / 10 = 7, size 12
        // proportional gives 660 / 100 = 6. Measuring works, while w stays 0 and nothing is drawn.
        g.advance = u ? (mono ? size * 6 / 10 : size * 55 / 100) : 0;
        return;
    }
    if (u == 0) return; // control characters take no room
    // Index 0 means the face lacks the character. Outside an OEM face it is loaded as it stands,
    // which shows the font's own missing-glyph shape.
    FT_UInt index = FT_Get_Char_Index(ft, u);
    if (index == 0 && oem && c >= 0x20) // a box-drawing glyph the face lacks: fall back on '?'
        index = FT_Get_Char_Index(ft, '?');
    // Hinted for one-bit output and drawn without grey edges: crisp, as the raster system fonts were.
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return;
    FT_GlyphSlot slot = ft->glyph;
    // The strength is in 64ths, so 48 is three quarters of a pixel. The outline has to be changed
    // before rendering, which turns the slot into a bitmap; the advance grows by a pixel to make
    // room for the thicker strokes.
    if (synth_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, 48);
    int adv = int((slot->advance.x + 32) >> 6);
    if (synth_bold) adv += 1;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = mono ? int((ft->size->metrics.max_advance + 32) >> 6) : adv;
    // The face's widest advance is in font units, and x_scale turns it into 64ths of a pixel. The
    // glyph's own advance plays no part here, nor does the extra pixel of synthetic bold.
    if (mono) // every cell the same width, as a fixed-pitch font must be
        g.advance = int((FT_MulFix(ft->max_advance_width, ft->size->metrics.x_scale) + 32) >> 6);
    g.left = slot->bitmap_left;
    // FreeType counts bitmap_top upwards from the baseline, the cell counts downwards from its
    // top: with ascent 12 and bitmap_top 9 the glyph starts in row 3. A glyph taller than the
    // ascent gets a negative top.
    g.top = ascent - slot->bitmap_top;
    g.w = int(bm.width);
    g.h = int(bm.rows);
    g.alpha.resize(std::size_t(g.w) * g.h);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            // One-bit bitmaps pack eight pixels to a byte, leftmost in the high bit, with rows
            // pitch bytes apart. Pixel 10 is in byte 1 under mask 0x80 >> 2 = 0x20. The bits are
            // widened to 0 or 255 so that drawing needs only one format.
            unsigned char v = bm.buffer[y * bm.pitch + (bm.pixel_mode == FT_PIXEL_MODE_MONO ? x / 8 : x)];
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (v & (0x80 >> (x % 8))) ? 255 : 0;
            g.alpha[std::size_t(y) * g.w + x] = v;
        }
}

// Chooses the shared face for a font from its LOGFONT. It must run before the font is measured or
// drawn, because those calls use f->face without a check. The requested name only decides between
// fixed-pitch and proportional, and for "terminal" also the character set.
void bind_face(Font* f) {
    const LOGFONT& lf = f->lf;
    std::string face = lf.lfFaceName;
    for (auto& ch : face)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // The low two bits hold the pitch and the high four the family. The name was lowered first, so
    // "Courier New" and "COURIER" are both found. An OEM character set is enough on its own to
    // make the font fixed-pitch.
    bool mono = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN ||
                lf.lfCharSet == OEM_CHARSET || face.find("courier") != std::string::npos ||
                face.find("mono") != std::string::npos || face.find("terminal") != std::string::npos ||
                face.find("fixedsys") != std::string::npos;
    bool oem = lf.lfCharSet == OEM_CHARSET || face.find("terminal") != std::string::npos;
    bool bold = lf.lfWeight >= 600;
    // Pixel size: the defaults give cells close to the VGA system and terminal fonts (about 8 x 16);
    // a positive height asks for the cell, a negative one for the character height.
    int size = mono ? 13 : 12;
    // A height of -12 gives size 12. A cell height of 16 gives (208 + 8) / 16 = 13, and 20 gives
    // 268 / 16 = 16. Zero keeps the default.
    if (lf.lfHeight < 0)
        size = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        size = std::max(1, (lf.lfHeight * 13 + 8) / 16);
    size = std::clamp(size, 4, 200);
    f->oem = oem;
    f->face = face_for(mono, bold, size, oem);
}

// Sums the advances of n bytes. The extra spacing follows the last character too, which matches
// how render_glyphs moves its pen, so measured and drawn widths agree.
int text_width(Font* f, const unsigned char* s, int n, int extra) {
    Face* face = f->face;
    int w = 0;
    for (int i = 0; i < n; ++i)
        w += face->glyph(s[i]).advance + extra;
    return w;
}

int font_height(Font* f) {
    return f->face->height;
}
int font_ascent(Font* f) {
    return f->face->ascent;
}

void average_char_width(Font* f, int& ave, int& max) {
    ave = f->face->ave;
    max = f->face->max;
}

namespace {

// Glyphs blended onto any 32-bit pixel buffer; clip must lie inside the buffer.
int render_glyphs(std::uint32_t* pixels, int stride, Font* f, int x, int y, const unsigned char* s, int n,
                  const int* dx_array, int extra, std::uint32_t colour, const RECT& clip,
                  int underline_index) {
    Face* face = f->face;
    // With nothing to paint the loop still runs, since the caller needs the distance the pen
    // moved.
    bool visible = pixels && clip.right > clip.left && clip.bottom > clip.top;
    int pen = x;
    for (int i = 0; i < n; ++i) {
        const Glyph& g = face->glyph(s[i]);
        // A caller's dx replaces both the glyph's advance and the extra spacing.
        int adv = dx_array ? dx_array[i] : g.advance + extra;
        if (visible && g.w > 0) {
            int gx = pen + g.left, gy = y + g.top;
            int x0 = std::max(gx, int(clip.left)), x1 = std::min(gx + g.w, int(clip.right));
            int y0 = std::max(gy, int(clip.top)), y1 = std::min(gy + g.h, int(clip.bottom));
            for (int yy = y0; yy < y1; ++yy) {
                // Shifted back by gx so that the same surface column xx indexes both the glyph row
                // and the pixel row.
                const std::uint8_t* a = g.alpha.data() + std::size_t(yy - gy) * g.w - gx;
                std::uint32_t* d = pixels + std::size_t(yy) * stride;
                for (int xx = x0; xx < x1; ++xx) {
                    unsigned av = a[xx];
                    if (av == 0) continue;
                    d[xx] = av == 255 ? colour : blend(d[xx], colour, av);
                }
            }
        }
        if (visible && (i == underline_index || f->lf.lfUnderline)) {
            // The line lies in row ascent + 1 of the cell, which can fall below the cell when the
            // descent is small; run_box adds two rows for it.
            RECT u{pen, y + face->ascent + 1, pen + g.advance, y + face->ascent + 2};
            if (clip_to(u, clip))
                for (int yy = u.top; yy < u.bottom; ++yy)
                    std::fill_n(pixels + std::size_t(yy) * stride + u.left, u.right - u.left, colour);
        }
        if (visible && f->lf.lfStrikeOut) {
            // The strike-out lies two thirds down the ascent, in row 8 for an ascent of 12. It
            // spans the full step of the pen, so struck-out text with extra spacing has no gaps in
            // the line.
            RECT u{pen, y + face->ascent * 2 / 3, pen + adv, y + face->ascent * 2 / 3 + 1};
            if (clip_to(u, clip))
                std::fill_n(pixels + std::size_t(u.top) * stride + u.left, u.right - u.left, colour);
        }
        pen += adv;
    }
    return pen - x;
}

// Text drawn onto a plain background is kept as finished pixels: the same label on the same
// colours (a gauge's percentage, a file name during its job) is then one copy per row.
struct RunKey {
    // Compared by address, which works because faces are never freed: an address cannot come back
    // as a different face.
    Face* face;
    int extra, underline;
    // The background is part of the key because the stored pixels already contain it; the same
    // label on another colour needs its own entry.
    std::uint32_t fg, bg;
    std::string text;
    bool operator==(const RunKey& o) const {
        return face == o.face && extra == o.extra && underline == o.underline && fg == o.fg && bg == o.bg &&
               text == o.text;
    }
};
// Mixes in all the fields that operator== compares. Different keys may share a hash value, since
// the map then tells them apart by comparing them.
struct RunKeyHash {
    std::size_t operator()(const RunKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        h ^= std::hash<const void*>()(k.face) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= (std::size_t(k.fg) << 24 | k.bg) * 0x100000001b3ull + std::size_t(k.extra * 31 + k.underline);
        return h;
    }
};
struct Run {
    RECT box; // relative to the pen origin (x, y)
    std::vector<std::uint32_t> px;
};
// The number of runs kept. When it is reached draw_glyphs empties the whole cache, which needs no
// record of which run was used last.
constexpr std::size_t k_run_cache_limit = 512;
std::unordered_map<RunKey, Run, RunKeyHash>& run_cache() {
    static std::unordered_map<RunKey, Run, RunKeyHash> cache;
    return cache;
}

// The ink box of a run relative to its origin: the cells and every glyph's bitmap.
RECT run_box(Font* f, const unsigned char* s, int n, int extra, int& advance) {
    Face* face = f->face;
    // The box covers the whole cell even where there is no ink, and the loop below only widens it.
    RECT box{0, 0, 0, face->height + 2}; // room for the underline
    int pen = 0;
    for (int i = 0; i < n; ++i) {
        const Glyph& g = face->glyph(s[i]);
        if (g.w > 0) {
            // A glyph may start left of the pen or end past its advance, as slanted or wide shapes
            // do. Without this the stored picture would cut off that overhang.
            box.left = std::min(box.left, pen + g.left);
            box.right = std::max(box.right, pen + g.left + g.w);
            box.top = std::min(box.top, g.top);
            box.bottom = std::max(box.bottom, g.top + g.h);
        }
        pen += g.advance + extra;
        box.right = std::max(box.right, pen);
    }
    advance = pen;
    return box;
}

// True when every pixel of r (inside the buffer) has colour c.
bool uniform(const std::uint32_t* pixels, int stride, const RECT& r, std::uint32_t c) {
    // Rows compared against a row of c with memcmp, which is vectorised.
    static std::vector<std::uint32_t> pattern;
    std::size_t w = std::size_t(r.right - r.left);
    // The row is kept between calls and holds one colour throughout, so its first element tells
    // whether it must be refilled. It never shrinks, so alternating widths cause no refill.
    if (pattern.size() < w || (!pattern.empty() && pattern[0] != c))
        pattern.assign(std::max(w, pattern.size()), c);
    for (int y = r.top; y < r.bottom; ++y)
        if (std::memcmp(pixels + std::size_t(y) * stride + r.left, pattern.data(), w * 4) != 0) return false;
    return true;
}

} // namespace

namespace {
bool g_text_uncached = false;
} // namespace

// While on, draw_glyphs renders straight onto the surface and neither reads nor fills the run
// cache. Runs already stored stay for when it is switched off.
void keep_text_uncached(bool on) {
    g_text_uncached = on;
}

// Draws n bytes at device position (x, y) and returns the advance, also when nothing is visible.
// Text on a single background colour goes through the run cache, the rest straight to
// render_glyphs. A caller passing plain promises that its visible part was just filled with one
// colour, which spares the check of the pixels.
int draw_glyphs(Dc& dc, Font* f, int x, int y, const unsigned char* s, int n, const int* dx_array,
                std::uint32_t colour, const RECT& clip_in, int underline_index, const RECT* plain) {
    RECT clip = clip_in;
    // Text that is clipped away entirely still returns its width, because draw_line places the
    // next piece after a tab by that value.
    if (!dc.surf.pixels || !clip_to(clip, RECT{0, 0, dc.surf.width, dc.surf.height}))
        return dx_array ? [&] { int w = 0; for (int i = 0; i < n; ++i) w += dx_array[i]; return w; }()
                        : text_width(f, s, n, dc.st.char_extra);
    // Neither dx nor strike-out is part of RunKey, so such text must not share entries with
    // ordinary runs.
    if (dx_array || n <= 0 || f->lf.lfStrikeOut)
        return render_glyphs(dc.surf.pixels, dc.surf.stride, f, x, y, s, n, dx_array, dc.st.char_extra,
                             colour, clip, underline_index);
    int advance = 0;
    RECT box = run_box(f, s, n, dc.st.char_extra, advance);
    RECT vis{x + box.left, y + box.top, x + box.right, y + box.bottom};
    // From here vis is not empty and lies inside the surface, so its corner pixel can be read as
    // the background colour.
    if (!clip_to(vis, clip)) return advance;
    if (g_text_uncached)
        return render_glyphs(dc.surf.pixels, dc.surf.stride, f, x, y, s, n, nullptr, dc.st.char_extra, colour,
                             clip, underline_index);
    std::uint32_t bg = dc.surf.pixels[std::size_t(vis.top) * dc.surf.stride + vis.left];
    // An empty plain rectangle, which ExtTextOut passes when it filled nothing, cannot contain vis
    // and so counts as unknown.
    bool known = plain && vis.left >= plain->left && vis.top >= plain->top && vis.right <= plain->right &&
                 vis.bottom <= plain->bottom;
    if (!known && !uniform(dc.surf.pixels, dc.surf.stride, vis, bg))
        return render_glyphs(dc.surf.pixels, dc.surf.stride, f, x, y, s, n, nullptr, dc.st.char_extra, colour,
                             clip, underline_index);
    auto& cache = run_cache();
    // With an underlined font render_glyphs underlines each character whatever the index, so all
    // indexes share the value -2. It differs from -1, which means no underline.
    RunKey key{f->face,
               dc.st.char_extra,
               f->lf.lfUnderline ? -2 : underline_index,
               colour,
               bg,
               std::string(reinterpret_cast<const char*>(s), std::size_t(n))};
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Emptied before the new run goes in, so the iterator taken from emplace below stays valid
        // for the copy.
        if (cache.size() >= k_run_cache_limit) cache.clear();
        Run run;
        run.box = box;
        int w = box.right - box.left, h = box.bottom - box.top;
        run.px.assign(std::size_t(w) * h, bg);
        // The origin is moved so that the box's corner becomes pixel (0, 0): a box.left of -1 puts
        // the pen at column 1. The whole run is rendered without the current clip, since a later
        // call may show another part of it.
        render_glyphs(run.px.data(), w, f, -box.left, -box.top, s, n, nullptr, dc.st.char_extra, colour,
                      RECT{0, 0, w, h}, underline_index);
        it = cache.emplace(std::move(key), std::move(run)).first;
    }
    const Run& run = it->second;
    int w = run.box.right - run.box.left;
    // The part of the run that the clip hides at the left and top. With x = 10, box.left = -1 and
    // a clip starting at 15, the copy starts at run column 15 - 9 = 6.
    int sx = vis.left - (x + run.box.left), sy = vis.top - (y + run.box.top);
    for (int yy = vis.top; yy < vis.bottom; ++yy)
        std::memcpy(dc.surf.pixels + std::size_t(yy) * dc.surf.stride + vis.left,
                    run.px.data() + std::size_t(sy + yy - vis.top) * w + sx,
                    std::size_t(vis.right - vis.left) * 4);
    return advance;
}

namespace {

// A DC with no font selected measures and draws with the system font, so the callers always have a
// font to work with.
Font* font_of(const Dc& dc) {
    return dc.st.font ? dc.st.font : system_font();
}

// A line of text prepared for DrawText: its bytes with mnemonic prefixes removed.
struct Line {
    std::string text;
    // Byte index into text after the prefixes are removed, or -1 for no underline.
    int underline = -1;
    int width = 0;
};

int tab_width(Font* f) {
    return 8 * f->face->ave;
}

// Width of s with tabs expanded to multiples of tabw (when tabw > 0).
int expanded_width(Font* f, const std::string& s, int tabw, int extra) {
    int w = 0;
    for (unsigned char c : s) {
        // A tab moves to the next multiple even when the pen is already on one: with stops of 56,
        // both 0 and 20 go to 56, and 56 goes to 112. draw_line uses the same formula, so measured
        // and drawn lines agree.
        if (c == '\t' && tabw > 0)
            w = (w / tabw + 1) * tabw;
        else
            w += f->face->glyph(c).advance + extra;
    }
    return w;
}

// Removes mnemonic marks: "S&ave" becomes "Save" with underline 1, and "A&&B" becomes "A&B" with
// none. Only the first mark is underlined, and a single '&' at the end is dropped.
void strip_prefix(const std::string& in, bool prefix, Line& out) {
    out.text.clear();
    out.underline = -1;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (prefix && in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') {
                out.text += '&';
                ++i;
            } else if (i + 1 < in.size()) {
                // The current length is the index that the marked character gets when the next
                // round appends it.
                if (out.underline < 0) out.underline = int(out.text.size());
            }
            continue;
        }
        out.text += in[i];
    }
}

// Splits raw text into lines: at CR/LF unless single-line, and at word boundaries when wrapping.
std::vector<Line> layout(Font* f, const std::string& text, UINT fmt, int maxw, int tabw, int extra) {
    std::vector<std::string> raw;
    if (fmt & DT_SINGLELINE) {
        raw.push_back(text);
    } else {
        std::string cur;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                raw.push_back(cur);
                cur.clear();
                // CR LF counts as one break, so "a\r\nb" gives two lines and not three.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                cur += c;
            }
        }
        // The rest after the last break is a line even when empty, so an empty text still has the
        // height of one line.
        raw.push_back(cur);
    }
    bool prefix = !(fmt & DT_NOPREFIX);
    std::vector<Line> lines;
    for (const std::string& r : raw) {
        Line full;
        strip_prefix(r, prefix, full);
        full.width = expanded_width(f, full.text, tabw, extra);
        if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) || full.width <= maxw) {
            lines.push_back(full);
            continue;
        }
        // Wrap on blanks; a word longer than the line stays whole on a line of its own.
        std::size_t start = 0;
        const std::string& s = full.text;
        while (start < s.size()) {
            // end runs past the blanks after each word, while last_break remembers where the last
            // accepted word ended. If five characters fit, "aa bb cc" accepts breaks 2 and 5,
            // rejects 8, and gives "aa bb" and then "cc".
            std::size_t end = start, last_break = std::string::npos;
            while (end < s.size()) {
                std::size_t next = end;
                while (next < s.size() && s[next] != ' ')
                    ++next;
                int w = expanded_width(f, s.substr(start, next - start), tabw, extra);
                if (w > maxw && last_break != std::string::npos) break;
                last_break = next;
                end = next;
                // Reached only by a first word that is too wide. Taking it whole makes sure that
                // start moves on and the loop ends.
                if (w > maxw) break;
                while (end < s.size() && s[end] == ' ')
                    ++end;
            }
            std::size_t stop = last_break == std::string::npos ? s.size() : last_break;
            Line l;
            l.text = s.substr(start, stop - start);
            // The underline goes only to the line that contains it, counted from that line's
            // start.
            if (full.underline >= int(start) && full.underline < int(stop))
                l.underline = full.underline - int(start);
            l.width = expanded_width(f, l.text, tabw, extra);
            lines.push_back(l);
            start = stop;
            // Blanks at a break belong to neither line, so a wrapped line does not begin indented.
            while (start < s.size() && s[start] == ' ')
                ++start;
        }
        if (s.empty()) lines.push_back(full);
    }
    return lines;
}

// Draws one prepared line at device (x, y) expanding tabs; returns its width.
int draw_line(Dc& dc, Font* f, int x, int y, const Line& l, int tabw, const RECT& clip,
              std::uint32_t colour) {
    // Text without tabs to expand goes out in one call, so the whole line can be kept as one run.
    if (tabw <= 0 || l.text.find('\t') == std::string::npos)
        return draw_glyphs(dc, f, x, y, ub(l.text.c_str()), int(l.text.size()), nullptr, colour, clip,
                           l.underline);
    int pen = 0;
    std::size_t seg = 0;
    // The comparison includes the end, so a text ending in a tab gets a last, empty piece after
    // its pen has moved to the stop.
    while (seg <= l.text.size()) {
        std::size_t tab = l.text.find('\t', seg);
        std::size_t end = tab == std::string::npos ? l.text.size() : tab;
        int ul = (l.underline >= int(seg) && l.underline < int(end)) ? l.underline - int(seg) : -1;
        pen += draw_glyphs(dc, f, x + pen, y, ub(l.text.c_str()) + seg, int(end - seg), nullptr, colour, clip,
                           ul);
        if (tab == std::string::npos) break;
        pen = (pen / tabw + 1) * tabw;
        seg = tab + 1;
    }
    return pen;
}

} // namespace
} // namespace kv::gdi

using namespace kv::gdi;

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* out) {
    Dc* dc = dc_of(hdc);
    if (!dc || !out) return FALSE;
    Font* f = font_of(*dc);
    std::size_t n = text_len(text, count);
    out->cx = text_width(f, ub(text), int(n), dc->st.char_extra);
    out->cy = font_height(f);
    return TRUE;
}

// Packs the width into the low word and the height into the high word, so each keeps only its low
// 16 bits. A bad DC gives 0.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
    SIZE s{0, 0};
    if (!GetTextExtentPoint(hdc, text, count, &s)) return 0;
    return DWORD(WORD(s.cx)) | DWORD(WORD(s.cy)) << 16;
}

// The array must hold last - first + 1 entries. The widths are the glyphs' own, without the DC's
// extra character spacing.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
    Dc* dc = dc_of(hdc);
    if (!dc || !widths || first > last || last > 255) return FALSE;
    Font* f = font_of(*dc);
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = f->face->glyph(static_cast<unsigned char>(c)).advance;
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    Dc* dc = dc_of(hdc);
    if (!dc || !tm) return FALSE;
    Font* f = font_of(*dc);
    Face* face = f->face;
    *tm = TEXTMETRIC{};
    tm->tmHeight = face->height;
    tm->tmAscent = face->ascent;
    tm->tmDescent = face->descent;
    // The part of the cell beyond the character size: a height of 15 at size 12 gives 3.
    tm->tmInternalLeading = std::max(0, face->height - face->size);
    tm->tmExternalLeading = 0;
    // For a fixed-pitch font every character is as wide as the average.
    tm->tmAveCharWidth = face->mono ? face->glyph('x').advance : face->ave;
    tm->tmMaxCharWidth = face->max;
    tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm->tmItalic = f->lf.lfItalic;
    tm->tmUnderlined = f->lf.lfUnderline;
    tm->tmStruckOut = f->lf.lfStrikeOut;
    tm->tmFirstChar = face->oem ? 0 : 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = face->oem ? 0 : 0x80;
    tm->tmBreakChar = ' ';
    // In this field a set low bit means variable pitch, the reverse of what its Windows constant's
    // name suggests, so the proportional face sets it.
    tm->tmPitchAndFamily = BYTE(face->mono ? FF_MODERN : (FF_SWISS | 1));
    tm->tmCharSet = BYTE(face->oem ? OEM_CHARSET : ANSI_CHARSET);
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}

// Reports the name by pitch and not the name the program asked for. strncpy writes no terminator
// when the name fills the buffer, so the last byte is set by hand: a size of 5 gives "Deja" and
// returns 4.
int GetTextFace(HDC hdc, int size, LPSTR out) {
    Dc* dc = dc_of(hdc);
    if (!dc || !out || size <= 0) return 0;
    Font* f = font_of(*dc);
    const char* name = f->face->mono ? "DejaVu Sans Mono" : "DejaVu Sans";
    std::strncpy(out, name, std::size_t(size - 1));
    out[size - 1] = 0;
    return int(std::strlen(out));
}

// Draws one line in this order: find the position, move the current position, fill the background,
// draw the glyphs. The fill must come before the glyphs, both to leave them visible and because
// draw_glyphs takes the background colour from the surface.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const int* dx) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    Font* f = font_of(*dc);
    std::size_t n = text_len(text, count == UINT(-1) ? -1L : long(count));
    if (dc->st.align & TA_UPDATECP) {
        x = dc->st.cur.x;
        y = dc->st.cur.y;
    }
    int width = 0;
    if (dx)
        for (std::size_t i = 0; i < n; ++i)
            width += dx[i];
    else
        width = text_width(f, ub(text), int(n), dc->st.char_extra);
    int height = font_height(f);
    UINT ha = dc->st.align & TA_CENTER; // TA_CENTER includes the TA_RIGHT bit
    if (ha == TA_CENTER)
        x -= width / 2;
    else if (ha == TA_RIGHT)
        x -= width;
    // The TA_BASELINE mask also contains the TA_BOTTOM bit, so the two are told apart by comparing
    // the whole value. Top alignment leaves y as it is.
    UINT va = dc->st.align & TA_BASELINE;
    if (va == TA_BASELINE)
        y -= font_ascent(f);
    else if (va == TA_BOTTOM)
        y -= height;
    // Runs after x was shifted by the alignment. From position 100 with a width of 30,
    // left-aligned text moves it to 130, right-aligned to 70, and centred text leaves it at 100.
    if (dc->st.align & TA_UPDATECP)
        dc->st.cur.x = (ha == TA_RIGHT) ? x : (ha == TA_CENTER ? dc->st.cur.x : x + width);

    int ox = dc->dx(), oy = dc->dy();
    RECT clip = dc->st.clip;
    RECT drc{};
    if (rc) {
        drc = RECT{rc->left + ox, rc->top + oy, rc->right + ox, rc->bottom + oy};
        if (options & ETO_CLIPPED) clip_to(clip, drc);
    }
    std::uint32_t bk = to_px(dc->st.bk);
    RECT plain{};
    // An opaque rectangle is filled whatever the background mode and even with no text, so the
    // call can serve just to fill an area.
    if ((options & ETO_OPAQUE) && rc) {
        fill_device(*dc, drc, bk);
        plain = drc;
    } else if (dc->st.bk_mode == OPAQUE && n > 0) {
        // Only the cells are filled here. The ink box reaches two rows lower, so draw_glyphs still
        // checks the pixels unless the clip cuts those rows off.
        RECT box{x + ox, y + oy, x + ox + width, y + oy + height};
        if (clip_to(box, clip)) fill_device(*dc, box, bk);
        plain = box;
    }
    if (n > 0) {
        if (!clip_to(clip, dc->st.clip)) return TRUE;
        draw_glyphs(*dc, f, x + ox, y + oy, ub(text), int(n), dx, to_px(dc->st.text), clip, -1, &plain);
    }
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    return ExtTextOut(hdc, x, y, 0, nullptr, text, count < 0 ? UINT(-1) : UINT(count), nullptr);
}

namespace {
// Next tab stop after pen (relative to origin).
int next_tab(int pen, int ntabs, const int* tabs, int deftab) {
    // Stops lie strictly after the pen, so a tab always moves it. One given stop repeats: 16 takes
    // a pen at 20 to 32. Several are fixed positions, and past the last one the default spacing
    // takes over.
    if (ntabs <= 0 || !tabs) return (pen / deftab + 1) * deftab;
    if (ntabs == 1) {
        // At least 1, since the value is divided by below.
        int t = std::max(1, tabs[0]);
        return (pen / t + 1) * t;
    }
    for (int i = 0; i < ntabs; ++i)
        if (tabs[i] > pen) return tabs[i];
    return (pen / deftab + 1) * deftab;
}

// Serves both drawing and measuring, so the two cannot disagree about the stops. Each round
// handles the text up to a tab and then the jump over it; the result packs width and height like
// GetTextExtent.
LONG tabbed(HDC hdc, int x, int y, LPCSTR text, int count, int ntabs, const int* tabs, int origin,
            bool draw) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    Font* f = font_of(*dc);
    std::size_t n = text_len(text, count);
    int deftab = tab_width(f);
    // Stops are counted from origin and not from x, so a text drawn in several calls keeps the
    // same columns when each passes the same origin.
    int pen = x - origin; // relative to the tab origin
    int start = pen;
    std::size_t seg = 0;
    int height = font_height(f);
    int ox = dc->dx(), oy = dc->dy();
    while (true) {
        std::size_t end = seg;
        while (end < n && text[end] != '\t')
            ++end;
        int w = text_width(f, ub(text) + seg, int(end - seg), dc->st.char_extra);
        if (draw) {
            RECT clip = dc->st.clip;
            if (dc->st.bk_mode == OPAQUE) {
                RECT box{origin + pen + ox, y + oy, origin + pen + w + ox, y + oy + height};
                fill_device(*dc, box, to_px(dc->st.bk));
            }
            draw_glyphs(*dc, f, origin + pen + ox, y + oy, ub(text) + seg, int(end - seg), nullptr,
                        to_px(dc->st.text), clip);
        }
        pen += w;
        if (end >= n) break;
        int next = next_tab(pen, ntabs, tabs, deftab);
        // No glyph covers the gap a tab leaves, so in opaque mode it is filled separately;
        // otherwise old pixels would show between the columns.
        if (draw && dc->st.bk_mode == OPAQUE)
            fill_device(*dc, RECT{origin + pen + ox, y + oy, origin + next + ox, y + oy + height},
                        to_px(dc->st.bk));
        pen = next;
        seg = end + 1;
    }
    return LONG(DWORD(WORD(pen - start)) | DWORD(WORD(height)) << 16);
}
} // namespace

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int ntabs, const int* tabs, int origin) {
    return tabbed(hdc, x, y, text, count, ntabs, tabs, origin, true);
}

DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int ntabs, const int* tabs) {
    // Position and origin are both 0, so the stops count from the start of the text. The DC is
    // still needed for its font and spacing.
    return DWORD(tabbed(hdc, 0, 0, text, count, ntabs, tabs, 0, false));
}

// Lays the text out into lines first, then either reports their size or draws them. The layout is
// the same for both, so a rectangle from DT_CALCRECT matches what is drawn with the same flags.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rc, UINT fmt) {
    Dc* dc = dc_of(hdc);
    if (!dc || !rc) return 0;
    Font* f = font_of(*dc);
    std::size_t n = text_len(text, count);
    std::string s(text ? text : "", n);
    int tabw = (fmt & DT_EXPANDTABS) ? tab_width(f) : 0;
    int lineh = font_height(f);
    // An inverted rectangle counts as width 0, which with DT_WORDBREAK puts each word on its own
    // line.
    int maxw = std::max(0, int(rc->right - rc->left));
    std::vector<Line> lines = layout(f, s, fmt, maxw, tabw, dc->st.char_extra);
    int total = lineh * int(lines.size());
    // Nothing is drawn. The rectangle keeps its left and top; its right edge comes from the widest
    // line, which can be narrower or wider than before.
    if (fmt & DT_CALCRECT) {
        int w = 0;
        for (const Line& l : lines)
            w = std::max(w, l.width);
        rc->right = rc->left + w;
        rc->bottom = rc->top + total;
        return total;
    }
    int y = rc->top;
    // Vertical placement applies only to single-line text. In a rectangle 30 high a line of 16
    // starts 7 below the top.
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER)
            y = rc->top + (rc->bottom - rc->top - lineh) / 2;
        else if (fmt & DT_BOTTOM)
            y = rc->bottom - lineh;
    }
    int ox = dc->dx(), oy = dc->dy();
    RECT clip = dc->st.clip;
    if (!(fmt & DT_NOCLIP)) {
        RECT r{rc->left + ox, rc->top + oy, rc->right + ox, rc->bottom + oy};
        clip_to(clip, r);
    }
    std::uint32_t colour = to_px(dc->st.text);
    int yy = y;
    for (const Line& l : lines) {
        int x = rc->left;
        // A line of 40 in a width of 100 starts 30 to the right. A line wider than the rectangle
        // gets a negative offset and sticks out on both sides, where the clip cuts it unless
        // DT_NOCLIP is set.
        if (fmt & DT_CENTER)
            x = rc->left + (maxw - l.width) / 2;
        else if (fmt & DT_RIGHT)
            x = rc->right - l.width;
        if (dc->st.bk_mode == OPAQUE && l.width > 0) {
            RECT box{x + ox, yy + oy, x + ox + l.width, yy + oy + lineh};
            if (clip_to(box, clip)) fill_device(*dc, box, to_px(dc->st.bk));
        }
        draw_line(*dc, f, x + ox, yy + oy, l, tabw, clip, colour);
        yy += lineh;
    }
    // Here the result runs from the rectangle's top to the bottom of the text: the line of 16
    // centred in 30 gives 7 + 16 = 23.
    if (fmt & (DT_VCENTER | DT_BOTTOM)) return yy - rc->top;
    return total;
}

// Draws the text in the system's grey, reading the LPARAM as a string pointer; brush, callback and
// size are ignored. The DC's colour and background mode are put back afterwards, so later drawing
// is unaffected.
BOOL GrayString(HDC hdc, HBRUSH, void*, LPARAM text, int count, int x, int y, int, int) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    int mode = SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, x, y, reinterpret_cast<LPCSTR>(text), count);
    SetBkMode(hdc, mode);
    SetTextColor(hdc, old);
    return TRUE;
}
