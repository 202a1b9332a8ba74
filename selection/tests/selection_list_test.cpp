// The selection list, its lines and the look-up of one file.
#include "selection/selection_list.h"
#include "fixture.h"
#include "win/dos.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using fixture::ListDouble;

// The line is a std::string because many cases build their column padding at run time; the size is
// long long so that values beyond 32 bits can be stated.
struct LineCase {
    std::string line;
    long long size;
    const char* path;
};

// The path is whatever follows the first tab, later tabs included: "A\t-12\tB" gives "-12\tB". A
// line with no tab gives size 0 and an empty path, and a number too large for 64 bits stops at the
// largest value instead of wrapping.
TEST(SelectionLine, SizeAndPath) {
    const LineCase cases[] = {
        {"LETTER.TXT    1234    \tC:\\DATA\\LETTER.TXT", 1234, "C:\\DATA\\LETTER.TXT"},
        {"SUB\\A.TXT" + std::string(32, ' ') + "        7    \tC:\\X\\SUB\\A.TXT", 7, "C:\\X\\SUB\\A.TXT"},
        // The archive listing line: name, size, CRC, method, tab, name
        {"LETTER.TXT                              512 1A2B -DES-   \tLETTER.TXT", 512, "LETTER.TXT"},
        {"A\t-12\tB", -12, "-12\tB"},
        {"NOBLANK", 0, ""},
        {"A +99999999999 \tP", 99999999999LL, "P"}, // sizes beyond 32 bits are read whole
        {"A 99999999999999999999999 \tP", 0x7FFFFFFFFFFFFFFFLL, "P"},
        {"", 0, ""},
        // Display names with blanks and digits, in every format.
        {"WITH SPACE.TXT" + std::string(27, ' ') + "     5678    \tC:\\WITH SPACE.TXT", 5678, "C:\\WITH SPACE.TXT"},
        {"MY 2 FILES\\A 1.TXT" + std::string(27, ' ') + "       42    \tC:\\D\\A 1.TXT", 42, "C:\\D\\A 1.TXT"},
        {"my file 7.txt" + std::string(22, ' ') + "      300 00AB -SRT-   \tmy file 7.txt", 300, "my file 7.txt"},
        {"A B" + std::string(32, ' ') + "        9 FFFF -D2 -   \tA B", 9, "A B"},
        {"NEG ONE" + std::string(39, ' ') + "       -1    \tC:\\NEG ONE", -1, "C:\\NEG ONE"},
        // Display names with blanks: the size is found from the end of the columns.
        {"MY LETTER.TXT" + std::string(28, ' ') + "     1234    \tC:\\MY LETTER.TXT", 1234, "C:\\MY LETTER.TXT"},
        {"CAFE 2 MENU.TXT                       77 0F0F -DE3-   \tCAFE 2 MENU.TXT", 77, "CAFE 2 MENU.TXT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_from_line(c.line.c_str()), c.size) << c.line;
        EXPECT_STREQ(path_from_line(c.line.c_str()), c.path) << c.line;
    }
}

TEST(SelectionLine, FormatsAndShortens) {
    char line[SELECTION_LINE_MAX];
    // Width 41 pads the ten-character name with 31 blanks. Then come one blank, the size
    // right-aligned in eight places, four blanks and the tab.
    format_selection_line(line, sizeof line, "LETTER.TXT", 41, 1234, "C:\\DATA\\LETTER.TXT");
    EXPECT_EQ(std::string(line), "LETTER.TXT" + std::string(31, ' ') + "     1234    \tC:\\DATA\\LETTER.TXT");
    EXPECT_EQ(size_from_line(line), 1234);
    // A long display name is shortened to fewer than the width; the path stays whole.
    std::string longpath = "C:\\DOCUMENTS\\LETTERS\\1994\\MARCH\\APRIL\\MAY\\SMITH.DOC";
    // The path has 51 characters against a width of 46, so the shown name must be cut, while the
    // copy after the tab is what the program later opens.
    format_selection_line(line, sizeof line, longpath.c_str(), 46, 5, longpath.c_str());
    std::string s(line);
    // The path holds no blank, so the first blank in the line marks the end of the shortened name.
    EXPECT_LT(s.find(' '), 46u);
    EXPECT_EQ(s.substr(0, 5), "C:\\..");
    EXPECT_EQ(std::string(path_from_line(line)), longpath);
}

// The starting directory ends in a backslash, so what is left of a path begins with a name and not
// with a separator.
TEST(SelectionLine, RelativeName) {
    std::strcpy(g_selection.start_dir, "C:\\DATA\\");
    EXPECT_STREQ(relative_name("C:\\DATA\\SUB\\LETTER.TXT"), "SUB\\LETTER.TXT");
    EXPECT_STREQ(relative_name("C:\\"), ""); // shorter than the starting directory: nothing left
    // With no starting directory nothing is stripped. The field is global and stays empty after
    // this test, which is why the fixture below sets its own.
    g_selection.start_dir[0] = 0;
    EXPECT_STREQ(relative_name("C:\\X"), "C:\\X");
}

// The selection is global state that outlives a test, so the list is freed on both sides of each
// test. Freeing must therefore work when no list exists, as one test's TearDown is followed by the
// next one's SetUp.
class SelectionListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::capture();
        free_selection_list();
        std::strcpy(g_selection.start_dir, "C:\\DATA\\");
    }
    void TearDown() override { free_selection_list(); }
    std::string line_for(const char* name, LONG size) {
        std::string path = std::string("C:\\DATA\\") + name;
        char line[SELECTION_LINE_MAX];
        format_selection_line(line, sizeof line, relative_name(path.c_str()), 41, size, path.c_str());
        return line;
    }
    fixture::Drives drives;
    // The ListAccess from access() keeps a pointer to this object, so the double has to live as
    // long as the access is used.
    ListDouble pending;
};

