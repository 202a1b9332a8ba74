// Password sources: first line only, line ends dropped, nothing read past the line, ANSI key text.
#include <cctype>
#include "cli/password_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// One row for the pipe test: all of written goes in, password is what must come back, and
// left_in_pipe is what must still be readable afterwards, which exposes any reading past the first
// line.
struct FdCase {
    std::string written;
    std::string password;
    std::string left_in_pipe;
};

// Readable, stable test names: the letters and digits of the case's text.
void print_plain(const std::string& text, std::ostream* os) {
    // The unsigned char matters because isalnum is undefined for negative values, which bytes such
    // as 0xC3 could give as plain char.
    for (unsigned char ch : text) *os << (std::isalnum(ch) ? char(ch) : '_');
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FdCase.
void PrintTo(const FdCase& c, std::ostream* os) {
    print_plain(c.written, os);
}

class PasswordFromFd : public ::testing::TestWithParam<FdCase> {};

TEST_P(PasswordFromFd, TakesTheFirstLineOnly) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const FdCase& c = GetParam();
    ASSERT_EQ(write(p[1], c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    // With the write end closed, a reader sees end of file; otherwise the "no line end" row and
    // the draining loop below would block forever.
    close(p[1]);
    std::string password, error;
    EXPECT_EQ(read_password_fd(p[0], password, error), 0) << error;
    EXPECT_EQ(password, c.password);
    std::string rest;
    char buf[64];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        rest.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(rest, c.left_in_pipe);
    close(p[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordFromFd,
                         ::testing::Values(FdCase{"secret\nnext line\n", "secret", "next line\n"},
                                           FdCase{"dos line\r\n", "dos line", ""},
                                           FdCase{"no line end", "no line end", ""},
                                           FdCase{"  blanks kept  \n", "  blanks kept  ", ""},
                                           FdCase{"\n", "", ""}));

TEST(PasswordInput, ClosedDescriptorIsRefused) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Both ends are closed, so p[0] is only a stale number. Nothing may open a descriptor before
    // the call, or that number could become valid again.
    close(p[0]);
    close(p[1]);
    std::string password, error;
    EXPECT_EQ(read_password_fd(p[0], password, error), 1);
    EXPECT_NE(error.find("not open"), std::string::npos) << error;
}

TEST(PasswordInput, OverlongLineIsRefused) {
    // mkstemp overwrites the X's in place, so this must be a writable array; afterwards it holds
    // the real file name.
    char path[] = "/tmp/kv3pwXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Ten bytes over the limit and no line end anywhere.
    std::string big(KV3_PASSWORD_LINE_MAX + 10, 'x');
    ASSERT_EQ(write(fd, big.data(), big.size()), static_cast<ssize_t>(big.size()));
    close(fd);
    std::string password, error;
    EXPECT_EQ(read_password_file(path, password, error), 1);
    EXPECT_NE(error.find("too long"), std::string::npos);
    unlink(path);
}

TEST(PasswordInput, FileFirstLineAndMissingFile) {
    char path[] = "/tmp/kv3pwXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "pw1\npw2\n", 8), 8);
    close(fd);
    std::string password, error;
    EXPECT_EQ(read_password_file(path, password, error), 0) << error;
    EXPECT_EQ(password, "pw1");
    // Removing the file lets the same path serve as the missing-file case.
    unlink(path);
    EXPECT_EQ(read_password_file(path, password, error), 1);
    EXPECT_NE(error.find(path), std::string::npos);
}

// When ok is false, key is not compared, so refused rows leave it empty.
struct KeyCase {
    std::string utf8;
    bool ok;
    std::string key;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    print_plain(c.utf8, os);
}

class KeyText : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyText, AnsiAndCutTo24) {
    std::string key, error;
    EXPECT_EQ(password_to_key_text(GetParam().utf8, key, error), GetParam().ok) << error;
    if (GetParam().ok) {
        EXPECT_EQ(key, GetParam().key);
    }
}

// The 30-digit row must come back as its first 24 characters. The last row passes an explicit
// length of 3, since a plain literal would end at its zero byte.
INSTANTIATE_TEST_SUITE_P(Table, KeyText,
                         ::testing::Values(KeyCase{"abc", true, "abc"},
                                           KeyCase{"123456789012345678901234567890", true,
                                                   "123456789012345678901234"},
                                           KeyCase{"caf\xC3\xA9", true, "caf\xE9"}, // e acute: one ANSI byte
                                           KeyCase{"\xE2\x82\xAC", true, "\x80"},   // euro sign
                                           KeyCase{"\xCE\xA9mega", false, ""}, // Greek Omega: no ANSI form
                                           KeyCase{std::string("a\0b", 3), false, ""}));

} // namespace
