// Directory search (find first / find next), DOS masks, file attributes.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/timelib.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dos {

// Starts from the file type: whatever is not a directory gets the archive bit. Read-only comes
// from the owner's write bit alone, hidden from a leading dot, so a directory ".git" with mode
// 0555 gets _A_SUBDIR, _A_RDONLY and _A_HIDDEN. An empty name is never hidden.
int attributes_of(const std::string& host_name, const struct ::stat& st) {
    int a = S_ISDIR(st.st_mode) ? _A_SUBDIR : _A_ARCH;
    if (!(st.st_mode & S_IWUSR)) a |= _A_RDONLY;
    if (!host_name.empty() && host_name[0] == '.' && host_name != "." && host_name != "..") a |= _A_HIDDEN;
    return a;
}

namespace {

struct Entry {
    std::string name; // OEM
    std::string key;  // upper-case form, the sort order
    int attrib;
    WORD time, date;
    DWORD size;
    unsigned long long host_size;
};

// A search kept in g_searches always has an entry left to hand out (next < entries.size()); it is
// erased as soon as its last one is delivered.
struct Search {
    std::vector<Entry> entries;
    size_t next = 0;
    unsigned long used = 0; // for evicting the oldest abandoned search
};

constexpr unsigned kMagic = 0x4B56464Eu; // marks a record that holds a live search
constexpr size_t kMaxSearches = 256;

std::map<unsigned, Search> g_searches;
unsigned g_next_id = 1;
unsigned long g_clock = 0;

// Copied by memcpy into and out of find_t::reserved, which must therefore be at least this large.
struct Slot {
    unsigned magic, id;
};

Entry make_entry(const std::string& oem, const std::string& host_name, const struct stat& st) {
    Entry e;
    e.name = oem;
    e.key = oem;
    kv_oem_strupr(e.key.data());
    e.attrib = attributes_of(host_name, st);
    kv_unix_to_dos_host(static_cast<long>(st.st_mtime), &e.date, &e.time);
    e.host_size = 0;
    if (S_ISDIR(st.st_mode)) {
        e.size = 0;
    } else {
        // A file of 3221225472 bytes gets that value here, while size below stops at 2147483647.
        e.host_size = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
        // The programs keep sizes in signed 32-bit numbers.
        e.size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<DWORD>(st.st_size);
    }
    return e;
}

// A hidden directory searched with only _A_SUBDIR in the mask leaves _A_HIDDEN uncovered and is
// skipped: every special bit of the entry has to be asked for.
bool wanted(int attrib, unsigned mask) {
    // Normal, read-only and archive entries always; hidden, system and directories only when asked for.
    unsigned special = static_cast<unsigned>(attrib) & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR);
    return (special & ~mask) == 0;
}

void fill(find_t* f, const Entry& e) {
    f->attrib = static_cast<char>(e.attrib);
    f->wr_time = e.time;
    f->wr_date = e.date;
    f->size = e.size;
    f->host_size = e.host_size;
    std::snprintf(f->name, sizeof f->name, "%s", e.name.c_str());
}

// Compares bytes as they are, so the caller must bring both strings to one case first.
bool match_from(const char* m, const char* n) {
    // Wildcard match with one back-tracking point per '*': linear in practice.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*m == '*') {
            star = m++;
            resume = n;
        } else if (*m == '?' || *m == *n) {
            ++m;
            ++n;
        } else if (star) {
            // Let the last '*' swallow one more character and retry. With "*AB" on "AAB", B fails
            // against the second A, so matching restarts at that A and succeeds.
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*m == '*')
        ++m;
    return *m == 0;
}

} // namespace

// Records still held by callers keep their old ids. g_next_id is not reset, so such an id finds
// nothing and _dos_findnext reports the end instead of walking a newer search.
void forget_searches() {
    g_searches.clear();
}

} // namespace kv::dos

using namespace kv::dos;

char* kv_oem_strupr(char* text) {
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(kv::oem_upper(static_cast<unsigned char>(*p)));
    return text;
}

