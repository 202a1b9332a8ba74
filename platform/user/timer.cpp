// Timers and the tick count. The queue (message.cpp) delivers WM_TIMER when a timer is due.
#include "user/user_internal.h"
#include <algorithm>

using namespace kv::user;

// Keeps timers in the shared state, found by window and id together. Setting an existing pair
// restarts it in place; without a window the caller's id is replaced by a fresh one, which
// KillTimer then needs.
UINT SetTimer(HWND h, UINT id, UINT elapse, TIMERPROC proc) {
    ensure_init();
    State& s = state();
    if (h && !win(h)) return 0;
    if (!h) id = ++s.next_timer_id;
    for (auto& t : s.timers)
        if (t.hwnd == h && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = now() + std::max<UINT>(1, elapse);
            return id ? id : 1;
        }
    // A zero interval counts as 1, so a new timer is due after now.
    s.timers.push_back(Timer{h, id, elapse, proc, now() + std::max<UINT>(1, elapse), ++s.timer_seq});
    // Zero means failure, so id 0 is reported as 1 though stored as 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND h, UINT id) {
    State& s = state();
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    return TRUE;
}

DWORD GetTickCount() {
    return now();
}
DWORD GetCurrentTime() {
    return now();
}
