// S-Rotor by whole turns.
//
// The key state's evolution does not depend on the data. With a one-byte key a turn is one step: the
// byte doubles (zero becomes one). From any start it is 1 within 8 steps and then runs 1, 2, 4, ..., 128
// for ever, so after the first column of 32 steps every column sees the same four key bytes and the key
// after 1024 steps is the key after 32. A block costs 36 steps instead of 1024.
//
// Longer keys go column by column (srotor.cpp): there the steps at positions 0 to L-2 of a turn use
// only old key bytes and run side by side already, and measured on x86-64 that beats doing a turn as
// lane-wise vector operations, whose latency the one chain of turns cannot hide.
#include "engine/srotor_turn.h"

namespace {

inline BYTE doubled(BYTE v) {
    const BYTE d = (BYTE)(v + v);
    return d ? d : 1;
}

} // namespace

bool srotor_block_turns(BYTE* buffer, BYTE* key, int length, int* p) {
    if (length != 1) return false;
    BYTE k = key[0];
    for (int s = 0; s < 32; ++s) { // column 0: rows 0-3 are the block's bytes 0, 32, 64, 96
        if (s < 4) buffer[32 * s] ^= k;
        k = doubled(k);
    }
    key[0] = k; // = the key after 1024 steps
    BYTE row[4];
    for (int r = 0; r < 4; ++r) {
        row[r] = k;
        k = doubled(k);
    }
    for (int r = 0; r < 4; ++r)
        for (int j = 1; j < 32; ++j)
            buffer[32 * r + j] ^= row[r];
    *p = 0;
    return true;
}
