// Push, check and radio buttons and group boxes ("BUTTON"), and the Borland-look buttons: chiselled grey
// buttons with glyphs or bitmap faces ("BorBtn"), diamond radios ("BorRadio") and check marks ("BorCheck").
#include "gdi/dc.h"
#include "user/user_internal.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kv::user {

namespace {
// The state of one button window. button_proc_impl creates it on the window's first message and
// keeps it in w->ctl; the painters read it, and the mouse, key and focus messages change it.
struct ButtonData : ControlData {
    HFONT font = nullptr;
    // 0 is clear, 1 checked, 2 indeterminate. The painters test bit 1 before bit 2, so a stored 3
    // looks checked.
    UINT check = 0;
    // Drawn pressed, and also the condition for a click: letting go of the mouse or the space bar
    // clicks only while this is true.
    bool pushed = false;
    bool focused = false;
    // True from mouse down to mouse up, while the button holds the capture. It stays true when the
    // pointer slides off and pushed turns false, so sliding back presses the button again.
    bool tracking = false;
    bool borland = false;
    // Picture buttons keep what the program drew into them.
    std::vector<std::uint32_t> retained;
    // The client size at the time retained was filled. paint_retained compares it with the present
    // size and ignores the picture after a resize.
    int rw = 0, rh = 0;
    void on_release_dc(Window* w) override;
    bool dc_face(Window* w, RECT& face) override;
};

// A Borland picture button's face: inside the black frame and the two-pixel bevel. An icon-sized
// picture drawn at 0,0 comes out centred on it.
bool ButtonData::dc_face(Window* w, RECT& face) {
    // False means that the button has no special face; face is then left unset.
    if (!borland || !(w->style & BBS_BITMAP)) return false;
    RECT cr;
    GetClientRect(w->h, &cr);
    RECT in{3, 3, cr.right - 3, cr.bottom - 3};
    // A client area 6 pixels wide or high leaves nothing inside the edge (3 to 3), so there is no
    // face to offer.
    if (in.right <= in.left || in.bottom <= in.top) return false;
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // With a client width of 63 the inside runs from 3 to 60, 57 pixels; a 32-pixel icon gives dx
    // = 25 / 2 = 12, so the origin lands at x = 15. An inside smaller than the icon gives 0
    // instead of a negative shift.
    int dx = std::max(0, int(in.right - in.left - cx) / 2), dy = std::max(0, int(in.bottom - in.top - cy) / 2);
    // The origin moves to where the picture is centred; the clip ends at the bevel.
    face = RECT{in.left + dx, in.top + dy, in.right, in.bottom};
    return true;
}

// Reads the button's pixels back from the surface of its top-level window into retained, so that a
// later WM_PAINT can put them back through paint_retained.
void ButtonData::on_release_dc(Window* w) {
    // Only push buttons are picture surfaces; a program draws into them through GetDC.
    if (!is_push_button(w) && !(w->style & BBS_BITMAP)) return;
    POINT origin;
    RECT clip;
    Window* top = toplevel_of(w);
    // Without a surface or a geometry nothing is copied, and an earlier retained picture stays as
    // it was.
    if (!top || !top->disp || !surface_geometry(w, origin, clip)) return;
    auto surf = kv::display::backend().surface(top->disp);
    RECT cr;
    GetClientRect(w->h, &cr);
    rw = cr.right;
    rh = cr.bottom;
    // Starts at 0 because the loop skips pixels that lie outside the surface, as when the button
    // hangs over the window's edge; those keep this value.
    retained.assign(static_cast<size_t>(rw) * rh, 0);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            // From client to surface coordinates. The source row is found by stride, which need
            // not equal the width, while retained is packed at rw pixels a row.
            int sx = origin.x + x, sy = origin.y + y;
            if (sx >= 0 && sy >= 0 && sx < surf.width && sy < surf.height)
                retained[static_cast<size_t>(y) * rw + x] =
                    surf.pixels[static_cast<size_t>(sy) * surf.stride + sx];
        }
}
} // namespace

