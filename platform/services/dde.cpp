// Global atoms for DDE: case-insensitive names with use counts.
#include "win/dde.h"
#include "win/kernel.h"

#include <cstring>
#include <map>
#include <string>

namespace {

struct Atom {
    std::string name;
    int uses = 0;
};

struct Atoms {
    std::map<ATOM, Atom> by_number;
    // Next number to try; 0xC000 is the lowest one handed out.
    ATOM next = 0xC000;
};

Atoms& atoms() {
    static Atoms a;
    return a;
}

bool same(const std::string& a, LPCSTR b) {
    return lstrcmpi(a.c_str(), b) == 0;
}

} // namespace

ATOM GlobalFindAtom(LPCSTR name) {
    if (!name) return 0;
    for (auto& [n, a] : atoms().by_number)
        if (same(a.name, name)) return n;
    return 0;
}

ATOM GlobalAddAtom(LPCSTR name) {
    // 0 signals failure and is never handed out as a number.
    if (!name || !*name || std::strlen(name) > 255) return 0;
    if (ATOM n = GlobalFindAtom(name)) {
        // The first spelling is kept: adding "Topic" and then "TOPIC" gives one atom named "Topic"
        // with two uses.
        atoms().by_number[n].uses++;
        return n;
    }
    Atoms& t = atoms();
    // Numbers are reused once the range 0xC000-0xFFFF has gone round.
    for (unsigned tries = 0; tries < 0x4000; tries++) {
        ATOM n = t.next;
        t.next = t.next == 0xFFFF ? 0xC000 : static_cast<ATOM>(t.next + 1);
        if (!t.by_number.count(n)) {
            t.by_number[n] = Atom{name, 1};
            return n;
        }
    }
    // All 0x4000 numbers were tried and are in use.
    return 0;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    auto it = atoms().by_number.find(atom);
    // Returning the atom itself means it was not found; 0 means success, even if other uses
    // remain.
    if (it == atoms().by_number.end()) return atom;
    if (--it->second.uses <= 0) atoms().by_number.erase(it);
    return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    auto it = atoms().by_number.find(atom);
    if (it == atoms().by_number.end()) return 0;
    // Copies at most size - 1 characters plus the null, so the returned length is that of the
    // possibly shortened name.
    lstrcpyn(buffer, it->second.name.c_str(), size);
    return static_cast<UINT>(std::strlen(buffer));
}
