// VerInstallFile: expand or copy into a temporary file beside the destination, then move it into place.
#include "win/ver.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/lzexpand.h"
#include "dos/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Process-wide and unlocked. While it is null, Pieces keeps its counts but calls nothing.
VERPIECEPROC g_piece_hook;
constexpr std::size_t PIECE = 64 * 1024;

// Progress for one install, counted in bytes. done runs on from reading into writing, while total
// is raised between the two: for a 100 KB packed file that expands to 200 KB, the hook sees a
// total of 100 KB while reading and 300 KB while writing.
struct Pieces {
    std::size_t done = 0, total = 0;
    void step(std::size_t n) {
        done += n;
        if (g_piece_hook) g_piece_hook(static_cast<DWORD>(done), static_cast<DWORD>(total));
    }
};

std::string join(LPCSTR dir, LPCSTR name) {
    std::string p = dir ? dir : "";
    // No separator is added after a colon, so "C:" and "A.DLL" give "C:A.DLL", still relative to
    // the drive's current directory, while "C:\WIN" gives "C:\WIN\A.DLL".
    if (!p.empty() && p.back() != '\\' && p.back() != '/' && p.back() != ':') p += '\\';
    return p + (name ? name : "");
}

bool read_all(const std::string& host, std::vector<std::uint8_t>& out, struct stat& st, Pieces* pieces = nullptr) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The size and type come from the open descriptor, so they describe the very file that is read
    // even if the path is replaced meanwhile. The size limit is checked before the buffer is
    // allocated.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= kv::szdd::MAX_FILE;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        if (pieces) pieces->total = out.size();
        std::size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, std::min(PIECE, out.size() - got));
            if (n > 0 && pieces) pieces->step(static_cast<std::size_t>(n));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank during the read ends the loop early and counts as a failure. An empty
        // file never enters the loop and succeeds.
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

// Recognises an ELF header or a "#!" script line; the installed file gets execute permission only
// for these.
bool is_program(const std::vector<std::uint8_t>& d) {
    return (d.size() >= 4 && d[0] == 0x7F && d[1] == 'E' && d[2] == 'L' && d[3] == 'F') ||
           (d.size() >= 2 && d[0] == '#' && d[1] == '!');
}

bool same_contents(const std::string& host, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> old;
    struct stat st;
    // A destination that cannot be read counts as different, so it is reported as a mismatch and
    // not silently replaced.
    return read_all(host, old, st) && old == data;
}

