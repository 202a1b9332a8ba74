// X11 specifics of the SDL back-end: see x11_desktop.h.
#include "display/sdl/x11_desktop.h"
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kv::display::x11 {
namespace {

bool info(SDL_Window* w, Display*& dpy, Window& xw) {
    if (!w) return false;
    SDL_SysWMinfo i;
    SDL_VERSION(&i.version);
    if (!SDL_GetWindowWMInfo(w, &i) || i.subsystem != SDL_SYSWM_X11) return false;
    dpy = i.info.x11.display;
    xw = i.info.x11.window;
    return dpy && xw;
}

int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;

// A window destroyed by another client makes every later request on it fail; those failures are
// expected until the back-end has heard of the destruction and made the window again.
int on_error(Display* dpy, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
    return g_previous_handler ? g_previous_handler(dpy, e) : 0;
}

} // namespace

unsigned long window_id(SDL_Window* w) {
    Display* dpy;
    Window xw;
    return info(w, dpy, xw) ? xw : 0;
}

void make_dialog(SDL_Window* w, SDL_Window* owner) {
    Display* dpy;
    Window xw, xo;
    if (!info(w, dpy, xw) || !info(owner, dpy, xo)) return;
    XSetTransientForHint(dpy, xw, xo);
    Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(dpy, xw, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    XFlush(dpy);
}

bool window_manager_present(SDL_Window* w) {
    Display* dpy;
    Window xw;
    if (!info(w, dpy, xw)) return true; // not X: the desktop does its own stacking
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &n, &after, &data) == Success &&
                   n == 1;
    if (data) XFree(data);
    return present;
}

void raise_only(SDL_Window* w) {
    Display* dpy;
    Window xw;
    if (!info(w, dpy, xw)) return;
    XRaiseWindow(dpy, xw);
    XFlush(dpy);
}

bool grab(SDL_Window* w) {
    Display* dpy;
    Window xw;
    if (!info(w, dpy, xw)) return false;
    int k = XGrabKeyboard(dpy, xw, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    int p = XGrabPointer(dpy, xw, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, xw, None, CurrentTime);
    XSync(dpy, False);
    return k == GrabSuccess && p == GrabSuccess;
}

void ungrab(SDL_Window* w) {
    Display* dpy;
    Window xw;
    if (!info(w, dpy, xw)) return;
    XUngrabKeyboard(dpy, CurrentTime);
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
}

void watch_destruction() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Each time the display is opened: SDL puts in a handler of its own then.
    auto before = XSetErrorHandler(on_error);
    if (before != on_error) g_previous_handler = before;
}

unsigned long destroyed_window(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

} // namespace kv::display::x11
