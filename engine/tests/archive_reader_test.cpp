/*
 * Builds small archives on simulated DOS drives with the encrypt helper, often damages or rewrites
 * their bytes, then runs the reader over them by listing, extraction or test mode. A test usually
 * fills D:\SRC, writes D:\ARC.KV3, extracts to E:\OUT and compares the results with the sources.
 * The outcome is read from the helper's return value and from shared globals: g_rec collects
 * messages and questions, g_state holds the stop and error flags, and g_settings steers
 * overwriting and directories. These globals carry over from one job to the next within a test, so
 * loops reset them before each new job.
 */
#include "test_support.h"
#include "engine/archive_reader.h"
#include "engine/file_ops.h"
#include "engine/progress.h"
#include "win/user.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/timelib.h"
#include "engine/program_records.h"
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

class Reader : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(host("E:\\OUT"));
    }
    // The lengths of these names matter to the tests that compute byte offsets: 10 characters for
    // DOCS\A.TXT and 5 each for the other two. A failed ASSERT here leaves only this helper, not
    // the test that called it, and requires the function to return void.
    void make_archive(Algorithm alg = ALG_DES3) {
        write_text("D:\\SRC\\DOCS\\A.TXT", "plain text of a");
        write_text("D:\\SRC\\B.TXT", "bee");
        write_text("D:\\SRC\\C.TXT", "sea sea sea");
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {"DOCS\\A.TXT", "B.TXT", "C.TXT"}, alg), 0);
        set_passwords("secret", "secret", "secret"); // the password dialog fills the buffers again
    }
};

TEST_F(Reader, ListsThreeMembersInOrder) {
    make_archive();
    auto lines = listing("D:\\ARC.KV3");
    ASSERT_EQ(lines.size(), 3u);
    // A listing line has its columns before the first tab and the full stored name, directory
    // included, behind it.
    EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1), "DOCS\\A.TXT");
    EXPECT_EQ(lines[1].substr(lines[1].find('\t') + 1), "B.TXT");
    // The name column is filled with blanks to 36 characters, here 5 for the name and 31 blanks.
    EXPECT_EQ(lines[2].substr(0, 36), "C.TXT                               ");
    EXPECT_NE(lines[2].find("-DE3-"), std::string::npos);
}

TEST_F(Reader, ListingStopsAtBadHeader) {
    make_archive();
    Bytes b = read_file("D:\\ARC.KV3");
    // A checksum that no longer matches the header makes the first member unreadable, so the
    // listing ends before it has produced a line.
    b[FILE_HDR_CHECKSUM]++;
    write_file("D:\\BAD.KV3", b);
    EXPECT_TRUE(listing("D:\\BAD.KV3").empty());
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Invalid file header: D:\\BAD.KV3 !");
    EXPECT_TRUE(g_state.errors); // the listing is not the whole archive
}

class ReaderEveryAlgorithm : public Reader, public ::testing::WithParamInterface<Algorithm> {};

TEST_P(ReaderEveryAlgorithm, ExtractWithAndWithoutDirectories) {
    make_archive(GetParam());
    set_mtime("D:\\SRC\\DOCS\\A.TXT", 0); // unchanged archive; date comes from the member
    // CDR clear: the bare name.
    g_settings.CDR = 0;
    // The member is still chosen by its full stored name; CDR changes only where the output goes.
    EXPECT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), read_file("D:\\SRC\\DOCS\\A.TXT"));
    EXPECT_FALSE(exists("E:\\OUT\\DOCS"));
    // CDR set: the directories below the output directory.
    g_settings.CDR = 1;
    set_passwords("secret", "secret", "secret");
    EXPECT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT", "C.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\DOCS\\A.TXT"), read_file("D:\\SRC\\DOCS\\A.TXT"));
    if (GetParam() != ALG_SROTOR) { // S-Rotor: C.TXT decrypts only along the whole chain
        EXPECT_EQ(read_file("E:\\OUT\\C.TXT"), read_file("D:\\SRC\\C.TXT"));
    }
    EXPECT_FALSE(exists("E:\\OUT\\B.TXT"));
    EXPECT_TRUE(temp_files().empty());
    // The streamed text is evaluated only when the check fails, that is when infos has an entry,
    // so infos[0] does not index an empty list.
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    // extract is given no algorithm, so after the job the current one must agree with the method
    // the archive was made with.
    EXPECT_EQ(current_algorithm(), GetParam());
}
INSTANTIATE_TEST_SUITE_P(All, ReaderEveryAlgorithm,
                         ::testing::Values(ALG_SROTOR, ALG_DES1, ALG_DES2, ALG_DES3));

