// Password sources of kv3.
#include "cli/password_input.h"

#include "win/kernel.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal being prompted on, so that a signal handler can give its echo back.
int g_tty_fd = -1;
// Holds the settings to give back; filled before g_tty_echo_off is first set, so restore_echo
// never applies an empty struct.
struct termios g_tty_saved;
struct termios g_tty_quiet; // the prompt's settings: no echo
const char* volatile g_tty_prompt = nullptr;
// Shared between the prompt and the signal handler, hence volatile sig_atomic_t. It is nonzero
// while g_tty_saved still has to be put back.
volatile sig_atomic_t g_tty_echo_off = 0;

const int CAUGHT_SIGNALS[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};
// Slot i keeps the earlier action of CAUGHT_SIGNALS[i]; sizing it from that list keeps the two in
// step.
struct sigaction g_old_actions[sizeof CAUGHT_SIGNALS / sizeof CAUGHT_SIGNALS[0]];

// Called from the handler and from the normal end of the prompt; the flag turns a second call into
// a no-op. TCSAFLUSH also throws away input that was typed but not yet read.
void restore_echo() {
    if (g_tty_echo_off && g_tty_fd >= 0) {
        tcsetattr(g_tty_fd, TCSAFLUSH, &g_tty_saved);
        g_tty_echo_off = 0;
    }
}

void on_signal_while_prompting(int sig);

// SA_RESTART is not set, so a read interrupted by the handler returns EINTR and read_line tries
// again. A null old leaves the saved earlier action untouched, which the re-arming after a stop
// relies on.
void catch_signal(int sig, struct sigaction* old) {
    struct sigaction sa {};
    sa.sa_handler = on_signal_while_prompting;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, old);
}

// Restores the terminal, then lets the signal do what it would have done. After a stop (Ctrl+Z) and
// `fg` the prompt takes the terminal again without echo and asks once more: the line typed before the
// stop was dropped with it.
void on_signal_while_prompting(int sig) {
    // The handler can interrupt code that is about to test errno, such as the EINTR check in
    // read_line, so the value is put back at the end.
    int saved_errno = errno;
    // Must be taken before restore_echo, which clears the flag.
    bool echo_was_off = g_tty_echo_off;
    restore_echo();
    if (g_tty_fd >= 0) {
        const char nl = '\n';
        (void)!write(g_tty_fd, &nl, 1);
    }
    signal(sig, SIG_DFL);
    if (sig != SIGTSTP) {
        // The signal is blocked while its own handler runs, so this one stays pending and takes
        // its default action once the handler returns.
        raise(sig);
        return;
    }
    sigset_t tstp, before;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    // Without unblocking, the raised SIGTSTP would stay pending and the process would not stop at
    // this point.
    sigprocmask(SIG_UNBLOCK, &tstp, &before);
    raise(SIGTSTP); // stopped here until continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // The default action was installed above to make the stop happen, so the handler must be armed
    // again for the next Ctrl+Z.
    catch_signal(SIGTSTP, nullptr);
    if (echo_was_off && g_tty_fd >= 0) {
        tcsetattr(g_tty_fd, TCSAFLUSH, &g_tty_quiet);
        g_tty_echo_off = 1;
    }
    if (g_tty_fd >= 0 && g_tty_prompt) (void)!write(g_tty_fd, g_tty_prompt, std::strlen(g_tty_prompt));
    errno = saved_errno;
}

// Reads one byte at a time so that nothing after the newline is taken from the descriptor. End of
// input ends the line just as a newline does, so an empty source gives an empty password and
// success.
int read_line(int fd, std::string& line, std::string& error) {
    line.clear();
    for (;;) {
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot read the password: ") + std::strerror(errno);
            return 1;
        }
        if (n == 0 || c == '\n') break;
        // Checked before the append, so a line of exactly the maximum length passes and one byte
        // more fails. A trailing carriage return counts towards the limit.
        if (line.size() >= KV3_PASSWORD_LINE_MAX) {
            error = "the password line is too long";
            return 1;
        }
        line.push_back(c);
    }
    // Drops a single carriage return, so "abc\r\n" gives "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
}

} // namespace

// F_GETFD tests whether the descriptor is open without consuming input. The descriptor stays open,
// as it belongs to the caller.
int read_password_fd(int fd, std::string& password, std::string& error) {
    if (fcntl(fd, F_GETFD) < 0) {
        error = "file descriptor " + std::to_string(fd) + " is not open";
        return 1;
    }
    return read_line(fd, password, error);
}

int read_password_file(const std::string& path, std::string& password, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the password file " + path + ": " + std::strerror(errno);
        return 1;
    }
    int rc = read_line(fd, password, error);
    close(fd);
    return rc;
}

int prompt_password_tty(const char* prompt, std::string& password, std::string& error) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error =
            "no terminal to ask for the password (use --password-file, --password-fd or --default-password)";
        return 1;
    }
    g_tty_fd = fd;
    struct termios t;
    bool have_termios = tcgetattr(fd, &t) == 0;

    g_tty_prompt = prompt;
    if (have_termios) {
        g_tty_saved = t;
        t.c_lflag &= ~(tcflag_t)(ECHO | ECHOE | ECHOK | ECHONL);
        // In canonical mode the terminal handles erasing itself, so read_line receives the
        // finished line.
        t.c_lflag |= ICANON;
        g_tty_quiet = t;
    }
    // The handlers go in before echo is turned off and come out after it is restored, so a caught
    // signal in between finds a handler that can repair the terminal.
    for (size_t i = 0; i < sizeof CAUGHT_SIGNALS / sizeof CAUGHT_SIGNALS[0]; ++i)
        catch_signal(CAUGHT_SIGNALS[i], &g_old_actions[i]);
    if (have_termios) {
        // Set before the call, so that a signal arriving just after echo goes off already sees
        // that it must be restored.
        g_tty_echo_off = 1;
        tcsetattr(fd, TCSAFLUSH, &t);
    }
    (void)!write(fd, prompt, std::strlen(prompt));
    int rc = read_line(fd, password, error);
    restore_echo();
    (void)!write(fd, "\n", 1);
    for (size_t i = 0; i < sizeof CAUGHT_SIGNALS / sizeof CAUGHT_SIGNALS[0]; ++i)
        sigaction(CAUGHT_SIGNALS[i], &g_old_actions[i], nullptr);
    g_tty_prompt = nullptr;
    g_tty_fd = -1;
    close(fd);
    return rc;
}

// Best effort: without a terminal the line is silently dropped.
void tell_tty(const std::string& line) {
    int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

bool password_to_key_text(const std::string& utf8, std::string& key_text, std::string& error) {
    std::string ansi;
    if (!kv::utf8_to_ansi(utf8, ansi)) {
        error = "the password holds a character that the ANSI character set cannot represent";
        return false;
    }
    if (ansi.find('\0') != std::string::npos) {
        error = "the password holds a zero byte";
        return false;
    }
    // The cut counts ANSI bytes after conversion, not UTF-8 bytes: of 30 bytes the first 24 are
    // kept, and the call still succeeds.
    key_text.assign(ansi, 0, ansi.size() > 24 ? 24 : ansi.size());
    explicit_bzero(ansi.data(), ansi.size()); // the text is not left behind in freed memory
    return true;
}
