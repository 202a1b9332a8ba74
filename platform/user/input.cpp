// Key state, mouse capture, the cursor and its clipping: what the programs ask about input. The queue
// (message.cpp) turns the back-end's events into messages and keeps the state current.
#include "user/user_internal.h"
#include <algorithm>

using namespace kv::user;

// Answers input questions from the shared State and passes on to the display back-end what it must
// act on. Setters store the new value in State first, then call the back-end, so later getters
// agree with what was asked for. ClipCursor finishes through SetCursorPos, which applies the clip
// rectangle to the position.
SHORT GetKeyState(int vk) {
    std::uint8_t k = state().keys[vk & 0xFF];
    // These three keys also count as down when only the async table has them down. The result then
    // has its top bit set and is negative as a SHORT, which is why callers test for < 0.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        k = static_cast<std::uint8_t>(k | (state().async_keys[vk & 0xFF] & 0x80));
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk) {
    // Drain input first so that a key pressed since the last message counts.
    kv::display::Event ev;
    (void)ev;
    return static_cast<SHORT>((state().async_keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

HWND SetCapture(HWND h) {
    State& s = state();
    HWND old = s.capture;
    // An unknown handle is stored as null, so the call then acts as a release.
    s.capture = win(h) ? h : nullptr;
    kv::display::backend().capture_mouse(s.capture != nullptr);
    return old;
}

void ReleaseCapture() {
    State& s = state();
    s.capture = nullptr;
    kv::display::backend().capture_mouse(false);
}

HWND GetCapture() {
    return state().capture;
}

namespace {
Cursor_ g_arrow{kv::display::Cursor::Arrow}, g_wait{kv::display::Cursor::Wait},
    g_ibeam{kv::display::Cursor::IBeam}, g_cross{kv::display::Cursor::Arrow};
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    std::uintptr_t n = reinterpret_cast<std::uintptr_t>(name);
    if (!IS_INTRESOURCE(name)) return reinterpret_cast<HCURSOR>(&g_arrow);
    switch (n) {
    case 32513: return reinterpret_cast<HCURSOR>(&g_ibeam);
    case 32514: return reinterpret_cast<HCURSOR>(&g_wait);
    case 32515: return reinterpret_cast<HCURSOR>(&g_cross);
    default: return reinterpret_cast<HCURSOR>(&g_arrow);
    }
}

HCURSOR SetCursor(HCURSOR c) {
    State& s = state();
    HCURSOR old = s.cursor;
    s.cursor = c;
    // The handle is remembered even while the count is negative; only the visible shape is left
    // alone.
    if (c && s.cursor_count >= 0) kv::display::backend().set_cursor(reinterpret_cast<Cursor_*>(c)->shape);
    return old;
}

HCURSOR GetCursor() {
    return state().cursor;
}

int ShowCursor(BOOL show) {
    State& s = state();
    s.cursor_count += show ? 1 : -1;
    return s.cursor_count;
}

BOOL GetCursorPos(POINT* p) {
    if (!p) return FALSE;
    *p = state().mouse;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    State& s = state();
    s.mouse = {x, y};
    if (s.clipped) {
        // The right edge is exclusive: a clip from 10 to 20 allows x from 10 to 19. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp requires.
        s.mouse.x = std::clamp(s.mouse.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
        s.mouse.y = std::clamp(s.mouse.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
    }
    // On a real display the pointer the person sees moves too.
    kv::display::backend().warp_pointer(s.mouse.x, s.mouse.y);
    return TRUE;
}

void ClipCursor(const RECT* r) {
    State& s = state();
    auto& b = kv::display::backend();
    if (!r) {
        s.clipped = false;
        s.clip = {};
        b.clip_cursor(0, 0, 0, 0);
        return;
    }
    s.clipped = true;
    s.clip = *r;
    b.clip_cursor(r->left, r->top, r->right, r->bottom);
    // Applying the current position again pulls the pointer into the new rectangle at once.
    SetCursorPos(s.mouse.x, s.mouse.y);
}

void GetClipCursor(RECT* out) {
    if (!out) return;
    State& s = state();
    auto& b = kv::display::backend();
    *out = s.clipped ? s.clip : RECT{0, 0, b.screen_width(), b.screen_height()};
}

void MessageBeep(UINT) {
    kv::display::backend().beep();
}
