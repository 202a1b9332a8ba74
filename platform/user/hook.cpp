// Windows hooks: installing and chaining them. The queue (message.cpp) calls the get-message hooks.
#include "user/user_internal.h"
#include <algorithm>

using namespace kv::user;

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, HTASK) {
    ensure_init();
    if (!proc || kind != WH_GETMESSAGE) return nullptr;
    auto h = std::make_unique<Hook>();
    h->kind = kind;
    h->proc = proc;
    HHOOK r = reinterpret_cast<HHOOK>(h.get());
    state().hooks.push_back(std::move(h));
    return r;
}

BOOL UnhookWindowsHookEx(HHOOK hh) {
    State& s = state();
    auto it = std::find_if(s.hooks.begin(), s.hooks.end(),
                           [&](auto& p) { return reinterpret_cast<HHOOK>(p.get()) == hh; });
    if (it == s.hooks.end()) return FALSE;
    s.hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hh, int code, WPARAM wp, LPARAM lp) {
    State& s = state();
    // The chain runs from the newest hook to the oldest: the next one is the one installed before hh.
    auto it = std::find_if(s.hooks.begin(), s.hooks.end(),
                           [&](auto& p) { return reinterpret_cast<HHOOK>(p.get()) == hh; });
    if (it == s.hooks.end()) return 0;
    while (it != s.hooks.begin()) {
        --it;
        if ((*it)->kind == WH_GETMESSAGE) return (*it)->proc(code, wp, lp);
    }
    return 0;
}