// ---- Glyphs for the bitmap-faced Borland buttons ---------------------------------------------------------

// id: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 998 Help. Glyph box of 16 x 16 at x, y.
static bool draw_glyph(HDC dc, int id, int x, int y, bool enabled) {
    // A disabled button draws each symbol in the same grey, so only the shape tells them apart.
    COLORREF green = enabled ? RGB(0, 128, 0) : RGB(128, 128, 128);
    COLORREF red = enabled ? RGB(192, 0, 0) : RGB(128, 128, 128);
    COLORREF blue = enabled ? RGB(0, 0, 192) : RGB(128, 128, 128);
    COLORREF yellow = enabled ? RGB(160, 128, 0) : RGB(128, 128, 128);
    switch (id) {
    case IDOK:
    case IDYES:
        // The two strokes of the tick share the point x + 5, y + 12; move both ends together or
        // the tick breaks.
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
            // 64 steps round a circle of radius 6 about x + 7, y + 7. The second pixel put beside
            // each point thickens the ring and closes gaps left by rounding.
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
        // Steps 8 to 55 of 64 run from 45 to about 309 degrees. With y growing downwards, angle 0
        // points right, so the gap is on the right side, where the two strokes below form the
        // arrow head.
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
        // Both ends are the same point: the dot of the question mark, three pixels below the end
        // of its stem.
        thick_line(dc, x + 8, y + 13, x + 8, y + 13, blue, 2);
        return true;
    }
    default: return false;
    }
}

// Used when a Borland push button has no text of its own. Other ids give an empty string, and the
// button then shows at most a picture.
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

// ---- BUTTON / BorBtn / BorRadio / BorCheck ---------------------------------------------------------------

static ButtonData* bdata(Window* w) {
    // The cast is unchecked. It holds only for a window of the button classes whose ctl is already
    // set, which button_proc_impl sees to before it handles any message.
    return static_cast<ButtonData*>(w->ctl.get());
}

static bool draw_face_bitmap(Window* w, HDC dc, RECT r, ButtonData* d) {
    int id = w->id;
    // Pushed wins over focused. For id 1 the picture sought is 3001 while pushed, 5001 with the
    // focus and 1001 otherwise; when the special one is missing, the lookup falls back to 1001.
    int off = d->pushed ? 3000 : (d->focused ? 5000 : 1000);
    int bw, bh;
    std::vector<std::uint32_t> px;
    HINSTANCE inst = w->inst;
    if (!find_bitmap_pixels(inst, MAKEINTRESOURCE(id + off), bw, bh, px) &&
        !find_bitmap_pixels(inst, MAKEINTRESOURCE(id + 1000), bw, bh, px))
        return false;
    flatten_on_face(px);
    if (!looks_enabled(w)) grey_out(px, bw, bh);
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(bw, bh, px.data());
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Centres the picture. One larger than the button gets a negative offset, so about the same
    // amount is cut off on both sides.
    int x = r.left + (r.right - r.left - bw) / 2, y = r.top + (r.bottom - r.top - bh) / 2;
    BitBlt(dc, x, y, bw, bh, mem, 0, 0, SRCCOPY);
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    return true;
}

// BS_OWNERDRAW (and BBS_OWNERDRAW): the parent draws it on WM_DRAWITEM.
static void paint_owner_drawn(Window* w, HDC dc, RECT r, ButtonData* d, bool enabled) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(w->id);
    // Every repaint asks for the whole button, whatever changed; the parent tells the cases apart
    // by itemState.
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState =
        (d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = w->h;
    di.hDC = dc;
    di.rcItem = r;
    // di lives on this stack frame and dc belongs to the running WM_PAINT, so the parent has to
    // finish drawing before it returns and must keep neither.
    send(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&di));
}

