// Searching this process's own memory for a secret, as someone reading it (a core file, /proc/PID/mem,
// swap) would: every writable mapping (heap, anonymous pages, the data of the program and its
// libraries) but the stack, which the next calls overwrite. The pattern itself should live on the
// caller's stack. Ranges that hold the secret by design (the locked key buffers) can be left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kv::testing {

struct MemoryRange {
    const void* start;
    std::size_t size;
};

// Where the pattern lies in writable memory outside the ranges left out (addresses; empty: nowhere).
inline std::vector<std::uintptr_t> find_in_own_memory(const void* pattern, std::size_t n,
                                                      const std::vector<MemoryRange>& left_out = {}) {
    std::vector<std::uintptr_t> found;
    if (n == 0) return found;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> maps;
    if (FILE* f = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long lo, hi;
            char perms[8] = "";
            if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
            if (perms[0] != 'r' || perms[1] != 'w') continue;
            if (std::strstr(line, "[stack") || std::strstr(line, "[vvar") || std::strstr(line, "[vsyscall")) continue;
            maps.emplace_back(lo, hi);
        }
        std::fclose(f);
    }
    int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) return found;
    static thread_local char buf[1 << 16]; // not on the heap it searches
    const auto* pat = static_cast<const unsigned char*>(pattern);
    for (auto [lo, hi] : maps) {
        for (std::uintptr_t at = lo; at < hi;) {
            std::size_t want = std::min<std::uintptr_t>(sizeof buf, hi - at);
            ssize_t got = ::pread(mem, buf, want, static_cast<off_t>(at));
            if (got <= 0) break;
            for (std::size_t i = 0; i + n <= static_cast<std::size_t>(got); i++) {
                if (std::memcmp(buf + i, pat, n) != 0) continue;
                std::uintptr_t where = at + i;
                bool excluded = false;
                for (const MemoryRange& r : left_out) {
                    auto s = reinterpret_cast<std::uintptr_t>(r.start);
                    if (where + n > s && where < s + r.size) excluded = true;
                }
                // The search buffer itself holds what it last read.
                auto b = reinterpret_cast<std::uintptr_t>(buf);
                if (where >= b && where < b + sizeof buf) excluded = true;
                if (!excluded) found.push_back(where);
            }
            // Overlap by n - 1 so that a pattern across two reads is found.
            std::size_t step = static_cast<std::size_t>(got) > n ? static_cast<std::size_t>(got) - (n - 1) : 1;
            at += step;
        }
    }
    ::close(mem);
    return found;
}

} // namespace kv::testing
