// Keeping secrets (passwords, keys) in memory only: pages locked against swapping, no core dump.
#pragma once
#include <cstddef>
#include <new>
#include <string>

// Makes the process not dumpable (no core file, no ptrace attach by other processes of the user) and
// sets its core size limit to 0. Returns true when both took.
bool kv_no_core_dumps();
// Locks the pages that hold [p, p + n) into memory (mlock). False when the limit on locked memory
// (RLIMIT_MEMLOCK) or the system does not allow it: the memory is then used as it is, unlocked.
bool kv_lock_secret(const void* p, std::size_t n);
// Clears [p, p + n) in a way the compiler keeps, then unlocks its pages.
void kv_release_secret(void* p, std::size_t n);

// Memory of its own pages for one secret: locked when the limit allows, left out of core dumps, cleared
// and unmapped when given back. kv_secret_alloc throws std::bad_alloc when no pages can be had.
void* kv_secret_alloc(std::size_t n);
void kv_secret_free(void* p, std::size_t n);

namespace kv {
// An allocator over kv_secret_alloc, for the containers that hold typed passwords.
template <class T> struct SecretAllocator {
    using value_type = T;
    SecretAllocator() = default;
    template <class U> SecretAllocator(const SecretAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(kv_secret_alloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { kv_secret_free(p, n * sizeof(T)); }
    template <class U> bool operator==(const SecretAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const SecretAllocator<U>&) const { return false; }
};
using SecretString = std::basic_string<char, std::char_traits<char>, SecretAllocator<char>>;
} // namespace kv
