// DOS paths onto host paths: drive letter, current directories, case-insensitive names, OEM <-> UTF-8.
#include "dos/paths.h"

#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dos {

namespace {

bool invalid_name_char(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':' || c == '*' || c == '?';
}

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

// "README." is README; trailing blanks go as well (both as the platform's name rules have it).
std::string trim_name(const std::string& c) {
    if (c == "." || c == "..") return c;
    size_t n = c.size();
    while (n > 0 && (c[n - 1] == '.' || c[n - 1] == ' '))
        --n;
    return c.substr(0, n);
}

bool is_dir(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

// Spellings seen per directory, upper-case OEM form -> host name. Only a hint: every hit is checked
// against the directory, and a miss reads the directory again, so a stale entry never decides.
std::map<std::string, std::map<std::string, std::string>> g_dir_cache;
constexpr size_t kMaxCachedDirs = 64;

bool scan_dir(const std::string& dir, const std::string& want, std::string& host_name) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return false;
    if (g_dir_cache.size() >= kMaxCachedDirs) g_dir_cache.clear();
    auto& names = g_dir_cache[dir];
    names.clear();
    while (dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string oem;
        if (!host_name_to_oem(name, oem)) continue;
        // Several spellings of one name: the first in sorted order, so the choice is stable.
        auto [it, fresh] = names.emplace(upper_oem(oem), name);
        if (!fresh && name < it->second) it->second = name;
    }
    auto it = names.find(want);
    if (it == names.end()) return false;
    host_name = it->second;
    return true;
}

std::string child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

} // namespace

void forget_dir_cache() {
    g_dir_cache.clear();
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
    struct stat st;
    if (::lstat(child(dir, exact).c_str(), &st) == 0) {
        host_name = exact;
        return true;
    }
    const std::string want = upper_oem(oem_name);
    auto d = g_dir_cache.find(dir);
    if (d != g_dir_cache.end()) {
        auto it = d->second.find(want);
        if (it != d->second.end() && ::lstat(child(dir, it->second).c_str(), &st) == 0) {
            host_name = it->second;
            return true;
        }
    }
    return scan_dir(dir, want, host_name);
}

std::string join_host(const std::string& root, const std::vector<std::string>& comps) {
    std::string out = root;
    for (const auto& c : comps) {
        if (out.empty() || out.back() != '/') out += '/';
        out += c;
    }
    return out.empty() ? "/" : out;
}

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
    if (!is_dir(d->root)) return fail(DOSERR_NOT_READY);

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
    if (!is_dir(join_host(d->root, comps))) return fail(DOSERR_PATH_NOT_FOUND); // current directory vanished
    for (size_t i = 0; i < last; ++i) {
        if (parts[i].empty()) continue; // doubled backslash
        std::string c = trim_name(parts[i]);
        bool final = i + 1 == last;
        if (c == ".") continue;
        if (c == "..") {
            if (!comps.empty()) comps.pop_back(); // never above the drive's directory
            continue;
        }
        bool bad = c.empty() || c.find_first_not_of('.') == std::string::npos;
        for (unsigned char ch : c)
            if (invalid_name_char(ch)) bad = true;
        if (bad) return fail(final ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND);
        std::string here = join_host(d->root, comps);
        std::string host_name;
        if (find_host_entry(here, c, host_name)) {
            comps.push_back(host_name);
            if (!final && !is_dir(join_host(d->root, comps))) return fail(DOSERR_PATH_NOT_FOUND);
        } else {
            if (!final) return fail(DOSERR_PATH_NOT_FOUND);
            if (!oem_name_to_host(c, host_name)) return fail(DOSERR_FILE_NOT_FOUND);
            comps.push_back(host_name);
        }
        if (final) oem_name_to_host(c, out.given);
    }
    out.drive = drv;
    out.host = join_host(d->root, comps);
    struct stat st;
    out.exists = ::stat(out.host.c_str(), &st) == 0;
    out.is_dir = out.exists && S_ISDIR(st.st_mode);
    out.comps = comps;
    if (trailing_sep && out.exists && !out.is_dir) return fail(DOSERR_PATH_NOT_FOUND);
    out.dos.assign(1, static_cast<char>('A' + drv - 1));
    out.dos += ":\\";
    for (size_t i = 0; i < comps.size(); ++i) {
        std::string oem;
        if (!kv::utf8_to_oem(comps[i], oem)) return fail(DOSERR_PATH_NOT_FOUND);
        if (i) out.dos += '\\';
        out.dos += oem;
    }
    return 0;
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

bool to_dos_path(const std::string& host_path, std::string& dos_path) {
    int drv;
    std::vector<std::string> comps;
    if (!lexical_host_to_drive(host_path, drv, comps)) {
        char buf[PATH_MAX];
        if (!::realpath(host_path.c_str(), buf) || !lexical_host_to_drive(buf, drv, comps)) return false;
    }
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
