// Committing an open file: its data and its directory entry reach the device.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"

#include <cerrno>
#include <unistd.h>

using namespace kv::dos;

unsigned _dos_commit(int handle) {
    if (!handle_open(handle)) return static_cast<unsigned>(fail(DOSERR_INVALID_HANDLE));
    if (::fsync(handle) != 0) return static_cast<unsigned>(fail(dos_error_from_errno(errno)));
    return 0;
}