// What the program last drew into the button through GetDC, when it still fits; false when none.
static bool paint_retained(HDC dc, RECT r, ButtonData* d) {
    // r is the client rectangle, which starts at 0,0, so its right and bottom are the width and
    // height to compare.
    if (d->retained.empty() || d->rw != r.right || d->rh != r.bottom) return false;
    HBITMAP bmp = kv::gdi::bitmap_from_pixels(d->rw, d->rh, d->retained.data());
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, 0, 0, d->rw, d->rh, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    return true;
}

// BorBtn with BBS_BITMAP: a recessed face with the program's picture (bitmap id + 1000, + 3000 pushed,
// + 5000 focused) or what the program drew into it.
static void paint_picture_button(Window* w, HDC dc, RECT r, ButtonData* d, bool enabled) {
    // The face is drawn unpushed and without a caption even while the button is down; the pressed
    // look comes from the + 3000 picture alone.
    draw_button_face(dc, r, false, false, false, enabled, nullptr, d->font, true);
    if (!paint_retained(dc, r, d) && !draw_face_bitmap(w, dc, r, d)) {
        // A picture button without pictures shows an empty recessed face.
    }
    // The frame lies 4 pixels in, one inside the 3-pixel edge. It is drawn last, since the picture
    // would cover it.
    if (d->focused && !d->pushed) {
        RECT fr = r;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
    }
}