TEST_F(SelectionListTest, NothingBeforeAList) {
    EXPECT_EQ(selection_total(), 0);
    ListDouble out;
    ListAccess a = out.access();
    EXPECT_EQ(fill_job_list(&a, TRUE), 0);
    EXPECT_TRUE(out.lines.empty());
}

TEST_F(SelectionListTest, CreateMakesABlankChain) {
    // The call returns the first entry and also installs the chain as the current selection, which
    // is why selection_count() sees it and TearDown can free it.
    SelectionEntry* e = create_selection_list(3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->prev, nullptr);
    EXPECT_EQ(e->next->prev, e);
    EXPECT_EQ(e->next->next->next, nullptr);
    for (SelectionEntry* p = e; p; p = p->next) {
        EXPECT_STREQ(p->path, "");
        EXPECT_EQ(p->size, 0);
    }
    EXPECT_EQ(selection_count(), 3);
}

TEST_F(SelectionListTest, LookUpModeDropsAVanishedFile) {
    fixture::Drives::write(drives.drive('C') / "DATA" / "A.TXT", std::string(10, 'a'));
    fixture::Drives::write(drives.drive('C') / "DATA" / "B.TXT", std::string(20, 'b'));
    fixture::Drives::write(drives.drive('C') / "DATA" / "C.TXT", std::string(30, 'c'));
    ListAccess a = pending.access();
    // The lines claim 999 bytes, a size none of the files has, so a size taken from the line would
    // show up below.
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"})
        a.add_line(a.control, line_for(n, 999).c_str());
    std::filesystem::remove(drives.drive('C') / "DATA" / "B.TXT");
    // The result counts the lines read from the control, not the entries kept: three lines, but
    // two entries once B.TXT is dropped.
    EXPECT_EQ(build_selection_list(&a, SEL_LOOKUP), 3);
    ASSERT_EQ(selection_count(), 2);
    EXPECT_STREQ(g_selection.first->path, "C:\\DATA\\A.TXT");
    EXPECT_EQ(g_selection.first->size, 10); // the size found, not the one in the line
    EXPECT_STREQ(g_selection.first->next->path, "C:\\DATA\\C.TXT");
    // Dropping the middle entry must mend the back link too, or a walk from the end would go
    // astray.
    EXPECT_EQ(g_selection.first->next->prev, g_selection.first);
    EXPECT_EQ(selection_total(), 40);
}

