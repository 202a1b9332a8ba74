// Menus: the menu bar in the non-client area, pop-ups with mouse and keyboard, menu-select
// notifications.
#include "gdi/dc.h"
#include "user/user_internal.h"
#include "win/resources.h"
#include <algorithm>
#include <cstring>
#include <map>

namespace kv::user {

namespace {

// Keeps menus as item lists behind small integer handles and runs the modal loop in which the user
// picks from them. The exported functions near the end look up a handle and edit or read its
// items. A click on the bar, a menu key or the system box leads into track(), which moves the
// highlight, opens pop-up windows, takes messages itself and posts the chosen command once its
// loop has ended. Item rectangles are computed when a bar is laid out or a pop-up opened, so that
// step has to come before hit testing and painting. g_track links the running loop to the paint
// code and also keeps a second loop from starting.
struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    // Goes with MF_POPUP. It is a plain handle, so erasing the item does not free the submenu;
    // whoever erases it decides that.
    HMENU sub = nullptr;
    RECT rc{}; // bar items: in window coordinates; pop-up items: in the pop-up's client
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = false;
};

// A handle is an index into this table. The table starts with one empty slot, so index 0, the null
// handle, can name no menu. Each Menu sits in its own allocation, so a Menu pointer stays valid
// when the table grows, while a pointer to an item does not survive growth of its item list.
std::vector<std::unique_ptr<Menu>>& menus() {
    static std::vector<std::unique_ptr<Menu>> m(1);
    return m;
}

// Gives null for a null handle, an index past the table and a slot already freed, so callers test
// only the result. Freed slots are used again by new_menu, so a handle must not be kept after its
// menu is destroyed.
Menu* menu_of(HMENU h) {
    auto v = reinterpret_cast<std::uintptr_t>(h);
    auto& m = menus();
    if (v == 0 || v >= m.size()) return nullptr;
    return m[v].get();
}

// Takes the lowest free slot before it lengthens the table: with slots 1 and 3 in use, the next
// handle is 2.
HMENU new_menu(bool popup) {
    auto& m = menus();
    for (size_t i = 1; i < m.size(); ++i)
        if (!m[i]) {
            m[i] = std::make_unique<Menu>();
            m[i]->popup = popup;
            return reinterpret_cast<HMENU>(i);
        }
    // The highest handle is therefore 0xFFFE. It has to fit in 16 bits because select_notify packs
    // the menu handle into the high word of lParam.
    if (m.size() >= 0xFFFF) return nullptr;
    m.push_back(std::make_unique<Menu>());
    m.back()->popup = popup;
    return reinterpret_cast<HMENU>(m.size() - 1);
}

// Finds an item by command (searching pop-ups) or by position.
MenuItem* find_item(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr, int* index = nullptr) {
    Menu* m = menu_of(h);
    if (!m) return nullptr;
    // A position counts only within this menu and never descends into submenus. The owner and
    // index outputs are written only on success.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = h;
        if (index) *index = static_cast<int>(item);
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Pop-up items and separators cannot be found by command, so a search for command 0 does
        // not stop at a separator whose id is 0.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) *owner = h;
            if (index) *index = static_cast<int>(i);
            return &it;
        }
        // The search goes depth first and the first match wins. The owner output then names the
        // submenu that holds the item, which is the list a caller must insert into or erase from.
        if (it.sub)
            if (MenuItem* r = find_item(it.sub, item, flags, owner, index)) return r;
    }
    return nullptr;
}

// Copies a resource tree into menu h, one call per level. The item stays a local until its submenu
// is complete and is then moved into the list, so no reference into the list is held across the
// recursion.
void build(HMENU h, const RcMenuItem* items, int count) {
    Menu* m = menu_of(h);
    for (int i = 0; i < count; ++i) {
        MenuItem it;
        it.text = items[i].text ? items[i].text : "";
        it.id = items[i].id;
        it.flags = items[i].flags;
        if (it.flags & MF_POPUP) {
            it.sub = new_menu(true);
            build(it.sub, items[i].children, items[i].childCount);
            m = menu_of(h);
        }
        m->items.push_back(std::move(it));
    }
}

// ---- Tracking state -----------------------------------------------------------------------------------