// BorBtn: chiselled face; the standard ids carry their glyph beside the text.
static void paint_borland_push_button(Window* w, HDC dc, RECT r, ButtonData* d, bool enabled, bool def) {
    HFONT font = d->font;
    const std::string& text = w->text;
    draw_button_face(dc, r, d->pushed, def, false, enabled, nullptr, font, true);
    // The caption is settled before measuring, because its width decides where both the symbol and
    // the text go.
    std::string label = text.empty() ? default_caption(w->id) : text;
    HGDIOBJ oldf = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // DT_CALCRECT only measures and draws nothing; the 1000 by 100 rectangle is a start value that
    // DrawText replaces with the size of the text.
    RECT calc{0, 0, 1000, 100};
    DrawText(dc, label.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    int tw = calc.right - calc.left, th = calc.bottom - calc.top;
    // The program's picture (bitmap id + 1000) when it has one, else the built-in symbol of the
    // standard ids.
    int pw = 0, ph = 0;
    std::vector<std::uint32_t> pic;
    // A picture of its own counts only up to 24 pixels wide and with 4 pixels of height to spare:
    // a 30-pixel button takes one up to 26 high. A larger one is passed over, and a standard id
    // then gets its built-in symbol.
    bool own_pic = find_bitmap_pixels(w->inst, MAKEINTRESOURCE(w->id + 1000), pw, ph, pic) && pw <= 24 &&
                   ph <= r.bottom - 4;
    bool glyph = own_pic || w->id == IDOK || w->id == IDCANCEL || (w->id >= IDABORT && w->id <= IDNO) ||
                 w->id == IDHELP;
    // Symbol width plus a gap of 4: a 20-pixel picture takes 24, a built-in symbol 20. Without a
    // label the gap is dropped again, so that the symbol alone sits in the centre.
    int gw = glyph ? (own_pic ? pw : 16) + 4 : 0;
    if (label.empty() && gw) gw -= 4;
    int total = tw + gw;
    // Symbol and text are centred as one block. In a client width of 80 with a 30-pixel text and a
    // built-in symbol, total is 50, the symbol starts at 15 and the text at 35. While pushed,
    // everything moves one pixel right and down.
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
    // One pixel wider than measured, so that the last letter is not cut at the edge.
    RECT tr{x + gw, y, x + gw + tw + 1, y + th};
    draw_text_state(dc, label.c_str(), tr, DT_LEFT | DT_SINGLELINE, enabled);
    if (d->focused) {
        RECT fr{tr.left - 2, tr.top - 1, tr.right + 1, tr.bottom + 1};
        DrawFocusRect(dc, &fr);
    }
    // Restored only here, because measuring and drawing above both depend on the button's font
    // being selected.
    SelectObject(dc, oldf);
}

// BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_USERBUTTON.
static void paint_push_button(Window* w, HDC dc, RECT r, ButtonData* d, bool enabled) {
    // The order of the cases below matters. Without BBS_BITMAP a retained picture that still fits
    // replaces the whole button, so no pushed, focused or default look is drawn over it.
    bool def = button_kind(w->style) == BS_DEFPUSHBUTTON;
    // A picture the program paints itself.
    if (!(w->style & BBS_BITMAP) && paint_retained(dc, r, d)) return;
    // BBS_BITMAP has a meaning only for the Borland classes; a plain button with that bit set goes
    // on to the ordinary face.
    if (d->borland && (w->style & BBS_BITMAP)) return paint_picture_button(w, dc, r, d, enabled);
    if (d->borland) return paint_borland_push_button(w, dc, r, d, enabled, def);
    draw_button_face(dc, r, d->pushed, def, d->focused, enabled, w->text.c_str(), d->font, false);
}

// BS_GROUPBOX: only the frame and the title; the group's controls show through. The control font is
// selected.
static void paint_group_box(Window* w, HDC dc, RECT r, HBRUSH bg, bool enabled) {
    const std::string& text = w->text;
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The frame starts at half the text height, so that its top line runs through the middle of
    // the title: at y = 8 for a 16-pixel font.
    int ty = tm.tmHeight / 2;
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    RECT fr{0, ty, r.right, r.bottom};
    FrameRect(dc, &fr, frame);
    if (!text.empty()) {
        RECT calc{0, 0, 1000, 100};
        DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        // calc starts at 0, so calc.right is the text width. A 40-pixel title clears x = 8 to 52
        // and is written from 10, which leaves 2 pixels free on each side.
        RECT tr{8, 0, 8 + calc.right + 4, tm.tmHeight};
        // Wipes the piece of frame behind the title, so it must come after FrameRect and before
        // the text. Without a brush the line runs on behind the letters.
        if (bg) FillRect(dc, &tr, bg);
        SetBkMode(dc, TRANSPARENT);
        tr.left += 2;
        draw_text_state(dc, text.c_str(), tr, DT_LEFT | DT_SINGLELINE, enabled);
    }
}

// Where the box or diamond of a check box or radio button lies, and the colour of its mark.
struct MarkBox {
    int box = 13;
    int bx = 0, by = 0;
    COLORREF markc = 0;
};

static MarkBox mark_box(Window* w, RECT r, bool enabled) {
    MarkBox m;
    // BS_LEFTTEXT puts the text on the left and the box against the right edge. paint_mark_label
    // tests the same bit, and the two must agree.
    m.bx = (w->style & BS_LEFTTEXT) ? r.right - m.box : 0;
    // Centres the box: in a client height of 20 it starts at (20 - 13) / 2 = 3.
    m.by = (r.bottom - m.box) / 2;
    COLORREF black = RGB(0, 0, 0);
    m.markc = enabled ? black : GetSysColor(COLOR_GRAYTEXT);
    return m;
}

// The caption beside the box, and the focus frame around it.
static void paint_mark_label(Window* w, HDC dc, RECT r, ButtonData* d, int box, bool enabled) {
    const std::string& text = w->text;
    SetBkMode(dc, TRANSPARENT);
    // With the 13-pixel box on the left the text starts at 18; with the box on the right it ends 4
    // pixels before it.
    RECT tr = (w->style & BS_LEFTTEXT) ? RECT{0, 0, r.right - box - 4, r.bottom}
                                       : RECT{box + 5, 0, r.right, r.bottom};
    UINT fmt = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    draw_text_state(dc, text.c_str(), tr, fmt, enabled);
    if (d->focused && !text.empty()) {
        // Measuring gives the size of the text but not its centred position, so the frame works
        // out the centring again: a 16-pixel text in a height of 20 gets a frame from y = 1 to 19.
        // A button without text shows no frame.
        RECT calc = tr;
        DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        int h = calc.bottom - calc.top;
        RECT fr{tr.left - 1, (r.bottom - h) / 2 - 1, tr.left + (calc.right - calc.left) + 2,
                (r.bottom - h) / 2 + h + 1};
        DrawFocusRect(dc, &fr);
    }
}

// BS_RADIOBUTTON, BS_AUTORADIOBUTTON: a round box with a dot, or the Borland diamond.
static void paint_radio_button(Window* w, HDC dc, RECT r, ButtonData* d, bool enabled) {
    MarkBox m = mark_box(w, r, enabled);
    int box = m.box, bx = m.bx, by = m.by;
    COLORREF markc = m.markc;
    if (d->borland) {
        // Diamond with a recessed edge; a filled diamond when checked.
        int c = box / 2;
        // With box = 13, c is 6. Each step widens the upper half downwards and the lower half
        // upwards until both reach row by + 6. White is put last and so wins at the left and right
        // corners.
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
            // i runs from 0 to 3, so the rows grow from 1 to 7 pixels wide, from by + 3 down and
            // from by + 9 up, and meet at by + 6. This leaves the edge around them free.
            for (int i = 0; i <= c - 3; ++i) {
                for (int x = bx + c - i; x <= bx + c + i; ++x) {
                    put(dc, x, by + 3 + i, enabled ? RGB(0, 0, 160) : markc);
                    put(dc, x, by + box - 4 - i, enabled ? RGB(0, 0, 160) : markc);
                }
            }
        }
    } else {
        static const char* shape[12] = {"....####....", "..##....##..", ".#........#.", ".#........#.",
                                        "#..........#", "#..........#", "#..........#", "#..........#",
                                        ".#........#.", ".#........#.", "..##....##..", "....####...."};
        HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
        // White covers columns and rows 2 to 9 only, a square that stays within the ring, so no
        // corner sticks out on the parent's colour.
        RECT inner{bx + 2, by + 2, bx + 10, by + 10};
        FillRect(dc, &inner, white);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (shape[y][x] == '#') put(dc, bx + x, by + y, markc);
        if (d->check & 1) {
            // Two crossed rectangles, 4 by 6 and 6 by 4, make a 6 by 6 dot with its corners
            // missing, which looks round.
            RECT dot{bx + 4, by + 3, bx + 8, by + 9};
            RECT dot2{bx + 3, by + 4, bx + 9, by + 8};
            HBRUSH mb = CreateSolidBrush(markc);
            FillRect(dc, &dot, mb);
            FillRect(dc, &dot2, mb);
            DeleteObject(mb);
        }
    }
    paint_mark_label(w, dc, r, d, box, enabled);
}

// BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE: a square with a cross (grey when
// indeterminate), or the Borland recessed square with a green check mark.
static void paint_check_box(Window* w, HDC dc, RECT r, ButtonData* d, bool enabled) {
    MarkBox m = mark_box(w, r, enabled);
    int box = m.box, bx = m.bx, by = m.by;
    COLORREF markc = m.markc;
    RECT b{bx, by, bx + box, by + box};
    if (d->borland) {
        // Recessed square with a check mark.
        FillRect(dc, &b, (HBRUSH)GetStockObject(WHITE_BRUSH));
        // Grey on the outer top and left edge, black one pixel further in: this makes the square
        // look sunken. Both go over the white fill and must follow it.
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
            // With box = 13, i runs from 2 to 10, so the cross keeps one white pixel between
            // itself and the frame.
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
    paint_mark_label(w, dc, r, d, box, enabled);
}

static void paint_button(Window* w, HDC dc) {
    ButtonData* d = bdata(w);
    RECT r;
    GetClientRect(w->h, &r);
    // Worked out once and handed to every painter, so that the face, the symbol and the text agree
    // within one paint.
    bool enabled = looks_enabled(w);
    int kind = button_kind(w->style);
    if (kind == BS_OWNERDRAW || (d->borland && (w->style & BBS_OWNERDRAW)))
        return paint_owner_drawn(w, dc, r, d, enabled);
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON)
        return paint_push_button(w, dc, r, d, enabled);
    // Group boxes, check boxes and radio buttons: on the parent's control colour, in the control font.
    HBRUSH bg = nullptr;
    // Asked before any drawing, so that the parent can set up dc and supply a background brush; bg
    // stays null when it supplies none.
    send_ctlcolor(w, dc, CTLCOLOR_BTN, &bg);
    // The group box and the labels measure and draw with whatever font dc holds, so it has to be
    // selected before they run.
    HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
    if (kind == BS_GROUPBOX) {
        paint_group_box(w, dc, r, bg, enabled);
    } else {
        // WM_ERASEBKGND draws nothing, so the background is filled here. A group box leaves this
        // out, since the fill would cover the controls inside it.
        if (bg) FillRect(dc, &r, bg);
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
            paint_radio_button(w, dc, r, d, enabled);
        else
            paint_check_box(w, dc, r, d, enabled);
    }
    SelectObject(dc, oldf);
}

