// The help viewer: one top-level window that shows a topic of a help file in our own format,
// or its contents, or why it cannot (missing file, unknown context number).
#include "services/help_file.h"
#include "services/winhelp.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/keys.h"
#include "win/services.h"
#include "win/user.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace kv::services {
namespace {

const char k_class[] = "KvHelpViewer";
constexpr int k_margin = 8;
// The value is an ordinary context number too, so a program asking for it gets the contents page.
constexpr std::uint32_t k_contents = 0xFFFFFFFFu; // the generated contents page

// The state of the one viewer. load fills path, file and loaded, show picks the topic or sets
// error, and layout turns the result into text and links. It outlives the window, so a closed
// viewer still has its last topic and error.
struct Viewer {
    HWND hwnd = nullptr;
    std::string path;    // as the program gave it
    bool loaded = false; // path read successfully
    HelpFile file;
    std::string error; // shown instead of a topic
    std::uint32_t topic = k_contents;
    std::vector<std::uint32_t> history;
    // In pixels. content_height is what the last paint measured and is 0 before the first one.
    int scroll = 0, content_height = 0;
    // A clickable line in client coordinates with the scrolling already taken off, so it holds
    // until the next layout.
    struct Link {
        RECT rc;
        std::uint32_t context;
    };
    std::vector<Link> links;
};

// Window messages carry no pointer to the state, so the window procedure and the public functions
// fetch it here.
Viewer& viewer() {
    static Viewer v;
    return v;
}

// Cuts at a colon too, so "c:nope.hlp" gives "NOPE.HLP". The upper case lets callers compare names
// without regard to case.
std::string base_name(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/:");
    std::string b = cut == std::string::npos ? path : path.substr(cut + 1);
    for (auto& c : b)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return b;
}

bool read_file(const std::string& path, std::string& out) {
    HFILE h = _lopen(path.c_str(), OF_READ);
    if (h == HFILE_ERROR) return false;
    char buf[8192];
    UINT n;
    out.clear();
    // _lread reports failure as -1, which is a large positive number in an unsigned n and needs
    // its own test.
    while ((n = _lread(h, buf, sizeof buf)) > 0 && n != UINT(-1)) {
        out.append(buf, n);
        // Reading stops after the first chunk that passes 8 MiB. n is still positive then, so what
        // was read counts as a success.
        if (out.size() > (8u << 20)) // a help file is text of modest size
            break;
    }
    _lclose(h);
    return n != UINT(-1);
}

// Keeps the parsed file and the history while the same path is asked for. A path that failed is
// tried again on each request, as loaded stays false. No error is set here: show derives it from
// loaded.
void load(Viewer& v, const std::string& path) {
    if (v.loaded && v.path == path) return; // F1 held down asks again every 50 ms
    v.path = path;
    v.loaded = false;
    // Emptied before reading, so that a failure cannot leave the topics of another file in place.
    v.file = HelpFile{};
    v.history.clear();
    std::string text;
    if (read_file(path, text)) {
        v.file = parse_help(text);
        v.loaded = true;
    } else if (base_name(path) == "WINHELP.HLP") {
        v.file = using_help_file();
        v.loaded = true;
    }
}

void show(Viewer& v, std::uint32_t topic, bool remember) {
    // The topic being left is added unless it is asked for again or was only an error page. This
    // must come before error is cleared below.
    if (remember && v.topic != topic && v.error.empty()) v.history.push_back(v.topic);
    v.topic = topic;
    v.scroll = 0;
    v.error.clear();
    // Paths are OEM text; the viewer's fonts show ANSI.
    std::string shown(v.path.size() + 1, '\0');
    OemToAnsi(v.path.c_str(), shown.data());
    shown.resize(std::strlen(shown.c_str()));
    // layout fetches the topic with at(), which throws on an unknown number, so each number that
    // the file lacks must end up as an error here.
    if (!v.loaded)
        v.error = "Cannot open the help file " + shown + ".";
    else if (topic != k_contents && !v.file.topics.count(topic))
        v.error = "There is no topic " + std::to_string(topic) + " in the help file " + shown + ".";
    if (v.hwnd) {
        std::string title = "Help - " + base_name(v.path);
        SetWindowText(v.hwnd, title.c_str());
        InvalidateRect(v.hwnd, nullptr, TRUE);
    }
}

// Draws (or, with draw false, measures) the page; returns its height.
int layout(Viewer& v, HDC dc, int width, bool draw) {
    // Drawn again from nothing each time, so links of the page before cannot be clicked.
    v.links.clear();
    // Scrolling moves the start up: with scroll 100 the first line begins at -92 and the window
    // clips it.
    int y = k_margin - v.scroll;
    // A very narrow window would otherwise give a width of zero or less.
    int w = std::max(40, width - 2 * k_margin);
    SetBkMode(dc, TRANSPARENT);
    // Measures the text at the current y, draws it if asked, moves y below it and returns the
    // place it took. DT_NOPREFIX shows an ampersand as it is instead of underlining the next
    // letter.
    auto text_block = [&](const std::string& s, int font, UINT fmt, COLORREF colour) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(font));
        RECT r{k_margin, y, k_margin + w, y};
        DrawText(dc, s.c_str(), int(s.size()), &r, fmt | DT_CALCRECT | DT_NOPREFIX);
        int h = std::max<int>(r.bottom - r.top, 1);
        if (draw) {
            SetTextColor(dc, colour);
            RECT d{k_margin, y, k_margin + w, y + h};
            DrawText(dc, s.c_str(), int(s.size()), &d, fmt | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        // Uses the measured width and not the column's, so that a link answers on its text alone.
        RECT placed{k_margin, y, k_margin + std::max<int>(r.right - r.left, 1), y + h};
        y += h;
        return placed;
    };
    auto rule = [&] {
        y += 3;
        if (draw) {
            RECT r{k_margin, y, k_margin + w, y + 1};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        y += 6;
    };
    TEXTMETRIC tm{};
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    GetTextMetrics(dc, &tm);
    int gap = tm.tmHeight / 2;
    // Errors come first, because the topic may not exist in the file then.
    if (!v.error.empty()) {
        text_block("Help", SYSTEM_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 128));
        rule();
        text_block(v.error, ANSI_VAR_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 0));
    } else if (v.topic == k_contents) {
        text_block("Contents", SYSTEM_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 128));
        rule();
        for (std::uint32_t ctx : v.file.order) {
            const HelpTopic& t = v.file.topics.at(ctx);
            RECT r = text_block(t.title.empty() ? std::to_string(ctx) : t.title, ANSI_VAR_FONT,
                                DT_LEFT | DT_SINGLELINE, RGB(0, 128, 0));
            v.links.push_back({r, ctx});
            y += 2;
        }
    } else {
        const HelpTopic& t = v.file.topics.at(v.topic);
        text_block(t.title, SYSTEM_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 128));
        rule();
        bool last_pre = false;
        for (const HelpBlock& b : t.blocks) {
            // Half a line goes between blocks, but not before the first one nor between
            // neighbouring preformatted ones. Text, pre, pre, text gets a gap before the first pre
            // and before the last text, so the preformatted lines stay together.
            if (!b.preformatted || !last_pre) y += (&b == &t.blocks.front()) ? 0 : gap;
            if (b.preformatted)
                text_block(b.text, ANSI_FIXED_FONT, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS, RGB(0, 0, 0));
            else
                text_block(b.text, ANSI_VAR_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 0));
            last_pre = b.preformatted;
        }
    }
    // Adding scroll back makes the height the same at any position. For 300 pixels of text it is 8
    // + 300 + 8 at the top, and with scroll 100 it is 208 + 100 + 8, both 316.
    return y + v.scroll + k_margin;
}

