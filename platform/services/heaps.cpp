// The local heaps of USER and GDI as the about box and the like ask for them: a 64 KB heap each, of
// which the layer's live windows and objects take fixed-size records.
#include "gdi/gdi_internal.h"
#include "user/user_internal.h"
#include "win/kernel.h"
#include <cctype>
#include <string>

namespace {

// Record sizes near those of the 16-bit system's own heaps.
constexpr DWORD HEAP_SIZE = 0xFFFF;
constexpr DWORD USER_BASE = 4096, WINDOW_RECORD = 96, CLASS_RECORD = 48, TIMER_RECORD = 16, HOOK_RECORD = 16;
constexpr DWORD GDI_BASE = 2048, OBJECT_RECORD = 32, DC_RECORD = 128;

enum Module { KERNEL_MODULE = 1, USER_MODULE = 2, GDI_MODULE = 3 };

std::string upper(LPCSTR name) {
    std::string s = name ? name : "";
    for (char& c : s)
        c = char(std::toupper((unsigned char)c));
    return s;
}

DWORD report(DWORD used) {
    DWORD free = used >= HEAP_SIZE ? 0 : HEAP_SIZE - used;
    return (DWORD)MAKELONG(free, HEAP_SIZE);
}

} // namespace

HMODULE GetModuleHandle(LPCSTR name) {
    std::string n = upper(name);
    if (n == "KERNEL") return (HMODULE)(std::uintptr_t)KERNEL_MODULE;
    if (n == "USER") return (HMODULE)(std::uintptr_t)USER_MODULE;
    if (n == "GDI") return (HMODULE)(std::uintptr_t)GDI_MODULE;
    return nullptr;
}

DWORD GetHeapSpaces(HMODULE module) {
    switch ((std::uintptr_t)module) {
    case USER_MODULE: {
        kv::user::State& s = kv::user::state();
        DWORD windows = 0;
        for (auto& w : s.windows)
            if (w) windows++;
        DWORD used = USER_BASE + windows * WINDOW_RECORD + (DWORD)s.classes.size() * CLASS_RECORD +
                     (DWORD)s.timers.size() * TIMER_RECORD + (DWORD)s.hooks.size() * HOOK_RECORD;
        return report(used);
    }
    case GDI_MODULE:
        return report(GDI_BASE + (DWORD)kv::gdi::live_object_count() * OBJECT_RECORD +
                      (DWORD)kv::gdi::live_dc_count() * DC_RECORD);
    }
    return 0;
}
