// The Win 3.x non-client area: frame, caption, system and minimise boxes, and hit-testing.
#include "gdi/dc.h"
#include "user/user_internal.h"
#include <algorithm>

namespace kv::user {

// Paints the parts of a window outside its client area and tells which of them a screen point
// falls on. draw_nonclient and def_nc_hittest both take their measures from frame_of but work out
// the caption boxes separately, so a change to the layout in one has to be made in the other. The
// nc_dirty flag marks a frame that needs repainting; invalidate_nc sets it, and send_nc_paint or a
// completed draw_nonclient clears it.
void invalidate_nc(Window* w) {
    if (w) w->nc_dirty = true;
}

static HBRUSH sysbrush(int i) {
    return GetSysColorBrush(i);
}

static void draw_caption_button(HDC dc, RECT r, int kind) {
    // kind 0: minimise (down triangle), 1: maximise (up triangle), 2: restore (both)
    fill(dc, r.left, r.top, r.right, r.bottom, sysbrush(COLOR_BTNFACE));
    HBRUSH hi = sysbrush(COLOR_BTNHIGHLIGHT), sh = sysbrush(COLOR_BTNSHADOW);
    fill(dc, r.left, r.top, r.right - 1, r.top + 1, hi);
    fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, hi);
    fill(dc, r.left, r.bottom - 1, r.right, r.bottom, sh);
    fill(dc, r.right - 1, r.top, r.right, r.bottom, sh);
    // A second shadow line inside the first makes the lower right edge two pixels thick, against
    // one pixel of highlight.
    fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, sh);
    fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, sh);
    int cx = (r.left + r.right) / 2 - 1, cy = (r.top + r.bottom) / 2;
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    if (kind == 2) {
        // Restore: an up triangle over a down triangle.
        for (int i = 0; i < 4; ++i) {
            fill(dc, cx - i, cy - 5 + i, cx + 1 + i, cy - 4 + i, black);
            fill(dc, cx - 3 + i, cy + 1 + i, cx + 4 - i, cy + 2 + i, black);
        }
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // The rows are 7, 5, 3 and 1 pixels wide as i grows. Minimise steps downwards from the
        // widest row, maximise steps upwards, so one loop draws both directions.
        int y = kind == 0 ? cy - 2 + i : cy + 1 - i;
        fill(dc, cx - 3 + i, y, cx + 4 - i, y + 1, black);
    }
}

// A frame of `border` pixels in `band` between two lines of the frame colour.
static void frame_band(HDC dc, int ww, int wh, int border, HBRUSH frame, HBRUSH band) {
    RECT o{0, 0, ww, wh};
    FrameRect(dc, &o, frame);
    fill(dc, 1, 1, ww - 1, border, band);
    fill(dc, 1, wh - border, ww - 1, wh - 1, band);
    fill(dc, 1, 1, border, wh - 1, band);
    fill(dc, ww - border, 1, ww - 1, wh - 1, band);
    // The inner line has to come after the bands, which also cover its pixels. With a border of 4,
    // pixel 0 is frame, 1 and 2 are band and 3 is frame again.
    RECT in{border - 1, border - 1, ww - border + 1, wh - border + 1};
    FrameRect(dc, &in, frame);
}

