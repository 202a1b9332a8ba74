// What the built-in controls share: fonts and text measuring, control colours, the 3-D button face and
// small drawing helpers, and the registration of the built-in classes.
#include "user/user_internal.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv::user {

namespace {
// Memory DC shared by measure_text and font_height, created by whichever runs first and then kept.
// Both put the previous font back, so a caller's font doesn't stay selected in it.
HDC g_measure_dc = nullptr;
} // namespace

HBRUSH face_brush() {
    return GetSysColorBrush(COLOR_BTNFACE);
}

// Asks the window itself through WM_GETFONT. A null result can be passed on to the measuring and
// drawing helpers, which then use the system font.
HFONT control_font(Window* w) {
    if (!w) return nullptr;
    return reinterpret_cast<HFONT>(send(w->h, WM_GETFONT, 0, 0));
}

SIZE measure_text(HFONT font, const char* s, int n) {
    if (!g_measure_dc) g_measure_dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(g_measure_dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE sz{0, 0};
    GetTextExtentPoint(g_measure_dc, s, n, &sz);
    // An empty string has no extent, so the height comes from the font and an empty line still
    // takes up a full row.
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

// The low four bits of the style hold the button type; the rest are separate flags. For example,
// 0x50010001 gives 1, BS_DEFPUSHBUTTON.
int button_kind(DWORD style) {
    return static_cast<int>(style & 0x0F);
}

bool is_push_button(Window* w) {
    if (!w) return false;
    if (w->cls->upper != "BUTTON" && w->cls->upper != "BORBTN") return false;
    int k = button_kind(w->style);
    // Owner-drawn buttons count only for the plain BUTTON class, not for BORBTN.
    return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || (k == BS_OWNERDRAW && w->cls->upper == "BUTTON");
}

// A child's parent gets the first chance to set colours in the DC and return a brush. Without a
// parent, or when it returns null, DefWindowProc supplies the brush. The low word of the message's
// LPARAM carries the control's slot, the high word its type.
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

// The right and bottom edges are exclusive, so a one-pixel row runs from t to t + 1.
void fill(HDC dc, int l, int t, int r, int b, HBRUSH br) {
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
}

void draw_text_state(HDC dc, const char* text, RECT r, UINT fmt, bool enabled) {
    if (enabled) {
        DrawText(dc, text, -1, &r, fmt);
        return;
    }
    // Disabled: the Win 3.x embossed grey text.
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT r1 = r;
    OffsetRect(&r1, 1, 1);
    // Both passes need a transparent background, or the grey text's background would wipe out the
    // highlight copy drawn one pixel down and right.
    int mode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text, -1, &r1, fmt);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, -1, &r, fmt);
    SetTextColor(dc, old);
    SetBkMode(dc, mode);
}

void put(HDC dc, int x, int y, COLORREF c) {
    SetPixel(dc, x, y, c);
}

void thick_line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c, int w) {
    // Bresenham's line with dy kept negative, so one error term serves every direction. From (0,0)
    // to (2,1), err starts at 1 and the points are (0,0), (1,1), (2,1). Each point is a w by w
    // block growing right and down from it, so the line is not centred on its path.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < w; ++j)
                put(dc, x0 + i, y0 + j, c);
        // Tested after drawing, so the end point is included and a line of zero length still gives
        // one block.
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

// Paints from the outside in: frame, optional default ring, face, bevel, then text and focus
// rectangle. The rectangle "in" tracks what is left inside the frame. A null text stops after the
// bevel, leaving the caller to draw the content.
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
    // The second ring costs one more pixel on each side: for a button 80 wide, the inside shrinks
    // from 1..79 to 2..78.
    if (is_default) {
        FrameRect(dc, &in, black);
        InflateRect(&in, -1, -1);
    }
    FillRect(dc, &in, face_brush());
    int bevel = borland ? 2 : (pushed ? 1 : 2);
    // A pushed button gets shadow only along its top and left edges, so it looks sunken.
    if (pushed) {
        fill(dc, in.left, in.top, in.right, in.top + 1, sh);
        fill(dc, in.left, in.top, in.left + 1, in.bottom, sh);
    } else {
        for (int i = 0; i < bevel; ++i) {
            // The highlight strips stop one pixel short of the far corners, which leaves the
            // top-right and bottom-left pixels of each ring to the shadow strips.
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
    // The label moves with the press, and the focus rectangle follows because it is worked out
    // from tr.
    if (pushed) OffsetRect(&tr, 1, 1);
    draw_text_state(dc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (focused) {
        RECT calc = tr;
        DrawText(dc, text, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        int w = calc.right - calc.left, h = calc.bottom - calc.top;
        // DT_CALCRECT measures without drawing; the size is then centred by hand to match the
        // centred label. With tr from 0 to 100 and text 40 wide, the text spans 30..70 and the
        // rectangle 28..72, two pixels clear on each side and one above and below.
        RECT fr{(tr.left + tr.right - w) / 2 - 2, (tr.top + tr.bottom - h) / 2 - 1, 0, 0};
        fr.right = fr.left + w + 4;
        fr.bottom = fr.top + h + 2;
        DrawFocusRect(dc, &fr);
    }
    SelectObject(dc, oldf);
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
    // The flag is set after registration because WNDCLASS has no field for it; it makes
    // UnregisterClass refuse the class. Names are compared in upper case, as "BorBtn" is stored as
    // "BORBTN".
    for (auto& c : state().classes)
        if (c->upper == upper_ansi(name)) c->builtin = true;
}

void register_builtin_classes() {
    reg("BUTTON", button_proc, CS_DBLCLKS, nullptr, 0);
    reg("STATIC", static_proc, 0, nullptr, 0);
    reg("EDIT", edit_proc, CS_DBLCLKS, nullptr, 0, IDC_IBEAM);
    reg("LISTBOX", listbox_proc, CS_DBLCLKS, nullptr, 0);
    // A class background may be a system colour index plus one instead of a real brush; the added
    // one keeps index 0 distinct from a null brush. DLGWINDOWEXTRA reserves the per-window bytes a
    // dialog needs.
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
