// Window classes, the window table, creation and destruction, relations, geometry, show/enable,
// focus and activation, and the Win 3.x non-client area (frame, caption, system and minimise boxes).
#include "gdi/dc.h"
#include "user/user_internal.h"
#include <algorithm>
#include <cstring>

namespace kv::user {

namespace {
constexpr int kCaption = 20; // caption bar including its bottom line
constexpr int kDlgFrame = 4;
constexpr int kThickFrame = 4;
} // namespace

State& state() {
    static State s;
    return s;
}

void ensure_init() {
    State& s = state();
    if (s.initialised) return;
    s.initialised = true;
    s.windows.resize(1);
    register_builtin_classes();
}

void init() {
    ensure_init();
}

Window* win(HWND h) {
    std::uint32_t slot = slot_of(h);
    State& s = state();
    if (slot == 0 || slot >= s.windows.size()) return nullptr;
    Window* w = s.windows[slot].get();
    return w;
}

std::string upper_ansi(std::string s) {
    for (auto& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 32);
        else if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
            c = static_cast<char>(u - 32);
    }
    return s;
}

char mnemonic_of(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return upper_ansi(std::string(1, text[i + 1]))[0];
        }
    }
    return 0;
}

// ---- Classes ------------------------------------------------------------------------------------------

static Class* find_class(LPCSTR name) {
    if (!name) return nullptr;
    State& s = state();
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                           : upper_ansi(name);
    for (auto& c : s.classes)
        if (c->upper == key) return c.get();
    return nullptr;
}

} // namespace kv::user

using namespace kv::user;
namespace disp = kv::display;

ATOM RegisterClass(const WNDCLASS* wc) {
    ensure_init();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (find_class(wc->lpszClassName)) return 0;
    auto c = std::make_unique<Class>();
    c->name = IS_INTRESOURCE(wc->lpszClassName) ? "#" + std::to_string((std::uintptr_t)wc->lpszClassName)
                                                : std::string(wc->lpszClassName);
    c->upper = upper_ansi(c->name);
    c->wc = *wc;
    if (wc->lpszMenuName) c->menu_name = resource_key(wc->lpszMenuName);
    c->wc.lpszClassName = nullptr; // the caller's text may not live on
    c->wc.lpszMenuName = nullptr;
    state().classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + state().classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    ensure_init();
    State& s = state();
    Class* c = find_class(className);
    if (!c || c->builtin) return FALSE;
    for (auto& w : s.windows)
        if (w && w->cls == c) return FALSE;
    s.classes.erase(std::find_if(s.classes.begin(), s.classes.end(), [&](auto& p) { return p.get() == c; }));
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
    ensure_init();
    Class* c = find_class(className);
    if (!c) return FALSE;
    if (out) {
        *out = c->wc;
        out->lpszClassName = c->name.c_str();
        out->lpszMenuName = c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    }
    return TRUE;
}

int GetClassName(HWND h, LPSTR buffer, int size) {
    Window* w = win(h);
    if (!w || !buffer || size <= 0) return 0;
    std::strncpy(buffer, w->cls->name.c_str(), size - 1);
    buffer[size - 1] = 0;
    return static_cast<int>(std::strlen(buffer));
}

WORD GetClassWord(HWND h, int offset) {
    Window* w = win(h);
    if (!w) return 0;
    switch (offset) {
    case GCW_STYLE: return static_cast<WORD>(w->cls->wc.style);
    default: return 0;
    }
}

LONG_PTR GetClassLong(HWND h, int offset) {
    Window* w = win(h);
    if (!w) return 0;
    switch (offset) {
    case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->cls->wc.lpfnWndProc);
    case GCW_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(w->cls->wc.hbrBackground);
    case GCW_HCURSOR: return reinterpret_cast<LONG_PTR>(w->cls->wc.hCursor);
    case GCW_HICON: return reinterpret_cast<LONG_PTR>(w->cls->wc.hIcon);
    case GCW_STYLE: return w->cls->wc.style;
    default: return 0;
    }
}

LONG_PTR SetClassLong(HWND h, int offset, LONG_PTR value) {
    Window* w = win(h);
    if (!w) return 0;
    LONG_PTR old = GetClassLong(h, offset);
    switch (offset) {
    case GCL_WNDPROC: w->cls->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCW_HBRBACKGROUND: w->cls->wc.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCW_HCURSOR: w->cls->wc.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCW_HICON: w->cls->wc.hIcon = reinterpret_cast<HICON>(value); break;
    case GCW_STYLE: w->cls->wc.style = static_cast<UINT>(value); break;
    default: return 0;
    }
    return old;
}

// ---- Geometry -----------------------------------------------------------------------------------------

