// The console presenter: status window, list window and message boxes of the engine on a terminal.
#include "cli/console_presenter.h"

#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "win/kernel.h"
#include "win/user.h"

#include "cli/progress_line.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct Console {
    ConsoleSettings settings;
    bool installed = false;
    StatusFields fields;
    bool line_drawn = false; // a progress line stands on stderr without its line end
    // Far enough back that the first draw passes the 100 ms limit even at clock 0: 0 - (-1000) =
    // 1000.
    long long last_draw_ms = -1000;
    std::string drawn_status, drawn_file;
    int messages = 0;
    // Set only when no terminal could be opened for a question; end of input there counts as a
    // plain No.
    bool unanswered = false;
    void (*on_line)(const char*, void*) = nullptr;
    void* line_context = nullptr;
};
Console g_console;

// The only state the signal handler writes, hence the type; the rest of the code just reads it.
volatile sig_atomic_t g_interrupts = 0;

// Monotonic, so setting the system clock cannot stall or rush the redraws. 2 s and 345678901 ns
// give 2345.
long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int terminal_width() {
    struct winsize ws;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

// write may take only part of the text, so the loop continues from where it stopped. On an error
// the rest is dropped silently.
void write_stderr(const std::string& s) {
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Goes back to the first column and erases to the line's end. Needed before any other output,
// which would otherwise be appended to the progress text.
void clear_progress_line() {
    if (g_console.line_drawn) {
        write_stderr("\r\033[K");
        g_console.line_drawn = false;
    }
}

// At most five times a second (every file of a job of small files would otherwise draw a line), and
// at once when forced (around other lines and at the end).
void draw_progress(bool force) {
    if (!g_console.settings.progress || g_console.fields.status.empty()) return;
    long long t = now_ms();
    if (!force && t - g_console.last_draw_ms < 200) return;
    g_console.last_draw_ms = t;
    int width = terminal_width() - 1;
    write_stderr("\r" + format_progress_line(g_console.fields, width) + "\033[K");
    g_console.line_drawn = true;
}

// ---- The engine's sink ---------------------------------------------------------------------------

void console_status_word(const char* word) {
    g_console.fields.status = kv::ansi_to_utf8(word ? word : "");
    draw_progress(false);
}

// As korvan30's "Current file:" field shows it: ANSI, shortened to 33 characters.
void console_current_file(const char* oem_name) {
    char ansi[300];
    lstrcpyn(ansi, oem_name ? oem_name : "", sizeof ansi);
    OemToAnsi(ansi, ansi);
    g_console.fields.current_file = kv::ansi_to_utf8(shorten_path(ansi, 33));
    draw_progress(false);
}

void console_files_left(LONG count) {
    g_console.fields.files_left = std::to_string(count);
}

void console_progress(const ProgressFigures& f) {
    StatusFields& fields = g_console.fields;
    fields.remaining = f.remaining;
    fields.done = f.done;
    fields.file_done = f.file_done;
    fields.total_percent = f.total_percent;
    fields.file_percent = f.file_percent;
    draw_progress(false);
}

void console_list_line(const char* line) {
    if (g_console.on_line) g_console.on_line(line, g_console.line_context);
}

// Ctrl-C stops the job as Cancel does in korvan30.
bool console_stop_asked() {
    return g_interrupts != 0;
}

// The text of the box, as the box would show it (the message buffer holds ANSI text).
std::string box_text() {
    // Replacing after the conversion is harmless, since no multibyte UTF-8 character contains
    // these byte values. "\r\n" becomes two spaces.
    std::string t = kv::ansi_to_utf8(g_message);
    for (char& c : t)
        if (c == '\n' || c == '\r') c = ' ';
    return t;
}

// Asks on the terminal; the choices are the box's buttons. Returns the index of the chosen button, or -1
// when there is no terminal.
int ask_on_terminal(const std::string& text, const char* const* words, int n) {
    // The controlling terminal is opened directly, so questions work while stdin or stderr is
    // redirected.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string choices;
    for (int i = 0; i < n; ++i) {
        if (i) choices += "/";
        // Brackets the first letter: "[y]es/[n]o/[a]ll". Words must be non-empty, lower case and
        // differ in that letter, which alone is accepted as an answer.
        choices += std::string("[") + words[i][0] + "]" + (words[i] + 1);
    }
    std::string prompt = text + " " + choices + "? ";
    // An empty or unknown answer matches no word and brings the prompt again.
    for (;;) {
        (void)!write(fd, prompt.data(), prompt.size());
        std::string answer;
        char c;
        ssize_t r;
        // Reads byte by byte up to the line end, so lines typed ahead stay for the next question.
        while ((r = read(fd, &c, 1)) == 1 && c != '\n')
            answer.push_back(c);
        // Also reached when a caught signal breaks off the read. Text typed before the end of
        // input is still judged as an answer.
        if (r <= 0 && answer.empty()) {
            (void)!write(fd, "\n", 1);
            close(fd);
            return -2; // end of input: the caller takes "No"
        }
        // Trimming and lowering make " YES " match "yes".
        while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
            answer.pop_back();
        size_t start = 0;
        while (start < answer.size() && std::isspace(static_cast<unsigned char>(answer[start])))
            ++start;
        answer = answer.substr(start);
        for (char& ch : answer)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (int i = 0; i < n; ++i)
            if (!answer.empty() && (answer == words[i] || (answer.size() == 1 && answer[0] == words[i][0]))) {
                close(fd);
                return i;
            }
    }
}

// One question: words in button order; yes_all/no are the indexes that -y and -n stand for.
int ask(const char* const* words, int n, int yes_all, int no) {
    clear_progress_line();
    std::string text = box_text();
    int chosen;
    // The preset answers skip the terminal but are echoed with the question, so the log shows what
    // was decided.
    if (g_console.settings.answer == KV3_YES_ALL) {
        chosen = yes_all;
        write_stderr("kv3: " + text + " " + words[chosen] + " (-y)\n");
    } else if (g_console.settings.answer == KV3_NO) {
        chosen = no;
        write_stderr("kv3: " + text + " " + words[chosen] + " (-n)\n");
    } else {
        chosen = ask_on_terminal(text, words, n);
        // Only a missing terminal is recorded as unanswered; -2 means the user's input ended.
        if (chosen == -1) {
            g_console.unanswered = true;
            write_stderr("kv3: " + text +
                         "\nkv3: no terminal to answer this question; taking No (use -y or -n)\n");
            chosen = no;
        } else if (chosen == -2) {
            chosen = no;
        }
    }
    draw_progress(true);
    return chosen;
}

void console_information() {
    ++g_console.messages;
    clear_progress_line();
    write_stderr("kv3: " + box_text() + "\n");
    draw_progress(true);
}

// A notice reports no failure: shown, not counted.
void console_notice() {
    clear_progress_line();
    write_stderr("kv3: " + box_text() + "\n");
    draw_progress(true);
}

// Warning box: "&Yes" 1, "&No" 0.
int console_warning() {
    static const char* const words[] = {"yes", "no"};
    // Buttons stand in the order yes, no, while the box returns 1 for yes, so index 0 becomes 1
    // and index 1 becomes 0.
    int i = ask(words, 2, 0, 1);
    return i == 0 ? 1 : 0;
}

// Question box: "&Yes" 0, "&No" 1, "&All" 2.
int console_question() {
    static const char* const words[] = {"yes", "no", "all"};
    // With -y this gives 2, All, and with -n 1, No.
    int i = ask(words, 3, 2, 1);
    return i; // button order equals the box's results
}

// The first signal only asks for a stop at the next poll. A second one, SIGINT or SIGTERM alike,
// restores the default action and raises itself again, which ends the process even if the engine
// no longer polls.
void on_interrupt(int sig) {
    if (g_interrupts > 0) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_interrupts = 1;
}

} // namespace

void console_presenter_install(const ConsoleSettings& settings) {
    g_console.settings = settings;
    if (g_console.installed) return;
    g_console.installed = true;
    // kv3 opens no window; should the layer ever need a display, KV_HEADLESS keeps it off the desktop.
    setenv("KV_HEADLESS", "1", 1);
    g_presenter.information = console_information;
    g_presenter.warning = console_warning;
    g_presenter.question = console_question;
    g_presenter.notice = console_notice;
    g_presenter.status_word = console_status_word;
    g_presenter.current_file = console_current_file;
    g_presenter.files_left = console_files_left;
    g_presenter.progress = console_progress;
    g_presenter.list_line = console_list_line;
    g_presenter.stop_asked = console_stop_asked;
}

void console_job_start() {
    g_console.fields = StatusFields{};
}

void console_listing(void (*on_line)(const char*, void*), void* context) {
    g_console.on_line = on_line;
    g_console.line_context = context;
}

void console_line(const std::string& utf8) {
    clear_progress_line();
    write_stderr(utf8 + "\n");
    draw_progress(true);
}

// Draws the latest numbers, which the time limit may have held back, and ends the line so that it
// stays on screen. Without a drawn line it prints nothing.
void console_progress_done() {
    if (g_console.line_drawn) {
        draw_progress(true);
        write_stderr("\n");
        g_console.line_drawn = false;
    }
}

// Counts information boxes only, not notices or questions.
int console_messages_shown() {
    return g_console.messages;
}
bool console_question_unanswered() {
    return g_console.unanswered;
}
void console_reset_counts() {
    g_console.messages = 0;
    g_console.unanswered = false;
}

void console_catch_interrupt() {
    // Zeroed flags leave out SA_RESTART, so a signal breaks off a blocking read and a waiting
    // question ends as No.
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool console_interrupted() {
    return g_interrupts != 0;
}