struct Tracker {
    Window* owner = nullptr;
    HMENU bar = nullptr;
    int bar_sel = -1;      // highlighted bar item
    HMENU popup = nullptr; // the open pop-up
    // -1 means that nothing in the pop-up is highlighted, as after it opens under the mouse.
    int pop_sel = -1;
    // Null while only the bar is highlighted; the key handling tests this to tell the two states
    // apart.
    HWND popwin = nullptr;
    bool done = false;
    UINT chosen = 0;
    // Tells a picked command from none, which chosen cannot do because it starts at 0, a value an
    // item may also have.
    bool have_choice = false;
};
// Points at a local variable of track(), which clears it on both paths that leave after setting
// it.
Tracker* g_track = nullptr;

HFONT menu_font() {
    return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Item text holds the label and the accelerator, split at the first tab: "&Close\tAlt+F4" gives
// "&Close" here and "Alt+F4" from accel_part.
std::string label_part(const std::string& t) {
    auto p = t.find('\t');
    return p == std::string::npos ? t : t.substr(0, p);
}
std::string accel_part(const std::string& t) {
    auto p = t.find('\t');
    return p == std::string::npos ? "" : t.substr(p + 1);
}

void layout_bar(Window* w) {
    Menu* m = menu_of(w->menu);
    if (!m) return;
    Frame f = frame_of(*w);
    int inner = f.border == 1 ? 1 : f.border;
    int x = inner + 1;
    // The bar takes the lowest f.menu rows of the top frame, directly above the client area.
    int top = f.top - f.menu;
    for (auto& it : m->items) {
        SIZE sz = measure_text(menu_font(), label_part(it.text).c_str(),
                               static_cast<int>(label_part(it.text).size()));
        // The '&' marks the mnemonic and is not drawn, so its width comes off again before 16
        // pixels of padding go on. A label measured at 40 with an '&' of 6 gets 40 - 6 + 16 = 50.
        int wdt =
            sz.cx - (it.text.find('&') != std::string::npos ? measure_text(menu_font(), "&", 1).cx : 0) + 16;
        // Neighbouring items share an edge, which leaves no gap between them. The last row of the
        // bar is left out for the line that draw_menu_bar puts there.
        it.rc = {x, top, x + wdt, top + f.menu - 1};
        x += wdt;
    }
}

void select_notify(Window* owner, UINT id_or_menu, UINT flags, HMENU menu) {
    send(owner->h, WM_MENUSELECT, id_or_menu, MAKELPARAM(flags, reinterpret_cast<std::uintptr_t>(menu)));
}

// Tells the owner what is highlighted. A selected pop-up item outranks the bar item, and with
// neither nothing is sent. Items that open a submenu are reported by the submenu's handle, the
// others by their command.
void notify_selection(Tracker& t) {
    if (t.popup && t.pop_sel >= 0) {
        Menu* pm = menu_of(t.popup);
        MenuItem& it = pm->items[t.pop_sel];
        if (it.flags & MF_SEPARATOR)
            select_notify(t.owner, 0, MF_SEPARATOR, t.popup);
        else if (it.flags & MF_POPUP)
            select_notify(t.owner, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(it.sub)),
                          (it.flags & 0xFFFF) | MF_POPUP, t.popup);
        else
            select_notify(t.owner, it.id, it.flags & 0xFFFF, t.popup);
    } else if (t.bar_sel >= 0) {
        Menu* bm = menu_of(t.bar);
        MenuItem& it = bm->items[t.bar_sel];
        if (it.flags & MF_POPUP)
            select_notify(t.owner, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(it.sub)),
                          (it.flags & 0xFFFF) | MF_POPUP, t.bar);
        else
            select_notify(t.owner, it.id, it.flags & 0xFFFF, t.bar);
    }
}

void close_popup(Tracker& t) {
    if (t.popwin) {
        HWND p = t.popwin;
        // Cleared before the window is destroyed, so that messages sent during the destruction no
        // longer find it as the tracker's pop-up.
        t.popwin = nullptr;
        DestroyWindow(p);
    }
    t.popup = nullptr;
    t.pop_sel = -1;
}

