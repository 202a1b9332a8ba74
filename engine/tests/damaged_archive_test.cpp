// Archives that another writer, old media or an adversary made: padded headers, damaged member data,
// sizes past the end of the file, names that cannot become files. Listing, testing and extracting
// must read them alike and never call a wrong result good.
#include "test_support.h"
#include "engine/archive_reader.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <filesystem>

namespace {

class DamagedArchive : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(host("E:\\OUT"));
    }
    void make_archive(Algorithm alg) {
        write_text("D:\\SRC\\A.TXT", "plain text of a");
        write_file("D:\\SRC\\B.BIN", pattern_bytes(3000, 7));
        write_text("D:\\SRC\\C.TXT", "sea sea sea");
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "B.BIN", "C.TXT"}, alg), 0);
        set_passwords("secret", "secret", "secret");
        g_state = JobState{};
    }
    // Where each member of an archive starts, by its own header size byte.
    static std::vector<std::size_t> members_of(const Bytes& b) {
        std::vector<std::size_t> at;
        for (std::size_t p = 0; p < b.size() && b[p] != 0;
             p += 2u + b[p] + get_le(b.data() + p, (int)at_header(HDR_PACKED), 4))
            at.push_back(p);
        return at;
    }
    int test_archive(const std::string& archive) {
        JobRequest job = filled_request();
        lstrcpyn(job.archive_path, archive.c_str(), sizeof job.archive_path);
        job.names = nullptr;
        job.count = 0;
        g_state = JobState{};
        return run_archive_job('T', job);
    }
};

// Header bytes between the name and the CRC: the CRC and the next-header size stay at the header's end,
// where the header size byte says it ends.
void pad_header(Bytes& b, std::size_t at, int pad) {
    int n = b[at + at_header(HDR_NAMELEN)];
    b.insert(b.begin() + (long)(at + at_header(HDR_NAME + n)), (std::size_t)pad, (BYTE)'#');
    b[at] = (BYTE)(b[at] + pad);
    fix_header_checksum(b, at);
}

TEST_F(DamagedArchive, PaddedHeaderIsReadAlikeByListingTestingAndExtraction) {
    make_archive(ALG_DES1);
    Bytes b = read_file("D:\\ARC.KV3");
    pad_header(b, 0, 6);
    write_file("D:\\PAD.KV3", b);

    EXPECT_EQ(listing("D:\\PAD.KV3").size(), 3u);
    EXPECT_EQ(test_archive("D:\\PAD.KV3"), 0);
    EXPECT_EQ(g_state.damaged, 0);
    EXPECT_EQ(g_state.processed, 3);
    EXPECT_FALSE(g_state.errors);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];

    g_state = JobState{};
    EXPECT_EQ(extract("D:\\PAD.KV3", {"A.TXT", "B.BIN", "C.TXT"}, "E:\\OUT"), 0);
    EXPECT_FALSE(g_state.stop);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), read_file("D:\\SRC\\A.TXT"));
    EXPECT_EQ(read_file("E:\\OUT\\B.BIN"), read_file("D:\\SRC\\B.BIN"));
    EXPECT_EQ(read_file("E:\\OUT\\C.TXT"), read_file("D:\\SRC\\C.TXT"));
}

} // namespace
