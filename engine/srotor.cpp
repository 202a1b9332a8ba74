// S-Rotor: every byte position turns a rotor of key bytes that changes its own bytes as it turns.
#include "engine/srotor.h"
#include "engine/job.h"
#include "engine/progress.h"
#include "win/kernel.h"
#include <cstdint>
#include <cstring>

static DWORD lcg_state;
void srotor_seed(DWORD seed) {
    lcg_state = seed & 0xFFFF;
}
int srotor_draw() {
    lcg_state = lcg_state * 22695477u + 1u;
    return (int)((lcg_state >> 16) & 0x7FFF);
}

// One step without the byte: the key update of steps that fall on the scratch area.
static inline void turn(BYTE* k, int L, int& p) {
    BYTE v = (BYTE)(k[p] + (p < L - 1 ? k[p + 1] : k[0]));
    k[p] = v ? v : 1;
    if (++p == L) p = 0;
}

void srotor_step(BYTE* x, SRotorKey* key) {
    BYTE* k = key->k;
    int p = key->p;
    *x = (BYTE)(*x ^ k[p] ^ (BYTE)(k[0] * p));
    turn(k, key->length, p);
    key->p = p;
}

// The rotor for a key of L bytes. Whole turns from position 0 work on fixed key positions, which keeps
// the 896 turns over the scratch area of each block cheap.
template <int L> static inline void turn_at(BYTE* k, int& p) {
    BYTE v = (BYTE)(k[p] + (p < L - 1 ? k[p + 1] : k[0]));
    k[p] = v ? v : 1;
    if (++p == L) p = 0;
}

template <int L> static inline void whole_turn(BYTE* k) {
    for (int i = 0; i < L - 1; i++) {
        BYTE v = (BYTE)(k[i] + k[i + 1]);
        k[i] = v ? v : 1;
    }
    BYTE v = (BYTE)(k[L - 1] + k[0]);
    k[L - 1] = v ? v : 1;
}

template <int L> static inline void turns(BYTE* k, int& p, int n) {
    while (n > 0 && p != 0) {
        turn_at<L>(k, p);
        n--;
    }
    while (n >= L) {
        whole_turn<L>(k);
        n -= L;
    }
    while (n > 0) {
        turn_at<L>(k, p);
        n--;
    }
}

// Byte lanes of a 64-bit word: additions without carries between bytes, and 0 made 1.
static const std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full, HIGH = 0x8080808080808080ull;
static inline std::uint64_t add_lanes(std::uint64_t a, std::uint64_t b) {
    return ((a & LOW7) + (b & LOW7)) ^ ((a ^ b) & HIGH);
}
static inline std::uint64_t no_zero_lanes(std::uint64_t v) {
    std::uint64_t zero = ~(((v & LOW7) + LOW7) | v) & HIGH;
    return v | (zero >> 7);
}

// The data steps of a block: step s lies on byte 32 * (s mod 32) + s / 32 when s mod 32 < 4.
static inline void data_step(BYTE* buffer, int s, BYTE ks) {
    if ((s & 31) < 4) buffer[32 * (s & 31) + (s >> 5)] ^= ks;
}

template <int L> static void block_of(BYTE* buffer, SRotorKey* key) {
    BYTE k[8] = {};
    std::memcpy(k, key->k, L);
    int p = key->p;
    int s = 0;
    auto single = [&] {
        data_step(buffer, s, (BYTE)(k[p] ^ (BYTE)(k[0] * p)));
        turn_at<L>(k, p);
        s++;
    };
    while (p != 0 && s < 1024)
        single();
    if (L > 1) {
        // Whole turns from position 0: positions 0 to L-2 add their old right neighbour, position
        // L-1 adds the new k[0]. All lanes at once.
        std::uint64_t K;
        std::memcpy(&K, k, 8);
        for (; s + L <= 1024; s += L) {
            std::uint64_t sum = no_zero_lanes(add_lanes(K, K >> 8)) & ((1ull << (8 * (L - 1))) - 1);
            BYTE k0 = (BYTE)sum;
            BYTE last = (BYTE)((BYTE)(K >> (8 * (L - 1))) + k0);
            if (!last) last = 1;
            unsigned bits = (unsigned)((0x0000000F0000000Full >> (s & 31)) & ((1u << L) - 1));
            while (bits) {
                int i = __builtin_ctz(bits);
                bits &= bits - 1;
                BYTE ks = (BYTE)((BYTE)(K >> (8 * i)) ^ (i ? (BYTE)(k0 * i) : 0));
                buffer[32 * ((s + i) & 31) + ((s + i) >> 5)] ^= ks;
            }
            K = sum | ((std::uint64_t)last << (8 * (L - 1)));
        }
        std::memcpy(k, &K, 8);
    }
    while (s < 1024)
        single();
    std::memcpy(key->k, k, L);
    key->p = p;
}

void srotor_block(BYTE* buffer, SRotorKey* key) {
    switch (key->length) {
    case 1: block_of<1>(buffer, key); break;
    case 2: block_of<2>(buffer, key); break;
    case 3: block_of<3>(buffer, key); break;
    case 4: block_of<4>(buffer, key); break;
    case 5: block_of<5>(buffer, key); break;
    case 6: block_of<6>(buffer, key); break;
    case 7: block_of<7>(buffer, key); break;
    default: block_of<8>(buffer, key); break;
    }
}

