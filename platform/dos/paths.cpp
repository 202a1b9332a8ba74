// DOS paths onto host paths: drive letter, current directories, case-insensitive names, OEM <-> UTF-8.
#include "dos/paths.h"

#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <unordered_map>

namespace kv::dos {

bool invalid_name_char(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':' || c == '*' || c == '?';
}

namespace {

std::string upper_oem(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        c = static_cast<char>(kv::oem_upper(static_cast<unsigned char>(c)));
    return u;
}

// Splits a DOS path (after the drive) into components; '/' counts as '\' as DOS allowed.
std::vector<std::string> split(std::string_view p) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : p) {
        if (c == '\\' || c == '/') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}


std::vector<std::string> split_host(const std::string& p) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : p) {
        if (c == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Lexically normalised absolute host path components ("." and ".." folded).
std::vector<std::string> normal_host(const std::string& p) {
    std::vector<std::string> out;
    for (auto& c : split_host(p)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// ---- Directory listings for case-insensitive look-up ----------------------------------------------------
//
// A listing holds, per upper-case OEM form, the host spelling a DOS name resolves to. It is trusted only
// while the directory is the same inode with the same modification and change times it had when the
// listing was read. A change stamp that the coarse clock has not yet passed could be shared by a later
// change, so a listing read (or kept) at such a moment is not trusted: the next miss reads it again. The
// layer's own changes are applied to the listing in place (DirChange), so that creating many files in one
// directory does not read it again for every file.

struct Spelling {
    std::string host;     // the spelling chosen: the first in sorted order
    bool several = false; // other spellings of the same name exist as well
};

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    bool trusted = false;
    unsigned long used = 0;
    std::unordered_map<std::string, Spelling> names;
};

std::unordered_map<std::string, Listing> g_listings;
unsigned long g_listing_clock = 0;
constexpr size_t kMaxListings = 256;

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_stamp(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) &&
           same_time(l.ctime, st.st_ctim);
}

// File systems that, on a kernel with fine-grained time stamps, give a change a later stamp than any
// stamp already looked at: the common local ones.
bool fine_stamp_file_system(const std::string& dir) {
    struct statfs fs;
    return ::statfs(dir.c_str(), &fs) == 0 && common_local_file_system(static_cast<unsigned long>(fs.f_type));
}

// Kernels from 6.13 on give those file systems a fine stamp for any change after a stamp was looked at.
bool fine_stamp_kernel() {
    static int known = -1;
    if (known < 0) {
        struct utsname u;
        int major = 0, minor = 0;
        known = ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
                (major > 6 || (major == 6 && minor >= 13));
    }
    return known == 1;
}

// Per device: 1 once the file system is known to hand out fine stamps (one of those on such a kernel,
// or one of them where a stamp ahead of the coarse clock was seen), -1 for any other file system, 0
// while not known.
std::unordered_map<dev_t, int> g_fine_devices;

// True when a change made after this moment could still carry the stamp st (of directory dir) shows.
// Where fine stamps are handed out, the stamp just looked at is never given again. Elsewhere a stamp
// the coarse clock has not left by a file system's coarsest step (two seconds) is not yet safe, and a
// stamp ahead of the clock (another machine's) is not trusted at all.
bool stamp_is_recent(const std::string& dir, const struct stat& st) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const struct timespec& c = st.st_ctim;
    bool ahead = c.tv_sec > now.tv_sec || (c.tv_sec == now.tv_sec && c.tv_nsec > now.tv_nsec);
    int& fine = g_fine_devices[st.st_dev];
    if (fine == 0 && fine_stamp_kernel()) fine = fine_stamp_file_system(dir) ? 1 : -1;
    if (fine == 0 && ahead) fine = fine_stamp_file_system(dir) ? 1 : -1;
    if (fine == 1) return false;
    return ahead || now.tv_sec - c.tv_sec <= 2;
}

void record_stamp(Listing& l, const struct stat& st) {
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.ctime = st.st_ctim;
}

void add_spelling(Listing& l, const std::string& host_name) {
    std::string oem;
    if (host_name == "." || host_name == ".." || !host_name_to_oem(host_name, oem)) return;
    auto [it, fresh] = l.names.try_emplace(upper_oem(oem));
    if (fresh) {
        it->second.host = host_name;
    } else if (it->second.host != host_name) {
        // Several spellings of one name: the first in sorted order, so the choice is stable.
        it->second.several = true;
        if (host_name < it->second.host) it->second.host = host_name;
    }
}

Listing* make_room_for(const std::string& dir) {
    if (g_listings.size() >= kMaxListings && !g_listings.count(dir)) {
        auto oldest = std::min_element(g_listings.begin(), g_listings.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        g_listings.erase(oldest);
    }
    Listing& l = g_listings[dir];
    l = Listing{};
    return &l;
}

// Reads directory dir through a handle of its own; nullptr when it cannot be read.
Listing* read_listing(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        g_listings.erase(dir);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        g_listings.erase(dir);
        return nullptr;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(fd), ::closedir);
    if (!d) {
        ::close(fd);
        g_listings.erase(dir);
        return nullptr;
    }
    // The stamp is taken before reading, so a change while reading shows as a new stamp.
    Listing* l = make_room_for(dir);
    record_stamp(*l, st);
    l->trusted = !stamp_is_recent(dir, st);
    errno = 0;
    while (dirent* e = ::readdir(d.get()))
        add_spelling(*l, e->d_name);
    if (errno != 0) { // a listing read only in part answers nothing
        g_listings.erase(dir);
        return nullptr;
    }
    return l;
}

// The listing of dir, read again unless the one kept is still good; dir_st is what stat says of dir now.
Listing* current_listing(const std::string& dir, const struct stat& dir_st) {
    auto it = g_listings.find(dir);
    Listing* l = nullptr;
    if (it != g_listings.end() && it->second.trusted && same_stamp(it->second, dir_st))
        l = &it->second;
    else
        l = read_listing(dir);
    if (l) l->used = ++g_listing_clock;
    return l;
}

// The kept listing of dir when it is still good (no reading), else nullptr.
Listing* kept_listing(const std::string& dir, const struct stat& dir_st) {
    auto it = g_listings.find(dir);
    if (it == g_listings.end() || !it->second.trusted || !same_stamp(it->second, dir_st)) return nullptr;
    it->second.used = ++g_listing_clock;
    return &it->second;
}

enum class Lookup { missing, entry };

// The entry of directory dir (dir_st: its stat now) that the OEM name names: the name as given, else
// the entry whose OEM form matches it without regard to case. exact: the name as given, host form.
Lookup look_up(const std::string& dir, const struct stat& dir_st, const std::string& oem_name,
               const std::string& exact, std::string& host_name) {
    const std::string want = upper_oem(oem_name);
    if (Listing* l = kept_listing(dir, dir_st)) {
        auto it = l->names.find(want);
        if (it == l->names.end()) return Lookup::missing;
        if (it->second.host == exact || !it->second.several) {
            // The listing holds every spelling, so the name as given exists only if it is the one kept
            // or one of several.
            host_name = it->second.host;
            return Lookup::entry;
        }
        struct stat st;
        host_name = ::lstat(child(dir, exact).c_str(), &st) == 0 ? exact : it->second.host;
        return Lookup::entry;
    }
    struct stat st;
    if (::lstat(child(dir, exact).c_str(), &st) == 0) {
        host_name = exact;
        return Lookup::entry;
    }
    Listing* l = current_listing(dir, dir_st);
    if (!l) return Lookup::missing;
    auto it = l->names.find(want);
    if (it == l->names.end()) return Lookup::missing;
    host_name = it->second.host;
    return Lookup::entry;
}

std::string parent_of(const std::string& host_path, std::string& name) {
    size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) {
        name = host_path;
        return ".";
    }
    name = host_path.substr(slash + 1);
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

} // namespace

