// Member headers in the LHA level-1 layout, the CRC-16/ARC of the stored data, listing lines.
#include "engine/archive_header.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "win/kernel.h"
#include <cstdint>
#include <cstdio>
#include <cstring>


static WORD crc_table[256];
static WORD crc_slices[15][256]; // the table applied to one to fifteen further zero bytes

void crc16_init_table() {
    for (unsigned i = 0; i < 256; i++) {
        WORD c = (WORD)i;
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (WORD)((c >> 1) ^ 0xA001) : (WORD)(c >> 1);
        crc_table[i] = c;
    }
    for (unsigned i = 0; i < 256; i++) {
        WORD c = crc_table[i];
        for (int k = 0; k < 15; k++) {
            c = (WORD)((c >> 8) ^ crc_table[c & 0xFF]);
            crc_slices[k][i] = c;
        }
    }
}

static WORD crc16_tables(WORD crc, const BYTE* p, UINT count) {
    // Sixteen, eight or four bytes at a time through the sliced tables, every byte through its own
    // table independently of the others: the same value as one byte at a time.
    const WORD(&t)[15][256] = crc_slices;
    while (count >= 16) {
        const WORD x = (WORD)(crc ^ (p[0] | p[1] << 8));
        crc = (WORD)(t[14][x & 0xFF] ^ t[13][x >> 8] ^ t[12][p[2]] ^ t[11][p[3]] ^ t[10][p[4]] ^ t[9][p[5]] ^
                     t[8][p[6]] ^ t[7][p[7]] ^ t[6][p[8]] ^ t[5][p[9]] ^ t[4][p[10]] ^ t[3][p[11]] ^
                     t[2][p[12]] ^ t[1][p[13]] ^ t[0][p[14]] ^ crc_table[p[15]]);
        p += 16;
        count -= 16;
    }
    if (count >= 8) {
        const WORD x = (WORD)(crc ^ (p[0] | p[1] << 8));
        crc = (WORD)(t[6][x & 0xFF] ^ t[5][x >> 8] ^ t[4][p[2]] ^ t[3][p[3]] ^ t[2][p[4]] ^ t[1][p[5]] ^
                     t[0][p[6]] ^ crc_table[p[7]]);
        p += 8;
        count -= 8;
    }
    if (count >= 4) {
        const WORD x = (WORD)(crc ^ (p[0] | p[1] << 8));
        crc = (WORD)(t[2][x & 0xFF] ^ t[1][x >> 8] ^ t[0][p[2]] ^ crc_table[p[3]]);
        p += 4;
        count -= 4;
    }
    for (UINT i = 0; i < count; i++)
        crc = (WORD)(crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

// Carry-less multiplication: 16 bytes at a time, the running 128 bits folded into the next 16 with
// two multiplications, the CRC of what is left taken through the tables. Bit i of a little-endian
// 128-bit piece is the coefficient of x^(127 - i) (the bits of a byte run from low to high); the
// running value after the piece stands for the bits so far modulo P(x) = x^16 + x^15 + x^2 + 1, and the
// CRC of those 16 bytes from 0 is the CRC of the bytes so far.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// x^d modulo P as a reflected 64-bit operand (the coefficient of x^e at bit 63 - e): multiplied with
// the 64 bits of a piece that stand at x^(d + 1), it gives them moved down into the piece below.
static std::uint64_t x_power_mod_p(int d) {
    std::uint32_t r = 1;
    for (int i = 0; i < d; i++) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x18005;
    }
    std::uint64_t k = 0;
    for (int e = 0; e < 16; e++)
        if (r >> e & 1) k |= 1ull << (63 - e);
    return k;
}

// The running value v moved across the bits that `by` stands for, the 16 bytes at next added.
__attribute__((target("pclmul,sse2"))) static inline __m128i fold(__m128i v, __m128i by, const BYTE* next) {
    const __m128i low = _mm_clmulepi64_si128(v, by, 0x00), high = _mm_clmulepi64_si128(v, by, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), _mm_loadu_si128((const __m128i*)next));
}