// Any open pop-up is closed first, even if the new bar item turns out to have none. Callers
// therefore have to look at popwin afterwards to learn whether something opened.
void open_popup(Tracker& t, int bar_index) {
    close_popup(t);
    Menu* bm = menu_of(t.bar);
    if (!bm || bar_index < 0 || bar_index >= static_cast<int>(bm->items.size())) return;
    MenuItem& bi = bm->items[bar_index];
    if (!(bi.flags & MF_POPUP) || !bi.sub) return;
    // Sent before anything is measured, because the program may add, grey or rename items in its
    // handler and the size must reflect that.
    send(t.owner->h, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(bi.sub), MAKELPARAM(bar_index, 0));
    Menu* pm = menu_of(bi.sub);
    if (!pm) return;
    // Size: widest label plus the accelerator column.
    int lw = 0, aw = 0, hgt = 2;
    int ih = GetSystemMetrics(SM_CYMENU);
    for (auto& it : pm->items) {
        if (it.flags & MF_SEPARATOR) {
            // Only the vertical extent is known in this pass; left and right follow once the
            // widest label is found. With ih at 20, an item spans 2 to 22, a separator after it 22
            // to 30, and the next item 30 to 50.
            it.rc = {0, hgt, 0, hgt + 8};
            hgt += 8;
            continue;
        }
        std::string l = label_part(it.text), a = accel_part(it.text);
        lw = std::max<int>(lw, measure_text(menu_font(), l.c_str(), static_cast<int>(l.size())).cx);
        if (!a.empty())
            aw = std::max<int>(aw, measure_text(menu_font(), a.c_str(), static_cast<int>(a.size())).cx);
        it.rc = {0, hgt, 0, hgt + ih};
        hgt += ih;
    }
    // 16 pixels on the left hold the check mark, and the accelerator column adds its width plus 24
    // only if some item has one. With lw 60 and aw 40 that is 16 + 60 + 64 + 16 = 156; without
    // accelerators it is 92.
    int width = 16 + lw + (aw ? aw + 24 : 0) + 16;
    for (auto& it : pm->items)
        it.rc.right = width - 2, it.rc.left = 1;
    POINT o = window_origin_screen(*t.owner);
    RECT br = bi.rc;
    t.popup = bi.sub;
    t.pop_sel = -1;
    // Bar rectangles are in window coordinates, hence the window's screen origin. The extra 1
    // steps over the line under the bar.
    t.popwin = CreateWindowEx(0, "#32768", "", WS_POPUP | WS_BORDER, o.x + br.left, o.y + br.bottom + 1,
                              width, hgt + 2, t.owner->h, nullptr, nullptr, nullptr);
    // Shown without being activated, so the owner stays the active window while its menu is open.
    ShowWindow(t.popwin, SW_SHOWNA);
    UpdateWindow(t.popwin);
}

void redraw_bar(Tracker& t) {
    // While the system menu is tracked, t.bar is a temporary menu that is not the window's own,
    // and there is no highlight on the bar to refresh.
    if (t.bar != t.owner->menu) return;
    t.owner->nc_dirty = true;
    draw_nonclient(t.owner);
}

void choose(Tracker& t, MenuItem& it) {
    // Such an item leaves done unset, so picking it keeps the menu open.
    if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) return;
    t.chosen = it.id;
    t.have_choice = true;
    t.done = true;
}

// Returns the item index, -1 for a point in the pop-up but on no item, and -2 for a point outside
// or with no pop-up open. Callers try the bar only on -2.
int popup_item_at(Tracker& t, POINT screen) {
    if (!t.popwin) return -2;
    RECT wr;
    GetWindowRect(t.popwin, &wr);
    if (!PtInRect(&wr, screen)) return -2;
    POINT p = screen;
    ScreenToClient(t.popwin, &p);
    Menu* pm = menu_of(t.popup);
    for (size_t i = 0; i < pm->items.size(); ++i)
        if (p.y >= pm->items[i].rc.top && p.y < pm->items[i].rc.bottom) return static_cast<int>(i);
    return -1;
}

// Needs rectangles that are already laid out, in window coordinates. PtInRect leaves out the right
// and bottom edges, so a point on a shared edge belongs to the item on its right.
int bar_item_at(Tracker& t, POINT screen) {
    Menu* bm = menu_of(t.bar);
    POINT o = window_origin_screen(*t.owner);
    POINT p{screen.x - o.x, screen.y - o.y};
    for (size_t i = 0; i < bm->items.size(); ++i)
        if (PtInRect(&bm->items[i].rc, p)) return static_cast<int>(i);
    return -1;
}

void set_bar_sel(Tracker& t, int i, bool open) {
    // Set before the redraw, since draw_menu_bar reads it through g_track. The notification comes
    // last: pop_sel is -1 by then, so the bar item is what gets reported.
    t.bar_sel = i;
    redraw_bar(t);
    if (open)
        open_popup(t, i);
    else
        close_popup(t);
    notify_selection(t);
}

