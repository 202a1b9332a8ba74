/*
 * Checks parse_help on short help texts: how lines gather into topics and blocks, which lines
 * starting with @ are taken as directives and which braces become jumps. The two parameterized
 * suites put one table line into a topic numbered 1 and compare what comes out. The plain tests
 * use longer texts, and one of them also reads a sample file below KV_SOURCE_DIR.
 */
#include <cctype>
#include "services/help_file.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using kv::services::parse_help;

namespace {

TEST(HelpFile, TopicsParagraphsAndPreformattedLines) {
    // Neighbouring plain lines join into one paragraph with a blank between them, and the empty
    // line ends it. An indented line is a block of its own that loses its indent but keeps its
    // inner blanks. A doubled @ at the start of a line gives text with a single one.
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
    // Counts the leading topic 1 too: 1 means the line stayed text, 2 that it opened a topic.
    std::size_t topics;
};
// gtest finds this by argument-dependent lookup and uses it instead of dumping the struct's bytes.
void PrintTo(const BadLine& c, std::ostream* os) {
    // The cast matters because isalnum is undefined for a negative char.
    for (const char* p = c.text; *p; ++p) *os << (std::isalnum((unsigned char)*p) ? *p : '_');
}
class HelpFileBadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(HelpFileBadLines, MalformedTopicLinesStayText) {
    auto f = parse_help(std::string("@topic 1 A\n") + GetParam().text + "\n");
    EXPECT_EQ(f.topics.size(), GetParam().topics);
}

// Topic numbers fill 32 bits: 4294967295 is the largest and still taken, 99999999999 is too big. A
// number without a title, as in "@topic 2", is enough.
INSTANTIATE_TEST_SUITE_P(Table, HelpFileBadLines,
                         ::testing::Values(BadLine{"@topic x Title", 1}, BadLine{"@topic", 1},
                                           BadLine{"@topic 12a Title", 1},
                                           BadLine{"@topic 99999999999 Big", 1},
                                           BadLine{"@topic 4294967295 Max", 2}, BadLine{"@topic 2", 2}));

TEST(HelpFile, IndexAndRepeatedTopicsAndTheSample) {
    auto f = parse_help("@index 5\n@topic 5 Old\nold\n@topic 5 New\nnew\n");
    EXPECT_TRUE(f.has_index);
    EXPECT_EQ(f.index, 5u);
    // The second "@topic 5" replaces the first one's title.
    EXPECT_EQ(f.topics.at(5).title, "New");
    const char* src = std::getenv("KV_SOURCE_DIR");
    // The checks above have already run, so a skip leaves out only those that follow.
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

// Jumps: "{text|n}" shows text as a jump to topic n; anything else with braces stays text as written.
struct JumpCase {
    const char* line;
    const char* shown;
    std::size_t start, length; // of the one jump; length 0: none
    std::uint32_t context;
};
void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}
class HelpFileJumps : public ::testing::TestWithParam<JumpCase> {};

TEST_P(HelpFileJumps, BracedTextWithANumberIsAJump) {
    const JumpCase& c = GetParam();
    // The indent is not part of the block's text, so the same offsets hold for both kinds.
    for (const char* indent : {"", "  "}) { // a paragraph and a kept line
        auto f = parse_help(std::string("@topic 1 A\n") + indent + c.line + "\n");
        const auto& b = f.topics.at(1).blocks.at(0);
        EXPECT_EQ(b.text, c.shown) << c.line;
        if (c.length == 0) {
            EXPECT_TRUE(b.links.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(b.links.size(), 1u) << c.line;
        EXPECT_EQ(b.links[0].start, c.start);
        EXPECT_EQ(b.links[0].length, c.length);
        EXPECT_EQ(b.links[0].context, c.context);
    }
}

// Offsets count in the shown text, without the braces: "see " is 4 long, so Passwords starts at 4.
// "{{" gives one brace, so "{literal} " takes 10 places and Two starts at 10.
INSTANTIATE_TEST_SUITE_P(Table, HelpFileJumps,
                         ::testing::Values(JumpCase{"see {Passwords|117} there", "see Passwords there", 4, 9, 117},
                                           JumpCase{"{The main window|120}", "The main window", 0, 15, 120},
                                           JumpCase{"{{literal} {Two|2}", "{literal} Two", 10, 3, 2},
                                           JumpCase{"{no bar}", "{no bar}", 0, 0, 0},
                                           JumpCase{"{empty|}", "{empty|}", 0, 0, 0},
                                           JumpCase{"{x|12a}", "{x|12a}", 0, 0, 0},
                                           JumpCase{"{|5}", "{|5}", 0, 0, 0},
                                           JumpCase{"{x|99999999999}", "{x|99999999999}", 0, 0, 0},
                                           JumpCase{"{open|5", "{open|5", 0, 0, 0}));

TEST(HelpFile, JumpsInJoinedLinesAndTheKeywordIndex) {
    auto f = parse_help("@keywords 7\n@topic 1 A\nfirst {one|2}\nthen {two|3}\n@topic 7 Keys\n");
    EXPECT_TRUE(f.has_keywords);
    EXPECT_EQ(f.keywords, 7u);
    const auto& b = f.topics.at(1).blocks.at(0);
    EXPECT_EQ(b.text, "first one then two");
    ASSERT_EQ(b.links.size(), 2u);
    // Counted in the joined text: "first one " is 10 long and "then " adds 5, so the second jump
    // starts at 15.
    EXPECT_EQ(b.links[1].start, 15u);
    EXPECT_EQ(b.links[1].context, 3u);
    EXPECT_FALSE(parse_help("@topic 1 A\n").has_keywords);
}

} // namespace
