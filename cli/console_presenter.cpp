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

// Stands in for the engine's windows and boxes on a terminal. Hidden windows of these three
// classes receive the engine's messages: the field class turns control texts into the values of
// the progress line, the status class polls for interrupts and redraws, and the list class hands
// each added string to a callback. The box functions are reached through g_presenter, and they
// clear the progress line before writing and redraw it afterwards. console_presenter_install
// registers the classes, so it has to run before either window is created.
const char STATUS_CLASS[] = "KV3STATUS";
const char FIELD_CLASS[] = "KV3FIELD";
const char LIST_CLASS[] = "KV3LIST";

// Controls of the status window that the engine addresses.
const int FIELD_IDS[] = {IDC_STATUS_WORD,
                         IDC_CURRENT_FILE,
                         IDC_ARCHIVE_FILE,
                         IDC_FILES_LEFT,
                         IDC_BYTES_LEFT,
                         IDC_TOTAL_DONE,
                         IDC_FILE_DONE,
                         IDC_TOTAL_PERCENT,
                         IDC_FILE_PERCENT,
                         IDC_GAUGE_FILE,
                         IDC_GAUGE_TOTAL,
                         373,
                         374,
                         375,
                         376};

struct Console {
    ConsoleSettings settings;
    bool installed = false;
    HWND status = nullptr;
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

// Force lifts only the time limit: without the progress setting or a status word nothing is drawn.
// After a draw at 5000 ms, an unforced call at 5099 with the same status and file is skipped, one
// at 5100 draws.
void draw_progress(bool force) {
    if (!g_console.settings.progress || g_console.fields.status.empty()) return;
    long long t = now_ms();
    bool changed = g_console.fields.status != g_console.drawn_status ||
                   g_console.fields.current_file != g_console.drawn_file;
    if (!force && !changed && t - g_console.last_draw_ms < 100) return;
    g_console.last_draw_ms = t;
    g_console.drawn_status = g_console.fields.status;
    g_console.drawn_file = g_console.fields.current_file;
    // One column stays free, 79 of 80: a line that wrapped could not be overwritten, as the
    // carriage return reaches only its last row.
    int width = terminal_width() - 1;
    // The trailing erase removes what a longer previous line left behind.
    write_stderr("\r" + format_progress_line(g_console.fields, width) + "\033[K");
    g_console.line_drawn = true;
}

// Null or text without leading digits gives 0, and reading stops at the first other character: "12
// KB" gives 12.
long long as_number(const char* text) {
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

// Only the ids listed here reach the progress line; a text set on another control, such as the
// archive name, causes no redraw.
void field_changed(int id, const char* ansi) {
    StatusFields& f = g_console.fields;
    switch (id) {
    case IDC_STATUS_WORD: f.status = kv::ansi_to_utf8(ansi ? ansi : ""); break;
    case IDC_CURRENT_FILE: f.current_file = kv::ansi_to_utf8(ansi ? ansi : ""); break;
    case IDC_FILES_LEFT: f.files_left = ansi ? ansi : ""; break;
    case IDC_BYTES_LEFT: f.remaining = as_number(ansi); break;
    case IDC_TOTAL_DONE: f.done = as_number(ansi); break;
    case IDC_FILE_DONE: f.file_done = as_number(ansi); break;
    case IDC_TOTAL_PERCENT: f.total_percent = static_cast<unsigned>(as_number(ansi)); break;
    case IDC_FILE_PERCENT: f.file_percent = static_cast<unsigned>(as_number(ansi)); break;
    default: return;
    }
    // A new phase or file shows at once; numbers follow at the pace of draw_progress.
    draw_progress(false);
}

LRESULT FIELDWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETTEXT: {
        // The default procedure handles the text first, so the control keeps its normal behaviour
        // and its result is what the sender gets.
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        field_changed(GetDlgCtrlID(hwnd), reinterpret_cast<const char*>(lp));
        return r;
    }
    // Writes the same fields as the percent texts, so the later of the two wins. No redraw here;
    // the next one picks the value up.
    case GAUGE_SET_POSITION: {
        int id = GetDlgCtrlID(hwnd);
        if (id == IDC_GAUGE_FILE) g_console.fields.file_percent = static_cast<unsigned>(wp);
        if (id == IDC_GAUGE_TOTAL) g_console.fields.total_percent = static_cast<unsigned>(wp);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair marks the window as painted; without it WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT STATUSWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // Sent after every progress report: the moment korvan30's Cancel button would be seen.
        if (wp == CMD_ANIMATION_STEP) {
            console_poll_interrupt();
            draw_progress(false);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT LISTWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case LB_ADDSTRING: {
        // The list stores nothing, so the running count serves as the index a list box would
        // return: 0, 1, 2 and so on.
        static LRESULT count = 0;
        if (g_console.on_line) g_console.on_line(reinterpret_cast<const char*>(lp), g_console.line_context);
        return count++;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

bool register_class(const char* name, WNDPROC proc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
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
    // Later calls still replace the settings; everything below happens once.
    g_console.settings = settings;
    if (g_console.installed) return;
    g_console.installed = true;
    // The engine's windows never show: KV_HEADLESS makes the layer pick its headless display.
    setenv("KV_HEADLESS", "1", 1);
    register_class(STATUS_CLASS, STATUSWNDPROC);
    register_class(FIELD_CLASS, FIELDWNDPROC);
    register_class(LIST_CLASS, LISTWNDPROC);
    g_presenter.information = console_information;
    g_presenter.warning = console_warning;
    g_presenter.question = console_question;
    g_presenter.notice = console_notice;
    // The engine lets windows run after reports and after every merged member: the moments at which
    // korvan30's Cancel button is seen.
    g_presenter.pump = console_poll_interrupt;
}

HWND console_status_window() {
    if (g_console.status) return g_console.status;
    HWND w = CreateWindow(STATUS_CLASS, "Status Information", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr, nullptr);
    // The id travels in the menu argument, as for any child window, and is what GetDlgCtrlID
    // returns in FIELDWNDPROC.
    for (int id : FIELD_IDS)
        CreateWindow(FIELD_CLASS, "", WS_CHILD, 0, 0, 1, 1, w,
                     reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    g_console.status = w;
    // An empty status word keeps draw_progress silent until the engine sets one.
    g_console.fields = StatusFields{};
    return w;
}

// One callback serves every list window, so a later call redirects the earlier ones too. The
// context must stay valid as long as lines can arrive.
HWND console_list_window(void (*on_line)(const char*, void*), void* context) {
    g_console.on_line = on_line;
    g_console.line_context = context;
    return CreateWindow(LIST_CLASS, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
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

// Passes the signal on to the engine outside the handler. It only ever sets the stop flag, never
// clears it.
void console_poll_interrupt() {
    if (g_interrupts) g_state.stop = true;
}