TEST_F(Reader, SRotorChainDecryptsInOneJob) {
    make_archive(ALG_SROTOR);
    EXPECT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT", "B.TXT", "C.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\DOCS\\A.TXT"), read_file("D:\\SRC\\DOCS\\A.TXT"));
    EXPECT_EQ(read_file("E:\\OUT\\B.TXT"), read_file("D:\\SRC\\B.TXT"));
    EXPECT_EQ(read_file("E:\\OUT\\C.TXT"), read_file("D:\\SRC\\C.TXT"));
    // The second member alone, from the password: the first one passed over still turns the key.
    set_passwords("secret", "secret", "secret");
    EXPECT_EQ(extract("D:\\ARC.KV3", {"B.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\B.TXT"), read_file("D:\\SRC\\B.TXT"));
}

TEST_F(Reader, OverwriteQuestionWithAll) {
    make_archive(ALG_DES1);
    // With PBO set, an existing output file raises a question; with 0, as in the next test, none
    // is asked.
    g_settings.PBO = 1;
    write_text("E:\\OUT\\DOCS\\A.TXT", "x");
    write_text("E:\\OUT\\B.TXT", "x");
    write_text("E:\\OUT\\C.TXT", "x");
    g_rec.question_answers = {1, 2}; // No for the first, All for the second
    EXPECT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT", "B.TXT", "C.TXT"}, "E:\\OUT"), 0);
    // Three files are in the way but only two questions come: the answer All for B.TXT also covers
    // C.TXT, while the No given for A.TXT holds for that file alone and leaves its single x in
    // place.
    ASSERT_EQ(g_rec.questions.size(), 2u);
    EXPECT_EQ(g_rec.questions[0], "The named file DOCS\\A.TXT already exist !  Overwrite ?");
    EXPECT_EQ(read_file("E:\\OUT\\DOCS\\A.TXT"), Bytes{'x'});
    EXPECT_EQ(read_file("E:\\OUT\\B.TXT"), read_file("D:\\SRC\\B.TXT"));
    EXPECT_EQ(read_file("E:\\OUT\\C.TXT"), read_file("D:\\SRC\\C.TXT"));
}

TEST_F(Reader, NeverOverwritesTheArchiveItReads) {
    write_text("D:\\SRC\\ARC.KV3", "a member named like the archive");
    // Source and archive share one path, so the finished archive takes the place of the source
    // file. The bytes to compare with must therefore be read after this call.
    ASSERT_EQ(encrypt("D:\\SRC\\ARC.KV3", {"ARC.KV3"}, ALG_DES1), 0);
    Bytes arc = read_file("D:\\SRC\\ARC.KV3");
    g_settings.PBO = 0;
    // The output path of this member is the open archive itself. The reader has to notice this
    // without the help of a question, as PBO is 0, and it skips the member without failing the
    // job, hence the result 0.
    EXPECT_EQ(extract("D:\\SRC\\ARC.KV3", {"ARC.KV3"}, "D:\\SRC"), 0);
    EXPECT_EQ(read_file("D:\\SRC\\ARC.KV3"), arc);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "The input file cannot copied onto itself and will be skipped !");
}

TEST_F(Reader, CrcMismatchStopsAndWritesNothing) {
    make_archive(ALG_DES1);
    Bytes b = read_file("D:\\ARC.KV3");
    // The data of the first member starts behind 27 fixed header bytes and the 10 characters of
    // DOCS\A.TXT, at offset 37. Byte 40 is changed below, which leaves the header checksum valid
    // and breaks only the CRC over the stored data.
    std::size_t data0 = 27 + 10;
    b[data0 + 3] ^= 0x10;
    write_file("D:\\ARC.KV3", b);
    // In extraction a CRC error ends the whole job with 1, so the intact B.TXT behind the damaged
    // member is not written either. Test mode differs: there it counts the damage and goes on.
    EXPECT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT", "B.TXT"}, "E:\\OUT"), 1);
    EXPECT_TRUE(g_state.stop);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "CRC Error in archiv file DOCS\\A.TXT");
    // Neither the stored bytes under the plain name nor a partial file: the member's directory at most.
    EXPECT_FALSE(exists("E:\\OUT\\DOCS\\A.TXT"));
    EXPECT_FALSE(exists("E:\\OUT\\B.TXT"));
    EXPECT_TRUE(temp_files().empty());
}

