// Window classes: registration, look-up and the class data of a window.
#include "user/user_internal.h"
#include <cstring>

namespace kv::user {

// Builds one search key and compares it with the upper-case name stored in each class, so letter
// case doesn't matter. An integer name becomes "#" plus its decimal value: 32770 gives "#32770"
// and matches a class registered under that text. Null or no match returns nullptr. The pointer is
// borrowed from the state's list.
Class* find_class(LPCSTR name) {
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

ATOM RegisterClass(const WNDCLASS* wc) {
    ensure_init();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // A name already taken, in any letter case, is refused and the existing class stays as it was.
    if (find_class(wc->lpszClassName)) return 0;
    auto c = std::make_unique<Class>();
    c->name = IS_INTRESOURCE(wc->lpszClassName) ? "#" + std::to_string((std::uintptr_t)wc->lpszClassName)
                                                : std::string(wc->lpszClassName);
    // Must use the same upper-casing as find_class, or the class could not be found again.
    c->upper = upper_ansi(c->name);
    c->wc = *wc;
    if (wc->lpszMenuName) c->menu_name = resource_key(wc->lpszMenuName);
    c->wc.lpszClassName = nullptr; // the caller's text may not live on
    c->wc.lpszMenuName = nullptr;
    state().classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + state().classes.size());
}

// Refuses unknown and built-in classes, and a class that a window still points to, since erasing
// destroys the Class object and would leave that window's cls dangling.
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

// With a null out this is a plain existence test. The name and menu strings handed back point into
// the class record, so they last only until the class is unregistered.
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
    // strncpy adds no terminator when the name fills the space. With size 4, "BUTTON" comes back
    // as "BUT" and the result is 3.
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

// Writes to the class record shared by its windows, not to the one window. The old value is read
// through GetClassLong before the switch overwrites it; an offset not listed returns 0 and changes
// nothing.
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
