// Files dropped from the desktop's file manager onto a window (the platform's drag-and-drop of files).
//
// A window that called DragAcceptFiles(hwnd, TRUE) receives WM_DROPFILES when files are dropped onto
// it (or onto one of its child windows): wParam is an HDROP that names the dropped files as DOS paths
// on the drive map (in the ANSI character set, as program texts are); the receiver reads them with DragQueryFile and releases the handle with DragFinish.
// Host files that lie on no drive, or whose names have no OEM form, are left out; when none is left,
// no message is sent.
#pragma once
#include "win/types.h"
#include <string>
#include <vector>

#define WM_DROPFILES 0x0233

KV_DECLARE_HANDLE(HDROP);

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. Otherwise copies file `index` (at most size - 1 characters and
// a terminator) and returns its length; with buffer == nullptr returns the length only. 0 when there is
// no such file.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window that received it; TRUE when in its client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

namespace kv::user {
// The back-ends' entry: host paths (UTF-8) dropped onto top-level window `hwnd` at point `client`
// (client coordinates). Posts WM_DROPFILES to the nearest window at or above the point's child that
// accepts files. Returns TRUE when a message was posted.
BOOL drop_host_files(HWND hwnd, POINT client, const std::vector<std::string>& host_paths);
} // namespace kv::user