void scroll_to(Viewer& v, int pos) {
    RECT rc;
    GetClientRect(v.hwnd, &rc);
    // The limit is the hidden part of the page: 1000 pixels in a window of 300 can scroll by 700.
    // A page that fits gives 0, which clamp needs as its upper bound.
    int max = std::max(0, v.content_height - (rc.bottom - rc.top));
    pos = std::clamp(pos, 0, max);
    if (pos != v.scroll) {
        v.scroll = pos;
        InvalidateRect(v.hwnd, nullptr, TRUE);
    }
}

LRESULT HELPVIEWERPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Viewer& v = viewer();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Painting is what brings the height and the links up to date for the keys and the mouse.
        v.content_height = layout(v, dc, rc.right - rc.left, true);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // A page is 16 pixels less than the window, so a strip of the old view stays in sight.
        int page = std::max(16, int(rc.bottom - rc.top) - 16), line = 16;
        switch (wp) {
        case VK_UP: scroll_to(v, v.scroll - line); break;
        case VK_DOWN: scroll_to(v, v.scroll + line); break;
        case VK_PRIOR: scroll_to(v, v.scroll - page); break;
        case VK_NEXT: scroll_to(v, v.scroll + page); break;
        case VK_HOME: scroll_to(v, 0); break;
        // Too far on purpose: scroll_to limits it to the last page.
        case VK_END: scroll_to(v, v.content_height); break;
        case VK_BACK:
            if (!v.history.empty()) {
                // Taken off before showing, and shown without remembering, so that going back does
                // not add to the history.
                std::uint32_t t = v.history.back();
                v.history.pop_back();
                show(v, t, false);
            }
            break;
        case VK_ESCAPE: DestroyWindow(hwnd); break;
        case 'C':
            // Without a loaded file there are no contents to list, and the error stays on view.
            if (v.loaded) show(v, k_contents, true);
            break;
        default: break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // The casts to SHORT keep the sign of a coordinate.
        POINT p{SHORT(LOWORD(lp)), SHORT(HIWORD(lp))};
        for (const auto& l : v.links)
            if (PtInRect(&l.rc, p)) {
                show(v, l.context, true);
                break;
            }
        return 0;
    }
    // Lines wrap to the width, so the whole page has to be laid out again.
    case WM_SIZE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_DESTROY:
        // Closed by the user, by HELP_QUIT or by a reset of the window layer: the next request reads
        // the file again instead of showing it as it was.
        if (v.hwnd == hwnd) {
            v.hwnd = nullptr;
            v.loaded = false;
        }
        return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

