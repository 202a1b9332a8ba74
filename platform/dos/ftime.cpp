// Date and time words of an open file.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"
#include "win/timelib.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace kv::dos;

// Reads and sets the modification time of an open file as DOS date and time words, checking the
// handle first and turning host errors into DOS codes.
unsigned _dos_getftime(int handle, unsigned* date, unsigned* time) {
    if (!handle_open(handle)) return static_cast<unsigned>(fail(DOSERR_INVALID_HANDLE));
    struct stat st;
    if (::fstat(handle, &st) != 0) return static_cast<unsigned>(fail(dos_error_from_errno(errno)));
    WORD d, t;
    kv_unix_to_dos_host(static_cast<long>(st.st_mtime), &d, &t);
    *date = d;
    *time = t;
    return 0;
}

unsigned _dos_setftime(int handle, unsigned date, unsigned time) {
    if (!handle_open(handle)) return static_cast<unsigned>(fail(DOSERR_INVALID_HANDLE));
    struct timespec times[2];
    // Slot 0 is the access time, which stays as it is; slot 1 is the modification time.
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    // Only the low 16 bits of each argument count.
    times[1].tv_sec = kv_dos_to_unix_host(static_cast<WORD>(date), static_cast<WORD>(time));
    times[1].tv_nsec = 0;
    if (::futimens(handle, times) != 0) return static_cast<unsigned>(fail(dos_error_from_errno(errno)));
    return 0;
}
