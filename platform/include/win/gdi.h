// Drawing: device contexts on window framebuffers and memory bitmaps, pens, brushes, fonts, text,
// bitmaps, clipping, device capabilities, and the rectangle helpers. Coordinates are logical pixels
// (MM_TEXT); colours are COLORREF 0x00BBGGRR as made by RGB().
#pragma once
#include "win/types.h"

KV_DECLARE_HANDLE(HRGN);

// ---- stock objects -------------------------------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);      // returns the previous object of that kind; 0 on failure
BOOL DeleteObject(HGDIOBJ obj);                  // stock objects and selected objects are not deleted
int GetObject(HGDIOBJ obj, int size, void* out); // BITMAP for bitmaps, LOGFONT for fonts

// ---- system colours ------------------------------------------------------------------------------
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_MAX 20

COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index); // shared brush, never deleted
// A class background of (HBRUSH)(COLOR_xxx + 1) is resolved by user/ through GetSysColorBrush.

// ---- pens and brushes ----------------------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define PS_INSIDEFRAME 6

HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);

// ---- colours and modes of a DC -------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFFu

COLORREF SetTextColor(HDC hdc, COLORREF colour); // return the previous colour
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

#define R2_NOT 6
#define R2_COPYPEN 13
#define R2_XORPEN 7
int SetROP2(HDC hdc, int mode); // R2_COPYPEN, R2_NOT, R2_XORPEN for pens and Rectangle

// ---- device contexts -----------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc); // hdc may be 0; a memory DC with a 1x1 bitmap selected
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init); // "DISPLAY" only
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output,
             const void* init); // "DISPLAY": the screen, no pixels
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved); // saved < 0: relative to the latest

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x800
int GetDeviceCaps(HDC hdc, int index); // NUMCOLORS is -1 on the true-colour screen, 2 on a monochrome bitmap
// Shows what was drawn now, also between two display frames (a program that blocks next, in a long
// copy, is seen as it drew itself).
BOOL GdiFlush(void);

// ---- coordinates and clipping --------------------------------------------------------------------
DWORD SetViewportOrg(HDC hdc, int x, int y); // previous origin, x | y << 16
DWORD GetViewportOrg(HDC hdc);
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD GetWindowOrg(HDC hdc);
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy);

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int SelectClipRgn(HDC hdc, HRGN rgn); // a copy of the (rectangular) region in device coordinates; 0 = none
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom); // only when it trims a side
int GetClipBox(HDC hdc, RECT* out);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rc);

// ---- drawing -------------------------------------------------------------------------------------
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);  // right and bottom edges excluded
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush); // one-pixel border inside rc
void InvertRect(HDC hdc, const RECT* rc);
void DrawFocusRect(HDC hdc, const RECT* rc);                       // dotted, drawn by inversion
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom); // pen frame, brush fill
DWORD MoveTo(HDC hdc, int x, int y);                               // previous position, x | y << 16
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y); // the end point itself is not drawn
BOOL Polyline(HDC hdc, const POINT* pts, int count);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC hdc, int x, int y);

// Raster operations (the three-operand codes of the ones we implement).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Monochrome sources become the text colour (0 bits) and background colour (1 bits) of hdc.
BOOL BitBlt(HDC hdc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC hdc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);

// ---- bitmaps -------------------------------------------------------------------------------------
struct BITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    int bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
};
// bits: rows padded to 16 bits (Win16 layout); 1 bit per pixel (MSB first, 1 = white) or 32 (0x00RRGGBB).
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bits_per_pixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h); // monochrome when hdc is a fresh memory DC
LONG GetBitmapBits(HBITMAP bmp, LONG count, void* out);

// ---- fonts and text ------------------------------------------------------------------------------
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OEM_CHARSET 255
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

struct LOGFONT {
    int lfHeight; // > 0: cell height, < 0: character (em) height, 0: default
    int lfWidth;
    int lfEscapement;
    int lfOrientation;
    int lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
using LPLOGFONT = LOGFONT*;

// Faces: fixed pitch (FIXED_PITCH, FF_MODERN, OEM_CHARSET, or a face containing "Courier",
// "Mono", "Terminal", "Fixedsys") gives the monospaced face, else the proportional one.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision,
                 BYTE quality, BYTE pitch_and_family, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* lf);

struct TEXTMETRIC {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily; // low bit set = variable pitch, as the platform had it
    BYTE tmCharSet;
    int tmOverhang;
    int tmDigitizedAspectX;
    int tmDigitizedAspectY;
};
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
int GetTextFace(HDC hdc, int size, LPSTR out);

// Text is in the font's character set: code page 437 for OEM fonts, code page 1252 otherwise.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count); // cx | cy << 16
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* out);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths);

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);

#define ETO_GRAYED 1
#define ETO_OPAQUE 2
#define ETO_CLIPPED 4
// count < 0: the text is zero-terminated. dx: per-character advances (may be 0).
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const int* dx);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
// Tab stops in pixels; no stops: every 8 average characters. Returns cx | cy << 16.
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int ntabs, const int* tabs, int origin);
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int ntabs, const int* tabs);

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// "&x" underlines x, "&&" is a literal '&', unless DT_NOPREFIX. Returns the height of the text drawn.
// DT_CALCRECT sets rc->right/bottom to the text's extent and draws nothing.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rc, UINT format);
// Draws text in COLOR_GRAYTEXT in the Win 3.x embossed style (white shadow), for disabled controls.
BOOL GrayString(HDC hdc, HBRUSH brush, void* unused, LPARAM text, int count, int x, int y, int w, int h);

// ---- rectangles (pure helpers) -------------------------------------------------------------------
void SetRect(RECT* rc, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* rc);
void CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL EqualRect(const RECT* a, const RECT* b);
void OffsetRect(RECT* rc, int dx, int dy);
void InflateRect(RECT* rc, int dx, int dy);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b); // out empty (all 0) and FALSE when disjoint
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* out, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);

// ---- Layer services (not GDI; for the other platform modules) -----------------------------------------
namespace kv::gdi {
// While set, text is drawn without keeping it (or its pixels) in the cache of finished runs: an edit
// field's text may be a password.
void keep_text_uncached(bool on);
} // namespace kv::gdi
