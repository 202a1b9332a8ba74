// Archives that another writer, old media or an adversary made: padded headers, damaged member data,
// sizes past the end of the file, names that cannot become files. Listing, testing and extracting
// must read them alike and never call a wrong result good.
#include "test_support.h"
#include "engine/program_records.h"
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
        set_passwords("secret", "secret", "secret"); // S-Rotor turns its key buffer as it goes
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

// The member's data CRC made right again after its data was changed, so that only the layout is wrong.
void fix_data_crc(Bytes& b, std::size_t at) {
    const std::size_t h = b[at];
    const std::size_t data = at + 2 + h;
    const DWORD packed = get_le(b.data() + at, (int)at_header(HDR_PACKED), 4);
    crc16_init_table();
    WORD crc = crc16_update(0, b.data() + data, packed);
    put_le(b.data() + at + 2, (int)h - 5, crc, 2);
    fix_header_checksum(b, at);
}

void set_packed(Bytes& b, std::size_t at, DWORD packed) {
    put_le(b.data() + at, (int)at_header(HDR_PACKED), packed, 4);
    put_le(b.data() + at, (int)at_header(HDR_ORIGINAL), packed, 4);
}

// Member data whose CRC is right but which no writer of the format makes: testing names it damaged and
// extraction refuses it with the same words, never a short or garbled file and never "CRC Error".
TEST_F(DamagedArchive, DataOfTheWrongLayoutIsDamagedForTestingAndExtraction) {
    struct Case {
        const char* what;
        Algorithm alg;
        void (*edit)(Bytes&, std::size_t member_b);
    } cases[] = {
        {"DES count byte 0", ALG_DES1,
         [](Bytes& b, std::size_t at) {
             b[at + 2 + b[at] + get_le(b.data() + at, (int)at_header(HDR_PACKED), 4) - 1] = 0;
         }},
        {"DES count byte 9", ALG_DES3,
         [](Bytes& b, std::size_t at) {
             b[at + 2 + b[at] + get_le(b.data() + at, (int)at_header(HDR_PACKED), 4) - 1] = 9;
         }},
        {"DES data not whole blocks", ALG_DES2,
         [](Bytes& b, std::size_t at) {
             const DWORD packed = get_le(b.data() + at, (int)at_header(HDR_PACKED), 4);
             b.erase(b.begin() + (long)(at + 2 + b[at] + 3));
             set_packed(b, at, packed - 1);
         }},
        {"S-Rotor length prefix beyond the data", ALG_SROTOR,
         [](Bytes& b, std::size_t at) {
             const std::size_t data = at + 2 + b[at];
             put_le(b.data(), (int)data, get_le(b.data(), (int)data, 4) + 200, 4);
         }},
        {"S-Rotor length prefix short of the data", ALG_SROTOR,
         [](Bytes& b, std::size_t at) {
             const std::size_t data = at + 2 + b[at];
             put_le(b.data(), (int)data, get_le(b.data(), (int)data, 4) - 200, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(host("E:\\OUT"));
        std::filesystem::create_directories(host("E:\\OUT"));
        g_rec = Recorder{};
        make_archive(c.alg);
        Bytes b = read_file("D:\\ARC.KV3");
        std::vector<std::size_t> at = members_of(b);
        ASSERT_EQ(at.size(), 3u);
        c.edit(b, at[1]);
        fix_data_crc(b, at[1]);
        write_file("D:\\BAD.KV3", b);

        g_rec.infos.clear();
        test_archive("D:\\BAD.KV3");
        EXPECT_EQ(g_state.damaged, 1);
        EXPECT_TRUE(g_state.errors);
        ASSERT_EQ(g_rec.infos.size(), 1u);
        EXPECT_EQ(g_rec.infos[0], "Damaged data in archiv file B.BIN");

        g_rec.infos.clear();
        g_state = JobState{};
        set_passwords("secret", "secret", "secret");
        EXPECT_EQ(extract("D:\\BAD.KV3", {"A.TXT", "B.BIN"}, "E:\\OUT"), 1);
        ASSERT_EQ(g_rec.infos.size(), 1u);
        EXPECT_EQ(g_rec.infos[0], "Damaged data in archiv file B.BIN");
        EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), read_file("D:\\SRC\\A.TXT"));
        EXPECT_FALSE(exists("E:\\OUT\\B.BIN"));
    }
}

} // namespace

