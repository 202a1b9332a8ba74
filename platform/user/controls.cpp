// Built-in controls: push, check and radio buttons, group boxes, static texts and icons, and the
// Borland-look classes (chiselled grey buttons with bitmap faces, diamond radios, check marks, shades).
#include "gdi/dc.h"
#include "user/user_internal.h"
#include "win/resources.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kv::user {

LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT shade_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT listbox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT dialog_class_proc(HWND, UINT, WPARAM, LPARAM);

namespace {

struct ButtonData : ControlData {
    HFONT font = nullptr;
    UINT check = 0;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
    bool borland = false;
    // Picture buttons keep what the program drew into them.
    std::vector<std::uint32_t> retained;
    int rw = 0, rh = 0;
    void on_release_dc(Window* w) override;
};

struct StaticData : ControlData {
    HFONT font = nullptr;
    HICON icon = nullptr;
};

struct ShadeData : ControlData {
    HFONT font = nullptr;
};

void ButtonData::on_release_dc(Window* w) {
    // Only push buttons are picture surfaces; a program draws into them through GetDC.
    if (!is_push_button(w) && !(w->style & BBS_BITMAP)) return;
    POINT origin;
    RECT clip;
    Window* top = toplevel_of(w);
    if (!top || !top->disp || !surface_geometry(w, origin, clip)) return;
    auto surf = kv::display::backend().surface(top->disp);
    RECT cr;
    GetClientRect(w->h, &cr);
    rw = cr.right;
    rh = cr.bottom;
    retained.assign(static_cast<size_t>(rw) * rh, 0);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            int sx = origin.x + x, sy = origin.y + y;
            if (sx >= 0 && sy >= 0 && sx < surf.width && sy < surf.height)
                retained[static_cast<size_t>(y) * rw + x] =
                    surf.pixels[static_cast<size_t>(sy) * surf.stride + sx];
        }
}

HDC g_measure_dc = nullptr;

} // namespace

HBRUSH face_brush() {
    return GetSysColorBrush(COLOR_BTNFACE);
}

HFONT control_font(Window* w) {
    if (!w) return nullptr;
    return reinterpret_cast<HFONT>(send(w->h, WM_GETFONT, 0, 0));
}

SIZE measure_text(HFONT font, const char* s, int n) {
    if (!g_measure_dc) g_measure_dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(g_measure_dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE sz{0, 0};
    GetTextExtentPoint(g_measure_dc, s, n, &sz);
    if (n == 0) {
        TEXTMETRIC tm;
        GetTextMetrics(g_measure_dc, &tm);
        sz.cy = tm.tmHeight;
    }
    SelectObject(g_measure_dc, old);
    return sz;
}

int font_height(HFONT font) {
    if (!g_measure_dc) g_measure_dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(g_measure_dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(g_measure_dc, &tm);
    SelectObject(g_measure_dc, old);
    return tm.tmHeight;
}

int button_kind(DWORD style) {
    return static_cast<int>(style & 0x0F);
}

bool is_push_button(Window* w) {
    if (!w) return false;
    if (w->cls->upper != "BUTTON" && w->cls->upper != "BORBTN") return false;
    int k = button_kind(w->style);
    return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || (k == BS_OWNERDRAW && w->cls->upper == "BUTTON");
}

void send_ctlcolor(Window* w, HDC dc, int type, HBRUSH* brush) {
    HBRUSH b = nullptr;
    if ((w->style & WS_CHILD) && w->parent && win(w->parent))
        b = reinterpret_cast<HBRUSH>(
            send(w->parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), MAKELPARAM(slot_of(w->h), type)));
    if (!b)
        b = reinterpret_cast<HBRUSH>(
            DefWindowProc(w->h, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), MAKELPARAM(slot_of(w->h), type)));
    if (brush) *brush = b;
}

static void fill(HDC dc, int l, int t, int r, int b, HBRUSH br) {
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
}

static void draw_text_state(HDC dc, const char* text, RECT r, UINT fmt, bool enabled) {
    if (enabled) {
        DrawText(dc, text, -1, &r, fmt);
        return;
    }
    // Disabled: the Win 3.x embossed grey text.
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT r1 = r;
    OffsetRect(&r1, 1, 1);
    int mode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text, -1, &r1, fmt);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, -1, &r, fmt);
    SetTextColor(dc, old);
    SetBkMode(dc, mode);
}