// Moves the highlight one step, wrapping round and passing over separators. It does nothing if no
// pop-up is open or the pop-up is empty, so callers may use it straight after trying to open one.
void move_pop(Tracker& t, int dir) {
    Menu* pm = menu_of(t.popup);
    if (!pm || pm->items.empty()) return;
    int n = static_cast<int>(pm->items.size());
    int i = t.pop_sel;
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative at the top: with 3 items, going up from
        // 0 gives (0 - 1 + 3) % 3 = 2. Starting at -1 and going down gives 0. The loop is limited
        // to n steps so that a pop-up made only of separators still ends it.
        i = (i + dir + n) % n;
        if (i < 0) i = 0;
        if (!(pm->items[i].flags & MF_SEPARATOR)) break;
    }
    t.pop_sel = i;
    InvalidateRect(t.popwin, nullptr, TRUE);
    notify_selection(t);
}

// Runs the menu loop and returns when it is over. A non-null bar_menu marks the system menu: it
// replaces the window's own bar, its rectangles come from the caller, and the choice is posted as
// WM_SYSCOMMAND.
void track(Window* owner, int start_index, bool open, bool keyboard, HMENU bar_menu = nullptr) {
    bool system = bar_menu != nullptr;
    if ((!owner->menu && !system) || g_track) return;
    Tracker t;
    t.owner = owner;
    t.bar = system ? bar_menu : owner->menu;
    g_track = &t;
    State& s = state();
    s.in_menu = true;
    // Goes out before the layout and the item lookup, because the program may change the bar in
    // its handler. The bar can even be empty afterwards, which is why that is tested below.
    send(owner->h, WM_INITMENU, reinterpret_cast<WPARAM>(t.bar), 0);
    if (!system) layout_bar(owner);
    Menu* bm = menu_of(t.bar);
    if (!bm || bm->items.empty()) {
        // This early exit skips the common ending, so the tracking state is undone by hand.
        g_track = nullptr;
        s.in_menu = false;
        return;
    }
    set_bar_sel(t, std::clamp(start_index, 0, static_cast<int>(bm->items.size()) - 1), open);
    // From the keyboard the first usable item is highlighted at once; with the mouse nothing is,
    // until the pointer reaches an item.
    if (open && keyboard) move_pop(t, 1);
    // With the capture, mouse messages go to the owner wherever the pointer is. Hit tests use
    // GetCursorPos, so it does not matter whose coordinates a message carries.
    SetCapture(owner->h);
    // When the bar was only highlighted by a key, passing the pointer over it opens nothing until
    // a pop-up is open or a button has been pressed.
    bool mouse_down_seen = !keyboard;
    while (!t.done) {
        MSG m;
        // An empty queue means that GetMessage is about to wait, so the owner hears WM_ENTERIDLE
        // first. PM_NOREMOVE leaves any waiting message for GetMessage.
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            send(owner->h, WM_ENTERIDLE, MSGF_MENU, static_cast<LPARAM>(slot_of(t.popwin)));
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // GetMessage has consumed the quit request; it is posted again so that the program's
            // own loop also ends.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!win(owner->h)) break;
        POINT sp;
        GetCursorPos(&sp);
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            int n = static_cast<int>(bm->items.size());
            switch (m.wParam) {
            case VK_ESCAPE:
                // The first Escape closes the pop-up and leaves the bar highlighted; the next one
                // ends the menu.
                if (t.popwin) {
                    close_popup(t);
                    notify_selection(t);
                } else
                    t.done = true;
                break;
            case VK_MENU:
            case VK_F10: t.done = true; break;
            case VK_LEFT:
                // Whether a pop-up was open is read before the call closes it, so an open menu
                // stays open while moving along the bar. With 4 items, going left from 0 gives (0
                // - 1 + 4) % 4 = 3.
                set_bar_sel(t, (t.bar_sel - 1 + n) % n, t.popwin != nullptr);
                if (t.popwin) move_pop(t, 1);
                break;
            case VK_RIGHT:
                set_bar_sel(t, (t.bar_sel + 1) % n, t.popwin != nullptr);
                if (t.popwin) move_pop(t, 1);
                break;
            case VK_DOWN:
                if (!t.popwin) {
                    open_popup(t, t.bar_sel);
                    move_pop(t, 1);
                } else
                    move_pop(t, 1);
                break;
            case VK_UP:
                if (t.popwin) move_pop(t, -1);
                break;
            case VK_RETURN:
                if (t.popwin && t.pop_sel >= 0)
                    choose(t, menu_of(t.popup)->items[t.pop_sel]);
                else if (!t.popwin) {
                    // A bar item without a submenu is a command itself and can be chosen directly.
                    MenuItem& bi = bm->items[t.bar_sel];
                    if (bi.flags & MF_POPUP) {
                        open_popup(t, t.bar_sel);
                        move_pop(t, 1);
                    } else
                        choose(t, bi);
                }
                break;
            default: {
                unsigned vk = static_cast<unsigned>(m.wParam);
                // Virtual key codes for letters and digits equal their upper-case ASCII
                // characters, so they can be compared with the mnemonic as they are.
                if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
                    // The menu takes the key: its character must not reach the focus when the menu closes.
                    drop_char_of_key();
                    if (t.popwin) {
                        Menu* pm = menu_of(t.popup);
                        for (size_t i = 0; i < pm->items.size(); ++i)
                            if (mnemonic_of(pm->items[i].text) == static_cast<char>(vk)) {
                                // Highlighted and reported before the choice, so the owner gets
                                // WM_MENUSELECT for the item. If the item is greyed, the loop
                                // simply goes on.
                                t.pop_sel = static_cast<int>(i);
                                notify_selection(t);
                                choose(t, pm->items[i]);
                                break;
                            }
                    } else {
                        for (size_t i = 0; i < bm->items.size(); ++i)
                            if (mnemonic_of(bm->items[i].text) == static_cast<char>(vk)) {
                                set_bar_sel(t, static_cast<int>(i), true);
                                move_pop(t, 1);
                                break;
                            }
                    }
                }
                break;
            }
            }
            break;
        }
        // Swallowed here rather than dispatched, so that key releases and characters do not reach
        // the focus window while the menu is up.
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR: break;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            int pi = popup_item_at(t, sp);
            // A result of -1, the pointer on the pop-up but on no item, matches neither branch and
            // keeps the current highlight.
            if (pi >= 0 && pi != t.pop_sel) {
                t.pop_sel = pi;
                InvalidateRect(t.popwin, nullptr, TRUE);
                notify_selection(t);
            } else if (pi == -2) {
                int bi = bar_item_at(t, sp);
                if (bi >= 0 && bi != t.bar_sel && (t.popwin || mouse_down_seen)) set_bar_sel(t, bi, true);
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            mouse_down_seen = true;
            int pi = popup_item_at(t, sp);
            if (pi == -2) {
                int bi = bar_item_at(t, sp);
                if (bi >= 0) {
                    // Pressing the title of the open pop-up again closes the menu, as does a press
                    // outside both bar and pop-up. A press inside the pop-up waits for the
                    // button's release.
                    if (bi == t.bar_sel && t.popwin)
                        t.done = true;
                    else
                        set_bar_sel(t, bi, true);
                } else
                    t.done = true;
            }
            break;
        }
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP: {
            int pi = popup_item_at(t, sp);
            // Choosing on release allows both styles: click the title and then an item, or press
            // on the title, drag and let go. A release elsewhere leaves the menu open.
            if (pi >= 0) choose(t, menu_of(t.popup)->items[pi]);
            break;
        }
        default:
            // Painting, timers and other messages carry on while the menu is open.
            TranslateMessage(&m);
            DispatchMessage(&m);
            break;
        }
    }
    ReleaseCapture();
    close_popup(t);
    // Cleared before the frame is redrawn below, otherwise the bar would be painted with its
    // highlight still on.
    g_track = nullptr;
    s.in_menu = false;
    if (win(owner->h)) {
        // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed.
        send(owner->h, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        owner->nc_dirty = true;
        draw_nonclient(owner);
        // Posted rather than sent, so the command is handled from a message loop after tracking
        // has fully ended.
        if (t.have_choice) PostMessage(owner->h, system ? WM_SYSCOMMAND : WM_COMMAND, t.chosen, 0);
    }
}

