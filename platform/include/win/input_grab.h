// Keyboard and pointer grab of one top-level window on a real display: while it is held, the keys the
// desktop keeps for itself (window switching, the window manager's shortcuts) and the pointer go to that
// window only. What stays outside any program's reach (a virtual-terminal switch, the display server's
// own keys) stays so. The headless back-end records the grab.
#pragma once
#include "win/types.h"

// FALSE when the window is no top-level window shown on the display.
BOOL GrabInput(HWND window, BOOL grab);
