// DES member data: 512-byte reads, each 8-byte block on its own (ECB), filler from the clock in the
// last block, and one plain count byte at the end.
//
// The member is read a chunk of 256 KiB at a time, straight into the chunk, and each chunk enciphered in
// place by one call of the block-cipher library's many-block operation when the library has one (block
// by block otherwise, with the same bytes). ECB blocks do not depend on each other, so for a large
// member worker threads encipher the chunks while the job thread reads ahead; the job thread alone
// counts, reports, writes and stops, chunk after chunk in order. The 512-byte reads live on as the
// slices of a chunk: each is counted into progress and reported in the same order and with the same
// figures as before, and a stop at a report leaves the output as the reads one by one would have.
#include "engine/des_transform.h"
#include "engine/block_stream.h"
#include "engine/job_state.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "win/user.h"
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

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
static const UINT CHUNK = 512 * READ; // large enough that handing chunks to the workers costs little
static const unsigned RING = 8;        // chunks read ahead of the one being written, at most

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

long des_set_workers_from(long bytes) {
    const long before = g_switches.des_workers_from_bytes;
    g_switches.des_workers_from_bytes = bytes;
    return before;
}

int des_set_worker_threads(int threads) {
    const int before = g_switches.des_worker_threads;
    g_switches.des_worker_threads = threads;
    return before;
}

namespace {

struct Chunk {
    alignas(64) BYTE data[CHUNK + 8]; // room for the filler of a last block
    UINT got = 0;                     // bytes read
    UINT blocks = 0;                  // blocks to encipher
    bool failed = false;              // the read failed
};

// The chunks being read, enciphered and written; one transform runs at a time.
Chunk ring[RING];

// Workers that encipher chunks as the job thread hands them over. Only the many-block operation and
// the block operations run on them, with the key the job thread set; they report nothing.
class Workers {
  public:
    Workers(const Blocks& blocks, int threads) : blocks_(blocks) {
        for (int i = 0; i < threads; i++) {
            try {
                threads_.emplace_back(&Workers::work, this);
            } catch (...) { // fewer threads, or none: the job thread enciphers what is left
                break;
            }
        }
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        work_cv_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    bool running() const { return !threads_.empty(); }

    // Chunk number k (in ring slot k % RING) is ready to be enciphered.
    void hand_over(unsigned long k) {
        {
            std::lock_guard<std::mutex> lock(m_);
            handed_ = k + 1;
        }
        work_cv_.notify_one();
    }
    // Waits until chunk k is enciphered.
    void wait_for(unsigned long k) {
        std::unique_lock<std::mutex> lock(m_);
        done_cv_.wait(lock, [&] { return done_[k % RING] == k + 1; });
    }

  private:
    void work() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            work_cv_.wait(lock, [&] { return quit_ || taken_ < handed_; });
            if (quit_) return;
            const unsigned long k = taken_++;
            lock.unlock();
            Chunk& c = ring[k % RING];
            blocks_.run(c.data, c.blocks);
            lock.lock();
            done_[k % RING] = k + 1;
            done_cv_.notify_all();
        }
    }

    Blocks blocks_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable work_cv_, done_cv_;
    unsigned long handed_ = 0, taken_ = 0;
    unsigned long done_[RING] = {};
    bool quit_ = false;
};

