// S-Rotor by whole turns.
//
// The key state's evolution does not depend on the data. With a one-byte key a turn is one step: the
// byte doubles (zero becomes one). From any start it is 1 within 8 steps and then runs 1, 2, 4, ..., 128
// for ever, so after the first column of 32 steps every column sees the same four key bytes and the key
// after 1024 steps is the key after 32. A block costs 36 steps instead of 1024.
//
// Longer keys go 32 steps at a time with AVX-512 where the machine has it (srotor_keystream below),
// else column by column (srotor.cpp): there the steps at positions 0 to L-2 of a turn use only old key
// bytes and run side by side already, and measured on x86-64 that beats doing a turn as lane-wise
// vector operations, whose latency the one chain of turns cannot hide.
#include "engine/srotor_turn.h"
#include <cstdint>
#include <cstring>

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

namespace {

// The key position of the step that output byte 32r + j of a block is (step 32j + r of the block),
// for each key length and position at the block's start.
struct KeyPositions {
    BYTE at[9][8][128];
    KeyPositions() {
        std::memset(at, 0, sizeof at);
        for (int L = 1; L <= 8; L++)
            for (int p = 0; p < L; p++)
                for (int r = 0; r < 4; r++)
                    for (int j = 0; j < 32; j++)
                        at[L][p][32 * r + j] = (BYTE)((p + 32 * j + r) % L);
    }
};

const KeyPositions& key_positions() {
    static const KeyPositions positions;
    return positions;
}

template <int L> void apply_columns(BYTE* block, const BYTE (*cols)[16], int p) {
    const BYTE* q = key_positions().at[L][p];
    for (int r = 0; r < 4; r++)
        for (int j = 0; j < 32; j++) {
            const int i = 32 * r + j;
            const BYTE* at = cols[j] + r;
            block[i] ^= (BYTE)(at[0] ^ (BYTE)(q[i] * at[L - q[i]]));
        }
}

} // namespace

void srotor_apply_columns(BYTE* block, const BYTE (*cols)[16], int length, int p) {
    switch (length) {
    case 2: apply_columns<2>(block, cols, p); break;
    case 3: apply_columns<3>(block, cols, p); break;
    case 4: apply_columns<4>(block, cols, p); break;
    case 5: apply_columns<5>(block, cols, p); break;
    case 6: apply_columns<6>(block, cols, p); break;
    case 7: apply_columns<7>(block, cols, p); break;
    case 8: apply_columns<8>(block, cols, p); break;
    default: break;
    }
}

// Many blocks of keystream with AVX-512.
//
// Each step sets one key byte to k[p] + k[p + 1] (k[0] at p = L - 1), zero made one. Written as the
// sequence x of the values the steps write, that is x[s] = x[s - L] + x[s - L + 1] with the zero rule,
// and the key state before step s is the window x[s - L .. s - 1]: k[(p + i) mod L] = x[s - L + i].
// Without the zero rule the next 32 values are sums of the window's L values with fixed coefficients,
// and one VNNI multiply-add per 4 window bytes gives 16 of them; where one of the 32 comes out 0 the
// values up to it stand, it becomes 1, and the next round starts behind it. The keystream of a step
// at position q is k[q] ^ (k[0] * q) = x[s - L] ^ (q * x[s - q]): the key byte before the step and the
// k[0] of the current turn.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The compiler's AVX-512 headers start some results from an undefined vector on purpose.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

constexpr int ROUND = 32;      // values a round
constexpr int WIDE_BLOCKS = 8; // blocks of x values at a time
constexpr int STEPS = 1024;    // steps a block

