// S-Rotor by whole turns.
//
// The key state's evolution does not depend on the data. With a one-byte key a turn is one step: the
// byte doubles (zero becomes one). From any start it is 1 within 8 steps and then runs 1, 2, 4, ..., 128
// for ever, so after the first column of 32 steps every column sees the same four key bytes and the key
// after 1024 steps is the key after 32. A block costs 36 steps instead of 1024.
//
// Longer keys go many steps at a time with AVX-512 or AVX2 where the machine has them (srotor_keystream
// below), else column by column (srotor.cpp): there the steps at positions 0 to L-2 of a turn use only old key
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

// A run of key values x stands for the key bytes: x[0 .. L) are the key bytes from position p on, and
// after block b of the run the window x[STEPS * (b + 1) ..) holds them from that block's end position.
template <int L> inline void window_of_key(BYTE* x, const BYTE* k, int p) {
    for (int i = 0; i < L; i++)
        x[i] = k[(p + i) % L];
}
// The 8 key bytes after block b of the run (bytes from L on as in k).
template <int L> inline void key_after_block(BYTE* out, const BYTE* k, const BYTE* x, int p, int b) {
    const int after = (p + STEPS * (b + 1)) % L;
    std::memcpy(out, k, 8);
    for (int i = 0; i < L; i++)
        out[(after + i) % L] = x[STEPS * (b + 1) + i];
}
// The key bytes after the run's n blocks put back into k; returns the position then.
template <int L> inline int key_after_run(BYTE* k, const BYTE* x, int p, int n) {
    p = (p + STEPS * n) % L;
    for (int i = 0; i < L; i++)
        k[(p + i) % L] = x[STEPS * n + i];
    return p;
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
        window_of_key<L>(x, k, p);
        wide_values<L>(t, x, L + STEPS * n);
        for (int b = 0; b < n; b++) {
            keystream_of_block(ks + 128 * b, x + STEPS * b, L, (p + STEPS * b) % L);
            if (keys) key_after_block<L>(keys[b], k, x, p, b);
        }
        p = key_after_run<L>(k, x, p, n);
        ks += 128 * n;
        if (keys) keys += n;
        blocks -= n;
    }
    *pp = p;
}

// Many blocks of keystream with AVX2: the same values as above, 16 of them as words in a vector. A
// value is the sum of the window's L bytes times fixed coefficients (16-bit multiplies, whose low byte
// is all that counts), zeros made one fix the values behind them alike, and the window of the next round
// is the round's last L values, all in the upper half of its last vector. The keystream bytes come from
// the values one by one: four of every 32 steps reach the block.
constexpr int ROUND2 = 128;
constexpr int QUARTERS2 = ROUND2 / 16;

#define KV_AVX2_TARGET __attribute__((target("avx2")))

struct Avx2Tables {
    alignas(32) std::uint16_t coef[9][8][QUARTERS2][16]; // [L][window byte][q]: its coefficient for value 16q+i
    alignas(32) std::uint16_t fix[9][ROUND2][QUARTERS2][16]; // [L][i]: what a zero made one at value i adds
    alignas(32) BYTE pick[9][8][32]; // [L][j]: the shuffle that spreads window byte j over a vector's words
    // [L][p][m]: for two columns whose first steps are at key positions p and (p + 32) mod L, one in
    // each half: the shuffle that takes each step's k[0] byte (m 0), and the outputs whose key position
    // has bit 1, 2, 4 (m 1 to 3). Bytes 0-3 of a half are the column's rows 0-3.
    alignas(32) BYTE pair[9][8][4][32];
    bool usable = false;
    Avx2Tables() {
        std::memset(this, 0, sizeof *this);
        usable = __builtin_cpu_supports("avx2");
        for (int L = 2; L <= 8; L++) {
            for (int j = 0; j < L; j++) {
                BYTE y[8 + ROUND2] = {};
                y[j] = 1;
                for (int t = L; t < L + ROUND2; t++)
                    y[t] = (BYTE)(y[t - L] + y[t - L + 1]);
                for (int i = 0; i < ROUND2; i++)
                    coef[L][j][i / 16][i % 16] = y[L + i];
                // Window byte j of the next round is word 16 - L + j of the last vector, word 8 - L + j of
                // its upper half.
                const int w = 8 - L + j;
                for (int b = 0; b < 32; b++)
                    pick[L][j][b] = (BYTE)(b % 2 ? 0x80 : 2 * w);
            }
            for (int i = 0; i < ROUND2; i++) {
                BYTE d[8 + ROUND2] = {};
                d[L + i] = 1;
                for (int u = i + 1; u < ROUND2; u++)
                    d[L + u] = (BYTE)(d[u] + d[u + 1]);
                for (int u = 0; u < ROUND2; u++)
                    fix[L][i][u / 16][u % 16] = d[L + u];
            }
            for (int p = 0; p < L; p++)
                for (int h = 0; h < 2; h++) {
                    const int pc = (p + 32 * h) % L;
                    for (int b = 0; b < 16; b++) {
                        BYTE* at = &pair[L][p][0][16 * h + b];
                        at[0] = 0x80;
                        if (b >= 4) continue;
                        const int q = (pc + b) % L;
                        at[0] = (BYTE)(b + L - q);
                        for (int m = 1; m <= 3; m++)
                            at[32 * m] = q & (1 << (m - 1)) ? 0xFF : 0;
                    }
                }
        }
    }
};

