// What the window manager needs from gdi/ beyond the public drawing API.
#pragma once
#include "display/display.h"
#include "win/gdi.h"
#include <cstdint>

namespace kv::gdi {

// A device context that draws into `surface` (a window's framebuffer). `origin` is the device
// position of logical (0,0) (a child window's client origin inside the top-level surface); `clip`
// is in surface pixels (the visible part of that client area). The DC starts with the stock
// defaults: black text on white, opaque, SYSTEM_FONT, BLACK_PEN, WHITE_BRUSH.
HDC create_window_dc(const kv::display::Surface& surface, POINT origin, RECT clip);
// Frees a DC from create_window_dc (objects selected into it stay alive; the caller deletes them).
void release_dc(HDC hdc);
// Re-targets a window DC after its surface moved or its clip changed (BeginPaint may reuse a DC).
void retarget_window_dc(HDC hdc, const kv::display::Surface& surface, POINT origin, RECT clip);

// A colour bitmap from 0xAARRGGBB pixels, rows top to bottom, `w` pixels each (no padding).
// Alpha below 128 is treated as transparent where a caller draws with draw_bitmap_masked;
// BitBlt copies the RGB only.
HBITMAP bitmap_from_pixels(int w, int h, const std::uint32_t* argb);
// Draws a bitmap made by bitmap_from_pixels leaving transparent pixels (alpha < 128) untouched
// (icons, picture buttons with a transparent colour).
BOOL draw_bitmap_masked(HDC hdc, int x, int y, HBITMAP bmp);

// The system font's base units: average character width and cell height in pixels, as
// GetDialogBaseUnits reports them (x = LOWORD, y = HIWORD). Dialog units: x*cx/4, y*cy/8.
SIZE dialog_base_units();

// The surface behind a DC (0 pixels for an information context) and the DC's device origin.
kv::display::Surface dc_surface(HDC hdc);

} // namespace kv::gdi
