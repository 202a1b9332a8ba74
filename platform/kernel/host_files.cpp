// Pending files (named only when finished), outputs opened beneath their directory, archive locks.
#include "win/host_files.h"

#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace kv::dos;

namespace {

unsigned failed(int code) {
    return static_cast<unsigned>(fail(code));
}
unsigned failed_errno(int e) {
    return failed(dos_error_from_errno(e));
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string random_tail() {
    static unsigned counter = 0;
    unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr)) ^
                 static_cast<unsigned>(std::rand()) ^ (++counter * 40503u);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", v & 0xFFFFFF);
    return buf;
}

bool g_allow_unnamed = true;

// Directories whose leftovers this job has removed already (device, inode); cleared with the kept
// output directories at the end of every job.
std::vector<std::pair<dev_t, ino_t>> g_reaped;

bool leftover_name(const char* n) {
    std::size_t len = std::strlen(n);
    return len > 9 && std::strncmp(n, "~KV3-", 5) == 0 && std::strcmp(n + len - 4, ".TMP") == 0;
}

// Pending files that a killed run left in dir: named "~KV3-...TMP", this user's plain files, and held
// by no run (every run holds a lock on its pending files while they exist). Once per directory and job.
void reap_leftovers(int dir) {
    struct stat ds;
    if (::fstat(dir, &ds) != 0) return;
    for (const auto& r : g_reaped)
        if (r.first == ds.st_dev && r.second == ds.st_ino) return;
    g_reaped.emplace_back(ds.st_dev, ds.st_ino);
    int list_fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* d = ::fdopendir(list_fd);
    if (!d) {
        ::close(list_fd);
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (leftover_name(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) {
        int fd = ::openat(dir, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st, now;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dir, n.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlinkat(dir, n.c_str(), 0);
        ::close(fd);
    }
}

// Opens an unnamed file in dir, or else one named after its label; owner-only either way.
unsigned open_pending(int dir, const std::string& host_dir, const std::string& dos_dir, const char* label,
                      KvPending* p) {
    reap_leftovers(dir);
    int fd = -1;
    if (g_allow_unnamed)
        fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    else
        errno = EOPNOTSUPP;
    std::string name;
    if (fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            int e = errno;
            ::close(dir);
            return failed_errno(e);
        }
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            name = std::string("~KV3-") + (label ? label : "temporary") + "-" + random_tail() + ".TMP";
            fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
            // Held from here on, so that no other run takes it for a leftover; one that did in the
            // moment before is made again.
            struct stat st;
            if (fd >= 0 && (::flock(fd, LOCK_SH) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0)) {
                ::close(fd);
                fd = -1;
                errno = EEXIST;
            }
        }
        if (fd < 0) {
            int e = errno;
            ::close(dir);
            return failed_errno(e);
        }
    }
    if (name.empty()) ::flock(fd, LOCK_SH); // carried to the name it takes while finishing
    if (!name.empty()) ::fchmod(fd, 0600); // an unnamed file gets its mode when it is finished
    p->file = adopt_handle(fd);
    p->dir = dir;
    p->host_dir = host_dir;
    p->temp_name = name;
    std::string shown = dos_dir;
    if (!name.empty()) {
        if (shown.empty() || shown.back() != '\\') shown += '\\';
        shown += name;
    }
    p->shown = shown;
    return 0;
}

int open_dir_host(const std::string& host) {
    return ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool g_no_openat2 = false;

// One directory step below dir that follows no link and cannot climb out.
int open_step(int dir, const std::string& name) {
    bool& no_openat2 = g_no_openat2;
    if (!no_openat2) {
        struct open_how how = {};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = ::syscall(SYS_openat2, dir, name.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // Kernels before 5.6 (or a filter that forbids the call) take the older way.
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return -1;
        no_openat2 = true;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EACCES;
        return -1;
    }
    return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

std::string host_child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// True where the file system takes the room for data when it is written (delayed allocation reserves
// it), so that a full disk fails the write itself and a file need not be flushed to know that it was
// written: the common local ones. Network and other file systems may report a failed write only when
// the data goes out.
bool writes_fail_at_once(int dir) {
    struct statfs fs;
    return ::fstatfs(dir, &fs) == 0 && common_local_file_system(static_cast<unsigned long>(fs.f_type));
}

// The host name that the DOS name oem (one component) takes in host directory dir: the entry it names
// there, else its own host form. As everywhere on DOS, trailing dots and blanks are no part of a name
// ("NOTES." is NOTES); a name of nothing else names nothing.
bool host_name_in(const std::string& dir, const char* oem, std::string& host) {
    if (!oem || std::strpbrk(oem, "\\/")) return false;
    const std::string name = trim_name(oem);
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return false;
    return find_host_entry(dir, name, host) || oem_name_to_host(name, host);
}

bool host_leaf(const KvPending* p, const char* leaf, std::string& host) {
    return host_name_in(p->host_dir, leaf, host);
}

// Directories below a base that create_below opened in this job, by base and relative path: the members
// of one directory come one after another, and walking down to it again for each would cost three opens
// and a directory read per file. Kept only until kv_pending_forget_dirs (the end of the job), so a
// directory removed or moved between jobs is never written into, and no mount is kept busy.
struct OpenedDir {
    std::string key; // base host path, '\0', relative DOS path as given
    int fd = -1;
    std::string host, dos;
    unsigned long used = 0;
};
constexpr std::size_t kOpenedDirs = 16;
OpenedDir g_opened[kOpenedDirs];
unsigned long g_opened_clock = 0;

OpenedDir* find_opened(const std::string& key) {
    for (OpenedDir& d : g_opened)
        if (d.fd >= 0 && d.key == key) {
            d.used = ++g_opened_clock;
            return &d;
        }
    return nullptr;
}

void keep_opened(const std::string& key, int fd, const std::string& host, const std::string& dos) {
    OpenedDir* slot = &g_opened[0];
    for (OpenedDir& d : g_opened) {
        if (d.fd < 0) {
            slot = &d;
            break;
        }
        if (d.used < slot->used) slot = &d;
    }
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    if (slot->fd >= 0) ::close(slot->fd);
    *slot = OpenedDir{key, copy, host, dos, ++g_opened_clock};
}

} // namespace

void kv_pending_forget_dirs() {
    g_reaped.clear();
    for (OpenedDir& d : g_opened) {
        if (d.fd >= 0) ::close(d.fd);
        d = OpenedDir{};
    }
}

void kv_pending_use_openat2(bool use) {
    g_no_openat2 = !use;
}

void kv_pending_allow_unnamed(bool allow) {
    g_allow_unnamed = allow;
}

unsigned kv_pending_create(const char* dos_dir, const char* label, KvPending* p) {
    *p = KvPending{};
    Resolved r;
    if (int e = resolve(dos_dir, r)) return failed(e);
    if (!r.exists || !r.is_dir) return failed(DOSERR_PATH_NOT_FOUND);
    int dir = open_dir_host(r.host);
    if (dir < 0) return failed_errno(errno);
    return open_pending(dir, r.host, r.dos, label, p);
}

unsigned kv_pending_create_in_memory(KvPending* p) {
    *p = KvPending{};
    p->file = open_memory_file();
    p->shown = "memory";
    return 0;
}

unsigned kv_pending_create_on_drive(int drive, const char* label, KvPending* p) {
    *p = KvPending{};
    if (!kv::dos::drive(drive)) return failed(DOSERR_INVALID_DRIVE);
    return kv_pending_create(temp_dir_on(drive).c_str(), label, p);
}

namespace {

// The pending file for leaf in the opened directory dir (taken over): refused when leaf is there and
// is no plain writable file.
unsigned below_leaf(int dir, const std::string& host, const std::string& dos, const char* leaf, const char* label,
                    KvPending* p) {
    if (leaf) {
        std::string name;
        if (!host_name_in(host, leaf, name)) {
            ::close(dir);
            return failed(DOSERR_FILE_NOT_FOUND);
        }
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) {
            ::close(dir);
            return failed(DOSERR_ACCESS_DENIED);
        }
    }
    return open_pending(dir, host, dos, label, p);
}

void (*g_step_hook)(const char*) = nullptr;

// Rejects names that are no single component of the directory they are looked up in.
bool plain_leaf(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Goes down the parts of rel (separated by any of seps) from the open directory dir, one directory
// handle at a time and never through a link, making the missing ones with make_dirs. Afterwards dir,
// host and dos name the last directory: 0; or dir is closed and the DOS error returned.
unsigned walk_down(int& dir, std::string& host, std::string& dos, const std::string& rel, const char* seps,
                   bool make_dirs) {
    std::size_t at = 0;
    while (at < rel.size()) {
        std::size_t end = rel.find_first_of(seps, at);
        if (end == std::string::npos) end = rel.size();
        std::string part = rel.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        std::string name;
        if (part == ".." || !host_name_in(host, part.c_str(), name) || !plain_leaf(name)) {
            ::close(dir);
            return failed(DOSERR_PATH_NOT_FOUND);
        }
        if (g_step_hook) g_step_hook(host_child(host, name).c_str());
        int next = open_step(dir, name);
        if (next < 0 && errno == ENOENT && make_dirs) {
            if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) {
                int e = errno;
                ::close(dir);
                return failed_errno(e);
            }
            next = open_step(dir, name);
        }
        int e = errno;
        ::close(dir);
        // A link or a file where a directory should be is refused, never followed.
        if (next < 0) return failed(e == ENOENT ? DOSERR_PATH_NOT_FOUND : DOSERR_ACCESS_DENIED);
        dir = next;
        host = host_child(host, name);
        dos += (dos.empty() || dos.back() == '\\' ? "" : "\\") + part;
    }
    return 0;
}

} // namespace

unsigned kv_pending_create_below(const char* dos_base, const char* rel_dir, const char* leaf, int make_dirs,
                                 const char* label, KvPending* p) {
    *p = KvPending{};
    Resolved r;
    if (int e = resolve(dos_base, r)) return failed(e);
    if (!r.exists || !r.is_dir) return failed(DOSERR_PATH_NOT_FOUND);
    std::string rel = rel_dir ? rel_dir : "";
    const std::string key = r.host + '\0' + rel;
    if (const OpenedDir* kept = find_opened(key)) {
        int dir = ::fcntl(kept->fd, F_DUPFD_CLOEXEC, 0);
        if (dir < 0) return failed_errno(errno);
        return below_leaf(dir, kept->host, kept->dos, leaf, label, p);
    }
    int dir = open_dir_host(r.host);
    if (dir < 0) return failed_errno(errno);
    std::string host = r.host, dos = r.dos;
    if (unsigned e = walk_down(dir, host, dos, rel, "\\/", make_dirs != 0)) return e;
    keep_opened(key, dir, host, dos);
    return below_leaf(dir, host, dos, leaf, label, p);
}

unsigned kv_pending_finish(KvPending* p, const char* leaf, int flags) {
    const bool no_replace = (flags & KV_FINISH_NO_REPLACE) != 0;
    std::string name;
    if (p->file == HFILE_ERROR || p->dir < 0 || !host_leaf(p, leaf, name)) {
        kv_pending_discard(p);
        return failed(DOSERR_ACCESS_DENIED);
    }
    int fd = p->file;
    struct stat old;
    bool replacing = ::fstatat(p->dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        kv_pending_discard(p);
        return failed(DOSERR_ACCESS_DENIED);
    }
    if (replacing && no_replace) {
        kv_pending_discard(p);
        return failed(DOSERR_FILE_EXISTS);
    }
    mode_t mode = replacing && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : new_file_mode();
    // Data that takes the place of a file is on the disk first, so that a crash leaves the old contents
    // or the new ones, never an empty file. A file under a new name puts nothing else at risk and is
    // flushed only when asked, or where a failed write could show only when the data goes out.
    bool flushed = replacing || (flags & KV_FINISH_FLUSH) || !writes_fail_at_once(p->dir);
    if (::fchmod(fd, mode) != 0 || (flushed && ::fsync(fd) != 0)) {
        int e = errno;
        kv_pending_discard(p);
        return failed_errno(e);
    }
    DirChange change(host_child(p->host_dir, name));
    int result = 0;
    if (p->temp_name.empty()) {
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        auto link_as = [&](const std::string& target) {
            int r = ::linkat(AT_FDCWD, proc, p->dir, target.c_str(), AT_SYMLINK_FOLLOW);
            if (r != 0 && errno == ENOENT) r = ::linkat(fd, "", p->dir, target.c_str(), AT_EMPTY_PATH);
            return r;
        };
        bool named = false;
        if (!replacing) {
            // Nothing has the name: the unnamed file takes it in one link.
            if (link_as(name) == 0) {
                named = true;
            } else if (errno != EEXIST || no_replace) {
                result = errno == EEXIST ? -DOSERR_FILE_EXISTS : errno;
            } else if (!flushed && ::fsync(fd) != 0) {
                result = errno; // a file that appeared meanwhile is replaced as any other
            }
        }
        if (!named && result == 0) {
            // A link cannot replace a file: the file gets a name beside its final one, then takes that
            // one in one rename.
            std::string temp;
            for (int attempt = 0; attempt < 100; ++attempt) {
                temp = std::string("~KV3-finishing-") + random_tail() + ".TMP";
                if (link_as(temp) == 0) {
                    p->temp_name = temp;
                    break;
                }
                if (errno == EEXIST) continue;
                result = errno;
                break;
            }
            if (result == 0 && p->temp_name.empty()) result = EEXIST;
        }
    } else if (no_replace) {
        if (::renameat2(p->dir, p->temp_name.c_str(), p->dir, name.c_str(), RENAME_NOREPLACE) != 0)
            result = errno == EEXIST ? -DOSERR_FILE_EXISTS : errno;
        else
            p->temp_name.clear();
    } else if (!flushed && ::fsync(fd) != 0) {
        result = errno; // the named form renames over whatever is there now
    }
    if (result == 0 && !p->temp_name.empty()) {
        if (::renameat(p->dir, p->temp_name.c_str(), p->dir, name.c_str()) != 0)
            result = errno;
        else
            p->temp_name.clear();
    }
    if (result != 0) {
        kv_pending_discard(p);
        return result < 0 ? failed(-result) : failed_errno(result);
    }
    change.added();
    if (flags & KV_FINISH_FLUSH) ::fsync(p->dir);
    _lclose(p->file);
    ::close(p->dir);
    *p = KvPending{};
    return 0;
}

void kv_pending_discard(KvPending* p) {
    if (p->file != HFILE_ERROR) _lclose(p->file);
    if (p->dir >= 0) {
        if (!p->temp_name.empty()) ::unlinkat(p->dir, p->temp_name.c_str(), 0);
        ::close(p->dir);
    }
    *p = KvPending{};
}

bool kv_pending_beside(const KvPending* p, const char* dos_path) {
    if (p->dir < 0) return false;
    Resolved r;
    if (resolve(dos_path, r) != 0) return false;
    std::size_t slash = r.host.find_last_of('/');
    std::string dir = slash == 0 ? "/" : r.host.substr(0, slash);
    struct stat a, b;
    return ::fstat(p->dir, &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

long long kv_free_bytes(const char* dos_path) {
    Resolved r;
    if (resolve(dos_path, r) != 0) return -1;
    std::string host = r.host;
    if (!r.is_dir) {
        std::size_t slash = host.find_last_of('/');
        host = slash == 0 ? "/" : host.substr(0, slash);
    }
    struct statvfs v;
    if (::statvfs(host.c_str(), &v) != 0) return -1;
    return static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
}

unsigned kv_lock_handle(HFILE h) {
    if (!handle_open(h)) return failed(DOSERR_INVALID_HANDLE);
    while (::flock(h, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return failed(DOSERR_SHARING_VIOLATION);
        return failed_errno(errno);
    }
    return 0;
}

bool kv_handle_is(HFILE h, const char* dos_path) {
    Resolved r;
    struct stat a, b;
    return handle_open(h) && resolve(dos_path, r) == 0 && ::fstat(h, &a) == 0 && ::stat(r.host.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---- Entries below a root, reached by handles ----------------------------------------------------------

namespace {

// The host spelling of leaf (OEM) in d; false when it cannot name an entry there.
bool leaf_in(const KvDir* d, const char* leaf, std::string& host) {
    return d && d->fd >= 0 && host_name_in(d->host, leaf, host) && plain_leaf(host);
}

} // namespace

void kv_set_step_hook(void (*hook)(const char*)) {
    g_step_hook = hook;
}

unsigned kv_dir_open(const char* dos_dir, KvDir* d) {
    *d = KvDir{};
    Resolved r;
    if (int e = resolve(dos_dir, r)) return failed(e);
    if (!r.exists || !r.is_dir) return failed(DOSERR_PATH_NOT_FOUND);
    int fd = open_dir_host(r.host);
    if (fd < 0) return failed_errno(errno);
    d->fd = fd;
    d->host = r.host;
    d->dos = r.dos;
    return 0;
}

unsigned kv_dir_open_below(const KvDir* root, const char* rel, KvDir* d, const char** leaf) {
    *d = KvDir{};
    if (!root || root->fd < 0 || !rel) return failed(DOSERR_INVALID_HANDLE);
    const char* last = std::strrchr(rel, '\\');
    *leaf = last ? last + 1 : rel;
    int dir = ::fcntl(root->fd, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) return failed_errno(errno);
    std::string host = root->host, dos = root->dos;
    const std::string path(rel, last ? static_cast<std::size_t>(last - rel) : 0);
    if (unsigned e = walk_down(dir, host, dos, path, "\\", false)) return e;
    d->fd = dir;
    d->host = host;
    d->dos = dos;
    return 0;
}

void kv_dir_close(KvDir* d) {
    if (d->fd >= 0) ::close(d->fd);
    *d = KvDir{};
}

unsigned kv_entry_at(const KvDir* d, const char* leaf, KvEntryInfo* info) {
    *info = KvEntryInfo{};
    std::string name;
    if (!leaf_in(d, leaf, name)) return failed(DOSERR_FILE_NOT_FOUND);
    struct stat st;
    if (::fstatat(d->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failed_errno(errno);
    info->kind = S_ISREG(st.st_mode)   ? ENTRY_FILE
                 : S_ISDIR(st.st_mode) ? ENTRY_DIRECTORY
                 : S_ISLNK(st.st_mode) ? ENTRY_LINK
                                       : ENTRY_SPECIAL;
    info->size = static_cast<long long>(st.st_size);
    info->names = static_cast<unsigned long>(st.st_nlink);
    info->read_only = !(st.st_mode & S_IWUSR);
    return 0;
}

HFILE kv_open_at(const KvDir* d, const char* leaf, int mode, int flags) {
    std::string name;
    if (!leaf_in(d, leaf, name)) {
        fail(DOSERR_FILE_NOT_FOUND);
        return HFILE_ERROR;
    }
    const int follow = (flags & KV_AT_FOLLOW) ? 0 : O_NOFOLLOW;
    if ((mode & 3) == OF_READ && !(flags & KV_AT_MAKE_WRITABLE)) {
        // Only read: opened at once (a pipe put there meanwhile does not block the open), then taken
        // only when it is a plain file.
        int fd = ::openat(d->fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | follow);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fail(DOSERR_ACCESS_DENIED);
            return HFILE_ERROR;
        }
        if (fd < 0) {
            fail(errno == ELOOP ? DOSERR_ACCESS_DENIED : dos_error_from_errno(errno));
            return HFILE_ERROR;
        }
        return adopt_handle(fd);
    }
    // The file is looked at through a handle of its own before it is opened for what the caller wants,
    // so that the checks and the change of mode concern the file then opened.
    int path_fd = ::openat(d->fd, name.c_str(), O_PATH | O_CLOEXEC | follow);
    if (path_fd < 0) {
        fail(errno == ELOOP ? DOSERR_ACCESS_DENIED : dos_error_from_errno(errno));
        return HFILE_ERROR;
    }
    struct stat st;
    if (::fstat(path_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(path_fd);
        fail(DOSERR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", path_fd);
    const bool writing = (mode & 3) != OF_READ;
    if (writing && !(st.st_mode & S_IWUSR)) {
        if (!(flags & KV_AT_MAKE_WRITABLE) || ::chmod(proc, (st.st_mode & 07777) | S_IWUSR) != 0) {
            ::close(path_fd);
            fail(DOSERR_ACCESS_DENIED);
            return HFILE_ERROR;
        }
    }
    int access = (mode & 3) == OF_READWRITE ? O_RDWR : (mode & 3) == OF_WRITE ? O_WRONLY : O_RDONLY;
    int fd = ::open(proc, access | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        // Without /proc: opened by name again, and taken only when it is the file looked at.
        fd = ::openat(d->fd, name.c_str(), access | O_CLOEXEC | O_NOCTTY | follow);
        struct stat again;
        if (fd >= 0 && (::fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)) {
            ::close(fd);
            fd = -1;
            errno = EACCES;
        }
    }
    int e = errno;
    ::close(path_fd);
    if (fd < 0) {
        fail(dos_error_from_errno(e));
        return HFILE_ERROR;
    }
    return adopt_handle(fd);
}

HFILE kv_adopt_descriptor(int fd) {
    return fd < 0 ? HFILE_ERROR : adopt_handle(fd);
}

unsigned kv_rename_at(const KvDir* d, const char* from, const char* to) {
    std::string a, b;
    if (!leaf_in(d, from, a) || !d || !to || std::strpbrk(to, "\\/")) return failed(DOSERR_FILE_NOT_FOUND);
    if (!oem_name_to_host(to, b) || !plain_leaf(b)) return failed(DOSERR_ACCESS_DENIED);
    DirChange from_change(host_child(d->host, a)), to_change(host_child(d->host, b));
    if (::renameat2(d->fd, a.c_str(), d->fd, b.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return failed(DOSERR_FILE_EXISTS);
        if (errno != EINVAL && errno != ENOSYS) return failed_errno(errno);
        // A file system without no-replace renames: a link to the new name cannot replace anything.
        if (::linkat(d->fd, a.c_str(), d->fd, b.c_str(), 0) != 0)
            return errno == EEXIST ? failed(DOSERR_FILE_EXISTS) : failed_errno(errno);
        if (::unlinkat(d->fd, a.c_str(), 0) != 0) {
            int e = errno;
            ::unlinkat(d->fd, b.c_str(), 0);
            return failed_errno(e);
        }
    }
    from_change.removed();
    to_change.added();
    return 0;
}

unsigned kv_unlink_at(const KvDir* d, const char* leaf, HFILE same) {
    std::string name;
    if (!leaf_in(d, leaf, name)) return failed(DOSERR_FILE_NOT_FOUND);
    struct stat st;
    if (::fstatat(d->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failed_errno(errno);
    if (S_ISDIR(st.st_mode)) return failed(DOSERR_ACCESS_DENIED);
    if (same != HFILE_ERROR) {
        struct stat open_st;
        if (!handle_open(same) || ::fstat(same, &open_st) != 0 || open_st.st_dev != st.st_dev ||
            open_st.st_ino != st.st_ino)
            return failed(DOSERR_ACCESS_DENIED); // another file took the name meanwhile: not ours
    }
    DirChange change(host_child(d->host, name));
    if (::unlinkat(d->fd, name.c_str(), 0) != 0) return failed_errno(errno);
    change.removed();
    return 0;
}

unsigned kv_rmdir_at(const KvDir* d, const char* leaf) {
    std::string name;
    if (!leaf_in(d, leaf, name)) return failed(DOSERR_PATH_NOT_FOUND);
    DirChange change(host_child(d->host, name));
    if (::unlinkat(d->fd, name.c_str(), AT_REMOVEDIR) != 0) return failed_errno(errno);
    change.removed();
    return 0;
}

int kv_dir_takes_files(const char* dos_dir, const char* test_name) {
    KvDir d;
    if (kv_dir_open(dos_dir, &d) != 0) return 0;
    struct Close {
        KvDir* d;
        ~Close() { kv_dir_close(d); }
    } close_dir{&d};
    if (!test_name) {
        struct statvfs v;
        return ::faccessat(d.fd, ".", W_OK | X_OK, AT_EACCESS) == 0 && ::fstatvfs(d.fd, &v) == 0 &&
               !(v.f_flag & ST_RDONLY);
    }
    if (g_allow_unnamed) {
        int fd = ::openat(d.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return 1;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return 0;
    }
    std::string name;
    for (int i = 0; i < 100; i++) {
        name = i == 0 ? std::string(test_name) : std::string(test_name) + "." + std::to_string(i);
        int fd = ::openat(d.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue; // somebody's own: proves nothing, never touched
        if (fd < 0) return 0;
        ::close(fd);
        return ::unlinkat(d.fd, name.c_str(), 0) == 0;
    }
    return 0;
}
