// des16: FIPS 46 DES driven by tables.
//
// Permutations IP and IP-1 go through nibble permutation tables: for each of the 16 input nibbles and
// each of its 16 values, the 8-byte block of the output bits those four input bits produce. Applying a
// permutation is then 16 look-ups OR-ed together. An entry is held as a 64-bit word whose most
// significant byte is block byte 0, so a block travels through the core as one big-endian word.
//
// The round function reads the E expansion's six-bit windows straight out of the 32-bit half with
// shifts and indexes the SP table, which folds each S-box and the permutation P into one word.
// All per-bit work happens in the set-key operations; block operations have none.
#include "des/des16.h"

#include <array>
#include <cstdint>

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// The standard's tables, one 1-based bit number per entry (bit 1 = most significant bit of byte 0).
// clang-format off
constexpr unsigned char IP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,
    60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6,
    64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17,  9, 1,
    59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5,
    63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr unsigned char IP_INV[64] = {
    40, 8, 48, 16, 56, 24, 64, 32,
    39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30,
    37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28,
    35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26,
    33, 1, 41,  9, 49, 17, 57, 25,
};

constexpr unsigned char PC1[56] = {
    57, 49, 41, 33, 25, 17,  9,
     1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27,
    19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,
     7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29,
    21, 13,  5, 28, 20, 12,  4,
};

// Running sums of the left-shift schedule 1,1,2,2,2,2,2,2,1,2,2,2,2,2,2,1.
constexpr unsigned char ROTATION_TOTAL[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};

constexpr unsigned char PC2[48] = {
    14, 17, 11, 24,  1,  5,
     3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8,
    16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55,
    30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53,
    46, 42, 50, 36, 29, 32,
};

constexpr unsigned char P[32] = {
    16,  7, 20, 21,
    29, 12, 28, 17,
     1, 15, 23, 26,
     5, 18, 31, 10,
     2,  8, 24, 14,
    32, 27,  3,  9,
    19, 13, 30,  6,
    22, 11,  4, 25,
};

// S-boxes, each as four rows of sixteen columns.
constexpr unsigned char SBOX[8][64] = {
    {14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
      0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
      4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
     15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13},
    {15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
      3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
      0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
     13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9},
    {10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
     13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
     13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
      1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12},
    { 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
     13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
     10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
      3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14},
    { 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
     14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
      4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
     11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3},
    {12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
     10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
      9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
      4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13},
    { 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
     13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
      1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
      6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12},
    {13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
      1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
      7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
      2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11},
};
// clang-format on

// SP[s][x]: S-box s+1 looked up with the six-bit group x (bits 0x20 and 0x01 pick the row, 0x10 to
// 0x02 the column), its four output bits placed at bits 4s+1 to 4s+4 of a word, then permuted by P.
constexpr std::array<std::array<u32, 64>, 8> make_sp() {
    std::array<std::array<u32, 64>, 8> sp{};
    for (int s = 0; s < 8; ++s) {
        for (int x = 0; x < 64; ++x) {
            const int row = ((x & 0x20) >> 4) | (x & 0x01);
            const int column = (x >> 1) & 0x0f;
            const u32 value = SBOX[s][row * 16 + column];
            const u32 before_p = value << (28 - 4 * s); // bit 1 = most significant
            u32 after_p = 0;
            for (int k = 0; k < 32; ++k) {
                if (before_p & (0x80000000u >> (P[k] - 1))) after_p |= 0x80000000u >> k;
            }
            sp[s][x] = after_p;
        }
    }
    return sp;
}

alignas(64) constexpr std::array<std::array<u32, 64>, 8> SP = make_sp();

// [nibble position][nibble value] -> output block as a big-endian word.
using NibbleTable = u64[16][16];
// 16 subkeys of 8 bytes; byte g holds the round key's bits 6g+1..6g+6 in its low six bits.
using KeySchedule = unsigned char[16][8];

// Module state, all zero when the program starts.
struct Des16State {
    alignas(64) NibbleTable ip;
    alignas(64) NibbleTable ip_inv;
    alignas(64) KeySchedule schedule[3];
};
Des16State des16;

// Entry [i][v] gets output bit k+1 when input bit p[k] lies in nibble i and is set in v. Only the nibble
// that holds p[k] can contribute it, so each output bit is visited once per nibble value.
void build_nibble_table(NibbleTable& table, const unsigned char* p) {
    for (auto& row : table)
        for (auto& entry : row)
            entry = 0;
    for (int k = 0; k < 64; ++k) {
        const int q = p[k] - 1;
        const int i = q / 4;
        for (int v = 0; v < 16; ++v) {
            if (v & (0x8 >> (q % 4)))
                table[i][v] |= u64{1} << (63 - k); // bit 0x80 >> (k % 8) of byte k / 8
        }
    }
}

void build_schedule(KeySchedule& schedule, const unsigned char* key) {
    for (auto& subkey : schedule)
        for (auto& byte : subkey)
            byte = 0;
    unsigned char c[56];
    for (int j = 0; j < 56; ++j) {
        const int b = PC1[j] - 1;
        c[j] = (key[b / 8] & (0x80 >> (b % 8))) ? 1 : 0;
    }
    for (int r = 0; r < 16; ++r) {
        unsigned char d[56];
        for (int j = 0; j < 56; ++j) {
            int s = j + ROTATION_TOTAL[r];
            if ((j < 28 && s >= 28) || (j >= 28 && s >= 56)) s -= 28;
            d[j] = c[s];
        }
        for (int j = 0; j < 48; ++j) {
            if (d[PC2[j] - 1]) schedule[r][j / 6] |= static_cast<unsigned char>(0x20 >> (j % 6));
        }
    }
}