// Members read in one piece (small) and streamed out of the archive (large), each algorithm: intact
// they decrypt to the plain bytes, with the next member behind them; one changed bit anywhere in the
// stored bytes (first, middle, last) is a CRC error and leaves no output.
TEST_F(Reader, SmallAndLargeMembersAreCheckedAndDecryptedAlike) {
    // 65530 is just below 64 KiB as a plain size, but its stored form goes beyond it: 65537 bytes
    // with DES and 65540 with S-Rotor.
    for (std::size_t n : {std::size_t(20), std::size_t(65530), std::size_t(200000)})
        for (Algorithm alg : {ALG_SROTOR, ALG_DES1, ALG_DES3}) {
            SCOPED_TRACE(std::to_string(n) + " bytes, algorithm " + std::to_string(alg));
            const Bytes plain = pattern_bytes(n, (unsigned)(n + alg));
            write_file("D:\\SRC\\M.BIN", plain);
            write_text("D:\\SRC\\Z.TXT", "behind it");
            ASSERT_EQ(encrypt("D:\\ARC.KV3", {"M.BIN", "Z.TXT"}, alg), 0);
            const Bytes good = read_file("D:\\ARC.KV3");
            g_rec.infos.clear();
            ASSERT_EQ(extract("D:\\ARC.KV3", {"M.BIN", "Z.TXT"}, "E:\\OUT"), 0);
            EXPECT_TRUE(g_rec.infos.empty());
            EXPECT_TRUE(read_file("E:\\OUT\\M.BIN") == plain);
            EXPECT_EQ(read_file("E:\\OUT\\Z.TXT"), Bytes({'b', 'e', 'h', 'i', 'n', 'd', ' ', 'i', 't'}));
            // Stored sizes by method: S-Rotor puts 4 bytes in addition to data rounded up to
            // blocks of 128, DES rounds up to blocks of 8 and adds one byte. For 20 plain bytes
            // this gives 132 and 25. The name M.BIN has 5 characters, so the data starts at 32.
            const std::size_t data0 = 27 + 5, packed = alg == ALG_SROTOR ? 4 + (n + 127) / 128 * 128 : (n + 7) / 8 * 8 + 1;
            // The last position is the second to last stored byte. With DES this is the end of the
            // final block, as the byte behind it holds how many bytes of that block are used. For
            // 20 bytes with DES the offsets are 32, 44 and 55.
            for (std::size_t at : {data0, data0 + packed / 2, data0 + packed - 2}) {
                // Each round starts from the intact archive, so exactly one bit is wrong at a
                // time.
                Bytes bad = good;
                bad[at] ^= 0x04;
                write_file("D:\\ARC.KV3", bad);
                // The good extraction has left M.BIN here; without emptying the directory the
                // check that no output exists would find that older file.
                std::filesystem::remove_all(host("E:\\OUT"));
                std::filesystem::create_directories(host("E:\\OUT"));
                g_rec.infos.clear();
                // The job before may have ended on an error with this flag set, so it is cleared
                // by hand.
                g_state.stop = false;
                EXPECT_EQ(extract("D:\\ARC.KV3", {"M.BIN", "Z.TXT"}, "E:\\OUT"), 1) << at;
                ASSERT_EQ(g_rec.infos.size(), 1u) << at;
                EXPECT_EQ(g_rec.infos[0], "CRC Error in archiv file M.BIN") << at;
                EXPECT_FALSE(exists("E:\\OUT\\M.BIN")) << at;
                EXPECT_TRUE(temp_files().empty()) << at;
            }
            std::filesystem::remove_all(host("E:\\OUT"));
            std::filesystem::create_directories(host("E:\\OUT"));
            g_state.stop = false;
        }
}

