// Files dropped onto windows: which windows accept them, and the handle that carries their names.
#include "dos/paths.h"
#include "win/kernel.h"
#include "win/shellapi.h"
#include "win/user.h"
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Hands files dropped from the host to a window through WM_DROPFILES. drop_host_files looks for an
// accepting window, fills a DropRecord with DOS names, enters it in the live set and posts its
// address as the handle. The receiver reads it with DragQueryFile and DragQueryPoint and must end
// with DragFinish, which frees it.
struct DropRecord {
    std::vector<std::string> files; // DOS paths, ANSI as the program reads them
    POINT point{0, 0};
    bool in_client = true;
};

std::set<HWND>& accepting() {
    static std::set<HWND> windows;
    return windows;
}

std::set<DropRecord*>& live_drops() {
    static std::set<DropRecord*> drops;
    return drops;
}

// The handle is only compared as an address until it is found in the live set, so a finished or
// foreign handle is never dereferenced.
DropRecord* record_of(HDROP drop) {
    auto* r = reinterpret_cast<DropRecord*>(drop);
    return live_drops().count(r) ? r : nullptr;
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (accept)
        accepting().insert(hwnd);
    else
        accepting().erase(hwnd);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    DropRecord* r = record_of(drop);
    if (!r) return 0;
    if (index == 0xFFFFFFFFu) return (UINT)r->files.size();
    if (index >= r->files.size()) return 0;
    const std::string& f = r->files[index];
    if (buffer && size > 0) lstrcpyn(buffer, f.c_str(), (int)size);
    // The full length without the terminator, even when the copy was cut short or no buffer was
    // given.
    return (UINT)f.size();
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    DropRecord* r = record_of(drop);
    if (!r || !point) return FALSE;
    *point = r->point;
    return r->in_client;
}

void DragFinish(HDROP drop) {
    DropRecord* r = record_of(drop);
    if (!r) return;
    live_drops().erase(r);
    delete r;
}

namespace kv::user {

BOOL drop_host_files(HWND hwnd, POINT client, const std::vector<std::string>& host_paths) {
    if (!IsWindow(hwnd)) return FALSE;
    // The window under the point, then its parents, up to the first that accepts files.
    HWND target = ChildWindowFromPoint(hwnd, client);
    if (!target) target = hwnd;
    // The climb ends at hwnd itself and never reaches windows above it.
    while (target && !accepting().count(target))
        target = target == hwnd ? nullptr : GetParent(target);
    if (!target) return FALSE;
    // Windows destroyed without withdrawing their acceptance are dropped from the set here.
    for (auto it = accepting().begin(); it != accepting().end();)
        it = IsWindow(*it) ? std::next(it) : accepting().erase(it);

    auto r = std::make_unique<DropRecord>();
    for (const std::string& host : host_paths) {
        std::string dos;
        // A file with no DOS path is left out; if none remains, nothing is posted.
        if (!kv::dos::to_dos_path(host, dos)) continue;
        std::string ansi(dos.size() + 1, '\0');
        OemToAnsi(dos.c_str(), ansi.data());
        ansi.resize(std::strlen(ansi.c_str()));
        r->files.push_back(ansi);
    }
    if (r->files.empty()) return FALSE;
    POINT p = client;
    MapWindowPoints(hwnd, target, &p, 1);
    r->point = p;
    RECT rc;
    GetClientRect(target, &rc);
    r->in_client = p.x >= 0 && p.y >= 0 && p.x < rc.right && p.y < rc.bottom;
    DropRecord* raw = r.release();
    // Registered before posting, so the handle is already valid when the message is read. If
    // posting fails, the record is freed here, since no receiver will finish it.
    live_drops().insert(raw);
    if (!PostMessage(target, WM_DROPFILES, (WPARAM)raw, 0)) {
        live_drops().erase(raw);
        delete raw;
        return FALSE;
    }
    return TRUE;
}

} // namespace kv::user
