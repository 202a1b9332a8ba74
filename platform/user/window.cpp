// The window manager's state and its reset, the window table, creation and destruction, relations between
// windows and the data they carry.
#include "user/user_internal.h"
#include <algorithm>
#include <cstring>

namespace kv::user {

// Keeps windows in a table indexed by handle slot and builds creation, teardown, lookup, text and
// data access on it. One shared State holds that table, the top-level z-order, timers, posted
// messages and the focus, active and capture handles. Code passes handles around, and win() turns
// them into pointers, giving null once a window is gone. CreateWindowEx enters the window in the
// table before sending its creation messages; DestroyWindow sends WM_DESTROY down the whole tree
// before freeing it. A window procedure may destroy windows, so a Window pointer must be looked up
// again after a send.
State& state() {
    static State s;
    return s;
}

// The flag is set before the classes are registered, so a nested call returns at once. The table
// starts with one empty entry because slot 0 means "no window".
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

// Gives null for slot 0, a slot past the end of the table and a freed slot. The table owns the
// Window, so callers must not delete the pointer or keep it beyond the window's life.
Window* win(HWND h) {
    std::uint32_t slot = slot_of(h);
    State& s = state();
    if (slot == 0 || slot >= s.windows.size()) return nullptr;
    Window* w = s.windows[slot].get();
    return w;
}

} // namespace kv::user

using namespace kv::user;

// ---- Module reset for tests ---------------------------------------------------------------------------

void kv::user::reset() {
    State& s = state();
    // Destroying the windows comes first, while their procedures can still use the state and their
    // classes still exist. It also has to precede clearing the queue, since procedures may post
    // messages as they go.
    destroy_all();
    s.posted.clear();
    s.quit_posted = false;
    s.timers.clear();
    s.hooks.clear();
    s.focus = s.active = s.capture = nullptr;
    s.keys = {};
    s.async_keys = {};
    s.clipped = false;
    s.drag = nullptr;
    s.in_menu = false;
    s.modal_depth = 0;
    s.current_task = 1;
    s.calls_from_other_task.clear();
    // Built-in classes stay: `initialised` remains true, so ensure_init would not register them a
    // second time.
    s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(), [](auto& c) { return !c->builtin; }),
                    s.classes.end());
}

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
        w->disp = c->upper == "#32768" ? b.create_popup(x, y, std::max(1, width), std::max(1, height))
                                       : b.create_window(w->text, x, y, std::max(1, width), std::max(1, height));
        if (Window* o = win(w->owner); o && o->disp && c->upper != "#32768") b.set_owner(w->disp, o->disp);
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

// Tells a parent before its children, while the handles of the tree still work. The child list is
// copied because a handler may destroy or move children during the walk.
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

// Frees children before their parent, so a window gets WM_NCDESTROY when its children are already
// gone. The root's entry in its parent's list or the top-level list is left for the caller to
// remove.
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
    // Messages still queued for the window are turned into WM_NULL in place, which keeps the
    // queue's order and length. Left alone, they could reach a later window that was given the
    // same slot.
    for (auto& m : s.posted)
        if (m.hwnd == h)
            m.message = WM_NULL, m.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFFFFFFu));
    // Shared handles to the window are dropped before its slot is released, for the same reason.
    if (s.focus == h) s.focus = nullptr;
    if (s.active == h) s.active = nullptr;
    if (s.capture == h) s.capture = nullptr;
    if (s.drag == h) s.drag = nullptr;
    if (w->disp) kv::display::backend().destroy_window(w->disp);
    if (w->menu) destroy_menu_tree(w->menu);
    if (w->sysmenu) destroy_menu_tree(w->sysmenu);
    // Deletes the Window, so `w` must not be used after this.
    s.windows[slot_of(h)].reset();
}

// Works on a copy because DestroyWindow edits the list. A window may already have gone with its
// owner, hence the check.
void destroy_all() {
    State& s = state();
    std::vector<HWND> tops = s.toplevel;
    for (HWND h : tops)
        if (win(h)) DestroyWindow(h);
}

} // namespace kv::user

