// End-to-end tests of the kv3 program: the real binary, run under a configuration directory of its own
// with a drive map of fixture directories. Prompts go through a pseudo-terminal (forkpty); every other
// run has no controlling terminal at all (setsid), as under cron or CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <cstdio>
#include <sys/wait.h>
#include <termios.h>
#include <linux/close_range.h>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "platform/testing/drive_map.h"
#include "store/passwords_store.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "engine/program_records.h"

namespace {

// DefaultPasswordsAsKorvan30StoresThem also takes the library's directory from this path, so the
// binary and libciphra.so have to lie side by side.
std::string kv3_binary() {
    const char* bin = std::getenv("KV_BIN_DIR");
    return std::string(bin ? bin : "build/bin") + "/kv3";
}

// A file that is missing or cannot be opened reads as an empty string. Where the difference
// matters, a test has to ask exists as well.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// lstat looks at the name itself, so a link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The same seed gives the same bytes in every run, because the standard fixes the output of
// mt19937. A failure can therefore be repeated.
std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

// The names come in the order readdir gives them, not sorted, and a directory that cannot be
// opened gives an empty list.
std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// status stays -1 when the run could not be started, so a test that expects 0 fails then too.
struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// A run of kv3 with its own configuration directory and drive map:
//   C: = <root>/c, D: = <root>/d; HOME = <root>/home (not on any drive).
class Kv3 : public ::testing::Test {
  protected:
    std::unique_ptr<DriveMap> drives; // no current drive named: kv3 starts on the drive it is run in
    std::string root, c, d, config;

    void SetUp() override {
        // FAIL returns from SetUp at once and googletest then skips the test body. TearDown still
        // runs and meets an empty drives pointer, which reset accepts.
        if (access(kv3_binary().c_str(), X_OK) != 0) FAIL() << "kv3 is not built: " << kv3_binary();
        drives = std::make_unique<DriveMap>("CD");
        drives->set_current(0);
        root = drives->root();
        c = drives->drive('C');
        d = drives->drive('D');
        config = drives->config();
        // Both directories lie beside c and d, so neither belongs to a drive. The tests use
        // outside for files that kv3 must refuse or leave alone.
        for (const std::string& p : {root + "/home", root + "/outside"})
            mkdir(p.c_str(), 0700);
        // The password has 17 characters: longer than the 8 of a des key and the 16 of a des2 key,
        // shorter than the 24 of a des3 key.
        write_file(c + "/pw", "Sesam oeffne dich\n");
    }

    void TearDown() override { drives.reset(); }

    // Starts from the test runner's own variables and lets later steps win: first the desktop
    // variables go, then the drive map's values come in, then the fixed ones. The map keeps one
    // value per name, so kv3 does not get a variable twice.
    std::vector<std::string> environment() const {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        // Dropped before the drive map's values are merged, so that a value the drive map gives
        // for one of these names would still count.
        for (const char* drop : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME"})
            env.erase(drop);
        // An empty value from the drive map means that the variable is to be absent, not set to
        // nothing.
        for (auto& [name, value] : drives->environment())
            if (value.empty())
                env.erase(name);
            else
                env[name] = value;
        // Set last, so neither the runner's environment nor the drive map decides them. The fixed
        // zone keeps local times independent of the machine.
        env["HOME"] = root + "/home";
        env["TZ"] = "EST5EDT";
        env["TMPDIR"] = root + "/home";
        std::vector<std::string> out;
        for (auto& [k, v] : env)
            out.push_back(k + "=" + v);
        return out;
    }

    // A program that runs kv3 (its arguments before kv3's own), such as strace; empty: none.
    std::vector<std::string> wrapper;

    [[noreturn]] void exec_kv3(const std::vector<std::string>& args, const std::string& cwd) const {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<std::string> env = environment();
        std::vector<char*> envp, argv;
        for (auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::string kv3 = kv3_binary(), bin = wrapper.empty() ? kv3 : wrapper[0];
        for (auto& w : wrapper)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(const_cast<char*>(kv3.c_str()));
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (wrapper.empty())
            execve(bin.c_str(), argv.data(), envp.data());
        else
            execvpe(bin.c_str(), argv.data(), envp.data());
        _exit(127);
    }

    // Uses the shell's convention: a child ended by SIGKILL, signal 9, gives 137. That is also
    // what a run killed after a timeout reports.
    static int decode_status(int st) {
        if (WIFEXITED(st)) return WEXITSTATUS(st);
        if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
        return -1;
    }

    // Without a terminal. password_fd_text, when given, is readable on descriptor 5.
    Result run(const std::vector<std::string>& args, const std::string& cwd = "",
               const std::string& input = "", const std::string* password_fd_text = nullptr) const {
        // pw is filled only when a password text is given.
        int in[2], out[2], err[2], pw[2] = {-1, -1};
        if (pipe(in) || pipe(out) || pipe(err)) return {};
        if (password_fd_text && pipe(pw)) return {};
        pid_t pid = fork();
        if (pid == 0) {
            // A freshly forked child leads no process group, so setsid succeeds and gives it a
            // session without a terminal. Opening /dev/tty then fails, which is how the "no
            // terminal" tests reach that message.
            setsid(); // no controlling terminal
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            // If the child kept this write end, it would hold its own standard input open and
            // never read an end of file.
            close(in[1]);
            close(out[0]);
            close(err[0]);
            // Last, so that closing the other pipe ends cannot hit descriptor 5.
            if (password_fd_text) {
                close(pw[1]);
                // When the pipe already landed on 5, dup2 would change nothing and the close after
                // it would take the descriptor away.
                if (pw[0] != 5) {
                    dup2(pw[0], 5);
                    close(pw[0]);
                }
            }
            // Nothing the test runner left open reaches kv3.
            close_range(3, 4, 0);
            // With a password the range starts at 6 and descriptor 5 survives, without one it
            // starts at 5. This also closes the original pipe ends, whose copies are 0, 1 and 2 by
            // now.
            close_range(password_fd_text ? 6 : 5, ~0U, 0);
            exec_kv3(args, cwd.empty() ? c : cwd);
        }
        // The parent has to give up the child's ends. As long as it held a write end itself, the
        // loop below would not see an end of file on that pipe.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        if (password_fd_text) {
            close(pw[0]);
            (void)!write(pw[1], password_fd_text->data(), password_fd_text->size());
            // Closing ends the password text even when it has no newline. Both inputs are written
            // before any output is read, so they should stay small enough for a pipe's buffer.
            close(pw[1]);
        }
        (void)!write(in[1], input.data(), input.size());
        close(in[1]);
        Result r;
        // Both outputs are watched together. Reading one to its end first could leave the child
        // blocked on the other once that pipe is full.
        struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int open_fds = 2;
        while (open_fds > 0) {
            // The limit is 120 seconds of silence, counted anew after each piece of output, not a
            // limit on the whole run.
            if (poll(fds, 2, 120000) <= 0) {
                kill(pid, SIGKILL);
                break;
            }
            for (int i = 0; i < 2; ++i) {
                // POLLHUP has to count as well: a pipe whose writer is gone may report only that,
                // and the read that follows then returns 0 and retires the entry.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[i].fd);
                    // poll skips entries with a negative descriptor, so the array can keep its
                    // size while one output has ended.
                    fds[i].fd = -1;
                    --open_fds;
                } else {
                    (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
                }
            }
        }
        int st = 0;
        // Collects the child on the killed path too, so no zombie is left behind.
        waitpid(pid, &st, 0);
        r.status = decode_status(st);
        return r;
    }

    // On a pseudo-terminal: for each step, wait until the output holds `expect`, then type `send`.
    struct Step {
        // Text that must appear in the output behind the match of the step before it.
        std::string expect;
        // May be empty: the step then just waits for its text.
        std::string send;
    };
    // Standard output and error both go to the terminal, so everything lands in out and err stays
    // empty. seen moves behind each match, so a prompt listed twice must really be printed twice.
    Result run_pty(const std::vector<std::string>& args, const std::vector<Step>& steps,
                   const std::string& cwd = "") const {
        int master = -1;
        // A new pseudo-terminal has a size of 0 by 0 unless one is given.
        struct winsize ws {};
        ws.ws_col = 100;
        ws.ws_row = 30;
        pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) return {};
        // forkpty has already made the terminal the child's controlling one and its descriptors 0
        // to 2, so /dev/tty can be opened here, unlike in run.
        if (pid == 0) exec_kv3(args, cwd.empty() ? c : cwd);
        Result r;
        size_t step = 0, seen = 0;
        for (;;) {
            struct pollfd p {
                master, POLLIN, 0
            };
            int ready = poll(&p, 1, 60000);
            if (ready <= 0) {
                kill(pid, SIGKILL);
                break;
            }
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break; // EIO once the child has closed the terminal
            r.out.append(buf, static_cast<size_t>(n));
            // One read may bring several expected texts, so the steps are followed until one is
            // not there yet. The search runs over the collected output, so a text split between
            // two reads is found as well.
            while (step < steps.size()) {
                size_t at = r.out.find(steps[step].expect, seen);
                if (at == std::string::npos) break;
                seen = at + steps[step].expect.size();
                (void)!write(master, steps[step].send.data(), steps[step].send.size());
                ++step;
            }
        }
        // Closed before the wait: this hangs up the terminal, so a child that is still running is
        // told by SIGHUP.
        close(master);
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = decode_status(st);
        // Catches a run that ended early or printed other text, which the exit status alone might
        // not show.
        EXPECT_EQ(step, steps.size()) << "not every prompt came; output:\n" << r.out;
        return r;
    }

