// Accelerator tables: loading them from the compiled resources and turning keys into commands.
#include "user/user_internal.h"
#include "win/resources.h"
#include <map>
#include <vector>

namespace {
struct AccelTable {
    std::vector<RcAccel> entries;
};
} // namespace

using namespace kv::user;

// One table per resource, loaded once and kept for the life of the process: loading the same
// resource again gives the same handle, so repeated loads do not pile up copies.
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
    const RcAccelTable* t = RcFindAccelerators(inst, name);
    if (!t) return nullptr;
    static auto& loaded = *new std::map<const RcAccelTable*, AccelTable>;
    auto [it, fresh] = loaded.try_emplace(t);
    if (fresh) it->second.entries.assign(t->entries, t->entries + t->count);
    return reinterpret_cast<HACCEL>(&it->second);
}

int TranslateAccelerator(HWND h, HACCEL ha, MSG* m) {
    if (!ha || !m || !win(h)) return 0;
    auto* a = reinterpret_cast<AccelTable*>(ha);
    bool keydown = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
    bool chr = m->message == WM_CHAR || m->message == WM_SYSCHAR;
    if (!keydown && !chr) return 0;
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = (m->lParam & (1 << 29)) != 0;
    for (const RcAccel& e : a->entries) {
        if (e.flags & FVIRTKEY) {
            if (!keydown || e.key != (m->wParam & 0xFF)) continue;
            if (((e.flags & FSHIFT) != 0) != shift || ((e.flags & FCONTROL) != 0) != ctrl ||
                ((e.flags & FALT) != 0) != alt)
                continue;
        } else {
            if (!chr || e.key != (m->wParam & 0xFF)) continue;
            if (((e.flags & FALT) != 0) != alt) continue;
        }
        Window* w = win(h);
        // A disabled main window (modal dialog up) takes no accelerators.
        if (!is_enabled_chain(w)) return 0;
        if (w->menu && !(e.flags & FNOINVERT)) {
            UINT st = GetMenuState(w->menu, e.cmd, MF_BYCOMMAND);
            if (st != 0xFFFFFFFFu && (st & (MF_GRAYED | MF_DISABLED))) return 1;
            send(h, WM_INITMENU, reinterpret_cast<WPARAM>(w->menu), 0);
        }
        send(h, WM_COMMAND, e.cmd, MAKELPARAM(0, 1));
        return 1;
    }
    return 0;
}