struct WideTables {
    // [L][part]: parts 0 and 1 make values 0-15 of a round from window bytes 0-3 and 4-7, parts 2
    // and 3 values 16-31.
    alignas(64) signed char coef[9][4][64];
    alignas(64) signed char window[9][2][64]; // the byte shuffles that make the next window of a round
    bool usable = false;
    WideTables() {
        usable = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("avx512vbmi");
        std::memset(coef, 0, sizeof coef);
        for (int L = 2; L <= 8; L++) {
            for (int j = 0; j < L; j++) { // the values a unit window gives: the coefficients of byte j
                BYTE y[8 + ROUND] = {};
                y[j] = 1;
                for (int t = L; t < L + ROUND; t++)
                    y[t] = (BYTE)(y[t - L] + y[t - L + 1]);
                for (int i = 0; i < ROUND; i++)
                    coef[L][(i / 16) * 2 + j / 4][4 * (i % 16) + j % 4] = (signed char)y[L + i];
            }
            // The last L values of a round are the low bytes of dwords 16 - L to 15 of its second half.
            for (int h = 0; h < 2; h++)
                for (int b = 0; b < 64; b++)
                    window[L][h][b] = (signed char)((4 * (16 - L + 4 * h + b % 4)) & 63);
        }
    }
};

const WideTables& wide_tables() {
    static const WideTables tables;
    return tables;
}

int wide_variant = SROTOR_WIDE_AUTO;

// Window bytes 0-3 and 4 to L-1 of the window at x as the dwords the multiply-adds take; bytes beyond
// the window (times zero anyway) are not read.
template <int L> inline int window_low(const BYTE* x) {
    std::uint32_t v = 0;
    std::memcpy(&v, x, L < 4 ? L : 4);
    return (int)v;
}
template <int L> inline int window_high(const BYTE* x) {
    std::uint32_t v = 0;
    if (L > 4) std::memcpy(&v, x + 4, L - 4);
    return (int)v;
}

#define KV_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vnni,avx512vbmi")))

// x[L .. end) from the window x[0 .. L); x[end ..] up to a round further is written too.
template <int L> KV_WIDE_TARGET inline void wide_values(const WideTables& t, BYTE* x, int end) {
    const __m512i c0 = _mm512_load_si512(t.coef[L][0]), c1 = _mm512_load_si512(t.coef[L][1]);
    const __m512i c2 = _mm512_load_si512(t.coef[L][2]), c3 = _mm512_load_si512(t.coef[L][3]);
    const __m512i w0 = _mm512_load_si512(t.window[L][0]), w1 = _mm512_load_si512(t.window[L][1]);
    const __m512i low = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512();
    int s = L;
    __m512i a0 = _mm512_set1_epi32(window_low<L>(x)), a1 = _mm512_set1_epi32(window_high<L>(x));
    while (s < end) {
        __m512i v0 = _mm512_dpbusd_epi32(zero, a0, c0), v1 = _mm512_dpbusd_epi32(zero, a0, c2);
        if (L > 4) {
            v0 = _mm512_add_epi32(v0, _mm512_dpbusd_epi32(zero, a1, c1));
            v1 = _mm512_add_epi32(v1, _mm512_dpbusd_epi32(zero, a1, c3));
        }
        const std::uint32_t zeros = (std::uint32_t)_mm512_testn_epi32_mask(v0, low) |
                                    (std::uint32_t)_mm512_testn_epi32_mask(v1, low) << 16;
        _mm_storeu_si128((__m128i*)(x + s), _mm512_cvtepi32_epi8(v0));
        _mm_storeu_si128((__m128i*)(x + s + 16), _mm512_cvtepi32_epi8(v1));
        if (__builtin_expect(zeros == 0, 1)) {
            s += ROUND;
            a0 = _mm512_permutexvar_epi8(w0, v1);
            if (L > 4) a1 = _mm512_permutexvar_epi8(w1, v1);
        } else {
            const int i = __builtin_ctz(zeros);
            x[s + i] = 1;
            s += i + 1;
            a0 = _mm512_set1_epi32(window_low<L>(x + s - L));
            a1 = _mm512_set1_epi32(window_high<L>(x + s - L));
        }
    }
}

