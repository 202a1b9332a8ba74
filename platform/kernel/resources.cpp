// Compiled resources: the registry of the programs' resource sets and the look-ups over them.
#include "win/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps a process-wide registry of resource modules and answers look-ups by instance, name and
// type. Modules register first; an instance can then be bound to one, or a default chosen, by a
// name already registered. Every instance look-up asks sets_for which modules to search, then
// scans their entries or strings without holding the lock. The registry stores bare pointers, so a
// registered module and its tables must stay alive and unchanged.
std::string upper(const char* s) {
    std::string o = s ? s : "";
    for (auto& c : o)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return o;
}

struct Registry {
    std::mutex lock;
    std::map<std::string, const RcModule*> byName; // upper-case module name; ordered for the search rule
    // Holds the upper-case name instead of a pointer, so registering another module under that
    // name also redirects the instances bound to it.
    std::map<HINSTANCE, std::string> bound;
    std::string defaultModule;
};

Registry& registry() {
    static Registry r; // built on first use: the generated tables register during static initialisation
    return r;
}

// The sets to search for an instance, in order.
std::vector<const RcModule*> sets_for(HINSTANCE instance) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    std::vector<const RcModule*> out;
    // A binding is exclusive: a bound instance never falls back to the default or to other
    // modules, even when its own lacks the resource.
    auto b = r.bound.find(instance);
    if (b != r.bound.end()) {
        auto m = r.byName.find(b->second);
        if (m != r.byName.end()) out.push_back(m->second);
        return out;
    }
    if (!r.defaultModule.empty()) {
        auto m = r.byName.find(r.defaultModule);
        if (m != r.byName.end()) {
            out.push_back(m->second);
            return out;
        }
    }
    // With neither binding nor default, all modules are searched in name order and the first match
    // wins.
    for (auto& [name, m] : r.byName)
        out.push_back(m);
    return out;
}

// A resource name as number (>= 0) or upper-case name; "#123" is the number 123.
struct Key {
    // Stays -1 for a string name, which is how matches tells the two kinds apart.
    int id = -1;
    std::string name;
};

bool make_key(LPCSTR name, Key& k) {
    if (IS_INTRESOURCE(name)) {
        k.id = int((std::uintptr_t)name);
        return true;
    }
    if (!*name) return false;
    if (name[0] == '#') {
        const char* p = name + 1;
        if (*p) {
            long v = 0;
            for (; *p; ++p) {
                // Checking v before multiplying keeps it from overflowing on long digit runs.
                // Whatever is not a number up to 0xFFFF becomes a name: "#12a" stops at the 'a'
                // and is looked up as "#12A", and "#70000" stays "#70000".
                if (*p < '0' || *p > '9' || v > 0xFFFF) break;
                v = v * 10 + (*p - '0');
            }
            if (!*p && v <= 0xFFFF) {
                k.id = int(v);
                return true;
            }
        }
    }
    k.name = upper(name);
    return true;
}

bool matches(const RcEntry& e, const Key& k) {
    if (k.id >= 0) return e.name == nullptr && e.id == k.id;
    // Only the key was upper-cased, so names in the entry tables have to be stored in upper case
    // to be found.
    return e.name != nullptr && k.name == e.name;
}

const RcEntry* find_entry(HINSTANCE instance, LPCSTR name, int type) {
    if (!name) return nullptr;
    Key k;
    if (!make_key(name, k)) return nullptr;
    for (const RcModule* m : sets_for(instance))
        for (int i = 0; i < m->entryCount; ++i)
            if (m->entries[i].type == type && matches(m->entries[i], k)) return &m->entries[i];
    return nullptr;
}

const RcString* find_string(HINSTANCE instance, UINT id) {
    for (const RcModule* m : sets_for(instance)) {
        const RcString* end = m->strings + m->stringCount;
        // A binary search, so each module's strings must be sorted by ascending id. lower_bound
        // gives the first id not below the wanted one, hence the equality test after it.
        const RcString* s =
            std::lower_bound(m->strings, end, id, [](const RcString& a, UINT v) { return a.id < v; });
        if (s != end && s->id == id) return s;
    }
    return nullptr;
}

} // namespace