TEST_F(Reader, DateAndTimeFromTheMember) {
    write_text("D:\\SRC\\A.TXT", "dated");
    struct tm t = {};
    t.tm_year = 94;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = 31;
    long stamp = kv_mktime(&t);
    encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1);
    // Put the wanted time stamp into the member (and fix the checksum).
    Bytes b = read_file("D:\\ARC.KV3");
    // The header checksum covers this field, so it must be recomputed afterwards. The member's CRC
    // covers only the stored data and stays right.
    put_le(b.data(), (int)at_header(HDR_TIME), (DWORD)stamp, 4);
    fix_header_checksum(b);
    write_file("D:\\ARC.KV3", b);
    extract("D:\\ARC.KV3", {"A.TXT"}, "E:\\OUT");
    HFILE h = _lopen("E:\\OUT\\A.TXT", OF_READ);
    unsigned date = 0, time = 0;
    _dos_getftime(h, &date, &time);
    _lclose(h);
    // A DOS date packs the years since 1980, the month from 1 and the day: 14 * 512 + 3 * 32 + 15
    // = 7279. tm_mon counts from 0, so the 2 set above is month 3.
    EXPECT_EQ(date, (unsigned)((94 - 80) * 512 + 3 * 32 + 15));
    // DOS time keeps seconds in steps of two, so 31 seconds become 15 units: 20480 + 640 + 15 =
    // 21135.
    EXPECT_EQ(time, (unsigned)(10 * 2048 + 20 * 32 + 30 / 2));

    // Before 1980: the earliest DOS time.
    put_le(b.data(), (int)at_header(HDR_TIME), (DWORD)(std::int32_t)-86400 * 400, 4);
    fix_header_checksum(b);
    write_file("D:\\ARC.KV3", b);
    extract("D:\\ARC.KV3", {"A.TXT"}, "E:\\OUT");
    h = _lopen("E:\\OUT\\A.TXT", OF_READ);
    _dos_getftime(h, &date, &time);
    _lclose(h);
    // 1 January 1980 is 0 * 512 + 32 + 1 = 33, since month and day count from 1 even in the first
    // year.
    EXPECT_EQ(date, (unsigned)(0 * 512 + 1 * 32 + 1));
    EXPECT_EQ(time, 0u);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), read_file("D:\\SRC\\A.TXT"));
}

TEST_F(Reader, StopsReadingAfterTheLastChosenMember) {
    for (int i = 0; i < 5; i++)
        write_text("D:\\SRC\\M" + std::to_string(i), "member " + std::to_string(i));
    encrypt("D:\\ARC.KV3", {"M0", "M1", "M2", "M3", "M4"}, ALG_DES1);
    Bytes b = read_file("D:\\ARC.KV3");
    // Damage the third header: a reader that went on would report it.
    std::size_t at = 0;
    // Two steps pass over M0 and M1 and leave the offset at the header of M2.
    for (int i = 0; i < 2; i++)
        at += member_length(b, at);
    b[at + 1]++;
    write_file("D:\\ARC.KV3", b);
    EXPECT_EQ(extract("D:\\ARC.KV3", {"M0", "M1"}, "E:\\OUT"), 0);
    EXPECT_TRUE(g_rec.infos.empty());
    EXPECT_TRUE(exists("E:\\OUT\\M1"));
}

