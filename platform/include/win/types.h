// Basic types of the Win16-shaped platform layer. Handles are opaque pointers; WPARAM and LPARAM are
// pointer-sized so that pointers travel in messages as they did in 16:16 far pointers.
#pragma once
#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using HFILE = int;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define HFILE_ERROR (-1)

// Each use makes a distinct incomplete struct, so passing an HMENU where an HWND is expected fails
// to compile. The macro leaves out the final semicolon, which the use supplies.
#define KV_DECLARE_HANDLE(name)                                                                              \
    struct name##__;                                                                                         \
    using name = name##__*
KV_DECLARE_HANDLE(HWND);
KV_DECLARE_HANDLE(HINSTANCE);
KV_DECLARE_HANDLE(HMENU);
KV_DECLARE_HANDLE(HDC);
// The trailing underscore leaves the plain name free for the void* alias below, which takes any
// object handle without a cast.
KV_DECLARE_HANDLE(HGDIOBJ_);
KV_DECLARE_HANDLE(HBRUSH);
KV_DECLARE_HANDLE(HPEN);
KV_DECLARE_HANDLE(HFONT);
KV_DECLARE_HANDLE(HBITMAP);
KV_DECLARE_HANDLE(HICON);
KV_DECLARE_HANDLE(HCURSOR);
KV_DECLARE_HANDLE(HACCEL);
KV_DECLARE_HANDLE(HHOOK);
KV_DECLARE_HANDLE(HGLOBAL);
KV_DECLARE_HANDLE(HRSRC);
KV_DECLARE_HANDLE(HTASK);
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HLOCAL = HGLOBAL;

struct POINT {
    int x, y;
};
struct SIZE {
    int cx, cy;
};
struct RECT {
    int left, top, right, bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using FARPROC = void (*)();

// The result is unsigned: a packed coordinate of -5 comes back as 65531 until it is cast to SHORT.
#define LOWORD(l) ((WORD)((std::uintptr_t)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((std::uintptr_t)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xFF))
// Both halves are cut to 16 bits first, so a negative low half cannot spill into the high one.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
// A high half of 0x8000 or more sign-extends in a 64-bit LPARAM; HIWORD masks the extra bits off
// again.
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(i) ((LPCSTR)(std::uintptr_t)((WORD)(i)))
// A null pointer also passes this test, as number 0.
#define IS_INTRESOURCE(p) (((std::uintptr_t)(p) >> 16) == 0)
// Red sits in the low byte: RGB(255, 128, 0) gives 0x000080FF.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
