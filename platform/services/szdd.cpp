// SZDD files: our LZSS compressor for the distribution disks, expansion through libmspack over memory,
// and GetExpandedName.
#include "win/lzexpand.h"
#include "win/kernel.h"
#include "dos/paths.h"

#include <mspack.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace kv::szdd {

namespace {

// Writes and reads SZDD data in memory. compress emits the header and then groups of eight items,
// each a literal byte or a two-byte reference into a 4096-byte ring that starts out filled with
// blanks. expand checks the header and hands the rest to libmspack, whose file calls are served by
// the mem_ functions over MemFile objects. GetExpandedName uses the same header reader to restore
// the last letter of a file name.
constexpr std::uint8_t MAGIC[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr int RING = 4096;
constexpr int RING_START = RING - 16;
constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 18;
constexpr int MAX_DISTANCE = RING - 1; // distance 4096 would read the slot being written
constexpr int MAX_CHAIN = 256;         // candidates tried per position: compression is a build step

// Byte `back` positions before i as the expander sees it: the data, or the ring's initial blanks.
inline std::uint8_t history(const std::uint8_t* data, long i) {
    // A negative position lies before the data, where the expander's ring still holds blanks.
    return i < 0 ? 0x20 : data[i];
}

} // namespace

bool is_szdd(const std::uint8_t* data, std::size_t size) {
    // The size test comes first, so short input is refused before any header byte is read.
    return size >= HEADER_SIZE && std::memcmp(data, MAGIC, sizeof MAGIC) == 0 && data[8] == 'A';
}

bool read_header(const std::uint8_t* data, std::size_t size, char* missing, std::uint32_t* length) {
    if (!is_szdd(data, size)) return false;
    if (missing) *missing = static_cast<char>(data[9]);
    if (length)
        *length = static_cast<std::uint32_t>(data[10]) | static_cast<std::uint32_t>(data[11]) << 8 |
                  static_cast<std::uint32_t>(data[12]) << 16 | static_cast<std::uint32_t>(data[13]) << 24;
    return true;
}

bool compress(const std::uint8_t* data, std::size_t size, char missing, std::vector<std::uint8_t>& out) {
    // An empty input is valid and yields the header alone, as the main loop never runs.
    out.clear();
    if (size > MAX_FILE) return false;
    out.insert(out.end(), MAGIC, MAGIC + sizeof MAGIC);
    out.push_back('A');
    out.push_back(static_cast<std::uint8_t>(missing));
    for (int s = 0; s < 32; s += 8)
        out.push_back(static_cast<std::uint8_t>(size >> s));

    // Hash chains over 3-byte prefixes of the data; the leading blanks of the ring are tried apart.
    constexpr int HASH = 1 << 14;
    // head holds the newest position for each hash and prev links to the one before it, so a walk
    // meets the nearest candidates first; -1 ends a chain.
    std::vector<long> head(HASH, -1);
    std::vector<long> prev(size, -1);
    auto hash_at = [&](std::size_t i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (HASH - 1);
    };
    auto insert = [&](std::size_t i) {
        // hash_at reads three bytes, so the last two positions of the data are never entered.
        if (i + MIN_MATCH > size) return;
        int h = hash_at(i);
        prev[i] = head[h];
        head[h] = static_cast<long>(i);
    };

    std::size_t flag_at = 0;
    int bit = 8;
    std::size_t i = 0;
    while (i < size) {
        // A flag byte precedes each eight items, lowest bit first: 1 marks a literal, 0 a
        // reference. Its index is kept rather than a pointer because out may move as it grows.
        if (bit == 8) {
            flag_at = out.size();
            out.push_back(0);
            bit = 0;
        }
        // A length is stored less 3 in four bits, so 3 to 18 can be written.
        int limit = static_cast<int>(std::min<std::size_t>(MAX_MATCH, size - i));
        int best_len = 0;
        long best_from = 0; // data position of the match start (negative: the initial blanks)
        if (limit >= MIN_MATCH) {
            // Candidates among earlier data.
            int chain = 0;
            for (long j = (i + MIN_MATCH <= size) ? head[hash_at(i)] : -1; j >= 0 && chain < MAX_CHAIN;
                 j = prev[j], ++chain) {
                // Positions along a chain only get older, so the rest are out of reach too.
                if (static_cast<long>(i) - j > MAX_DISTANCE) break;
                int len = 0;
                // The match may run past i into the bytes it is producing, since the expander
                // copies one byte at a time. For "aaaaaa", position 1 matches position 0 for five
                // bytes.
                while (len < limit && data[j + len] == data[i + len])
                    ++len;
                if (len > best_len) {
                    best_len = len;
                    best_from = j;
                    if (len == limit) break;
                }
            }
            // The ring's unwritten blanks, reachable while fewer than 4096 bytes came before.
            if (best_len < limit && i < static_cast<std::size_t>(MAX_DISTANCE) && data[i] == 0x20) {
                long from = static_cast<long>(i) - MAX_DISTANCE; // the oldest slot: longest run of blanks
                int len = 0;
                // Past the blanks the comparison runs on into the data itself: at i = 4093 it
                // starts at -2 and reaches data[0] after two blanks.
                while (len < limit && history(data, from + len) == data[i + len])
                    ++len;
                if (len > best_len) {
                    best_len = len;
                    best_from = from;
                }
            }
        }
        if (best_len >= MIN_MATCH) {
            // Data position 0 sits in slot 4080, so position 20 gives 4100 & 4095 = 4. The mask
            // wraps negative positions as well: -4095 gives slot 4081.
            int pos = static_cast<int>((RING_START + best_from) & (RING - 1));
            out.push_back(static_cast<std::uint8_t>(pos & 0xFF));
            // The upper four bits of the slot share a byte with the length: slot 0xFF0 and length
            // 5 are written as 0xF0, 0xF2.
            out.push_back(static_cast<std::uint8_t>(((pos >> 4) & 0xF0) | (best_len - MIN_MATCH)));
            // Positions inside the match are entered too, so later matches can start there.
            for (int k = 0; k < best_len; ++k)
                insert(i + k);
            i += best_len;
        } else {
            out[flag_at] |= static_cast<std::uint8_t>(1u << bit);
            out.push_back(data[i]);
            insert(i);
            ++i;
        }
        ++bit;
    }
    return true;
}

namespace {

// libmspack's file system over memory: "file names" are pointers to these.
struct MemFile {
    // in, size and pos serve reading, out serves writing; neither buffer is owned.
    const std::uint8_t* in = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::vector<std::uint8_t>* out = nullptr;
    // Tells output beyond MAX_FILE from other failures, which libmspack reports just as an error
    // code.
    bool overflow = false;
};

struct Handle {
    MemFile* file;
};

mspack_file* mem_open(mspack_system*, const char* name, int mode) {
    auto* f = reinterpret_cast<MemFile*>(const_cast<char*>(name));
    // A MemFile opens only in the direction for which it has a buffer.
    if (mode == MSPACK_SYS_OPEN_READ ? f->in == nullptr : f->out == nullptr) return nullptr;
    f->pos = 0;
    return reinterpret_cast<mspack_file*>(new (std::nothrow) Handle{f});
}
void mem_close(mspack_file* h) {
    delete reinterpret_cast<Handle*>(h);
}
int mem_read(mspack_file* h, void* buf, int bytes) {
    MemFile* f = reinterpret_cast<Handle*>(h)->file;
    if (bytes < 0) return -1;
    // mem_seek keeps pos within size, so the subtraction cannot wrap; at the end of the data the
    // result is 0.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes), f->size - f->pos);
    std::memcpy(buf, f->in + f->pos, n);
    f->pos += n;
    return static_cast<int>(n);
}
int mem_write(mspack_file* h, void* buf, int bytes) {
    MemFile* f = reinterpret_cast<Handle*>(h)->file;
    if (bytes < 0) return -1;
    // Checked before appending, so the output stays within MAX_FILE whatever length the header
    // gave.
    if (f->out->size() + static_cast<std::size_t>(bytes) > MAX_FILE) {
        f->overflow = true;
        return -1;
    }
    auto* p = static_cast<std::uint8_t*>(buf);
    f->out->insert(f->out->end(), p, p + bytes);
    return bytes;
}
int mem_seek(mspack_file* h, off_t offset, int mode) {
    MemFile* f = reinterpret_cast<Handle*>(h)->file;
    off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                 : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(f->pos)
                                               : static_cast<off_t>(f->size);
    off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(f->size)) return -1;
    f->pos = static_cast<std::size_t>(to);
    return 0;
}
off_t mem_tell(mspack_file* h) {
    return static_cast<off_t>(reinterpret_cast<Handle*>(h)->file->pos);
}
void mem_message(mspack_file*, const char*, ...) {}
void* mem_alloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}
void mem_free(void* p) {
    std::free(p);
}
void mem_copy(void* src, void* dst, size_t bytes) {
    // libmspack passes the source first, memmove wants the destination first.
    std::memmove(dst, src, bytes);
}