// Paints at once instead of waiting for the message loop, so a press or a new mark is on the
// screen before the parent's handler runs.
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
    // Among children A, B, C and D, with WS_GROUP on A and D, a click on C walks back to A and
    // forward to D, and the loop covers A, B and C. Without any WS_GROUP the group is all the
    // children.
    auto first = it;
    while (first != kids.begin() && !(win(*first) && (win(*first)->style & WS_GROUP)))
        --first;
    // Starts after w, so that a WS_GROUP on w itself opens its group and does not end it.
    auto last = it + 1;
    while (last != kids.end() && !(win(*last) && (win(*last)->style & WS_GROUP)))
        ++last;
    for (auto k = first; k != last; ++k) {
        Window* o = win(*k);
        if (!o || o == w) continue;
        int kind = button_kind(o->style);
        // The class name is tested because other controls can carry the same low style bits, and
        // their ctl is no ButtonData; the casts below rely on this test.
        if ((kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) && o->ctl &&
            (o->cls->upper == "BUTTON" || o->cls->upper == "BORRADIO")) {
            // Only automatic radio buttons are cleared; a plain BS_RADIOBUTTON in the group is
            // left for the program to set.
            if (kind == BS_AUTORADIOBUTTON && static_cast<ButtonData*>(o->ctl.get())->check) {
                static_cast<ButtonData*>(o->ctl.get())->check = 0;
                redraw(o);
            }
        }
    }
    // Set after the others are cleared, so that two marks are never shown at the same time.
    bdata(w)->check = 1;
    redraw(w);
}

// The automatic kinds change their mark here. The others only notify, and the program sets their
// mark with BM_SETCHECK.
static void click(Window* w) {
    int kind = button_kind(w->style);
    ButtonData* d = bdata(w);
    if (kind == BS_AUTOCHECKBOX) {
        d->check = d->check ? 0 : 1;
        redraw(w);
    } else if (kind == BS_AUTO3STATE) {
        // Runs 0, 1, 2 and back to 0: clear, checked, indeterminate.
        d->check = (d->check + 1) % 3;
        redraw(w);
    } else if (kind == BS_AUTORADIOBUTTON) {
        check_in_group(w);
    }
    HWND h = w->h;
    // Comes last, so the parent reads the new mark with BM_GETCHECK. Its handler may destroy this
    // button, so neither w nor d may be used after this call.
    notify_parent(w, BN_CLICKED);
    (void)h;
}

