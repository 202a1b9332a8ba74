// Bitsliced DES over plain 64-bit words: 64 blocks a batch, on any machine.
#include "bitslice_des.h"

namespace ciphra_bitslice {
std::size_t run_portable(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s) {
    return run_batches<std::uint64_t>(in, out, blocks, s);
}

} // namespace ciphra_bitslice
