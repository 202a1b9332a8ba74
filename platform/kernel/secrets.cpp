// Secrets in memory only: mlock, explicit clearing, no core dumps.
#include "win/secrets.h"

#include <cstring>
#include <new>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

// Asks the kernel to keep secrets out of core dumps and swap, and clears them before their memory
// is given back. Callers either lock and release a buffer of their own, or take whole pages from
// kv_secret_alloc and return them to kv_secret_free with the same n.
bool kv_no_core_dumps() {
    bool ok = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    struct rlimit none = {0, 0};
    return ::setrlimit(RLIMIT_CORE, &none) == 0 && ok;
}

bool kv_lock_secret(const void* p, std::size_t n) {
    return n == 0 || ::mlock(p, n) == 0;
}

void kv_release_secret(void* p, std::size_t n) {
    if (n == 0) return;
    // Unlike a plain memset, this clearing is not optimised away; it comes before the unlock,
    // while locked pages still cannot be swapped out.
    explicit_bzero(p, n);
    ::munlock(p, n);
}

namespace {
std::size_t pages_for(std::size_t n) {
    std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 1 gives 4096 and 4097 gives 8192.
    return (n + page - 1) / page * page;
}
} // namespace

void* kv_secret_alloc(std::size_t n) {
    // mmap refuses a length of 0, so an empty request still gets one page.
    std::size_t size = pages_for(n ? n : 1);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, size, MADV_DONTDUMP);
    ::mlock(p, size); // unlocked when the limit does not allow it: still cleared when given back
    return p;
}

void kv_secret_free(void* p, std::size_t n) {
    if (!p) return;
    std::size_t size = pages_for(n ? n : 1);
    explicit_bzero(p, size);
    ::munlock(p, size);
    ::munmap(p, size);
}
