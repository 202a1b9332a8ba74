// The mask matcher.
#include "selection/selection_list.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct MaskCase {
    const char* name;
    const char* mask;
    bool match;
};
// Readable, stable test names: the name (its length when long) and the mask.
void PrintTo(const MaskCase& c, std::ostream* os) {
    std::string name(c.name);
    if (name.size() > 20) name = name.substr(0, 8) + "...(" + std::to_string(name.size()) + ")";
    *os << "'" << name << "' ~ '" << c.mask << "'";
}

// 254 characters, and the same with a B after them.
const std::string LONG_A_TEXT(254, 'A');
const std::string LONG_A_B_TEXT = LONG_A_TEXT + "B";
const char* const LONG_A = LONG_A_TEXT.c_str();
const char* const LONG_A_B = LONG_A_B_TEXT.c_str();

class MatchMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchMask, Decides) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(match_mask(c.name, c.mask) != FALSE, c.match)
        << "name '" << c.name << "' mask '" << c.mask << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchMask,
    ::testing::Values(
        // No special meaning for '.'
        MaskCase{"README", "*.*", false}, MaskCase{"README.", "*.*", true}, MaskCase{"A.TXT", "?.TXT", true},
        MaskCase{".TXT", "?.TXT", false}, MaskCase{"README.TXT", "*.TXT", true},
        MaskCase{"README", "*.", false}, MaskCase{"README.", "*.", true},
        // Exact ends
        MaskCase{"AB", "A", false}, MaskCase{"A", "A?", false}, MaskCase{"A", "A[B]", false},
        MaskCase{"", "", true}, MaskCase{"", "*", true}, MaskCase{"A", "", false}, MaskCase{"", "?", false},
        MaskCase{"", "[A]", false},
        // Classes and ranges
        MaskCase{"B", "[A-C]", true}, MaskCase{"B", "[^A-C]", false}, MaskCase{"D", "[^A-C]", true},
        MaskCase{"B", "[A-C", false}, MaskCase{"B", "[ABC]", true}, MaskCase{"D", "[ABC]", false},
        MaskCase{"X1", "X[0-9]", true}, MaskCase{"XA", "X[0-9]", false}, MaskCase{"F.C", "F.[CH]", true},
        MaskCase{"F.H", "F.[CH]", true}, MaskCase{"F.O", "F.[CH]", false}, MaskCase{"-", "[-A]", true},
        MaskCase{"A", "[A-]", true}, MaskCase{"-", "[A-]", true},
        // Octal and other escapes
        MaskCase{"A", "[\\101]", true}, MaskCase{"B", "[\\101]", false}, MaskCase{"B", "[\\101-\\103]", true},
        MaskCase{"]", "[\\]]", true}, MaskCase{"\\", "[\\\\]", true}, MaskCase{"A", "[\\", false},
        MaskCase{"A", "[\\101", false},
        // Signed bytes: 0x80..0xFF lie below the ASCII range
        MaskCase{"\xE9", "[\\200-\\377]", true}, MaskCase{"A", "[\\200-\\377]", false},
        MaskCase{"\xE9", "[a-\\377]", false}, MaskCase{"A", "[\\377-z]", true},
        MaskCase{"\xE9", "[\\377-z]", false},
        // The member holding the character moves the mask on by one more: "[A\]]" closes at the
        // escaped bracket for A, leaving "]" to match.
        MaskCase{"A]", "[A\\]]", true}, MaskCase{"A", "[A\\]]", false},
        // Stars
        MaskCase{"ABC", "A*C", true}, MaskCase{"AC", "A*C", true}, MaskCase{"ABD", "A*C", false},
        MaskCase{"ABCBC", "*BC", true}, MaskCase{"A.B.C", "*.*.*", true}, MaskCase{"AB", "**B", true},
        MaskCase{"LETTER.TXT", "L*[T]", true},
        // A long name against many stars: each star's retries stay polynomial (these took hours)
        MaskCase{LONG_A, "*A*A*A*A*A*B", false}, MaskCase{LONG_A_B, "*A*A*A*A*A*B", true},
        MaskCase{LONG_A, "*?*?*?*?*?*[B]", false}, MaskCase{LONG_A_B, "*A*[^A]", true},
        // No case folding
        MaskCase{"readme.txt", "*.TXT", false}, MaskCase{"a", "A", false}, MaskCase{"a", "[A-Z]", false}));

} // namespace
