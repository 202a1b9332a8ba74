// The kind and description of executables, and the presentation of size, date and attributes.
#include "selection/file_info.h"
#include "fixture.h"
#include <gtest/gtest.h>
#include <ctime>
#include <sys/time.h>
#include <sys/stat.h>

namespace {

using fixture::Drives;

// Stores v low byte first and grows the string with zero bytes when the field lies past its end,
// so a header can be filled at any offset.
void put16(std::string& s, size_t at, unsigned v) {
    if (s.size() < at + 2) s.resize(at + 2, '\0');
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)(v >> 8);
}
// Low word first, in keeping with put16: 0x80 at offset 60 becomes the bytes 80 00 00 00.
void put32(std::string& s, size_t at, unsigned v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// An MZ header with relocation offset 64, a new header at 0x80 and its non-resident name table.
std::string ne_file(const std::string& description, unsigned table = 0x100) {
    // 0x40 bytes leave room for the offset field at 60 to 63, the last four bytes of this header.
    std::string s(0x40, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    put16(s, 24, 64);
    put32(s, 60, 0x80);
    s.resize(0x80, '\0');
    s += "NE";
    s.resize(0x80 + 44, '\0');
    // The table offset counts from the start of the file, not from the new header. This field ends
    // at 0xB0, so a smaller table value would make the next resize cut it off.
    put32(s, 0x80 + 44, table);
    s.resize(table, '\0');
    // The length takes a single byte, so a description can have at most 255 characters; 256 would
    // be stored as 0.
    s += (char)description.size();
    s += description;
    s += "MODULE"; // what follows the description in the table
    return s;
}

// The expected text is empty for every result but 0. In the cases below, 1 means no usable MZ
// start, 2 an MZ file whose name table cannot be reached, and 3 a description that is cut short or
// holds characters not accepted.
struct ExeCase {
    const char* what;
    std::string content;
    int result;
    std::string text;
};
// GoogleTest finds this by argument-dependent lookup and names a failing case by its label instead
// of dumping the object's bytes.
void PrintTo(const ExeCase& c, std::ostream* os) {
    *os << c.what;
}

class DescribeExecutable : public ::testing::TestWithParam<ExeCase> {};

TEST_P(DescribeExecutable, Classifies) {
    Drives d;
    Drives::write(d.drive('C') / "F.EXE", GetParam().content);
    char text[256];
    // Leaves no terminator in the buffer, so the text comparison also depends on the callee
    // writing one, even for an empty result. 256 bytes just hold the longest description and its
    // terminator.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(describe_executable("C:\\F.EXE", text), GetParam().result) << GetParam().what;
    EXPECT_EQ(std::string(text), GetParam().text) << GetParam().what;
}

// Exactly 64 bytes, with the offset at 60 left zero; a case that needs a new header sets it
// afterwards.
std::string mz_with_word24(unsigned w) {
    std::string s(64, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    put16(s, 24, w);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DescribeExecutable,
    ::testing::Values(
        ExeCase{"plain description", ne_file("Korvan 3.0 file protection"), 0, "Korvan 3.0 file protection"},
        ExeCase{"byte 0x7F is still plain", ne_file("A\x7F"), 0, "A\x7F"},
        ExeCase{"byte 0x81", ne_file("Caf\x81"), 3, ""},
        ExeCase{"control character", ne_file("Tab\there"), 3, ""},
        ExeCase{"empty description", ne_file(""), 0, ""},
        ExeCase{"longest description", ne_file(std::string(255, 'D')), 0, std::string(255, 'D')},
        ExeCase{"text file", "Just a text file.\r\n", 1, ""}, ExeCase{"empty file", "", 1, ""},
        ExeCase{"one byte", "M", 1, ""}, ExeCase{"only MZ", "MZ", 1, ""},
        ExeCase{"ends inside the word at 24", std::string("MZ") + std::string(23, '\0'), 1, ""},
        ExeCase{"DOS program", mz_with_word24(0x1C), 2, ""},
        ExeCase{"ends before the new-header offset", mz_with_word24(64).substr(0, 62), 2, ""},
        ExeCase{"new header beyond the end",
                [] {
                    std::string s = mz_with_word24(64);
                    put32(s, 60, 0x10000);
                    return s;
                }(),
                2, ""},
        ExeCase{"new header offset near 4 GiB",
                [] {
                    std::string s = mz_with_word24(64);
                    // Adding 44 to this offset in 32 bits would wrap round to 0x1C, which lies
                    // inside the 64-byte file; the bounds check must not be fooled by that.
                    put32(s, 60, 0xFFFFFFF0u);
                    return s;
                }(),
                2, ""},
        ExeCase{"table beyond the end", ne_file("X", 0x100).substr(0, 0x100), 2, ""},
        ExeCase{"table offset far away",
                [] {
                    std::string s = ne_file("X");
                    // Replaces the valid 0x100 with an offset that is still positive as a signed
                    // 32-bit number but far past the end of the file.
                    put32(s, 0x80 + 44, 0x7FFFFFF0u);
                    return s;
                }(),
                2, ""},
        ExeCase{"description cut by the end", ne_file("Complete description").substr(0, 0x100 + 5), 3, ""}));

TEST(DescribeExecutableMissing, NotFound) {
    Drives d;
    // Starts non-empty to show that a missing file also clears the text.
    char text[256] = "x";
    EXPECT_EQ(describe_executable("C:\\NONE.EXE", text), 1);
    EXPECT_STREQ(text, "");
}

// With TRUE, results 1 and 3 share one text; with FALSE, each result from 1 to 3 has its own.
TEST(DescriptionText, Ids) {
    EXPECT_EQ(description_text_id(TRUE, 1), 136u);
    EXPECT_EQ(description_text_id(TRUE, 3), 136u);
    EXPECT_EQ(description_text_id(FALSE, 1), 110u);
    EXPECT_EQ(description_text_id(FALSE, 2), 109u);
    EXPECT_EQ(description_text_id(FALSE, 3), 111u);
}

TEST(FileDate, MonthDayYear) {
    char out[16];
    // A DOS date packs years since 1980 from bit 9, the month from bit 5 and the day in the low
    // five bits: 14, 3 and 7 give 7271.
    format_dos_date((WORD)(((1994 - 1980) << 9) | (3 << 5) | 7), out, sizeof out);
    EXPECT_STREQ(out, "03/07/1994");
    // 127 years after 1980 is the most the seven year bits can hold.
    format_dos_date((WORD)(((2107 - 1980) << 9) | (12 << 5) | 31), out, sizeof out);
    EXPECT_STREQ(out, "12/31/2107");
    // Month and day zero are printed as they stand, not rejected.
    format_dos_date(0, out, sizeof out);
    EXPECT_STREQ(out, "00/00/1980");
}

TEST(FileInfoView, AttributesSizeDate) {
    Drives d;
    Drives::write(d.drive('C') / ".ro", "1234567");
    chmod((d.drive('C') / ".ro").c_str(), 0444);
    Drives::write(d.drive('C') / "plain", "");
    FileInfoView v;
    // The upper-case path must find the lower-case name on disk.
    ASSERT_TRUE(file_info_view("C:\\.RO", &v));
    EXPECT_STREQ(v.size, "7");
    EXPECT_TRUE(v.read_only);
    EXPECT_TRUE(v.hidden);
    EXPECT_FALSE(v.system);
    EXPECT_TRUE(v.archive); // the layer sets it on every file
    // The file was written just now, so only the length of MM/DD/YYYY is checked.
    EXPECT_EQ(std::strlen(v.date), 10u);
    ASSERT_TRUE(file_info_view("C:\\PLAIN", &v));
    EXPECT_FALSE(v.read_only);
    EXPECT_FALSE(v.hidden);
    EXPECT_STREQ(v.size, "0");
    EXPECT_FALSE(file_info_view("C:\\NONE", &v));
    // A file over 2 GiB shows its real size.
    Drives::write(d.drive('C') / "big", "");
    // 3 GiB does not fit a signed 32-bit size, which would show it as -1073741824.
    std::filesystem::resize_file(d.drive('C') / "big", 3ull << 30); // sparse
    ASSERT_TRUE(file_info_view("C:\\BIG", &v));
    EXPECT_STREQ(v.size, "3221225472");
}

// Names that differ only in case are different files: each shows its own size and date.
TEST(FileInfoView, CaseTwinsShowTheirOwnFile) {
    Drives d;
    struct {
        const char* name;
        size_t size;
        int year;
    } twins[] = {{"Case.txt", 10, 2001}, {"CASE.TXT", 2000, 2002}, {"case.txt", 333, 2003}};
    // All three files are created before the first look-up, so that each look-up has to choose
    // among the twins.
    for (auto& t : twins) {
        Drives::write(d.drive('C') / t.name, std::string(t.size, 'x'));
        struct tm when = {};
        when.tm_year = t.year - 1900;
        // Months count from 0, so 5 is June, shown as 06 below.
        when.tm_mon = 5;
        when.tm_mday = 15;
        // Noon keeps the date on the 15th even if daylight saving moves the time by an hour.
        when.tm_hour = 12;
        struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
        // Set after the write, which would otherwise replace the modification time with the
        // present one.
        ASSERT_EQ(utimes((d.drive('C') / t.name).c_str(), times), 0);
    }
    for (auto& t : twins) {
        SCOPED_TRACE(t.name);
        FileInfoView v;
        ASSERT_TRUE(file_info_view((std::string("C:\\") + t.name).c_str(), &v));
        EXPECT_EQ(std::string(v.size), std::to_string(t.size));
        EXPECT_EQ(std::string(v.date), "06/15/" + std::to_string(t.year));
    }
}

} // namespace