// The keystream of the blocks (ks), or the values it is made of (cols, for srotor_apply_columns).
template <int L>
KV_WIDE_TARGET void wide_keystream(BYTE* ks, BYTE (*cols)[16], BYTE (*keys)[8], int blocks, BYTE* k, int* pp) {
    const WideTables& t = wide_tables();
    const KeyPositions& positions = key_positions();
    alignas(64) BYTE x[L + STEPS * WIDE_BLOCKS + 2 * ROUND];
    int p = *pp;
    while (blocks > 0) {
        const int n = blocks < WIDE_BLOCKS ? blocks : WIDE_BLOCKS;
        for (int i = 0; i < L; i++)
            x[i] = k[(p + i) % L];
        wide_values<L>(t, x, L + STEPS * n);
        for (int b = 0; b < n; b++) {
            const BYTE* x0 = x + STEPS * b;
            if (cols) {
                for (int j = 0; j < 32; j++)
                    std::memcpy(cols[32 * b + j], x0 + 32 * j, 16);
            } else {
                const BYTE* q = positions.at[L][(p + STEPS * b) % L];
                BYTE* out = ks + 128 * b;
                for (int r = 0; r < 4; r++)
                    for (int j = 0; j < 32; j++) {
                        const int i = 32 * r + j;
                        const BYTE* at = x0 + 32 * j + r;
                        out[i] = (BYTE)(at[0] ^ (BYTE)(q[i] * at[L - q[i]]));
                    }
            }
            if (keys) {
                const int after = (p + STEPS * (b + 1)) % L;
                std::memcpy(keys[b], k, 8);
                for (int i = 0; i < L; i++)
                    keys[b][(after + i) % L] = x0[STEPS + i];
            }
        }
        p = (p + STEPS * n) % L;
        for (int i = 0; i < L; i++)
            k[(p + i) % L] = x[STEPS * n + i];
        if (ks) ks += 128 * n;
        if (cols) cols += 32 * n;
        if (keys) keys += n;
        blocks -= n;
    }
    *pp = p;
}

bool wide(BYTE* ks, BYTE (*cols)[16], BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    if (wide_variant == SROTOR_WIDE_NONE || length < 2 || length > 8 || !wide_tables().usable) return false;
    switch (length) {
    case 2: wide_keystream<2>(ks, cols, keys, blocks, k, p); break;
    case 3: wide_keystream<3>(ks, cols, keys, blocks, k, p); break;
    case 4: wide_keystream<4>(ks, cols, keys, blocks, k, p); break;
    case 5: wide_keystream<5>(ks, cols, keys, blocks, k, p); break;
    case 6: wide_keystream<6>(ks, cols, keys, blocks, k, p); break;
    case 7: wide_keystream<7>(ks, cols, keys, blocks, k, p); break;
    default: wide_keystream<8>(ks, cols, keys, blocks, k, p); break;
    }
    return true;
}

} // namespace

bool srotor_keystream(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    return wide(ks, nullptr, keys, blocks, k, length, p);
}

bool srotor_key_columns(BYTE (*cols)[16], BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    return wide(nullptr, cols, keys, blocks, k, length, p);
}

int srotor_keystream_variant(int variant) {
    if (variant == SROTOR_WIDE_AVX512 && !wide_tables().usable) return -1;
    if (variant < SROTOR_WIDE_AUTO || variant > SROTOR_WIDE_AVX512) return -1;
    wide_variant = variant;
    return variant;
}

#else

bool srotor_keystream(BYTE*, BYTE (*)[8], int, BYTE*, int, int*) {
    return false;
}

bool srotor_key_columns(BYTE (*)[16], BYTE (*)[8], int, BYTE*, int, int*) {
    return false;
}

int srotor_keystream_variant(int variant) {
    return variant == SROTOR_WIDE_AUTO || variant == SROTOR_WIDE_NONE ? variant : -1;
}

#endif
