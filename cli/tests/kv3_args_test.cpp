// Command-line parsing: what is accepted, what is refused with status 64.
#include <cctype>
#include "cli/kv3_args.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Splits the line at blanks and puts the program name in front, as main would receive it. A word
// written as '' stands for an empty argument, which splitting at blanks cannot produce; there is
// no other quoting.
int parse(const std::string& line, Kv3Args& args, std::string& error) {
    std::vector<std::string> words{"kv3"};
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w == "''" ? "" : w);
    // Built after words is complete, since growing that vector would move its strings and leave
    // these pointers dangling. They end with this function while the tests read args later, so the
    // parser has to copy what it keeps.
    std::vector<const char*> argv;
    for (auto& w : words)
        argv.push_back(w.c_str());
    return parse_kv3_args(static_cast<int>(argv.size()), argv.data(), args, error);
}

// reason_part is a fragment that must occur in the message, so the rest of the wording may change.
struct Refused {
    const char* line;
    const char* reason_part;
};

// googletest calls this to show a parameter. "l a.kv3" becomes "l_a_kv3", and the cast keeps
// isalnum from getting a negative value.
void PrintTo(const Refused& c, std::ostream* os) {
    for (const char* p = c.line; *p; ++p) *os << (std::isalnum((unsigned char)*p) ? *p : '_');
}

class RefusedLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedLine, GivesUsageStatusAndReason) {
    Kv3Args args;
    std::string error;
    EXPECT_EQ(parse(GetParam().line, args, error), KV3_EXIT_USAGE) << GetParam().line;
    EXPECT_NE(error.find(GetParam().reason_part), std::string::npos) << "error: " << error;
}

// Most rows hold one mistake in an otherwise valid line, so the reason found is the one meant.
// "3x" shows that a descriptor must be a number to its last character, and the final row that -C
// is refused beside an option wipe does take.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLine,
    ::testing::Values(Refused{"", "no command"}, Refused{"z arc", "unknown command"},
                      Refused{"a arc.kv3", "at least one file"}, Refused{"l", "exactly one archive"},
                      Refused{"l a.kv3 b.kv3", "exactly one archive"}, Refused{"t", "exactly one archive"},
                      Refused{"x", "needs an archive"}, Refused{"wipe", "at least one"},
                      Refused{"a arc f -m aes", "unknown method"}, Refused{"a arc f -m", "needs a value"},
                      Refused{"l arc --flat", "does not apply"}, Refused{"x arc -r", "does not apply"},
                      Refused{"wipe f --password-file p", "does not apply"},
                      Refused{"t arc --default-password", "does not apply"},
                      Refused{"a arc f --replace=1", "takes no value"},
                      Refused{"a arc f --bogus", "unknown option"}, Refused{"a arc f -Z", "unknown option"},
                      Refused{"x arc -y -n", "exclude"},
                      Refused{"x arc --password-fd 3 --default-password", "at most one"},
                      Refused{"x arc --password-file p --password-fd 0", "at most one"},
                      Refused{"x arc --password-fd -1", "descriptor number"},
                      Refused{"x arc --password-fd 3x", "descriptor number"},
                      Refused{"a arc ''", "empty name"}, Refused{"wipe f --delete -C d", "does not apply"}));

// Options stand before, between and behind the names: the first plain word is the archive and the
// others are files in their given order. Values come both as the next word and behind "=".
TEST(Kv3Args, AddWithEveryOption) {
    Kv3Args args;
    std::string error;
    ASSERT_EQ(
        parse("a -m des2 out.kv3 docs --replace -r -C /tmp/base -q --password-fd=5 notes.txt", args, error),
        0)
        << error;
    EXPECT_EQ(args.command, KV3_ADD);
    EXPECT_EQ(args.archive, "out.kv3");
    EXPECT_EQ(args.files, (std::vector<std::string>{"docs", "notes.txt"}));
    EXPECT_EQ(args.algorithm, 2);
    EXPECT_TRUE(args.replace);
    EXPECT_TRUE(args.recurse);
    EXPECT_TRUE(args.quiet);
    EXPECT_EQ(args.start_dir, "/tmp/base");
    EXPECT_EQ(args.password_fd, 5);
}

// In "-rqmsrotor" r and q are flags, and m takes the rest of the word, "srotor", as its value,
// which is algorithm 0.
TEST(Kv3Args, BundledShortFlagsAndAttachedValues) {
    Kv3Args args;
    std::string error;
    ASSERT_EQ(parse("a -rqmsrotor arc f", args, error), 0) << error;
    EXPECT_TRUE(args.recurse);
    EXPECT_TRUE(args.quiet);
    EXPECT_EQ(args.algorithm, 0);
    // Uses the same args again: the file list expected below has no "f" from the first line, so a
    // parse must not add to earlier results.
    ASSERT_EQ(parse("x arc -oout --flat -y A.TXT SUB\\B.TXT", args, error), 0) << error;
    EXPECT_EQ(args.output_dir, "out");
    EXPECT_TRUE(args.flat);
    EXPECT_EQ(args.answer, KV3_YES_ALL);
    EXPECT_EQ(args.files, (std::vector<std::string>{"A.TXT", "SUB\\B.TXT"}));
}

// The -y before the dashes counts as an option; what follows them is a file name even when it
// looks like one, so --delete leaves simple_delete off.
TEST(Kv3Args, DoubleDashEndsOptions) {
    Kv3Args args;
    std::string error;
    ASSERT_EQ(parse("wipe -y -- -n --delete", args, error), 0) << error;
    EXPECT_EQ(args.command, KV3_WIPE);
    EXPECT_EQ(args.answer, KV3_YES_ALL);
    EXPECT_FALSE(args.simple_delete);
    EXPECT_EQ(args.files, (std::vector<std::string>{"-n", "--delete"}));
}

// The first line has an unknown command and an option without a fitting command, yet parsing
// returns 0 because help was asked for.
TEST(Kv3Args, HelpWinsOverMistakes) {
    Kv3Args args;
    std::string error;
    EXPECT_EQ(parse("bogus --help --flat", args, error), 0);
    EXPECT_TRUE(args.help);
    EXPECT_EQ(parse("-h", args, error), 0);
    EXPECT_TRUE(args.help);
}

// The position in the list is the algorithm number, so the order matters. Names are matched with
// their case: "DES" gives -1.
TEST(Kv3Args, MethodNames) {
    const char* names[] = {"srotor", "des", "des2", "des3"};
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(algorithm_from_name(names[a]), a);
        EXPECT_STREQ(algorithm_name(a), names[a]);
    }
    EXPECT_EQ(algorithm_from_name("DES"), -1);
}

// wipe works without an archive, so its first plain word is already a file and archive stays
// empty.
TEST(Kv3Args, WipeOptions) {
    Kv3Args args;
    std::string error;
    ASSERT_EQ(parse("wipe --delete --remove-empty-dirs -n a b", args, error), 0) << error;
    EXPECT_TRUE(args.simple_delete);
    EXPECT_TRUE(args.remove_empty_dirs);
    EXPECT_EQ(args.answer, KV3_NO);
    EXPECT_TRUE(args.archive.empty());
    EXPECT_EQ(args.files.size(), 2u);
}

} // namespace
