// Bitsliced DES over plain 64-bit words: 64 blocks a batch, on any machine.
#include "bitslice_des.h"

namespace ciphra_bitslice {
namespace {

} // namespace

std::size_t run_portable(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s) {
    constexpr std::size_t per_batch = 64 * (sizeof(std::uint64_t) / 8);
    std::size_t at = 0;
    for (; at + per_batch <= blocks; at += per_batch)
        batch<std::uint64_t>(in + 8 * at, out + 8 * at, s);
    return at;
}

} // namespace ciphra_bitslice
