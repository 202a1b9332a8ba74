/*
 * Checks the DOS search calls against real host files: which entries a mask and an attribute byte
 * select, in what order, and with what size, attributes and time stamp. The Find fixture builds
 * the directory Dir before each test, and list() follows a search from _dos_findfirst through
 * _dos_findnext to its end. Expected lists are compared name by name and in order, so a file added
 * to SetUp changes several tables at once. The last table calls kv_dos_match directly, with OEM
 * strings and no files.
 */
#include "dos_fixture.h"

#include <ctime>
#include <set>
#include <utime.h>
#include <vector>

namespace {

class Find : public DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        make_dir(c + "/Dir");
        make_dir(c + "/Dir/Sub");
        // The leading dot alone makes an entry hidden, for directories as well as files.
        make_dir(c + "/Dir/.hiddendir");
        // Five bytes, the size that DirectoryItselfAndFailures expects.
        make_file(c + "/Dir/normal.txt", "12345");
        make_file(c + "/Dir/README");
        make_file(c + "/Dir/ReadOnly.TXT");
        ::chmod((c + "/Dir/ReadOnly.TXT").c_str(), 0444);
        make_file(c + "/Dir/.hidden");
        make_file(c + "/Dir/A Long Name Of A File.document");
        make_file(c + "/Dir/a.txt");
    }

    // Returns the names in the order found. Whether or not something matched, the search has to
    // end with DOSERR_NO_MORE_FILES, so a path that fails with another code fails the test here;
    // no match gives an empty list. first_rc, when given, receives the code of _dos_findfirst
    // alone.
    std::vector<std::string> list(const char* path, unsigned attr, unsigned* first_rc = nullptr) {
        find_t f;
        std::vector<std::string> out;
        unsigned rc = _dos_findfirst(path, attr, &f);
        if (first_rc) *first_rc = rc;
        while (rc == 0) {
            out.emplace_back(f.name);
            rc = _dos_findnext(&f);
        }
        EXPECT_EQ(rc, static_cast<unsigned>(DOSERR_NO_MORE_FILES));
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(Find, AttributeMasksSelectEntries) {
    struct {
        unsigned mask;
        Names expected;
    } cases[] = {
        // Everything: read-only, hidden, system, directory and archive entries.
        {0x37,
         {".", "..", ".hidden", ".hiddendir", "A Long Name Of A File.document", "a.txt", "normal.txt",
          "README", "ReadOnly.TXT", "Sub"}},
        // Directories and plain files, nothing hidden (the tree collection's search).
        {0x10,
         {".", "..", "A Long Name Of A File.document", "a.txt", "normal.txt", "README", "ReadOnly.TXT",
          "Sub"}},
        // Normal, read-only and system files (the installer's search).
        {5, {"A Long Name Of A File.document", "a.txt", "normal.txt", "README", "ReadOnly.TXT"}},
        {0, {"A Long Name Of A File.document", "a.txt", "normal.txt", "README", "ReadOnly.TXT"}},
        {_A_HIDDEN,
         {".hidden", "A Long Name Of A File.document", "a.txt", "normal.txt", "README", "ReadOnly.TXT"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mask);
        // The order disregards case: README comes before ReadOnly.TXT because M sorts before O in
        // the fifth place, and the long name comes before a.txt because a blank sorts before a
        // dot.
        EXPECT_EQ(list("C:\\DIR\\*.*", k.mask), k.expected);
    }
}

// A lone * takes names with or without an extension, while *. takes only those without. Text after
// a star still counts, so *LONG* looks inside the name, and the trailing dot of readme. is
// ignored.
TEST_F(Find, MasksMatchTheUpperCaseForm) {
    struct {
        const char* path;
        Names expected;
    } cases[] = {
        {"C:\\DIR\\*.TXT", {"a.txt", "normal.txt", "ReadOnly.TXT"}},
        {"c:\\dir\\*.txt", {"a.txt", "normal.txt", "ReadOnly.TXT"}},
        {"C:\\DIR\\?.TXT", {"a.txt"}},
        {"C:\\DIR\\*.", {"README"}}, // names without extension
        {"C:\\DIR\\*", {"A Long Name Of A File.document", "a.txt", "normal.txt", "README", "ReadOnly.TXT"}},
        {"C:\\DIR\\README", {"README"}},
        {"C:\\DIR\\readme.", {"README"}},
        {"C:\\DIR\\*LONG*", {"A Long Name Of A File.document"}},
        {"C:\\DIR\\N*L.TXT", {"normal.txt"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(list(k.path, 0, nullptr), k.expected);
    }
}

// Names that differ only in case are different host files: a name without wildcards finds the entry
// spelled as given first, as opening that name opens it; another spelling finds the first in order.
TEST_F(Find, NameWithoutWildcardsFindsItsOwnSpellingFirst) {
    make_dir(c + "/Twins");
    // The three sizes differ, so the size check proves that the data belongs to the file named.
    // The host file system must tell case apart, or these would be one file.
    make_file(c + "/Twins/Case.txt", std::string(10, 'a'));
    make_file(c + "/Twins/CASE.TXT", std::string(2000, 'b'));
    make_file(c + "/Twins/case.txt", std::string(333, 'c'));
    // cASE.txt is nobody's exact spelling, so the listing order decides. Names equal but for case
    // sort by byte value, 'A' (0x41) before 'a' (0x61), which puts CASE.TXT first.
    struct {
        const char* path;
        const char* name;
        unsigned size;
    } cases[] = {
        {"C:\\TWINS\\Case.txt", "Case.txt", 10},
        {"C:\\twins\\CASE.TXT", "CASE.TXT", 2000},
        {"C:\\Twins\\case.txt", "case.txt", 333},
        {"C:\\Twins\\cASE.txt", "CASE.TXT", 2000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        find_t f;
        ASSERT_EQ(_dos_findfirst(k.path, 0x37, &f), 0u);
        EXPECT_STREQ(f.name, k.name);
        EXPECT_EQ(f.size, k.size);
        _dos_findclose(&f);
    }
    // A mask still lists all three, in their order.
    EXPECT_EQ(list("C:\\TWINS\\C*.*", 0), (Names{"CASE.TXT", "Case.txt", "case.txt"}));
}

TEST_F(Find, DirectoryItselfAndFailures) {
    // A full path without wildcards finds the entry itself (the file look-up's way).
    find_t f;
    ASSERT_EQ(_dos_findfirst("C:\\dir\\sub", 0x37, &f), 0u);
    EXPECT_STREQ(f.name, "Sub");
    EXPECT_EQ(f.attrib, _A_SUBDIR);
    // Without the directory bit the entry does not qualify, and the search reports no more files
    // although the name exists.
    EXPECT_EQ(_dos_findfirst("C:\\DIR\\SUB", 0, &f), static_cast<unsigned>(DOSERR_NO_MORE_FILES));
    ASSERT_EQ(_dos_findfirst("C:\\DIR\\NORMAL.TXT", 0x37, &f), 0u);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(_dos_findnext(&f), static_cast<unsigned>(DOSERR_NO_MORE_FILES));
    // The code tells where the search failed: a missing directory is a path error, an existing
    // directory without a match has no more files, and an unmapped letter is a drive error.
    EXPECT_EQ(_dos_findfirst("C:\\NONE\\*.*", 0x37, &f), static_cast<unsigned>(DOSERR_PATH_NOT_FOUND));
    EXPECT_EQ(_dos_findfirst("C:\\DIR\\*.XYZ", 0x37, &f), static_cast<unsigned>(DOSERR_NO_MORE_FILES));
    EXPECT_EQ(_dos_findfirst("Q:\\*.*", 0x37, &f), static_cast<unsigned>(DOSERR_INVALID_DRIVE));
    // A drive's root has no "." and "..".
    EXPECT_EQ(list("C:\\*.*", 0x10), (Names{"Dir"}));
}

TEST_F(Find, RelativeSearchAndAbandonedSearches) {
    ASSERT_EQ(_chdir("C:\\DIR"), 0);
    EXPECT_EQ(list("*.TXT", 0), (Names{"a.txt", "normal.txt", "ReadOnly.TXT"}));
    // C: without a backslash starts from that drive's current directory, so the path goes into Sub
    // and back up to Dir.
    EXPECT_EQ(list("C:SUB\\..\\*.TXT", 0), (Names{"a.txt", "normal.txt", "ReadOnly.TXT"}));
    // Many searches left before their end do not disturb a new one.
    for (int i = 0; i < 1000; ++i) {
        // Each search has more entries to give and is dropped without _dos_findclose, so the layer
        // has to cope with searches nobody ends.
        find_t f;
        ASSERT_EQ(_dos_findfirst("*.*", 0x37, &f), 0u);
    }
    EXPECT_EQ(list("*.TXT", 0), (Names{"a.txt", "normal.txt", "ReadOnly.TXT"}));
}

TEST_F(Find, AttributesFollowTheHostRules) {
    struct {
        const char* path;
        unsigned attrib;
    } cases[] = {
        {"C:\\DIR\\NORMAL.TXT", _A_ARCH},
        {"C:\\DIR\\READONLY.TXT", _A_ARCH | _A_RDONLY},
        {"C:\\DIR\\.HIDDEN", _A_ARCH | _A_HIDDEN},
        {"C:\\DIR\\.HIDDENDIR", _A_SUBDIR | _A_HIDDEN},
        {"C:\\DIR\\SUB", _A_SUBDIR},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        // Preset to a value no row expects, so a call that leaves it untouched cannot pass.
        unsigned a = 0xFF;
        ASSERT_EQ(_dos_getfileattr(k.path, &a), 0u);
        EXPECT_EQ(a, k.attrib);
        find_t f;
        ASSERT_EQ(_dos_findfirst(k.path, 0x37, &f), 0u);
        EXPECT_EQ(static_cast<unsigned char>(f.attrib), k.attrib);
    }
    unsigned a;
    // Here a missing name is DOSERR_FILE_NOT_FOUND, unlike the search calls, which answer
    // DOSERR_NO_MORE_FILES.
    EXPECT_EQ(_dos_getfileattr("C:\\DIR\\MISSING", &a), static_cast<unsigned>(DOSERR_FILE_NOT_FOUND));
}

TEST_F(Find, SettingReadOnlyChangesTheOwnerWriteBit) {
    ASSERT_EQ(_dos_setfileattr("C:\\DIR\\NORMAL.TXT", _A_RDONLY | _A_ARCH), 0u);
    // 0222 covers owner, group and others: no write bit may remain.
    EXPECT_EQ(host_mode(c + "/Dir/normal.txt") & 0222, 0u);
    unsigned a;
    ASSERT_EQ(_dos_getfileattr("C:\\DIR\\NORMAL.TXT", &a), 0u);
    EXPECT_EQ(a, static_cast<unsigned>(_A_RDONLY | _A_ARCH));
    ASSERT_EQ(_dos_setfileattr("C:\\DIR\\NORMAL.TXT", _A_NORMAL), 0u);
    EXPECT_NE(host_mode(c + "/Dir/normal.txt") & S_IWUSR, 0u);
    ASSERT_EQ(_dos_getfileattr("C:\\DIR\\NORMAL.TXT", &a), 0u);
    // _A_NORMAL did not ask for the archive bit, yet it reads back set, so clearing it through
    // this call has no lasting effect on a file.
    EXPECT_EQ(a, static_cast<unsigned>(_A_ARCH));
}

TEST_F(Find, FoundDateAndTimeAreTheModificationTimeInTwoSecondSteps) {
    // 1994-03-15 10:20:31 host local time.
    struct tm t {};
    // tm_year counts from 1900 and tm_mon from 0, so 94 and 2 mean March 1994; tm_isdst -1 leaves
    // daylight saving to mktime.
    t.tm_year = 94, t.tm_mon = 2, t.tm_mday = 15, t.tm_hour = 10, t.tm_min = 20, t.tm_sec = 31,
    t.tm_isdst = -1;
    struct utimbuf u {
        std::mktime(&t), std::mktime(&t)
    };
    ASSERT_EQ(::utime((c + "/Dir/a.txt").c_str(), &u), 0);
    find_t f;
    ASSERT_EQ(_dos_findfirst("C:\\DIR\\A.TXT", 0, &f), 0u);
    // The date packs years since 1980 from bit 9, the month from bit 5 and the day below: 1994
    // gives 14, and the whole is 7279.
    EXPECT_EQ(f.wr_date, (14 << 9) | (3 << 5) | 15);
    // Seconds are stored halved in five bits: 31 / 2 gives 15, which reads back as 30.
    EXPECT_EQ(f.wr_time, (10 << 11) | (20 << 5) | 15);
}

TEST_F(Find, AccentedHostNameFoundByItsAnsiUpperCaseForm) {
    // The selection list looks files up by the ANSI path made upper case and converted to OEM; a
    // letter whose capital code page 437 lacks then arrives as the plain letter.
    make_file(c + "/Dir/voil\xC3\xA0 \xC3\xAAtre.txt", "abc");
    char path[] = "C:\\DIR\\VOIL\xE0 \xEATRE.TXT"; // ANSI
    // Turns 0xE0 and 0xEA into the ANSI capitals 0xC0 and 0xCA. Code page 437 has neither, so
    // AnsiToOem falls back to A and E.
    AnsiUpper(path);
    char oem[sizeof path];
    AnsiToOem(path, oem);
    EXPECT_STREQ(oem, "C:\\DIR\\VOILA ETRE.TXT");
    find_t f;
    ASSERT_EQ(_dos_findfirst(oem, 0x37, &f), 0u);
    // The result carries the host's own lower-case letters in OEM form, not the spelling searched
    // for.
    EXPECT_STREQ(f.name, "voil\x85 \x88tre.txt");
    EXPECT_EQ(f.size, 3u);
    // Opening has to accept the same unaccented spelling, or a file that was found could not be
    // read.
    HFILE h = _lopen(oem, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
}

// A mask must account for the whole name: *X*Y fails on aXbXcYd because of the d after the Y. An
// accent is dropped only where code page 437 lacks the capital; 0x90 is such a capital itself, so
// it does not match a plain E.
TEST(DosMatch, Table) {
    struct {
        const char* mask;
        const char* name;
        int match;
    } cases[] = {
        {"*.*", "README", 1},
        {"*.*", "A.TXT", 1},
        {"*.", "README", 1},
        {"*.", "A.TXT", 0},
        {"?.TXT", "A.TXT", 1},
        {"?.TXT", "AB.TXT", 0},
        {"*.txt", "A.TXT", 1},
        {"A*", "abc", 1},
        {"*X*Y", "aXbXcY", 1},
        {"*X*Y", "aXbXcYd", 0},
        {"L*.DOC", "LETTER.DOC", 1},
        {"", "", 1},
        {"\x90*", "\x82t\x82", 1},        // e-acute matches its capital
        {"VOILA.TXT", "voil\x85.txt", 1}, // a-grave has no capital: it matches A
        {"CAF\x90", "CAFE", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.mask) + " / " + k.name);
        EXPECT_EQ(kv_dos_match(k.mask, k.name), k.match);
    }
}

} // namespace