const Avx2Tables& avx2_tables() {
    static const Avx2Tables tables;
    return tables;
}

// x[L .. end) from the window x[0 .. L); x[end ..] up to a round further is written too.
template <int L> KV_AVX2_TARGET inline void avx2_values(const Avx2Tables& t, BYTE* x, int end) {
    const __m256i low = _mm256_set1_epi16(0xFF), zero = _mm256_setzero_si256();
    __m256i w[L];
    for (int j = 0; j < L; j++)
        w[j] = _mm256_set1_epi16(x[j]);
    int s = L;
    while (s < end) {
        __m256i v[QUARTERS2];
        std::uint32_t zeros[QUARTERS2];
        std::uint32_t any = 0;
#pragma GCC unroll 8
        for (int q = 0; q < QUARTERS2; q++) {
            __m256i m[8];
#pragma GCC unroll 8
            for (int j = 0; j < L; j++)
                m[j] = _mm256_mullo_epi16(w[j], _mm256_load_si256((const __m256i*)t.coef[L][j][q]));
            // A tree of sums: the round's chain of latency is what the rounds wait on.
#pragma GCC unroll 8
            for (int h = 1; h < L; h *= 2)
#pragma GCC unroll 8
                for (int j = 0; j + h < L; j += 2 * h)
                    m[j] = _mm256_add_epi16(m[j], m[j + h]);
            v[q] = _mm256_and_si256(m[0], low);
            zeros[q] = (std::uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi16(v[q], zero));
            any |= zeros[q];
        }
        if (__builtin_expect(any != 0, 0)) {
            // The first zero becomes one, the values behind it move on by what that one adds, and the
            // zeros behind it are looked for again.
            for (int q0 = 0; q0 < QUARTERS2; q0++)
                while (zeros[q0]) {
                    const int i = 16 * q0 + __builtin_ctz(zeros[q0]) / 2;
                    for (int q = q0; q < QUARTERS2; q++) {
                        v[q] = _mm256_and_si256(
                            _mm256_add_epi16(v[q], _mm256_load_si256((const __m256i*)t.fix[L][i][q])), low);
                        zeros[q] = (std::uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi16(v[q], zero));
                    }
                    zeros[q0] &= i % 16 < 15 ? ~0u << (2 * (i % 16) + 2) : 0u; // the ones before are done
                }
        }
#pragma GCC unroll 4
        for (int q = 0; q < QUARTERS2; q += 2)
            _mm256_storeu_si256((__m256i*)(x + s + 16 * q),
                                _mm256_permute4x64_epi64(_mm256_packus_epi16(v[q], v[q + 1]), 0xD8));
        s += ROUND2;
        const __m256i top = _mm256_permute2x128_si256(v[QUARTERS2 - 1], v[QUARTERS2 - 1], 0x11);
#pragma GCC unroll 8
        for (int j = 0; j < L; j++)
            w[j] = _mm256_shuffle_epi8(top, _mm256_load_si256((const __m256i*)t.pick[L][j]));
    }
}