DirChange::DirChange(const std::string& host_path) {
    dir_ = parent_of(host_path, name_);
    start(nullptr);
}

DirChange::DirChange(const Resolved& r) {
    dir_ = parent_of(r.host, name_);
    start(r.parent_known ? &r.parent_st : nullptr);
}

void DirChange::start(const struct stat* dir_st) {
    auto it = g_listings.find(dir_);
    if (it == g_listings.end()) return;
    struct stat st;
    if (!dir_st) dir_st = ::stat(dir_.c_str(), &st) == 0 ? &st : nullptr;
    kept_ = dir_st && same_stamp(it->second, *dir_st);
    if (!kept_) g_listings.erase(it);
}

void DirChange::finish(bool added) {
    if (!kept_) return;
    kept_ = false;
    auto it = g_listings.find(dir_);
    if (it == g_listings.end()) return;
    Listing& l = it->second;
    struct stat st;
    if (::stat(dir_.c_str(), &st) != 0) {
        g_listings.erase(it);
        return;
    }
    if (added) {
        add_spelling(l, name_);
    } else {
        std::string oem;
        if (host_name_to_oem(name_, oem)) {
            auto n = l.names.find(upper_oem(oem));
            if (n != l.names.end() && (n->second.several || n->second.host != name_)) {
                g_listings.erase(it); // which spellings are left is not known here
                return;
            }
            if (n != l.names.end()) l.names.erase(n);
        }
    }
    record_stamp(l, st);
    l.trusted = l.trusted && !stamp_is_recent(dir_, st);
}