namespace kv::user {

static bool is_child(const Window& w) {
    return (w.style & WS_CHILD) != 0;
}

Frame frame_of(const Window& w) {
    Frame f;
    bool caption = (w.style & WS_CAPTION) == WS_CAPTION;
    if (w.style & WS_THICKFRAME)
        f.border = kThickFrame;
    else if ((w.exstyle & WS_EX_DLGMODALFRAME) || (w.style & WS_CAPTION) == WS_DLGFRAME)
        f.border = kDlgFrame;
    else if (w.style & WS_BORDER)
        f.border = 1;
    f.left = f.right = f.top = f.bottom = f.border;
    if (caption) {
        f.caption = kCaption - 1;
        // A caption under a thick or dialog frame sits inside it; under a plain border it shares the line.
        f.top += kCaption - (f.border == 1 ? 1 : 0);
        if (f.border == 1) f.top = kCaption;
    }
    if (!is_child(w) && w.menu) {
        f.menu = menu_bar_height(const_cast<Window*>(&w));
        f.top += f.menu;
    }
    return f;
}

RECT client_in_window(const Window& w) {
    Frame f = frame_of(w);
    int ww = w.rect.right - w.rect.left, wh = w.rect.bottom - w.rect.top;
    RECT r{f.left, f.top, std::max(f.left, ww - f.right), std::max(f.top, wh - f.bottom)};
    return r;
}

POINT window_origin_screen(const Window& w) {
    if (!is_child(w) || !w.parent) return {w.rect.left, w.rect.top};
    Window* p = win(w.parent);
    if (!p) return {w.rect.left, w.rect.top};
    POINT po = client_origin_screen(*p);
    return {po.x + w.rect.left, po.y + w.rect.top};
}

POINT client_origin_screen(const Window& w) {
    POINT o = window_origin_screen(w);
    RECT c = client_in_window(w);
    return {o.x + c.left, o.y + c.top};
}

Window* toplevel_of(Window* w) {
    while (w && is_child(*w) && w->parent)
        w = win(w->parent);
    return w;
}

bool is_visible_chain(Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!is_child(*w)) return true;
        w = win(w->parent);
    }
    return false;
}

bool is_enabled_chain(Window* w) {
    while (w) {
        if (w->style & WS_DISABLED) return false;
        if (!is_child(*w)) return true;
        w = win(w->parent);
    }
    return false;
}

bool surface_geometry(Window* w, POINT& origin, RECT& clip, bool whole_window) {
    Window* top = toplevel_of(w);
    if (!top || !top->disp) return false;
    POINT tso = window_origin_screen(*top);
    POINT o = whole_window ? window_origin_screen(*w) : client_origin_screen(*w);
    origin = {o.x - tso.x, o.y - tso.y};
    RECT c = whole_window ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}
                          : client_in_window(*w);
    if (!whole_window) OffsetRect(&c, -c.left, -c.top);
    OffsetRect(&c, origin.x, origin.y);
    // Clip by every ancestor's client area.
    Window* p = w;
    while (p && is_child(*p) && p->parent) {
        p = win(p->parent);
        if (!p) break;
        POINT po = client_origin_screen(*p);
        RECT pc = client_in_window(*p);
        RECT pr{po.x - tso.x, po.y - tso.y, po.x - tso.x + (pc.right - pc.left),
                po.y - tso.y + (pc.bottom - pc.top)};
        RECT tmp;
        if (!IntersectRect(&tmp, &c, &pr)) {
            c = {0, 0, 0, 0};
            break;
        }
        c = tmp;
    }
    clip = c;
    return true;
}

// ---- Non-client area ----------------------------------------------------------------------------------

void invalidate_nc(Window* w) {
    if (w) w->nc_dirty = true;
}

static HBRUSH sysbrush(int i) {
    return GetSysColorBrush(i);
}

static void fill(HDC dc, int l, int t, int r, int b, HBRUSH br) {
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
}

static void draw_caption_button(HDC dc, RECT r, int kind) {
    // kind 0: minimise (down triangle), 1: maximise (up triangle)
    fill(dc, r.left, r.top, r.right, r.bottom, sysbrush(COLOR_BTNFACE));
    HBRUSH hi = sysbrush(COLOR_BTNHIGHLIGHT), sh = sysbrush(COLOR_BTNSHADOW);
    fill(dc, r.left, r.top, r.right - 1, r.top + 1, hi);
    fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, hi);
    fill(dc, r.left, r.bottom - 1, r.right, r.bottom, sh);
    fill(dc, r.right - 1, r.top, r.right, r.bottom, sh);
    fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, sh);
    fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, sh);
    int cx = (r.left + r.right) / 2 - 1, cy = (r.top + r.bottom) / 2;
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (int i = 0; i < 4; ++i) {
        int y = kind == 0 ? cy - 2 + i : cy + 1 - i;
        fill(dc, cx - 3 + i, y, cx + 4 - i, y + 1, black);
    }
}

