// Keeping secrets (passwords, keys) in memory only: pages locked against swapping, no core dump.
#pragma once
#include <cstddef>

// Makes the process not dumpable (no core file, no ptrace attach by other processes of the user) and
// sets its core size limit to 0. Returns true when both took.
bool kv_no_core_dumps();
// Locks the pages that hold [p, p + n) into memory (mlock). False when the limit on locked memory
// (RLIMIT_MEMLOCK) or the system does not allow it: the memory is then used as it is, unlocked.
bool kv_lock_secret(const void* p, std::size_t n);
// Clears [p, p + n) in a way the compiler keeps, then unlocks its pages.
void kv_release_secret(void* p, std::size_t n);
