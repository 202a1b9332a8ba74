/*
 * Checks the pieces an archive job is built from, then whole jobs. The table tests call the drive
 * choice and the name matching directly, and the compiled pattern set is held against a plain loop
 * over the same patterns. The job tests put files on the drives, set shared state such as g_job or
 * g_temp_drives before the run, and then start a listing, an encryption or an extraction. A
 * refused job can still return 0, so its outcome is read from the messages in g_rec and from the
 * files on disk.
 */
#include "test_support.h"
#include "engine/job.h"
#include "engine/member_names.h"
#include "engine/temp_files.h"
#include "platform/testing/memory_search.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The result is an index into the record's two drives, or -1 for none. With 1000 needed, 1001 free
// on a drive without the archive is enough and 1000 is not. The drive that holds the archive needs
// more than twice the total: 2001 passes, 2000 falls through to the second drive.
TEST(ChooseTempDrive, Table) {
    struct {
        LONG total, f1, f2;
        const char* archive;
        int expect;
    } cases[] = {
        {1000, 1500, 1001, "D:\\A.KV3", 1},  {1000, 1500, 1000, "D:\\A.KV3", -1},
        {1000, 1500, 0, "E:\\A.KV3", 0},     {1000, 1500, 0, "e:\\a.kv3", 0},
        {1000, 2001, 0, "d:\\A.KV3", 0},     {1000, 2000, 5000, "D:\\A.KV3", 1},
        {1000, 999, 99999, "E:\\A.KV3", -1}, {0, 0, 0, "D:\\A.KV3", -1},
    };
    for (auto c : cases) {
        // Drives 4 and 5 are D: and E:, so the letter in the archive path, in either case, decides
        // which of them has to meet the doubled limit.
        TempDriveRecord r{4, 5, c.f1, c.f2};
        EXPECT_EQ(choose_temp_drive(c.total, c.archive, &r), c.expect)
            << c.total << " " << c.f1 << " " << c.f2 << " " << c.archive;
    }
}

// Matching is case-sensitive and must use up both strings. A '?' needs exactly one character, so
// it fails on an empty name, while a '*' at the end of the pattern takes the rest, dot included:
// "A*" matches "A.TXT".
TEST(MatchStoredName, Table) {
    struct {
        const char* name;
        const char* pattern;
        int expect;
    } cases[] = {
        {"DOCS\\A.TXT", "DOCS\\A.TXT", 1},
        {"DOCS\\A.TXT", "docs\\a.txt", 0},
        {"A.TXT", "A.TX", 0},
        {"A.TX", "A.TXT", 0},
        {"A.TXT", "*.TXT", 1},
        {"A.TXT", "?.TXT", 1},
        {"AB.TXT", "?.TXT", 0},
        {"A.TXT", "A*", 1},
        {"", "?", 0},
        {"A.B.C", "*.C", 0}, // no backtracking: '*' stops at the first '.'
    };
    for (auto c : cases)
        EXPECT_EQ(match_stored_name(c.name, c.pattern), c.expect) << c.name << " / " << c.pattern;
    const char* names[] = {"X", "DOCS\\A.TXT"};
    // The hit is the second entry, so a first pattern that fails must not end the search.
    EXPECT_EQ(member_selected("DOCS\\A.TXT", names, 2), 1);
    EXPECT_EQ(member_selected("DOCS\\B.TXT", names, 2), 0);
}

// The old choice, one comparison per pattern: what the pattern set must agree with.
static int linear_selected(const char* name, const std::vector<const char*>& patterns,
                           const std::vector<unsigned char>* use) {
    // A null use means that every pattern counts; otherwise a pattern counts only if its index
    // lies inside use and its entry there is nonzero.
    for (size_t i = 0; i < patterns.size(); i++)
        if ((!use || (i < use->size() && (*use)[i])) && match_stored_name(name, patterns[i])) return 1;
    return 0;
}

TEST(StoredNamePatterns, ManyExactNamesAndWildcardsPickWhatTheLinearMatchPicks) {
    std::vector<std::string> stored;
    for (int d = 0; d < 12; d++)
        for (int f = 0; f < 300; f++) {
            char buf[40];
            snprintf(buf, sizeof buf, "DIR%02d\\FILE%04d.%s", d, f, f % 7 == 0 ? "DOC" : "TXT");
            stored.push_back(buf);
        }
    // With "*.C" the star takes "A", the dot matches, and then 'C' meets 'B', so that pattern
    // fails; "A.?.C" matches this name.
    stored.push_back("A.B.C");
    stored.push_back("");
    stored.push_back("dir01\\file0002.txt"); // differs from a named member only in case
    std::vector<std::string> texts;
    // Every second stored name becomes an exact pattern, which leaves the others to be picked by a
    // wildcard or not at all.
    for (size_t i = 0; i < stored.size(); i += 2) texts.push_back(stored[i]);
    texts.push_back(stored[5]); // one named twice
    // This name is also stored[302], an even index, so the loop above has added it already and the
    // set gets a duplicate.
    texts.push_back("DIR01\\FILE0002.TXT");
    texts.push_back("NOT\\THERE.TXT");
    texts.push_back("DIR03\\*");
    texts.push_back("*.DOC");
    texts.push_back("DIR1?\\FILE001?.TXT");
    texts.push_back("*.C"); // no backtracking: never picks A.B.C
    texts.push_back("A.?.C");
    // The pointers refer to the strings in texts, so texts must not change from here on while
    // patterns is in use.
    std::vector<const char*> patterns;
    for (const std::string& t : texts) patterns.push_back(t.c_str());

    std::vector<unsigned char> every_third(patterns.size());
    for (size_t i = 0; i < every_third.size(); i += 3) every_third[i] = 1;
    // The list holds 1810 patterns, so this covers the first 905, all of them exact names; the
    // wildcards near the end are switched off by the missing entries.
    std::vector<unsigned char> short_use(patterns.size() / 2, 1); // entries past it do not count
    const std::vector<unsigned char>* uses[] = {nullptr, &every_third, &short_use};
    for (const std::vector<unsigned char>* use : uses) {
        StoredNamePatterns set(patterns.data(), static_cast<WORD>(patterns.size()), use);
        int picked = 0, differ = 0;
        for (const std::string& name : stored) {
            int want = linear_selected(name.c_str(), patterns, use);
            picked += want;
            if (set.selected(name.c_str()) != want) {
                ADD_FAILURE() << "\"" << name << "\" with use " << (use ? use->size() : 0);
                // Stops at the eleventh difference, so that a broken set does not flood the output
                // with thousands of names.
                if (++differ > 10) break;
            }
        }
        // Agreement would prove little if both sides picked nothing or everything, so each use
        // must pick some names and leave some out.
        EXPECT_GT(picked, 0);
        EXPECT_LT(picked, static_cast<int>(stored.size()));
    }
    // The name asked for is the first pattern in the array, so a set that ignored the count of 0
    // would pick it.
    StoredNamePatterns none(patterns.data(), 0);
    EXPECT_EQ(none.selected("DIR00\\FILE0000.DOC"), 0);
}

