// Bitsliced DES over AVX-512: eight 64-bit lanes, 512 blocks a batch.
#include "bitslice_des.h"

namespace ciphra_bitslice {
namespace {
typedef std::uint64_t Lanes __attribute__((vector_size(64)));
} // namespace

std::size_t run_avx512(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s) {
    constexpr std::size_t per_batch = 64 * (sizeof(Lanes) / 8);
    std::size_t at = 0;
    for (; at + per_batch <= blocks; at += per_batch)
        batch<Lanes>(in + 8 * at, out + 8 * at, s);
    return at;
}

} // namespace ciphra_bitslice
