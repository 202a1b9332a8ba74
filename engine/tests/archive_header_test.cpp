/*
 * Checks the CRC-16, the little-endian accessors and the archive header as it is written, read
 * back, recognised and listed. The header tests share g_header: they fill it, write it to a file
 * on the test drive, and compare the raw bytes or what read_header restores. Rejections are seen
 * through the messages gathered in g_rec.infos. The CRC tests compare the fast routines with a
 * plain bit-by-bit loop written out here.
 */
#include "test_support.h"
#include "engine/archive_header.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstring>
#include <vector>

class ArchiveHeader : public EngineTest {};

TEST(Crc16, CheckValueAndEmpty) {
    crc16_init_table();
    // 0xBB3D is the standard check value of the reflected CRC-16 with polynomial 0xA001, starting
    // from 0.
    EXPECT_EQ(crc16_update(0, "123456789", 9), 0xBB3D);
    EXPECT_EQ(crc16_update(0, "", 0), 0);
    // Fed in two pieces it is the same running value.
    EXPECT_EQ(crc16_update(crc16_update(0, "1234", 4), "56789", 5), 0xBB3D);
}

// The sliced tables give the bit-by-bit value for every length and start, whatever the running value.
TEST(Crc16, SlicedMatchesBitwise) {
    crc16_init_table();
    BYTE data[160];
    DWORD s = 2463534242u;
    for (BYTE& b : data) {
        // A xorshift generator with a fixed seed gives the same bytes on every run, so a failure
        // can be repeated. The seed must not be zero, or every value would be zero.
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        b = (BYTE)s;
    }
    // The 16 starts and all lengths down to 0 reach each mix of unaligned head, whole slices and
    // leftover tail.
    for (WORD start : {(WORD)0, (WORD)0x1D0F, (WORD)0xFFFF})
        for (UINT at = 0; at < 16; at++)
            for (UINT n = 0; n + at <= sizeof data; n++) {
                WORD want = start;
                for (UINT i = 0; i < n; i++) {
                    want ^= data[at + i];
                    for (int b = 0; b < 8; b++)
                        want = (want & 1) ? (WORD)((want >> 1) ^ 0xA001) : (WORD)(want >> 1);
                }
                ASSERT_EQ(crc16_update(start, data + at, n), want)
                    << "start " << start << " at " << at << " n " << n;
            }
}

// Every way the machine can take the CRC gives the bit-by-bit value, on long runs of random bytes at
// every alignment, whatever the running value.
TEST(Crc16, EveryVariantMatchesBitwiseOnLongRuns) {
    crc16_init_table();
    // The 16 spare bytes cover the largest offset: at most 15 + 69999 bytes are touched.
    std::vector<BYTE> data(70000 + 16);
    DWORD s = 88172645u;
    const auto next = [&s] {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return s;
    };
    for (BYTE& b : data)
        b = (BYTE)next();
    const auto bitwise = [](WORD crc, const BYTE* p, UINT n) {
        for (UINT i = 0; i < n; i++) {
            crc ^= p[i];
            for (int b = 0; b < 8; b++)
                crc = (crc & 1) ? (WORD)((crc >> 1) ^ 0xA001) : (WORD)(crc >> 1);
        }
        return crc;
    };
    for (int variant : {CRC16_TABLES, CRC16_CLMUL}) {
        // Choosing a variant changes it for every later crc16_update call, not just for this loop.
        if (crc16_variant(variant) < 0) continue; // not on this machine
        for (int round = 0; round < 120; round++) {
            const UINT at = next() % 16;
            // The first 40 rounds step through lengths 16 to 55, where switching between wide
            // steps and the tail is most delicate; the rest are random, up to 69999.
            const UINT n = round < 40 ? 16 + (UINT)round : next() % 70000;
            const WORD start = (WORD)next();
            ASSERT_EQ(crc16_update(start, data.data() + at, n), bitwise(start, data.data() + at, n))
                << "variant " << variant << " at " << at << " n " << n << " start " << start;
        }
    }
    // An unknown variant is refused. The line after puts the automatic choice back, so that later
    // tests do not run on the last variant forced here.
    EXPECT_EQ(crc16_variant(99), -1);
    EXPECT_EQ(crc16_variant(CRC16_AUTO), CRC16_AUTO);
}

