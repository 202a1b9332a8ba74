// Free space and sizes are compared in 64 bits: drives hold far more than 2 GiB, and a file of
// 2 GiB - 1 bytes is the largest the format stores.
#include "test_support.h"
#include "engine/program_records.h"
#include "engine/temp_files.h"
#include <cstdio>
#include <cstring>

namespace {

constexpr long long GB = 1000LL * 1000 * 1000;

TEST(ChooseTempDrive, FreeSpaceBeyondTwoGiB) {
    struct {
        LONG total;
        long long f1, f2;
        const char* archive;
        int expect;
    } cases[] = {
        {0x7FFFFFFF, 73 * GB, 0, "D:\\A.KV3", 0},      // the largest file beside the archive
        {0x7FFFFFFF, 3 * GB, 10 * GB, "D:\\A.KV3", 1},  // not twice beside it: the other drive
        {0x7FFFFFFF, 3 * GB, 2 * GB, "D:\\A.KV3", -1}, // nowhere
        {0x7FFFFFFF, 3 * GB, 0, "E:\\A.KV3", 0},
    };
    for (auto c : cases) {
        TempDriveRecord r{4, 5, c.f1, c.f2};
        EXPECT_EQ(choose_temp_drive(c.total, c.archive, &r), c.expect) << c.f1 << " " << c.f2 << " " << c.archive;
    }
}

class ArchiveSpace : public EngineTest {};

TEST_F(ArchiveSpace, MergeIsWeighedAgainstTheRealFreeSpace) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\B.TXT", "bbb");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    const Bytes before = read_file("D:\\ARC.KV3");

    g_target_free = 100; // too little for the old and the new archive
    set_passwords("secret", "secret", "secret");
    encrypt("D:\\ARC.KV3", {"B.TXT"}, ALG_DES1, true);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Insufficient space left on target or write protected !");
    EXPECT_EQ(read_file("D:\\ARC.KV3"), before);

    g_rec = Recorder{};
    g_target_free = 73 * GB;
    set_passwords("secret", "secret", "secret");
    EXPECT_EQ(encrypt("D:\\ARC.KV3", {"B.TXT"}, ALG_DES1, true), 0);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    EXPECT_EQ(listing("D:\\ARC.KV3").size(), 2u);
}

} // namespace

namespace {

class LargeArchive : public EngineTest {};

// A member whose data ends beyond 2 GiB (sparse here: the listing only passes over it): the members
// behind it are read from where they stand.
TEST_F(LargeArchive, MembersBehindTwoGiBAreListed) {
    write_text("D:\\SRC\\B.TXT", "behind");
    ASSERT_EQ(encrypt("D:\\SMALL.KV3", {"B.TXT"}, ALG_DES1), 0);
    const Bytes small = read_file("D:\\SMALL.KV3");

    const DWORD packed = 0x80000001u; // the member of a file of 2 GiB - 1 bytes
    Bytes head(2 + HDR_FIXED + 5, 0);
    head[0] = (BYTE)(HDR_FIXED + 5);
    std::memcpy(head.data() + at_header(HDR_METHOD), "-DES-", 5);
    put_le(head.data() + 2, HDR_PACKED, packed, 4);
    put_le(head.data() + 2, HDR_ORIGINAL, packed, 4);
    head[at_header(HDR_ATTR)] = 0x20;
    head[at_header(HDR_LEVEL)] = 1;
    head[at_header(HDR_NAMELEN)] = 5;
    std::memcpy(head.data() + at_header(HDR_NAME), "A.BIN", 5);
    head[at_header(HDR_NAME + 5 + 2)] = 0x20;
    fix_header_checksum(head, 0);
    FILE* f = std::fopen(host("D:\\BIG.KV3").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    ASSERT_EQ(fseeko(f, (off_t)packed, SEEK_CUR), 0);
    std::fwrite(small.data(), 1, small.size(), f);
    std::fclose(f);

    auto lines = listing("D:\\BIG.KV3");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].find('\t') + 1), "B.TXT");
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
}

} // namespace
