// Bitsliced DES over AVX2: four 64-bit lanes, 256 blocks a batch.
#include "bitslice_des.h"

namespace ciphra_bitslice {
namespace {
typedef std::uint64_t Lanes __attribute__((vector_size(32)));
} // namespace

std::size_t run_avx2(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s) {
    return run_batches<Lanes>(in, out, blocks, s);
}

} // namespace ciphra_bitslice