void RcRegisterModule(const RcModule* module) {
    if (!module || !module->moduleName) return;
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // A later module with the same name replaces the earlier one.
    r.byName[upper(module->moduleName)] = module;
}

BOOL RcBindInstance(HINSTANCE instance, LPCSTR moduleName) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    std::string n = upper(moduleName);
    // upper() turns null into an empty string, so the null test can safely follow it. An
    // unregistered name is refused and leaves an existing binding as it was.
    if (!moduleName || !r.byName.count(n)) return FALSE;
    r.bound[instance] = n;
    return TRUE;
}

BOOL RcSetDefaultModule(LPCSTR moduleName) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // Null removes the default, and unbound instances search all modules again.
    if (!moduleName) {
        r.defaultModule.clear();
        return TRUE;
    }
    std::string n = upper(moduleName);
    if (!r.byName.count(n)) return FALSE;
    r.defaultModule = n;
    return TRUE;
}

const RcModule* RcModuleOf(HINSTANCE instance) {
    auto sets = sets_for(instance);
    // Null when several modules would be searched, as there is no single answer; also when there
    // are none.
    return sets.size() == 1 ? sets[0] : nullptr;
}

const RcModule* RcFindModule(LPCSTR moduleName) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto m = r.byName.find(upper(moduleName));
    return m == r.byName.end() ? nullptr : m->second;
}

const char* RcFindString(HINSTANCE instance, UINT id, int* length) {
    const RcString* s = find_string(instance, id);
    if (length) *length = s ? s->length : 0;
    return s ? s->text : nullptr;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = '\0';
    const RcString* s = find_string(instance, id);
    if (!s) return 0;
    // One byte is kept for the terminator: a 10-byte string in a buffer of 5 gives 4 bytes, the
    // terminator and a return value of 4.
    int n = std::min<int>(s->length, size - 1);
    std::memcpy(buffer, s->text, size_t(n));
    buffer[n] = '\0';
    return n;
}

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    if (!type) return nullptr;
    Key t;
    if (!make_key(type, t) || t.id < 0) return nullptr; // only the predefined types are compiled
    // The handle is the address of the table entry itself. LoadResource passes it through and
    // LockResource reads its data pointer, so nothing is allocated on the way.
    return (HRSRC) const_cast<RcEntry*>(find_entry(instance, name, t.id));
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
    return (HGLOBAL)resource;
}

const void* LockResource(HGLOBAL resource) {
    return resource ? reinterpret_cast<const RcEntry*>(resource)->data : nullptr;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

const RcDialog* RcFindDialog(HINSTANCE instance, LPCSTR name) {
    // The type number has to agree with the cast below: entries of type 5 must carry an RcDialog
    // in data. The finders that follow pair their numbers and types the same way.
    auto e = find_entry(instance, name, 5);
    return e ? static_cast<const RcDialog*>(e->data) : nullptr;
}
const RcMenu* RcFindMenu(HINSTANCE instance, LPCSTR name) {
    auto e = find_entry(instance, name, 4);
    return e ? static_cast<const RcMenu*>(e->data) : nullptr;
}
const RcAccelTable* RcFindAccelerators(HINSTANCE instance, LPCSTR name) {
    auto e = find_entry(instance, name, 9);
    return e ? static_cast<const RcAccelTable*>(e->data) : nullptr;
}
const RcImage* RcFindBitmap(HINSTANCE instance, LPCSTR name) {
    auto e = find_entry(instance, name, 2);
    return e ? static_cast<const RcImage*>(e->data) : nullptr;
}
const RcImage* RcFindIcon(HINSTANCE instance, LPCSTR name) {
    auto e = find_entry(instance, name, 3);
    return e ? static_cast<const RcImage*>(e->data) : nullptr;
}