// Crafted names that would lead out of the output directory are skipped, the job goes on.
TEST_F(Reader, PathTraversalNamesAreSkipped) {
    // The names climb with "..", directly or from inside a directory, start at the root, or carry
    // a drive letter. Both kinds of slash occur, because the host treats / as a separator too.
    const char* bad[] = {"..\\EVIL.TXT", "DOCS\\..\\..\\EVIL.TXT", "\\EVIL.TXT",       "/EVIL.TXT",
                         "D:EVIL.TXT",   "E:\\EVIL.TXT",           "A/../../EVIL.TXT", ".."};
    write_text("D:\\SRC\\GOOD.TXT", "good");
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        // A fresh recorder for each name lets the check at the end of the loop demand exactly one
        // message.
        g_rec = Recorder{};
        set_passwords("secret", "secret", "secret");
        write_text("D:\\SRC\\X.TXT", "evil");
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {"X.TXT", "GOOD.TXT"}, ALG_DES1), 0);
        // Rename the first member to the crafted name, keeping the header consistent.
        Bytes b = read_file("D:\\ARC.KV3");
        int n0 = b[at_header(HDR_NAMELEN)];
        // The first member runs from its size byte to the end of its packed data. For X.TXT with
        // the 4 bytes "evil" that is 27 + 5 header bytes and 9 stored bytes, 41 in all.
        Bytes first(b.begin(), b.begin() + at_header(HDR_FIXED + n0) + get_le(b.data(), (int)at_header(HDR_PACKED), 4));
        Bytes rest(b.begin() + first.size(), b.end());
        std::string nm = name;
        Bytes hdr = first;
        // The header is cut just before the name. The new name follows, then the fields that stood
        // behind the old name, whose position depends on the name's length.
        hdr.resize(at_header(HDR_NAME));
        hdr.insert(hdr.end(), nm.begin(), nm.end());
        hdr.insert(hdr.end(), first.begin() + at_header(HDR_NAME + n0), first.begin() + at_header(HDR_FIXED + n0));
        // The size byte leaves out the two bytes in front of the header proper and must agree with
        // the name length. For the 19 characters of DOCS\..\..\EVIL.TXT it becomes 25 + 19 = 44.
        hdr[FILE_HDR_SIZE] = (BYTE)(HDR_FIXED + nm.size());
        hdr[at_header(HDR_NAMELEN)] = (BYTE)nm.size();
        // This comes after the size, name length and name are final, since a later change to any
        // of them would make the checksum wrong and the reader would reject the header instead of
        // the name.
        fix_header_checksum(hdr);
        Bytes crafted = hdr;
        crafted.insert(crafted.end(), first.begin() + at_header(HDR_FIXED + n0), first.end());
        crafted.insert(crafted.end(), rest.begin(), rest.end());
        write_file("D:\\ARC.KV3", crafted);

        // The output directory lies two levels below E:\OUT, so a name that climbs lands at a
        // place the checks can look at. From here ..\EVIL.TXT and DOCS\..\..\EVIL.TXT both lead to
        // E:\OUT\IN\EVIL.TXT.
        std::filesystem::create_directories(host("E:\\OUT\\IN\\DEEP"));
        g_settings.CDR = 1;
        g_settings.PBO = 0;
        EXPECT_EQ(extract("D:\\ARC.KV3", {name, "GOOD.TXT"}, "E:\\OUT\\IN\\DEEP"), 0);
        EXPECT_FALSE(exists("E:\\OUT\\IN\\EVIL.TXT"));
        EXPECT_FALSE(exists("E:\\OUT\\EVIL.TXT"));
        EXPECT_FALSE(exists("E:\\EVIL.TXT"));
        EXPECT_FALSE(exists("D:\\EVIL.TXT"));
        EXPECT_FALSE(std::filesystem::exists("/EVIL.TXT"));
        EXPECT_EQ(read_file("E:\\OUT\\IN\\DEEP\\GOOD.TXT"), read_file("D:\\SRC\\GOOD.TXT"));
        ASSERT_EQ(g_rec.infos.size(), 1u);
        EXPECT_EQ(g_rec.infos[0], std::string("Cannot create the file ") + name);
    }
}

TEST_F(Reader, UnknownMethodCreatesNoOutput) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\B.TXT", "bbb");
    encrypt("D:\\ARC.KV3", {"A.TXT", "B.TXT"}, ALG_DES1);
    Bytes b = read_file("D:\\ARC.KV3");
    // Only the five-character method tag changes. The sizes stay readable, so the reader can step
    // over this member and still find B.TXT behind it.
    std::memcpy(b.data() + at_header(HDR_METHOD), "-lh0-", 5);
    fix_header_checksum(b);
    write_file("D:\\ARC.KV3", b);
    // An unknown method costs one member and sets the error flag but does not stop the job, so the
    // result is 0.
    EXPECT_EQ(extract("D:\\ARC.KV3", {"A.TXT", "B.TXT"}, "E:\\OUT"), 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Unkonwn archiv format: A.TXT !");
    EXPECT_TRUE(g_state.errors);
    EXPECT_FALSE(exists("E:\\OUT\\A.TXT"));
    EXPECT_EQ(read_file("E:\\OUT\\B.TXT"), read_file("D:\\SRC\\B.TXT"));
}

