// dosprobe prints its known-answer lines byte for byte as the reference file holds them. The
// reference ciphertexts were computed with an independent DES, not taken from this program.
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the dosprobe executable through a shell, collects its standard output and checks it twice:
// as a whole against the reference file, and line by line for its layout. Each test starts the
// program anew, so the two share no state. KV_BIN_DIR and KV_SOURCE_DIR, when set, take the place
// of the paths compiled in.
std::string dosprobe_path() {
    if (const char* bin = std::getenv("KV_BIN_DIR")) return std::string(bin) + "/dosprobe";
    return KV_DOSPROBE;
}

std::string golden_path() {
    if (const char* src = std::getenv("KV_SOURCE_DIR"))
        return std::string(src) + "/des/tests/dosprobe.golden";
    return KV_DOSPROBE_GOLDEN;
}

struct Output {
    int status;
    std::string text;
};

// The quotes keep a path with spaces in one piece, and /dev/null gives a program that reads its
// input an end of file at once. The status stays -1 when popen fails or the shell does not exit
// normally.
Output run_dosprobe() {
    Output o{-1, {}};
    FILE* p = popen(("'" + dosprobe_path() + "' </dev/null").c_str(), "r");
    if (!p) return o;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        o.text.append(buf, n);
    const int status = pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// A final newline adds no entry: "a\n\n" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start)); // an unterminated tail shows up as a line of its own
    return lines;
}

bool is_hex16(const std::string& s) {
    if (s.size() != 16) return false;
    for (char c : s) {
        // Capitals are refused. The cast keeps a negative char out of isdigit, where it would be
        // undefined.
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    }
    return true;
}

} // namespace

TEST(Dosprobe, OutputMatchesTheReferenceByteForByte) {
    std::ifstream in(golden_path(), std::ios::binary);
    ASSERT_TRUE(in) << golden_path();
    std::stringstream golden;
    golden << in.rdbuf();

    const Output o = run_dosprobe();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.text, golden.str());
}

TEST(Dosprobe, FourResultLinesThenOneEmptyLine) {
    const Output o = run_dosprobe();
    const std::vector<std::string> lines = lines_of(o.text);
    ASSERT_EQ(lines.size(), 5u) << o.text;
    EXPECT_EQ(lines[4], "");
    // Five lines mean the text is not empty, so back() is valid.
    ASSERT_EQ(o.text.back(), '\n');

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i]);
        // "ECB <plain> -> <cipher> -> <decrypted>"
        ASSERT_EQ(lines[i].size(), 4u + 16 + 4 + 16 + 4 + 16);
        // The offsets add up the fields: the plain block at 4, the cipher at 24, the decrypted
        // block at 44, 60 characters in all.
        EXPECT_EQ(lines[i].substr(0, 4), "ECB ");
        EXPECT_EQ(lines[i].substr(20, 4), " -> ");
        EXPECT_EQ(lines[i].substr(40, 4), " -> ");
        const std::string plain = lines[i].substr(4, 16);
        const std::string cipher = lines[i].substr(24, 16);
        const std::string back = lines[i].substr(44, 16);
        EXPECT_TRUE(is_hex16(plain) && is_hex16(cipher) && is_hex16(back));
        EXPECT_EQ(back, plain);
        EXPECT_NE(cipher, plain);
    }
    EXPECT_EQ(lines[0].substr(4, 16), "0a202020544f2059"); // leading zero kept
    EXPECT_EQ(lines[1], lines[3]);                         // equal blocks, each enciphered alone
}
