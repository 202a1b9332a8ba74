// Global memory: movable blocks with lock counts, as the programs allocate their buffers.
#include "win/kernel.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/sysinfo.h>
#include <unordered_map>
#include <vector>

namespace {

struct Block {
    void* data = nullptr;
    DWORD size = 0;
    UINT flags = 0;
    int locks = 0;
};

struct Memory {
    std::unordered_map<HGLOBAL, Block> blocks;
    std::unordered_map<const void*, HGLOBAL> by_data;
    unsigned long next = 1;
    std::vector<unsigned long> freed; // numbers of freed blocks, handed out again first
    int fail_next = -1;
};

Memory& memory() {
    static Memory m;
    return m;
}

Block* find(HGLOBAL h) {
    auto it = memory().blocks.find(h);
    return it == memory().blocks.end() ? nullptr : &it->second;
}

constexpr DWORD kLargest = 16u * 1024 * 1024; // no single block beyond what a 16-bit program could get

} // namespace

int kv_global_fail_next(int n) {
    int old = memory().fail_next;
    memory().fail_next = n;
    return old;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    Memory& m = memory();
    if (m.fail_next > 0) {
        --m.fail_next;
        return nullptr;
    }
    if (bytes > kLargest) return nullptr;
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p) return nullptr;
    // Freed numbers come back first, so that handles stay small enough for a 16-bit message word
    // (DDE carries them in one half of lParam).
    unsigned long n = m.next;
    if (!m.freed.empty()) {
        n = m.freed.back();
        m.freed.pop_back();
    } else {
        ++m.next;
    }
    HGLOBAL h = reinterpret_cast<HGLOBAL>(n * 16);
    m.blocks[h] = Block{p, bytes, flags, 0};
    m.by_data[p] = h;
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
    Block* b = find(h);
    if (!b || bytes > kLargest) return nullptr;
    if (flags & GMEM_MODIFY) {
        b->flags = flags & ~GMEM_MODIFY;
        return h;
    }
    // A locked block or a fixed one keeps its address unless the caller lets it move (GMEM_MOVEABLE):
    // pointers taken from it stay valid otherwise.
    if ((b->locks || !(b->flags & GMEM_MOVEABLE)) && !(flags & GMEM_MOVEABLE)) return nullptr;
    void* p = std::realloc(b->data, bytes ? bytes : 1);
    if (!p) return nullptr;
    if (bytes > b->size && (flags & GMEM_ZEROINIT))
        std::memset(static_cast<char*>(p) + b->size, 0, bytes - b->size);
    memory().by_data.erase(b->data);
    b->data = p;
    b->size = bytes;
    memory().by_data[p] = h;
    return h;
}

void* GlobalLock(HGLOBAL h) {
    Block* b = find(h);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
    Block* b = find(h);
    if (!b || b->locks == 0) return FALSE;
    --b->locks;
    return b->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    Block* b = find(h);
    if (!b) return h;
    memory().by_data.erase(b->data);
    std::free(b->data);
    memory().blocks.erase(h);
    memory().freed.push_back(reinterpret_cast<std::uintptr_t>(h) / 16);
    return nullptr;
}

DWORD GlobalSize(HGLOBAL h) {
    Block* b = find(h);
    return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL h) {
    Block* b = find(h);
    return b ? static_cast<UINT>(b->locks & 0xFF) | (b->flags & GMEM_DISCARDABLE) : 0;
}

HGLOBAL GlobalHandle(const void* p) {
    auto it = memory().by_data.find(p);
    return it == memory().by_data.end() ? nullptr : it->second;
}

DWORD GetFreeSpace(UINT) {
    struct sysinfo si;
    if (::sysinfo(&si) != 0) return kLargest;
    unsigned long long free = static_cast<unsigned long long>(si.freeram) * si.mem_unit;
    return free > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<DWORD>(free);
}

DWORD GlobalCompact(DWORD) {
    DWORD f = GetFreeSpace(0);
    return f < kLargest ? f : kLargest;
}