TEST(LittleEndian, PutGetWidths) {
    BYTE b[8] = {};
    // Bytes 1 to 4 become 78 56 34 12, so reading only two of them gives the low half, 0x5678.
    put_le(b, 1, 0x12345678u, 4);
    EXPECT_EQ(b[1], 0x78);
    EXPECT_EQ(b[4], 0x12);
    EXPECT_EQ(get_le(b, 1, 4), 0x12345678u);
    EXPECT_EQ(get_le(b, 1, 2), 0x5678u);
    put_le(b, 6, 0xABCD, 2);
    EXPECT_EQ(get_le(b, 6, 2), 0xABCDu);
    EXPECT_EQ(get_le(b, 6, 1), 0xCDu);
}

TEST_F(ArchiveHeader, WriteThenReadDocsName) {
    HFILE f = _lcreat("D:\\H.BIN", 0);
    ASSERT_NE(f, HFILE_ERROR);
    set_header_name("DOCS\\A.TXT");
    std::memcpy(g_header.bytes, "-DES-", 5);
    put_le(g_header.bytes, HDR_PACKED, 9, 4);
    put_le(g_header.bytes, HDR_ORIGINAL, 9, 4);
    put_le(g_header.bytes, HDR_TIME, 763726831, 4);
    g_header.stored_crc = 0x1234;
    ASSERT_EQ(write_header(f), 1);
    _lclose(f);
    Bytes b = read_file("D:\\H.BIN");
    const int n = 10; // "DOCS\\A.TXT"
    ASSERT_EQ(b.size(), at_header(HDR_FIXED + n));
    EXPECT_EQ(b[FILE_HDR_SIZE], HDR_FIXED + n);
    // The checksum is the low byte of the sum of all bytes from at_header(0) on; the size and
    // checksum bytes before it are not included.
    unsigned sum = 0;
    for (std::size_t i = at_header(0); i < b.size(); i++)
        sum += b[i];
    EXPECT_EQ(b[FILE_HDR_CHECKSUM], (BYTE)sum);
    EXPECT_EQ(std::string(b.begin() + at_header(HDR_METHOD), b.begin() + at_header(HDR_METHOD + 5)), "-DES-");
    EXPECT_EQ(b[at_header(HDR_ATTR)], 0x20);
    EXPECT_EQ(b[at_header(HDR_LEVEL)], 0x01);
    EXPECT_EQ(b[at_header(HDR_NAMELEN)], n);
    EXPECT_EQ(std::string(b.begin() + at_header(HDR_NAME), b.begin() + at_header(HDR_NAME + n)), "DOCS\\A.TXT");
    EXPECT_EQ(b[at_header(HDR_NAME + n)], 0x34); // CRC, low byte first
    EXPECT_EQ(b[at_header(HDR_NAME + n + 1)], 0x12);
    EXPECT_EQ(b[at_header(HDR_NAME + n + 2)], 0x20); // system identifier
    EXPECT_EQ(b[at_header(HDR_NAME + n + 3)], 0);    // no extended header
    EXPECT_EQ(b[at_header(HDR_NAME + n + 4)], 0);

    f = _lopen("D:\\H.BIN", OF_READ);
    // Clearing the header makes sure the values checked below come from the file and are not left
    // over from writing it.
    std::memset(&g_header, 0, sizeof g_header);
    ASSERT_EQ(read_header(f), 1);
    // The file position must end up just past the header, because whatever follows is read from
    // there.
    EXPECT_EQ(_llseek(f, 0, SEEK_CUR), 37);
    EXPECT_STREQ(header_name(), "DOCS\\A.TXT");
    EXPECT_EQ(g_header.packed, 9u);
    EXPECT_EQ(g_header.stored_crc, 0x1234);
    EXPECT_EQ(read_header(f), 0); // end of file counts as the end marker
    _lclose(f);
    // Running into the end of the file between headers is a normal end and adds no message, unlike
    // a header that is cut short.
    EXPECT_TRUE(g_rec.infos.empty());
}

// Headers that must be rejected with message 11 and " !".
struct BadHeader {
    const char* what;
    std::function<void(Bytes&)> damage;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const BadHeader& c, std::ostream* os) {
    *os << c.what;
}

static const BadHeader BAD_HEADERS[] = {
    {"checksum off by one", [](Bytes& b) { b[FILE_HDR_CHECKSUM]++; }},
    // Name length beyond H - 25, checksum made to match: the name would run into the CRC.
    {"name longer than header",
     [](Bytes& b) {
         // The name A.TXT gives a header size of 30, which leaves room for 30 - 25 = 5 name
         // characters. The checksum is recomputed so that the length check has to reject the
         // header, not the checksum.
         b[at_header(HDR_NAMELEN)] = 40;
         fix_header_checksum(b);
     }},
    {"header size below the fixed part",
     [](Bytes& b) {
         // Here too the checksum is made to fit, leaving the size as the only thing wrong.
         b[FILE_HDR_SIZE] = 10;
         fix_header_checksum(b);
     }},
    {"header cut by the end of the file", [](Bytes& b) { b.resize(20); }},
};

