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
#include "engine/job_state.h"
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

// Many blocks of keystream with AVX-512.
//
// Each step sets one key byte to k[p] + k[p + 1] (k[0] at p = L - 1), zero made one. Written as the
// sequence x of the values the steps write, that is x[s] = x[s - L] + x[s - L + 1] with the zero rule,
// and the key state before step s is the window x[s - L .. s - 1]: k[(p + i) mod L] = x[s - L + i].
// Without the zero rule the next 32 values are sums of the window's L values with fixed coefficients,
// and one VNNI multiply-add per 4 window bytes gives 16 of them; where one of the 32 comes out 0 it
// becomes 1, and since the sums are linear the values behind it take what that 1 adds to them (a table
// for each place in the round), so a zero never stops a round. The keystream of a step
// at position q is k[q] ^ (k[0] * q) = x[s - L] ^ (q * x[s - q]): the key byte before the step and the
// k[0] of the current turn.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The compiler's AVX-512 headers start some results from an undefined vector on purpose.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

constexpr int ROUND = 64;             // values a round
constexpr int QUARTERS = ROUND / 16;  // vectors of 16 values (as dwords) a round
constexpr int WIDE_BLOCKS = 8;        // blocks of x values at a time
constexpr int STEPS = 1024;           // steps a block

struct WideTables {
    // [L][q][h]: values 16q to 16q + 15 of a round from window bytes 0-3 (h 0) and 4-7 (h 1).
    alignas(64) signed char coef[9][QUARTERS][2][64];
    alignas(64) signed char window[9][2][64]; // the byte shuffles that make the next window of a round
    // [L][i][q]: what a zero made one at value i of a round adds to that value and the ones after it
    // (the recurrence is linear), as the dwords of the round's quarters.
    alignas(64) std::int32_t fix[9][ROUND][QUARTERS][16];
    bool usable = false;
    WideTables() {
        usable = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("avx512vbmi");
        std::memset(coef, 0, sizeof coef);
        std::memset(window, 0, sizeof window);
        std::memset(fix, 0, sizeof fix);
        for (int L = 2; L <= 8; L++) {
            for (int j = 0; j < L; j++) { // the values a unit window gives: the coefficients of byte j
                BYTE y[8 + ROUND] = {};
                y[j] = 1;
                for (int t = L; t < L + ROUND; t++)
                    y[t] = (BYTE)(y[t - L] + y[t - L + 1]);
                for (int i = 0; i < ROUND; i++)
                    coef[L][i / 16][j / 4][4 * (i % 16) + j % 4] = (signed char)y[L + i];
            }
            for (int i = 0; i < ROUND; i++) {
                BYTE d[8 + ROUND] = {};
                d[L + i] = 1;
                for (int u = i + 1; u < ROUND; u++)
                    d[L + u] = (BYTE)(d[u] + d[u + 1]);
                for (int u = 0; u < ROUND; u++)
                    fix[L][i][u / 16][u % 16] = d[L + u];
            }
            // The last L values of a round are the low bytes of dwords 16 - L to 15 of its last quarter.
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
    __m512i c[QUARTERS][2];
#pragma GCC unroll 4
    for (int q = 0; q < QUARTERS; q++)
        for (int h = 0; h < 2; h++)
            c[q][h] = _mm512_load_si512(t.coef[L][q][h]);
    const __m512i w0 = _mm512_load_si512(t.window[L][0]), w1 = _mm512_load_si512(t.window[L][1]);
    const __m512i low = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512();
    int s = L;
    __m512i a0 = _mm512_set1_epi32(window_low<L>(x)), a1 = _mm512_set1_epi32(window_high<L>(x));
    while (s < end) {
        __m512i v[QUARTERS];
        std::uint64_t zeros = 0;
#pragma GCC unroll 4
        for (int q = 0; q < QUARTERS; q++) {
            v[q] = _mm512_dpbusd_epi32(zero, a0, c[q][0]);
            if (L > 4) v[q] = _mm512_add_epi32(v[q], _mm512_dpbusd_epi32(zero, a1, c[q][1]));
            zeros |= (std::uint64_t)_mm512_testn_epi32_mask(v[q], low) << (16 * q);
        }
        while (__builtin_expect(zeros != 0, 0)) {
            // The first zero becomes one, and the values behind it move on by what that one adds.
            const int i = __builtin_ctzll(zeros);
            std::uint64_t now = 0;
#pragma GCC unroll 4
            for (int q = 0; q < QUARTERS; q++) {
                v[q] = _mm512_add_epi32(v[q], _mm512_load_si512(t.fix[L][i][q]));
                now |= (std::uint64_t)_mm512_testn_epi32_mask(v[q], low) << (16 * q);
            }
            zeros = i == ROUND - 1 ? 0 : now & (~0ULL << (i + 1));
        }
#pragma GCC unroll 4
        for (int q = 0; q < QUARTERS; q++)
            _mm_storeu_si128((__m128i*)(x + s + 16 * q), _mm512_cvtepi32_epi8(v[q]));
        s += ROUND;
        a0 = _mm512_permutexvar_epi8(w0, v[QUARTERS - 1]);
        if (L > 4) a1 = _mm512_permutexvar_epi8(w1, v[QUARTERS - 1]);
    }
}

// A block's keystream from the values of its steps (x0: the 1024 of the block and a few beyond), 64
// bytes at a time. Output byte 32r + j is step 32j + r of the block: x0[32j + r] ^ (q * x0[32j + r + L -
// q]) with q its key position. The bytes come from the values by table look-ups over 128 of them (four
// columns of 32 steps) at a time; q times a byte is made of the byte, twice it and four times it under
// q's bits.
struct KeystreamTables {
    alignas(64) BYTE own[2][64];         // [half]: index of step 32j + r within its four columns
    alignas(64) BYTE other[9][8][2][64]; // [L][p][half]: index of step 32j + r + L - q
    __mmask64 bits[9][8][2][3];          // [L][p][half][bit]: the outputs whose q has bit 1, 2, 4
    __mmask64 group[8];                  // the outputs of columns 4g to 4g + 3
    KeystreamTables() {
        std::memset(this, 0, sizeof *this);
        for (int o = 0; o < 64; o++) {
            const int j = o % 32;
            group[j / 4] |= 1ULL << o;
            for (int h = 0; h < 2; h++) {
                const int r = 2 * h + o / 32;
                own[h][o] = (BYTE)(32 * (j % 4) + r);
                for (int L = 2; L <= 8; L++)
                    for (int p = 0; p < L; p++) {
                        const int q = (p + 32 * j + r) % L;
                        other[L][p][h][o] = (BYTE)(32 * (j % 4) + r + L - q);
                        for (int b = 0; b < 3; b++)
                            if (q & (1 << b)) bits[L][p][h][b] |= 1ULL << o;
                    }
            }
        }
    }
};

const KeystreamTables& keystream_tables() {
    static const KeystreamTables tables;
    return tables;
}

KV_WIDE_TARGET inline __m512i gather_steps(const __m512i (&c)[16], __m512i index, const __mmask64 (&group)[8]) {
    __m512i v = _mm512_maskz_permutex2var_epi8(group[0], c[0], index, c[1]);
#pragma GCC unroll 8
    for (int g = 1; g < 8; g++)
        v = _mm512_or_si512(v, _mm512_maskz_permutex2var_epi8(group[g], c[2 * g], index, c[2 * g + 1]));
    return v;
}

KV_WIDE_TARGET inline void keystream_of_block(BYTE* out, const BYTE* x0, int L, int p) {
    const KeystreamTables& t = keystream_tables();
    __m512i c[16];
    for (int i = 0; i < 16; i++)
        c[i] = _mm512_loadu_si512(x0 + 64 * i);
    for (int h = 0; h < 2; h++) {
        const __m512i own = gather_steps(c, _mm512_load_si512(t.own[h]), t.group);
        const __m512i other = gather_steps(c, _mm512_load_si512(t.other[L][p][h]), t.group);
        const __mmask64* bit = t.bits[L][p][h];
        const __m512i twice = _mm512_add_epi8(other, other);
        __m512i times = _mm512_maskz_mov_epi8(bit[0], other);
        times = _mm512_mask_add_epi8(times, bit[1], times, twice);
        times = _mm512_mask_add_epi8(times, bit[2], times, _mm512_add_epi8(twice, twice));
        _mm512_storeu_si512(out + 64 * h, _mm512_xor_si512(own, times));
    }
}

// The keystream of the blocks, and the key bytes after each (keys, when given).
template <int L> KV_WIDE_TARGET void wide_keystream(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int* pp) {
    const WideTables& t = wide_tables();
    alignas(64) BYTE x[L + STEPS * WIDE_BLOCKS + 2 * ROUND];
    int p = *pp;
    while (blocks > 0) {
        const int n = blocks < WIDE_BLOCKS ? blocks : WIDE_BLOCKS;
        for (int i = 0; i < L; i++)
            x[i] = k[(p + i) % L];
        wide_values<L>(t, x, L + STEPS * n);
        for (int b = 0; b < n; b++) {
            const BYTE* x0 = x + STEPS * b;
            keystream_of_block(ks + 128 * b, x0, L, (p + STEPS * b) % L);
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
        ks += 128 * n;
        if (keys) keys += n;
        blocks -= n;
    }
    *pp = p;
}

bool wide(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    if (g_switches.srotor_wide_variant == SROTOR_WIDE_NONE || length < 2 || length > 8 || !wide_tables().usable) return false;
    switch (length) {
    case 2: wide_keystream<2>(ks, keys, blocks, k, p); break;
    case 3: wide_keystream<3>(ks, keys, blocks, k, p); break;
    case 4: wide_keystream<4>(ks, keys, blocks, k, p); break;
    case 5: wide_keystream<5>(ks, keys, blocks, k, p); break;
    case 6: wide_keystream<6>(ks, keys, blocks, k, p); break;
    case 7: wide_keystream<7>(ks, keys, blocks, k, p); break;
    default: wide_keystream<8>(ks, keys, blocks, k, p); break;
    }
    return true;
}

} // namespace

bool srotor_keystream(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    return wide(ks, keys, blocks, k, length, p);
}

int srotor_keystream_variant(int variant) {
    if (variant == SROTOR_WIDE_AVX512 && !wide_tables().usable) return -1;
    if (variant < SROTOR_WIDE_AUTO || variant > SROTOR_WIDE_AVX512) return -1;
    g_switches.srotor_wide_variant = variant;
    return variant;
}

#else

bool srotor_keystream(BYTE*, BYTE (*)[8], int, BYTE*, int, int*) {
    return false;
}

int srotor_keystream_variant(int variant) {
    return variant == SROTOR_WIDE_AUTO || variant == SROTOR_WIDE_NONE ? variant : -1;
}

#endif