void DirChange::added() {
    finish(true);
}

void DirChange::removed() {
    finish(false);
}

void forget_dir_cache() {
    g_listings.clear();
    g_fine_devices.clear();
}

std::string trim_name(const std::string& c) {
    if (c == "." || c == "..") return c;
    size_t n = c.size();
    while (n > 0 && (c[n - 1] == '.' || c[n - 1] == ' '))
        --n;
    return c.substr(0, n);
}

bool common_local_file_system(unsigned long f_type) {
    switch (f_type) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // XFS
    case 0x9123683EUL: // Btrfs
    case 0x01021994UL: // tmpfs
        return true;
    default: return false;
    }
}

bool host_name_to_oem(const std::string& host_name, std::string& oem) {
    if (!kv::utf8_to_oem(host_name, oem)) return false;
    if (host_name == "." || host_name == "..") return true;
    // Names DOS cannot spell are left out rather than shown mangled.
    if (oem.empty() || oem.back() == '.' || oem.back() == ' ') return false;
    for (unsigned char c : oem)
        if (invalid_name_char(c) || c == '\\') return false;
    return true;
}

bool oem_name_to_host(const std::string& oem_name, std::string& host_name) {
    host_name = kv::oem_to_utf8(oem_name);
    return host_name.find('/') == std::string::npos;
}

bool find_host_entry(const std::string& dir, const std::string& oem_name, std::string& host_name) {
    std::string exact;
    if (!oem_name_to_host(oem_name, exact)) return false;
    struct stat dir_st;
    if (::stat(dir.c_str(), &dir_st) != 0) return false;
    return look_up(dir, dir_st, oem_name, exact, host_name) == Lookup::entry;
}

std::string join_host(const std::string& root, const std::vector<std::string>& comps) {
    std::string out = root;
    for (const auto& c : comps) {
        if (out.empty() || out.back() != '/') out += '/';
        out += c;
    }
    return out.empty() ? "/" : out;
}

namespace {

// The rest of resolve once the host names are known: existence, the trailing separator, the DOS form.
int finish_resolve(Resolved& out, int drv, const Drive& d, std::vector<std::string>&& comps, bool trailing_sep) {
    out.drive = drv;
    out.host = join_host(d.root, comps);
    out.is_dir = out.exists && S_ISDIR(out.st.st_mode);
    out.comps = std::move(comps);
    if (trailing_sep && out.exists && !out.is_dir) return fail(DOSERR_PATH_NOT_FOUND);
    out.dos.assign(1, static_cast<char>('A' + drv - 1));
    out.dos += ":\\";
    for (size_t i = 0; i < out.comps.size(); ++i) {
        std::string oem;
        if (!kv::utf8_to_oem(out.comps[i], oem)) return fail(DOSERR_PATH_NOT_FOUND);
        if (i) out.dos += '\\';
        out.dos += oem;
    }
    return 0;
}

bool bad_component(const std::string& c) {
    bool bad = c.empty() || c.find_first_not_of('.') == std::string::npos;
    for (unsigned char ch : c)
        if (invalid_name_char(ch)) bad = true;
    return bad;
}

} // namespace

