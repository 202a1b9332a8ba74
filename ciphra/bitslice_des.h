// Bitsliced DES for the many-block path: a batch of 64 blocks per 64-bit lane word is turned on its
// side so that word i holds bit i of every block, and the rounds run as gate circuits on whole words.
// IP, E, P and IP-1 become renamings of words; only the S-boxes cost gates.
//
// W is the lane word: std::uint64_t (64 blocks a batch) or a GCC vector of 64-bit lanes (64 blocks
// per lane). One source, instantiated once per instruction set in its own file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "des_sbox_circuits.h"
#include "des_tables.h"

namespace ciphra_bitslice {

// A bitsliced key schedule: for each of up to three passes, 16 rounds of 48 subkey bits, each bit
// as an all-ones or all-zeros word, already in the order the passes apply them.
struct SliceSchedule {
    int passes = 0;
    std::uint64_t bits[3][16][48];
};

// Subkey bits of one 8-byte key in round order.
inline void subkey_bits(const unsigned char* key, std::uint64_t (&out)[16][48]) {
    unsigned char c[56];
    for (int j = 0; j < 56; ++j) {
        const int b = ciphra_des::PC1[j] - 1;
        c[j] = (key[b / 8] >> (7 - b % 8)) & 1;
    }
    for (int r = 0; r < 16; ++r) {
        for (int j = 0; j < 48; ++j) {
            const int q = ciphra_des::PC2[j] - 1; // bit of the rotated C (0-27) or D (28-55)
            const int half = q < 28 ? 0 : 28;
            const int s = half + (q - half + ciphra_des::ROTATION_TOTAL[r]) % 28;
            out[r][j] = c[s] ? ~std::uint64_t{0} : 0;
        }
    }
}

// passes keys of 8 bytes each, back to back; decrypting applies them last to first, rounds reversed.
inline void make_schedule(const unsigned char* keys, int passes, bool decrypt, SliceSchedule& s) {
    s.passes = passes;
    for (int p = 0; p < passes; ++p) {
        std::uint64_t k[16][48];
        subkey_bits(keys + 8 * (decrypt ? passes - 1 - p : p), k);
        for (int r = 0; r < 16; ++r)
            for (int j = 0; j < 48; ++j)
                s.bits[p][r][j] = k[decrypt ? 15 - r : r][j];
    }
}

// 64 x 64 bit transpose inside each 64-bit lane: row i (bit 63 - c = column c) becomes column i.
template <typename W> inline void transpose64(W* x) {
    int j = 32;
    std::uint64_t m = 0x00000000FFFFFFFFull;
    for (; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const W t = (x[k] ^ (x[k + j] >> j)) & m;
            x[k] ^= t;
            x[k + j] ^= t << j;
        }
    }
}

// Inverse of P: S-box output bit q (0-based, 4 per box) lands on f bit PINV[q].
struct PInverse {
    int v[32];
    constexpr PInverse() : v() {
        for (int i = 0; i < 32; ++i)
            v[ciphra_des::P[i] - 1] = i;
    }
};
inline constexpr PInverse PINV{};

// One round: X ^= f(Y, k).
template <typename W> inline void round(W* X, const W* Y, const std::uint64_t* k) {
    using ciphra_des::e_bit;
#define CIPHRA_SBOX(n)                                                                                       \
    sbox##n<W>(Y[e_bit(n - 1, 0)] ^ k[6 * (n - 1) + 0], Y[e_bit(n - 1, 1)] ^ k[6 * (n - 1) + 1],             \
               Y[e_bit(n - 1, 2)] ^ k[6 * (n - 1) + 2], Y[e_bit(n - 1, 3)] ^ k[6 * (n - 1) + 3],             \
               Y[e_bit(n - 1, 4)] ^ k[6 * (n - 1) + 4], Y[e_bit(n - 1, 5)] ^ k[6 * (n - 1) + 5],             \
               X[PINV.v[4 * (n - 1) + 0]], X[PINV.v[4 * (n - 1) + 1]], X[PINV.v[4 * (n - 1) + 2]],           \
               X[PINV.v[4 * (n - 1) + 3]])
    CIPHRA_SBOX(1);
    CIPHRA_SBOX(2);
    CIPHRA_SBOX(3);
    CIPHRA_SBOX(4);
    CIPHRA_SBOX(5);
    CIPHRA_SBOX(6);
    CIPHRA_SBOX(7);
    CIPHRA_SBOX(8);
#undef CIPHRA_SBOX
}

// Sixteen rounds; the pre-output of the pass is (Y, X), which is the next pass's (L, R).
template <typename W> inline void pass(W* X, W* Y, const std::uint64_t (*k)[48]) {
    for (int r = 0; r < 16; r += 2) {
        round<W>(X, Y, k[r]);
        round<W>(Y, X, k[r + 1]);
    }
}

// One batch of 64 * (sizeof(W) / 8) blocks from in to out (which may be the same buffer). Block b of
// the batch sits in 64-bit lane b / 64, row b % 64.
template <typename W> inline void batch(const unsigned char* in, unsigned char* out, const SliceSchedule& s) {
    constexpr int lanes = sizeof(W) / 8;
    W rows[64];
    for (int r = 0; r < 64; ++r) {
        std::uint64_t v[lanes];
        for (int l = 0; l < lanes; ++l) {
            std::uint64_t b;
            __builtin_memcpy(&b, in + 8 * (64 * l + r), 8);
            v[l] = __builtin_bswap64(b);
        }
        __builtin_memcpy(&rows[r], v, sizeof(W));
    }
    transpose64<W>(rows);
    W A[32], B[32];
    for (int i = 0; i < 32; ++i) {
        A[i] = rows[ciphra_des::IP[i] - 1];
        B[i] = rows[ciphra_des::IP[32 + i] - 1];
    }
    W* first = A;
    W* second = B;
    for (int p = 0; p < s.passes; ++p) {
        pass<W>(first, second, s.bits[p]);
        W* t = first;
        first = second;
        second = t;
    }
    // Pre-output (R16, L16) of the last pass = (first, second) after the swap.
    for (int i = 0; i < 64; ++i) {
        const int q = ciphra_des::IP_INV[i] - 1;
        rows[i] = q < 32 ? first[q] : second[q - 32];
    }
    transpose64<W>(rows);
    for (int r = 0; r < 64; ++r) {
        std::uint64_t v[lanes];
        __builtin_memcpy(v, &rows[r], sizeof(W));
        for (int l = 0; l < lanes; ++l) {
            const std::uint64_t b = __builtin_bswap64(v[l]);
            __builtin_memcpy(out + 8 * (64 * l + r), &b, 8);
        }
    }
}

// Every whole batch of 64 * (lanes of W) blocks; returns the blocks done. Each variant's file
// instantiates it under its own instruction set.
template <typename W>
inline std::size_t run_batches(const unsigned char* in, unsigned char* out, std::size_t blocks,
                               const SliceSchedule& s) {
    constexpr std::size_t per_batch = 64 * (sizeof(W) / 8);
    std::size_t at = 0;
    for (; at + per_batch <= blocks; at += per_batch)
        batch<W>(in + 8 * at, out + 8 * at, s);
    return at;
}

// The instantiations: as many whole batches as `blocks` holds; each returns the blocks it did.
std::size_t run_portable(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s);
std::size_t run_avx2(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s);
std::size_t run_avx512(const unsigned char* in, unsigned char* out, std::size_t blocks, const SliceSchedule& s);

} // namespace ciphra_bitslice
