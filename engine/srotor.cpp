// S-Rotor: every byte position turns a rotor of key bytes that changes its own bytes as it turns.
#include "engine/srotor.h"
#include "engine/block_stream.h"
#include "engine/job_state.h"
#include "engine/srotor_turn.h"
#include "win/kernel.h"
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

void srotor_seed(DWORD seed) {
    g_srotor_filler = seed & 0xFFFF;
}
int srotor_draw() {
    g_srotor_filler = g_srotor_filler * 22695477u + 1u;
    return (int)((g_srotor_filler >> 16) & 0x7FFF);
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

// The rotor for a key of L bytes, one grid column of 32 steps at a time with the key positions known
// at compile time, so that the key bytes stay in registers. The first 4 steps of column j fall on the
// block's bytes j, 32 + j, 64 + j and 96 + j; the other 28 fall on the scratch area, whose bytes never
// reach the output, and only turn the rotor.
template <int L, int I> static inline void column_step(BYTE (&k)[8], BYTE* cell, bool data) {
    BYTE ks = I == 0 ? k[0] : (BYTE)(k[I] ^ (BYTE)(k[0] * I));
    BYTE v = (BYTE)(k[I] + k[I < L - 1 ? I + 1 : 0]);
    k[I] = v ? v : 1;
    if (data) *cell ^= ks;
}

template <int L, int Q, int... T>
static inline void column_steps(BYTE (&k)[8], BYTE* column, std::integer_sequence<int, T...>) {
    (column_step<L, (Q + T) % L>(k, column + 32 * (T & 3), T < 4), ...);
}

template <int L, int Q> static void column_from(BYTE* key, BYTE* column) {
    BYTE k[8];
    std::memcpy(k, key, 8);
    column_steps<L, Q>(k, column, std::make_integer_sequence<int, 32>{});
    std::memcpy(key, k, 8);
}

template <int L, int... Q> static constexpr auto column_table(std::integer_sequence<int, Q...>) {
    return std::array<void (*)(BYTE*, BYTE*), L>{column_from<L, Q>...};
}

template <int L> static void block_of(BYTE* buffer, SRotorKey* key) {
    static constexpr auto columns = column_table<L>(std::make_integer_sequence<int, L>{});
    BYTE k[8] = {};
    std::memcpy(k, key->k, L);
    int p = key->p;
    for (int j = 0; j < 32; j++) {
        columns[p](k, buffer + j);
        p = (p + 32) % L;
    }
    std::memcpy(key->k, k, L);
    key->p = p;
}

void srotor_block(BYTE* buffer, SRotorKey* key) {
    if (srotor_block_turns(buffer, key->k, key->length, &key->p)) return;
    BYTE ks[128];
    if (srotor_keystream(ks, nullptr, 1, key->k, key->length, &key->p)) {
        for (int i = 0; i < 128; i++)
            buffer[i] ^= ks[i];
        return;
    }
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

// The 128-byte reads and writes go through a block stream each way.
static BlockStream in_stream, out_stream;

// The key state's evolution does not depend on the data: a worker thread turns the rotor ahead of the
// job thread and hands it, through a ring of slots, each block's keystream (the block's bytes processed
// from zero) with the key bytes after that block. The job thread XORs, reads, writes, counts and reports
// as before, and puts each block's key bytes into the key buffer as it uses the block, so that the
// buffer turns exactly as with the rotor on the job thread. The worker reports nothing and touches
// nothing of the job; it is stopped and joined on every way out of a transform.
namespace {

constexpr int AHEAD_BLOCKS = 256; // blocks a slot
constexpr unsigned AHEAD_SLOTS = 16;

struct AheadSlot {
    alignas(64) BYTE keystream[AHEAD_BLOCKS][128];
    BYTE key[AHEAD_BLOCKS][8];
};


// One block's keystream: the block functions change only bytes 0 to 127 of their buffer.
void keystream_block(BYTE* ks, SRotorKey* key) {
    std::memset(ks, 0, 128);
    srotor_block(ks, key);
}

class Rotor {
  public:
    Rotor(SRotorKey st, DWORD blocks) : st_(st) {
        if ((long)blocks < g_switches.srotor_ahead_from_blocks) return;
        std::memcpy(start_, st.k, (size_t)st.length);
        BYTE probe[8] = {};
        int p = 0;
        wide_ = srotor_keystream(nullptr, nullptr, 0, probe, st.length, &p);
        try {
            worker_ = std::thread(&Rotor::turn_ahead, this);
        } catch (...) { // no thread to be had: the rotor turns on the job thread
        }
    }
    ~Rotor() {
        if (!worker_.joinable()) return;
        stop_.store(true);
        released_.fetch_add(1);
        released_.notify_one();
        worker_.join();
    }
    Rotor(const Rotor&) = delete;
    Rotor& operator=(const Rotor&) = delete;

    // Encrypts or decrypts one block in place and turns the key as srotor_block does.
    void block(BYTE* block) {
        if (!worker_.joinable()) {
            srotor_block(block, &st_);
            return;
        }
        if (at_ == AHEAD_BLOCKS) { // the slot is used up: back to the worker
            at_ = 0;
            ++slot_;
            released_.store(slot_);
            released_.notify_one();
        }
        if (at_ == 0)
            for (unsigned have; (have = ready_.load(std::memory_order_acquire)) <= slot_;)
                ready_.wait(have);
        const AheadSlot& s = slots[slot_ % AHEAD_SLOTS];
        const BYTE* ks = s.keystream[at_];
        for (int i = 0; i < 128; i++)
            block[i] ^= ks[i];
        std::memcpy(st_.k, s.key[at_], (size_t)st_.length);
        ++at_;
    }

  private:
    void turn_ahead() {
        BYTE k[8] = {};
        std::memcpy(k, start_, (size_t)st_.length);
        SRotorKey st{k, st_.length, st_.p};
        for (unsigned n = 0;; ++n) {
            for (;;) {
                const unsigned free_from = released_.load(std::memory_order_acquire);
                if (stop_.load()) return;
                if (n - free_from < AHEAD_SLOTS) break;
                released_.wait(free_from);
            }
            AheadSlot& s = slots[n % AHEAD_SLOTS];
            if (wide_)
                srotor_keystream(s.keystream[0], s.key, AHEAD_BLOCKS, k, st.length, &st.p);
            else
                for (int b = 0; b < AHEAD_BLOCKS; b++) {
                    if ((b & 31) == 0 && stop_.load(std::memory_order_relaxed)) return;
                    keystream_block(s.keystream[b], &st);
                    std::memcpy(s.key[b], k, 8);
                }
            ready_.store(n + 1, std::memory_order_release);
            ready_.notify_one();
        }
    }

    static AheadSlot slots[AHEAD_SLOTS]; // one transform runs at a time
    SRotorKey st_;
    BYTE start_[8] = {};
    bool wide_ = false; // the worker makes the keystream of a slot at once
    std::thread worker_;
    std::atomic<unsigned> ready_{0};    // slots the worker has filled
    std::atomic<unsigned> released_{0}; // slots the job thread has used up
    std::atomic<bool> stop_{false};
    unsigned slot_ = 0;
    int at_ = 0;
};

AheadSlot Rotor::slots[AHEAD_SLOTS];

} // namespace

void srotor_pass_over(char* key, DWORD n, DWORD blocks) {
    SRotorKey st{(BYTE*)key, (int)strnlen(key, 8), 0};
    if (st.length < 1) return;
    st.p = (int)(n % (DWORD)st.length);
    static BYTE ks[64][128];
    while (blocks > 0) {
        const int step = blocks < 64 ? (int)blocks : 64;
        if (!srotor_keystream(ks[0], nullptr, step, st.k, st.length, &st.p))
            for (int b = 0; b < step; b++)
                srotor_block(ks[0], &st); // the block functions change bytes 0 to 127 only
        blocks -= (DWORD)step;
    }
}

long srotor_set_ahead_from(long blocks) {
    const long before = g_switches.srotor_ahead_from_blocks;
    g_switches.srotor_ahead_from_blocks = blocks;
    return before;
}

CipherResult srotor_encrypt(HFILE in, HFILE out, char* key, LONG file_size, const Progress& progress,
                            const MemberFrame& frame) {
    static BYTE block[1024];
    SRotorKey st{(BYTE*)key, (int)strnlen(key, 8), 0};
    if (st.length < 1) return CIPHER_READ_FAILED;
    LONG end = _llseek(in, 0, SEEK_END);
    if (end < 0 || _llseek(in, 0, SEEK_SET) != 0) return CIPHER_READ_FAILED;
    DWORD n = (DWORD)end;
    BYTE len[4] = {(BYTE)n, (BYTE)(n >> 8), (BYTE)(n >> 16), (BYTE)(n >> 24)};
    stream_open(in_stream, in);
    stream_open_out(out_stream, out, frame);
    if (!stream_write(out_stream, len, 4)) return CIPHER_WRITE_FAILED;
    srotor_seed(n % 65536);
    st.p = (int)(n % (DWORD)st.length);
    Rotor rotor(st, n / 128 + (n % 128 != 0));

    LONG member = 0;
    int blocks = 0;
    for (;;) {
        // Only the n bytes the stored length announces: a file that grows meanwhile is cut there.
        DWORD want = n - (DWORD)member < 128 ? n - (DWORD)member : 128;
        UINT r = want ? stream_read(in_stream, block, (UINT)want) : 0;
        if (r == (UINT)HFILE_ERROR) return CIPHER_READ_FAILED;
        if (r == 0) break;
        member += (LONG)r;
        progress.count((DWORD)r);
        if (++blocks > 16) {
            blocks = 0;
            if (progress.report(file_size, member)) return CIPHER_STOPPED;
        }
        for (UINT i = r; i < 128; i++)
            block[i] = (BYTE)srotor_draw();
        rotor.block(block);
        if (!stream_write(out_stream, block, 128)) return CIPHER_WRITE_FAILED;
    }
    if (!stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
    return progress.report(file_size, member) ? CIPHER_STOPPED : CIPHER_DONE;
}

CipherResult srotor_decrypt(HFILE in, HFILE out, char* key, LONG file_size, const Progress& progress,
                            const MemberFrame& frame) {
    static BYTE block[1024];
    SRotorKey st{(BYTE*)key, (int)strnlen(key, 8), 0};
    if (st.length < 1) return CIPHER_READ_FAILED;
    stream_open_in(in_stream, in, frame);
    stream_open_out(out_stream, out, frame);
    BYTE len[4];
    UINT got = stream_read(in_stream, len, 4);
    if (got == 0) // nothing stored: an empty member
        return progress.report(file_size, 0) ? CIPHER_STOPPED : CIPHER_DONE;
    if (got != 4) return CIPHER_READ_FAILED;
    DWORD n = (DWORD)len[0] | (DWORD)len[1] << 8 | (DWORD)len[2] << 16 | (DWORD)len[3] << 24;
    st.p = (int)(n % (DWORD)st.length);
    progress.count(4);
    LONG member = 4;
    DWORD left = n;
    Rotor rotor(st, n / 128 + (n % 128 != 0));
    int blocks = 0;
    for (;;) {
        UINT r = stream_read(in_stream, block, 128);
        if (r == (UINT)HFILE_ERROR) return CIPHER_READ_FAILED;
        if (r == 0) break;
        member += (LONG)r;
        progress.count((DWORD)r);
        if (++blocks > 16) {
            blocks = 0;
            if (progress.report(file_size, member)) return CIPHER_STOPPED;
        }
        rotor.block(block);
        if (left > 0) {
            UINT w = left < 128 ? (UINT)left : 128u;
            if (!stream_write(out_stream, block, w)) return CIPHER_WRITE_FAILED;
        }
        left = left > r ? left - r : 0;
    }
    if (!stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
    return progress.report(file_size, member) ? CIPHER_STOPPED : CIPHER_DONE;
}