TEST_F(SelectionListTest, EmptyControlLeavesTheListAlone) {
    ListAccess a = pending.access();
    a.add_line(a.control, line_for("X.TXT", 5).c_str());
    ASSERT_EQ(build_selection_list(&a, SEL_FROM_LINE), 1);
    // The stored total is a field apart from the sum selection_total() returns. It is filled by
    // hand so that a build from an empty control that reset it would be noticed.
    g_selection.total = selection_total();
    ListDouble empty;
    ListAccess e = empty.access();
    EXPECT_EQ(build_selection_list(&e, SEL_LOOKUP), 0);
    ASSERT_EQ(selection_count(), 1);
    EXPECT_EQ(selection_total(), 5);
    EXPECT_EQ(g_selection.total, 5);
}

TEST_F(SelectionListTest, EveryLineSkippedLeavesAnEmptyList) {
    ListAccess a = pending.access();
    a.add_line(a.control, line_for("GONE1.TXT", 5).c_str());
    a.add_line(a.control, line_for("GONE2.TXT", 6).c_str());
    // Neither file was ever written, so both look-ups fail. The result is still 2, which tells
    // this case from an empty control, where the result is 0 and the old list stays.
    EXPECT_EQ(build_selection_list(&a, SEL_LOOKUP), 2);
    EXPECT_EQ(selection_count(), 0);
    EXPECT_EQ(selection_total(), 0);
}

TEST_F(SelectionListTest, FromLineModeTakesListingLines) {
    ListAccess a = pending.access();
    // Neither file exists on the drive: in this mode path and size come from the line alone. B.DOC
    // is added first to show that the entries follow the control's order and not the order of
    // adding.
    a.add_line(a.control, "SUB\\B.DOC                                 77 0000 -DE2-   \tSUB\\B.DOC");
    a.add_line(a.control, "A.TXT                                    123 1A2B -DES-   \tA.TXT");
    EXPECT_EQ(build_selection_list(&a, SEL_FROM_LINE), 2);
    ASSERT_EQ(selection_count(), 2);
    EXPECT_STREQ(g_selection.first->path, "A.TXT"); // the control's sorted order
    EXPECT_EQ(g_selection.first->size, 123);
    EXPECT_STREQ(g_selection.first->next->path, "SUB\\B.DOC");
    EXPECT_EQ(selection_total(), 200);
}

// Totals are counted in 64 bits: sizes beyond 2 GiB add up instead of wrapping round to negative
// numbers.
TEST_F(SelectionListTest, TotalCountsBeyond32Bits) {
    ListAccess a = pending.access();
    a.add_line(a.control, "A 2147483647 \tA");
    a.add_line(a.control, "B 1 \tB");
    a.add_line(a.control, "C 3221225472 \tC");
    build_selection_list(&a, SEL_FROM_LINE);
    // The first two sizes already make 2147483648, one more than a signed 32-bit number holds; the
    // third brings the sum to 5368709120.
    EXPECT_EQ(selection_total(), 2147483648LL + 3221225472LL);
}

// A file over 2 GiB has its real size in the look-up, the selection and its line.
TEST_F(SelectionListTest, FilesOverTwoGigabytesKeepTheirSize) {
    const long long big = 3LL << 30;
    std::filesystem::path host = drives.drive('C') / "DATA" / "BIG.DAT";
    fixture::Drives::write(host, "");
    std::filesystem::resize_file(host, (std::uintmax_t)big); // sparse
    FoundFile f{};
    ASSERT_TRUE(look_up_file("C:\\DATA\\BIG.DAT", &f));
    EXPECT_EQ((long long)f.size, big);
    ListAccess a = pending.access();
    a.add_line(a.control, line_for("BIG.DAT", 1).c_str());
    // NONE.DAT gets its line before its file exists. That is enough, because the disk is read only
    // when the list is built.
    a.add_line(a.control, line_for("NONE.DAT", 1).c_str());
    fixture::Drives::write(drives.drive('C') / "DATA" / "NONE.DAT", std::string(10, 'x'));
    build_selection_list(&a, SEL_LOOKUP);
    EXPECT_EQ(selection_total(), big + 10);
    char line[SELECTION_LINE_MAX];
    format_selection_line(line, sizeof line, "BIG.DAT", 41, f.size, "C:\\DATA\\BIG.DAT");
    // Ten digits do not fit the eight places, so the number runs on and pushes the tab two columns
    // to the right. The size must still be read back whole, so no reader may count on a fixed tab
    // column.
    EXPECT_EQ(std::string(line), "BIG.DAT" + std::string(34, ' ') + " 3221225472    \tC:\\DATA\\BIG.DAT");
    EXPECT_EQ((long long)size_from_line(line), big);
}

