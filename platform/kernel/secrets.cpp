// Secrets in memory only: mlock, explicit clearing, no core dumps.
#include "win/secrets.h"

#include <cstring>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

// Disables core dumps for the process, and locks secret buffers in memory and wipes them.
bool kv_no_core_dumps() {
    bool ok = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    struct rlimit none = {0, 0};
    // setrlimit comes first in the test so that it runs even if prctl failed.
    return ::setrlimit(RLIMIT_CORE, &none) == 0 && ok;
}

bool kv_lock_secret(const void* p, std::size_t n) {
    return n == 0 || ::mlock(p, n) == 0;
}

void kv_release_secret(void* p, std::size_t n) {
    if (n == 0) return;
    // Wiped while still locked, before the pages may be swapped out again.
    explicit_bzero(p, n);
    ::munlock(p, n);
}