// ---- Glyphs for the bitmap-faced Borland buttons ---------------------------------------------------------

static void put(HDC dc, int x, int y, COLORREF c) {
    SetPixel(dc, x, y, c);
}

static void thick_line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c, int w) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < w; ++j)
                put(dc, x0 + i, y0 + j, c);
        if (x0 == x1 && y0 == y1) break;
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

// id: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 998 Help. Glyph box of 16 x 16 at x, y.
static bool draw_glyph(HDC dc, int id, int x, int y, bool enabled) {
    COLORREF green = enabled ? RGB(0, 128, 0) : RGB(128, 128, 128);
    COLORREF red = enabled ? RGB(192, 0, 0) : RGB(128, 128, 128);
    COLORREF blue = enabled ? RGB(0, 0, 192) : RGB(128, 128, 128);
    COLORREF yellow = enabled ? RGB(160, 128, 0) : RGB(128, 128, 128);
    switch (id) {
    case IDOK:
    case IDYES:
        thick_line(dc, x + 1, y + 8, x + 5, y + 12, green, 3);
        thick_line(dc, x + 5, y + 12, x + 13, y + 2, green, 3);
        return true;
    case IDCANCEL:
        thick_line(dc, x + 2, y + 2, x + 12, y + 12, red, 3);
        thick_line(dc, x + 12, y + 2, x + 2, y + 12, red, 3);
        return true;
    case IDNO: {
        // A circle with a bar: "no".
        for (int a = 0; a < 64; ++a) {
            double t = a * 3.14159265 * 2 / 64;
            int px = x + 7 + static_cast<int>(6.0 * std::cos(t)),
                py = y + 7 + static_cast<int>(6.0 * std::sin(t));
            put(dc, px, py, red);
            put(dc, px + 1, py, red);
        }
        thick_line(dc, x + 3, y + 3, x + 11, y + 11, red, 2);
        return true;
    }
    case IDABORT: {
        HBRUSH b = CreateSolidBrush(red);
        RECT r{x + 2, y + 2, x + 14, y + 14};
        FillRect(dc, &r, b);
        DeleteObject(b);
        thick_line(dc, x + 5, y + 5, x + 10, y + 10, RGB(255, 255, 255), 2);
        thick_line(dc, x + 10, y + 5, x + 5, y + 10, RGB(255, 255, 255), 2);
        return true;
    }
    case IDRETRY:
        for (int a = 8; a < 56; ++a) {
            double t = a * 3.14159265 * 2 / 64;
            int px = x + 7 + static_cast<int>(6.0 * std::cos(t)),
                py = y + 7 + static_cast<int>(6.0 * std::sin(t));
            put(dc, px, py, yellow);
            put(dc, px, py + 1, yellow);
        }
        thick_line(dc, x + 13, y + 4, x + 13, y + 8, yellow, 2);
        thick_line(dc, x + 10, y + 7, x + 14, y + 7, yellow, 2);
        return true;
    case IDIGNORE:
        thick_line(dc, x + 2, y + 7, x + 13, y + 7, yellow, 2);
        thick_line(dc, x + 9, y + 3, x + 13, y + 7, yellow, 2);
        thick_line(dc, x + 9, y + 11, x + 13, y + 7, yellow, 2);
        return true;
    case IDHELP: {
        thick_line(dc, x + 4, y + 3, x + 6, y + 1, blue, 2);
        thick_line(dc, x + 6, y + 1, x + 10, y + 1, blue, 2);
        thick_line(dc, x + 10, y + 1, x + 12, y + 4, blue, 2);
        thick_line(dc, x + 12, y + 4, x + 8, y + 8, blue, 2);
        thick_line(dc, x + 8, y + 8, x + 8, y + 10, blue, 2);
        thick_line(dc, x + 8, y + 13, x + 8, y + 13, blue, 2);
        return true;
    }
    default: return false;
    }
}

static const char* default_caption(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDHELP: return "&Help";
    default: return "";
    }
}