// The order is fixed by libmspack's structure, and its last member has to be null.
mspack_system g_mem_system = {mem_open, mem_close, mem_read,  mem_write, mem_seek,
                              mem_tell, mem_message, mem_alloc, mem_free, mem_copy, nullptr};

} // namespace

ExpandResult expand(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    out.clear();
    std::uint32_t length = 0;
    if (!read_header(data, size, nullptr, &length)) return ExpandResult::not_szdd;
    // The length is checked before it is used to reserve memory below.
    if (length > MAX_FILE || size > MAX_FILE) return ExpandResult::too_large;
    int selftest = 0;
    // Checks that libmspack was built with the same off_t size as this code, which the seek and
    // tell callbacks rely on.
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK) return ExpandResult::damaged;
    msszdd_decompressor* d = mspack_create_szdd_decompressor(&g_mem_system);
    if (!d) return ExpandResult::damaged;
    MemFile in{data, size, 0, nullptr, false};
    MemFile to{nullptr, 0, 0, &out, false};
    out.reserve(length);
    int err = d->decompress(d, reinterpret_cast<const char*>(&in), reinterpret_cast<const char*>(&to));
    mspack_destroy_szdd_decompressor(d);
    // Tested before err, because a refused write also makes the decompressor fail and would
    // otherwise be reported as damage.
    if (to.overflow) return ExpandResult::too_large;
    // libmspack expands until its input ends; a cut or altered file shows in the length it gives.
    if (err != MSPACK_ERR_OK || out.size() != length) return ExpandResult::damaged;
    return ExpandResult::ok;
}

} // namespace kv::szdd