// The list's order (sorted) into an archive's order; a name twice in the archive takes two entries of
// that name in turn; an entry the archive does not name follows at the end.
TEST_F(SelectionListTest, OrderedAsTheArchiveHoldsTheNames) {
    ListAccess a = pending.access();
    for (const char* line : {"A.TXT 10 \tA.TXT", "M.TXT 20 \tM.TXT", "Z.TXT 300000 \tZ.TXT", "Q.TXT 7 \tQ.TXT",
                             "M.TXT 21 \tM.TXT"})
        a.add_line(a.control, line);
    build_selection_list(&a, SEL_FROM_LINE);
    const char* const archive[] = {"Z.TXT", "M.TXT", "B.TXT", "A.TXT", "M.TXT"};
    // The sorted entries A, M, M, Q, Z become Z, M, A, M, Q. B.TXT has no entry and is passed
    // over.
    order_selection_list(archive, 5);
    std::vector<std::pair<std::string, long long>> got;
    const SelectionEntry* last = nullptr;
    for (SelectionEntry* e = g_selection.first; e; e = e->next) {
        // Reordering relinks the entries, so each back link is checked against the entry just
        // visited.
        EXPECT_EQ(e->prev, last);
        last = e;
        got.push_back({e->path, e->size});
    }
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], (std::pair<std::string, long long>{"Z.TXT", 300000}));
    EXPECT_EQ(got[1].first, "M.TXT");
    EXPECT_EQ(got[2], (std::pair<std::string, long long>{"A.TXT", 10}));
    EXPECT_EQ(got[3].first, "M.TXT");
    // Which M.TXT comes first is left open. The sum 20 + 21 shows that both entries were used, and
    // neither twice.
    EXPECT_EQ(got[1].second + got[3].second, 41);
    EXPECT_EQ(got[4], (std::pair<std::string, long long>{"Q.TXT", 7}));
    EXPECT_EQ(selection_total(), 300058);
}

TEST_F(SelectionListTest, NoMemoryShowsBothMessages) {
    ListAccess a = pending.access();
    a.add_line(a.control, line_for("X.TXT", 5).c_str());
    // The failure is set up after the line has been added and lifted right after the build, so
    // that it meets the build alone and does not reach later tests.
    kv_global_fail_next(1);
    EXPECT_EQ(build_selection_list(&a, SEL_FROM_LINE), 0);
    kv_global_fail_next(-1);
    EXPECT_EQ(g_selection.first, nullptr);
    EXPECT_EQ(g_selection.block, nullptr);
    ASSERT_EQ(fixture::shown().size(), 2u);
    EXPECT_EQ(fixture::shown()[0], "Error: Cannot allocate enough memory !");
    // This text comes from the fixture's string loader, which answers with "message" and the id,
    // so the check pins the string id asked for.
    EXPECT_EQ(fixture::shown()[1], "message 17 !");
}

TEST_F(SelectionListTest, FillJobList) {
    ListAccess a = pending.access();
    a.add_line(a.control, line_for("SUB\\LETTER.TXT", 1234).c_str());
    a.add_line(a.control, line_for("A.TXT", 5).c_str());
    build_selection_list(&a, SEL_FROM_LINE);
    ListDouble rel, full;
    ListAccess r = rel.access(), f = full.access();
    EXPECT_EQ(fill_job_list(&r, TRUE), 2);
    EXPECT_EQ(fill_job_list(&f, FALSE), 2);
    ASSERT_EQ(rel.lines.size(), 2u);
    // Job lines pad the name to 46 columns, not the 41 of the pending lines: 14 characters and 32
    // blanks here, 13 and 33 for the full path below.
    EXPECT_EQ(rel.lines[1],
              "SUB\\LETTER.TXT" + std::string(32, ' ') + "     1234    \tC:\\DATA\\SUB\\LETTER.TXT");
    EXPECT_EQ(full.lines[0], "C:\\DATA\\A.TXT" + std::string(33, ' ') + "        5    \tC:\\DATA\\A.TXT");
}