int threads_for(LONG file_size) {
    if ((long)file_size < g_switches.des_workers_from_bytes) return 0;
    if (g_switches.des_worker_threads > 0) return g_switches.des_worker_threads;
    // DES III on one core is slower than the disks: up to 8 cores keep it near the I/O floor.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? (int)(cores - 1 < 8 ? cores - 1 : 8) : 0;
}

} // namespace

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
                           const Progress& progress, const MemberFrame& frame) {
    if (variant < 1 || variant > 3) return CIPHER_READ_FAILED;
    const Variant& v = VARIANTS[variant];
    BYTE key_bytes[24];
    std::memcpy(key_bytes, key, v.key_size);
    g_des.held_blocks = 0;
    (*v.set_key)(key_bytes);
    explicit_bzero(key_bytes, sizeof key_bytes);
    // Bound when the library offers it: an older library goes block by block.
    const Blocks blocks{reinterpret_cast<CIPHRA_ECBPROC>(ciphra_get_proc(CIPHRA_ORD_ECB)),
                        direction ? v.encrypt_ordinal : v.decrypt_ordinal, direction ? *v.encrypt : *v.decrypt};
    LONG member = 0;
    int reads = 0;
    int last = 8; // plain bytes in the last block
    bool any = false, count_seen = false;
    stream_open_in(in_stream, in, frame);
    stream_open_out(out_stream, out, frame);

    // Encrypting takes the file's length as it is now and not a byte more: a file that grows while it
    // is stored would otherwise run past the sizes the member format and the job can hold.
    if (direction) {
        const LONG end = _llseek(in, 0, SEEK_END);
        if (end < 0 || _llseek(in, 0, SEEK_SET) != 0) return CIPHER_READ_FAILED;
        if ((DWORD)end < in_stream.left) in_stream.left = (DWORD)end;
    }
    int threads = threads_for(file_size);
    if (threads > 0 && blocks.many) {
        // The library makes a key's wide schedule on its first many-block call: made here, before any
        // worker calls it.
        alignas(64) BYTE probe[8 * 64] = {};
        blocks.run(probe, 64);
    } else {
        threads = 0;
    }
    Workers workers(blocks, threads);
    const bool ahead = workers.running();

    // Reads chunk k into its slot; its blocks are enciphered by the workers, or here when there are none.
    bool ended = false;
    const auto read_chunk = [&](unsigned long k) {
        Chunk& c = ring[k % RING];
        c.failed = false;
        c.got = stream_read(in_stream, c.data, CHUNK);
        if (c.got == (UINT)HFILE_ERROR) {
            c.failed = true;
            c.got = 0;
        }
        ended = c.failed || c.got == 0;
        // Only the last chunk can end inside a block: a chunk is a whole number of blocks.
        const UINT full = c.got / 8, rest = c.got % 8;
        c.blocks = full;
        if (direction && rest) {
            for (UINT i = rest; i < 8; i++)
                c.data[8 * full + i] = (BYTE)filler_clock_ms();
            c.blocks = full + 1;
        }
        if (ahead)
            workers.hand_over(k);
        else
            blocks.run(c.data, c.blocks);
    };

    unsigned long next_read = 0;
    for (unsigned long k = 0;; k++) {
        while (!ended && next_read < k + (ahead ? RING : 1))
            read_chunk(next_read++);
        if (ahead) workers.wait_for(k);
        const Chunk& c = ring[k % RING];
        if (c.failed) {
            stream_flush(out_stream);
            return CIPHER_READ_FAILED;
        }
        const UINT got = c.got;
        if (got == 0) break;
        BYTE* data = ring[k % RING].data;
        const UINT full = got / 8, rest = got % 8;
        if (direction) {
            const UINT write = 8 * c.blocks;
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
                const UINT cb = data[8 * full];
                if (rest != 1 || cb < 1 || cb > 8 || g_des.held_blocks == 0) {
                    if (!stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
                    return CIPHER_DAMAGED;
                }
                if (!stream_write(out_stream, g_des.held, cb)) return CIPHER_WRITE_FAILED;
                count_seen = true;
            }
        }
    }
    if (direction) {
        // An input that turned out empty gets no count byte at all: its member decrypts to nothing.
        if (any) {
            BYTE cb = (BYTE)last;
            if (!stream_write(out_stream, &cb, 1)) return CIPHER_WRITE_FAILED;
        }
    }
    if (!stream_flush(out_stream)) return CIPHER_WRITE_FAILED;
    if (!direction && g_des.held_blocks && !count_seen) return CIPHER_DAMAGED; // blocks without their count byte
    progress.report(file_size, member);
    return CIPHER_DONE;
}

void forget_cipher_keys() {
    static const BYTE zero[24] = {};
    // Through the library itself: a program that imports only some key sizes cannot call the others
    // through its imports.
    for (int ordinal : {CIPHRA_ORD_SET_KEY_8, CIPHRA_ORD_SET_KEY_16, CIPHRA_ORD_SET_KEY_24})
        if (CIPHRA_PROC p = ciphra_get_proc(ordinal)) reinterpret_cast<CIPHRA_SETKEYPROC>(p)(zero);
}
