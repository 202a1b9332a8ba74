#include "test_support.h"
#include "platform/testing/mounts.h"
#include "engine/archive_writer.h"
#include "engine/file_ops.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

class Writer : public EngineTest {
  protected:
    // Members of an archive file as (name, data) pairs, checking the layout on the way.
    struct Member {
        std::string name, tag;
        Bytes data;
        unsigned crc;
        Bytes header;
    };
    // Walks from header to header until the zero end marker. The offset of the next member is that
    // of the data plus the packed size, so one wrong length shows up in the checks of the
    // following member or of the end.
    std::vector<Member> members(const std::string& archive) {
        Bytes b = read_file(archive);
        std::vector<Member> out;
        std::size_t at = 0;
        while (at < b.size() && b[at] != 0) {
            int H = b[at + FILE_HDR_SIZE], N = b[at + at_header(HDR_NAMELEN)];
            // A header size equal to the fixed part plus the name means that the writer leaves no
            // extended header behind it.
            EXPECT_EQ(H, HDR_FIXED + N);
            Member m;
            m.header.assign(b.begin() + at, b.begin() + at + at_header(H));
            m.tag.assign(b.begin() + at + at_header(HDR_METHOD), b.begin() + at + at_header(HDR_METHOD + 5));
            DWORD packed = get_le(b.data() + at, (int)at_header(HDR_PACKED), 4);
            EXPECT_EQ(packed, get_le(b.data() + at, (int)at_header(HDR_ORIGINAL), 4));
            m.name.assign(b.begin() + at + at_header(HDR_NAME), b.begin() + at + at_header(HDR_NAME + N));
            m.crc = get_le(b.data() + at, (int)at_header(HDR_NAME + N), 2);
            const std::size_t data_at = at + at_header(HDR_FIXED + N);
            m.data.assign(b.begin() + data_at, b.begin() + data_at + packed);
            // The CRC is taken over the encrypted bytes as stored, so it can be checked here
            // without a password.
            EXPECT_EQ(crc16_update(0, m.data.data(), (UINT)m.data.size()), m.crc);
            out.push_back(m);
            at = data_at + packed;
        }
        // The marker must be the last byte: nothing may follow it, and it may not be missing.
        EXPECT_EQ(at + 1, b.size()) << "end marker";
        // The size check above does not end the function, so a missing marker must not lead to a
        // read past the end.
        if (at < b.size()) {
            EXPECT_EQ(b[at], 0);
        }
        return out;
    }
};

TEST_F(Writer, ThreeFilesOneEmpty) {
    write_file("D:\\SRC\\A.TXT", pattern_bytes(10));
    write_file("D:\\SRC\\B.TXT", {});
    write_file("D:\\SRC\\C\\D.TXT", pattern_bytes(20));
    EXPECT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT", "B.TXT", "C\\D.TXT"}, ALG_DES1), 0);
    EXPECT_FALSE(g_state.stop);
    auto m = members("D:\\OUT.KV3");
    // The empty file gets no member, yet it counts as processed further down.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, "A.TXT");
    // DES fills up to blocks of 8 and adds one byte: 10 bytes give 16 + 1 = 17, and 20 give 24 + 1
    // = 25.
    EXPECT_EQ(m[0].data.size(), 17u);
    EXPECT_EQ(m[1].name, "C\\D.TXT");
    EXPECT_EQ(m[1].data.size(), 25u);
    EXPECT_EQ(m[1].tag, "-DES-");
    EXPECT_EQ(g_state.processed, 3);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_TRUE(g_rec.infos.empty());
    // The finished archive is an ordinary file of the user's, not left read-only.
    unsigned attrib = 0;
    ASSERT_EQ(_dos_getfileattr("D:\\OUT.KV3", &attrib), 0u);
    EXPECT_FALSE(attrib & _A_RDONLY);
}

TEST_F(Writer, OnlyEmptyFilesGiveTheEndMarker) {
    write_file("D:\\SRC\\E.TXT", {});
    EXPECT_EQ(encrypt("D:\\OUT.KV3", {"E.TXT"}, ALG_SROTOR), 0);
    EXPECT_EQ(read_file("D:\\OUT.KV3"), Bytes{0});
}

TEST_F(Writer, TwoDesMembersOfOneAndEight) {
    write_file("D:\\SRC\\A", pattern_bytes(1));
    write_file("D:\\SRC\\B", pattern_bytes(8));
    encrypt("D:\\OUT.KV3", {"A", "B"}, ALG_DES1);
    auto m = members("D:\\OUT.KV3");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].data.size(), 9u);
    // The added byte tells how many bytes of the last block are real: 1 here, and 8 for the full
    // block of the second file, which gets no extra block.
    EXPECT_EQ(m[0].data.back(), 1);
    EXPECT_EQ(m[1].data.size(), 9u);
    EXPECT_EQ(m[1].data.back(), 8);
}