static int fail(int what) {
    g_transform_failure = what;
    return -1;
}

// The 128-byte reads and writes go through 64 KiB of buffer each way: the same bytes reach the file,
// with a system call per 512 blocks instead of one per block.
struct Stream {
    HFILE file;
    BYTE data[65536];
    UINT used = 0, at = 0;
    bool failed = false;
};
static Stream in_stream, out_stream;

static UINT stream_read(Stream& s, BYTE* dst, UINT want) {
    UINT got = 0;
    while (got < want) {
        if (s.at == s.used) {
            UINT r = _lread(s.file, s.data, sizeof s.data);
            if (r == (UINT)HFILE_ERROR) {
                s.failed = true;
                return got ? got : (UINT)HFILE_ERROR;
            }
            if (r == 0) break;
            s.used = r;
            s.at = 0;
        }
        UINT n = s.used - s.at < want - got ? s.used - s.at : want - got;
        std::memcpy(dst + got, s.data + s.at, n);
        s.at += n;
        got += n;
    }
    return got;
}

static bool stream_flush(Stream& s) {
    if (s.used && _lwrite(s.file, s.data, s.used) != s.used) s.failed = true;
    s.used = 0;
    return !s.failed;
}

static bool stream_write(Stream& s, const BYTE* src, UINT n) {
    if (s.used + n > sizeof s.data && !stream_flush(s)) return false;
    std::memcpy(s.data + s.used, src, n);
    s.used += n;
    return true;
}

static void stream_open(Stream& s, HFILE f) {
    s.file = f;
    s.used = s.at = 0;
    s.failed = false;
}

int srotor_encrypt(HFILE in, HFILE out, char* key, LONG* remaining, LONG* done, LONG file_size) {
    static BYTE block[1024];
    SRotorKey st{(BYTE*)key, (int)strnlen(key, 8), 0};
    if (st.length < 1) return fail(13);
    LONG end = _llseek(in, 0, SEEK_END);
    if (end < 0 || _llseek(in, 0, SEEK_SET) != 0) return fail(13);
    DWORD n = (DWORD)end;
    BYTE len[4] = {(BYTE)n, (BYTE)(n >> 8), (BYTE)(n >> 16), (BYTE)(n >> 24)};
    stream_open(in_stream, in);
    stream_open(out_stream, out);
    if (!stream_write(out_stream, len, 4)) return fail(10);
    srotor_seed(n % 65536);
    st.p = (int)(n % (DWORD)st.length);

    LONG member = 0;
    int blocks = 0;
    for (;;) {
        // Only the n bytes the stored length announces: a file that grows meanwhile is cut there.
        DWORD want = n - (DWORD)member < 128 ? n - (DWORD)member : 128;
        UINT r = want ? stream_read(in_stream, block, (UINT)want) : 0;
        if (r == (UINT)HFILE_ERROR) return fail(13);
        if (r == 0) break;
        member += (LONG)r;
        *done += (LONG)r;
        *remaining -= (LONG)r;
        if (++blocks > 16) {
            blocks = 0;
            if (int s = report_progress(g_job.total, *remaining, *done, file_size, member)) return s;
        }
        for (UINT i = r; i < 128; i++)
            block[i] = (BYTE)srotor_draw();
        srotor_block(block, &st);
        if (!stream_write(out_stream, block, 128)) return fail(10);
    }
    if (!stream_flush(out_stream)) return fail(10);
    return report_progress(g_job.total, *remaining, *done, file_size, member);
}

int srotor_decrypt(HFILE in, HFILE out, char* key, LONG* remaining, LONG* done, LONG file_size) {
    static BYTE block[1024];
    SRotorKey st{(BYTE*)key, (int)strnlen(key, 8), 0};
    if (st.length < 1) return fail(13);
    BYTE len[4];
    UINT got = _lread(in, len, 4);
    if (got == 0) // nothing stored: an empty member
        return report_progress(g_job.total, *remaining, *done, file_size, 0);
    if (got != 4) return fail(13);
    DWORD n = (DWORD)len[0] | (DWORD)len[1] << 8 | (DWORD)len[2] << 16 | (DWORD)len[3] << 24;
    st.p = (int)(n % (DWORD)st.length);
    *done += 4;
    *remaining -= 4;
    LONG member = 4;
    DWORD left = n;
    stream_open(in_stream, in);
    stream_open(out_stream, out);
    int blocks = 0;
    for (;;) {
        UINT r = stream_read(in_stream, block, 128);
        if (r == (UINT)HFILE_ERROR) return fail(13);
        if (r == 0) break;
        member += (LONG)r;
        *done += (LONG)r;
        *remaining -= (LONG)r;
        if (++blocks > 16) {
            blocks = 0;
            if (int s = report_progress(g_job.total, *remaining, *done, file_size, member)) return s;
        }
        srotor_block(block, &st);
        if (left > 0) {
            UINT w = left < 128 ? (UINT)left : 128u;
            if (!stream_write(out_stream, block, w)) return fail(10);
        }
        left = left > r ? left - r : 0;
    }
    if (!stream_flush(out_stream)) return fail(10);
    return report_progress(g_job.total, *remaining, *done, file_size, member);
}