// Names the unnamed file fd in directory dir_host under a new temporary name; false when none is free.
bool name_unnamed(int fd, const std::string& dir_host, std::string& tmp_host, std::string& tmp_name) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    for (unsigned n = 0; n < 0x10000; n++) {
        char name[16];
        // Starting from the process id keeps concurrent installers mostly apart: id 0x12345 tries
        // ~VIF2345.TMP first, then ~VIF2346.TMP, wrapping after FFFF. The 12 characters form a
        // valid 8.3 name.
        std::snprintf(name, sizeof name, "~VIF%04X.TMP", (n + static_cast<unsigned>(::getpid())) & 0xFFFF);
        std::string host = dir_host + "/" + name;
        // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open file
        // itself. linkat never replaces an existing name; EEXIST just moves on to the next one.
        if (::linkat(AT_FDCWD, proc, AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tmp_host = host;
            tmp_name = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

} // namespace

void VerInstallPieceHook(VERPIECEPROC hook) {
    g_piece_hook = hook;
}

DWORD VerInstallFile(UINT flags, LPCSTR srcName, LPCSTR destName, LPCSTR srcDir, LPCSTR destDir, LPCSTR,
                     LPSTR tmpFile, UINT* tmpLen) {
    if (!srcName || !destName || !*destName || !destDir) return VIF_CANNOTREADSRC;
    std::string src_host, dest_dir_host;
    std::vector<std::uint8_t> raw, data;
    struct stat src_st{};
    Pieces pieces;
    if (kv::dos::resolve(join(srcDir, srcName).c_str(), src_host) != 0 || !read_all(src_host, raw, src_st, &pieces))
        return VIF_CANNOTREADSRC;
    if (kv::szdd::is_szdd(raw.data(), raw.size())) {
        if (kv::szdd::expand(raw.data(), raw.size(), data) != kv::szdd::ExpandResult::ok) return VIF_CANNOTREADSRC;
    } else {
        data.swap(raw);
    }

    kv::dos::Resolved dest;
    std::string dest_dos = join(destDir, destName);
    if (kv::dos::resolve(dest_dos.c_str(), dest) != 0 || dest.is_dir) return VIF_CANNOTCREATE;
    std::size_t cut = dest.host.find_last_of('/');
    std::string dir_host = cut == std::string::npos ? "." : dest.host.substr(0, cut);

    // Only a missing owner write bit is reported as write protection. Other refusals go on, since
    // the final rename depends on the directory's permissions and not on the file's.
    if (dest.exists && ::access(dest.host.c_str(), W_OK) != 0 && errno == EACCES) {
        struct stat dst;
        if (::stat(dest.host.c_str(), &dst) == 0 && !(dst.st_mode & S_IWUSR)) return VIF_WRITEPROT;
    }

    // The temporary copy: a new file of its own beside the destination, unnamed while it is written so
    // that a program stopped on the way leaves nothing behind; named only for the rename (or, where the
    // file system has no unnamed files, from the start and removed on every failure).
    std::string tmp_host, tmp_name;
    int fd = ::open(dir_host.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    bool unnamed = fd >= 0;
    for (unsigned n = 0; n < 0x10000 && fd < 0; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "~VIF%04X.TMP", (n + static_cast<unsigned>(::getpid())) & 0xFFFF);
        tmp_name = name;
        tmp_host = dir_host + "/" + name;
        // O_EXCL makes the open fail on a name already taken, so no other program's file is
        // overwritten.
        fd = ::open(tmp_host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return VIF_CANNOTCREATE;
    std::size_t put = 0;
    pieces.total = pieces.done + data.size();
    while (put < data.size()) {
        ssize_t n = ::write(fd, data.data() + put, std::min(PIECE, data.size() - put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += static_cast<std::size_t>(n);
        pieces.step(static_cast<std::size_t>(n));
    }
    bool written = put == data.size() && ::fsync(fd) == 0;
    // The mask can only be read by setting it, so it is put straight back. With a mask of 022 a
    // program gets 0755 and other files 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = (is_program(data) ? 0777 : 0666) & ~mask;
    ::fchmod(fd, mode);
    // Set after the last write, which would otherwise move the modification time. The installed
    // file thus carries the source's times.
    struct timespec times[2] = {src_st.st_atim, src_st.st_mtim};
    ::futimens(fd, times);
    if (written && unnamed && !name_unnamed(fd, dir_host, tmp_host, tmp_name)) {
        ::close(fd);
        return VIF_CANNOTCREATE;
    }
    if (::close(fd) != 0) written = false;
    if (!written) {
        // An unnamed file has an empty tmp_host here and vanished with the close.
        if (!tmp_host.empty()) ::unlink(tmp_host.c_str());
        return VIF_OUTOFSPACE;
    }

    if (dest.exists && !(flags & VIFF_FORCEINSTALL) && !same_contents(dest.host, data)) {
        // The buffer must hold the name and its terminator, so 13 bytes at least. In both mismatch
        // returns the temporary file stays on disk and tmpLen tells the size of its name.
        if (tmpLen && tmpFile && *tmpLen > tmp_name.size()) {
            std::memcpy(tmpFile, tmp_name.c_str(), tmp_name.size() + 1);
            *tmpLen = static_cast<UINT>(tmp_name.size() + 1);
            return VIF_MISMATCH | VIF_TEMPFILE;
        }
        if (tmpLen) *tmpLen = static_cast<UINT>(tmp_name.size() + 1);
        return VIF_MISMATCH | VIF_TEMPFILE | VIF_BUFFTOOSMALL;
    }
    if (::rename(tmp_host.c_str(), dest.host.c_str()) != 0) {
        ::unlink(tmp_host.c_str());
        return VIF_CANNOTRENAME;
    }
    // Syncing the directory makes the rename itself durable; a failure here does not undo the
    // install.
    int dfd = ::open(dir_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (tmpLen) *tmpLen = 0;
    if (tmpFile && tmpLen) tmpFile[0] = 0;
    return 0;
}