class Job : public EngineTest {};

TEST_F(Job, ListingOfMissingArchive) {
    lstrcpyn(g_job.archive_path, "D:\\NONE.KV3", sizeof g_job.archive_path);
    // The job returns 0 although the archive is missing; the failure shows only in the one message
    // and the absence of listing lines.
    EXPECT_EQ(run_archive_job('L', filled_request()), 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Cannot open the file D:\\NONE.KV3");
    EXPECT_TRUE(g_rec.lines.empty());
}

TEST_F(Job, NoTemporarySpace) {
    write_text("D:\\SRC\\A.TXT", "hello");
    // Both drives report 3 free, less than the five-byte source alone, so neither can be chosen.
    // This must be set before the job starts.
    g_temp_drives = TempDriveRecord{4, 5, 3, 3};
    EXPECT_EQ(encrypt("D:\\OUT.KV3", {"A.TXT"}, ALG_DES1), 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0],
              "There is not enough temporary space on any of your disks to perform this operation !");
    EXPECT_FALSE(exists("D:\\OUT.KV3"));
    EXPECT_TRUE(temp_files().empty());
}

// An archive that exists but cannot be opened (here a socket, which no one can open, root included):
// adding to it must not replace it by an archive of the new files alone; replacing it is asked for.
TEST_F(Job, UnreadableArchiveIsNotMergedAway) {
    write_text("D:\\SRC\\A.TXT", "hello");
    for (bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "merge" : "replace");
        // The messages are counted in each pass, so those of the merge pass must not carry over
        // into the replace pass.
        g_rec = Recorder{};
        std::string path = host("D:\\ARC.KV3");
        // bind fails on a path that already exists, so whatever an earlier pass left there has to
        // go first.
        unlink(path.c_str());
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The strict comparison leaves room for the terminating zero that strcpy writes into the
        // fixed-size sun_path.
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, (sockaddr*)&addr, sizeof addr), 0);
        // Closing the descriptor does not remove the socket's name, so the path stays occupied by
        // something that open refuses.
        close(fd);
        EXPECT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1, merge), 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        if (merge) {
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            ASSERT_EQ(g_rec.infos.size(), 1u);
            EXPECT_EQ(g_rec.infos[0], "Cannot open the file D:\\ARC.KV3");
        } else {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
        }
        EXPECT_TRUE(temp_files().empty());
    }
}

// After a job no copy of its key is left in ordinary memory: the block-cipher library's key state is
// cleared when the job ends. Only the key buffers and the job request's keys (locked, kept until the
// next password) hold it.
TEST_F(EngineTest, NoCopyOfTheKeyOutlivesTheJob) {
    const struct {
        Algorithm algorithm;
        int length;
    } cases[] = {{ALG_DES1, 8}, {ALG_DES2, 16}, {ALG_DES3, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        char key[25] = "Kq7#Lm2!Zx9$Wp4&Rt6*Yb1^";
        // Cuts the 24 characters to the algorithm's key length; for 8 the key is "Kq7#Lm2!". The
        // array is filled anew in each round, so a longer key later is whole again.
        key[c.length] = 0;
        write_file("D:\\SRC\\BIG.BIN", pattern_bytes(64 * 1024)); // many blocks at once
        set_passwords(key, key, key);
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {"BIG.BIN"}, c.algorithm), 0);
        // Both directions run before the search, so key state left by decryption is looked for as
        // well as that left by encryption.
        ASSERT_EQ(extract("D:\\ARC.KV3", {"BIG.BIN"}, "E:\\"), 0);
        const std::vector<kv::testing::MemoryRange> by_design = {{&g_keys, sizeof g_keys},
                                                                 {&g_job.keys, sizeof g_job.keys}};
        // The length is passed without the terminating zero, so a copy counts whatever byte
        // follows it.
        EXPECT_TRUE(kv::testing::find_in_own_memory(key, (std::size_t)c.length, by_design).empty());
        // The next round uses another algorithm and key and starts without this archive.
        std::filesystem::remove(host("D:\\ARC.KV3"));
    }
}