bool ensure_window(Viewer& v) {
    // A handle may outlive its window, so it is also checked with the window manager.
    if (v.hwnd && IsWindow(v.hwnd)) return true;
    // Asked of the window manager each time: a reset of the window layer forgets the class.
    WNDCLASS known{};
    if (!GetClassInfo(nullptr, k_class, &known)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = HELPVIEWERPROC;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A system colour given as a brush is its number plus one, since 0 would mean no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = k_class;
        wc.style = 0;
        if (!RegisterClass(&wc)) return false;
    }
    // Created hidden. WinHelp shows it once the page is set, and takes a hidden window as the sign
    // of a first request.
    v.hwnd = CreateWindow(k_class, "Help", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 520, 420,
                          nullptr, nullptr, nullptr, nullptr);
    return v.hwnd != nullptr;
}

} // namespace

// For tests: the viewer's window and what it shows.
HWND help_viewer_window() {
    return viewer().hwnd;
}
std::string help_viewer_error() {
    return viewer().error;
}
// Gives the topic last asked for, even one that does not exist: after a request for 999 it is 999
// and the error says why.
std::uint32_t help_viewer_topic() {
    return viewer().topic;
}

} // namespace kv::services

// FALSE means that the window could not be made. Missing files and topics return TRUE and are
// explained in the window. The calling window is not used.
BOOL WinHelp(HWND, LPCSTR file, UINT command, DWORD data) {
    using namespace kv::services;
    Viewer& v = viewer();
    if (command == HELP_QUIT) {
        if (v.hwnd && IsWindow(v.hwnd)) DestroyWindow(v.hwnd);
        // WM_DESTROY has done this already if there was a window. It also covers a handle whose
        // window was gone before.
        v.hwnd = nullptr;
        v.loaded = false;
        return TRUE;
    }
    std::string path = file ? file : "";
    if (command == HELP_HELPONHELP) path = "WINHELP.HLP";
    // Must run before the topic is chosen, because the index number comes from the file.
    load(v, path);
    if (!ensure_window(v)) return FALSE;
    // A context request takes its number from data. Other commands open the file's index topic, or
    // the contents page if it names none.
    std::uint32_t topic = k_contents;
    if (command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP)
        topic = data;
    else if (v.file.has_index)
        topic = v.file.index;
    // The old topic goes on the history only if the window was visible. In a new window it is left
    // over from an earlier viewer. Asking for the same page again still goes through show, which
    // scrolls back to the top.
    if (topic != v.topic || !v.error.empty() || !IsWindowVisible(v.hwnd))
        show(v, topic, IsWindowVisible(v.hwnd) != 0);
    else
        show(v, topic, false);
    ShowWindow(v.hwnd, SW_SHOW);
    BringWindowToTop(v.hwnd);
    SetActiveWindow(v.hwnd);
    // Paints now, so the height and links are ready for the first key or click.
    UpdateWindow(v.hwnd);
    return TRUE;
}
