// CIPHRA: DES on single 8-byte blocks with 8-, 16- and 24-byte keys, exported by ordinal only.
//
// Single DES is nettle's. DES II and DES III are two and three single-DES encryptions in a row with
// independent 8-byte keys (bytes 0-7, 8-15, 16-23), decrypted in reverse order. That combination is
// what archives and stored passwords were written with, so it never changes.
//
// Each key size keeps its own current key; setting one size leaves the others in force.
//
// Beside the nine block operations, ordinal 11 runs one of the six block operations over many blocks
// at once (bitsliced, see bitslice_des.h), with the same current keys and the same results block for
// block; ordinal 12 tells or chooses which instruction set it uses.
#include <nettle/des.h>

#include <cstring>
#include <sys/mman.h>

#include "bitslice_des.h"
#include "win/entry_table.h"

namespace {

using ciphra_bitslice::SliceSchedule;

// The bitsliced schedules of a key size are made on the first many-block call after its set-key.
struct SliceKeys {
    unsigned char key[24];
    bool ready = false;
    SliceSchedule encrypt, decrypt;
};

struct CiphraKeys {
    des_ctx single;
    des_ctx two[2];
    des_ctx three[3];
    SliceKeys slices[3]; // 8-, 16- and 24-byte keys
};
CiphraKeys ciphra_keys;

// The keys are kept on locked pages (never swapped), and a new key clears every trace of the one
// before: a caller forgets a key by setting an all-zero one.
struct LockKeys {
    LockKeys() { mlock(&ciphra_keys, sizeof ciphra_keys); }
} lock_keys;

void keep_for_slices(int size_index, const unsigned char* key) {
    SliceKeys& s = ciphra_keys.slices[size_index];
    std::memcpy(s.key, key, 8 * (size_index + 1));
    if (s.ready) {
        explicit_bzero(&s.encrypt, sizeof s.encrypt);
        explicit_bzero(&s.decrypt, sizeof s.decrypt);
    }
    s.ready = false;
}

// nettle answers 0 for weak and semi-weak keys but schedules them all the same. Passwords may well
// give such keys (all equal letters, for one), and they must work, so the answer is not looked at.
void schedule(des_ctx* ctx, const unsigned char* key) {
    static_cast<void>(des_set_key(ctx, key));
}

void set_key_8(const unsigned char* key) {
    schedule(&ciphra_keys.single, key);
    keep_for_slices(0, key);
}

void encrypt_8(const unsigned char* in, unsigned char* out) {
    des_encrypt(&ciphra_keys.single, DES_BLOCK_SIZE, out, in);
}

void decrypt_8(const unsigned char* in, unsigned char* out) {
    des_decrypt(&ciphra_keys.single, DES_BLOCK_SIZE, out, in);
}

void set_key_16(const unsigned char* key) {
    schedule(&ciphra_keys.two[0], key);
    schedule(&ciphra_keys.two[1], key + 8);
    keep_for_slices(1, key);
}

void encrypt_16(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_encrypt(&ciphra_keys.two[0], DES_BLOCK_SIZE, middle, in);
    des_encrypt(&ciphra_keys.two[1], DES_BLOCK_SIZE, out, middle);
}

void decrypt_16(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_decrypt(&ciphra_keys.two[1], DES_BLOCK_SIZE, middle, in);
    des_decrypt(&ciphra_keys.two[0], DES_BLOCK_SIZE, out, middle);
}

void set_key_24(const unsigned char* key) {
    schedule(&ciphra_keys.three[0], key);
    schedule(&ciphra_keys.three[1], key + 8);
    schedule(&ciphra_keys.three[2], key + 16);
    keep_for_slices(2, key);
}

void encrypt_24(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_encrypt(&ciphra_keys.three[0], DES_BLOCK_SIZE, middle, in);
    des_encrypt(&ciphra_keys.three[1], DES_BLOCK_SIZE, middle, middle);
    des_encrypt(&ciphra_keys.three[2], DES_BLOCK_SIZE, out, middle);
}

void decrypt_24(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_decrypt(&ciphra_keys.three[2], DES_BLOCK_SIZE, middle, in);
    des_decrypt(&ciphra_keys.three[1], DES_BLOCK_SIZE, middle, middle);
    des_decrypt(&ciphra_keys.three[0], DES_BLOCK_SIZE, out, middle);
}

// Which instruction set the many-block operation uses.
enum Variant { VARIANT_AUTO = 0, VARIANT_PORTABLE = 1, VARIANT_AVX2 = 2, VARIANT_AVX512 = 3 };

bool can_run(int variant) {
    switch (variant) {
    case VARIANT_PORTABLE: return true;
    case VARIANT_AVX2: return __builtin_cpu_supports("avx2");
    case VARIANT_AVX512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    default: return false;
    }
}

// The widest runs fastest: its gates merge into three-input logic and each does 512 blocks.
int best_variant() {
    if (can_run(VARIANT_AVX512)) return VARIANT_AVX512;
    return can_run(VARIANT_AVX2) ? VARIANT_AVX2 : VARIANT_PORTABLE;
}

int current_variant = 0; // chosen on first use

// Ordinal 12. want 0 picks the best this machine runs, 1 to 3 ask for one, anything else only asks.
// Returns the variant in force afterwards, or -1 when the one asked for cannot run here (the one in
// force then stays).
[[maybe_unused]] int ecb_variant(int want) {
    if (current_variant == 0) current_variant = best_variant();
    if (want == VARIANT_AUTO) {
        current_variant = best_variant();
    } else if (want >= VARIANT_PORTABLE && want <= VARIANT_AVX512) {
        if (!can_run(want)) return -1;
        current_variant = want;
    }
    return current_variant;
}

// A few blocks go one at a time: a bitsliced batch costs as much as its full width.
constexpr std::size_t FEWEST_FOR_A_BATCH = 16;

using BlockOp = void (*)(const unsigned char*, unsigned char*);

// Ordinal 11: the block operation with ordinal `op` (9, 8, 6, 5, 3 or 2) on each of `blocks` 8-byte
// blocks from in to out, which may be the same buffer (but must not overlap otherwise). Returns 0, or
// -1 when op names no block operation (and then does nothing).
[[maybe_unused]] int ecb(int op, const unsigned char* in, unsigned char* out, unsigned long blocks) {
    int size_index;
    bool decrypt;
    BlockOp one;
    switch (op) {
    case 9: size_index = 0, decrypt = false, one = encrypt_8; break;
    case 8: size_index = 0, decrypt = true, one = decrypt_8; break;
    case 6: size_index = 1, decrypt = false, one = encrypt_16; break;
    case 5: size_index = 1, decrypt = true, one = decrypt_16; break;
    case 3: size_index = 2, decrypt = false, one = encrypt_24; break;
    case 2: size_index = 2, decrypt = true, one = decrypt_24; break;
    default: return -1;
    }
    std::size_t n = blocks;
    if (n < FEWEST_FOR_A_BATCH) {
        for (std::size_t i = 0; i < n; ++i)
            one(in + 8 * i, out + 8 * i);
        return 0;
    }
    SliceKeys& keys = ciphra_keys.slices[size_index];
    if (!keys.ready) {
        ciphra_bitslice::make_schedule(keys.key, size_index + 1, false, keys.encrypt);
        ciphra_bitslice::make_schedule(keys.key, size_index + 1, true, keys.decrypt);
        keys.ready = true;
    }
    const SliceSchedule& s = decrypt ? keys.decrypt : keys.encrypt;
    const int variant = ecb_variant(-1);
    std::size_t done = 0;
    if (variant == VARIANT_AVX512) done = ciphra_bitslice::run_avx512(in, out, n, s);
    if (variant == VARIANT_AVX2) done = ciphra_bitslice::run_avx2(in, out, n, s);
    // What is left of the wide batches goes as one more wide batch, filled up, when it is more than a
    // narrow one; else in narrow batches, the last one filled up.
    const std::size_t rest = n - done;
    const std::size_t wide = variant == VARIANT_AVX512 ? 512 : variant == VARIANT_AVX2 ? 256 : 64;
    if (rest > 64 && wide > 64) {
        alignas(64) unsigned char batch[512 * 8] = {};
        std::memcpy(batch, in + 8 * done, 8 * rest);
        if (variant == VARIANT_AVX512)
            ciphra_bitslice::run_avx512(batch, batch, wide, s);
        else
            ciphra_bitslice::run_avx2(batch, batch, wide, s);
        std::memcpy(out + 8 * done, batch, 8 * rest);
        return 0;
    }
    done += ciphra_bitslice::run_portable(in + 8 * done, out + 8 * done, n - done, s);
    const std::size_t tail = n - done;
    if (tail >= FEWEST_FOR_A_BATCH) {
        unsigned char batch[64 * 8] = {};
        std::memcpy(batch, in + 8 * done, 8 * tail);
        ciphra_bitslice::run_portable(batch, batch, 64, s);
        std::memcpy(out + 8 * done, batch, 8 * tail);
    } else {
        for (std::size_t i = done; i < n; ++i)
            one(in + 8 * i, out + 8 * i);
    }
    return 0;
}

template <typename F> KvEntryProc entry(F* f) {
    return reinterpret_cast<KvEntryProc>(f);
}

const KvEntry ciphra_entries[] = {
    {10, entry(set_key_8)}, {9, entry(encrypt_8)},  {8, entry(decrypt_8)},
    {7, entry(set_key_16)}, {6, entry(encrypt_16)}, {5, entry(decrypt_16)},
    {4, entry(set_key_24)}, {3, entry(encrypt_24)}, {2, entry(decrypt_24)},
#ifndef CIPHRA_BLOCK_OPERATIONS_ONLY
    {11, entry(ecb)},       {12, entry(ecb_variant)},
#endif
};

} // namespace

const KvEntryTable kv_entry_table = {
    KV_ENTRY_TABLE_MAGIC,
    KV_ENTRY_TABLE_VERSION,
    "CIPHRA",
    sizeof(ciphra_entries) / sizeof(ciphra_entries[0]),
    ciphra_entries,
};