__attribute__((target("pclmul,sse2"))) static WORD crc16_clmul(WORD crc, const BYTE* p, UINT count) {
    if (count < 32) return crc16_tables(crc, p, count);
    // The low 64 bits of the running value stand at x^(191..128) of the next piece's end, the high
    // ones at x^(127..64).
    // Four running values side by side over 64 bytes at a time, each folded across the other three.
    static const std::uint64_t k_low = x_power_mod_p(191), k_high = x_power_mod_p(127);
    static const std::uint64_t k4_low = x_power_mod_p(575), k4_high = x_power_mod_p(511);
    const __m128i k = _mm_set_epi64x((long long)k_high, (long long)k_low);
    const __m128i k4 = _mm_set_epi64x((long long)k4_high, (long long)k4_low);
    __m128i v = _mm_xor_si128(_mm_loadu_si128((const __m128i*)p), _mm_cvtsi32_si128(crc));
    if (count >= 128) {
        __m128i v1 = _mm_loadu_si128((const __m128i*)(p + 16)), v2 = _mm_loadu_si128((const __m128i*)(p + 32)),
                v3 = _mm_loadu_si128((const __m128i*)(p + 48));
        p += 64;
        count -= 64;
        while (count >= 64) {
            v = fold(v, k4, p);
            v1 = fold(v1, k4, p + 16);
            v2 = fold(v2, k4, p + 32);
            v3 = fold(v3, k4, p + 48);
            p += 64;
            count -= 64;
        }
        BYTE rest[48];
        _mm_storeu_si128((__m128i*)rest, v1);
        _mm_storeu_si128((__m128i*)(rest + 16), v2);
        _mm_storeu_si128((__m128i*)(rest + 32), v3);
        v = fold(v, k, rest);
        v = fold(v, k, rest + 16);
        v = fold(v, k, rest + 32);
    } else {
        p += 16;
        count -= 16;
    }
    while (count >= 16) {
        v = fold(v, k, p);
        p += 16;
        count -= 16;
    }
    BYTE folded[16];
    _mm_storeu_si128((__m128i*)folded, v);
    return crc16_tables(crc16_tables(0, folded, 16), p, count);
}

static bool clmul_usable() {
    static const bool usable = __builtin_cpu_supports("pclmul");
    return usable;
}
#else
static WORD crc16_clmul(WORD crc, const BYTE* p, UINT count) {
    return crc16_tables(crc, p, count);
}
static bool clmul_usable() {
    return false;
}
#endif


int crc16_variant(int variant) {
    if (variant < CRC16_AUTO || variant > CRC16_CLMUL || (variant == CRC16_CLMUL && !clmul_usable())) return -1;
    g_switches.crc_variant = variant;
    return variant;
}

WORD crc16_update(WORD crc, const void* buffer, UINT count) {
    if (crc_table[1] == 0) crc16_init_table();
    const BYTE* p = (const BYTE*)buffer;
    if (g_switches.crc_variant != CRC16_TABLES && clmul_usable()) return crc16_clmul(crc, p, count);
    return crc16_tables(crc, p, count);
}

void put_le(BYTE* bytes, int offset, DWORD value, int width) {
    for (int i = 0; i < width; i++)
        bytes[offset + i] = (BYTE)(value >> (8 * i));
}

DWORD get_le(const BYTE* bytes, int offset, int width) {
    DWORD v = 0;
    for (int i = width - 1; i >= 0; i--)
        v = (v << 8) | bytes[offset + i];
    return v;
}

static BYTE sum_bytes(const BYTE* p, int n) {
    unsigned s = 0;
    for (int i = 0; i < n; i++)
        s += p[i];
    return (BYTE)s;
}