int kv_dos_match(const char* mask, const char* name) {
    std::string m = mask, n = name;
    kv_oem_strupr(m.data());
    kv_oem_strupr(n.data());
    if (match_from(m.c_str(), n.c_str())) return 1;
    // A name without extension matches as if it ended in '.', so "*.*" takes README and "*." takes
    // exactly the names without extension.
    if (n.find('.') == std::string::npos) return match_from(m.c_str(), (n + ".").c_str()) ? 1 : 0;
    return 0;
}

// Collects all matches at once; _dos_findnext only steps through that snapshot, so files created
// or deleted in between do not change the results.
unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* f) {
    // Cleared before anything can fail, so after an error or a single match _dos_findnext sees no
    // magic and reports the end.
    std::memset(f->reserved, 0, sizeof f->reserved);
    std::string p = path ? path : "";
    size_t slash = p.find_last_of("\\/");
    std::string dir, mask;
    if (slash != std::string::npos) {
        // The separator stays on: "C:\*.*" must resolve "C:\", the root, since "C:" alone would
        // mean the drive's current directory.
        dir = p.substr(0, slash + 1);
        mask = p.substr(slash + 1);
    } else if (p.size() >= 2 && p[1] == ':') {
        dir = p.substr(0, 2) + ".";
        mask = p.substr(2);
    } else {
        dir = ".";
        mask = p;
    }
    if (mask.empty()) return static_cast<unsigned>(fail(DOSERR_PATH_NOT_FOUND));
    Resolved r;
    // The last component here is itself a directory, so a missing one is reported as a missing
    // path (3), not a missing file.
    if (int e = resolve(dir.c_str(), r))
        return static_cast<unsigned>(e == DOSERR_FILE_NOT_FOUND ? fail(3) : e);
    if (!r.exists || !r.is_dir) return static_cast<unsigned>(fail(DOSERR_PATH_NOT_FOUND));

    // The directory is read through one handle, and its entries are looked at relative to it.
    int dir_fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); // -1: nothing to list
    Search s;
    if (!r.comps.empty()) {
        // "." and "..", as DOS lists them below a root.
        struct stat st;
        // For a host path "/DIR" this leaves an empty string, which the next line turns into "/".
        std::string parent = r.host.substr(0, r.host.rfind('/'));
        if (parent.empty()) parent = "/";
        for (const char* dot : {".", ".."}) {
            if (!kv_dos_match(mask.c_str(), dot)) continue;
            if (::stat(dot[1] ? parent.c_str() : r.host.c_str(), &st) != 0) continue;
            Entry e = make_entry(dot, dot, st);
            if (wanted(e.attrib, attrib)) s.entries.push_back(e);
        }
    }
    std::vector<Entry> found;
    // Yields host name and OEM name pairs, without those DOS cannot spell. The call also renews
    // the cached listing that later name look-ups use.
    for (auto& [host_name, oem] : list_dir_at(dir_fd, r.host)) {
        if (!kv_dos_match(mask.c_str(), oem.c_str())) continue;
        struct stat st;
        // Flag 0 follows symbolic links, so a link is shown with its target's type, size and time.
        if (::fstatat(dir_fd, host_name.c_str(), &st, 0) != 0) continue; // dangling link
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;     // devices, sockets, pipes
        Entry e = make_entry(oem, host_name, st);
        if (wanted(e.attrib, attrib)) found.push_back(std::move(e));
    }
    if (dir_fd >= 0) ::close(dir_fd);
    // The second comparison fixes the order of names that differ only in case. "." and ".." are
    // already in s.entries and stay in front.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    // Names that differ only in case are different host files: a name without wildcards finds the
    // entry spelled as given first, the one that opening the name opens.
    if (mask.find_first_of("*?") == std::string::npos) {
        auto same = std::find_if(found.begin(), found.end(), [&](const Entry& e) { return e.name == mask; });
        // Moves one entry and keeps the order of the rest: with mask "readme", README, Readme,
        // readme becomes readme, README, Readme.
        if (same != found.end()) std::rotate(found.begin(), same, same + 1);
    }
    for (auto& e : found)
        s.entries.push_back(std::move(e));
    if (s.entries.empty()) return static_cast<unsigned>(fail(DOSERR_NO_MORE_FILES));

    fill(f, s.entries[0]);
    if (s.entries.size() == 1) return 0; // nothing left to remember
    // Callers may stop without _dos_findclose, so the table is bounded. If the evicted search is
    // continued after all, it simply ends early.
    if (g_searches.size() >= kMaxSearches) {
        auto oldest =
            std::min_element(g_searches.begin(), g_searches.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        g_searches.erase(oldest);
    }
    unsigned id = g_next_id++;
    // Id 0 is skipped after wrap-around because _dos_findnext writes it to mean a finished search.
    if (g_next_id == 0) g_next_id = 1;
    s.next = 1;
    s.used = ++g_clock;
    g_searches.emplace(id, std::move(s));
    Slot slot{kMagic, id};
    std::memcpy(f->reserved, &slot, sizeof slot);
    return 0;
}

