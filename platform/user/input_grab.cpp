// GrabInput: the display back-end's grab of a top-level window's keyboard and pointer.
#include "win/input_grab.h"
#include "display/display.h"
#include "user/user_internal.h"

BOOL GrabInput(HWND h, BOOL grab) {
    kv::user::Window* w = kv::user::win(h);
    if (!w || !w->disp) return FALSE;
    kv::display::backend().grab_input(w->disp, grab != FALSE);
    return TRUE;
}