INT GetExpandedName(LPCSTR source, LPSTR buffer, UINT size) {
    if (!buffer || size == 0) return LZERROR_BADVALUE;
    // Failures after this point leave the caller an empty string.
    buffer[0] = 0;
    std::string host;
    if (!source || kv::dos::resolve(source, host) != 0) return LZERROR_BADINHANDLE;
    std::ifstream f(host, std::ios::binary);
    if (!f) return LZERROR_BADINHANDLE;
    std::uint8_t head[kv::szdd::HEADER_SIZE] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    std::string name = source;
    char missing = 0;
    // gcount gives the bytes really read, so a file shorter than a header is not taken for SZDD
    // and its name comes back unchanged.
    if (kv::szdd::read_header(head, static_cast<std::size_t>(f.gcount()), &missing, nullptr) && !name.empty() &&
        name.back() == '_') {
        // "SETUP.EX_" with a recorded E becomes "SETUP.EXE". With none recorded, "README._" loses
        // the underscore and then the bare dot, giving "README".
        name.pop_back();
        // A separator or control character would make the name another path: taken as none recorded.
        if (missing == '/' || missing == '\\' || missing == ':' || (unsigned char)missing < 0x20) missing = 0;
        if (missing) {
            name.push_back(missing);
        } else if (!name.empty() && name.back() == '.') {
            name.pop_back();
        }
    }
    // size counts the terminating zero, so a nine-character name needs a buffer of ten.
    if (name.size() + 1 > size) return LZERROR_BADVALUE;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return TRUE;
}