// A block's keystream from the values of its steps: output byte 32r + j is step 32j + r of the block,
// x0[32j + r] ^ (q * x0[32j + r + L - q]) with q its key position. Two columns at a time, one in each
// half of a vector, give rows 0-3 of each; the 32 columns of 4 bytes are then turned into 4 rows of 32.
template <int L> KV_AVX2_TARGET inline void avx2_keystream_of_block(const Avx2Tables& t, BYTE* out, const BYTE* x0,
                                                                     int p) {
    alignas(32) BYTE columns[128]; // [j][r]
    for (int j = 0; j < 32; j += 2) {
        const int pc = (p + 32 * j) % L;
        const __m256i* m = (const __m256i*)t.pair[L][pc];
        const __m256i c = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)(x0 + 32 * j))),
                                                  _mm_loadu_si128((const __m128i*)(x0 + 32 * j + 32)), 1);
        const __m256i other = _mm256_shuffle_epi8(c, _mm256_load_si256(m));
        const __m256i twice = _mm256_add_epi8(other, other);
        __m256i times = _mm256_and_si256(other, _mm256_load_si256(m + 1));
        times = _mm256_add_epi8(times, _mm256_and_si256(twice, _mm256_load_si256(m + 2)));
        times = _mm256_add_epi8(times, _mm256_and_si256(_mm256_add_epi8(twice, twice), _mm256_load_si256(m + 3)));
        const __m256i ks = _mm256_xor_si256(c, times);
        const int lo = _mm256_cvtsi256_si32(ks), hi = _mm_cvtsi128_si32(_mm256_extracti128_si256(ks, 1));
        std::memcpy(columns + 4 * j, &lo, 4);
        std::memcpy(columns + 4 * j + 4, &hi, 4);
    }
    // Within each half, 4 columns of 4 rows become 4 rows of 4 columns; then the rows' pieces meet.
    const __m256i rows_of = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                             9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i v[4];
    for (int i = 0; i < 4; i++)
        v[i] = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_load_si256((const __m256i*)(columns + 32 * i)), rows_of), halves);
    const __m256i t0 = _mm256_unpacklo_epi64(v[0], v[1]), t1 = _mm256_unpackhi_epi64(v[0], v[1]);
    const __m256i t2 = _mm256_unpacklo_epi64(v[2], v[3]), t3 = _mm256_unpackhi_epi64(v[2], v[3]);
    _mm256_storeu_si256((__m256i*)out, _mm256_permute2x128_si256(t0, t2, 0x20));
    _mm256_storeu_si256((__m256i*)(out + 32), _mm256_permute2x128_si256(t1, t3, 0x20));
    _mm256_storeu_si256((__m256i*)(out + 64), _mm256_permute2x128_si256(t0, t2, 0x31));
    _mm256_storeu_si256((__m256i*)(out + 96), _mm256_permute2x128_si256(t1, t3, 0x31));
}

template <int L> KV_AVX2_TARGET void avx2_keystream(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int* pp) {
    const Avx2Tables& t = avx2_tables();
    alignas(32) BYTE x[L + STEPS * WIDE_BLOCKS + 2 * ROUND2];
    int p = *pp;
    while (blocks > 0) {
        const int n = blocks < WIDE_BLOCKS ? blocks : WIDE_BLOCKS;
        window_of_key<L>(x, k, p);
        avx2_values<L>(t, x, L + STEPS * n);
        for (int b = 0; b < n; b++) {
            avx2_keystream_of_block<L>(t, ks + 128 * b, x + STEPS * b, (p + STEPS * b) % L);
            if (keys) key_after_block<L>(keys[b], k, x, p, b);
        }
        p = key_after_run<L>(k, x, p, n);
        ks += 128 * n;
        if (keys) keys += n;
        blocks -= n;
    }
    *pp = p;
}

bool avx2(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    switch (length) {
    case 2: avx2_keystream<2>(ks, keys, blocks, k, p); break;
    case 3: avx2_keystream<3>(ks, keys, blocks, k, p); break;
    case 4: avx2_keystream<4>(ks, keys, blocks, k, p); break;
    case 5: avx2_keystream<5>(ks, keys, blocks, k, p); break;
    case 6: avx2_keystream<6>(ks, keys, blocks, k, p); break;
    case 7: avx2_keystream<7>(ks, keys, blocks, k, p); break;
    default: avx2_keystream<8>(ks, keys, blocks, k, p); break;
    }
    return true;
}

bool avx512(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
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

// The variant a call goes by: the one forced, or the widest the machine runs.
int variant_now() {
    if (g_switches.srotor_wide_variant != SROTOR_WIDE_AUTO) return g_switches.srotor_wide_variant;
    static const int best = wide_tables().usable ? SROTOR_WIDE_AVX512
                            : avx2_tables().usable ? SROTOR_WIDE_AVX2
                                                   : SROTOR_WIDE_NONE;
    return best;
}

} // namespace

bool srotor_keystream(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p) {
    if (length < 2 || length > 8) return false;
    switch (variant_now()) {
    case SROTOR_WIDE_AVX512: return avx512(ks, keys, blocks, k, length, p);
    case SROTOR_WIDE_AVX2: return avx2(ks, keys, blocks, k, length, p);
    default: return false;
    }
}

int srotor_keystream_variant(int variant) {
    if (variant < SROTOR_WIDE_AUTO || variant > SROTOR_WIDE_AVX2) return -1;
    if (variant == SROTOR_WIDE_AVX512 && !wide_tables().usable) return -1;
    if (variant == SROTOR_WIDE_AVX2 && !avx2_tables().usable) return -1;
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
