// "BorShade": the chiselled panels and lines of the Borland look.
#include "user/user_internal.h"
#include <algorithm>

namespace kv::user {

namespace {
// Paints grooves, ridges and group frames from one-pixel highlight and shadow lines, with an
// optional caption. The window procedure creates this data on the first message and keeps the font
// there until painting needs it. The low four style bits choose the shape; higher bits control the
// caption.
struct ShadeData : ControlData {
    HFONT font = nullptr;
};
} // namespace

// The static_cast relies on w->ctl holding nothing but a ShadeData for windows of this class.
LRESULT shade_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    if (!w->ctl) w->ctl = std::make_unique<ShadeData>();
    auto* d = static_cast<ShadeData*>(w->ctl.get());
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Mouse hits pass through to the window beneath, so a panel does not block the controls it
    // surrounds.
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Stores the handle without redrawing or taking ownership.
    case WM_SETFONT: d->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    // Claims the background is erased, so what lies inside a frame or beside a line is left as it
    // was.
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
            // Dark above light looks sunken, and the bumps swap the two. At a height of 10, the
            // shadow takes row 4 and the highlight row 5.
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
            // Drawn after the top and left lines, so the two shared corners take the second
            // colour.
            fill(dc, 0, r.bottom - 1, r.right, r.bottom, b);
            fill(dc, r.right - 1, 0, r.right, r.bottom, b);
            if (!w->text.empty() && (w->style & BSS_CAPTION)) {
                HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                // The opaque text background covers the frame's top line behind the letters,
                // leaving a gap for the caption.
                SetBkMode(dc, OPAQUE);
                SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
                RECT tr{6, 0, r.right - 6, 16};
                // If both alignment bits are set, centre wins over right.
                UINT fmt = DT_SINGLELINE | ((w->style & BSS_CENTER)  ? DT_CENTER
                                            : (w->style & BSS_RIGHT) ? DT_RIGHT
                                                                     : DT_LEFT);
                if (w->style & BSS_NOPREFIX) fmt |= DT_NOPREFIX;
                DrawText(dc, w->text.c_str(), -1, &tr, fmt);
                // The caller's font goes back before the paint ends, so the control's font is not
                // left selected in the device context.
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

} // namespace kv::user
