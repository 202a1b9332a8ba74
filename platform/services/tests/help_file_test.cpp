/*
 * Feeds help source text to parse_help and checks the topics, blocks and index it returns. Short
 * texts cover the grammar, a table covers odd topic lines, and a sample file is read only when
 * KV_SOURCE_DIR is set.
 */
#include <cctype>
#include "services/help_file.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using kv::services::parse_help;

namespace {

TEST(HelpFile, TopicsParagraphsAndPreformattedLines) {
    // Adjacent lines join with a blank into one block, and an empty line ends it. An indented line
    // is a block of its own that loses the indent but keeps its inner blanks. A doubled @ at the
    // start gives a literal one.
    auto f = parse_help("; comment\n@topic 117 Passwords\nline one\nline two\n\n  kept   as is\nnext para\r\n"
                        "@topic 9 Other\n@@at sign\n");
    ASSERT_EQ(f.topics.size(), 2u);
    ASSERT_EQ(f.order.size(), 2u);
    EXPECT_EQ(f.order[0], 117u);
    EXPECT_FALSE(f.has_index);
    EXPECT_EQ(f.index, 117u) << "without @index the first topic is the index";
    const auto& t = f.topics.at(117);
    EXPECT_EQ(t.title, "Passwords");
    ASSERT_EQ(t.blocks.size(), 3u);
    EXPECT_FALSE(t.blocks[0].preformatted);
    EXPECT_EQ(t.blocks[0].text, "line one line two");
    EXPECT_TRUE(t.blocks[1].preformatted);
    EXPECT_EQ(t.blocks[1].text, "kept   as is");
    EXPECT_EQ(t.blocks[2].text, "next para") << "CR LF line ends";
    ASSERT_EQ(f.topics.at(9).blocks.size(), 1u);
    EXPECT_EQ(f.topics.at(9).blocks[0].text, "@at sign");
}

struct BadLine {
    const char* text;
    std::size_t topics;
};
void PrintTo(const BadLine& c, std::ostream* os) {
    for (const char* p = c.text; *p; ++p) *os << (std::isalnum((unsigned char)*p) ? *p : '_');
}
class HelpFileBadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(HelpFileBadLines, MalformedTopicLinesStayText) {
    // The first topic is valid, so a count of 1 means the added line was refused and 2 that it
    // opened a topic.
    auto f = parse_help(std::string("@topic 1 A\n") + GetParam().text + "\n");
    EXPECT_EQ(f.topics.size(), GetParam().topics);
}

// 4294967295 is the largest 32-bit number and still passes, while 99999999999 does not fit. A
// title may be missing, a number may not.
INSTANTIATE_TEST_SUITE_P(Table, HelpFileBadLines,
                         ::testing::Values(BadLine{"@topic x Title", 1}, BadLine{"@topic", 1},
                                           BadLine{"@topic 12a Title", 1},
                                           BadLine{"@topic 99999999999 Big", 1},
                                           BadLine{"@topic 4294967295 Max", 2}, BadLine{"@topic 2", 2}));

TEST(HelpFile, IndexAndRepeatedTopicsAndTheSample) {
    // The later of two topics with the same number wins.
    auto f = parse_help("@index 5\n@topic 5 Old\nold\n@topic 5 New\nnew\n");
    EXPECT_TRUE(f.has_index);
    EXPECT_EQ(f.index, 5u);
    EXPECT_EQ(f.topics.at(5).title, "New");
    const char* src = std::getenv("KV_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "KV_SOURCE_DIR not set";
    std::ifstream in(std::string(src) + "/platform/services/tests/sample.hlp", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto sample = parse_help(ss.str());
    EXPECT_EQ(sample.index, 100u);
    EXPECT_EQ(sample.topics.size(), 3u);
    EXPECT_EQ(sample.topics.at(117).blocks.size(), 2u);
    EXPECT_FALSE(kv::services::using_help_file().topics.empty());
}

} // namespace
