// The progress line drawn from the status window's fields.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, ShowsPhasePercentagesBytesAndName) {
    StatusFields f;
    f.status = "Encrypting";
    f.current_file = "DOCS\\A.TXT";
    f.done = 3 * 1024 * 1024;
    f.remaining = 1024 * 1024;
    f.total_percent = 75;
    f.file_percent = 40;
    std::string line = format_progress_line(f, 100);
    EXPECT_LE(line.size(), 100u);
    EXPECT_EQ(line.rfind("Encrypting", 0), 0u) << line;
    EXPECT_NE(line.find(" 75%"), std::string::npos) << line;
    EXPECT_NE(line.find("file  40%"), std::string::npos) << line;
    EXPECT_NE(line.find("3.0 MiB/4.0 MiB"), std::string::npos) << line;
    EXPECT_NE(line.find("DOCS\\A.TXT"), std::string::npos) << line;
    // 75 % of the bar is filled.
    auto open = line.find('['), close = line.find(']');
    ASSERT_NE(close, std::string::npos);
    std::string bar = line.substr(open + 1, close - open - 1);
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
        EXPECT_NE(static_cast<unsigned char>(line[dots + 3]) & 0xC0, 0x80u) << width;
    }
}

TEST(ProgressLine, Bytes) {
    EXPECT_EQ(format_bytes(0), "0 B");
    EXPECT_EQ(format_bytes(1023), "1023 B");
    EXPECT_EQ(format_bytes(1536), "1.5 KiB");
    EXPECT_EQ(format_bytes(5LL * 1024 * 1024 * 1024), "5.0 GiB");
    EXPECT_EQ(format_bytes(-5), "0 B");
}

} // namespace