static LRESULT button_proc_impl(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool borland, int forced_kind) {
    Window* w = win(h);
    if (!w) return 0;
    // The first message to arrive creates the state, whichever it is, so each case below can count
    // on d.
    if (!w->ctl) {
        auto d = std::make_unique<ButtonData>();
        d->borland = borland;
        w->ctl = std::move(d);
        // The class's own kind replaces only a style that names no radio or check kind. A BorRadio
        // created with style bits 0 becomes BS_AUTORADIOBUTTON, while one that asks for
        // BS_RADIOBUTTON keeps it. The upper style bits stay.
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
    // Tells the dialog code how to treat the button: which one takes the default border, and which
    // are radio buttons for the arrow keys.
    case WM_GETDLGCODE:
        if (kind == BS_GROUPBOX) return DLGC_STATIC;
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW || kind == BS_USERBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_SETFONT:
        // The font is only borrowed: whoever sent it must keep it alive while the button uses it,
        // and deletes it afterwards.
        d->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp)) redraw(w);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETTEXT:
        DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Claims the background as erased without drawing, which avoids a flash before the painters
    // draw their own.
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
        // Losing the focus in mid-press drops the press without a click. The flags are cleared
        // before the capture is released, so a later mouse up finds nothing to finish.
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
        // These kinds report a double click and start no new press. For the rest the second press
        // counts as an ordinary one, so quick clicking on a push button or check box loses no
        // click.
        if (msg == WM_LBUTTONDBLCLK && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
                                        kind == BS_USERBUTTON || kind == BS_OWNERDRAW)) {
            notify_parent(w, BN_DOUBLECLICKED);
            return 0;
        }
        // With the capture, the mouse up arrives here even when the pointer has left the button;
        // otherwise the button could stay pressed.
        SetCapture(h);
        d->tracking = true;
        if (GetFocus() != h) SetFocus(h);
        // SetFocus runs handlers of other windows, which may destroy this one. The window is
        // looked up again before w or d is touched.
        w = win(h);
        if (!w) return 0;
        d->pushed = true;
        redraw(w);
        return 0;
    case WM_MOUSEMOVE:
        if (d->tracking) {
            RECT r;
            GetClientRect(h, &r);
            // Captured moves can lie left of or above the button. The casts keep the sign: -5
            // arrives as 65531 and has to become -5 again.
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
            // Kept because the flag is cleared first: the button is drawn released before click
            // runs a handler that may take long or open a dialog. Letting go outside finds false
            // and sends nothing.
            bool was = d->pushed;
            d->pushed = false;
            redraw(w);
            if (was) click(w);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) {
            if (HWND dlg = (w->style & WS_CHILD) ? dialog_of(win(w->parent)) : nullptr) dlg_escape(dlg);
            return 0;
        }
        // The test of pushed skips the repeated key downs of a held space bar.
        if (wp == VK_SPACE && kind != BS_GROUPBOX && !d->pushed) {
            d->pushed = true;
            redraw(w);
        }
        return 0;
    case WM_KEYUP:
        // The click comes on release, and only if the press began here: a space bar pressed in
        // another window and let go in this one does nothing.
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
        // Only the three-state kinds can hold 2; for any other kind it is stored as checked.
        if (kind != BS_3STATE && kind != BS_AUTO3STATE && d->check == 2) d->check = 1;
        redraw(w);
        return 0;
    // The mark sits in the two low bits below the two flags: checked, pushed and focused together
    // give 1 + 4 + 8 = 13.
    case BM_GETSTATE: return d->check | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        // Changes the look only; no BN_CLICKED is sent and no mark changes.
        d->pushed = wp != 0;
        redraw(w);
        return 0;
    case BM_SETSTYLE:
        // Replaces the kind in the low four bits and keeps the rest, such as BS_LEFTTEXT and
        // WS_GROUP. The kind read above is still the old one; the new one counts from the next
        // message, and for the redraw here.
        w->style = (w->style & ~0x0FUL) | (static_cast<DWORD>(wp) & 0x0F);
        if (LOWORD(lp)) redraw(w);
        return 0;
    case WM_NCHITTEST:
        // Lets the mouse through to the controls that lie inside the group box.
        if (kind == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT button_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, false, -1);
}
// Passes -1 like the plain button, so the window keeps the kind its style names; only the look
// differs.
LRESULT borbtn_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, true, -1);
}
LRESULT borradio_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, true, BS_AUTORADIOBUTTON);
}
LRESULT borcheck_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return button_proc_impl(h, m, wp, lp, true, BS_AUTOCHECKBOX);
}

} // namespace kv::user