    // Adds the fixture's password file by its full path, so it works from any cwd. The option goes
    // at the end, so args must not hold "--", behind which it would be taken for a file name.
    Result pw(std::vector<std::string> args, const std::string& cwd = "") const {
        args.push_back("--password-file");
        args.push_back(c + "/pw");
        return run(args, cwd);
    }

    // Needs no password, since the list is read without the key. A failed run is recorded here,
    // but the lines are still returned and the caller goes on.
    std::vector<std::string> listing(const std::string& archive) const {
        Result r = run({"l", archive});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The member names behind the tabs of the listing lines.
    std::vector<std::string> members(const std::string& archive) const {
        std::vector<std::string> names;
        for (const std::string& l : listing(archive)) {
            // A line without a tab is passed on whole, so an unexpected format shows up in the
            // comparison.
            size_t tab = l.find('\t');
            names.push_back(tab == std::string::npos ? l : l.substr(tab + 1));
        }
        return names;
    }

    // Three cases in one tree: a short text, an empty file, and random data one byte longer than a
    // multiple of 8, so that the last DES block is only partly filled. The binary lies one level
    // deeper to carry a path.
    void make_tree() {
        mkdir((c + "/src").c_str(), 0700);
        mkdir((c + "/src/sub").c_str(), 0700);
        write_file(c + "/src/a.txt", "alpha\n");
        write_file(c + "/src/sub/b.bin", random_bytes(70001, 1));
        write_file(c + "/src/empty.dat", "");
    }
};

// ---- round trips ----------------------------------------------------------------------------------------

struct Method {
    // What -m is given; also used as the name of the test case.
    const char* name;
    // The method as the listing prints it.
    const char* tag;
};

// Lets googletest show a parameter by its tag.
void PrintTo(const Method& m, std::ostream* os) {
    *os << m.tag;
}

// Joins the fixture with the parameter, so the same test body runs once for each method.
class Kv3RoundTrip : public Kv3, public ::testing::WithParamInterface<Method> {};

TEST_P(Kv3RoundTrip, EncryptListExtract) {
    make_tree();
    Result a = pw({"a", "-m", GetParam().name, "-r", "arc.kv3", "src"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_TRUE(exists(c + "/arc.kv3"));

    // Empty files are not stored (the format's rule).
    std::vector<std::string> lines = listing("arc.kv3");
    // Two lines for three files, because empty.dat is left out; the extraction further down must
    // not create it either.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines)
        EXPECT_NE(l.find(GetParam().tag), std::string::npos) << l;
    std::vector<std::string> names = members("arc.kv3");
    EXPECT_EQ(names, (std::vector<std::string>{"src\\a.txt", "src\\sub\\b.bin"}));

    // Runs without a password: the check covers the stored bytes, so it can pass without
    // decrypting them.
    Result t = run({"t", "arc.kv3"});
    EXPECT_EQ(t.status, 0) << t.err;

    Result x = pw({"x", "arc.kv3", "-o", "out"});
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "alpha\n");
    EXPECT_EQ(read_file(c + "/out/src/sub/b.bin"), read_file(c + "/src/sub/b.bin"));
    EXPECT_FALSE(exists(c + "/out/src/empty.dat"));
    // The archive holds no plain text.
    EXPECT_EQ(read_file(c + "/arc.kv3").find("alpha"), std::string::npos);
    // No temporary file is left on either drive.
    for (const std::string& dir : {c, d})
        for (const std::string& n : list_dir(dir))
            EXPECT_NE(n.rfind("~KV", 0), 0u) << dir << "/" << n;
}

// The last argument names the cases, as in EncryptListExtract/des2. Such names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Methods, Kv3RoundTrip,
                         ::testing::Values(Method{"srotor", "-SRT-"}, Method{"des", "-DES-"},
                                           Method{"des2", "-DE2-"}, Method{"des3", "-DE3-"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Kv3, RecursiveCollectionIsNotBoundByTheDialogsListBox) {
    // korvan30's pending list holds 651 lines; kv3 takes a tree of any size the archive can hold.
    const int files = 1000;
    // From the second pass on, "many" exists already and its mkdir fails without effect. Each of
    // the four directories gets 250 files with their own number as content.
    for (int d = 0; d < 4; ++d) {
        mkdir((c + "/many").c_str(), 0700);
        mkdir((c + "/many/d" + std::to_string(d)).c_str(), 0700);
        for (int i = 0; i < files / 4; ++i)
            write_file(c + "/many/d" + std::to_string(d) + "/f" + std::to_string(i) + ".txt",
                       "file " + std::to_string(d * 1000 + i) + "\n");
    }
    Result a = pw({"a", "-q", "-r", "arc.kv3", "many"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(members("arc.kv3").size(), static_cast<size_t>(files));
    Result x = pw({"x", "-q", "arc.kv3", "-o", "out"});
    ASSERT_EQ(x.status, 0) << x.err;
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(list_dir(c + "/out/many/d" + std::to_string(d)).size(), static_cast<size_t>(files / 4));
    // The last file written: 3 * 1000 + 249 gives 3249. Its content shows that the files did not
    // just arrive in the right number but under the right names.
    EXPECT_EQ(read_file(c + "/out/many/d3/f249.txt"), "file 3249\n");
}

// Extraction ends with 0 here, so the comparison of the bytes is the real check. Random data of
// this length cannot come out equal by accident.
TEST_F(Kv3, WrongPasswordGivesOtherBytesNotTheFile) {
    make_tree();
    ASSERT_EQ(pw({"a", "-m", "des", "arc.kv3", "src/sub/b.bin"}).status, 0);
    write_file(c + "/other", "not the password\n");
    Result x = run({"x", "arc.kv3", "-o", "out", "--password-file", c + "/other"});
    EXPECT_EQ(x.status, 0) << x.err; // a wrong key is not detected by the format
    EXPECT_NE(read_file(c + "/out/src/sub/b.bin"), read_file(c + "/src/sub/b.bin"));
}

TEST_F(Kv3, StartingDirectoryAndFlatExtraction) {
    make_tree();
    // -C changes what is stored, not where the files are looked up: they are still named from the
    // current directory, and "src/" is taken off the stored names.
    Result a = pw({"a", "arc", "-C", "src", "src/a.txt", "src/sub/b.bin"});
    ASSERT_EQ(a.status, 0) << a.err;
    // "HVE": the archive extension was added to a name without one.
    ASSERT_TRUE(exists(c + "/arc.KV3"));
    EXPECT_EQ(members("arc.KV3"), (std::vector<std::string>{"a.txt", "sub\\b.bin"}));
    // Without its path sub\b.bin becomes b.bin directly in the output directory, and no directory
    // sub is made.
    Result x = pw({"x", "arc.KV3", "--flat", "-o", "flat"});
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_TRUE(exists(c + "/flat/b.bin"));
    EXPECT_FALSE(exists(c + "/flat/sub"));

    // src/a.txt does not lie below src/sub, so there is no name to store it under. This counts as
    // a usage error and is refused before an archive is created.
    Result outside = pw({"a", "arc2.kv3", "-C", "src/sub", "src/a.txt"});
    EXPECT_EQ(outside.status, 64);
    EXPECT_NE(outside.err.find("outside the starting directory"), std::string::npos) << outside.err;
    EXPECT_FALSE(exists(c + "/arc2.kv3"));
}

// ---- merge --------------------------------------------------------------------------------------------

TEST_F(Kv3, MergeReplacesSameNamesAndKeepsTheRest) {
    make_tree();
    write_file(c + "/one.txt", "first version");
    write_file(c + "/two.txt", "two");
    // The method is given only for this first run; the later ones must take it over from the
    // archive.
    ASSERT_EQ(pw({"a", "-m", "des3", "arc.kv3", "one.txt"}).status, 0);
    ASSERT_EQ(pw({"a", "arc.kv3", "two.txt"}).status, 0);
    // Newly added members stand in front of those already there.
    EXPECT_EQ(members("arc.kv3"), (std::vector<std::string>{"two.txt", "one.txt"}));
    write_file(c + "/empty", "");
    // Leaving out an empty file is not a failure: the run says so, ends with 0, and the archive
    // keeps its members.
    Result only_empty = pw({"a", "arc.kv3", "empty"});
    EXPECT_EQ(only_empty.status, 0) << only_empty.err;
    EXPECT_NE(only_empty.err.find("nothing to encrypt"), std::string::npos) << only_empty.err;
    // Merged members keep the archive's algorithm when -m is not given.
    for (const std::string& l : listing("arc.kv3"))
        EXPECT_NE(l.find("-DE3-"), std::string::npos) << l;

    // Adding a name that exists replaces the member and moves it to the front, so the order turns
    // round and the count stays at two.
    write_file(c + "/one.txt", "second version");
    ASSERT_EQ(pw({"a", "arc.kv3", "one.txt"}).status, 0);
    EXPECT_EQ(members("arc.kv3"), (std::vector<std::string>{"one.txt", "two.txt"}));
    ASSERT_EQ(pw({"x", "arc.kv3", "-o", "out"}).status, 0);
    EXPECT_EQ(read_file(c + "/out/one.txt"), "second version");
    EXPECT_EQ(read_file(c + "/out/two.txt"), "two");

    // With --replace nothing of the old archive is taken over, so one.txt is gone.
    ASSERT_EQ(pw({"a", "--replace", "arc.kv3", "two.txt"}).status, 0);
    EXPECT_EQ(members("arc.kv3"), (std::vector<std::string>{"two.txt"}));
}

TEST_F(Kv3, ExistingPlainFileIsOverwrittenOnlyAfterYes) {
    write_file(c + "/data.txt", "data");
    write_file(c + "/target.kv3", "precious, not an archive");
    Result no = pw({"a", "-n", "target.kv3", "data.txt"});
    EXPECT_EQ(no.status, 2) << no.err;
    EXPECT_EQ(read_file(c + "/target.kv3"), "precious, not an archive");
    // No terminal to ask: an error (1), not a No the user gave (2).
    Result unasked = pw({"a", "target.kv3", "data.txt"});
    EXPECT_EQ(unasked.status, 1) << unasked.err;
    EXPECT_EQ(read_file(c + "/target.kv3"), "precious, not an archive");
    Result yes = pw({"a", "-y", "target.kv3", "data.txt"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_EQ(members("target.kv3"), (std::vector<std::string>{"data.txt"}));
}

TEST_F(Kv3, OverlongStoredNameIsNamedAndLeftOutTheRestStored) {
    std::string dir = c + "/tree";
    mkdir(dir.c_str(), 0700);
    write_file(dir + "/ok.txt", "ok");
    for (int i = 1; i <= 12; i++) {
        dir += "/directory_level_" + std::to_string(i);
        mkdir(dir.c_str(), 0700);
    }
    write_file(dir + "/deepfile.txt", "deep"); // its stored name: 245 characters
    Result a = pw({"a", "-r", "arc.kv3", "tree"});
    EXPECT_EQ(a.status, 1) << a.err;
    EXPECT_NE(a.err.find("deepfile.txt: its stored name would be longer than 230 characters"), std::string::npos)
        << a.err;
    EXPECT_EQ(members("arc.kv3"), (std::vector<std::string>{"tree\\ok.txt"}));
}

// ---- extraction of named members ----------------------------------------------------------------------

TEST_F(Kv3, ExtractsOnlyTheNamedMembers) {
    make_tree();
    ASSERT_EQ(pw({"a", "-r", "arc.kv3", "src"}).status, 0);
    // The member is named with slashes here and with backslashes below; both find it.
    Result x = pw({"x", "arc.kv3", "src/sub/b.bin", "-o", "out"});
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_TRUE(exists(c + "/out/src/sub/b.bin"));
    EXPECT_FALSE(exists(c + "/out/src/a.txt"));
    EXPECT_FALSE(exists(c + "/out/src/empty.dat"));

    // A name that is not in the archive turns the status to 1 but does not stop the others.
    Result missing = pw({"x", "arc.kv3", "src\\a.txt", "src\\nothere", "-o", "out2"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such member"), std::string::npos) << missing.err;
    EXPECT_TRUE(exists(c + "/out2/src/a.txt")); // the member that exists still comes out
}

TEST_F(Kv3, OverwriteQuestionFollowsYesAndNo) {
    make_tree();
    ASSERT_EQ(pw({"a", "-r", "arc.kv3", "src"}).status, 0);
    // Laid out beforehand so that the extraction meets an existing a.txt. The binary is not there
    // yet, so not every member raises the question.
    mkdir((c + "/out").c_str(), 0700);
    mkdir((c + "/out/src").c_str(), 0700);
    write_file(c + "/out/src/a.txt", "keep me");

    // Declining is an answer, not a failure: the status is 0 and the file that was kept is
    // reported.
    Result no = pw({"x", "arc.kv3", "-o", "out", "-n"});
    EXPECT_EQ(no.status, 0) << no.err;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "keep me");
    EXPECT_NE(no.err.find("already exist"), std::string::npos) << no.err;

    // The question cannot be asked here, so the run fails with 1 and keeps the file.
    Result unanswered = pw({"x", "arc.kv3", "-o", "out"});
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_NE(unanswered.err.find("no terminal"), std::string::npos) << unanswered.err;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "keep me");

    Result yes = pw({"x", "arc.kv3", "-o", "out", "-y"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "alpha\n");
}

// ---- damaged archives ---------------------------------------------------------------------------------

// A header stating a size far beyond the file (a damaged second member) does not keep the good first
// member from coming out: the damage is named and the run ends 1.
TEST_F(Kv3, SizePastTheEndOfTheFileStopsOnlyItsMember) {
    write_file(c + "/a.txt", "alpha");
    write_file(c + "/b.bin", random_bytes(5000, 3));
    ASSERT_EQ(pw({"a", "-m", "des", "arc.kv3", "a.txt", "b.bin"}).status, 0);
    std::string b = read_file(c + "/arc.kv3");
    size_t second = 2 + static_cast<unsigned char>(b[0]) + 9; // "a.txt" holds 5 bytes: 8 + 1 stored
    for (int i = 0; i < 4; i++) { // packed and original size: 0xFFFFFFF0
        b[second + 2 + 5 + i] = static_cast<char>(i == 0 ? 0xF0 : 0xFF);
        b[second + 2 + 9 + i] = static_cast<char>(i == 0 ? 0xF0 : 0xFF);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < static_cast<unsigned char>(b[second]); i++)
        sum += static_cast<unsigned char>(b[second + 2 + i]);
    b[second + 1] = static_cast<char>(sum);
    write_file(c + "/arc.kv3", b);

    Result x = pw({"x", "arc.kv3", "-o", "out"});
    EXPECT_EQ(x.status, 1) << x.err;
    EXPECT_EQ(read_file(c + "/out/a.txt"), "alpha") << x.err;
    EXPECT_FALSE(exists(c + "/out/b.bin"));
}


TEST_F(Kv3, TestFindsADamagedMemberAndWritesNothing) {
    // One bit of the first member's data is changed while its header stays intact, so the damage
    // has to be found by the checksum over the data.
    make_tree();
    ASSERT_EQ(pw({"a", "-r", "arc.kv3", "src"}).status, 0);
    std::string bytes = read_file(c + "/arc.kv3");
    // The first member's data begins behind its header: size byte, checksum byte, H header bytes.
    size_t data = 2 + static_cast<unsigned char>(bytes[0]);
    ASSERT_LT(data, bytes.size());
    bytes[data] = static_cast<char>(bytes[data] ^ 0x01);
    chmod((c + "/arc.kv3").c_str(), 0600); // the engine may leave its archive read-only
    write_file(c + "/arc.kv3", bytes);
    // write_file does not report errors, so this makes sure the damaged bytes really arrived
    // before the program is judged on them.
    ASSERT_EQ(read_file(c + "/arc.kv3"), bytes);
    std::vector<std::string> before = list_dir(c);

    Result t = run({"t", "arc.kv3"});
    EXPECT_EQ(t.status, 1) << t.err;
    EXPECT_NE(t.err.find("CRC Error in archiv file"), std::string::npos) << t.err;
    // The same names as before and the same archive bytes: testing has written nothing beside the
    // archive and nothing into it.
    EXPECT_EQ(list_dir(c), before);
    EXPECT_EQ(read_file(c + "/arc.kv3"), bytes);

    // Extraction reports the same damage and must not end with 0.
    Result x = pw({"x", "arc.kv3", "-o", "out"});
    EXPECT_EQ(x.status, 1) << x.err;
    EXPECT_NE(x.err.find("CRC Error"), std::string::npos) << x.err;

    write_file(c + "/junk.kv3", "this is no archive at all");
    EXPECT_EQ(run({"t", "junk.kv3"}).status, 1);
    EXPECT_EQ(pw({"x", "junk.kv3"}).status, 1);
}

// ---- damaged and odd archives: one answer, and never a success ------------------------------------------

TEST_F(Kv3, HeaderCutInsideTheSecondMemberFailsEveryCommand) {
    write_file(c + "/a.txt", "alpha\n");
    write_file(c + "/b.txt", "beta\n");
    ASSERT_EQ(pw({"a", "arc.kv3", "a.txt", "b.txt"}).status, 0);
    std::string bytes = read_file(c + "/arc.kv3");
    size_t h = static_cast<unsigned char>(bytes[0]);
    // The packed size, low byte first. Two bytes are enough for a file this small.
    size_t packed = static_cast<unsigned char>(bytes[7]) | static_cast<unsigned char>(bytes[8]) << 8;
    // 2 + h + packed is where the first member ends, so the copy keeps that member whole and 12
    // bytes of the second one's header.
    write_file(c + "/cut.kv3", bytes.substr(0, 2 + h + packed + 12));

    Result l = run({"l", "cut.kv3"});
    EXPECT_EQ(l.status, 1) << l.err;
    Result t = run({"t", "cut.kv3"});
    EXPECT_EQ(t.status, 1) << t.err;
    // The member that was cut off counts as damaged instead of being passed over, so the total is
    // still two.
    EXPECT_NE(t.err.find("1 of 2 members damaged"), std::string::npos) << t.err;
    Result x = pw({"x", "cut.kv3", "-o", "out"});
    EXPECT_EQ(x.status, 1) << x.err;
    EXPECT_NE(x.err.find("Invalid file header"), std::string::npos) << x.err;
    EXPECT_EQ(read_file(c + "/out/a.txt"), "alpha\n"); // what could be read is there
}

TEST_F(Kv3, NoArchiveGivesOneAnswerFromListTestAndExtract) {
    write_file(c + "/empty.kv3", "");
    write_file(c + "/junk.kv3", "this is no archive at all");
    write_file(c + "/nothing.kv3", std::string(1, '\0')); // an archive of empty files only
    // The message is compared as a whole, its spelling included, so the three commands must print
    // this one line and nothing else.
    for (const char* file : {"empty.kv3", "junk.kv3"}) {
        SCOPED_TRACE(file);
        for (Result r : {run({"l", file}), run({"t", file}), pw({"x", file})}) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err, std::string("kv3: ") + file + ": Unkonwn archiv format !\n");
        }
    }
    // A size byte of zero where a header would begin is a valid end, so this archive has no
    // members and all three commands succeed.
    EXPECT_EQ(run({"l", "nothing.kv3"}).status, 0);
    EXPECT_EQ(run({"t", "nothing.kv3"}).status, 0);
    EXPECT_EQ(pw({"x", "nothing.kv3"}).status, 0);
}

TEST_F(Kv3, MessagesNameTheMemberInTheTerminalsCharacters) {
    // The literal is split because the "e" behind \x9F is a hex digit and would be read as part of
    // the escape.
    write_file(c + "/Gr\xC3\xBC\xC3\x9F" "e.bin", "hallo\n");
    ASSERT_EQ(pw({"a", "arc.kv3", "Gr\xC3\xBC\xC3\x9F" "e.bin"}).status, 0);
    std::string bytes = read_file(c + "/arc.kv3");
    size_t data = 2 + static_cast<unsigned char>(bytes[0]);
    // Damages the data, not the header, so the name can still be read and has to appear in the
    // message in UTF-8.
    bytes[data] = static_cast<char>(bytes[data] ^ 0x01);
    write_file(c + "/arc.kv3", bytes);
    Result t = run({"t", "arc.kv3"});
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("CRC Error in archiv file Gr\xC3\xBC\xC3\x9F" "e.bin"), std::string::npos) << t.err;
    // One error is not "several".
    Result x = pw({"x", "arc.kv3", "-o", "out"});
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(x.err.find("There are several errors"), std::string::npos) << x.err;
    EXPECT_FALSE(exists(c + "/out/Gr\xC3\xBC\xC3\x9F" "e.bin")); // no stored bytes under the plain name
}

TEST_F(Kv3, WarnsWhenTheKeyIsPaddedToAShorterVariant) {
    write_file(c + "/a.txt", "alpha\n");
    // "eight ch" has exactly 8 characters. That fills a des key, while des2 with 16 and des3 with
    // 24 need zero bytes, hence the three expectations below.
    write_file(c + "/short", "eight ch\n");
    struct Case {
        const char* method;
        bool warns;
    } cases[] = {{"des", false}, {"des2", true}, {"des3", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        // --replace makes each pass start a new archive, so the method of the pass before cannot
        // carry over.
        Result r = run({"a", "--replace", "-m", k.method, "arc.kv3", "a.txt", "--password-file", c + "/short"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("is padded with zero bytes") != std::string::npos, k.warns) << r.err;
    }
    // The long password of the fixture is no shorter than a DES II key.
    Result r = pw({"a", "--replace", "-m", "des2", "arc.kv3", "a.txt"});
    EXPECT_EQ(r.err.find("padded"), std::string::npos) << r.err;
}

// The filler of the last DES block comes from the real clock: the same file under the same password
// gives other bytes from one run to the next.
TEST_F(Kv3, DesFillerComesFromTheRealClock) {
    // One byte of data leaves 7 bytes of the 8-byte block to the filler.
    write_file(c + "/a.txt", "x");
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(pw({"a", "--replace", "-m", "des", "arc.kv3", "a.txt"}).status, 0);
        seen.insert(read_file(c + "/arc.kv3"));
        // Lets the clock move on between two runs.
        usleep(23000);
    }
    // Two different results among the four are enough, so a filler that happens to repeat does not
    // fail the test.
    EXPECT_GT(seen.size(), 1u);
}

// ---- wipe ---------------------------------------------------------------------------------------------

TEST_F(Kv3, WipeFilesAndTrees) {
    make_tree();
    write_file(c + "/loose.txt", "secret");
    Result w = run({"wipe", "loose.txt"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_FALSE(exists(c + "/loose.txt"));

    // With --remove-empty-dirs the directories go as well, src itself included.
    Result tree = run({"wipe", "-r", "src", "--remove-empty-dirs"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_FALSE(exists(c + "/src"));
    // Nothing under the one-character name is left behind.
    for (const std::string& n : list_dir(c))
        EXPECT_NE(n.size(), 1u) << n;
}

TEST_F(Kv3, WipeAsksBeforeReadOnlyFiles) {
    write_file(c + "/ro.txt", "read only");
    chmod((c + "/ro.txt").c_str(), 0444);
    // There is no terminal to ask on, so the run fails and the file keeps its content. With -n the
    // file is kept too, but the status is 0 because the question was answered.
    Result unanswered = run({"wipe", "ro.txt"});
    EXPECT_EQ(unanswered.status, 1) << unanswered.err;
    EXPECT_NE(unanswered.err.find("write protected"), std::string::npos) << unanswered.err;
    EXPECT_EQ(read_file(c + "/ro.txt"), "read only");
    Result no = run({"wipe", "-n", "ro.txt"});
    EXPECT_EQ(no.status, 0) << no.err;
    EXPECT_EQ(read_file(c + "/ro.txt"), "read only");
    Result yes = run({"wipe", "-y", "ro.txt"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_FALSE(exists(c + "/ro.txt"));
}

TEST_F(Kv3, SimpleDelete) {
    write_file(c + "/x.txt", "x");
    // --delete needs no password and no question for an ordinary file.
    Result r = run({"wipe", "--delete", "x.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(c + "/x.txt"));
}

// A directory's name alone never destroys its tree.
TEST_F(Kv3, WipeOfADirectoryNeedsRecursive) {
    make_tree();
    // Refused as a usage error before anything is touched; the same name with -r is accepted.
    Result bare = run({"wipe", "src"});
    EXPECT_EQ(bare.status, 64) << bare.err;
    EXPECT_NE(bare.err.find("use -r"), std::string::npos) << bare.err;
    EXPECT_EQ(read_file(c + "/src/a.txt"), "alpha\n");
    Result r = run({"wipe", "-r", "src"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(c + "/src/a.txt"));
}

// Links in a wiped tree lose only themselves; nothing outside the tree is overwritten or removed, and
// the tree goes completely, empty directories from before included.
TEST_F(Kv3, WipeStaysInsideTheTree) {
    make_tree();
    std::string out = root + "/outside";
    write_file(out + "/secret.txt", "outside data");
    // An empty directory that todir leads to. It must survive although the run removes empty
    // directories.
    mkdir((out + "/empty").c_str(), 0700);
    ASSERT_EQ(symlink((out + "/secret.txt").c_str(), (c + "/src/tofile").c_str()), 0);
    ASSERT_EQ(symlink(out.c_str(), (c + "/src/todir").c_str()), 0);
    // Leads from src/sub back to src, so a walk that followed links would go round in a circle.
    ASSERT_EQ(symlink("..", (c + "/src/sub/up").c_str()), 0);
    ASSERT_EQ(symlink((out + "/gone").c_str(), (c + "/src/dangling").c_str()), 0);
    // Two nested directories that hold no file: older has to go first, otherwise old would not be
    // empty.
    mkdir((c + "/src/old").c_str(), 0700);
    mkdir((c + "/src/old/older").c_str(), 0700);
    // Empty too, but next to the tree and not in it, so it must stay.
    mkdir((c + "/beside").c_str(), 0700);
    Result r = run({"wipe", "-r", "src", "--remove-empty-dirs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(out + "/secret.txt"), "outside data");
    EXPECT_TRUE(exists(out + "/empty"));
    EXPECT_FALSE(exists(c + "/src")) << r.err;
    EXPECT_TRUE(exists(c + "/beside"));
    EXPECT_NE(r.err.find("only the link is removed"), std::string::npos) << r.err;
}

// Another process keeps exchanging a directory of the tree with a link to a directory elsewhere while
// kv3 encrypts the tree and while it wipes it: nothing from elsewhere is stored, nothing there is
// overwritten or removed.
TEST_F(Kv3, TreeSwappedByAnotherProcessStaysInside) {
    const int files = 400;
    std::string out = root + "/outside", sub = c + "/src/sub", swap = c + "/swap";
    mkdir((c + "/src").c_str(), 0700);
    mkdir(sub.c_str(), 0700);
    write_file(c + "/src/top.txt", "always there");
    for (int i = 0; i < files; ++i) {
        std::string name = "/f" + std::to_string(i);
        write_file(sub + name, "inside " + std::to_string(i));
        write_file(out + name, "OUTSIDE " + std::to_string(i));
    }
    ASSERT_EQ(symlink(out.c_str(), swap.c_str()), 0);
    auto exchange = [&] {
        syscall(SYS_renameat2, AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
    };
    // The racer starts once `ready` holds (the walk is over), then exchanges until it is killed.
    auto race = [&](const std::function<bool()>& ready) {
        pid_t pid = fork();
        if (pid == 0) {
            while (!ready())
                usleep(20);
            for (;;) {
                exchange();
                usleep(50);
            }
        }
        return pid;
    };
    auto stop = [&](pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        struct stat st;
        if (lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) exchange();
    };
    // Encrypting: a few rounds, each with the racer from the start, until one collected the directory.
    bool collected = false;
    for (int round = 0; round < 6 && !collected; ++round) {
        unlink((c + "/arc.kv3").c_str());
        pid_t pid = race([] { return true; });
        Result a = pw({"a", "arc.kv3", "-r", "src", "-q"});
        stop(pid);
        std::string restored = d + "/restored" + std::to_string(round);
        Result x = pw({"x", "arc.kv3", "-o", restored, "-q"});
        int from_outside = 0;
        for (const std::string& n : list_dir(restored + "/src/sub")) {
            collected = true;
            from_outside += read_file(restored + "/src/sub/" + n).rfind("OUTSIDE", 0) == 0;
        }
        EXPECT_EQ(from_outside, 0) << a.err;
    }
    EXPECT_TRUE(collected);
    // Wiping: the racer starts once the first file of the directory is gone.
    pid_t pid = race([&] { return !exists(sub + "/f0"); });
    Result w = run({"wipe", "-r", "src", "-q"});
    stop(pid);
    int intact = 0;
    for (int i = 0; i < files; ++i)
        intact += read_file(out + "/f" + std::to_string(i)) == "OUTSIDE " + std::to_string(i);
    EXPECT_EQ(intact, files) << w.err;
    EXPECT_EQ(list_dir(out).size(), static_cast<size_t>(files));
}

// Wiping one name of a file with other names: asked, answered by -y, refused without a terminal.
TEST_F(Kv3, WipeOfAHardLinkAsks) {
    write_file(c + "/one.txt", "shared");
    ASSERT_EQ(link((c + "/one.txt").c_str(), (c + "/two.txt").c_str()), 0);
    Result unanswered = run({"wipe", "one.txt"});
    EXPECT_EQ(unanswered.status, 1) << unanswered.err;
    EXPECT_NE(unanswered.err.find("other names"), std::string::npos) << unanswered.err;
    EXPECT_EQ(read_file(c + "/two.txt"), "shared");
    EXPECT_TRUE(exists(c + "/one.txt"));
    // On a terminal the question can be answered. The carriage return is what the Enter key sends,
    // and the terminal turns it into a newline.
    Result pty = run_pty({"wipe", "one.txt"}, {{"Wipe even so ?", "n\r"}});
    EXPECT_EQ(pty.status, 0) << pty.out; // answered No: the file stays, nothing failed
    EXPECT_EQ(read_file(c + "/two.txt"), "shared");
    Result yes = run({"wipe", "-y", "one.txt"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_FALSE(exists(c + "/one.txt"));
    // Both names share the same data, so the second one shows what the wipe wrote: six zero bytes,
    // the length of "shared".
    EXPECT_EQ(read_file(c + "/two.txt"), std::string(6, '\0'));
}

// A tree that holds nothing to wipe but a pipe still fails: the pipe is named and left.
TEST_F(Kv3, WipeOfATreeWithOnlyAPipeFails) {
    mkdir((c + "/p").c_str(), 0700);
    ASSERT_EQ(mkfifo((c + "/p/fifo").c_str(), 0600), 0);
    // Nothing in the tree could be wiped, and that must not look like success. Opening the pipe
    // for writing could also block, as it has no reader.
    Result r = run({"wipe", "-r", "p"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("fifo: left as it is: not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(exists(c + "/p/fifo"));
}

// ---- what a tree gives an archive ----------------------------------------------------------------------

// Every file of the tree is stored or named on stderr with its reason, and the run then ends with 1.
TEST_F(Kv3, AddNamesEveryFileItLeavesOut) {
    make_tree();
    std::string src = c + "/src";
    write_file(src + "/with space.txt", "blank in the name");
    ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink((src + "/gone").c_str(), (src + "/dangling").c_str()), 0);
    write_file(src + "/\xe2\x82\xac.txt", "euro");
    // Two files on the host, but one name in DOS, where case does not count. Only one of them can
    // be stored.
    write_file(src + "/Twin.txt", "first");
    write_file(src + "/twin.TXT", "second");
    ASSERT_EQ(symlink("..", (src + "/sub/up").c_str()), 0);
    write_file(root + "/outside/o.txt", "outside");
    // A link to a directory is left out, while the next one, to a file, is stored with the file's
    // content although both targets lie outside the drives.
    ASSERT_EQ(symlink((root + "/outside").c_str(), (src + "/todir").c_str()), 0);
    ASSERT_EQ(symlink((root + "/outside/o.txt").c_str(), (src + "/tofile.txt").c_str()), 0);
    // "C:\src\" has 7 characters, and with 120 + 1 + 120 + 1 + 8 for the rest the path to long.txt
    // comes to 257. Each single name stays short enough for the host's file system.
    std::string deep = src + "/" + std::string(120, 'd');
    mkdir(deep.c_str(), 0700);
    mkdir((deep + "/" + std::string(120, 'e')).c_str(), 0700);
    write_file(deep + "/" + std::string(120, 'e') + "/long.txt", "long");

    // The files that can be stored are stored; the ones left out only turn the status to 1.
    Result a = pw({"a", "-r", "arc.kv3", "src"});
    EXPECT_EQ(a.status, 1) << a.err;
    for (const char* part : {"pipe: left out: not a regular file", "dangling: left out: a symbolic link that leads nowhere",
                             "\xe2\x82\xac.txt: left out: its name has no DOS", "twin.TXT: left out: its name differs",
                             "todir: left out: a symbolic link to a directory", "long.txt: left out: its path would be longer"})
        EXPECT_NE(a.err.find(part), std::string::npos) << part << "\n" << a.err;
    EXPECT_NE(a.err.find("sub\\up: left out: a symbolic link to a directory"), std::string::npos) << a.err;
    std::vector<std::string> names = members("arc.kv3");
    // The five members are expected in the order of their names without regard to case, so
    // Twin.txt stands behind tofile.txt.
    EXPECT_EQ(names, (std::vector<std::string>{"src\\a.txt", "src\\sub\\b.bin", "src\\tofile.txt",
                                               "src\\Twin.txt", "src\\with space.txt"}));
    // The blank in the name no longer makes the file count as empty.
    for (const std::string& l : listing("arc.kv3"))
        if (l.find("with space.txt") == 0) {
            EXPECT_NE(l.find(" 17 "), std::string::npos) << l;
        }
    Result x = pw({"x", "arc.kv3", "-o", "out"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read_file(c + "/out/src/with space.txt"), "blank in the name");
    EXPECT_EQ(read_file(c + "/out/src/tofile.txt"), "outside"); // a link to a file stores its data
}

// Hidden entries are left out by the selection's rule: counted in one line, not a failure.
TEST_F(Kv3, AddCountsHiddenEntriesWithoutFailing) {
    make_tree();
    write_file(c + "/src/.env", "hidden");
    mkdir((c + "/src/.git").c_str(), 0700);
    // .env and .git make the two entries of the message, and only the two ordinary files are
    // stored.
    Result a = pw({"a", "-r", "arc.kv3", "src"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.err.find("2 hidden files and directories"), std::string::npos) << a.err;
    EXPECT_EQ(members("arc.kv3").size(), 2u);
}

TEST_F(Kv3, AddNamesAnUnreadableDirectory) {
    // Root ignores the permission bits, so mode 0 would not make the directory unreadable.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    make_tree();
    chmod((c + "/src/sub").c_str(), 0);
    Result a = pw({"a", "-r", "arc.kv3", "src"});
    // Given back before the checks, so that a failing one cannot leave a directory behind that the
    // clean-up is unable to enter.
    chmod((c + "/src/sub").c_str(), 0700);
    EXPECT_EQ(a.status, 1) << a.err;
    EXPECT_NE(a.err.find("sub: left out: it cannot be read"), std::string::npos) << a.err;
    // b.bin lies in the unreadable directory; a.txt beside it is stored all the same.
    EXPECT_EQ(members("arc.kv3"), (std::vector<std::string>{"src\\a.txt"}));
}

// Names of the command line: twins in case, a link to a directory, a pipe.
TEST_F(Kv3, AddNamesWhatTheCommandLineCannotGive) {
    write_file(c + "/note.txt", "lower");
    write_file(c + "/NOTE.TXT", "upper");
    mkdir((c + "/real").c_str(), 0700);
    write_file(c + "/real/r.txt", "r");
    ASSERT_EQ(symlink((c + "/real").c_str(), (c + "/dirlink").c_str()), 0);
    ASSERT_EQ(mkfifo((c + "/fifo").c_str(), 0600), 0);
    // Even with -r a link to a directory is not followed when it is named directly. Of the four
    // names one of the two notes remains.
    Result a = pw({"a", "-r", "arc.kv3", "note.txt", "NOTE.TXT", "dirlink", "fifo"});
    EXPECT_EQ(a.status, 1) << a.err;
    EXPECT_NE(a.err.find("only in case"), std::string::npos) << a.err;
    EXPECT_NE(a.err.find("dirlink: left out: a symbolic link to a directory"), std::string::npos) << a.err;
    EXPECT_NE(a.err.find("fifo: left out: not a regular file"), std::string::npos) << a.err;
    EXPECT_EQ(members("arc.kv3").size(), 1u);
    // The same file named twice is simply stored once.
    Result same = pw({"a", "arc2.kv3", "note.txt", "./note.txt"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(members("arc2.kv3"), std::vector<std::string>{"note.txt"});
    // A name without extension, named and met again in a tree (which gives it as "plain."), is one
    // file; extracted, it is "plain" again.
    mkdir((c + "/t").c_str(), 0700);
    write_file(c + "/t/plain", "p");
    Result both = pw({"a", "-r", "arc3.kv3", "t/plain", "t"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(members("arc3.kv3").size(), 1u);
    Result x = pw({"x", "arc3.kv3", "-o", "out3"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read_file(c + "/out3/t/plain"), "p");
    EXPECT_FALSE(exists(c + "/out3/t/plain."));
}

// ---- passwords ----------------------------------------------------------------------------------------

TEST_F(Kv3, PasswordFromADescriptor) {
    make_tree();
    std::string pwtext = "fd password\nignored second line\n";
    // The descriptor gives just its first line, so the password is "fd password".
    Result a = run({"a", "-m", "des2", "arc.kv3", "src/a.txt", "--password-fd", "5"}, "", "", &pwtext);
    ASSERT_EQ(a.status, 0) << a.err;
    // Written without a newline: the end of the file ends the password as well, and both sources
    // have to give the same key.
    write_file(c + "/fdpw", "fd password");
    Result x = run({"x", "arc.kv3", "-o", "out", "--password-file", c + "/fdpw"});
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "alpha\n");
    // run closes everything above 5 in the child, so descriptor 7 is certain not to be open.
    Result closed = run({"x", "arc.kv3", "-o", "out2", "--password-fd", "7"});
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("not open"), std::string::npos) << closed.err;
}

TEST_F(Kv3, DefaultPasswordMustBeStored) {
    make_tree();
    // The configuration of the fixture is new and holds no stored password. The run has to fail
    // before it creates the archive.
    Result a = run({"a", "-m", "des2", "arc.kv3", "src/a.txt", "--default-password"});
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find("no default password is stored for des2"), std::string::npos) << a.err;
    EXPECT_FALSE(exists(c + "/arc.kv3"));
}

TEST_F(Kv3, DefaultPasswordsAsKorvan30StoresThem) {
    // Store the defaults as korvan30's Default User Passwords dialog saves them, into this fixture's
    // KORVAN30.INI, then let kv3 use them.
    std::string bin = kv3_binary();
    // The library lies in the binary's directory: the part up to the last slash is kept and its
    // name added.
    std::string lib = bin.substr(0, bin.rfind('/')) + "/libciphra.so";
    static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_EQ(ciphra_bind_imports_from(lib.c_str(), all, 9), 0) << ciphra_bind_error();
    // Changes the environment of the test process itself, because the defaults are saved from here
    // and not by a kv3 run.
    setenv("KV_CONFIG_DIR", config.c_str(), 1);
    unsetenv("KV_WINDOWS_DIR");
    kv_reset_platform();
    // The number is the size of the key buffer. "single-default" is cut to its first 8 characters,
    // "single-d", while the other two have 14 and fit into 16 and 24.
    fill_key_buffer(g_keys.des1, 8, "single-default");
    fill_key_buffer(g_keys.des2, 16, "double-default");
    fill_key_buffer(g_keys.des3, 24, "triple-default");
    save_default_passwords();
    // environment copies this process's variables for each run, so a value left here would be
    // carried along into later ones.
    unsetenv("KV_CONFIG_DIR");
    kv_reset_platform();

    make_tree();
    struct Case {
        const char* method;
        const char* password; // what the default amounts to for that key size
    } cases[] = {{"srotor", "single-d"}, {"des", "single-d"}, {"des2", "double-default"}, {"des3", "triple-default"}};
    for (const Case& k : cases) {
        std::string arc = std::string("def-") + k.method + ".kv3";
        Result a = run({"a", "-m", k.method, arc, "src/a.txt", "--default-password"});
        ASSERT_EQ(a.status, 0) << k.method << ": " << a.err;
        // Typing the stored text must give the same key as the default did; a wrong password would
        // not be reported but would give other bytes, hence the comparison of the content.
        write_file(c + "/typed", std::string(k.password) + "\n");
        std::string out = std::string("out-") + k.method;
        Result x = run({"x", arc, "-o", out, "--password-file", c + "/typed"});
        ASSERT_EQ(x.status, 0) << k.method << ": " << x.err;
        EXPECT_EQ(read_file(c + "/" + out + "/src/a.txt"), "alpha\n") << k.method;
    }
}

TEST_F(Kv3, LeavesTheProfilesAsItFoundThem) {
    make_tree();
    // A normal run that creates an archive, the moment at which a profile entry could be written.
    ASSERT_EQ(pw({"a", "arc.kv3", "src/a.txt"}).status, 0);
    // The archive extension's WIN.INI entry belongs to korvan30; kv3 writes no KORVAN30.INI either.
    EXPECT_EQ(read_file(config + "/windows/WIN.INI").find("KV3="), std::string::npos);
    EXPECT_FALSE(exists(config + "/windows/KORVAN30.INI"));
}

TEST_F(Kv3, OptionsComeFromKorvan30Ini) {
    make_tree();
    mkdir((config + "/windows").c_str(), 0700);
    // DEA=1: DES I for new archives; HVE=0: no extension appended; CDR=0: flat extraction.
    write_file(config + "/windows/KORVAN30.INI", "[KORVAN30]\nDEA=1\nHVE=0\nCDR=0\n");
    // No method and no --flat are given in this test, so what the listing and the output show
    // comes from the profile.
    ASSERT_EQ(pw({"a", "-r", "plain", "src"}).status, 0);
    ASSERT_TRUE(exists(c + "/plain"));
    for (const std::string& l : listing("plain"))
        EXPECT_NE(l.find("-DES-"), std::string::npos) << l;
    ASSERT_EQ(pw({"x", "plain", "-o", "out"}).status, 0);
    // b.bin lies directly in out although it was stored as src\sub\b.bin.
    EXPECT_TRUE(exists(c + "/out/b.bin"));
    EXPECT_FALSE(exists(c + "/out/src"));
}

TEST_F(Kv3, NoTerminalAndNoPasswordSourceFailsClearly) {
    make_tree();
    // No password option and no terminal: the prompt cannot be shown, and the run has to stop
    // without leaving an archive.
    Result a = run({"a", "arc.kv3", "src/a.txt"});
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find("no terminal"), std::string::npos) << a.err;
    EXPECT_FALSE(exists(c + "/arc.kv3"));
}

TEST_F(Kv3, PromptsOnTheTerminalWithoutEcho) {
    make_tree();
    const std::string secret = "TopSecret42";
    Result a =
        run_pty({"a", "-m", "des3", "arc.kv3", "src/a.txt"}, {{"Password for encryption", secret + "\n"},
                                                              {"Confirmation", "mistyped\n"},
                                                              {"Passwords doesn't match", ""},
                                                              {"Password for encryption", secret + "\n"},
                                                              {"Confirmation", secret + "\n"}});
    EXPECT_EQ(a.status, 0) << a.out;
    // The terminal would copy typed characters into the output if echo were on, so their absence
    // shows that it was off. The mistyped word is looked for as well.
    EXPECT_EQ(a.out.find(secret), std::string::npos) << "the password was echoed:\n" << a.out;
    EXPECT_EQ(a.out.find("mistyped"), std::string::npos) << a.out;

    // Decrypting with the same text shows that the password reached the key as typed.
    Result x = run_pty({"x", "arc.kv3", "-o", "out"}, {{"Password for decryption", secret + "\n"}});
    EXPECT_EQ(x.status, 0) << x.out;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "alpha\n");

    // The overwrite question on the terminal: "no" keeps the file.
    write_file(c + "/out/src/a.txt", "changed");
    Result q = run_pty({"x", "arc.kv3", "-o", "out"},
                       {{"Password for decryption", secret + "\n"}, {"[y]es/[n]o/[a]ll?", "n\n"}});
    EXPECT_EQ(q.status, 0) << q.out;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), "changed");
}

TEST_F(Kv3, CtrlCStopsTheJobAndLeavesNothing) {
    // Large enough that the job is still running when the first progress line shows.
    std::string big = c + "/big.bin";
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate gives the file its 96 MiB without writing data, so preparing it costs next to no
    // time or disk space.
    ASSERT_EQ(ftruncate(fd, 96 * 1024 * 1024), 0);
    close(fd);
    write_file(c + "/old.txt", "old");
    ASSERT_EQ(pw({"a", "arc.kv3", "old.txt"}).status, 0);
    std::string before = read_file(c + "/arc.kv3");
    // Adds to an archive that already exists, so the test can see whether an interrupted merge
    // changes it.
    Result r = run_pty({"a", "-m", "des3", "arc.kv3", "big.bin", "--password-file", c + "/pw"},
                       {{"Encrypting", "\x03"}});
    EXPECT_EQ(r.status, 2) << r.out;
    // The archive must still be the one from before, byte for byte, which rules out writing into
    // it before the job is done.
    EXPECT_EQ(read_file(c + "/arc.kv3"), before);
    for (const std::string& dir : {c, d})
        for (const std::string& n : list_dir(dir))
            EXPECT_NE(n.rfind("~KV", 0), 0u) << dir << "/" << n;
}

// ---- exit statuses and refusals -----------------------------------------------------------------------

TEST_F(Kv3, ExitStatuses) {
    // err_part is a fragment of the error output. An empty one is found in any text, so the row
    // for --help checks the status alone.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err_part;
    };
    write_file(root + "/outside/o.txt", "o");
    write_file(c + "/f.txt", "f");
    mkdir((c + "/dir").c_str(), 0700);
    // Two kinds of failure: 64 for a command line that cannot be carried out as written, 1 for a
    // sound one whose file is not there. The file outside the drives and the directory without -r
    // belong to the first kind.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{}, 64, "no command"},
        {{"a", "arc.kv3"}, 64, "at least one"},
        {{"x", "arc.kv3", "--bogus"}, 64, "unknown option"},
        {{"a", "arc.kv3", root + "/outside/o.txt", "--password-file", c + "/pw"}, 64, "outside every drive"},
        {{"a", "arc.kv3", "dir", "--password-file", c + "/pw"}, 64, "use -r"},
        {{"a", "arc.kv3", "nothere.txt", "--password-file", c + "/pw"}, 1, "Cannot open the file"},
        {{"l", "nothere.kv3"}, 1, "Cannot open the file"},
        {{"x", "nothere.kv3", "--password-file", c + "/pw"}, 1, "Cannot open the file"},
        {{"wipe", "nothere.txt"}, 1, "Cannot open the file"},
    };
    for (const Case& k : cases) {
        Result r = run(k.args);
        std::string line;
        for (auto& a : k.args)
            line += a + " ";
        EXPECT_EQ(r.status, k.status) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(k.err_part), std::string::npos) << line << "\n" << r.err;
    }
    Result help = run({"--help"});
    EXPECT_NE(help.out.find("Usage: kv3"), std::string::npos);
    // Several rows name arc.kv3 as their target, so one look at the end shows that none of them
    // created it.
    EXPECT_FALSE(exists(c + "/arc.kv3"));
}

TEST_F(Kv3, QuietAndNonTerminalRunsDrawNoProgress) {
    make_tree();
    Result a = pw({"a", "-r", "arc.kv3", "src"});
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "") << "a run without a terminal prints nothing on success";
    // No steps are needed, because the password comes from the file; run_pty then just collects
    // the output until the program ends.
    Result q = run_pty({"a", "-q", "-r", "arc2.kv3", "src", "--password-file", c + "/pw"}, {});
    EXPECT_EQ(q.status, 0) << q.out;
    EXPECT_EQ(q.out.find("Encrypting"), std::string::npos) << q.out;
    // The counterpart without -q: it proves that the line is drawn on a terminal, so its absence
    // above is due to the option.
    Result p = run_pty({"a", "-r", "arc3.kv3", "src", "--password-file", c + "/pw"}, {});
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("Encrypting"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("100%"), std::string::npos) << p.out;
}

// ---- kv3 salvage ------------------------------------------------------------------------------------

// A damaged member is named and left out, the rest is saved into a new archive that tests clean and
// decrypts, and the damaged archive stays as it was; an intact archive is saved whole, with status 0.
TEST_F(Kv3, SalvageSavesWhatChecksNamesWhatIsLostAndLeavesTheArchive) {
    make_tree();
    write_file(c + "/src/z.txt", "zulu\n");
    ASSERT_EQ(pw({"a", "-r", "-m", "des3", "arc.kv3", "src"}).status, 0);
    const std::string good = read_file(c + "/arc.kv3");

    Result whole = run({"salvage", "arc.kv3", "whole.kv3"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(read_file(c + "/whole.kv3"), good);
    EXPECT_NE(whole.out.find("3 members saved into whole.kv3, nothing lost"), std::string::npos) << whole.out;

    // One byte of sub\b.bin's data changed (its header is 37 bytes and lies behind a.txt's member).
    std::string bad = good;
    const size_t second = 2 + (unsigned char)bad[0] + (unsigned char)bad[7] + 256u * (unsigned char)bad[8];
    bad[second + 2 + (unsigned char)bad[second] + 1000] ^= 0x20;
    write_file(c + "/bad.kv3", bad);
    Result r = run({"salvage", "bad.kv3", "new dir/saved.kv3"});
    EXPECT_EQ(r.status, 1) << r.err; // a directory that is not there
    EXPECT_NE(r.err.find("new dir/saved.kv3: its directory cannot be reached"), std::string::npos) << r.err;
    mkdir((c + "/new dir").c_str(), 0700);
    r = run({"salvage", "bad.kv3", "new dir/saved.kv3"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("kv3: src\\sub\\b.bin: not saved: its data fails its CRC"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("2 members saved"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(c + "/bad.kv3"), bad);
    EXPECT_EQ(members(c + "/new dir/saved.kv3"), (std::vector<std::string>{"src\\a.txt", "src\\z.txt"}));
    Result t = run({"t", "new dir/saved.kv3"});
    EXPECT_EQ(t.status, 0) << t.err;
    Result x = pw({"x", "new dir/saved.kv3", "-o", "out"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read_file(c + "/out/src/a.txt"), read_file(c + "/src/a.txt"));
    EXPECT_EQ(read_file(c + "/out/src/z.txt"), read_file(c + "/src/z.txt"));

    // Never over a file, the damaged archive least of all.
    r = run({"salvage", "bad.kv3", "bad.kv3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(c + "/bad.kv3"), bad);
    symlink("arc.kv3", (c + "/link.kv3").c_str());
    r = run({"salvage", "bad.kv3", "link.kv3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(c + "/arc.kv3"), good);
    EXPECT_EQ(run({"salvage", "bad.kv3"}).status, 64);
    EXPECT_EQ(run({"salvage", "bad.kv3", "a.kv3", "--password-file", c + "/pw"}).status, 64);
}

// ---- kv3 x -O ---------------------------------------------------------------------------------------

// The plain bytes of the members, one after another on standard output, and nothing on disk; a member
// whose CRC fails still gives its bytes, and the run ends there with status 1.
TEST_F(Kv3, StdoutGivesThePlainBytesAndWritesNothing) {
    make_tree();
    write_file(c + "/src/z z.txt", "zulu\n");
    ASSERT_EQ(pw({"a", "-r", "-m", "des2", "arc.kv3", "src"}).status, 0);
    const std::string a = read_file(c + "/src/a.txt"), b = read_file(c + "/src/sub/b.bin"),
                      z = read_file(c + "/src/z z.txt");
    const std::vector<std::string> before = list_dir(c);

    Result all = pw({"x", "-q", "arc.kv3", "-O"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(all.out == a + b + z) << all.out.size();
    EXPECT_EQ(all.err, "");
    // Named members come in archive order, / standing for \ as elsewhere.
    Result some = pw({"x", "arc.kv3", "src/z z.txt", "src\\a.txt", "--stdout"});
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_TRUE(some.out == a + z) << some.out;
    EXPECT_EQ(list_dir(c), before);

    // sub\b.bin damaged: a's bytes, then b's (decrypted from damaged bytes), and not z's.
    std::string bad = read_file(c + "/arc.kv3");
    const size_t second = 2 + (unsigned char)bad[0] + (unsigned char)bad[7] + 256u * (unsigned char)bad[8];
    bad[second + 2 + (unsigned char)bad[second] + 4000] ^= 0x01;
    write_file(c + "/bad.kv3", bad);
    Result r = pw({"x", "bad.kv3", "-O"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.size(), a.size() + b.size());
    EXPECT_EQ(r.out.substr(0, a.size()), a);
    EXPECT_NE(r.out.substr(a.size()), b);
    EXPECT_NE(r.err.find("src\\sub\\b.bin"), std::string::npos) << r.err;
    EXPECT_EQ(list_dir(c).size(), before.size() + 1); // bad.kv3 and nothing else

    EXPECT_EQ(run({"x", "arc.kv3", "-O", "-o", "out"}).status, 64);
    EXPECT_EQ(run({"x", "arc.kv3", "-O", "--flat"}).status, 64);
    EXPECT_EQ(run({"a", "new.kv3", "src", "-O"}).status, 64);
}

} // namespace

// ---- crash and I/O errors -----------------------------------------------------------------------------

// kv3 under strace's fault injection: every mutating system call of a job, in turn, kills the run
// (SIGKILL) or fails (EIO; ENOSPC for the calls that take room). After each run the archive is the old
// one or a complete new one, each file the job replaces holds its old or its complete new contents,
// status 0 means that the job did all its work, and nothing is left behind: what a killed run leaves
// ("~KV3-...TMP") the next job in that directory removes, and a wiped file left under its blank name
// holds nothing but zeros.
struct FaultJob {
    const char* name;
};
class Kv3Faults : public Kv3, public ::testing::WithParamInterface<FaultJob> {};
INSTANTIATE_TEST_SUITE_P(Jobs, Kv3Faults,
                         ::testing::Values(FaultJob{"new_archive"}, FaultJob{"merge"}, FaultJob{"extract"},
                                           FaultJob{"wipe"}),
                         [](const ::testing::TestParamInfo<FaultJob>& i) { return std::string(i.param.name); });

TEST_P(Kv3Faults, EveryMutatingCallKilledOrFailed) {
    if (system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    if (system("strace -qq -o /dev/null true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    const std::string job = GetParam().name;
    const std::string calls = "openat,creat,write,pwrite64,writev,ftruncate,fallocate,fsync,fdatasync,fchmod,"
                              "fchmodat,chmod,utimensat,link,linkat,rename,renameat,renameat2,unlink,unlinkat,"
                              "mkdir,mkdirat,rmdir";
    const std::string a = random_bytes(70001, 3), b = "beta\n", cc = "gamma\n";
    write_file(c + "/a.txt", a);
    write_file(c + "/b.txt", b);
    write_file(c + "/c.txt", cc);
    // The archive of a and b the merge starts from and the extraction reads.
    Result made = pw({"a", "-m", "des", "base.kv3", "a.txt", "b.txt", "-q"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string base = read_file(c + "/base.kv3");
    std::vector<std::string> args;
    auto prepare = [&] {
        for (const char* n : {"/arc.kv3", "/out/a.txt", "/out/b.txt", "/w1.txt", "/w2.txt"})
            unlink((c + n).c_str());
        for (const std::string& n : list_dir(c)) // what an earlier killed wipe left under a blank name
            if (n.rfind("\xC2\xA0", 0) == 0) unlink((c + "/" + n).c_str());
        if (job == "new_archive") args = {"a", "-m", "des", "arc.kv3", "a.txt", "b.txt"};
        if (job == "merge") {
            write_file(c + "/arc.kv3", base);
            args = {"a", "arc.kv3", "c.txt"};
        }
        if (job == "extract") {
            mkdir((c + "/out").c_str(), 0700);
            write_file(c + "/out/a.txt", "old a");
            write_file(c + "/out/b.txt", "old b");
            args = {"x", "base.kv3", "-o", c + "/out", "-y"};
        }
        if (job == "wipe") {
            write_file(c + "/w1.txt", random_bytes(40000, 4));
            write_file(c + "/w2.txt", "two");
            args = {"wipe", "w1.txt", "w2.txt"};
        }
        args.push_back("-q");
        if (job != "wipe") args.insert(args.end(), {"--password-file", c + "/pw"});
    };
    // The members an archive holds when `kv3 t` finds every CRC correct; empty when it does not.
    auto members = [&](const std::string& archive) {
        std::vector<std::string> names;
        if (run({"t", archive, "-q"}).status != 0) return names;
        Result l = run({"l", archive});
        std::istringstream lines(l.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) names.push_back(line.substr(0, line.find(' ')));
        return names;
    };
    auto leftovers = [&](bool temporaries) {
        std::vector<std::string> found;
        for (const std::string& dir : {c, c + "/out", d, root + "/home"})
            for (const std::string& n : list_dir(dir)) {
                bool temporary = n.rfind("~KV3-", 0) == 0;
                if (n.rfind("~~toto", 0) == 0 || (temporary && temporaries)) found.push_back(dir + "/" + n);
                if (n.rfind("\xC2\xA0", 0) == 0 && read_file(dir + "/" + n).find_first_not_of('\0') != std::string::npos)
                    found.push_back(dir + "/" + n + " (not zeroed)");
            }
        return found;
    };
    // Checks one finished run; `what` names it in failures.
    auto check = [&](const Result& r, const std::string& what) {
        bool killed = r.status == 128 + SIGKILL;
        if (job == "new_archive" || job == "merge") {
            std::vector<std::string> want = job == "merge" ? std::vector<std::string>{"c.txt", "a.txt", "b.txt"}
                                                          : std::vector<std::string>{"a.txt", "b.txt"};
            bool there = exists(c + "/arc.kv3");
            bool old = job == "merge" ? there && read_file(c + "/arc.kv3") == base : !there;
            const std::vector<std::string> held = there ? members(c + "/arc.kv3") : std::vector<std::string>{};
            bool complete = there && held == want;
            // A new file that cannot be read is named and left out, the job goes on with the others and
            // ends 1: an archive of every other new member, each checked, is whole too.
            bool left_out_named = job == "new_archive" && there && r.status == 1 && !held.empty();
            for (const std::string& n : want) {
                bool in = std::find(held.begin(), held.end(), n) != held.end();
                bool named = r.err.find("Cannot open the file " + n) != std::string::npos;
                if (!in && !named) left_out_named = false;
            }
            EXPECT_TRUE(old || complete || left_out_named) << what << r.err;
            if (r.status == 0) {
                EXPECT_TRUE(complete) << what << r.err;
            }
            if (complete && !old) {
                Result x = pw({"x", "arc.kv3", "-o", d + "/check", "-y", "-q"});
                EXPECT_EQ(x.status, 0) << what << x.err;
                EXPECT_EQ(read_file(d + "/check/a.txt"), a) << what;
                system(("rm -rf '" + d + "/check'").c_str());
            }
        }
        if (job == "extract") {
            bool all_new = true;
            for (auto [n, old, fresh] : {std::tuple<const char*, std::string, std::string>{"a.txt", "old a", a},
                                         {"b.txt", "old b", b}}) {
                std::string now = read_file(c + "/out/" + n);
                EXPECT_TRUE(now == old || now == fresh) << what << n << " holds " << now.size() << " bytes";
                all_new = all_new && now == fresh;
            }
            if (r.status == 0) {
                EXPECT_TRUE(all_new) << what << r.err;
            }
        }
        if (job == "wipe" && r.status == 0) {
            EXPECT_FALSE(exists(c + "/w1.txt")) << what;
            EXPECT_FALSE(exists(c + "/w2.txt")) << what;
            EXPECT_TRUE(leftovers(true).empty()) << what;
            for (const std::string& n : list_dir(c)) EXPECT_NE(n.rfind("\xC2\xA0", 0), 0u) << what;
        }
        EXPECT_EQ(leftovers(!killed), std::vector<std::string>{}) << what << r.err;
    };

    // How often each call comes in an undisturbed run.
    prepare();
    const std::string log = root + "/home/calls.log";
    wrapper = {"strace", "-f", "-qq", "-o", log, "-e", "trace=" + calls};
    Result clean = run(args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    check(clean, "undisturbed: ");
    std::map<std::string, int> counts;
    {
        std::istringstream lines(read_file(log));
        for (std::string line; std::getline(lines, line);) {
            size_t open = line.find('('), sp = line.find(' ');
            if (open == std::string::npos || line.find("resumed>") != std::string::npos) continue;
            size_t from = sp != std::string::npos && sp < open ? line.find_first_not_of(' ', sp) : 0;
            counts[line.substr(from, open - from)]++;
        }
    }
    unlink(log.c_str());
    ASSERT_FALSE(counts.empty());
    int runs = 0;
    for (const auto& [call, n] : counts) {
        bool takes_room = call == "write" || call == "pwrite64" || call == "writev" || call == "fallocate" ||
                          call == "ftruncate";
        for (int when = 1; when <= n; ++when)
            for (const std::string& fault : {std::string("signal=SIGKILL"), std::string("error=EIO"),
                                             std::string(takes_room ? "error=ENOSPC" : "")}) {
                if (fault.empty()) continue;
                prepare();
                wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                           "inject=" + call + ":" + fault + ":when=" + std::to_string(when)};
                Result r = run(args);
                wrapper.clear();
                ++runs;
                check(r, call + " #" + std::to_string(when) + " " + fault + " (status " + std::to_string(r.status) +
                             "): ");
                if (r.status == 128 + SIGKILL && job != "wipe") {
                    // The next job in the same directories removes what the killed one left.
                    prepare();
                    Result next = run(args);
                    EXPECT_EQ(next.status, 0) << next.err;
                    EXPECT_TRUE(leftovers(true).empty()) << call << " #" << when << " then a clean run";
                }
                if (HasFailure()) return;
            }
    }
    std::fprintf(stderr, "%s: %d runs with a fault injected\n", job.c_str(), runs);
}