void rebuild_permutations() {
    build_nibble_table(des16.ip, IP);
    build_nibble_table(des16.ip_inv, IP_INV);
}

inline u64 load_block(const unsigned char* b) {
    return (u64{b[0]} << 56) | (u64{b[1]} << 48) | (u64{b[2]} << 40) | (u64{b[3]} << 32) | (u64{b[4]} << 24) |
           (u64{b[5]} << 16) | (u64{b[6]} << 8) | u64{b[7]};
}

inline void store_block(unsigned char* b, u64 w) {
    b[0] = static_cast<unsigned char>(w >> 56);
    b[1] = static_cast<unsigned char>(w >> 48);
    b[2] = static_cast<unsigned char>(w >> 40);
    b[3] = static_cast<unsigned char>(w >> 32);
    b[4] = static_cast<unsigned char>(w >> 24);
    b[5] = static_cast<unsigned char>(w >> 16);
    b[6] = static_cast<unsigned char>(w >> 8);
    b[7] = static_cast<unsigned char>(w);
}

inline u64 permute(const NibbleTable& table, u64 in) {
    u64 out = 0;
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        out |= table[i][(in >> (60 - 4 * i)) & 0x0f];
    return out;
}

// f(R, K): the eight six-bit windows of E(R), each XOR-ed with its subkey byte, through SP. The
// wrapping windows of S-boxes 1 and 8 are written so that, once masked to six bits, they read as
// (R >> 27) | ((R & 1) << 5) and (R << 1) | (R >> 31); the compiler turns them into rotations.
inline u32 f(u32 r, const unsigned char* k) {
    return SP[0][(((r >> 27) | (r << 5)) ^ k[0]) & 0x3f] | SP[1][((r >> 23) ^ k[1]) & 0x3f] |
           SP[2][((r >> 19) ^ k[2]) & 0x3f] | SP[3][((r >> 15) ^ k[3]) & 0x3f] |
           SP[4][((r >> 11) ^ k[4]) & 0x3f] | SP[5][((r >> 7) ^ k[5]) & 0x3f] |
           SP[6][((r >> 3) ^ k[6]) & 0x3f] | SP[7][(((r << 1) | (r >> 31)) ^ k[7]) & 0x3f];
}

// Rounds go in pairs, so the halves are never swapped; subkey r (1-based) is ks[r - 1].
inline u64 encrypt_one(const KeySchedule& ks, u64 block) {
    const u64 w = permute(des16.ip, block);
    u32 l = static_cast<u32>(w >> 32);
    u32 r = static_cast<u32>(w);
#pragma GCC unroll 8
    for (int n = 0; n < 8; ++n) {
        l ^= f(r, ks[2 * n]);
        r ^= f(l, ks[2 * n + 1]);
    }
    return permute(des16.ip_inv, (u64{r} << 32) | l);
}

inline u64 decrypt_one(const KeySchedule& ks, u64 block) {
    const u64 w = permute(des16.ip, block);
    u32 a = static_cast<u32>(w);
    u32 b = static_cast<u32>(w >> 32);
#pragma GCC unroll 8
    for (int n = 7; n >= 0; --n) {
        b ^= f(a, ks[2 * n + 1]);
        a ^= f(b, ks[2 * n]);
    }
    return permute(des16.ip_inv, (u64{a} << 32) | b);
}

} // namespace

void des_set_key(const unsigned char* key) {
    rebuild_permutations();
    build_schedule(des16.schedule[0], key);
}

void des_set_key_2(const unsigned char* key) {
    rebuild_permutations();
    build_schedule(des16.schedule[0], key);
    build_schedule(des16.schedule[1], key + 8);
}

void des_set_key_3(const unsigned char* key) {
    rebuild_permutations();
    build_schedule(des16.schedule[0], key);
    build_schedule(des16.schedule[1], key + 8);
    build_schedule(des16.schedule[2], key + 16);
}

// Each operation reads its whole input block before writing, so in and out may alias.
void des_encrypt_block(const unsigned char* in, unsigned char* out) {
    store_block(out, encrypt_one(des16.schedule[0], load_block(in)));
}

void des_decrypt_block(const unsigned char* in, unsigned char* out) {
    store_block(out, decrypt_one(des16.schedule[0], load_block(in)));
}

void des_encrypt_block_2(const unsigned char* in, unsigned char* out) {
    u64 block = encrypt_one(des16.schedule[0], load_block(in));
    block = encrypt_one(des16.schedule[1], block);
    store_block(out, block);
}

void des_decrypt_block_2(const unsigned char* in, unsigned char* out) {
    u64 block = decrypt_one(des16.schedule[1], load_block(in));
    block = decrypt_one(des16.schedule[0], block);
    store_block(out, block);
}

void des_encrypt_block_3(const unsigned char* in, unsigned char* out) {
    u64 block = encrypt_one(des16.schedule[0], load_block(in));
    block = encrypt_one(des16.schedule[1], block);
    block = encrypt_one(des16.schedule[2], block);
    store_block(out, block);
}

void des_decrypt_block_3(const unsigned char* in, unsigned char* out) {
    u64 block = decrypt_one(des16.schedule[2], load_block(in));
    block = decrypt_one(des16.schedule[1], block);
    block = decrypt_one(des16.schedule[0], block);
    store_block(out, block);
}
