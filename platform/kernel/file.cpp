// KERNEL's file handles, the existence test (OpenFile) and temporary file names.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv::dos;

namespace {

// Handles this layer opened; anything else (stdin, other modules' descriptors) is not ours to touch.
std::set<int> g_handles;

HFILE failed(int code) {
    fail(code);
    return HFILE_ERROR;
}

int open_flags(int mode) {
    switch (mode & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
    }
}

// Files in memory (small work files): handles above any descriptor number, read, written, moved in
// and closed like the others; no other call takes them.
struct MemoryFile {
    std::vector<unsigned char> data;
    std::size_t at = 0;
};
constexpr int kFirstMemoryHandle = 0x7F000000;
std::unordered_map<int, MemoryFile> g_memory;
int g_next_memory = kFirstMemoryHandle;

MemoryFile* memory_file(HFILE h) {
    if (h < kFirstMemoryHandle) return nullptr;
    auto it = g_memory.find(h);
    return it == g_memory.end() ? nullptr : &it->second;
}

HFILE track(int fd) {
    g_handles.insert(fd);
    return fd;
}

bool has_wild(const char* s) {
    return std::strpbrk(s, "*?") != nullptr;
}

// The directories OpenFile searches for a bare name, as DOS paths.
std::vector<std::string> search_dirs() {
    std::vector<std::string> dirs;
    char buf[OFS_MAXPATHNAME];
    if (_getcwd(buf, sizeof buf)) dirs.emplace_back(buf);
    if (GetWindowsDirectory(buf, sizeof buf)) dirs.emplace_back(buf);
    if (GetSystemDirectory(buf, sizeof buf)) dirs.emplace_back(buf);
    if (GetModuleFileName(nullptr, buf, sizeof buf)) {
        std::string p = buf;
        size_t s = p.rfind('\\');
        if (s != std::string::npos) dirs.push_back(p.substr(0, s == 2 ? 3 : s));
    }
    std::string path;
    if (const char* dp = std::getenv("KV_DOS_PATH")) {
        path = dp;
    } else if (const char* hp = std::getenv("PATH")) {
        // The host PATH, each directory that lies on a drive.
        std::string h = hp;
        size_t start = 0;
        while (start <= h.size()) {
            size_t end = h.find(':', start);
            std::string d = h.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string dos;
            if (!d.empty() && d[0] == '/' && to_dos_path(d, dos)) path += (path.empty() ? "" : ";") + dos;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find(';', start);
        std::string d = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!d.empty()) dirs.push_back(d);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return dirs;
}

std::string join_dos(const std::string& dir, const char* name) {
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == ':')) return dir + name;
    return dir + "\\" + name;
}

} // namespace

namespace kv::dos {
bool handle_open(int h) {
    return g_handles.count(h) != 0;
}
HFILE adopt_handle(int fd) {
    return track(fd);
}
HFILE open_memory_file() {
    while (g_memory.count(g_next_memory))
        g_next_memory = g_next_memory == 0x7FFFFFFE ? kFirstMemoryHandle : g_next_memory + 1;
    HFILE h = g_next_memory;
    g_memory[h] = MemoryFile{};
    return h;
}
} // namespace kv::dos