BOOL DestroyWindow(HWND h) {
    Window* w = win(h);
    // The mark stops a handler that calls DestroyWindow on the same window from starting a second
    // teardown; that inner call returns FALSE.
    if (!w || w->destroying) return FALSE;
    State& s = state();
    w->destroying = true;
    // Owned windows go first.
    if (!(w->style & WS_CHILD)) {
        // The owned windows are collected first, since destroying one removes it from the list
        // being walked.
        std::vector<HWND> owned;
        for (HWND t : s.toplevel)
            if (Window* o = win(t); o && o->owner == h) owned.push_back(t);
        for (HWND o : owned)
            DestroyWindow(o);
    }
    w = win(h);
    if (!w) return TRUE;
    if (w->style & WS_CHILD) {
        // A parent that is itself being destroyed is not told. Children freed along with their
        // parent send no such notice, as free_tree does not come through here.
        if (Window* p = win(w->parent); p && !p->destroying && !(w->exstyle & 0x4))
            send(w->parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(slot_of(h), w->id));
    }
    w = win(h);
    if (!w) return TRUE;
    // Hidden while the window is still whole, so that the parent or the screen behind it gets
    // repainted.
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
    // Both values are read now because free_tree clears the active handle and deletes the window.
    bool was_active = s.active == h;
    HWND owner = w->owner;
    send_destroy(h);
    w = win(h);
    if (w) {
        // Parent and kind must be copied before free_tree, which leaves `w` dangling.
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
    // If another window is active it stays so. Otherwise activation goes to a visible, enabled
    // owner, or failing that to the first such window from the top of the z-order.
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

// ---- Queries ----------------------------------------------------------------------------------------------

BOOL IsWindow(HWND h) {
    return win(h) != nullptr;
}
// A window counts as visible only if its ancestors are visible too, unlike IsWindowEnabled, which
// looks at the window's own bit alone.
BOOL IsWindowVisible(HWND h) {
    Window* w = win(h);
    return w && is_visible_chain(w);
}
BOOL IsWindowEnabled(HWND h) {
    Window* w = win(h);
    return w && !(w->style & WS_DISABLED);
}
// Climbs from `h` through its parents, so a descendant at any depth counts but the window itself
// does not. The climb ends at a top-level window, so owned windows are not children.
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

// For a top-level window this is the owner, which may be null.
HWND GetParent(HWND h) {
    Window* w = win(h);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Works for child windows alone; null means failure. The child's rectangle is left as it is and
// now counts from the new parent's client area. It lands on top of its new siblings, whereas a
// newly created child goes to the bottom.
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
    // Siblings are the parent's children for a child and the top-level list for other windows,
    // both ordered from top to bottom. In a list A, B, C the next of B is C and the previous is A;
    // past either end the result is null.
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

// No Window stands for the desktop. Null fits the calls that take it as the screen, such as
// GetTopWindow.
HWND GetDesktopWindow() {
    return nullptr;
}

// A null class or title matches anything, while an unknown class ends the search at once. Titles
// are compared exactly with the stored text, without asking the window, and the topmost match
// wins.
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

// The point is in the parent's client coordinates, as are the children's rectangles. Looks at
// direct children only, topmost first, and skips hidden ones; a point outside the client area
// gives null, one over no child gives the parent.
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
            // The client rectangle is shifted to start at 0,0 to match `local`. A point on the
            // frame or caption fails the test, and the search stops at this window.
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

// Walks a copy so the callback may create or destroy windows; those destroyed meanwhile are
// skipped.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
    std::vector<HWND> tops = state().toplevel;
    for (HWND t : tops)
        if (win(t) && !proc(t, lp)) return FALSE;
    return TRUE;
}

// Visits a child and then its descendants before the next sibling. False means the callback asked
// to stop and is passed straight up; a window that has vanished just counts as having no children.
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
        // The whole value must fit. With twelve extra bytes and an eight-byte LONG_PTR, offset 4
        // works and offset 5 gives 0.
        if (static_cast<size_t>(offset) + sizeof(LONG_PTR) > w->extra.size()) return 0;
        LONG_PTR v;
        // Copied bytewise because the offset need not be aligned for a LONG_PTR.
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
    // Read before the change so it can be returned. A result of 0 may mean failure or an old value
    // of 0.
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
    // The visible bit keeps its present value, so showing and hiding remain with SetWindowPos,
    // which also updates the host window.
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
    // Negative offsets name the same fields as GetWindowLong, cut to their low 16 bits.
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

// The three property calls build the key with resource_key, so a name finds what was stored under
// it. The pointer is kept as given, and the caller remains responsible for what it points to.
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
    // Ends the string first, so the buffer holds an empty text if the handle is bad.
    buffer[0] = 0;
    if (!win(h)) return 0;
    // The text is asked for by message, so a window procedure can supply its own.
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
