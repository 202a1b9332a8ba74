// Committing an open file: its data and its directory entry reach the device.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv::dos;

// Flushes an open handle to the device, reports a file's length, and puts one file in place of
// another by a host rename. The two unsigned functions return 0 or the DOS code that fail()
// recorded; the length query answers -1 instead.
unsigned _dos_commit(int handle) {
    if (!handle_open(handle)) return static_cast<unsigned>(fail(DOSERR_INVALID_HANDLE));
    if (::fsync(handle) != 0) return static_cast<unsigned>(fail(dos_error_from_errno(errno)));
    return 0;
}

long long _filelengthi64(int handle) {
    struct stat st;
    if (!handle_open(handle) || ::fstat(handle, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

unsigned _dos_replace(const char* from, const char* to) {
    std::string a, b;
    if (int e = resolve(from, a)) return static_cast<unsigned>(fail(e));
    if (int e = resolve(to, b)) return static_cast<unsigned>(fail(e));
    DirChange from_change(a), to_change(b);
    if (::rename(a.c_str(), b.c_str()) != 0) return static_cast<unsigned>(fail(dos_error_from_errno(errno)));
    from_change.removed();
    to_change.added();
    // The new name is an entry in its directory, so that directory is flushed too. For /a/b the
    // last slash is at 2 and /a is opened; for /b it is at 0, where substr would give an empty
    // name, hence "/".
    std::size_t slash = b.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : b.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return 0;
}