void draw_button_face(HDC dc, RECT r, bool pushed, bool is_default, bool focused, bool enabled, LPCSTR text,
                      HFONT font, bool borland) {
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    HBRUSH hi = GetSysColorBrush(COLOR_BTNHIGHLIGHT), sh = GetSysColorBrush(COLOR_BTNSHADOW);
    // Outer frame: black with rounded corners; the default button's frame is two pixels.
    fill(dc, r.left + 1, r.top, r.right - 1, r.top + 1, black);
    fill(dc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom, black);
    fill(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, black);
    fill(dc, r.right - 1, r.top + 1, r.right, r.bottom - 1, black);
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (is_default) {
        FrameRect(dc, &in, black);
        InflateRect(&in, -1, -1);
    }
    FillRect(dc, &in, face_brush());
    int bevel = borland ? 2 : (pushed ? 1 : 2);
    if (pushed) {
        fill(dc, in.left, in.top, in.right, in.top + 1, sh);
        fill(dc, in.left, in.top, in.left + 1, in.bottom, sh);
    } else {
        for (int i = 0; i < bevel; ++i) {
            fill(dc, in.left + i, in.top + i, in.right - i - 1, in.top + i + 1, hi);
            fill(dc, in.left + i, in.top + i, in.left + i + 1, in.bottom - i - 1, hi);
            fill(dc, in.left + i, in.bottom - i - 1, in.right - i, in.bottom - i, sh);
            fill(dc, in.right - i - 1, in.top + i, in.right - i, in.bottom - i, sh);
        }
    }
    if (!text) return;
    HGDIOBJ oldf = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT tr = in;
    if (pushed) OffsetRect(&tr, 1, 1);
    draw_text_state(dc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (focused) {
        RECT calc = tr;
        DrawText(dc, text, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        int w = calc.right - calc.left, h = calc.bottom - calc.top;
        RECT fr{(tr.left + tr.right - w) / 2 - 2, (tr.top + tr.bottom - h) / 2 - 1, 0, 0};
        fr.right = fr.left + w + 4;
        fr.bottom = fr.top + h + 2;
        DrawFocusRect(dc, &fr);
    }
    SelectObject(dc, oldf);
}

// ---- BUTTON / BorBtn / BorRadio / BorCheck ---------------------------------------------------------------

static ButtonData* bdata(Window* w) {
    return static_cast<ButtonData*>(w->ctl.get());
}

// Resource pictures may be transparent; a bitmap has no transparency once loaded, so the transparent
// parts take the button face colour, the background they were drawn for.
static void flatten_on_face(std::vector<std::uint32_t>& px) {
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
static void grey_out(std::vector<std::uint32_t>& px, int w, int h) {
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

static bool draw_face_bitmap(Window* w, HDC dc, RECT r, ButtonData* d) {
    int id = w->id;
    int off = d->pushed ? 3000 : (d->focused ? 5000 : 1000);
    int bw, bh;
    std::vector<std::uint32_t> px;
    HINSTANCE inst = w->inst;
    if (!find_bitmap_pixels(inst, MAKEINTRESOURCE(id + off), bw, bh, px) &&
        !find_bitmap_pixels(inst, MAKEINTRESOURCE(id + 1000), bw, bh, px))
        return false;
    flatten_on_face(px);
    if (!is_enabled_chain(w)) grey_out(px, bw, bh);
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(bw, bh, px.data());
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    int x = r.left + (r.right - r.left - bw) / 2, y = r.top + (r.bottom - r.top - bh) / 2;
    BitBlt(dc, x, y, bw, bh, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    return true;
}

static void paint_button(Window* w, HDC dc) {
    ButtonData* d = bdata(w);
    RECT r;
    GetClientRect(w->h, &r);
    bool enabled = is_enabled_chain(w);
    HFONT font = d->font;
    int kind = button_kind(w->style);
    bool borland = d->borland;
    const std::string& text = w->text;
    HBRUSH bg = nullptr;

    if (kind == BS_OWNERDRAW || (borland && (w->style & BBS_OWNERDRAW))) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_BUTTON;
        di.CtlID = static_cast<UINT>(w->id);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState =
            (d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = w->h;
        di.hDC = dc;
        di.rcItem = r;
        send(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&di));
        return;
    }
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON) {
        bool def = kind == BS_DEFPUSHBUTTON;
        if (!d->retained.empty() && d->rw == r.right && d->rh == r.bottom && !(w->style & BBS_BITMAP)) {
            // What the program last drew into it (a picture it paints itself).
            HBITMAP bmp = kv::gdi::bitmap_from_pixels(d->rw, d->rh, d->retained.data());
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, bmp);
            BitBlt(dc, 0, 0, d->rw, d->rh, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(bmp);
            return;
        }
        if (borland && (w->style & BBS_BITMAP)) {
            draw_button_face(dc, r, false, false, false, enabled, nullptr, font, true);
            if (!d->retained.empty() && d->rw == r.right && d->rh == r.bottom) {
                HBITMAP bmp = kv::gdi::bitmap_from_pixels(d->rw, d->rh, d->retained.data());
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, bmp);
                BitBlt(dc, 0, 0, d->rw, d->rh, mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
                DeleteObject(bmp);
            } else if (!draw_face_bitmap(w, dc, r, d)) {
                // A picture button without pictures shows an empty recessed face.
            }
            if (d->focused && !d->pushed) {
                RECT fr = r;
                InflateRect(&fr, -4, -4);
                DrawFocusRect(dc, &fr);
            }
            return;
        }
        if (borland) {
            // Chiselled face; the standard ids carry their glyph beside the text.
            draw_button_face(dc, r, d->pushed, def, false, enabled, nullptr, font, true);
            std::string label = text.empty() ? default_caption(w->id) : text;
            HGDIOBJ oldf = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            RECT calc{0, 0, 1000, 100};
            DrawText(dc, label.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
            int tw = calc.right - calc.left, th = calc.bottom - calc.top;
            // The program's picture (bitmap id + 1000) when it has one, else the built-in symbol of the
            // standard ids.
            int pw = 0, ph = 0;
            std::vector<std::uint32_t> pic;
            bool own_pic = find_bitmap_pixels(w->inst, MAKEINTRESOURCE(w->id + 1000), pw, ph, pic) &&
                           pw <= 24 && ph <= r.bottom - 4;
            bool glyph = own_pic || w->id == IDOK || w->id == IDCANCEL ||
                         (w->id >= IDABORT && w->id <= IDNO) || w->id == IDHELP;
            int gw = glyph ? (own_pic ? pw : 16) + 4 : 0;
            if (label.empty() && gw) gw -= 4;
            int total = tw + gw;
            int x = (r.right - total) / 2 + (d->pushed ? 1 : 0);
            int y = (r.bottom - th) / 2 + (d->pushed ? 1 : 0);
            if (own_pic) {
                flatten_on_face(pic);
                if (!enabled) grey_out(pic, pw, ph);
                HBITMAP bmp = kv::gdi::bitmap_from_pixels(pw, ph, pic.data());
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, bmp);
                BitBlt(dc, x, (r.bottom - ph) / 2 + (d->pushed ? 1 : 0), pw, ph, mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
                DeleteObject(bmp);
            } else if (glyph) {
                draw_glyph(dc, w->id, x, (r.bottom - 16) / 2 + (d->pushed ? 1 : 0) + 1, enabled);
            }
            RECT tr{x + gw, y, x + gw + tw + 1, y + th};
            draw_text_state(dc, label.c_str(), tr, DT_LEFT | DT_SINGLELINE, enabled);
            if (d->focused) {
                RECT fr{tr.left - 2, tr.top - 1, tr.right + 1, tr.bottom + 1};
                DrawFocusRect(dc, &fr);
            }
            SelectObject(dc, oldf);
            return;
        }
        draw_button_face(dc, r, d->pushed, def, d->focused, enabled, text.c_str(), font, false);
        return;
    }

    send_ctlcolor(w, dc, CTLCOLOR_BTN, &bg);
    HGDIOBJ oldf = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    if (kind == BS_GROUPBOX) {
        // Only the frame and the title: the group's controls show through.
        int ty = tm.tmHeight / 2;
        HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
        RECT fr{0, ty, r.right, r.bottom};
        FrameRect(dc, &fr, frame);
        if (!text.empty()) {
            RECT calc{0, 0, 1000, 100};
            DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
            RECT tr{8, 0, 8 + calc.right + 4, tm.tmHeight};
            if (bg) FillRect(dc, &tr, bg);
            SetBkMode(dc, TRANSPARENT);
            tr.left += 2;
            draw_text_state(dc, text.c_str(), tr, DT_LEFT | DT_SINGLELINE, enabled);
        }
        SelectObject(dc, oldf);
        return;
    }
    // Check boxes and radio buttons.
    if (bg) FillRect(dc, &r, bg);
    int box = 13;
    int bx = (w->style & BS_LEFTTEXT) ? r.right - box : 0;
    int by = (r.bottom - box) / 2;
    bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    COLORREF black = RGB(0, 0, 0);
    COLORREF markc = enabled ? black : GetSysColor(COLOR_GRAYTEXT);
    if (borland && radio) {
        // Diamond with a recessed edge; a filled diamond when checked.
        int c = box / 2;
        for (int i = 0; i <= c; ++i) {
            COLORREF up = RGB(128, 128, 128), dn = RGB(255, 255, 255);
            put(dc, bx + c - i, by + i, up);
            put(dc, bx + c + i, by + i, up);
            put(dc, bx + c - i, by + box - 1 - i, dn);
            put(dc, bx + c + i, by + box - 1 - i, dn);
        }
        // A dark inner edge on the upper half, like the recessed check box, so that an empty diamond
        // stands out from the grey face.
        for (int i = 1; i < c; ++i) {
            COLORREF in = enabled ? RGB(0, 0, 0) : RGB(128, 128, 128);
            put(dc, bx + c - i, by + i + 1, in);
            put(dc, bx + c + i, by + i + 1, in);
        }
        if (d->check & 1) {
            for (int i = 0; i <= c - 3; ++i) {
                for (int x = bx + c - i; x <= bx + c + i; ++x) {
                    put(dc, x, by + 3 + i, enabled ? RGB(0, 0, 160) : markc);
                    put(dc, x, by + box - 4 - i, enabled ? RGB(0, 0, 160) : markc);
                }
            }
        }
    } else if (radio) {
        static const char* shape[12] = {"....####....", "..##....##..", ".#........#.", ".#........#.",
                                        "#..........#", "#..........#", "#..........#", "#..........#",
                                        ".#........#.", ".#........#.", "..##....##..", "....####...."};
        HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
        RECT inner{bx + 2, by + 2, bx + 10, by + 10};
        FillRect(dc, &inner, white);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (shape[y][x] == '#') put(dc, bx + x, by + y, markc);
        if (d->check & 1) {
            RECT dot{bx + 4, by + 3, bx + 8, by + 9};
            RECT dot2{bx + 3, by + 4, bx + 9, by + 8};
            HBRUSH mb = CreateSolidBrush(markc);
            FillRect(dc, &dot, mb);
            FillRect(dc, &dot2, mb);
            DeleteObject(mb);
        }
    } else {
        RECT b{bx, by, bx + box, by + box};
        if (borland) {
            // Recessed square with a check mark.
            FillRect(dc, &b, (HBRUSH)GetStockObject(WHITE_BRUSH));
            fill(dc, b.left, b.top, b.right, b.top + 1, GetSysColorBrush(COLOR_BTNSHADOW));
            fill(dc, b.left, b.top, b.left + 1, b.bottom, GetSysColorBrush(COLOR_BTNSHADOW));
            fill(dc, b.left + 1, b.top + 1, b.right - 1, b.top + 2, (HBRUSH)GetStockObject(BLACK_BRUSH));
            fill(dc, b.left + 1, b.top + 1, b.left + 2, b.bottom - 1, (HBRUSH)GetStockObject(BLACK_BRUSH));
            if (d->check & 1) {
                COLORREF mc = enabled ? RGB(0, 128, 0) : markc;
                thick_line(dc, bx + 3, by + 6, bx + 5, by + 9, mc, 2);
                thick_line(dc, bx + 5, by + 9, bx + 10, by + 3, mc, 2);
            }
        } else {
            FillRect(dc, &b, (HBRUSH)GetStockObject(WHITE_BRUSH));
            HBRUSH mb = CreateSolidBrush(markc);
            FrameRect(dc, &b, mb);
            if (d->check & 1) {
                for (int i = 2; i < box - 2; ++i) {
                    put(dc, bx + i, by + i, markc);
                    put(dc, bx + box - 1 - i, by + i, markc);
                }
            } else if (d->check & 2) {
                RECT g{bx + 2, by + 2, bx + box - 2, by + box - 2};
                FillRect(dc, &g, GetSysColorBrush(COLOR_BTNSHADOW));
            }
            DeleteObject(mb);
        }
    }
    SetBkMode(dc, TRANSPARENT);
    RECT tr = (w->style & BS_LEFTTEXT) ? RECT{0, 0, r.right - box - 4, r.bottom}
                                       : RECT{box + 5, 0, r.right, r.bottom};
    UINT fmt = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    draw_text_state(dc, text.c_str(), tr, fmt, enabled);
    if (d->focused && !text.empty()) {
        RECT calc = tr;
        DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        int h = calc.bottom - calc.top;
        RECT fr{tr.left - 1, (r.bottom - h) / 2 - 1, tr.left + (calc.right - calc.left) + 2,
                (r.bottom - h) / 2 + h + 1};
        DrawFocusRect(dc, &fr);
    }
    SelectObject(dc, oldf);
}

static void redraw(Window* w) {
    InvalidateRect(w->h, nullptr, FALSE);
    UpdateWindow(w->h);
}

// Checks this auto radio button and unchecks the other radio buttons of its group.
static void check_in_group(Window* w) {
    Window* p = win(w->parent);
    if (!p) return;
    // The group: from the nearest WS_GROUP at or before w to the next WS_GROUP after it.
    auto& kids = p->children;
    auto it = std::find(kids.begin(), kids.end(), w->h);
    if (it == kids.end()) return;
    auto first = it;
    while (first != kids.begin() && !(win(*first) && (win(*first)->style & WS_GROUP)))
        --first;
    auto last = it + 1;
    while (last != kids.end() && !(win(*last) && (win(*last)->style & WS_GROUP)))
        ++last;
    for (auto k = first; k != last; ++k) {
        Window* o = win(*k);
        if (!o || o == w) continue;
        int kind = button_kind(o->style);
        if ((kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) && o->ctl &&
            (o->cls->upper == "BUTTON" || o->cls->upper == "BORRADIO")) {
            if (kind == BS_AUTORADIOBUTTON && static_cast<ButtonData*>(o->ctl.get())->check) {
                static_cast<ButtonData*>(o->ctl.get())->check = 0;
                redraw(o);
            }
        }
    }
    bdata(w)->check = 1;
    redraw(w);
}

static void click(Window* w) {
    int kind = button_kind(w->style);
    ButtonData* d = bdata(w);
    if (kind == BS_AUTOCHECKBOX) {
        d->check = d->check ? 0 : 1;
        redraw(w);
    } else if (kind == BS_AUTO3STATE) {
        d->check = (d->check + 1) % 3;
        redraw(w);
    } else if (kind == BS_AUTORADIOBUTTON) {
        check_in_group(w);
    }
    HWND h = w->h;
    notify_parent(w, BN_CLICKED);
    (void)h;
}

static LRESULT button_proc_impl(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool borland, int forced_kind) {
    Window* w = win(h);
    if (!w) return 0;
    if (!w->ctl) {
        auto d = std::make_unique<ButtonData>();
        d->borland = borland;
        w->ctl = std::move(d);
        if (forced_kind >= 0 && button_kind(w->style) != BS_AUTORADIOBUTTON &&
            button_kind(w->style) != BS_RADIOBUTTON && button_kind(w->style) != BS_CHECKBOX &&
            button_kind(w->style) != BS_AUTOCHECKBOX && button_kind(w->style) != BS_3STATE &&
            button_kind(w->style) != BS_AUTO3STATE)
            w->style = (w->style & ~0x0FUL) | static_cast<DWORD>(forced_kind);
    }
    ButtonData* d = bdata(w);
    int kind = button_kind(w->style);
    switch (msg) {
    case WM_CREATE: return 0;
    case WM_GETDLGCODE:
        if (kind == BS_GROUPBOX) return DLGC_STATIC;
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW || kind == BS_USERBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp)) redraw(w);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETTEXT:
        DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        paint_button(w, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETFOCUS:
        d->focused = true;
        redraw(w);
        if (kind == BS_GROUPBOX) return 0;
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        if (d->pushed) {
            d->pushed = false;
            if (d->tracking) {
                d->tracking = false;
                ReleaseCapture();
            }
        }
        if (win(h)) redraw(w);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (kind == BS_GROUPBOX) return 0;
        if (msg == WM_LBUTTONDBLCLK && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
                                        kind == BS_USERBUTTON || kind == BS_OWNERDRAW)) {
            notify_parent(w, BN_DOUBLECLICKED);
            return 0;
        }
        SetCapture(h);
        d->tracking = true;
        if (GetFocus() != h) SetFocus(h);
        w = win(h);
        if (!w) return 0;
        d->pushed = true;
        redraw(w);
        return 0;
    case WM_MOUSEMOVE:
        if (d->tracking) {
            RECT r;
            GetClientRect(h, &r);
            POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            bool in = PtInRect(&r, p);
            if (in != d->pushed) {
                d->pushed = in;
                redraw(w);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (d->tracking) {
            d->tracking = false;
            ReleaseCapture();
            bool was = d->pushed;
            d->pushed = false;
            redraw(w);
            if (was) click(w);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && kind != BS_GROUPBOX && !d->pushed) {
            d->pushed = true;
            redraw(w);
        }
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && d->pushed) {
            d->pushed = false;
            redraw(w);
            click(w);
        }
        return 0;
    case WM_CHAR:
        if (wp == ' ') return 0;
        return 0;
    case BM_GETCHECK: return d->check;
    case BM_SETCHECK:
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX) return 0;
        d->check = static_cast<UINT>(wp) & 3;
        if (kind != BS_3STATE && kind != BS_AUTO3STATE && d->check == 2) d->check = 1;
        redraw(w);
        return 0;
    case BM_GETSTATE: return d->check | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        d->pushed = wp != 0;
        redraw(w);
        return 0;
    case BM_SETSTYLE:
        w->style = (w->style & ~0x0FUL) | (static_cast<DWORD>(wp) & 0x0F);
        if (LOWORD(lp)) redraw(w);
        return 0;
    case WM_NCHITTEST:
        if (kind == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT button_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, false, -1);
}
static LRESULT borbtn_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, true, -1);
}
static LRESULT borradio_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, true, BS_AUTORADIOBUTTON);
}
static LRESULT borcheck_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, true, BS_AUTOCHECKBOX);
}

