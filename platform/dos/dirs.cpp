// Directories and names: make, remove, change, current directory, delete, rename, full path.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv::dos;

namespace {

// Resolves DOS paths to host paths, then makes, removes, renames or tests what is there. The int
// functions return 0, or -1 once failed() has recorded the DOS error. Calls that alter a host
// directory build a DirChange before the system call and tell it added() or removed() only after
// success. A drive's current directory is a list of components in the drive map, so _chdir leaves
// the host process's own directory alone.
int failed(int code) {
    fail(code);
    return -1;
}

// A file moved to another host file system of the same drive: copy, keep mode and time, delete.
int copy_across(const std::string& from, const std::string& to) {
    struct stat st;
    // Only regular files are carried across; a directory ends as DOSERR_NOT_SAME_DEVICE.
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DOSERR_NOT_SAME_DEVICE;
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return dos_error_from_errno(errno);
    // O_EXCL keeps the no-replace rule of _rename: a target that has appeared meanwhile makes the
    // open fail. Mode 0600 applies until the source's own mode is set after copying.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // Saved first, because close may change errno.
        int e = errno;
        ::close(in);
        return dos_error_from_errno(e);
    }
    char buf[65536];
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = dos_error_from_errno(errno);
            break;
        }
        if (n == 0) break;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            // A write may take only part: 3000 of 65536 bytes moves off to 3000 and the rest is
            // tried again. A result of 0 counts as a full disk, since retrying it could loop
            // forever.
            if (w <= 0) {
                err = dos_error_from_errno(w < 0 ? errno : ENOSPC);
                break;
            }
            off += w;
        }
        if (err) break;
    }
    // The copy must reach the device before the source is unlinked, or a crash could lose both.
    if (!err && ::fsync(out) != 0) err = dos_error_from_errno(errno);
    // Times are set after the last write, which would otherwise replace the modification time.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, st.st_mode & 07777);
    ::close(out);
    ::close(in);
    // When the source cannot be deleted the copy goes instead, so the file does not end up under
    // two names.
    if (err || ::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return err ? err : DOSERR_ACCESS_DENIED;
    }
    return 0;
}

std::string dos_cwd(int drv) {
    Drive* d = drive(drv);
    // Drive 3 gives 'C'; with components A and B the result is C:\A\B, and with none, or for an
    // unmapped drive, just C:\.
    std::string out(1, static_cast<char>('A' + drv - 1));
    out += ":\\";
    if (!d) return out;
    for (size_t i = 0; i < d->cwd.size(); ++i) {
        std::string oem;
        kv::utf8_to_oem(d->cwd[i], oem);
        if (i) out += '\\';
        out += oem;
    }
    return out;
}