HFILE _lopen(LPCSTR path, int mode) {
    Resolved r;
    if (!path || has_wild(path)) return failed(DOSERR_FILE_NOT_FOUND);
    if (int e = resolve(path, r)) return failed(e);
    if (!r.exists) return failed(DOSERR_FILE_NOT_FOUND);
    if (r.is_dir) return failed(DOSERR_ACCESS_DENIED);
    const struct stat& st = r.st;
    if (!S_ISREG(st.st_mode)) return failed(DOSERR_ACCESS_DENIED);
    // A read-only file refuses writers, whoever runs the program.
    if ((mode & 3) != OF_READ && !(st.st_mode & S_IWUSR)) return failed(DOSERR_ACCESS_DENIED);
    int fd = ::open(r.host.c_str(), open_flags(mode) | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failed(dos_error_from_errno(errno));
    return track(fd);
}

HFILE _lcreat(LPCSTR path, int attr) {
    Resolved r;
    if (!path || has_wild(path)) return failed(DOSERR_PATH_NOT_FOUND);
    if (int e = resolve(path, r)) return failed(e == DOSERR_FILE_NOT_FOUND ? DOSERR_PATH_NOT_FOUND : e);
    if (r.comps.empty() || r.is_dir) return failed(DOSERR_ACCESS_DENIED);
    const struct stat& st = r.st;
    bool existed = r.exists;
    // A dangling link would make the new file appear wherever it points.
    if (!existed && r.entry) return failed(DOSERR_ACCESS_DENIED);
    if (existed && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) return failed(DOSERR_ACCESS_DENIED);
    // Created read-only, the file is still writable through this handle (as DOS has it).
    mode_t mode = (attr & _A_RDONLY) ? 0444 : 0666;
    std::optional<DirChange> change;
    if (!existed) change.emplace(r);
    // An existing file is emptied only when it holds something: truncating an empty file makes some
    // file systems write it out on close, and a temporary file deleted right after waits for that.
    int fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | (existed ? 0 : O_TRUNC) | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return failed(dos_error_from_errno(errno));
    struct stat opened;
    if (existed && (::fstat(fd, &opened) != 0 || opened.st_size != 0) && ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        return failed(dos_error_from_errno(e));
    }
    if (change) change->added();
    if (existed) {
        mode_t now = st.st_mode & 07777;
        mode_t want = (attr & _A_RDONLY) ? (now & ~static_cast<mode_t>(0222)) : (now | S_IWUSR);
        if (want != now) ::fchmod(fd, want);
    }
    return track(fd);
}

unsigned _dos_creatnew(const char* path, unsigned attrib, int* handle) {
    Resolved r;
    if (!path || has_wild(path)) return static_cast<unsigned>(fail(DOSERR_PATH_NOT_FOUND));
    if (int e = resolve(path, r))
        return static_cast<unsigned>(fail(e == DOSERR_FILE_NOT_FOUND ? DOSERR_PATH_NOT_FOUND : e));
    if (r.comps.empty()) return static_cast<unsigned>(fail(DOSERR_ACCESS_DENIED));
    if (r.exists) return static_cast<unsigned>(fail(DOSERR_FILE_EXISTS));
    mode_t mode = (attrib & _A_RDONLY) ? 0444 : 0666;
    DirChange change(r);
    int fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
    if (fd < 0)
        return static_cast<unsigned>(
            fail(errno == EEXIST ? DOSERR_FILE_EXISTS : dos_error_from_errno(errno)));
    change.added();
    *handle = track(fd);
    return 0;
}

UINT _lread(HFILE h, void* buffer, UINT count) {
    if (MemoryFile* m = memory_file(h)) {
        std::size_t n = m->at < m->data.size() ? std::min<std::size_t>(count, m->data.size() - m->at) : 0;
        if (n) std::memcpy(buffer, m->data.data() + m->at, n);
        m->at += n;
        return static_cast<UINT>(n);
    }
    if (!handle_open(h)) return static_cast<UINT>(failed(DOSERR_INVALID_HANDLE));
    UINT done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(h, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (done) break;
            return static_cast<UINT>(failed(dos_error_from_errno(errno) == DOSERR_GEN_FAILURE
                                                ? DOSERR_READ_FAULT
                                                : dos_error_from_errno(errno)));
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

UINT _lwrite(HFILE h, const void* buffer, UINT count) {
    if (MemoryFile* m = memory_file(h)) {
        if (count == 0) {
            m->data.resize(m->at);
            return 0;
        }
        if (m->at + count > 0x7FFFFFFFu) return static_cast<UINT>(failed(DOSERR_WRITE_FAULT));
        if (m->data.size() < m->at + count) m->data.resize(m->at + count);
        std::memcpy(m->data.data() + m->at, buffer, count);
        m->at += count;
        return count;
    }
    if (!handle_open(h)) return static_cast<UINT>(failed(DOSERR_INVALID_HANDLE));
    if (count == 0) {
        // Writing nothing sets the file's end at the current position.
        off_t pos = ::lseek(h, 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(h, pos) != 0)
            return static_cast<UINT>(failed(dos_error_from_errno(errno)));
        return 0;
    }
    UINT done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(h, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = dos_error_from_errno(errno);
            if (done || errno == ENOSPC || errno == EDQUOT) {
                fail(DOSERR_WRITE_FAULT); // a full disk shows as a short count, as on DOS
                break;
            }
            return static_cast<UINT>(failed(e));
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

long long _llseeki64(HFILE h, long long offset, int origin) {
    if (MemoryFile* m = memory_file(h)) {
        long long base = origin == 1 ? static_cast<long long>(m->at)
                         : origin == 2 ? static_cast<long long>(m->data.size())
                                       : 0;
        long long pos = base + offset;
        if (pos < 0 || pos > 0x7FFFFFFF) return failed(DOSERR_ACCESS_DENIED);
        m->at = static_cast<std::size_t>(pos);
        return pos;
    }
    if (!handle_open(h)) return failed(DOSERR_INVALID_HANDLE);
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(h, static_cast<off_t>(offset), whence);
    if (pos < 0) return failed(DOSERR_ACCESS_DENIED);
    return static_cast<long long>(pos);
}

LONG _llseek(HFILE h, LONG offset, int origin) {
    // A position beyond 2 GiB - 1 is refused before the file moves: a caller that goes on from a failed
    // seek must find the file where it was.
    if (!memory_file(h) && handle_open(h)) {
        long long base = 0;
        if (origin == 1) {
            base = _llseeki64(h, 0, 1);
        } else if (origin == 2) {
            struct stat st;
            base = ::fstat(h, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        }
        if (base < 0) return HFILE_ERROR;
        if (base + offset > 0x7FFFFFFF) return failed(DOSERR_ACCESS_DENIED);
    }
    long long pos = _llseeki64(h, offset, origin);
    return pos < 0 ? HFILE_ERROR : static_cast<LONG>(pos);
}

HFILE _lclose(HFILE h) {
    if (memory_file(h)) {
        g_memory.erase(h);
        return 0;
    }
    if (!handle_open(h)) return failed(DOSERR_INVALID_HANDLE);
    g_handles.erase(h);
    if (::close(h) != 0 && errno != EINTR) return failed(dos_error_from_errno(errno));
    return 0;
}

HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style) {
    OFSTRUCT local;
    if (!of) of = &local;
    // OF_REOPEN opens the path an earlier call left in the structure, which is cleared below.
    char reopen[OFS_MAXPATHNAME] = {};
    if ((style & OF_REOPEN) && of != &local) std::memcpy(reopen, of->szPathName, sizeof reopen - 1);
    std::memset(of, 0, sizeof *of);
    of->cBytes = static_cast<BYTE>(sizeof *of > 255 ? 255 : sizeof *of);
    auto refuse = [&](int code) {
        of->nErrCode = static_cast<WORD>(code);
        fail(code);
        return HFILE_ERROR;
    };
    if (!path || !*path) return refuse(DOSERR_FILE_NOT_FOUND);
    if (reopen[0]) path = reopen;

    std::string found;
    bool bare = !std::strpbrk(path, "\\/:");
    if (style & (OF_CREATE | OF_PARSE)) {
        char full[OFS_MAXPATHNAME];
        if (!_fullpath(full, path, sizeof full)) return refuse(_doserrno ? _doserrno : DOSERR_PATH_NOT_FOUND);
        found = full;
    } else if (!bare) {
        Resolved r;
        if (int e = resolve(path, r)) return refuse(e);
        if (!r.exists || r.is_dir) return refuse(DOSERR_FILE_NOT_FOUND);
        found = r.dos;
    } else {
        // A bare name: the current directory, the Windows directory, its system directory, the
        // program's directory, then PATH.
        for (const std::string& dir : search_dirs()) {
            Resolved r;
            if (resolve(join_dos(dir, path).c_str(), r) == 0 && r.exists && !r.is_dir) {
                found = r.dos;
                break;
            }
        }
        if (found.empty()) return refuse(DOSERR_FILE_NOT_FOUND);
    }
    if (found.size() >= sizeof of->szPathName) return refuse(DOSERR_PATH_NOT_FOUND);
    std::snprintf(of->szPathName, sizeof of->szPathName, "%s", found.c_str());
    int drv = (found[0] & ~0x20) - 'A';
    of->fFixedDisk = GetDriveType(drv) == DRIVE_FIXED || GetDriveType(drv) == DRIVE_REMOTE;

    if (style & OF_PARSE) return 0;
    if (style & OF_DELETE) {
        if (_unlink(found.c_str()) != 0) return refuse(_doserrno);
        return 1;
    }
    HFILE h;
    if (style & OF_CREATE)
        h = _lcreat(found.c_str(), 0);
    else
        h = _lopen(found.c_str(), static_cast<int>(style & 3));
    if (h == HFILE_ERROR) return refuse(_doserrno);
    if (style & OF_EXIST) {
        _lclose(h);
        return 1;
    }
    return h;
}

// ---- Temporary files ----------------------------------------------------------------------------------

namespace kv::dos {

// The directory for temporary files on drive drv, as a DOS path: TEMP when it lies on that drive, else
// the host's temporary directory when it lies on the drive (Z: = / has /tmp) and on the same host file
// system as the drive's directory, else the drive's root. A host temporary directory that is a file
// system of its own (a tmpfs /tmp) has other free space than the drive reports and turns the final move
// into a copy, so it is taken only when the drive's root cannot take files.
std::string temp_dir_on(int drv) {
    for (const char* var : {"TEMP", "TMP"}) {
        const char* t = std::getenv(var);
        if (!t || !t[0] || t[1] != ':') continue;
        if ((t[0] & ~0x20) - 'A' + 1 != drv) continue;
        Resolved r;
        if (resolve(t, r) == 0 && r.is_dir) return r.dos;
    }
    std::string dos_root(1, static_cast<char>('A' + drv - 1));
    dos_root += ":\\";
    std::string root_host;
    struct stat root_st;
    bool have_root = drive_root(drv, root_host) && ::stat(root_host.c_str(), &root_st) == 0;
    const char* host_tmp = std::getenv("TMPDIR");
    std::string ht = host_tmp && host_tmp[0] == '/' ? host_tmp : "/tmp";
    std::string dos;
    if (to_dos_path(ht, dos) && (dos[0] & ~0x20) - 'A' + 1 == drv) {
        Resolved r;
        struct stat st;
        if (resolve(dos.c_str(), r) == 0 && r.is_dir) {
            bool same_fs = have_root && ::stat(r.host.c_str(), &st) == 0 && st.st_dev == root_st.st_dev;
            if (same_fs || !have_root || ::access(root_host.c_str(), W_OK | X_OK) != 0) return r.dos;
        }
    }
    return dos_root;
}

} // namespace kv::dos

BYTE GetTempDrive(char drive_letter) {
    (void)drive_letter;
    for (const char* var : {"TEMP", "TMP"}) {
        const char* t = std::getenv(var);
        if (t && t[0] && t[1] == ':') {
            int drv = (t[0] & ~0x20) - 'A' + 1;
            if (drive(drv)) return static_cast<BYTE>('A' + drv - 1);
        }
    }
    return static_cast<BYTE>('A' + state().current - 1);
}

UINT GetTempFileName(BYTE drive_letter, LPCSTR prefix, UINT unique, LPSTR buffer) {
    if (buffer) buffer[0] = 0;
    int drv;
    if (drive_letter & TF_FORCEDRIVE) {
        int l = (drive_letter & 0x7F) & ~0x20;
        drv = l - 'A' + 1;
    } else {
        drv = GetTempDrive(static_cast<char>(drive_letter)) - 'A' + 1;
    }
    if (!drive(drv)) {
        fail(DOSERR_INVALID_DRIVE);
        return 0;
    }
    std::string dir = temp_dir_on(drv);
    if (dir.back() != '\\') dir += '\\';
    std::string pre;
    for (int i = 0; prefix && prefix[i] && i < 3; ++i) {
        unsigned char ch = static_cast<unsigned char>(prefix[i]);
        // The prefix names a file, never a directory or a search mask.
        pre += std::strchr("\\/:*?<>|\"", ch) || ch < 0x20 ? '_' : static_cast<char>(kv::oem_upper(ch));
    }
    auto name_for = [&](unsigned n) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%04X.TMP", n & 0xFFFF);
        return dir + "~" + pre + tail;
    };
    unique &= 0xFFFF;
    if (unique) {
        std::string n = name_for(unique);
        if (n.size() >= 144) {
            fail(DOSERR_PATH_NOT_FOUND);
            return 0;
        }
        std::memcpy(buffer, n.c_str(), n.size() + 1);
        return unique;
    }
    // Start somewhere hard to guess and take the first number whose file we can create exclusively.
    unsigned start = static_cast<unsigned>(::getpid() * 2654435761u ^ static_cast<unsigned>(::time(nullptr)) ^
                                           static_cast<unsigned>(std::rand()));
    for (unsigned k = 0; k < 0x10000; ++k) {
        unsigned n = (start + k) & 0xFFFF;
        if (n == 0) continue;
        std::string name = name_for(n);
        if (name.size() >= 144) { // the caller's buffer holds 144 characters
            fail(DOSERR_PATH_NOT_FOUND);
            return 0;
        }
        Resolved r;
        if (int e = resolve(name.c_str(), r)) {
            fail(e);
            return 0;
        }
        if (r.exists) continue;
        DirChange change(r);
        int fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail(dos_error_from_errno(errno));
            return 0;
        }
        change.added();
        ::fchmod(fd, 0600); // owner only, whatever the umask
        ::close(fd);
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        return n;
    }
    fail(DOSERR_FILE_EXISTS);
    return 0;
}