int parse_header(HFILE archive) {
    HeaderRecord& h = g_header;
    BYTE size = 0;
    if (_lread(archive, &size, 1) != 1 || size == 0) return HEADER_END;
    h.size = size;
    UINT got = _lread(archive, &h.checksum, 1);
    if (got == 1)
        got = _lread(archive, h.bytes, size);
    else
        got = 0;
    // A header cut short by the end of the file, one whose name would run into the CRC, or one whose
    // sum does not match is not to be trusted.
    int n = size > HDR_NAMELEN ? h.bytes[HDR_NAMELEN] : 0;
    if (got != size || size < HDR_FIXED || n > size - HDR_FIXED || sum_bytes(h.bytes, size) != h.checksum)
        return HEADER_BAD;
    h.packed = get_le(h.bytes, HDR_PACKED, 4);
    h.data_left = h.packed;
    h.stored_crc = (WORD)get_le(h.bytes, size - 5, 2);
    h.next_size = (WORD)get_le(h.bytes, size - 2, 2);
    h.bytes[HDR_NAME + n] = 0;
    return HEADER_READ;
}

int read_header(HFILE archive) {
    int r = parse_header(archive);
    if (r != HEADER_BAD) return r;
    // Not the end of the archive: whatever follows is lost to this run, which must not succeed.
    g_state.bad_header = true;
    g_state.errors = true;
    if (g_state.archive_name && g_state.archive_name[0]) {
        char suffix[JOB_PATH_SIZE + 8];
        std::snprintf(suffix, sizeof suffix, ": %s !", g_state.archive_name);
        show_error_name(MSG_INVALID_HEADER, suffix);
    } else {
        show_error(MSG_INVALID_HEADER, " !");
    }
    return 0;
}

void set_header_name(const char* name) {
    std::size_t n = std::strlen(name);
    if (n > MAX_STORED_NAME) n = MAX_STORED_NAME;
    std::memset(g_header.bytes, 0, sizeof g_header.bytes);
    std::memcpy(g_header.bytes + HDR_NAME, name, n);
    g_header.bytes[HDR_NAMELEN] = (BYTE)n;
    g_header.size = (BYTE)(HDR_FIXED + n);
}

const char* header_name() {
    // After read_header the name is terminated in place; before write_header the CRC bytes follow it.
    static char name[MAX_STORED_NAME + 1];
    int n = g_header.bytes[HDR_NAMELEN];
    std::memcpy(name, g_header.bytes + HDR_NAME, n);
    name[n] = 0;
    return name;
}

int write_header(HFILE out, WORD next_size) {
    HeaderRecord& h = g_header;
    int n = h.bytes[HDR_NAMELEN];
    h.size = (BYTE)(HDR_FIXED + n);
    put_le(h.bytes, HDR_NAME + n, h.stored_crc, 2);
    h.bytes[HDR_ATTR] = 0x20;
    h.bytes[HDR_LEVEL] = 0x01;
    h.bytes[HDR_NAME + n + 2] = 0x20;
    put_le(h.bytes, HDR_NAME + n + 3, next_size, 2);
    h.checksum = sum_bytes(h.bytes, h.size);
    BYTE buf[2 + 256];
    buf[0] = h.size;
    buf[1] = h.checksum;
    std::memcpy(buf + 2, h.bytes, h.size);
    return _lwrite(out, buf, 2u + h.size) == 2u + h.size ? 1 : 0;
}

const char* format_listing_line() {
    static char line[1200]; // a name of control characters shows four times its length
    // Names and tags come from any archive: no control character reaches the list or the terminal.
    std::string name = shown_stored_name(header_name());
    char method[6];
    for (int i = 0; i < 5; i++) {
        unsigned char c = g_header.bytes[HDR_METHOD + i];
        method[i] = c < 0x20 || c == 0x7F ? '?' : (char)c;
    }
    method[5] = 0;
    std::snprintf(line, sizeof line, "%-35s %8lu %04X %5.5s   \t%s", shorten_path(name.c_str(), 35),
                  (unsigned long)get_le(g_header.bytes, HDR_PACKED, 4), (unsigned)g_header.stored_crc, method,
                  name.c_str());
    return line;
}

int probe_archive(const char* path, int* algorithm) {
    HFILE f = _lopen(path, OF_READ);
    if (f == HFILE_ERROR) return -1;
    BYTE head[7];
    UINT got = _lread(f, head, 7);
    _lclose(f);
    if (got != 7) return 0;
    int a = algorithm_of_tag(head + 2);
    if (a < 0) return 0;
    if (algorithm) *algorithm = a;
    return 1;
}