class HeaderRejection : public EngineTest, public ::testing::WithParamInterface<BadHeader> {};

TEST_P(HeaderRejection, Message11) {
    const BadHeader& c = GetParam();
    HFILE f = _lcreat("D:\\H.BIN", 0);
    set_header_name("A.TXT");
    std::memcpy(g_header.bytes, "-SRT-", 5);
    g_header.stored_crc = 0;
    write_header(f);
    _lclose(f);
    // The intact file is 32 bytes long, so the case that cuts it to 20 ends inside the header.
    Bytes b = read_file("D:\\H.BIN");
    c.damage(b);
    write_file("D:\\H.BIN", b);
    f = _lopen("D:\\H.BIN", OF_READ);
    EXPECT_EQ(read_header(f), 0) << c.what;
    _lclose(f);
    // Exactly one message is expected. The assertion also stops the test before infos[0] is read
    // from an empty list.
    ASSERT_EQ(g_rec.infos.size(), 1u) << c.what;
    EXPECT_EQ(g_rec.infos[0], "Invalid file header !") << c.what;
}
INSTANTIATE_TEST_SUITE_P(Cases, HeaderRejection, ::testing::ValuesIn(BAD_HEADERS), CaseName());

TEST_F(ArchiveHeader, RecognitionRule) {
    // Seven bytes are enough for recognition: two of any header, then the five of the tag. A tag
    // without its closing dash, a foreign tag and an empty file all give 0.
    struct Case {
        Bytes head;
        int expect;
        Algorithm alg;
    } cases[] = {
        {{30, 0, '-', 'D', 'E', '3', '-', 0}, 1, ALG_DES3},
        {{30, 0, '-', 'S', 'R', 'T', '-'}, 1, ALG_SROTOR},
        {{30, 0, '-', 'D', 'E', 'S', '-'}, 1, ALG_DES1},
        {{30, 0, '-', 'D', 'E', '2', '-'}, 1, ALG_DES2},
        {{30, 0, '-', 'l', 'h', '5', '-', 1, 2}, 0, ALG_DES2},
        {{30, 0, '-', 'D', 'E', 'S'}, 0, ALG_DES2},
        {{}, 0, ALG_DES2},
    };
    for (const Case& c : cases) {
        set_current_algorithm(ALG_DES2);
        write_file("D:\\X.KV3", c.head);
        // The rule reports the tag's algorithm and leaves the current one alone (the job preparation's
        // is_archive makes it the current one).
        int found = -7;
        EXPECT_EQ(probe_archive("D:\\X.KV3", &found), c.expect) << hex(c.head);
        // -7 is no algorithm, so finding it unchanged shows that a refused file leaves the output
        // alone.
        EXPECT_EQ(found, c.expect == 1 ? (int)c.alg : -7) << hex(c.head);
        EXPECT_EQ(current_algorithm(), ALG_DES2) << hex(c.head);
    }
    // A file that cannot be opened gives -1, apart from the 0 for one that is no archive; the
    // output pointer may be null.
    EXPECT_EQ(probe_archive("D:\\NOSUCH.KV3", nullptr), -1);
}

TEST_F(ArchiveHeader, ListingLine) {
    set_header_name("TEXTE\\BRIEF.TXT");
    std::memcpy(g_header.bytes, "-DE2-", 5);
    put_le(g_header.bytes, HDR_PACKED, 1234, 4);
    g_header.stored_crc = 0xAB;
    // The name is padded to 35 columns (15 + 20), then come the packed size right-aligned in 8 and
    // the CRC as four hex digits. The full name follows the tab.
    std::string expect = "TEXTE\\BRIEF.TXT" + std::string(20, ' ') + " " + "    1234" + " 00AB -DE2-   \t" +
                         "TEXTE\\BRIEF.TXT";
    EXPECT_EQ(format_listing_line(), expect);
    std::string longname = "VERYLONGDIRECTORY\\SUBDIRECTORY\\FILE.TXT"; // 39 characters
    set_header_name(longname.c_str());
    std::memcpy(g_header.bytes, "-SRT-", 5);
    std::string line = format_listing_line();
    // At 39 characters the name exceeds the 35 columns, so its middle directories shrink to two
    // dots. The result has 29 characters, and 6 blanks of padding plus the separator make 36.
    EXPECT_EQ(line.substr(0, 36), "VERYLONGDIRECTORY\\..\\FILE.TXT       ");
    EXPECT_EQ(line.substr(line.find('\t') + 1), longname);
}
