// Bitsliced DES over AVX-512: eight 64-bit lanes, 512 blocks a batch.
#include "bitslice_des.h"

namespace ciphra_bitslice {
namespace {
typedef std::uint64_t Lanes __attribute__((vector_size(64)));
} // namespace

std::size_t run_avx512(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s) {
    return run_batches<Lanes>(in, out, blocks, s);
}

} // namespace ciphra_bitslice