TEST_F(Reader, WorkFilesAreOwnerOnly) {
    write_file("D:\\SRC\\A", pattern_bytes(20000));
    encrypt("D:\\ARC.KV3", {"A"}, ALG_DES3);
    // Counts sightings over all progress reports. Without the lower bound checked below, a run in
    // which the hook met no temporary file would pass with nothing tested.
    int seen = 0;
    g_rec.on_report = [&] {
        for (mode_t m : open_temporaries()) {
            // Octal 077 masks the permissions of group and others, none of which may be set.
            EXPECT_EQ(m & 077, 0u);
            seen++;
        }
    };
    extract("D:\\ARC.KV3", {"A"}, "E:\\OUT");
    EXPECT_GE(seen, 2); // the work file and the output being written
    EXPECT_EQ(read_file("E:\\OUT\\A"), read_file("D:\\SRC\\A"));
    EXPECT_TRUE(temp_files().empty());
}

// Test mode: every member's CRC is checked, nothing is written and no key is needed.
TEST_F(Reader, TestModeTable) {
    using Edit = void (*)(Bytes&, const std::vector<std::size_t>&);
    // One edit of a good archive and the state expected after testing it. A wrong data byte is
    // counted and the job goes on to the end with result 0; data that cannot be read to its end
    // stops the job with result 1. The edits capture nothing, so they convert to plain function
    // pointers and get the member offsets as an argument.
    struct Case {
        const char* what;
        Edit edit;
        int result;
        std::vector<std::string> infos;
        LONG damaged;
        bool stop;
        // The member at which the job breaks off is counted too: 3 when the third is cut short, 1
        // when the first has the overlong extended header.
        LONG tested = 3;
    } cases[] = {
        {"good archive", [](Bytes&, const std::vector<std::size_t>&) {}, 0, {}, 0, false},
        {"one bad member among good ones",
         [](Bytes& b, const std::vector<std::size_t>& at) { b[at[1] + at_header(HDR_FIXED + 5) + 2] ^= 0x01; },
         0,
         {"CRC Error in archiv file B.TXT"},
         1,
         false},
        {"truncated data",
         [](Bytes& b, const std::vector<std::size_t>& at) { b.resize(at[2] + at_header(HDR_FIXED + 5) + 4); },
         1,
         {"Error reading file D:\\ARC.KV3"},
         0,
         true},
        {"extended header before the data",
         [](Bytes& b, const std::vector<std::size_t>& at) {
             // Seven bytes: type, four bytes, next size 0; the CRC covers the data behind them only.
             std::size_t h = at[0];
             int n = b[h + at_header(HDR_NAMELEN)];
             Bytes ext = {0x40, 1, 2, 3, 4, 0, 0};
             b.insert(b.begin() + (long)(h + at_header(HDR_FIXED + n)), ext.begin(), ext.end());
             // Announces the extended header: this two-byte field at the end of the member header
             // gives the size of the next one, and the 0, 0 that ends the inserted bytes closes
             // the chain.
             put_le(b.data() + h + at_header(0), HDR_NAME + n + 3, 7, 2);
             // The packed size includes extended headers, so it grows from 17 to 24 here. Left at
             // 17, the next member would be looked for 7 bytes too early.
             DWORD packed = get_le(b.data() + h + at_header(0), HDR_PACKED, 4) + 7;
             put_le(b.data() + h + at_header(0), HDR_PACKED, packed, 4);
             put_le(b.data() + h + at_header(0), HDR_ORIGINAL, packed, 4);
             fix_header_checksum(b, h);
         },
         0,
         {},
         0,
         false},
        {"extended header longer than the member",
         [](Bytes& b, const std::vector<std::size_t>& at) {
             std::size_t h = at[0];
             int n = b[h + at_header(HDR_NAMELEN)];
             // 0x7000 is 28672 bytes, far more than the 17 packed bytes of this member.
             put_le(b.data() + h + at_header(0), HDR_NAME + n + 3, 0x7000, 2);
             fix_header_checksum(b, h);
         },
         1,
         {"Error reading file D:\\ARC.KV3"},
         0,
         true,
         1},
    };
    make_archive(ALG_DES1);
    const Bytes original = read_file("D:\\ARC.KV3");
    std::vector<std::size_t> at;
    // A zero in place of a header's size byte is the end marker, which ends the walk without
    // relying on the file length.
    for (std::size_t p = 0; original[p] != 0; p += member_length(original, p))
        at.push_back(p);
    ASSERT_EQ(at.size(), 3u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = original;
        c.edit(b, at);
        write_file("D:\\ARC.KV3", b);
        // Taken after the edited archive is in place and before the job, so any difference later
        // comes from the job itself.
        std::vector<std::string> before_d = list_dir("D:\\"), before_e = list_dir("E:\\OUT");
        g_rec = Recorder{};
        next_job();
        set_passwords("", "", ""); // no key
        g_job.total = (LONG)b.size();
        lstrcpyn(g_job.archive_path, "D:\\ARC.KV3", sizeof g_job.archive_path);
        EXPECT_EQ(run_archive_job('T', filled_request()), c.result);
        const std::vector<std::string>& shown = g_rec.files;
        EXPECT_EQ(g_rec.infos, c.infos);
        EXPECT_EQ(g_state.damaged, c.damaged);
        // A job that stops on a read error shows it through stop and its result; errors here
        // follows only the count of damaged members.
        EXPECT_EQ(g_state.errors, c.damaged > 0);
        EXPECT_EQ(g_state.stop, c.stop);
        EXPECT_EQ(g_state.processed, c.tested);
        if (!c.stop) {
            EXPECT_EQ(shown, (std::vector<std::string>{"DOCS\\A.TXT", "B.TXT", "C.TXT"}));
            LONG packed = 0;
            // Sums over the edited bytes, since the progress count includes the extended header:
            // 17 + 9 + 17 = 43 for the good archive, 50 with the 7 bytes added.
            for (std::size_t p = 0; b[p] != 0; p += member_length(b, p))
                packed += (LONG)get_le(b.data() + p, (int)at_header(HDR_PACKED), 4);
            EXPECT_EQ(g_state.done, packed);
        }
        EXPECT_EQ(read_file("D:\\ARC.KV3"), b);
        EXPECT_EQ(list_dir("D:\\"), before_d);
        EXPECT_EQ(list_dir("E:\\OUT"), before_e);
        EXPECT_TRUE(temp_files().empty());
    }
}

