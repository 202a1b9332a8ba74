// The gauge control, window class "zYzGauge": a bar with its percentage, in four orientations.
#pragma once
#include "win/types.h"

#define GAUGE_CLASS "zYzGauge"
enum {
    GM_SETRANGE = 1024,
    GM_GETRANGE = 1025,
    GM_SETPOSITION = 1026,
    GM_GETPOSITION = 1027,
    GM_SETORIENTATION = 1028,
    GM_GETORIENTATION = 1029,
    GM_SETBARCOLOR = 1030,
    GM_GETBKCOLOR = 1031,
    GM_SETBKCOLOR = 1032,
    GM_GETBARCOLOR = 1033,
    GM_SET3DWIDTH = 1034,
    GM_GET3DWIDTH = 1035,
    GM_SETBEZELWIDTH = 1036,
    GM_GETBEZELWIDTH = 1037,
    GM_DELTAPOS = 1038,
};

bool register_gauge_class(HINSTANCE instance);
LRESULT GAUGEWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