TEST_F(SelectionListTest, LookUpFileReportsAttributesDateAndSize) {
    fixture::Drives::write(drives.drive('C') / "DATA" / "plain.txt", "12345");
    fixture::Drives::write(drives.drive('C') / "DATA" / ".hidden", "1");
    std::filesystem::create_directories(drives.drive('C') / "DATA" / "SUB");
    // Mode 0444 is what makes the file read-only, and the leading dot what makes it hidden; the
    // two attributes are expected together further down.
    chmod((drives.drive('C') / "DATA" / ".hidden").c_str(), 0444);
    FoundFile f{};
    ASSERT_TRUE(look_up_file("C:\\data\\PLAIN.TXT", &f));
    EXPECT_EQ(f.size, 5);
    EXPECT_EQ(f.attrib & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM), 0);
    EXPECT_NE(f.attrib & _A_ARCH, 0);
    // A DOS date keeps the years since 1980 in its top seven bits, so shifting by 9 leaves the
    // year: 20 stands for 2000.
    EXPECT_GE(f.date >> 9, 2000 - 1980);
    ASSERT_TRUE(look_up_file("C:\\DATA\\.HIDDEN", &f));
    EXPECT_EQ(f.attrib & (_A_RDONLY | _A_HIDDEN), _A_RDONLY | _A_HIDDEN);
    ASSERT_TRUE(look_up_file("C:\\DATA\\SUB", &f));
    EXPECT_NE(f.attrib & _A_SUBDIR, 0);
    EXPECT_TRUE(look_up_file("C:\\DATA\\*.TXT", &f)); // wildcards find the first match
    EXPECT_EQ(f.size, 5);
    EXPECT_FALSE(look_up_file("C:\\DATA\\NONE.TXT", &f));
}

TEST_F(SelectionListTest, LookUpFileFindsOemNamesFromListings) {
    // "über.txt": a name as the tree collection takes it from a directory listing (OEM 0x81), and as
    // an edit field holds it (ANSI 0xFC).
    fixture::Drives::write(drives.drive('C') / "DATA" / "\xc3\xbc" "ber.txt", "1234");
    FoundFile f{};
    // The literal is split after the escape because B and E are hex digits and would otherwise be
    // read as part of it.
    EXPECT_TRUE(look_up_file("C:\\DATA\\\x81" "BER.TXT", &f));
    EXPECT_EQ(f.size, 4);
    EXPECT_TRUE(look_up_file("C:\\DATA\\\xfc" "ber.txt", &f));
    EXPECT_EQ(f.size, 4);
}

// An OEM name from a listing is found as itself even where its ANSI reading names another file.
TEST_F(SelectionListTest, LookUpFileTakesTheOemReadingFirst) {
    char ansi_read[] = "\x82.TXT"; // OEM 0x82 is e-acute; as ANSI text it is another character
    char other[16];
    // Upper-casing and then converting to OEM gives the name that the ANSI reading of the same
    // bytes leads to.
    AnsiUpper(ansi_read);
    AnsiToOem(ansi_read, other);
    // If both readings gave the same name, there would be one file instead of two and the test
    // would prove nothing.
    ASSERT_STRNE(other, "\x82.TXT");
    fixture::Drives::write(drives.drive('C') / "DATA" / "\xc3\xa9.txt", "1234");               // e-acute
    fixture::Drives::write(drives.drive('C') / "DATA" / kv::oem_to_utf8(other), "other file"); // ANSI reading
    FoundFile f{};
    ASSERT_TRUE(look_up_file("C:\\DATA\\\x82.TXT", &f));
    // The size tells which file was found: 4 bytes for the OEM reading, 10 for the other.
    EXPECT_EQ(f.size, 4);
}

// The FWE rule's paths ("NAME." for a name without extension) still find their file.
TEST_F(SelectionListTest, LookUpFileFindsFweNames) {
    fixture::Drives::write(drives.drive('C') / "DATA" / "PLAIN", "12");
    FoundFile f{};
    // The file on the host is PLAIN without a dot, so the look-up has to accept the trailing dot
    // as an empty extension.
    EXPECT_TRUE(look_up_file("C:\\DATA\\PLAIN.", &f));
    EXPECT_EQ(f.size, 2);
}

} // namespace