// New members come first in a merged archive and the kept old ones follow. The order therefore
// changes from one step to the next, and the indexes below depend on it.
TEST_F(Writer, MergeReplacesAndKeeps) {
    write_text("D:\\SRC\\A.TXT", "old a");
    write_text("D:\\SRC\\B.TXT", "old b");
    encrypt("D:\\OUT.KV3", {"A.TXT", "B.TXT"}, ALG_DES2);
    auto before = members("D:\\OUT.KV3");
    write_text("D:\\SRC\\A.TXT", "new a, longer");
    // The last argument asks for a merge. A.TXT is replaced under its name although the algorithm
    // differs, while B.TXT keeps its DES2 data.
    EXPECT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT"}, ALG_DES3, true), 0);
    auto after = members("D:\\OUT.KV3");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].name, "A.TXT");
    EXPECT_EQ(after[0].tag, "-DE3-");
    EXPECT_EQ(after[1].header, before[1].header); // copied byte for byte, header included
    EXPECT_EQ(after[1].data, before[1].data);
    EXPECT_TRUE(temp_files().empty());

    // A new file that cannot be opened keeps the old member.
    std::filesystem::remove(host("D:\\SRC\\A.TXT"));
    // A.TXT is named as a new file but its source is gone. Its old member may be dropped only once
    // a replacement exists, so it has to move behind the new B.TXT unchanged.
    encrypt("D:\\OUT.KV3", {"A.TXT", "B.TXT"}, ALG_DES1, true);
    auto kept = members("D:\\OUT.KV3");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "B.TXT");
    EXPECT_EQ(kept[1].name, "A.TXT");
    EXPECT_EQ(kept[1].data, after[0].data);
    ASSERT_FALSE(g_rec.infos.empty());
    EXPECT_EQ(g_rec.infos.back(), "Cannot open the file A.TXT");

    // Merge flag clear: the new members only.
    encrypt("D:\\OUT.KV3", {"B.TXT"}, ALG_DES1, false);
    auto only = members("D:\\OUT.KV3");
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].name, "B.TXT");
}

// Cancel at each phase: the old archive stays byte for byte and no temporary file remains.
class WriterCancel : public Writer, public ::testing::WithParamInterface<int> {};

// The callbacks are set after the first encrypt(), because they would otherwise act on the job
// that makes the old archive as well.
TEST_P(WriterCancel, LeavesOldArchive) {
    for (int i = 0; i < 5; i++)
        write_file("D:\\SRC\\F" + std::to_string(i), pattern_bytes(40000, i));
    write_text("D:\\SRC\\OLD1", "one");
    write_text("D:\\SRC\\OLD2", "two");
    encrypt("D:\\OUT.KV3", {"OLD1", "OLD2"}, ALG_SROTOR);
    Bytes old = read_file("D:\\OUT.KV3");
    int phase = GetParam();
    if (phase == 0) { // while the third of five files is encrypted
        g_rec.on_report = [&] {
            // With two files still waiting, the third is in work: part of the new archive exists
            // already and has to be thrown away.
            if (g_state.files_left == 2) g_state.stop = true;
        };
    } else { // while old members are merged, after all new files
        g_settings.IMR = 0;
        g_rec.on_pump = [&] {
            // The fifth file completes the new ones, so the stop falls into the copying of OLD1
            // and OLD2.
            if (g_state.processed == 5) g_state.stop = true;
        };
    }
    std::vector<std::string> names = {"F0", "F1", "F2", "F3", "F4"};
    // A cancelled job returns 1.
    EXPECT_EQ(encrypt("D:\\OUT.KV3", names, phase == 0 ? ALG_DES1 : ALG_SROTOR, true), 1);
    EXPECT_EQ(read_file("D:\\OUT.KV3"), old);
    EXPECT_TRUE(temp_files().empty());
}
INSTANTIATE_TEST_SUITE_P(Phases, WriterCancel, ::testing::Values(0, 1));

TEST_F(Writer, TemporaryFilesAreOwnerOnly) {
    write_file("D:\\SRC\\A", pattern_bytes(3000));
    std::vector<mode_t> seen;
    g_rec.on_report = [&] {
        for (mode_t m : open_temporaries()) {
            EXPECT_EQ(m & 077, 0u);
            seen.push_back(m);
        }
    };
    encrypt("D:\\OUT.KV3", {"A"}, ALG_DES1);
    EXPECT_GE(seen.size(), 1u); // the new archive (members go straight into it)
}