LRESULT popup_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Keeps a click in the pop-up from taking activation away from the owner.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    if (msg != WM_PAINT) return DefWindowProc(h, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    // Items are drawn only for the running tracker's pop-up; otherwise the window gets just its
    // background.
    if (g_track && g_track->popwin == h) {
        Menu* pm = menu_of(g_track->popup);
        HGDIOBJ of = SelectObject(dc, menu_font());
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; pm && i < pm->items.size(); ++i) {
            MenuItem& it = pm->items[i];
            if (it.flags & MF_SEPARATOR) {
                // One row near the middle of the 8 that open_popup reserved: a separator starting
                // at 22 has its line on row 25.
                RECT sr{1, it.rc.top + 3, r.right - 1, it.rc.top + 4};
                FillRect(dc, &sr, GetSysColorBrush(COLOR_WINDOWFRAME));
                continue;
            }
            bool sel = static_cast<int>(i) == g_track->pop_sel;
            if (sel) FillRect(dc, &it.rc, GetSysColorBrush(COLOR_HIGHLIGHT));
            bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
            SetTextColor(dc, grey ? GetSysColor(COLOR_GRAYTEXT)
                                  : GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            RECT tr{16, it.rc.top, it.rc.right - 8, it.rc.bottom};
            std::string l = label_part(it.text), a = accel_part(it.text);
            DrawText(dc, l.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            // DT_NOPREFIX because an '&' in the accelerator text is an ordinary character, not a
            // mnemonic mark.
            if (!a.empty())
                DrawText(dc, a.c_str(), -1, &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (it.flags & MF_CHECKED) {
                COLORREF c = GetTextColor(dc);
                int cy = (it.rc.top + it.rc.bottom) / 2;
                // A short stroke down to the right, then a longer one up, each two pixels thick.
                // With cy 12 the first runs from (4, 11) to (6, 13), the second from (7, 13) to
                // (11, 9), with a second row below each. All of it stays left of the text at 16.
                for (int k = 0; k < 3; ++k) {
                    SetPixel(dc, 4 + k, cy + k - 1, c);
                    SetPixel(dc, 4 + k, cy + k, c);
                }
                for (int k = 0; k < 5; ++k) {
                    SetPixel(dc, 7 + k, cy + 1 - k, c);
                    SetPixel(dc, 7 + k, cy + 2 - k, c);
                }
            }
        }
        SelectObject(dc, of);
    }
    EndPaint(h, &ps);
    return 0;
}

} // namespace

int menu_bar_height(Window* w) {
    // The extra row is for the line under the bar. A handle that no longer names a menu counts as
    // no bar.
    return w && menu_of(w->menu) ? GetSystemMetrics(SM_CYMENU) + 1 : 0;
}

void draw_menu_bar(Window* w, HDC dc, RECT bar) {
    Menu* m = menu_of(w->menu);
    RECT fillr{bar.left, bar.top, bar.right, bar.bottom - 1};
    FillRect(dc, &fillr, GetSysColorBrush(COLOR_MENU));
    RECT line{bar.left, bar.bottom - 1, bar.right, bar.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
    if (!m) return;
    // Laid out again on each draw, so changed item texts get fresh widths.
    layout_bar(w);
    HGDIOBJ of = SelectObject(dc, menu_font());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        bool sel = g_track && g_track->owner == w && g_track->bar_sel == static_cast<int>(i);
        if (sel) FillRect(dc, &it.rc, GetSysColorBrush(COLOR_HIGHLIGHT));
        bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        SetTextColor(dc, grey ? GetSysColor(COLOR_GRAYTEXT)
                              : GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        RECT tr = it.rc;
        DrawText(dc, label_part(it.text).c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, of);
}

// Returns true only after the whole menu loop has run, or false at once if the point is on no
// item.
bool menu_bar_click(Window* w, POINT screen) {
    if (!w->menu) return false;
    layout_bar(w);
    // Serves only to hand the owner and bar to the hit test; it is never put in g_track.
    Tracker probe;
    probe.owner = w;
    probe.bar = w->menu;
    int i = bar_item_at(probe, screen);
    if (i < 0) return false;
    track(w, i, true, false);
    return true;
}

bool menu_key(Window* w, UINT vk, UINT ch, bool) {
    if (!w->menu || g_track) return false;
    Menu* m = menu_of(w->menu);
    if (!m) return false;
    if (vk == VK_MENU || vk == VK_F10) {
        // Alt or F10 alone highlights the first item without opening it.
        track(w, 0, false, true);
        return true;
    }
    // The typed character is preferred and compared in upper case, so 'f' finds "&File". Without
    // one, the key code itself stands in.
    char c = ch ? upper_ansi(std::string(1, static_cast<char>(ch)))[0] : static_cast<char>(vk);
    for (size_t i = 0; i < m->items.size(); ++i)
        if (mnemonic_of(m->items[i].text) == c) {
            track(w, static_cast<int>(i), true, true);
            return true;
        }
    return false;
}

// The system menu: a pop-up under the system box, from the mouse or Alt+Space.
void track_system_menu(Window* w, bool keyboard) {
    if (g_track || !(w->style & WS_SYSMENU)) return;
    HMENU sys = GetSystemMenu(w->h, FALSE);
    // The commands that fit the window's state now: a maximised window is restored, not moved or sized.
    {
        bool zoomed = (w->style & WS_MAXIMIZE) != 0, iconic = (w->style & WS_MINIMIZE) != 0;
        // MF_ENABLED is zero, so passing it clears both grey and disabled in EnableMenuItem.
        auto able = [&](UINT cmd, bool on) { EnableMenuItem(sys, cmd, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
        able(SC_RESTORE, zoomed || iconic);
        able(SC_MOVE, !zoomed);
        able(SC_SIZE, !zoomed && !iconic && (w->style & WS_THICKFRAME));
        able(SC_MINIMIZE, !iconic && (w->style & WS_MINIMIZEBOX));
        able(SC_MAXIMIZE, !zoomed && (w->style & WS_MAXIMIZEBOX));
    }
    // A temporary bar with a single item lets track() treat the system menu like any other
    // drop-down.
    HMENU bar = new_menu(false);
    MenuItem it;
    it.flags = MF_POPUP;
    it.sub = sys;
    Frame f = frame_of(*w);
    int top = f.border == 1 ? 1 : f.border;
    // The system box as a square in window coordinates, under which the pop-up opens. With a
    // border of 4 and a caption of 20 it is {4, 4, 24, 24}.
    it.rc = {top, top, top + f.caption, top + f.caption};
    menu_of(bar)->items.push_back(it);
    HWND h = w->h;
    w->sysbox_down = true;
    draw_nonclient(w);
    track(w, 0, true, keyboard, bar);
    // The window may be gone: the menu's command can close it.
    if (Window* still = win(h)) {
        still->sysbox_down = false;
        draw_nonclient(still);
    }
    if (Menu* m = menu_of(bar)) {
        m->items.clear(); // the pop-up belongs to the window
        // Only the bar's own slot is freed. destroy_menu_tree would follow the item and destroy
        // the system menu too, which w->sysmenu keeps naming for later use.
        menus()[reinterpret_cast<std::uintptr_t>(bar)].reset();
    }
}

// Frees the submenus before the menu itself. A submenu handle that was freed earlier is passed
// over.
void destroy_menu_tree(HMENU h) {
    Menu* m = menu_of(h);
    if (!m) return;
    for (auto& it : m->items)
        if (it.sub) destroy_menu_tree(it.sub);
    menus()[reinterpret_cast<std::uintptr_t>(h)].reset();
}

void register_menu_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = popup_proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32768";
    RegisterClass(&wc);
    // The class record is found by its upper-cased name. The message code knows pop-ups by the
    // same name when it refuses to activate them.
    for (auto& c : state().classes)
        if (c->upper == "#32768") c->builtin = true;
}

} // namespace kv::user

using namespace kv::user;

HMENU CreateMenu() {
    return new_menu(false);
}
HMENU CreatePopupMenu() {
    return new_menu(true);
}

BOOL DestroyMenu(HMENU h) {
    if (!menu_of(h)) return FALSE;
    destroy_menu_tree(h);
    return TRUE;
}

HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
    const RcMenu* rm = RcFindMenu(inst, name);
    if (!rm) return nullptr;
    HMENU h = new_menu(false);
    build(h, rm->items, rm->itemCount);
    return h;
}

HMENU GetMenu(HWND h) {
    Window* w = win(h);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// The previous menu is not destroyed; it stays with the caller.
BOOL SetMenu(HWND h, HMENU m) {
    Window* w = win(h);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    RECT before;
    GetClientRect(h, &before);
    w->menu = m;
    w->nc_dirty = true;
    InvalidateRect(h, nullptr, TRUE);
    RECT after;
    GetClientRect(h, &after);
    // A bar takes its height from the client area. WM_SIZE is sent only if that height changed, so
    // swapping one bar for another of the same height sends none.
    if (after.bottom != before.bottom) send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right, after.bottom));
    return TRUE;
}

HMENU GetSubMenu(HMENU h, int pos) {
    Menu* m = menu_of(h);
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return nullptr;
    return m->items[pos].sub;
}

HMENU GetSystemMenu(HWND h, BOOL) {
    Window* w = win(h);
    if (!w) return nullptr;
    // Built on first request and then kept. The greying set here reflects the style at that
    // moment; track_system_menu refreshes it each time the menu opens.
    if (!w->sysmenu) {
        w->sysmenu = new_menu(true);
        AppendMenu(w->sysmenu, MF_STRING | MF_GRAYED, SC_RESTORE, "&Restore");
        AppendMenu(w->sysmenu, MF_STRING, SC_MOVE, "&Move");
        AppendMenu(w->sysmenu, MF_STRING | ((w->style & WS_THICKFRAME) ? 0 : MF_GRAYED), SC_SIZE, "&Size");
        AppendMenu(w->sysmenu, MF_STRING | ((w->style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE,
                   "Mi&nimize");
        AppendMenu(w->sysmenu, MF_STRING | ((w->style & WS_MAXIMIZEBOX) ? 0 : MF_GRAYED), SC_MAXIMIZE,
                   "Ma&ximize");
        AppendMenu(w->sysmenu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(w->sysmenu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    }
    return w->sysmenu;
}

int GetMenuItemCount(HMENU h) {
    Menu* m = menu_of(h);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int pos) {
    Menu* m = menu_of(h);
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return 0xFFFFFFFFu;
    auto& it = m->items[pos];
    if (it.flags & MF_POPUP) return 0xFFFFFFFFu;
    return it.id;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
    MenuItem* it = find_item(h, item, flags);
    if (!it) return 0xFFFFFFFFu;
    if (it->flags & MF_POPUP) {
        Menu* sm = menu_of(it->sub);
        // A submenu's item count goes above the low flag byte: 5 items with only MF_POPUP (0x10)
        // set give 0x510. Such items are reached by position only.
        return (static_cast<UINT>(sm ? sm->items.size() : 0) << 8) | (it->flags & 0xFF);
    }
    return it->flags & 0xFFFF;
}

int GetMenuString(HMENU h, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* it = find_item(h, item, flags);
    if (!it || !buffer || size <= 0) return 0;
    std::strncpy(buffer, it->text.c_str(), static_cast<size_t>(size - 1));
    // strncpy adds no terminator when the text is too long. With a size of 4, "&File" becomes
    // "&Fi" and 3 is returned.
    buffer[size - 1] = 0;
    return static_cast<int>(std::strlen(buffer));
}

static MenuItem make_item(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem it;
    // These bits tell a call how to find or change an item and are not part of the item's state.
    it.flags = flags & ~(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
    // For a submenu the id argument carries its handle, and the item's own id stays 0.
    if (flags & MF_POPUP)
        it.sub = reinterpret_cast<HMENU>(id);
    else
        it.id = static_cast<UINT>(id);
    // For bitmap and owner-drawn items the pointer need not be a string, so it is not read as one.
    if (!(flags & MF_SEPARATOR) && text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) it.text = text;
    return it;
}

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = menu_of(h);
    if (!m) return FALSE;
    m->items.push_back(make_item(flags, id, text));
    return TRUE;
}

BOOL InsertMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
    HMENU owner = h;
    int index = -1;
    // A position of -1 or an item that is not found means appending to h itself. When a command is
    // found in a submenu, the new item goes in before it there.
    if (pos == 0xFFFFFFFFu || !find_item(h, pos, flags, &owner, &index))
        return AppendMenu(h, flags, id, text);
    Menu* m = menu_of(owner);
    m->items.insert(m->items.begin() + index, make_item(flags, id, text));
    return TRUE;
}

// Replaces the whole item, so earlier check and grey marks are lost unless passed again. A former
// submenu is not freed.
BOOL ModifyMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem* it = find_item(h, pos, flags);
    if (!it) return FALSE;
    *it = make_item(flags, id, text);
    return TRUE;
}

// Leaves the item's submenu alive for reuse, whereas DeleteMenu destroys it.
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) {
    HMENU owner;
    int index;
    if (!find_item(h, pos, flags, &owner, &index)) return FALSE;
    Menu* m = menu_of(owner);
    m->items.erase(m->items.begin() + index);
    return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) {
    HMENU owner;
    int index;
    MenuItem* it = find_item(h, pos, flags, &owner, &index);
    if (!it) return FALSE;
    // Done while the item still exists, since the erase below ends the life of what it points to.
    if (it->sub) destroy_menu_tree(it->sub);
    Menu* m = menu_of(owner);
    m->items.erase(m->items.begin() + index);
    return TRUE;
}

// Returns the earlier grey and disabled bits, or -1 if there is no such item. Nothing is redrawn;
// for an item on the bar, DrawMenuBar does that.
BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
    MenuItem* it = find_item(h, item, flags);
    if (!it) return -1;
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
    MenuItem* it = find_item(h, item, flags);
    if (!it) return 0xFFFFFFFFu;
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL DrawMenuBar(HWND h) {
    Window* w = win(h);
    if (!w) return FALSE;
    w->nc_dirty = true;
    draw_nonclient(w);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const RECT*) {
    // Not used by these programs: floating pop-ups are not offered.
    return FALSE;
}