void draw_nonclient(Window* w) {
    if (!w) return;
    Frame f = frame_of(*w);
    POINT origin;
    RECT clip;
    if (!surface_geometry(w, origin, clip, true)) return;
    int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
    if (f.border == 0 && f.caption == 0 && f.menu == 0) return;
    HDC dc = kv::gdi::create_window_dc(kv::display::backend().surface(toplevel_of(w)->disp), origin, clip);
    HBRUSH frame = sysbrush(COLOR_WINDOWFRAME);
    bool active = w->active_caption;
    if (f.border == 1) {
        RECT o1{0, 0, ww, wh};
        FrameRect(dc, &o1, frame);
    } else if (f.border == kDlgFrame) {
        RECT o{0, 0, ww, wh};
        FrameRect(dc, &o, frame);
        HBRUSH b = sysbrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        fill(dc, 1, 1, ww - 1, f.border, b);
        fill(dc, 1, wh - f.border, ww - 1, wh - 1, b);
        fill(dc, 1, 1, f.border, wh - 1, b);
        fill(dc, ww - f.border, 1, ww - 1, wh - 1, b);
        RECT in{f.border - 1, f.border - 1, ww - f.border + 1, wh - f.border + 1};
        FrameRect(dc, &in, frame);
    } else if (f.border == kThickFrame) {
        RECT o{0, 0, ww, wh};
        FrameRect(dc, &o, frame);
        HBRUSH b = sysbrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        fill(dc, 1, 1, ww - 1, f.border, b);
        fill(dc, 1, wh - f.border, ww - 1, wh - 1, b);
        fill(dc, 1, 1, f.border, wh - 1, b);
        fill(dc, ww - f.border, 1, ww - 1, wh - 1, b);
        RECT in{f.border - 1, f.border - 1, ww - f.border + 1, wh - f.border + 1};
        FrameRect(dc, &in, frame);
        // Corner marks of the sizing frame.
        int m = kCaption;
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
            left = box.right + 1;
        }
        if (w->style & WS_MAXIMIZEBOX) {
            RECT b{right - f.caption, cap.top, right, cap.bottom};
            fill(dc, b.left - 1, cap.top, b.left, cap.bottom, frame);
            draw_caption_button(dc, b, 1);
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
    if (!w || !is_visible_chain(w)) return;
    Frame f = frame_of(*w);
    if (f.border == 0 && f.caption == 0 && f.menu == 0) {
        w->nc_dirty = false;
        return;
    }
    send(w->h, WM_NCPAINT, 0, 0);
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
            if ((w->style & WS_SYSMENU) && x < inner + f.caption) return HTSYSMENU;
            int right = ww - inner;
            if (w->style & WS_MAXIMIZEBOX) {
                if (x >= right - f.caption) return HTMAXBUTTON;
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

// ---- Creation and destruction ---------------------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    ensure_init();
    State& s = state();
    Class* c = find_class(className);
    if (!c) return nullptr;
    Window* pw = parent ? win(parent) : nullptr;
    if ((style & WS_CHILD) && !pw) return nullptr;
    // Find a free slot, cycling so that a dead handle is not soon reused.
    std::uint32_t slot = 0;
    for (std::uint32_t tries = 0; tries < 0xFFFD; ++tries) {
        std::uint32_t cand = s.next_slot;
        s.next_slot = s.next_slot >= 0xFFFD ? 1 : s.next_slot + 1; // 0xFFFE: keyboard, 0xFFFF: broadcast
        if (cand >= s.windows.size()) s.windows.resize(cand + 1);
        if (!s.windows[cand]) {
            slot = cand;
            break;
        }
    }
    if (!slot) return nullptr;
    auto wp = std::make_unique<Window>();
    Window* w = wp.get();
    w->h = to_hwnd(slot);
    w->task = state().current_task;
    w->cls = c;
    w->proc = c->wc.lpfnWndProc;
    w->text = title ? title : "";
    w->style = style;
    w->exstyle = exStyle;
    w->inst = instance;
    w->extra.assign(static_cast<size_t>(std::max(0, c->wc.cbWndExtra)), 0);
    bool visible = (style & WS_VISIBLE) != 0;
    w->style &= ~WS_VISIBLE;
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = static_cast<int>(reinterpret_cast<std::uintptr_t>(menu));
    } else {
        if (pw) w->owner = toplevel_of(pw)->h;
        if (menu)
            w->menu = menu;
        else if (!c->menu_name.empty())
            w->menu = LoadMenu(instance ? instance : c->wc.hInstance,
                               c->menu_name[0] == '#' ? MAKEINTRESOURCE(std::stoi(c->menu_name.substr(1)))
                                                      : c->menu_name.c_str());
    }
    auto& b = kv::display::backend();
    if (x == CW_USEDEFAULT) {
        x = 20 * (1 + static_cast<int>(s.toplevel.size() % 8));
        y = x;
    }
    if (width == CW_USEDEFAULT) {
        width = b.screen_width() * 3 / 4;
        height = b.screen_height() * 3 / 4;
    }
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    s.windows[slot] = std::move(wp);
    HWND h = w->h;
    if (style & WS_CHILD)
        pw->children.push_back(h); // new controls go to the bottom of the z-order
    else {
        s.toplevel.insert(s.toplevel.begin(), h);
        w->disp = b.create_window(w->text, x, y, std::max(1, width), std::max(1, height));
    }

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!win(h)) return nullptr;
    if (send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    w = win(h);
    if (!w) return nullptr;
    w->created = true;
    RECT cr;
    GetClientRect(h, &cr);
    send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    send(h, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if ((style & WS_CHILD) && pw && !(exStyle & 0x4 /* WS_EX_NOPARENTNOTIFY */))
        send(parent, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(slot, w->id));
    if (!win(h)) return nullptr;
    if (visible) ShowWindow(h, SW_SHOW);
    return h;
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

namespace kv::user {

static void send_destroy(HWND h) {
    Window* w = win(h);
    if (!w) return;
    send(h, WM_DESTROY, 0, 0);
    w = win(h);
    if (!w) return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        send_destroy(k);
}

static void free_tree(HWND h) {
    Window* w = win(h);
    if (!w) return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        free_tree(k);
    send(h, WM_NCDESTROY, 0, 0);
    State& s = state();
    w = win(h);
    if (!w) return;
    s.timers.erase(
        std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
        s.timers.end());
    for (auto& m : s.posted)
        if (m.hwnd == h)
            m.message = WM_NULL, m.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFFFFFFu));
    if (s.focus == h) s.focus = nullptr;
    if (s.active == h) s.active = nullptr;
    if (s.capture == h) s.capture = nullptr;
    if (s.drag == h) s.drag = nullptr;
    if (w->disp) kv::display::backend().destroy_window(w->disp);
    if (w->menu) destroy_menu_tree(w->menu);
    if (w->sysmenu) destroy_menu_tree(w->sysmenu);
    s.windows[slot_of(h)].reset();
}

void destroy_all() {
    State& s = state();
    std::vector<HWND> tops = s.toplevel;
    for (HWND h : tops)
        if (win(h)) DestroyWindow(h);
}

} // namespace kv::user

BOOL DestroyWindow(HWND h) {
    Window* w = win(h);
    if (!w || w->destroying) return FALSE;
    State& s = state();
    w->destroying = true;
    // Owned windows go first.
    if (!(w->style & WS_CHILD)) {
        std::vector<HWND> owned;
        for (HWND t : s.toplevel)
            if (Window* o = win(t); o && o->owner == h) owned.push_back(t);
        for (HWND o : owned)
            DestroyWindow(o);
    }
    w = win(h);
    if (!w) return TRUE;
    if (w->style & WS_CHILD) {
        if (Window* p = win(w->parent); p && !p->destroying && !(w->exstyle & 0x4))
            send(w->parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(slot_of(h), w->id));
    }
    w = win(h);
    if (!w) return TRUE;
    if (w->style & WS_VISIBLE)
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Focus inside the dying tree goes to the parent.
    if (s.focus && (s.focus == h || IsChild(h, s.focus))) {
        if (w->style & WS_CHILD)
            SetFocus(w->parent);
        else
            s.focus = nullptr;
    }
    bool was_active = s.active == h;
    HWND owner = w->owner;
    send_destroy(h);
    w = win(h);
    if (w) {
        HWND parent = w->parent;
        bool child = (w->style & WS_CHILD) != 0;
        free_tree(h);
        if (child) {
            if (Window* p = win(parent))
                p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
        } else {
            s.toplevel.erase(std::remove(s.toplevel.begin(), s.toplevel.end(), h), s.toplevel.end());
        }
    }
    if (was_active || !s.active) {
        s.active = nullptr;
        HWND next = nullptr;
        if (owner && IsWindowVisible(owner) && IsWindowEnabled(owner))
            next = owner;
        else
            for (HWND t : s.toplevel)
                if (IsWindowVisible(t) && IsWindowEnabled(t)) {
                    next = t;
                    break;
                }
        if (next) set_active(next, false);
    }
    return TRUE;
}

// ---- Default window procedure ----------------------------------------------------------------------------

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_NCPAINT: draw_nonclient(w); return 0;
    case WM_NCACTIVATE:
        w->active_caption = wp != 0;
        draw_nonclient(w);
        return TRUE;
    case WM_NCHITTEST: return def_nc_hittest(w, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
    case WM_SETTEXT:
        w->text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        if (w->disp) kv::display::backend().set_title(w->disp, w->text);
        if ((w->style & WS_CAPTION) == WS_CAPTION) draw_nonclient(w);
        return TRUE;
    case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        size_t n = std::min(w->text.size(), static_cast<size_t>(wp - 1));
        std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: erase_background(w, reinterpret_cast<HDC>(wp)); return 1;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(h);
        return 0;
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent) {
            LRESULT r = send(w->parent, WM_MOUSEACTIVATE, wp, lp);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent)
            if (send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
        SHORT ht = static_cast<SHORT>(LOWORD(lp));
        if (ht == HTCLIENT) {
            HCURSOR c = w->cls->wc.hCursor;
            if (c) {
                SetCursor(c);
                return TRUE;
            }
        } else if (ht != HTERROR) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
        }
        return FALSE;
    }
    case WM_NCLBUTTONDOWN: {
        State& s = state();
        if (wp == HTCAPTION && !(w->style & WS_CHILD)) {
            s.drag = h;
            GetCursorPos(&s.drag_from);
            s.drag_rect = w->rect;
            SetCapture(h);
        } else if (wp == HTSYSMENU) {
            send(h, WM_SYSCOMMAND, SC_MOUSEMENU, lp);
        } else if (wp == HTMINBUTTON) {
            send(h, WM_SYSCOMMAND, SC_MINIMIZE, lp);
        } else if (wp == HTMAXBUTTON) {
            send(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lp);
        } else if (wp == HTMENU) {
            menu_bar_click(w, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        if (wp == HTSYSMENU) send(h, WM_SYSCOMMAND, SC_CLOSE, lp);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        State& s = state();
        if (s.drag == h) {
            POINT p;
            GetCursorPos(&p);
            int dx = p.x - s.drag_from.x, dy = p.y - s.drag_from.y;
            SetWindowPos(h, nullptr, s.drag_rect.left + dx, s.drag_rect.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (msg == WM_LBUTTONUP) {
                s.drag = nullptr;
                ReleaseCapture();
            }
        }
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wp == VK_F4 && (lp & (1 << 29))) {
            send(toplevel_of(w)->h, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (wp == VK_MENU || wp == VK_F10) {
            // The menu opens on key release; nothing here.
            return 0;
        }
        if ((lp & (1 << 29)) && wp == VK_SPACE) {
            send(toplevel_of(w)->h, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return 0;
        }
        if ((lp & (1 << 29)) && ((wp >= 'A' && wp <= 'Z') || (wp >= '0' && wp <= '9'))) {
            Window* top = toplevel_of(w);
            if (top && top->menu && is_enabled_chain(top) && menu_key(top, static_cast<UINT>(wp), 0, true))
                return 0;
            MessageBeep(0);
        }
        return 0;
    case WM_SYSKEYUP:
        if ((wp == VK_MENU && (lp & kAltAloneBit)) || wp == VK_F10) {
            Window* top = toplevel_of(w);
            if (top && top->menu) menu_key(top, static_cast<UINT>(wp), 0, true);
        }
        return 0;
    case WM_SYSCHAR: {
        Window* top = toplevel_of(w);
        if (top && top->menu && wp != ' ')
            if (menu_key(top, 0, static_cast<UINT>(wp), true)) return 0;
        if (wp != VK_ESCAPE && wp != ' ') MessageBeep(0);
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_CLOSE: send(h, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        case SC_MOUSEMENU: track_system_menu(toplevel_of(w), false); return 0;
        case SC_KEYMENU:
            if (lp == ' ') track_system_menu(toplevel_of(w), true);
            return 0;
        case SC_TASKLIST:
        default: return 0;
        }
    case WM_CTLCOLOR: {
        int type = HIWORD(lp);
        HDC dc = reinterpret_cast<HDC>(wp);
        if (type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX || type == CTLCOLOR_MSGBOX) {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_GETDLGCODE: return 0;
    case WM_SHOWWINDOW: return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_GETFONT: return 0;
    case WM_KEYDOWN:
        if (wp == VK_F10) {
            Window* top = toplevel_of(w);
            if (top && top->menu) menu_key(top, VK_F10, 0, true);
        }
        return 0;
    default: return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    return proc(h, msg, wp, lp);
}

// ---- Queries ----------------------------------------------------------------------------------------------

BOOL IsWindow(HWND h) {
    return win(h) != nullptr;
}
BOOL IsWindowVisible(HWND h) {
    Window* w = win(h);
    return w && is_visible_chain(w);
}
BOOL IsWindowEnabled(HWND h) {
    Window* w = win(h);
    return w && !(w->style & WS_DISABLED);
}
BOOL IsChild(HWND parent, HWND h) {
    Window* w = win(h);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = win(w->parent);
    }
    return FALSE;
}
BOOL IsIconic(HWND h) {
    Window* w = win(h);
    return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND h) {
    Window* w = win(h);
    return w && (w->style & WS_MAXIMIZE);
}

HWND GetParent(HWND h) {
    Window* w = win(h);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND parent) {
    Window* w = win(child);
    Window* p = win(parent);
    if (!w || !p || !(w->style & WS_CHILD)) return nullptr;
    HWND old = w->parent;
    if (Window* op = win(old))
        op->children.erase(std::remove(op->children.begin(), op->children.end(), child), op->children.end());
    w->parent = parent;
    p->children.insert(p->children.begin(), child);
    InvalidateRect(parent, nullptr, TRUE);
    return old;
}

HWND GetWindow(HWND h, UINT rel) {
    Window* w = win(h);
    if (!w) return nullptr;
    State& s = state();
    if (rel == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (rel == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
    const std::vector<HWND>* sib = &s.toplevel;
    if (w->style & WS_CHILD) {
        Window* p = win(w->parent);
        if (!p) return nullptr;
        sib = &p->children;
    }
    auto it = std::find(sib->begin(), sib->end(), h);
    switch (rel) {
    case GW_HWNDFIRST: return sib->empty() ? nullptr : sib->front();
    case GW_HWNDLAST: return sib->empty() ? nullptr : sib->back();
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib->end() || it == sib->begin()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND h) {
    if (!h) {
        State& s = state();
        return s.toplevel.empty() ? nullptr : s.toplevel.front();
    }
    return GetWindow(h, GW_CHILD);
}

HWND GetDesktopWindow() {
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
    ensure_init();
    Class* c = className ? find_class(className) : nullptr;
    if (className && !c) return nullptr;
    for (HWND t : state().toplevel) {
        Window* w = win(t);
        if (!w) continue;
        if (c && w->cls != c) continue;
        if (title && w->text != title) continue;
        return t;
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* p = win(parent);
    if (!p) return nullptr;
    RECT c;
    GetClientRect(parent, &c);
    if (!PtInRect(&c, pt)) return nullptr;
    for (HWND k : p->children) {
        Window* w = win(k);
        if (w && (w->style & WS_VISIBLE) && PtInRect(&w->rect, pt)) return k;
    }
    return parent;
}

HWND WindowFromPoint(POINT pt) {
    for (HWND t : state().toplevel) {
        Window* w = win(t);
        if (!w || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, pt)) continue;
        // Descend to the deepest visible child (disabled ones included, like the original).
        Window* cur = w;
        for (;;) {
            POINT co = client_origin_screen(*cur);
            POINT local{pt.x - co.x, pt.y - co.y};
            RECT cr = client_in_window(*cur);
            OffsetRect(&cr, -cr.left, -cr.top);
            if (!PtInRect(&cr, local)) break;
            Window* next = nullptr;
            for (HWND k : cur->children) {
                Window* kw = win(k);
                if (kw && (kw->style & WS_VISIBLE) && PtInRect(&kw->rect, local)) {
                    // Group boxes and shades let the mouse through to what lies under them.
                    if (send(k, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTTRANSPARENT) continue;
                    next = kw;
                    break;
                }
            }
            if (!next) break;
            cur = next;
        }
        return cur->h;
    }
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
    std::vector<HWND> tops = state().toplevel;
    for (HWND t : tops)
        if (win(t) && !proc(t, lp)) return FALSE;
    return TRUE;
}

static bool enum_children(HWND h, WNDENUMPROC proc, LPARAM lp) {
    Window* w = win(h);
    if (!w) return true;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) {
        if (!win(k)) continue;
        if (!proc(k, lp)) return false;
        if (!enum_children(k, proc, lp)) return false;
    }
    return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
    return enum_children(parent, proc, lp);
}

BOOL FlashWindow(HWND h, BOOL) {
    Window* w = win(h);
    return w ? w->active_caption : FALSE;
}

// ---- Window data ------------------------------------------------------------------------------------------

LONG_PTR GetWindowLong(HWND h, int offset) {
    Window* w = win(h);
    if (!w) return 0;
    if (offset >= 0) {
        if (w->dlg && offset < DLGWINDOWEXTRA && is_dialog(w)) return dialog_long(w, offset, false, 0);
        if (static_cast<size_t>(offset) + sizeof(LONG_PTR) > w->extra.size()) return 0;
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + offset, sizeof v);
        return v;
    }
    switch (offset) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->inst);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(h));
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exstyle);
    case GWL_USERDATA: return w->userdata;
    default: return 0;
    }
}

LONG_PTR SetWindowLong(HWND h, int offset, LONG_PTR value) {
    Window* w = win(h);
    if (!w) return 0;
    LONG_PTR old = GetWindowLong(h, offset);
    if (offset >= 0) {
        if (w->dlg && offset < DLGWINDOWEXTRA && is_dialog(w)) return dialog_long(w, offset, true, value);
        if (static_cast<size_t>(offset) + sizeof(LONG_PTR) > w->extra.size()) return 0;
        std::memcpy(w->extra.data() + offset, &value, sizeof value);
        return old;
    }
    switch (offset) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWL_HINSTANCE: w->inst = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWL_STYLE: {
        DWORD vis = w->style & WS_VISIBLE;
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | vis;
        break;
    }
    case GWL_EXSTYLE: w->exstyle = static_cast<DWORD>(value); break;
    case GWL_USERDATA: w->userdata = value; break;
    case GWL_HWNDPARENT:
        if (w->style & WS_CHILD)
            SetParent(h, reinterpret_cast<HWND>(value));
        else
            w->owner = reinterpret_cast<HWND>(value);
        break;
    default: return 0;
    }
    return old;
}

WORD GetWindowWord(HWND h, int offset) {
    Window* w = win(h);
    if (!w) return 0;
    if (offset >= 0) {
        if (static_cast<size_t>(offset) + 2 > w->extra.size()) return 0;
        WORD v;
        std::memcpy(&v, w->extra.data() + offset, 2);
        return v;
    }
    return static_cast<WORD>(GetWindowLong(h, offset));
}

WORD SetWindowWord(HWND h, int offset, WORD value) {
    Window* w = win(h);
    if (!w) return 0;
    if (offset >= 0) {
        if (static_cast<size_t>(offset) + 2 > w->extra.size()) return 0;
        WORD old;
        std::memcpy(&old, w->extra.data() + offset, 2);
        std::memcpy(w->extra.data() + offset, &value, 2);
        return old;
    }
    return static_cast<WORD>(SetWindowLong(h, offset, value));
}

BOOL SetProp(HWND h, LPCSTR name, LPVOID value) {
    Window* w = win(h);
    if (!w || !name) return FALSE;
    w->props[resource_key(name)] = value;
    return TRUE;
}
LPVOID GetProp(HWND h, LPCSTR name) {
    Window* w = win(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(resource_key(name));
    return it == w->props.end() ? nullptr : it->second;
}
LPVOID RemoveProp(HWND h, LPCSTR name) {
    Window* w = win(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(resource_key(name));
    if (it == w->props.end()) return nullptr;
    LPVOID v = it->second;
    w->props.erase(it);
    return v;
}

int GetWindowText(HWND h, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!win(h)) return 0;
    return static_cast<int>(
        SendMessage(h, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLength(HWND h) {
    return win(h) ? static_cast<int>(SendMessage(h, WM_GETTEXTLENGTH, 0, 0)) : 0;
}
BOOL SetWindowText(HWND h, LPCSTR text) {
    if (!win(h)) return FALSE;
    return SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

// ---- Position and size ---------------------------------------------------------------------------------

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = win(h);
    if (!w) return FALSE;
    State& s = state();
    RECT old = w->rect;
    RECT nr = old;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&nr, x - old.left, y - old.top);
    if (!(flags & SWP_NOSIZE)) {
        nr.right = nr.left + std::max(0, cx);
        nr.bottom = nr.top + std::max(0, cy);
    }
    bool moved = nr.left != old.left || nr.top != old.top;
    bool sized =
        (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
    bool child = (w->style & WS_CHILD) != 0;
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    if ((moved || sized) && child && was_visible && !(flags & SWP_NOREDRAW))
        invalidate(win(w->parent), &old, true, true);
    w->rect = nr;
    if (!child && w->disp && (moved || sized))
        kv::display::backend().move_window(w->disp, nr.left, nr.top, std::max(1, nr.right - nr.left),
                                           std::max(1, nr.bottom - nr.top));
    if (!(flags & SWP_NOZORDER)) {
        std::vector<HWND>* sib = &s.toplevel;
        if (child)
            if (Window* p = win(w->parent)) sib = &p->children;
        auto it = std::find(sib->begin(), sib->end(), h);
        if (it != sib->end()) {
            sib->erase(it);
            if (after == HWND_BOTTOM)
                sib->push_back(h);
            else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after)
                sib->insert(sib->begin(), h);
            else {
                auto at = std::find(sib->begin(), sib->end(), after);
                sib->insert(at == sib->end() ? sib->end() : at + 1, h);
            }
        }
        if (!child && w->disp) kv::display::backend().raise_window(w->disp);
    }
    if (flags & SWP_SHOWWINDOW && !was_visible) {
        w->style |= WS_VISIBLE;
        if (!child && w->disp) kv::display::backend().show_window(w->disp, true);
        w->nc_dirty = true;
        invalidate(w, nullptr, true, true);
    }
    if (flags & SWP_HIDEWINDOW && was_visible) {
        w->style &= ~WS_VISIBLE;
        if (!child && w->disp)
            kv::display::backend().show_window(w->disp, false);
        else if (child)
            invalidate(win(w->parent), &w->rect, true, true);
    }
    if (moved || sized) {
        w->nc_dirty = true;
        if ((w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) invalidate(w, nullptr, true, true);
        if (moved) send(h, WM_MOVE, 0, MAKELPARAM(nr.left, nr.top));
        if (sized) {
            RECT cr;
            GetClientRect(h, &cr);
            send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
        }
    }
    if (!child && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(flags & SWP_HIDEWINDOW))
        set_active(h, false);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(h, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND h, RECT* out) {
    Window* w = win(h);
    if (!w || !out) return FALSE;
    POINT o = window_origin_screen(*w);
    *out = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND h, RECT* out) {
    Window* w = win(h);
    if (!w || !out) return FALSE;
    RECT c = client_in_window(*w);
    *out = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* p) {
    Window* w = win(h);
    if (!w || !p) return FALSE;
    POINT o = client_origin_screen(*w);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* p) {
    Window* w = win(h);
    if (!w || !p) return FALSE;
    POINT o = client_origin_screen(*w);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (Window* w = win(from)) a = client_origin_screen(*w);
    if (Window* w = win(to)) b = client_origin_screen(*w);
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
    if (!r) return FALSE;
    Window tmp;
    tmp.style = style;
    tmp.exstyle = exStyle;
    tmp.rect = {0, 0, 200, 200};
    Frame f = frame_of(tmp);
    int mh = menu ? GetSystemMetrics(SM_CYMENU) : 0;
    r->left -= f.left;
    r->right += f.right;
    r->top -= f.top + mh;
    r->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(r, style, menu, 0);
}

int GetSystemMetrics(int index) {
    auto& b = kv::display::backend();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return b.screen_width();
    case SM_CYSCREEN: return b.screen_height();
    case SM_CYFULLSCREEN: return b.screen_height() - kCaption;
    case SM_CXVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYHSCROLL:
    case SM_CYVSCROLL: return 17;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kThickFrame;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return kCaption + 8;
    case SM_CXSIZE:
    case SM_CYSIZE: return kCaption - 1;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return kCaption + 8;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

// ---- Show, enable, z-order ----------------------------------------------------------------------------

BOOL ShowWindow(HWND h, int cmd) {
    Window* w = win(h);
    if (!w) return FALSE;
    bool was = (w->style & WS_VISIBLE) != 0;
    bool child = (w->style & WS_CHILD) != 0;
    State& s = state();
    switch (cmd) {
    case SW_HIDE:
        if (!was) return FALSE;
        send(h, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (s.focus && (s.focus == h || IsChild(h, s.focus))) SetFocus(child ? w->parent : nullptr);
        if (!child && s.active == h) {
            s.active = nullptr;
            HWND next = w->owner && IsWindowVisible(w->owner) ? w->owner : nullptr;
            if (!next)
                for (HWND t : s.toplevel)
                    if (t != h && IsWindowVisible(t) && IsWindowEnabled(t)) {
                        next = t;
                        break;
                    }
            if (next)
                set_active(next, false);
            else if (Window* ww = win(h)) {
                ww->active_caption = false;
            }
        }
        return was;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // No icons on this desktop: a minimised window simply stays as it is, marked.
        w->style |= WS_MINIMIZE;
        if (!was) ShowWindow(h, SW_SHOWNA);
        return was;
    case SW_MAXIMIZE:
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    default: {
        w->style &= ~WS_MINIMIZE;
        if (!was) {
            send(h, WM_SHOWWINDOW, TRUE, 0);
            if (!win(h)) return FALSE;
        }
        UINT f = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
        bool activate = !child && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE;
        if (!activate) f |= SWP_NOACTIVATE;
        SetWindowPos(h, nullptr, 0, 0, 0, 0, f);
        return was;
    }
    }
}

BOOL EnableWindow(HWND h, BOOL enable) {
    Window* w = win(h);
    if (!w) return FALSE;
    bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        send(h, WM_ENABLE, TRUE, 0);
        InvalidateRect(h, nullptr, TRUE);
    } else if (!enable && !was_disabled) {
        w->style |= WS_DISABLED;
        State& s = state();
        if (s.focus == h || IsChild(h, s.focus)) SetFocus(nullptr);
        if (s.capture == h) ReleaseCapture();
        send(h, WM_ENABLE, FALSE, 0);
        InvalidateRect(h, nullptr, TRUE);
    }
    return was_disabled ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND h) {
    Window* w = win(h);
    if (!w) return FALSE;
    return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | ((w->style & WS_CHILD) ? SWP_NOACTIVATE : 0));
}

// ---- Activation and focus -------------------------------------------------------------------------------

namespace kv::user {

void set_active(HWND h, bool by_click) {
    State& s = state();
    Window* w = win(h);
    if (w && (w->style & WS_CHILD)) w = toplevel_of(w), h = w->h;
    if (s.active == h) {
        if (w && !w->active_caption) {
            w->active_caption = true;
            send(h, WM_NCACTIVATE, TRUE, 0);
        }
        return;
    }
    HWND old = s.active;
    if (win(old)) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(slot_of(h), 0));
    }
    s.active = h;
    if (!w) {
        if (s.focus) SetFocus(nullptr);
        return;
    }
    // Keep the z-order: the active window goes on top.
    auto it = std::find(s.toplevel.begin(), s.toplevel.end(), h);
    if (it != s.toplevel.end() && it != s.toplevel.begin()) {
        s.toplevel.erase(it);
        s.toplevel.insert(s.toplevel.begin(), h);
    }
    if (w->disp) kv::display::backend().raise_window(w->disp);
    send(h, WM_NCACTIVATE, TRUE, 0);
    if (s.active == h)
        send(h, WM_ACTIVATE, by_click ? WA_CLICKACTIVE : WA_ACTIVE,
             MAKELPARAM(slot_of(old), (w->style & WS_MINIMIZE) ? 1 : 0));
    if (w->disp) kv::display::backend().grab_keyboard(w->disp, false);
}

} // namespace kv::user

HWND SetActiveWindow(HWND h) {
    State& s = state();
    HWND old = s.active;
    Window* w = win(h);
    if (!w || !(w->style & WS_VISIBLE)) return old;
    set_active(h, false);
    return old;
}

HWND GetActiveWindow() {
    return state().active;
}

HWND SetFocus(HWND h) {
    State& s = state();
    HWND old = s.focus;
    if (h && !win(h)) return old;
    if (h == old) return old;
    if (h) {
        Window* top = toplevel_of(win(h));
        if (top && s.active != top->h) {
            set_active(top->h, false);
            if (s.focus == h) return old;
        }
    }
    s.focus = h;
    if (Window* nw = win(h); nw && (nw->style & WS_CHILD))
        dlg_control_focus_changed(win(dialog_of(win(nw->parent))), h);
    if (old && win(old)) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (s.focus != h) return old;
    if (h && win(h)) send(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return state().focus;
}