int resolve(const char* dos_path, Resolved& out) {
    out = Resolved{};
    if (!dos_path) return fail(DOSERR_PATH_NOT_FOUND);
    std::string_view p(dos_path);
    if (p.empty()) return fail(DOSERR_PATH_NOT_FOUND);
    State& s = state();
    int drv = s.current;
    if (p.size() >= 2 && p[1] == ':') {
        unsigned char l = static_cast<unsigned char>(p[0]);
        if (l >= 'a' && l <= 'z') l -= 32;
        if (l < 'A' || l > 'Z') return fail(DOSERR_INVALID_DRIVE);
        drv = l - 'A' + 1;
        p.remove_prefix(2);
    }
    Drive* d = drive(drv);
    if (!d) return fail(DOSERR_INVALID_DRIVE);

    std::vector<std::string> comps; // host names
    bool absolute = !p.empty() && (p[0] == '\\' || p[0] == '/');
    if (!absolute) comps = d->cwd;
    std::vector<std::string> parts = split(p);
    if (absolute) parts.erase(parts.begin());
    // Every component but the last must be an existing directory.
    size_t last = parts.size();
    while (last > 0 && parts[last - 1].empty())
        --last; // "C:\DIR\" names DIR
    bool trailing_sep = last < parts.size();

    // The components as the caller spelled them (a doubled backslash adds none).
    std::vector<std::string> spelled, exact;
    bool plain = true; // no ".", "..", bad names: the spelling can be tried on the host at once
    for (size_t i = 0; i < last; ++i) {
        if (parts[i].empty()) continue;
        spelled.push_back(trim_name(parts[i]));
        const std::string& c = spelled.back();
        std::string h;
        if (c == "." || c == ".." || bad_component(c) || !oem_name_to_host(c, h)) plain = false;
        exact.push_back(std::move(h));
    }

    if (plain) {
        // Names that exist as spelled need one look-up of the whole path; a new last name one more of
        // its directory, whose listing answers the case-insensitive question.
        std::string full = join_host(d->root, comps);
        std::string parent = full;
        for (size_t i = 0; i < exact.size(); ++i) {
            if (i + 1 == exact.size()) parent = full;
            full = child(full, exact[i]);
        }
        if (::stat(full.c_str(), &out.st) == 0) {
            out.exists = out.entry = true;
            if (!exact.empty()) out.given = exact.back();
            comps.insert(comps.end(), exact.begin(), exact.end());
            return finish_resolve(out, drv, *d, std::move(comps), trailing_sep);
        }
        struct stat pst;
        if (errno == ENOENT && !exact.empty() && ::stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode)) {
            std::string host_name;
            comps.insert(comps.end(), exact.begin(), exact.end() - 1);
            out.given = exact.back();
            out.parent_known = true;
            out.parent_st = pst;
            if (look_up(parent, pst, spelled.back(), exact.back(), host_name) == Lookup::entry) {
                out.entry = true;
                out.exists = host_name != exact.back() && ::stat(child(parent, host_name).c_str(), &out.st) == 0;
                comps.push_back(host_name);
            } else {
                comps.push_back(exact.back());
            }
            return finish_resolve(out, drv, *d, std::move(comps), trailing_sep);
        }
        out = Resolved{};
        comps = absolute ? std::vector<std::string>{} : d->cwd;
    }

    // Component by component.
    struct stat here_st;
    if (::stat(d->root.c_str(), &here_st) != 0 || !S_ISDIR(here_st.st_mode)) return fail(DOSERR_NOT_READY);
    std::string here = join_host(d->root, comps);
    bool here_known = true;
    if (!comps.empty() && (::stat(here.c_str(), &here_st) != 0 || !S_ISDIR(here_st.st_mode)))
        return fail(DOSERR_PATH_NOT_FOUND); // current directory vanished
    for (size_t i = 0; i < spelled.size(); ++i) {
        const std::string& c = spelled[i];
        bool final = i + 1 == spelled.size();
        if (c == ".") continue;
        if (c == "..") {
            if (!comps.empty()) comps.pop_back(); // never above the drive's directory
            here = join_host(d->root, comps);
            here_known = false;
            continue;
        }
        if (bad_component(c)) return fail(final ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND);
        if (exact[i].empty() && !oem_name_to_host(c, exact[i]))
            return fail(final ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND);
        if (!here_known) here_known = ::stat(here.c_str(), &here_st) == 0;
        std::string host_name;
        bool found = here_known && look_up(here, here_st, c, exact[i], host_name) == Lookup::entry;
        if (found) {
            comps.push_back(host_name);
            if (!final) {
                here = child(here, host_name);
                if (::stat(here.c_str(), &here_st) != 0 || !S_ISDIR(here_st.st_mode))
                    return fail(DOSERR_PATH_NOT_FOUND);
                here_known = true;
            }
        } else {
            if (!final) return fail(DOSERR_PATH_NOT_FOUND);
            comps.push_back(exact[i]);
        }
        if (final) {
            out.given = exact[i];
            out.entry = found;
            out.parent_known = here_known;
            if (here_known) out.parent_st = here_st;
        }
    }
    out.exists = ::stat(join_host(d->root, comps).c_str(), &out.st) == 0;
    if (out.exists) out.entry = true;
    return finish_resolve(out, drv, *d, std::move(comps), trailing_sep);
}