char* put(const std::string& s, char* buffer, int size) {
    if (!buffer || size <= 0 || s.size() + 1 > static_cast<size_t>(size)) {
        fail(DOSERR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return buffer;
}

} // namespace

int _mkdir(const char* path) {
    Resolved r;
    if (int e = resolve(path, r)) return failed(e);
    if (r.exists) return failed(DOSERR_ACCESS_DENIED);
    DirChange change(r);
    if (::mkdir(r.host.c_str(), 0777) != 0) return failed(dos_error_from_errno(errno));
    change.added();
    return 0;
}

int _rmdir(const char* path) {
    Resolved r;
    if (int e = resolve(path, r)) return failed(e == DOSERR_FILE_NOT_FOUND ? DOSERR_PATH_NOT_FOUND : e);
    if (!r.exists || !r.is_dir) return failed(DOSERR_PATH_NOT_FOUND);
    if (r.comps.empty()) return failed(DOSERR_ACCESS_DENIED);
    // A directory that is some drive's current directory (or above one) cannot go, as on DOS.
    State& s = state();
    for (int i = 0; i < 26; ++i) {
        const Drive& d = s.drives[i];
        if (!d.mapped || i + 1 != r.drive) continue;
        // Compares whole components: with A\B current, removing A is refused, as its one component
        // matches the first of two.
        if (d.cwd.size() >= r.comps.size() && std::equal(r.comps.begin(), r.comps.end(), d.cwd.begin()))
            return failed(DOSERR_CURRENT_DIRECTORY);
    }
    DirChange change(r.host);
    if (::rmdir(r.host.c_str()) != 0) return failed(dos_error_from_errno(errno));
    change.removed();
    return 0;
}

int _chdir(const char* path) {
    Resolved r;
    if (int e = resolve(path, r)) return failed(e == DOSERR_FILE_NOT_FOUND ? DOSERR_PATH_NOT_FOUND : e);
    if (!r.exists || !r.is_dir) return failed(DOSERR_PATH_NOT_FOUND);
    // Sets the directory of the drive named in the path, which need not be the current drive; the
    // current drive stays as it is.
    drive(r.drive)->cwd = r.comps;
    return 0;
}

int _unlink(const char* path) {
    Resolved r;
    if (int e = resolve(path, r)) return failed(e);
    if (!r.exists) return failed(DOSERR_FILE_NOT_FOUND);
    if (S_ISDIR(r.st.st_mode)) return failed(DOSERR_ACCESS_DENIED);
    if (!(r.st.st_mode & S_IWUSR)) return failed(DOSERR_ACCESS_DENIED); // read-only, also for root
    DirChange change(r.host);
    if (::unlink(r.host.c_str()) != 0) return failed(dos_error_from_errno(errno));
    change.removed();
    return 0;
}

int _remove(const char* path) {
    return _unlink(path);
}

int _rename(const char* from, const char* to) {
    Resolved a, b;
    if (int e = resolve(from, a)) return failed(e);
    if (!a.exists) return failed(DOSERR_FILE_NOT_FOUND);
    if (int e = resolve(to, b)) return failed(e == DOSERR_FILE_NOT_FOUND ? DOSERR_PATH_NOT_FOUND : e);
    if (a.drive != b.drive) return failed(DOSERR_NOT_SAME_DEVICE);
    if (a.comps.empty() || b.comps.empty()) return failed(DOSERR_ACCESS_DENIED);
    std::string target = b.host;
    if (b.exists) {
        // Only a change of case of the same entry may land on an existing name.
        if (b.host != a.host || b.given.empty() || b.given == b.comps.back())
            return failed(DOSERR_ACCESS_DENIED);
        // Keeps the directory part and takes the new spelling: host /h/readme with given README
        // becomes /h/README.
        target = b.host.substr(0, b.host.rfind('/') + 1) + b.given;
    }
    // Moving A to A\B is refused, but A to AB is not, since components are compared whole.
    if (a.is_dir && b.comps.size() > a.comps.size() &&
        std::equal(a.comps.begin(), a.comps.end(), b.comps.begin()))
        return failed(DOSERR_ACCESS_DENIED); // into itself
    DirChange from_change(a.host);
    DirChange to_change(target);
    auto moved = [&] {
        from_change.removed();
        to_change.added();
        return 0;
    };
    // Never replace: a name that appeared since the check is not overwritten.
    if (::renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e == EINVAL || e == ENOSYS) { // file system without no-replace renames
            struct stat st;
            // Stands in for the kernel's no-replace check. lstat also sees a dangling link as a
            // taken name, and a target equal to the source is let through.
            if (target != a.host && ::lstat(target.c_str(), &st) == 0) return failed(DOSERR_ACCESS_DENIED);
            if (::rename(a.host.c_str(), target.c_str()) == 0) return moved();
            e = errno;
        }
        if (e == EXDEV) {
            // One drive may span several host file systems; DOS knew only one per drive.
            if (int c = copy_across(a.host, target)) return failed(c);
            return moved();
        }
        return failed(dos_error_from_errno(e));
    }
    return moved();
}

char* _getcwd(char* buffer, int size) {
    return put(dos_cwd(state().current), buffer, size);
}

char* _getdcwd(int drv, char* buffer, int size) {
    if (drv == 0) drv = state().current;
    if (!drive(drv)) {
        fail(DOSERR_INVALID_DRIVE);
        return nullptr;
    }
    return put(dos_cwd(drv), buffer, size);
}

char* _fullpath(char* buffer, const char* path, int size) {
    Resolved r;
    // r.exists is not looked at, so the result does not prove that the file is there.
    if (resolve(path, r)) return nullptr;
    return put(r.dos, buffer, size);
}

int _access(const char* path, int mode) {
    Resolved r;
    if (int e = resolve(path, r)) return failed(e);
    if (!r.exists) return failed(DOSERR_FILE_NOT_FOUND);
    // Bit 2 of mode asks for writing, which the owner's write bit decides, as in _unlink; without
    // that bit only existence is tested.
    if ((mode & 2) && !(r.st.st_mode & S_IWUSR)) return failed(DOSERR_ACCESS_DENIED);
    return 0;
}