void draw_nonclient(Window* w) {
    if (!w) return;
    Frame f = frame_of(*w);
    POINT origin;
    RECT clip;
    // The last argument asks for the whole window, not just its client area. Leaving here keeps
    // nc_dirty set, so the frame still counts as unpainted.
    if (!surface_geometry(w, origin, clip, true)) return;
    int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
    if (f.border == 0 && f.caption == 0 && f.menu == 0) return;
    // The DC draws on the top-level window's surface, but the origin makes (0, 0) this window's
    // own corner, so the coordinates below are window-relative. It must reach release_dc at the
    // end.
    HDC dc = kv::gdi::create_window_dc(kv::display::backend().surface(toplevel_of(w)->disp), origin, clip);
    HBRUSH frame = sysbrush(COLOR_WINDOWFRAME);
    bool active = w->active_caption;
    if (f.border == 1) {
        RECT o1{0, 0, ww, wh};
        FrameRect(dc, &o1, frame);
    } else if (f.border == kDlgFrame) {
        frame_band(dc, ww, wh, f.border, frame, sysbrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    } else if (f.border == kThickFrame) {
        frame_band(dc, ww, wh, f.border, frame, sysbrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        // Corner marks of the sizing frame.
        int m = kCaption;
        // Each mark lies just outside the corner zone that def_nc_hittest uses, which also reaches
        // kCaption pixels along the edges.
        fill(dc, m, 0, m + 1, f.border, frame);
        fill(dc, ww - m - 1, 0, ww - m, f.border, frame);
        fill(dc, m, wh - f.border, m + 1, wh, frame);
        fill(dc, ww - m - 1, wh - f.border, ww - m, wh, frame);
        fill(dc, 0, m, f.border, m + 1, frame);
        fill(dc, 0, wh - m - 1, f.border, wh - m, frame);
        fill(dc, ww - f.border, m, ww, m + 1, frame);
        fill(dc, ww - f.border, wh - m - 1, ww, wh - m, frame);
    }
    int inner = f.border == 1 ? 1 : f.border;
    if (f.caption) {
        int top = f.border == 1 ? 1 : f.border;
        RECT cap{inner, top, ww - inner, top + f.caption};
        FillRect(dc, &cap, sysbrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        fill(dc, inner, cap.bottom, ww - inner, cap.bottom + 1, frame);
        // What is left for the title: each box drawn below moves one of these edges inwards.
        int left = cap.left, right = cap.right;
        if (w->style & WS_SYSMENU) {
            int s = f.caption;
            RECT box{cap.left, cap.top, cap.left + s, cap.bottom};
            FillRect(dc, &box, sysbrush(COLOR_BTNFACE));
            fill(dc, box.right, cap.top, box.right + 1, cap.bottom, frame);
            // The system menu bar: a white bar with a black outline and shadow.
            int bw = s - 6, by = cap.top + s / 2 - 2;
            HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
            fill(dc, box.left + 3, by, box.left + 3 + bw, by + 4, black);
            fill(dc, box.left + 4, by + 1, box.left + 2 + bw, by + 3, (HBRUSH)GetStockObject(WHITE_BRUSH));
            fill(dc, box.left + 4, by + 4, box.left + 4 + bw, by + 5, sysbrush(COLOR_BTNSHADOW));
            // Inverting comes last so that the finished box, bar included, shows as pressed.
            if (w->sysbox_down) InvertRect(dc, &box);
            left = box.right + 1;
        }
        if (w->style & WS_MAXIMIZEBOX) {
            // Boxes are placed from the right, each taking the caption height plus one separator
            // pixel. With height 18 and right at 300, maximise covers 282 to 299, the line is at
            // 281, and minimise covers 263 to 280.
            RECT b{right - f.caption, cap.top, right, cap.bottom};
            fill(dc, b.left - 1, cap.top, b.left, cap.bottom, frame);
            draw_caption_button(dc, b, (w->style & WS_MAXIMIZE) ? 2 : 1);
            right = b.left - 1;
        }
        if (w->style & WS_MINIMIZEBOX) {
            RECT b{right - f.caption, cap.top, right, cap.bottom};
            fill(dc, b.left - 1, cap.top, b.left, cap.bottom, frame);
            draw_caption_button(dc, b, 0);
            right = b.left - 1;
        }
        HGDIOBJ oldf = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT tr{left + 2, cap.top, right - 2, cap.bottom};
        DrawText(dc, w->text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, oldf);
    }
    if (f.menu) {
        RECT bar{inner, f.top - f.menu, ww - inner, f.top};
        draw_menu_bar(w, dc, bar);
    }
    kv::gdi::release_dc(dc);
    w->nc_dirty = false;
    kv::display::backend().invalidate(toplevel_of(w)->disp);
}

void send_nc_paint(Window* w) {
    // A hidden window keeps nc_dirty, so its frame can still be painted once it is visible.
    if (!w || !is_visible_chain(w)) return;
    Frame f = frame_of(*w);
    if (f.border == 0 && f.caption == 0 && f.menu == 0) {
        w->nc_dirty = false;
        return;
    }
    send(w->h, WM_NCPAINT, 0, 0);
    // Cleared whatever the handler did, so a window that ignores WM_NCPAINT is not asked again
    // until its frame is next marked dirty.
    w->nc_dirty = false;
}

LRESULT def_nc_hittest(Window* w, POINT screen) {
    POINT o = window_origin_screen(*w);
    int x = screen.x - o.x, y = screen.y - o.y;
    int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
    if (x < 0 || y < 0 || x >= ww || y >= wh) return HTNOWHERE;
    RECT c = client_in_window(*w);
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
    Frame f = frame_of(*w);
    if (f.border == kThickFrame &&
        (x < f.border || y < f.border || x >= ww - f.border || y >= wh - f.border)) {
        // Corners are longer than the border is thick: a point on the left border at y = kCaption
        // - 1 is still HTTOPLEFT, while y = kCaption gives HTLEFT. They must be tested before the
        // plain edges.
        bool l = x < kCaption, r = x >= ww - kCaption, t = y < kCaption, b = y >= wh - kCaption;
        if (t && l) return HTTOPLEFT;
        if (t && r) return HTTOPRIGHT;
        if (b && l) return HTBOTTOMLEFT;
        if (b && r) return HTBOTTOMRIGHT;
        if (x < f.border) return HTLEFT;
        if (x >= ww - f.border) return HTRIGHT;
        if (y < f.border) return HTTOP;
        return HTBOTTOM;
    }
    if (f.caption) {
        int top = f.border == 1 ? 1 : f.border;
        int inner = top;
        if (y >= top && y < top + f.caption) {
            // There is no lower limit on x, so with a non-sizing frame the border pixels left of
            // the box count as the system menu too.
            if ((w->style & WS_SYSMENU) && x < inner + f.caption) return HTSYSMENU;
            int right = ww - inner;
            if (w->style & WS_MAXIMIZEBOX) {
                if (x >= right - f.caption) return HTMAXBUTTON;
                // Skips the maximise box and its separator, as the drawing does; a point on the
                // separator itself ends up as HTCAPTION.
                right -= f.caption + 1;
            }
            if (w->style & WS_MINIMIZEBOX) {
                if (x >= right - f.caption && x < right) return HTMINBUTTON;
            }
            return HTCAPTION;
        }
    }
    if (f.menu && y >= f.top - f.menu && y < f.top) return HTMENU;
    return HTBORDER;
}

} // namespace kv::user