// A DES I archive with an S-Rotor member merged in later: in one extraction the S-Rotor member turns
// only its own copy of the 8-character key, and the DES I member behind it gets the key as typed.
TEST_F(Reader, DesIMemberBehindAnSRotorMemberGetsTheKeyAsTyped) {
    write_text("D:\\SRC\\OLD.TXT", "the des i member, encrypted first");
    write_text("D:\\SRC\\NEW.TXT", "the s-rotor member, merged in later and stored in front");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"OLD.TXT"}, ALG_DES1), 0);
    set_passwords("secret", "secret", "secret");
    // The last argument asks for a merge, which puts the new member in front of the kept one.
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"NEW.TXT"}, ALG_SROTOR, true), 0);
    set_passwords("secret", "secret", "secret");
    auto lines = listing("D:\\ARC.KV3");
    ASSERT_EQ(lines.size(), 2u);
    // The order is a condition of the test: only with the S-Rotor member first could its turned
    // key reach the DES member behind it.
    ASSERT_NE(lines[0].find("-SRT-"), std::string::npos);
    ASSERT_NE(lines[1].find("-DES-"), std::string::npos);
    EXPECT_EQ(extract("D:\\ARC.KV3", {"NEW.TXT", "OLD.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\NEW.TXT"), read_file("D:\\SRC\\NEW.TXT"));
    EXPECT_EQ(read_file("E:\\OUT\\OLD.TXT"), read_file("D:\\SRC\\OLD.TXT"));
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
}