int resolve(const char* dos_path, std::string& host_path) {
    Resolved r;
    int e = resolve(dos_path, r);
    if (e == 0) host_path = r.host;
    return e;
}

bool drive_root(int number, std::string& host_dir) {
    Drive* d = drive(number);
    if (!d) return false;
    host_dir = d->root;
    return true;
}

bool lexical_host_to_drive(const std::string& host, int& drv, std::vector<std::string>& comps) {
    std::vector<std::string> h = normal_host(host);
    size_t best = 0;
    drv = 0;
    State& s = state();
    for (int i = 0; i < 26; ++i) {
        const Drive& d = s.drives[i];
        if (!d.mapped) continue;
        std::vector<std::string> r = normal_host(d.root);
        if (r.size() > h.size()) continue;
        if (!std::equal(r.begin(), r.end(), h.begin())) continue;
        if (drv == 0 || r.size() > best) {
            best = r.size();
            drv = i + 1;
        }
    }
    if (drv == 0) return false;
    comps.assign(h.begin() + static_cast<long>(best), h.end());
    return true;
}

namespace {

bool drive_comps_to_dos(int drv, const std::vector<std::string>& comps, std::string& dos_path) {
    std::string out(1, static_cast<char>('A' + drv - 1));
    out += ":\\";
    for (size_t i = 0; i < comps.size(); ++i) {
        std::string oem;
        if (!host_name_to_oem(comps[i], oem)) return false;
        if (i) out += '\\';
        out += oem;
    }
    dos_path = out;
    return true;
}

} // namespace

bool canonical_to_dos_path(const std::string& host_path, std::string& dos_path) {
    int drv;
    std::vector<std::string> comps;
    return lexical_host_to_drive(host_path, drv, comps) && drive_comps_to_dos(drv, comps, dos_path);
}

bool to_dos_path(const std::string& host_path, std::string& dos_path) {
    int drv;
    std::vector<std::string> comps;
    if (!lexical_host_to_drive(host_path, drv, comps)) {
        char buf[PATH_MAX];
        if (!::realpath(host_path.c_str(), buf) || !lexical_host_to_drive(buf, drv, comps)) return false;
    }
    return drive_comps_to_dos(drv, comps, dos_path);
}

std::vector<std::pair<std::string, std::string>> list_dir(const std::string& host_dir) {
    std::vector<std::pair<std::string, std::string>> out;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(host_dir.c_str()), ::closedir);
    if (!d) return out;
    while (dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string oem;
        if (!host_name_to_oem(name, oem)) continue;
        out.emplace_back(std::move(name), std::move(oem));
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> list_dir_at(int dir_fd, const std::string& host_dir) {
    std::vector<std::pair<std::string, std::string>> out;
    if (dir_fd < 0) return out;
    int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st;
    bool stamped = ::fstat(fd, &st) == 0;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(fd), ::closedir);
    if (!d) {
        ::close(fd);
        return out;
    }
    Listing* l = nullptr;
    if (stamped) {
        l = make_room_for(host_dir);
        record_stamp(*l, st);
        l->trusted = !stamp_is_recent(host_dir, st);
        l->used = ++g_listing_clock;
    }
    errno = 0;
    while (dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string oem;
        if (!host_name_to_oem(name, oem)) continue;
        if (l) add_spelling(*l, name);
        out.emplace_back(std::move(name), std::move(oem));
    }
    if (errno != 0 && l) g_listings.erase(host_dir);
    return out;
}

int dos_error_from_errno(int e) {
    switch (e) {
    case 0: return 0;
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOSERR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST: return DOSERR_ACCESS_DENIED;
    case EBADF: return DOSERR_INVALID_HANDLE;
    case ENOMEM: return DOSERR_NOT_ENOUGH_MEMORY;
    case EXDEV: return DOSERR_NOT_SAME_DEVICE;
    case EROFS: return DOSERR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return DOSERR_WRITE_FAULT;
    case EBUSY:
    case ETXTBSY: return DOSERR_SHARING_VIOLATION;
    case EIO: return DOSERR_GEN_FAILURE;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return DOSERR_NOT_READY;
    default: return DOSERR_ACCESS_DENIED;
    }
}

} // namespace kv::dos