TEST_F(Writer, TooLargeFileIsRefused) {
    // A sparse file one byte beyond 2 GiB - 1.
    std::string big = host("D:\\SRC\\BIG");
    FILE* f = std::fopen(big.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // 0x80000000 is 2147483648, one more than a signed 32-bit size can hold. Setting the length
    // alone takes up next to no disk space.
    ASSERT_EQ(truncate(big.c_str(), 0x80000000LL), 0);
    write_text("D:\\SRC\\SMALL", "small");
    // The refusal concerns one file, so the job goes on to SMALL and still returns 0.
    EXPECT_EQ(encrypt("D:\\OUT.KV3", {"BIG", "SMALL"}, ALG_SROTOR), 0);
    ASSERT_FALSE(g_rec.infos.empty());
    EXPECT_EQ(g_rec.infos[0], "File too large for the archive format: BIG");
    auto m = members("D:\\OUT.KV3");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name, "SMALL");
}

// A file the job was asked to store and could not (gone, too large, a name too long for a member) is
// an error of the job, whether other files were stored or none: the job is not a success.
TEST_F(Writer, FileThatCouldNotBeStoredIsAnError) {
    write_text("D:\\SRC\\SMALL", "small");
    const std::string too_long(300, 'N');
    struct {
        std::vector<std::string> names;
        bool errors;
        size_t stored;
    } cases[] = {
        {{"SMALL"}, false, 1},
        {{"GONE.TXT"}, true, 0},
        {{"GONE.TXT", "SMALL"}, true, 1},
        {{too_long}, true, 0},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.names.front());
        _unlink("D:\\OUT.KV3");
        g_rec.infos.clear();
        g_state.errors = false; // as the status dialog clears it when it opens
        encrypt("D:\\OUT.KV3", k.names, ALG_SROTOR);
        EXPECT_FALSE(g_state.stop);
        EXPECT_EQ(g_state.errors, k.errors);
        EXPECT_EQ(!g_rec.infos.empty(), k.errors);
        if (k.stored) {
            EXPECT_EQ(members("D:\\OUT.KV3").size(), k.stored);
        }
    }
}

// A full target during encrypt and merge: the job stops, the old archive stays whole.
TEST_F(Writer, DiskFullKeepsOldArchive) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    std::string mnt = root + "/small";
    std::filesystem::create_directories(mnt);
    TmpfsMount small(mnt, "256k");
    if (!small.mounted()) GTEST_SKIP() << "tmpfs mount failed";
    engine->drives.add_drive('F', mnt);
    write_text("D:\\SRC\\OLD", "old member");
    g_temp_drives = TempDriveRecord{6, 6, 100000000, 100000000};
    encrypt("F:\\OUT.KV3", {"OLD"}, ALG_DES1);
    Bytes old = read_file_host(mnt + "/OUT.KV3");
    ASSERT_FALSE(old.empty());
    write_file("D:\\SRC\\HUGE", pattern_bytes(600000));
    g_rec.infos.clear();
    EXPECT_EQ(encrypt("F:\\OUT.KV3", {"HUGE"}, ALG_DES1, true), 1);
    EXPECT_EQ(read_file_host(mnt + "/OUT.KV3"), old);
    ASSERT_FALSE(g_rec.infos.empty());
    EXPECT_EQ(g_rec.infos[0], "Error writing file: F:\\OUT.KV3"); // the member goes straight into it
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(mnt))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"OUT.KV3"});
}

// The finished archive cannot be copied onto a full target drive: the old archive must still be
// there, not removed before the copy that fails.
TEST_F(Writer, FullTargetAtTheFinalCopyKeepsOldArchive) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    std::string mnt = root + "/small";
    std::filesystem::create_directories(mnt);
    TmpfsMount small(mnt, "256k");
    if (!small.mounted()) GTEST_SKIP() << "tmpfs mount failed";
    engine->drives.add_drive('F', mnt);
    write_file("D:\\SRC\\OLD", pattern_bytes(100000));
    g_temp_drives = TempDriveRecord{5, 5, 100000000, 100000000}; // temporary files on E:
    ASSERT_EQ(encrypt("F:\\OUT.KV3", {"OLD"}, ALG_DES1), 0);
    Bytes old = read_file_host(mnt + "/OUT.KV3");
    // Two leading bytes and 25 fixed ones, 3 for the name OLD, 100000 bytes plus the added one,
    // and the end marker: 100032.
    ASSERT_EQ(old.size(), 27u + 3 + 100001 + 1);
    write_file("D:\\SRC\\NEW", pattern_bytes(200000));
    g_rec.infos.clear();
    // The new archive comes to 200032 bytes and is finished without trouble on E:. Beside the old
    // one at most 162112 bytes are free on the mount, so the failure comes at the copy.
    encrypt("F:\\OUT.KV3", {"NEW"}, ALG_DES1, false);
    EXPECT_TRUE(g_state.stop);
    EXPECT_EQ(read_file_host(mnt + "/OUT.KV3"), old);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(mnt))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"OUT.KV3"});
}