// The first member of an archive file under another stored name, its header kept consistent.
static Bytes first_member_renamed(const Bytes& b, const std::string& nm) {
    int n0 = b[at_header(HDR_NAMELEN)];
    std::size_t first_end = member_length(b, 0);
    Bytes hdr(b.begin(), b.begin() + (long)at_header(HDR_NAME));
    hdr.insert(hdr.end(), nm.begin(), nm.end());
    hdr.insert(hdr.end(), b.begin() + (long)at_header(HDR_NAME + n0), b.begin() + (long)first_end);
    hdr[FILE_HDR_SIZE] = (BYTE)(HDR_FIXED + nm.size());
    hdr[at_header(HDR_NAMELEN)] = (BYTE)nm.size();
    fix_header_checksum(hdr);
    hdr.insert(hdr.end(), b.begin() + (long)first_end, b.end());
    return hdr;
}

// Names from a hostile archive: listed with their control characters escaped, never made on the host.
TEST_F(Reader, NamesDosCannotSpellAreListedEscapedAndNotCreated) {
    // Control characters are shown as short escapes where C has one, such as \t, otherwise as
    // three octal digits, so 0x7f becomes \177. A directory's backslash is not doubled. The last
    // four names are shown unchanged and still must not be created. One literal is split before
    // its E, which would otherwise be read as part of the hex escape.
    struct Case {
        const char* what;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"clear screen", "\x1b[2J\x1b[HX.TXT", "\\033[2J\\033[HX.TXT"},
        {"window title", "T\x1b]0;owned\x07.TXT", "T\\033]0;owned\\a.TXT"},
        {"forged line", "A.TXT\n3 members, every CRC correct", "A.TXT\\n3 members, every CRC correct"},
        {"tab before the name column", "A\tB.TXT", "A\\tB.TXT"},
        {"delete and low bytes", "D\x7f\x01\x1f", "D\\177\\001\\037"},
        {"in a directory", "DOCS\\\x1b" "E", "DOCS\\\\033E"},
        {"star", "STAR*.TXT", "STAR*.TXT"},
        {"question mark", "Q?.TXT", "Q?.TXT"},
        {"angle brackets and bar", "A<B>C|D", "A<B>C|D"},
        {"quote", "Q\"", "Q\""},
    };
    write_text("D:\\SRC\\GOOD.TXT", "good");
    write_text("D:\\SRC\\X.TXT", "evil");
    g_settings.CDR = 1;
    g_settings.PBO = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_rec = Recorder{};
        set_passwords("secret", "secret", "secret");
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {"X.TXT", "GOOD.TXT"}, ALG_DES1), 0);
        write_file("D:\\ARC.KV3", first_member_renamed(read_file("D:\\ARC.KV3"), c.stored));

        auto lines = listing("D:\\ARC.KV3");
        ASSERT_EQ(lines.size(), 2u);
        // Joins the columns and the name without the tab between them, so a control character
        // found here must come from the stored name.
        for (char ch : lines[0].substr(0, lines[0].find('\t')) + lines[0].substr(lines[0].find('\t') + 1))
            EXPECT_FALSE((unsigned char)ch < 0x20 || ch == 0x7f) << lines[0];
        EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1), std::string(c.shown));

        // Picked by the name its line shows (as the decrypt list and kv3 pick them): named and skipped.
        std::filesystem::remove_all(host("E:\\OUT"));
        std::filesystem::create_directories(host("E:\\OUT"));
        g_rec.infos.clear();
        // Replacing g_rec does not touch this flag, and a value left from the round before would
        // satisfy the check below.
        g_state.errors = false;
        extract("D:\\ARC.KV3", {c.shown, "GOOD.TXT"}, "E:\\OUT");
        EXPECT_TRUE(g_state.errors);
        ASSERT_EQ(g_rec.infos.size(), 1u);
        EXPECT_EQ(g_rec.infos[0], std::string("Cannot create the file ") + c.shown);
        std::vector<std::string> made;
        // Walks all levels and also lists directories, so for the name inside DOCS it proves that
        // not even the directory was made.
        for (auto& e : std::filesystem::recursive_directory_iterator(host("E:\\OUT")))
            made.push_back(e.path().lexically_relative(host("E:\\OUT")).string());
        EXPECT_EQ(made, std::vector<std::string>{"GOOD.TXT"});
        EXPECT_EQ(read_file("E:\\OUT\\GOOD.TXT"), read_file("D:\\SRC\\GOOD.TXT"));
        EXPECT_TRUE(temp_files().empty());
    }
}