// ---- STATIC
// ------------------------------------------------------------------------------------------------

LRESULT static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    if (!w->ctl) w->ctl = std::make_unique<StaticData>();
    auto* d = static_cast<StaticData*>(w->ctl.get());
    int kind = static_cast<int>(w->style & 0x0F);
    switch (msg) {
    case WM_CREATE:
        if (kind == SS_ICON && !w->text.empty()) {
            std::string name = w->text;
            LPCSTR n = name.c_str();
            if (name[0] == '#') n = MAKEINTRESOURCE(std::atoi(name.c_str() + 1));
            d->icon = LoadIcon(w->inst, n);
            if (d->icon) {
                // An icon static takes the icon's size.
                SetWindowPos(h, nullptr, 0, 0, 32, 32, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETTEXT: {
        LPCSTR t = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        if (kind != SS_ICON && w->text == t)
            return TRUE; // unchanged text: no repaint (progress reports set the same texts often)
        w->text = t;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case STM_SETICON: {
        HICON old = d->icon;
        d->icon = reinterpret_cast<HICON>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(d->icon);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        switch (kind) {
        case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_ICON: {
            HBRUSH bg = nullptr;
            send_ctlcolor(w, dc, CTLCOLOR_STATIC, &bg);
            if (bg) FillRect(dc, &r, bg);
            if (d->icon) DrawIcon(dc, 0, 0, d->icon);
            break;
        }
        case SS_USERITEM: break;
        default: {
            HBRUSH bg = nullptr;
            HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
            send_ctlcolor(w, dc, CTLCOLOR_STATIC, &bg);
            if (bg) FillRect(dc, &r, bg);
            UINT fmt = DT_NOCLIP | DT_EXPANDTABS;
            if (kind == SS_CENTER)
                fmt |= DT_CENTER | DT_WORDBREAK;
            else if (kind == SS_RIGHT)
                fmt |= DT_RIGHT | DT_WORDBREAK;
            else if (kind == SS_LEFT)
                fmt |= DT_LEFT | DT_WORDBREAK;
            else
                fmt |= DT_LEFT | DT_SINGLELINE;
            if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
            fmt &= ~static_cast<UINT>(DT_NOCLIP);
            SetBkMode(dc, TRANSPARENT);
            draw_text_state(dc, w->text.c_str(), r, fmt, is_enabled_chain(w) || kind == SS_SIMPLE);
            SelectObject(dc, oldf);
            break;
        }
        }
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// ---- BorShade: chiselled panels and lines
// ------------------------------------------------------------------

LRESULT shade_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    if (!w->ctl) w->ctl = std::make_unique<ShadeData>();
    auto* d = static_cast<ShadeData*>(w->ctl.get());
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_SETFONT: d->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH hi = GetSysColorBrush(COLOR_BTNHIGHLIGHT), sh = GetSysColorBrush(COLOR_BTNSHADOW);
        int kind = static_cast<int>(w->style & 0x0F);
        switch (kind) {
        case BSS_HDIP:
            fill(dc, 0, r.bottom / 2 - 1, r.right, r.bottom / 2, sh);
            fill(dc, 0, r.bottom / 2, r.right, r.bottom / 2 + 1, hi);
            break;
        case BSS_VDIP:
            fill(dc, r.right / 2 - 1, 0, r.right / 2, r.bottom, sh);
            fill(dc, r.right / 2, 0, r.right / 2 + 1, r.bottom, hi);
            break;
        case BSS_HBUMP:
            fill(dc, 0, r.bottom / 2 - 1, r.right, r.bottom / 2, hi);
            fill(dc, 0, r.bottom / 2, r.right, r.bottom / 2 + 1, sh);
            break;
        case BSS_VBUMP:
            fill(dc, r.right / 2 - 1, 0, r.right / 2, r.bottom, hi);
            fill(dc, r.right / 2, 0, r.right / 2 + 1, r.bottom, sh);
            break;
        case BSS_RGROUP:
        case BSS_GROUP:
        default: {
            // A recessed (or raised) frame; the panel's inside shows the dialog face.
            HBRUSH a = kind == BSS_RGROUP ? hi : sh, b = kind == BSS_RGROUP ? sh : hi;
            fill(dc, 0, 0, r.right, 1, a);
            fill(dc, 0, 0, 1, r.bottom, a);
            fill(dc, 0, r.bottom - 1, r.right, r.bottom, b);
            fill(dc, r.right - 1, 0, r.right, r.bottom, b);
            if (!w->text.empty() && (w->style & BSS_CAPTION)) {
                HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                SetBkMode(dc, OPAQUE);
                SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
                RECT tr{6, 0, r.right - 6, 16};
                UINT fmt = DT_SINGLELINE | ((w->style & BSS_CENTER)  ? DT_CENTER
                                            : (w->style & BSS_RIGHT) ? DT_RIGHT
                                                                     : DT_LEFT);
                if (w->style & BSS_NOPREFIX) fmt |= DT_NOPREFIX;
                DrawText(dc, w->text.c_str(), -1, &tr, fmt);
                SelectObject(dc, oldf);
            }
            break;
        }
        }
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// ---- Registration -----------------------------------------------------------------------------------------

static void reg(const char* name, WNDPROC proc, UINT style, HBRUSH bg, int extra, LPCSTR cursor = IDC_ARROW) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.hbrBackground = bg;
    wc.lpszClassName = name;
    RegisterClass(&wc);
    for (auto& c : state().classes)
        if (c->upper == upper_ansi(name)) c->builtin = true;
}

void register_builtin_classes() {
    reg("BUTTON", button_proc, CS_DBLCLKS, nullptr, 0);
    reg("STATIC", static_proc, 0, nullptr, 0);
    reg("EDIT", edit_proc, CS_DBLCLKS, nullptr, 0, IDC_IBEAM);
    reg("LISTBOX", listbox_proc, CS_DBLCLKS, nullptr, 0);
    reg("#32770", dialog_class_proc, CS_SAVEBITS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), DLGWINDOWEXTRA);
    reg("BorDlg", dialog_class_proc, CS_SAVEBITS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
        DLGWINDOWEXTRA);
    reg("BorBtn", borbtn_proc, CS_DBLCLKS, nullptr, 0);
    reg("BorRadio", borradio_proc, CS_DBLCLKS, nullptr, 0);
    reg("BorCheck", borcheck_proc, CS_DBLCLKS, nullptr, 0);
    reg("BorShade", shade_proc, 0, nullptr, 0);
    reg("BorStatic", static_proc, 0, nullptr, 0);
    register_menu_class();
}

} // namespace kv::user

using namespace kv::user;

// ---- Icons and bitmaps
// -------------------------------------------------------------------------------------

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

BOOL IsCharAlpha(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}
BOOL IsCharAlphaNumeric(char c) {
    return IsCharAlpha(c) || (c >= '0' && c <= '9');
}
BOOL IsCharUpper(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7);
}
BOOL IsCharLower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 0xDF && u != 0xF7);
}

int wvsprintf(LPSTR out, LPCSTR format, std::va_list args) {
    if (!out) return 0;
    int n = std::vsnprintf(out, 1024, format, args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return std::min(n, 1023);
}

int wsprintf(LPSTR out, LPCSTR format, ...) {
    std::va_list ap;
    va_start(ap, format);
    int n = wvsprintf(out, format, ap);
    va_end(ap);
    return n;
}