unsigned _dos_findnext(struct find_t* f) {
    Slot slot;
    std::memcpy(&slot, f->reserved, sizeof slot);
    if (slot.magic != kMagic) return static_cast<unsigned>(fail(DOSERR_NO_MORE_FILES));
    auto it = g_searches.find(slot.id);
    // An evicted or forgotten search ends here like a finished one, and the cleared record makes
    // further calls stop at the magic test.
    if (it == g_searches.end() || it->second.next >= it->second.entries.size()) {
        if (it != g_searches.end()) g_searches.erase(it);
        std::memset(f->reserved, 0, sizeof f->reserved);
        return static_cast<unsigned>(fail(DOSERR_NO_MORE_FILES));
    }
    Search& s = it->second;
    fill(f, s.entries[s.next++]);
    s.used = ++g_clock;
    if (s.next >= s.entries.size()) {
        // s refers into the erased element and must not be used after this line.
        g_searches.erase(it); // the next call reports the end
        slot.id = 0;
        std::memcpy(f->reserved, &slot, sizeof slot);
    }
    return 0;
}

unsigned _dos_findclose(struct find_t* f) {
    Slot slot;
    std::memcpy(&slot, f->reserved, sizeof slot);
    // For a finished search the id is 0, which matches nothing, and clearing the record makes a
    // second close harmless.
    if (slot.magic == kMagic) g_searches.erase(slot.id);
    std::memset(f->reserved, 0, sizeof f->reserved);
    return 0;
}

unsigned _dos_getfileattr(const char* path, unsigned* attrib) {
    Resolved r;
    if (int e = resolve(path, r)) return static_cast<unsigned>(e);
    if (!r.exists) return static_cast<unsigned>(fail(DOSERR_FILE_NOT_FOUND));
    // The name is the host spelling, which the leading-dot test needs; a drive root has no
    // components and passes an empty name.
    std::string name = r.comps.empty() ? std::string() : r.comps.back();
    *attrib = static_cast<unsigned>(attributes_of(name, r.st));
    return 0;
}

// Only _A_RDONLY has an effect on the host; hidden, system and archive bits are accepted and
// ignored. Setting it turns mode 0664 into 0444, and clearing it then gives 0644, as only the
// owner's write bit comes back.
unsigned _dos_setfileattr(const char* path, unsigned attrib) {
    Resolved r;
    if (int e = resolve(path, r)) return static_cast<unsigned>(e);
    if (!r.exists) return static_cast<unsigned>(fail(DOSERR_FILE_NOT_FOUND));
    const struct stat& st = r.st;
    if (attrib & (_A_SUBDIR | _A_VOLID)) return static_cast<unsigned>(fail(DOSERR_ACCESS_DENIED));
    mode_t mode = st.st_mode & 07777;
    if (attrib & _A_RDONLY)
        mode &= ~static_cast<mode_t>(0222);
    else
        mode |= S_IWUSR;
    // With an unchanged mode chmod is skipped, so the call succeeds even where the process may not
    // change the file's mode.
    if (mode != (st.st_mode & 07777) && ::chmod(r.host.c_str(), mode) != 0)
        return static_cast<unsigned>(fail(dos_error_from_errno(errno)));
    return 0;
}
