// The gauge control. Each gauge keeps a state block whose address lies in its window extra data.
#include "shell/gauge.h"
#include "win/gdi.h"
#include "win/user.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Draws a progress bar with a centred percentage and keeps its settings per window. Registering
// the class also picks the default colours, which WM_CREATE copies into a fresh state block. The
// window procedure fetches that block for each message: setters change it, getters read it, and
// painting turns it into two rectangles. WM_DESTROY frees the block, so it lives exactly as long
// as the window can use it.
struct GaugeState {
    WORD range;
    WORD position;
    short orientation;
    short width_3d;
    short bezel;
    HFONT font; // 0: the system font
    COLORREF bar;
    COLORREF background;
};

static bool registered = false;
static COLORREF default_bar = RGB(0, 0, 255), default_background = RGB(255, 255, 255);

// A repeated call succeeds at once, but only while the system still knows the class; otherwise it
// registers anew. The flag is set last, so a failure part way is not taken for success next time.
bool register_gauge_class(HINSTANCE instance) {
    WNDCLASS wc = {};
    if (registered && GetClassInfo(instance, GAUGE_CLASS, &wc)) return true;
    // GetClassInfo may have filled the structure, so it is cleared again before use.
    wc = WNDCLASS{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GAUGEWNDPROC;
    wc.cbWndExtra = sizeof(GaugeState*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(std::uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = GAUGE_CLASS;
    if (!RegisterClass(&wc)) return false;
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (!ic) {
        // The class is withdrawn so that a failed call leaves nothing registered.
        UnregisterClass(GAUGE_CLASS, instance);
        return false;
    }
    // One bit on one plane means a monochrome display, where the bar becomes white on black.
    if (GetDeviceCaps(ic, BITSPIXEL) == 1 && GetDeviceCaps(ic, PLANES) == 1) {
        default_bar = RGB(255, 255, 255);
        default_background = RGB(0, 0, 0);
    } else {
        default_bar = RGB(0, 0, 255);
        default_background = RGB(255, 255, 255);
    }
    DeleteDC(ic);
    registered = true;
    return true;
}

// The extra bytes start as zero, so this gives null for messages that arrive before WM_CREATE has
// stored the block.
static GaugeState* state_of(HWND hwnd) {
    return (GaugeState*)GetWindowLong(hwnd, 0);
}

// The background is not erased because paint covers the whole client area itself, which avoids
// flicker. UpdateWindow paints at once, before the message that changed the gauge returns.
static void repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// Relative luminance of a colour (sRGB), for the contrast of the percentage over the bar.
static double luminance(COLORREF c) {
    auto lin = [](int v) {
        double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
}

// The ratio runs from 1 for equal colours to 21 for black against white: 1.05 / 0.05.
static double contrast(COLORREF a, COLORREF b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The percentage over the bar takes the background colour, unless that is hard to read on the bar
// (grey on red): then black or white, whichever stands out more.
static COLORREF text_on_bar(const GaugeState* g) {
    if (contrast(g->background, g->bar) >= 3.0) return g->background;
    return contrast(RGB(0, 0, 0), g->bar) >= contrast(RGB(255, 255, 255), g->bar) ? RGB(0, 0, 0)
                                                                                    : RGB(255, 255, 255);
}

// The interior is split where the bar ends, and the same text is drawn once into each part with
// its own colours. The digits therefore change colour exactly at the bar's edge.
static void paint(HWND hwnd, GaugeState* g) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HGDIOBJ old_font = SelectObject(dc, g->font ? (HGDIOBJ)g->font : GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, g->bar);
    SetBkColor(dc, g->background);

    RECT r;
    GetClientRect(hwnd, &r);
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    InflateRect(&r, -1, -1);
    int w = r.right - r.left, h = r.bottom - r.top;
    // A range of 0 counts as 1 to avoid dividing by zero, and a position beyond the range is drawn
    // as full. The stored values stay as they were set.
    DWORD range = g->range ? g->range : 1;
    DWORD pos = g->position > range ? range : g->position;
    RECT fill = r, rest = r;
    switch (g->orientation) {
    case 1: { // right to left
        int len = (int)((long long)w * pos / range);
        fill.left = r.right - len;
        rest.right = fill.left;
        break;
    }
    case 2: { // bottom to top
        int len = (int)((long long)h * pos / range);
        fill.top = r.bottom - len;
        rest.bottom = fill.top;
        break;
    }
    case 3: { // top to bottom
        int len = (int)((long long)h * pos / range);
        fill.bottom = r.top + len;
        rest.top = fill.bottom;
        break;
    }
    // Left to right, for 0 (the value after creation) and for values without a case of their own.
    // A width of 198 at position 50 of 100 gives a bar of 99.
    default: {
        int len = (int)((long long)w * pos / range);
        fill.right = r.left + len;
        rest.left = fill.right;
        break;
    }
    }
    char text[16];
    int n = std::snprintf(text, sizeof text, "%3d%%", (int)(100 * pos / range));
    DWORD ext = GetTextExtent(dc, text, n);
    // w and h measure the area inside the frame, so 1 is added to return to client coordinates.
    // Both draws share this origin, or the two halves of the text would not meet.
    int x = (w - (int)LOWORD(ext)) / 2 + 1, y = (h - (int)HIWORD(ext)) / 2 + 1;
    // ETO_OPAQUE fills the rectangle with the background colour, so these two calls paint the
    // bar's areas as well as the text.
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, (UINT)n, nullptr);
    SetTextColor(dc, text_on_bar(g));
    SetBkColor(dc, g->bar);
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &fill, text, (UINT)n, nullptr);
    SelectObject(dc, old_font);
    EndPaint(hwnd, &ps);
}

LRESULT GAUGEWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    GaugeState* g = state_of(hwnd);
    switch (msg) {
    case WM_CREATE: {
        g = (GaugeState*)std::calloc(1, sizeof(GaugeState));
        if (!g) return -1; // no state block: the gauge is not created
        g->range = 100;
        g->width_3d = 2;
        g->bezel = 2;
        g->bar = default_bar;
        g->background = default_background;
        g->font = nullptr;
        SetWindowLong(hwnd, 0, (LONG_PTR)g);
        return 0;
    }
    case WM_DESTROY:
        std::free(g);
        // Clearing the slot sends later messages, such as WM_NCDESTROY, to DefWindowProc instead
        // of to freed memory.
        SetWindowLong(hwnd, 0, 0);
        return 0;
    }
    if (!g) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case GM_SETRANGE:
        g->range = (WORD)wp;
        repaint(hwnd);
        return 0;
    case GM_GETRANGE: return g->range;
    case GM_SETPOSITION:
        g->position = (WORD)wp;
        repaint(hwnd);
        return 0;
    case GM_GETPOSITION: return g->position;
    case GM_SETORIENTATION:
        g->orientation = (short)wp;
        repaint(hwnd);
        return 0;
    case GM_GETORIENTATION: return g->orientation;
    // Setting a colour does not repaint; it shows at the next paint.
    case GM_SETBARCOLOR: g->bar = (COLORREF)lp; return 0;
    case GM_GETBKCOLOR: return g->background;
    case GM_SETBKCOLOR: g->background = (COLORREF)lp; return 0;
    case GM_GETBARCOLOR: return g->bar;
    case GM_SET3DWIDTH:
        g->width_3d = (short)wp;
        repaint(hwnd);
        return 0;
    case GM_GET3DWIDTH: return g->width_3d;
    case GM_SETBEZELWIDTH:
        g->bezel = (short)wp;
        repaint(hwnd);
        return 0;
    case GM_GETBEZELWIDTH: return g->bezel;
    case GM_DELTAPOS:
        // The sum is cut to 16 bits, which lets a delta of -5 work: 50 becomes 45. It also wraps
        // at the top: 65530 plus 10 gives 4.
        g->position = (WORD)(g->position + wp);
        repaint(hwnd);
        return 0;
    case WM_SETFONT:
        g->font = (HFONT)wp;
        if (LOWORD(lp)) repaint(hwnd);
        return 0;
    case WM_GETFONT: return (LRESULT)g->font;
    case WM_PAINT: paint(hwnd, g); return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}
