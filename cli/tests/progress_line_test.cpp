// The progress line drawn from the status window's fields.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, ShowsPhasePercentagesBytesAndName) {
    StatusFields f;
    f.status = "Encrypting";
    f.current_file = "DOCS\\A.TXT";
    // The byte counts print as done against done plus remaining, so 3 MiB and 1 MiB must read 3.0
    // MiB/4.0 MiB.
    f.done = 3 * 1024 * 1024;
    f.remaining = 1024 * 1024;
    f.total_percent = 75;
    f.file_percent = 40;
    std::string line = format_progress_line(f, 100);
    EXPECT_LE(line.size(), 100u);
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // check.
    EXPECT_EQ(line.rfind("Encrypting", 0), 0u) << line;
    EXPECT_NE(line.find(" 75%"), std::string::npos) << line;
    // Two spaces before 40 pin the padding: the number takes three columns, as 100 would.
    EXPECT_NE(line.find("file  40%"), std::string::npos) << line;
    EXPECT_NE(line.find("3.0 MiB/4.0 MiB"), std::string::npos) << line;
    EXPECT_NE(line.find("DOCS\\A.TXT"), std::string::npos) << line;
    // 75 % of the bar is filled.
    auto open = line.find('['), close = line.find(']');
    ASSERT_NE(close, std::string::npos);
    std::string bar = line.substr(open + 1, close - open - 1);
    // The index of the first other character equals the count of leading hashes. The expected
    // count rounds down: a bar of 30 cells would need 22.
    size_t hashes = bar.find_first_not_of('#');
    EXPECT_EQ(hashes, bar.size() * 75 / 100) << bar;
}

TEST(ProgressLine, NarrowTerminalCutsTheNameFromTheLeft) {
    StatusFields f;
    f.status = "Decrypting";
    f.current_file = "A\\VERY\\LONG\\PATH\\TO\\SOME\\MEMBER-NAME.TXT";
    f.total_percent = 250; // out of range reads as 100
    std::string line = format_progress_line(f, 70);
    EXPECT_LE(line.size(), 70u);
    EXPECT_NE(line.find("100%"), std::string::npos) << line;
    EXPECT_NE(line.find("..."), std::string::npos) << line;
    // The end of the path has to survive the cut, since it holds the member's own name.
    EXPECT_NE(line.find("NAME.TXT"), std::string::npos) << line;
    EXPECT_EQ(line.find("##."), std::string::npos) << "bar must be full: " << line;
}

TEST(ProgressLine, NameCutNeverSplitsAUtf8Character) {
    StatusFields f;
    f.status = "Wiping";
    f.current_file = std::string(40, '\xC3'); // placeholder replaced below
    f.current_file.clear();
    for (int i = 0; i < 40; ++i)
        f.current_file += "\xC3\xA9"; // e acute, two bytes each
    for (int width = 60; width < 80; ++width) {
        std::string line = format_progress_line(f, width);
        auto dots = line.find("...");
        ASSERT_NE(dots, std::string::npos);
        // Masking with 0xC0 exposes a UTF-8 continuation byte: 0xA9 gives 0x80 and fails, while
        // the lead byte 0xC3 gives 0xC0 and passes.
        EXPECT_NE(static_cast<unsigned char>(line[dots + 3]) & 0xC0, 0x80u) << width;
    }
}

// From the first report to the last, with names short and long, the line fills the same columns and
// its bar stays where it is.
TEST(ProgressLine, KeepsItsWidth) {
    // Counts characters, not bytes, by skipping continuation bytes: the 16 bytes of the second
    // step's name count as 14 columns.
    auto cols = [](const std::string& s) {
        size_t n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    };
    struct Step {
        const char* status;
        const char* name;
        long long done, remaining;
        unsigned total;
    } steps[] = {{"Encrypting", "A.TXT", 0, 5000000000LL, 0},
                 {"Encrypting", "DOCS\\GR\xC3\x9C\xC3\x9F" "E.TXT", 512, 5000000000LL, 1},
                 {"Saving", "", 700LL * 1024 * 1024, 4000000000LL, 14},
                 {"Merging", "A\\VERY\\LONG\\PATH\\TO\\SOME\\MEMBER-NAME-THAT-GOES-ON.TXT", 3000000000LL, 10,
                  99}};
    for (int width : {60, 79, 120}) {
        // Reset for each width, because the bar need only stay put among lines of the same width.
        size_t bar_at = std::string::npos;
        for (const Step& s : steps) {
            StatusFields f;
            f.status = s.status;
            f.current_file = s.name;
            f.done = s.done;
            f.remaining = s.remaining;
            f.total_percent = s.total;
            std::string line = format_progress_line(f, width);
            // Equality, not an upper bound: even the step with an empty name must be padded to the
            // full width.
            EXPECT_EQ(cols(line), static_cast<size_t>(width)) << line;
            size_t bar = line.find('[');
            if (bar_at == std::string::npos) bar_at = bar;
            EXPECT_EQ(bar, bar_at) << line;
            EXPECT_EQ(line.find(']') - bar, line.find(']') - bar_at) << line;
        }
    }
}

// Covers the last value before the unit changes, a fraction (1536 / 1024 = 1.5), a count beyond 32
// bits, and a negative count, which reads as zero.
TEST(ProgressLine, Bytes) {
    EXPECT_EQ(format_bytes(0), "0 B");
    EXPECT_EQ(format_bytes(1023), "1023 B");
    EXPECT_EQ(format_bytes(1536), "1.5 KiB");
    EXPECT_EQ(format_bytes(5LL * 1024 * 1024 * 1024), "5.0 GiB");
    EXPECT_EQ(format_bytes(-5), "0 B");
}

} // namespace
