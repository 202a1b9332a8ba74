// Password sources: first line only, line ends dropped, nothing read past the line, ANSI key text.
#include <cctype>
#include "cli/password_input.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <memory>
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

// Ctrl+Z at the prompt and `fg` afterwards, as a shell does it: the prompting process runs in a
// process group of its own in the foreground of a pseudo-terminal; its parent (the "shell") sees it
// stop, takes the terminal back, gives it again and continues it. The password typed after that must
// not be echoed, and the terminal ends with echo on.
namespace {

// Reads the master side until `want` has appeared in what was read past `from`, or the child closed it (or
// nothing came for a long while: a prompt that never comes must fail the test, not hang it).
bool read_until(int master, std::string& seen, const std::string& want, size_t from = 0) {
    char buf[256];
    while (seen.find(want, from) == std::string::npos) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) return false;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

TEST(PasswordPrompt, EchoStaysOffAfterSuspendAndContinue) {
    int master = -1;
    pid_t shell = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        signal(SIGTTOU, SIG_IGN);
        pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(0, getpid());
            signal(SIGTTOU, SIG_DFL);
            std::string password, error;
            int rc = prompt_password_tty("Password: ", password, error);
            _exit(rc == 0 && password == "s3cret" ? 0 : 3);
        }
        setpgid(job, job);
        for (;;) {
            int st;
            if (waitpid(job, &st, WUNTRACED) < 0) _exit(4);
            if (WIFSTOPPED(st)) {
                tcsetpgrp(0, getpgrp());
                (void)!write(1, "[stopped]\n", 10);
                tcsetpgrp(0, job);
                kill(-job, SIGCONT);
            } else {
                _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 5);
            }
        }
    }
    // Closing the terminal ends the children too when a check fails early.
    std::unique_ptr<int, void (*)(int*)> hang_up(&master, [](int* fd) { close(*fd); });
    std::string seen;
    ASSERT_TRUE(read_until(master, seen, "Password: "));
    ASSERT_EQ(write(master, "\x1a", 1), 1); // Ctrl+Z
    ASSERT_TRUE(read_until(master, seen, "[stopped]"));
    // Asked again once the prompt has taken the terminal back (with echo off).
    size_t stopped = seen.find("[stopped]");
    ASSERT_TRUE(read_until(master, seen, "Password: ", stopped)) << seen;
    ASSERT_EQ(write(master, "s3cret\n", 7), 7);
    read_until(master, seen, "\x01never"); // to the end
    EXPECT_EQ(seen.find("s3cret"), std::string::npos) << seen;
    struct termios t;
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO);
    int st = 0;
    ASSERT_EQ(waitpid(shell, &st, 0), shell);
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}
