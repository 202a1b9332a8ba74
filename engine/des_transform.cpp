// DES member data: 512-byte reads, each 8-byte block on its own (ECB), filler from the clock in the
// last block, and one plain count byte at the end.
#include "engine/des_transform.h"
#include "engine/block_stream.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstring>

static BYTE held[8];
static long held_blocks;

unsigned filler_clock_ms() {
    return (unsigned)(GetTickCount() % 1000) / 10 * 10;
}

struct Variant {
    int key_size;
    CIPHRA_SETKEYPROC* set_key;
    CIPHRA_BLOCKPROC* encrypt;
    CIPHRA_BLOCKPROC* decrypt;
    int report_limit;
};

static const Variant VARIANTS[4] = {
    {0, nullptr, nullptr, nullptr, 0},
    {8, &ciphra_set_key_8, &ciphra_encrypt_8, &ciphra_decrypt_8, 4},
    {16, &ciphra_set_key_16, &ciphra_encrypt_16, &ciphra_decrypt_16, 2},
    {24, &ciphra_set_key_24, &ciphra_encrypt_24, &ciphra_decrypt_24, 1},
};

// The 512-byte reads and the writes go through a block stream each way.
static BlockStream in_stream, out_stream;

CipherResult des_transform(int variant, HFILE in, HFILE out, const char* key, int direction, LONG file_size,
                           const Progress& progress) {
    static BYTE buffer[4][512];
    static BYTE plain[512 + 8];
    if (variant < 1 || variant > 3) return CIPHER_READ_FAILED;
    const Variant& v = VARIANTS[variant];
    BYTE* data = buffer[variant];
    BYTE key_bytes[24];
    std::memcpy(key_bytes, key, v.key_size);
    held_blocks = 0;
    (*v.set_key)(key_bytes);
    CIPHRA_BLOCKPROC encrypt = *v.encrypt, decrypt = *v.decrypt;
    LONG member = 0;
    int reads = 0;
    int last = 8; // plain bytes in the last block
    bool any = false, count_seen = false;
    stream_open(in_stream, in);
    stream_open(out_stream, out);

    for (;;) {
        UINT r = stream_read(in_stream, data, 512);
        if (r == (UINT)HFILE_ERROR) {
            stream_flush(out_stream);
            return CIPHER_READ_FAILED;
        }
        if (r == 0) break;
        member += (LONG)r;
        progress.count((DWORD)r);
        if (++reads > v.report_limit) {
            if (progress.report(file_size, member)) {
                stream_flush(out_stream);
                return CIPHER_STOPPED;
            }
            reads = 0;
        }
        if (direction) {
            UINT write = r;
            for (UINT at = 0; at < r; at += 8) {
                UINT k = r - at < 8 ? r - at : 8;
                if (k < 8) {
                    for (UINT i = k; i < 8; i++)
                        data[at + i] = (BYTE)filler_clock_ms();
                    write += 8 - k;
                }
                last = (int)k;
                encrypt(data + at, data + at);
            }
            any = true;
            if (!stream_write(out_stream, data, write)) return CIPHER_WRITE_FAILED;
        } else {
            // The plain bytes of one read leave in one write.
            UINT out_len = 0;
            auto flush = [&]() -> bool {
                bool ok = out_len == 0 || stream_write(out_stream, plain, out_len);
                out_len = 0;
                return ok;
            };
            for (UINT at = 0; at < r; at += 8) {
                if (count_seen) { // data behind the count byte
                    flush();
                    stream_flush(out_stream);
                    return CIPHER_DAMAGED;
                }
                if (r - at >= 8) {
                    decrypt(data + at, data + at);
                    if (held_blocks) {
                        std::memcpy(plain + out_len, held, 8);
                        out_len += 8;
                    }
                    std::memcpy(held, data + at, 8);
                    held_blocks++;
                } else {
                    // The count byte stands alone behind the last block and says 1 to 8; anything
                    // else is a damaged member, and nothing beyond the held block is ever written.
                    UINT c = data[at];
                    if (r - at != 1 || c < 1 || c > 8 || held_blocks == 0) {
                        if (!flush() || !stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
                        return CIPHER_DAMAGED;
                    }
                    std::memcpy(plain + out_len, held, c);
                    out_len += c;
                    count_seen = true;
                    at = r;
                }
            }
            if (!flush()) return CIPHER_WRITE_FAILED;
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
    if (!direction && held_blocks && !count_seen) return CIPHER_DAMAGED; // blocks without their count byte
    progress.report(file_size, member);
    return CIPHER_DONE;
}
