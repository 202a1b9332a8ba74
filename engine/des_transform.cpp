// DES member data: 512-byte reads, each 8-byte block on its own (ECB), filler from the clock in the
// last block, and one plain count byte at the end.
//
// The member is read a chunk of 64 KiB at a time and each chunk enciphered in one call of the block-
// cipher library's many-block operation when the library has one (block by block otherwise, with the
// same bytes). The 512-byte reads live on as the slices of a chunk: each is counted into progress and
// reported in the same order and with the same figures as before, and a stop at a report leaves the
// output as the reads one by one would have left it.
#include "engine/des_transform.h"
#include "engine/block_stream.h"
#include "engine/job_state.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstring>


unsigned filler_clock_ms() {
    return (unsigned)(g_filler_clock() % 1000) / 10 * 10;
}

struct Variant {
    int key_size;
    CIPHRA_SETKEYPROC* set_key;
    CIPHRA_BLOCKPROC* encrypt;
    CIPHRA_BLOCKPROC* decrypt;
    int encrypt_ordinal, decrypt_ordinal; // of the block operations, for the many-block operation
    int report_limit;
};

static const Variant VARIANTS[4] = {
    {0, nullptr, nullptr, nullptr, 0, 0, 0},
    {8, &ciphra_set_key_8, &ciphra_encrypt_8, &ciphra_decrypt_8, CIPHRA_ORD_ENCRYPT_8, CIPHRA_ORD_DECRYPT_8, 4},
    {16, &ciphra_set_key_16, &ciphra_encrypt_16, &ciphra_decrypt_16, CIPHRA_ORD_ENCRYPT_16, CIPHRA_ORD_DECRYPT_16,
     2},
    {24, &ciphra_set_key_24, &ciphra_encrypt_24, &ciphra_decrypt_24, CIPHRA_ORD_ENCRYPT_24, CIPHRA_ORD_DECRYPT_24,
     1},
};

static const UINT READ = 512;
static const UINT CHUNK = 128 * READ;

// The blocks of a chunk in place: through the many-block operation, or one at a time.
struct Blocks {
    CIPHRA_ECBPROC many;
    int ordinal;
    CIPHRA_BLOCKPROC one;
    void run(BYTE* data, UINT count) const {
        if (count == 0) return;
        if (many && many(ordinal, data, data, count) == 0) return;
        for (UINT i = 0; i < count; i++)
            one(data + 8 * i, data + 8 * i);
    }
};

// The reads and the writes go through a block stream each way.
static BlockStream in_stream, out_stream;

// Decrypted blocks [0, count) of a chunk to the output, each after the one held before it; the last
// stays held.
static bool emit_plain(const BYTE* data, UINT count) {
    if (count == 0) return true;
    if (g_des.held_blocks && !stream_write(out_stream, g_des.held, 8)) return false;
    if (count > 1 && !stream_write(out_stream, data, 8 * (count - 1))) return false;
    std::memcpy(g_des.held, data + 8 * (count - 1), 8);
    g_des.held_blocks += (long)count;
    return true;
}

CipherResult des_transform(int variant, HFILE in, HFILE out, const char* key, int direction, LONG file_size,
                           const Progress& progress) {
    static BYTE data[CHUNK];
    if (variant < 1 || variant > 3) return CIPHER_READ_FAILED;
    const Variant& v = VARIANTS[variant];
    BYTE key_bytes[24];
    std::memcpy(key_bytes, key, v.key_size);
    g_des.held_blocks = 0;
    (*v.set_key)(key_bytes);
    // Bound when the library offers it: an older library goes block by block.
    const Blocks blocks{reinterpret_cast<CIPHRA_ECBPROC>(ciphra_get_proc(CIPHRA_ORD_ECB)),
                        direction ? v.encrypt_ordinal : v.decrypt_ordinal, direction ? *v.encrypt : *v.decrypt};
    LONG member = 0;
    int reads = 0;
    int last = 8; // plain bytes in the last block
    bool any = false, count_seen = false;
    stream_open(in_stream, in);
    stream_open(out_stream, out);

    // Encrypting takes the file's length as it is now and not a byte more: a file that grows while it
    // is stored would otherwise run past the sizes the member format and the job can hold.
    long long left = -1;
    if (direction) {
        const LONG end = _llseek(in, 0, SEEK_END);
        if (end < 0 || _llseek(in, 0, SEEK_SET) != 0) return CIPHER_READ_FAILED;
        left = end;
    }
    for (;;) {
        const UINT want = left >= 0 && left < (long long)CHUNK ? (UINT)left : CHUNK;
        const UINT got = want ? stream_read(in_stream, data, want) : 0;
        if (left >= 0 && got != (UINT)HFILE_ERROR) left -= got;
        if (got == (UINT)HFILE_ERROR) {
            stream_flush(out_stream);
            return CIPHER_READ_FAILED;
        }
        if (got == 0) break;
        // Only the last chunk can end inside a block: a chunk is a whole number of blocks.
        const UINT full = got / 8, rest = got % 8;
        if (direction) {
            UINT write = got;
            if (rest) {
                for (UINT i = rest; i < 8; i++)
                    data[8 * full + i] = (BYTE)filler_clock_ms();
                write += 8 - rest;
            }
            blocks.run(data, write / 8);
            for (UINT at = 0; at < got; at += READ) {
                const UINT r = got - at < READ ? got - at : READ;
                member += (LONG)r;
                progress.count((DWORD)r);
                if (++reads > v.report_limit) {
                    if (progress.report(file_size, member)) { // the reads before this one were written
                        stream_write(out_stream, data, at);
                        stream_flush(out_stream);
                        return CIPHER_STOPPED;
                    }
                    reads = 0;
                }
            }
            last = rest ? (int)rest : 8;
            any = true;
            if (!stream_write(out_stream, data, write)) return CIPHER_WRITE_FAILED;
        } else {
            blocks.run(data, full);
            for (UINT at = 0; at < got; at += READ) {
                const UINT r = got - at < READ ? got - at : READ;
                member += (LONG)r;
                progress.count((DWORD)r);
                if (++reads > v.report_limit) {
                    if (progress.report(file_size, member)) { // the reads before this one were written
                        emit_plain(data, at / 8);
                        stream_flush(out_stream);
                        return CIPHER_STOPPED;
                    }
                    reads = 0;
                }
            }
            if (count_seen) { // data behind the count byte
                stream_flush(out_stream);
                return CIPHER_DAMAGED;
            }
            if (!emit_plain(data, full)) return CIPHER_WRITE_FAILED;
            if (rest) {
                // The count byte stands alone behind the last block and says 1 to 8; anything else is
                // a damaged member, and nothing beyond the held block is ever written.
                const UINT c = data[8 * full];
                if (rest != 1 || c < 1 || c > 8 || g_des.held_blocks == 0) {
                    if (!stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
                    return CIPHER_DAMAGED;
                }
                if (!stream_write(out_stream, g_des.held, c)) return CIPHER_WRITE_FAILED;
                count_seen = true;
            }
        }
    }
    if (direction) {
        // An input that turned out empty gets no count byte at all: its member decrypts to nothing.
        if (any) {
            BYTE c = (BYTE)last;
            if (!stream_write(out_stream, &c, 1)) return CIPHER_WRITE_FAILED;
        }
    }
    if (!stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
    if (!direction && g_des.held_blocks && !count_seen) return CIPHER_DAMAGED; // blocks without their count byte
    progress.report(file_size, member);
    return CIPHER_DONE;
}