namespace {

// The stored name of the member at `at` changed to one of the same length.
void rename_member(Bytes& b, std::size_t at, const std::string& name) {
    ASSERT_EQ(b[at + at_header(HDR_NAMELEN)], name.size());
    std::copy(name.begin(), name.end(), b.begin() + (long)(at + at_header(HDR_NAME)));
    fix_header_checksum(b, at);
}

TEST_F(DamagedArchive, WildcardInAStoredNamePicksOnlyThatMember) {
    write_text("D:\\SRC\\A1.TXT", "one");
    write_text("D:\\SRC\\AB.TXT", "bee");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"AB.TXT", "A1.TXT"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    rename_member(b, 2u + b[0] + get_le(b.data(), (int)at_header(HDR_PACKED), 4), "A?.TXT");
    write_file("D:\\ARC.KV3", b);
    set_passwords("secret", "secret", "secret");
    extract("D:\\ARC.KV3", {"A?.TXT"}, "E:\\OUT");
    EXPECT_FALSE(exists("E:\\OUT\\AB.TXT"));
}

TEST_F(DamagedArchive, NameEndingInASeparatorMakesNothing) {
    write_text("D:\\SRC\\DIRX", "contents");
    write_text("D:\\SRC\\B.TXT", "bee");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"DIRX", "B.TXT"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    rename_member(b, 0, "DIR\\");
    write_file("D:\\ARC.KV3", b);
    for (int cdr : {1, 0}) {
        SCOPED_TRACE(cdr);
        g_settings.CDR = cdr;
        g_rec.infos.clear();
        set_passwords("secret", "secret", "secret");
        extract("D:\\ARC.KV3", {"DIR\\", "B.TXT"}, "E:\\OUT");
        EXPECT_EQ(list_dir("E:\\OUT"), std::vector<std::string>{"B.TXT"});
        ASSERT_EQ(g_rec.infos.size(), 1u);
        EXPECT_EQ(g_rec.infos[0], "Cannot create the file DIR\\");
        EXPECT_TRUE(g_state.errors);
        std::filesystem::remove(host("E:\\OUT\\B.TXT"));
    }
}

} // namespace

namespace {

class GrowingFile : public EngineTest, public ::testing::WithParamInterface<Algorithm> {};

// The member holds the file as long as it was when its encryption began, however it grows meanwhile.
TEST_P(GrowingFile, IsStoredAtTheLengthItHadWhenItsEncryptionBegan) {
    std::filesystem::create_directories(host("E:\\OUT"));
    const Bytes original = pattern_bytes(300000, 5);
    write_file("D:\\SRC\\GROW.BIN", original);
    const std::string path = host("D:\\SRC\\GROW.BIN");
    bool grown = false;
    g_rec.on_report = [&] {
        if (grown) return;
        grown = true;
        FILE* f = std::fopen(path.c_str(), "ab");
        const Bytes more = pattern_bytes(200000, 6);
        std::fwrite(more.data(), 1, more.size(), f);
        std::fclose(f);
    };
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"GROW.BIN"}, GetParam()), 0);
    ASSERT_TRUE(grown);
    g_rec.on_report = nullptr;
    set_passwords("secret", "secret", "secret");
    EXPECT_EQ(extract("D:\\ARC.KV3", {"GROW.BIN"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\GROW.BIN"), original);
}

INSTANTIATE_TEST_SUITE_P(Every, GrowingFile, ::testing::Values(ALG_SROTOR, ALG_DES1, ALG_DES2, ALG_DES3));

} // namespace

namespace {

class CutArchive : public EngineTest {};

// An archive cut short inside a member is listed as far as it goes, and the listing says it is cut.
TEST_F(CutArchive, ListingSaysTheArchiveIsCutShort) {
    write_text("D:\\SRC\\A.TXT", "plain text of a");
    write_file("D:\\SRC\\B.BIN", pattern_bytes(3000, 7));
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "B.BIN"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    const Bytes whole = b;
    b.resize(b.size() - 1000);
    write_file("D:\\CUT.KV3", b);

    g_state = JobState{};
    EXPECT_EQ(listing("D:\\CUT.KV3").size(), 2u);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Error reading file D:\\CUT.KV3");
    EXPECT_TRUE(g_state.errors);

    g_rec.infos.clear(); // the whole archive, and one without its end marker, list without a word
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}}) {
        g_state = JobState{};
        write_file("D:\\WHOLE.KV3", Bytes(whole.begin(), whole.end() - (long)cut));
        EXPECT_EQ(listing("D:\\WHOLE.KV3").size(), 2u);
        EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
        EXPECT_FALSE(g_state.errors);
    }
}

} // namespace
