// The help viewer: one top-level window that shows a topic of a help file in our own format,
// or its contents, or why it cannot (missing file, unknown context number).
#include "services/help_file.h"
#include "services/winhelp.h"
#include "user/user_internal.h"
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
constexpr int k_bar = 17; // the scroll bar's width and its arrows' height, as a list box's
constexpr int k_line = 16;
// Shares the number space of the context numbers, so a request for context 0xFFFFFFFF shows the
// contents page too.
constexpr std::uint32_t k_contents = 0xFFFFFFFFu; // the generated contents page
// Consecutive, and in the order of Viewer::buttons: make_buttons derives each id as ID_CONTENTS +
// i, and update_buttons relies on the same indices.
enum { ID_CONTENTS = 101, ID_INDEX, ID_BACK };
const COLORREF k_jump = RGB(0, 128, 0);

// The state of the one viewer. It outlives the window: destroying the window clears the handles,
// loaded and drag, and the next load then rereads the file and empties the history.
struct Viewer {
    HWND hwnd = nullptr;
    HWND buttons[3] = {};
    std::string path;    // as the program gave it
    bool loaded = false; // path read successfully
    HelpFile file;
    std::string error; // shown instead of a topic
    std::uint32_t topic = k_contents;
    std::vector<std::uint32_t> history;
    // content_height is set by arrange and depends on the window's width; frame_of derives the
    // scroll bar and the scroll limit from it, so arrange must run after each change of topic or
    // size.
    int scroll = 0, content_height = 0;
    int drag = -1; // thumb drag: the pointer's offset into the thumb, -1 when none
    struct Link {
        RECT rc; // page coordinates: scroll 0
        std::uint32_t context;
    };
    // Rebuilt by each run of layout, measuring or drawing, so no reference into it may be held
    // across a call that lays out the page.
    std::vector<Link> links;
};

Viewer& viewer() {
    static Viewer v;
    return v;
}

// The part after the last backslash, slash or colon, in capitals: "c:\docs\winhelp.hlp" gives
// "WINHELP.HLP".
std::string base_name(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/:");
    std::string b = cut == std::string::npos ? path : path.substr(cut + 1);
    for (auto& c : b)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return b;
}

// Reads through the emulated file calls, so the path is a DOS path. Reading stops once the text
// passes 8 MB and what was read so far is still returned as a success; a read error returns false.
bool read_file(const std::string& path, std::string& out) {
    HFILE h = _lopen(path.c_str(), OF_READ);
    if (h == HFILE_ERROR) return false;
    char buf[8192];
    UINT n;
    out.clear();
    while ((n = _lread(h, buf, sizeof buf)) > 0 && n != UINT(-1)) {
        out.append(buf, n);
        if (out.size() > (8u << 20)) // a help file is text of modest size
            break;
    }
    _lclose(h);
    return n != UINT(-1);
}

void load(Viewer& v, const std::string& path) {
    // Only a successful load is kept. After a failure loaded stays false, so the next request
    // tries the file again.
    if (v.loaded && v.path == path) return; // F1 held down asks again every 50 ms
    v.path = path;
    v.loaded = false;
    v.file = HelpFile{};
    // The remembered topics are context numbers of the previous file and would mean nothing in the
    // new one.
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

// The client area's parts: the button bar on top, the page below it and, when the page is longer
// than the window, the scroll bar at its right.
struct Frame {
    RECT client{}, buttons{}, page{}, bar{}, up{}, down{}, thumb{};
    bool has_bar = false;
    int max_scroll = 0;
};

int button_bar_height() {
    TEXTMETRIC tm{};
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SelectObject(ic, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(ic, &tm);
    DeleteDC(ic);
    // The text height plus 10 for the button, 4 pixels above and below it, and 1 for the dividing
    // line: a 16 pixel font gives 35. make_buttons takes the last two parts off again to get a
    // button height of 26.
    return tm.tmHeight + 10 + 2 * 4 + 1;
}

int layout(Viewer& v, HDC dc, RECT page, bool draw);

// Computes the parts afresh from the window's size, content_height and scroll, and stores nothing,
// so painting, hit testing and scrolling agree as long as arrange has run.
Frame frame_of(Viewer& v) {
    Frame f;
    GetClientRect(v.hwnd, &f.client);
    f.buttons = f.client;
    f.buttons.bottom = std::min<LONG>(f.client.bottom, button_bar_height());
    f.page = f.client;
    f.page.top = f.buttons.bottom;
    int page_h = std::max<int>(0, f.page.bottom - f.page.top);
    // A window too narrow to leave some page beside the bar gets none; max_scroll then stays 0 and
    // the page cannot be scrolled.
    f.has_bar = v.content_height > page_h && f.page.right - f.page.left > 2 * k_bar;
    if (f.has_bar) {
        f.page.right -= k_bar;
        f.bar = RECT{f.page.right, f.page.top, f.client.right, f.client.bottom};
        f.max_scroll = v.content_height - page_h;
        f.up = RECT{f.bar.left, f.bar.top, f.bar.right, f.bar.top + k_bar};
        f.down = RECT{f.bar.left, f.bar.bottom - k_bar, f.bar.right, f.bar.bottom};
        int track = f.down.top - f.up.bottom - k_bar;
        // Maps scroll 0..max_scroll onto the thumb's free travel. With a track of 283, a
        // max_scroll of 566 and a scroll of 200, the thumb sits 100 pixels below the up arrow. The
        // product is taken in 64 bits so that a long page cannot overflow it. max_scroll is above
        // 0 whenever there is a bar.
        int ty = f.up.bottom + (track > 0 ? int(std::int64_t(track) * v.scroll / f.max_scroll) : 0);
        f.thumb = track > 0 ? RECT{f.bar.left, ty, f.bar.right, ty + k_bar} : RECT{};
    }
    return f;
}

// Measures the page for the window's width: with the scroll bar when it does not fit without one.
void arrange(Viewer& v) {
    if (!v.hwnd) return;
    HDC dc = GetDC(v.hwnd);
    // The content height is still the old one here, so only the client area and the button bar are
    // taken from this frame; the page is built from them at full width.
    Frame f = frame_of(v);
    RECT page = f.client;
    page.top = f.buttons.bottom;
    v.content_height = layout(v, dc, page, false);
    if (v.content_height > page.bottom - page.top) {
        page.right -= k_bar;
        // The narrower page wraps more and can only be measured again at its real width; the jumps
        // are placed anew by the same run.
        v.content_height = layout(v, dc, page, false);
    }
    ReleaseDC(v.hwnd, dc);
    // Taken again with the new height, so that a scroll position past the new end, as after
    // enlarging the window, is pulled back.
    f = frame_of(v);
    v.scroll = std::clamp(v.scroll, 0, f.max_scroll);
}

void update_buttons(Viewer& v) {
    if (!v.buttons[0]) return;
    EnableWindow(v.buttons[0], v.loaded);
    EnableWindow(v.buttons[1], v.loaded && v.file.has_keywords);
    EnableWindow(v.buttons[2], !v.history.empty());
}

// Switches to a topic, or to an error page when the file or topic is missing. It works on the
// state alone when there is no window. With remember set, the topic being left goes on the
// history, unless it is the same one or an error was showing.
void show(Viewer& v, std::uint32_t topic, bool remember) {
    if (remember && v.topic != topic && v.error.empty()) v.history.push_back(v.topic);
    v.topic = topic;
    v.scroll = 0;
    v.error.clear();
    // Paths are OEM text; the viewer's fonts show ANSI.
    std::string shown(v.path.size() + 1, '\0');
    OemToAnsi(v.path.c_str(), shown.data());
    shown.resize(std::strlen(shown.c_str()));
    if (!v.loaded)
        v.error = "Cannot open the help file " + shown + ".";
    else if (topic != k_contents && !v.file.topics.count(topic))
        v.error = "There is no topic " + std::to_string(topic) + " in the help file " + shown + ".";
    if (v.hwnd) {
        std::string title = "Help - " + base_name(v.path);
        SetWindowText(v.hwnd, title.c_str());
        arrange(v);
        update_buttons(v);
        InvalidateRect(v.hwnd, nullptr, TRUE);
    }
}

void go_back(Viewer& v) {
    if (v.history.empty()) return;
    std::uint32_t t = v.history.back();
    v.history.pop_back();
    // Not remembered, or Back would put the page just left on the history and swing between two
    // topics.
    show(v, t, false);
}

// Text with jumps: kept lines as one line, paragraphs wrapped at blanks into the width. Jumps are
// drawn green and underlined and their places kept for clicks. Returns the height.
int text_runs(Viewer& v, HDC dc, const std::string& s, const std::vector<HelpLink>& links, int font,
              bool wrap, int x0, int y0, int w, int scroll, bool draw) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(font));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int lh = std::max<int>(tm.tmHeight, 1);
    // Finds the jump that covers character i, as an index into links, or -1. Where jumps overlap,
    // the first one wins.
    auto link_at = [&](std::size_t i) -> int {
        for (std::size_t k = 0; k < links.size(); ++k)
            if (i >= links[k].start && i < links[k].start + links[k].length) return int(k);
        return -1;
    };
    // Tabs are expanded and ampersands taken literally, with the same flags as in the drawing
    // below, so that measured and drawn widths match.
    auto extent = [&](const std::string& t) {
        RECT r{0, 0, 0, 0};
        if (!t.empty()) DrawText(dc, t.c_str(), int(t.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
        return int(r.right - r.left);
    };
    struct Part {
        std::string text;
        int link;
    };
    // Words (kept lines: the whole line) made of parts that are each in one jump or in none.
    std::vector<std::vector<Part>> words(1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Runs of blanks count as one break, and leading blanks are dropped. Without wrap the
        // blanks stay in the text and the whole string becomes a single word.
        if (wrap && s[i] == ' ') {
            if (!words.back().empty()) words.emplace_back();
            continue;
        }
        int l = link_at(i);
        // A new part starts where the jump changes within a word: "(setup)," with a jump on
        // "setup" becomes "(", "setup" and "),". The three are measured together below, so a line
        // never breaks between them.
        if (words.back().empty() || words.back().back().link != l) words.back().push_back(Part{{}, l});
        words.back().back().text += s[i];
    }
    if (words.back().empty()) words.pop_back();
    int space = extent(" ");
    int x = 0, y = y0, prev_link = -1;
    for (const auto& word : words) {
        int ww = 0;
        for (const Part& p : word)
            ww += extent(p.text);
        bool joined = false;
        // With w 200, a blank of 4 and x at 150, a word of 46 still fits and one of 47 moves to
        // the next line. The first word on a line is never moved, so one wider than the page runs
        // past its edge.
        if (x > 0 && x + space + ww > w) {
            x = 0;
            y += lh;
        } else if (x > 0) {
            joined = prev_link >= 0 && prev_link == word.front().link; // a jump of several words
            x += space;
        }
        int px = x0 + x;
        for (const Part& p : word) {
            int pw = extent(p.text);
            RECT r{px, y, px + pw, y + lh};
            if (draw) {
                SetTextColor(dc, p.link >= 0 ? k_jump : RGB(0, 0, 0));
                RECT d{px, y - scroll, px + pw + 1, y - scroll + lh};
                DrawText(dc, p.text.c_str(), int(p.text.size()), &d, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
                if (p.link >= 0) {
                    // Words of the same jump on one line have the blank between them underlined
                    // too, so the jump reads as one piece.
                    int from = (joined && &p == &word.front()) ? px - space : px;
                    RECT u{from, y - scroll + tm.tmAscent + 1, px + pw, y - scroll + tm.tmAscent + 2};
                    HBRUSH green = CreateSolidBrush(k_jump);
                    FillRect(dc, &u, green);
                    DeleteObject(green);
                }
            }
            // Recorded when measuring as well, and without the scroll offset, so clicks work
            // before the first paint and scrolling leaves the places valid.
            if (p.link >= 0) {
                if (joined && &p == &word.front() && !v.links.empty() && v.links.back().rc.top == r.top)
                    v.links.back().rc.right = r.right; // one place per line of a jump
                else
                    v.links.push_back({r, links[std::size_t(p.link)].context});
            }
            px += pw;
        }
        x = px - x0;
        prev_link = word.back().link;
    }
    SelectObject(dc, old);
    // At least one line high, even for an empty text, so blank kept lines take up their space.
    return (y - y0) + lh;
}

// Draws (or, with draw false, measures) the page into its rectangle; returns its height.
int layout(Viewer& v, HDC dc, RECT page, bool draw) {
    v.links.clear();
    const int scroll = draw ? v.scroll : 0;
    int y = page.top + k_margin;
    int x0 = page.left + k_margin;
    int w = std::max<int>(40, page.right - page.left - 2 * k_margin);
    SetBkMode(dc, TRANSPARENT);
    // Measures the block with DT_CALCRECT, draws it with the same format and width, and moves y
    // down by the height found.
    auto text_block = [&](const std::string& s, int font, UINT fmt, COLORREF colour) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(font));
        RECT r{x0, y, x0 + w, y};
        DrawText(dc, s.c_str(), int(s.size()), &r, fmt | DT_CALCRECT | DT_NOPREFIX);
        int h = std::max<int>(r.bottom - r.top, 1);
        if (draw) {
            SetTextColor(dc, colour);
            RECT d{x0, y - scroll, x0 + w, y - scroll + h};
            DrawText(dc, s.c_str(), int(s.size()), &d, fmt | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        y += h;
    };
    auto rule = [&] {
        y += 3;
        if (draw) {
            RECT r{x0, y - scroll, x0 + w, y - scroll + 1};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        y += 6;
    };
    TEXTMETRIC tm{};
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    GetTextMetrics(dc, &tm);
    int gap = tm.tmHeight / 2;
    if (!v.error.empty()) {
        text_block("Help", SYSTEM_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 128));
        rule();
        text_block(v.error, ANSI_VAR_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 0));
    } else if (v.topic == k_contents) {
        text_block("Contents", SYSTEM_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 128));
        rule();
        for (std::uint32_t ctx : v.file.order) {
            const HelpTopic& t = v.file.topics.at(ctx);
            std::string title = t.title.empty() ? std::to_string(ctx) : t.title;
            // The whole title is one jump to its topic. Titles are not wrapped here; a long one is
            // cut off at the page's edge by the clipping in paint.
            y += text_runs(v, dc, title, {HelpLink{0, title.size(), ctx}}, ANSI_VAR_FONT, false, x0, y, w, scroll,
                           draw);
            y += 2;
        }
    } else {
        const HelpTopic& t = v.file.topics.at(v.topic);
        text_block(t.title, SYSTEM_FONT, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 128));
        rule();
        bool last_pre = false;
        for (const HelpBlock& b : t.blocks) {
            // Half a line parts the blocks, except above the first one and between two
            // preformatted blocks, which therefore join into one unbroken listing.
            if (!b.preformatted || !last_pre) y += (&b == &t.blocks.front()) ? 0 : gap;
            y += text_runs(v, dc, b.text, b.links, b.preformatted ? ANSI_FIXED_FONT : ANSI_VAR_FONT, !b.preformatted,
                           x0, y, w, scroll, draw);
            last_pre = b.preformatted;
        }
    }
    return y - page.top + k_margin;
}

// The common end of all scrolling. Callers may ask for positions beyond either end, since they are
// clamped here, and a request that changes nothing causes no repaint.
void scroll_to(Viewer& v, int pos) {
    Frame f = frame_of(v);
    pos = std::clamp(pos, 0, f.max_scroll);
    if (pos != v.scroll) {
        v.scroll = pos;
        InvalidateRect(v.hwnd, nullptr, TRUE);
    }
}

int page_step(const Frame& f) {
    // Keeps one line of the old page in view: a page 300 high moves by 284. The lower bound keeps
    // a very small window moving by a line.
    return std::max(k_line, int(f.page.bottom - f.page.top) - k_line);
}

void paint(Viewer& v, HDC dc) {
    Frame f = frame_of(v);
    // The button bar: the buttons' face, parted from the page by a line.
    RECT bb = f.buttons;
    bb.bottom -= 1;
    FillRect(dc, &bb, GetSysColorBrush(COLOR_BTNFACE));
    RECT line{f.buttons.left, f.buttons.bottom - 1, f.buttons.right, f.buttons.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
    int saved = SaveDC(dc);
    // The scrolled text begins above the page's top and would otherwise be painted over the button
    // bar. The clipping is undone before the scroll bar is drawn, which lies outside it.
    IntersectClipRect(dc, f.page.left, f.page.top, f.page.right, f.page.bottom);
    RECT page{f.page.left, f.page.top, f.page.right, f.page.bottom};
    layout(v, dc, page, true);
    RestoreDC(dc, saved);
    if (!f.has_bar) return;
    // The scroll bar in the list box's look: arrows at both ends, a grey track and a thumb.
    FillRect(dc, &f.bar, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT edge{f.bar.left, f.bar.top, f.bar.left + 1, f.bar.bottom};
    FillRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
    kv::user::draw_button_face(dc, RECT{f.up.left, f.up.top, f.up.right + 1, f.up.bottom + 1}, false, false, false,
                               true, nullptr, nullptr, false);
    kv::user::draw_button_face(dc, RECT{f.down.left, f.down.top, f.down.right + 1, f.down.bottom + 1}, false, false,
                               false, true, nullptr, nullptr, false);
    int cx = (f.up.left + 1 + f.up.right) / 2;
    // Four rows of 1, 3, 5 and 7 pixels make the up arrow from its tip downwards; the same rows
    // mirrored from the bottom make the down arrow.
    for (int i = 0; i < 4; ++i)
        for (int x = cx - i; x <= cx + i; ++x) {
            SetPixel(dc, x, f.up.top + 6 + i, RGB(0, 0, 0));
            SetPixel(dc, x, f.down.bottom - 7 - i, RGB(0, 0, 0));
        }
    if (f.thumb.bottom > f.thumb.top)
        kv::user::draw_button_face(dc, RECT{f.thumb.left, f.thumb.top, f.thumb.right + 1, f.thumb.bottom}, false,
                                   false, false, true, nullptr, nullptr, false);
}

// A press in the scroll bar: a line at the arrows, a page on the track, or the thumb taken.
void bar_press(Viewer& v, const Frame& f, POINT p) {
    if (PtInRect(&f.up, p))
        scroll_to(v, v.scroll - k_line);
    else if (PtInRect(&f.down, p))
        scroll_to(v, v.scroll + k_line);
    else if (PtInRect(&f.thumb, p)) {
        // The distance from the thumb's top is kept so that the thumb does not jump to the pointer
        // on the first move. The capture keeps the moves and the release coming when the pointer
        // leaves the window.
        v.drag = p.y - f.thumb.top;
        SetCapture(v.hwnd);
    } else if (p.y < f.thumb.top)
        scroll_to(v, v.scroll - page_step(f));
    else
        scroll_to(v, v.scroll + page_step(f));
}

void bar_drag(Viewer& v, const Frame& f, int y) {
    int track = f.down.top - f.up.bottom - k_bar;
    if (track <= 0 || f.max_scroll <= 0) return;
    // The inverse of the thumb placement in frame_of, rounded to the nearest. With a track of 283
    // and a max_scroll of 566, a thumb 100 pixels down gives a scroll of 200. Pointer positions
    // beyond the track stop at its ends.
    int pos = std::clamp(y - v.drag - int(f.up.bottom), 0, track);
    scroll_to(v, int((std::int64_t(pos) * f.max_scroll + track / 2) / track));
}

// Reached from the keyboard as well as from the buttons, so it repeats the conditions under which
// update_buttons enables them; a disabled button does not stop its key.
void command(Viewer& v, int id) {
    switch (id) {
    case ID_CONTENTS:
        if (v.loaded) show(v, k_contents, true);
        break;
    case ID_INDEX:
        if (v.loaded && v.file.has_keywords) show(v, v.file.keywords, true);
        break;
    case ID_BACK: go_back(v); break;
    default: break;
    }
}

void make_buttons(Viewer& v) {
    static const char* const texts[] = {"&Contents", "&Index", "&Back"};
    int h = button_bar_height() - 2 * 4 - 1;
    for (int i = 0; i < 3; ++i)
        v.buttons[i] = CreateWindow("BUTTON", texts[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4 + i * 78, 4, 74, h,
                                    v.hwnd, reinterpret_cast<HMENU>(std::intptr_t(ID_CONTENTS + i)), nullptr, nullptr);
}

LRESULT HELPVIEWERPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Viewer& v = viewer();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // Messages also arrive while CreateWindow is still running, before v.hwnd is set; nothing
        // is drawn then. BeginPaint and EndPaint are called regardless, since without them the
        // update region would stay and WM_PAINT would come again.
        if (v.hwnd == hwnd) paint(v, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND:
        // A button pressed: the keys go to the page again.
        SetFocus(hwnd);
        command(v, LOWORD(wp));
        return 0;
    case WM_VSCROLL: {
        Frame f = frame_of(v);
        switch (LOWORD(wp)) {
        case SB_LINEUP: scroll_to(v, v.scroll - k_line); break;
        case SB_LINEDOWN: scroll_to(v, v.scroll + k_line); break;
        case SB_PAGEUP: scroll_to(v, v.scroll - page_step(f)); break;
        case SB_PAGEDOWN: scroll_to(v, v.scroll + page_step(f)); break;
        case SB_TOP: scroll_to(v, 0); break;
        case SB_BOTTOM: scroll_to(v, f.max_scroll); break;
        default: break;
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wp) {
        // The keys go through WM_VSCROLL, so that keyboard and wheel share one set of steps.
        case VK_UP: SendMessage(hwnd, WM_VSCROLL, SB_LINEUP, 0); break;
        case VK_DOWN: SendMessage(hwnd, WM_VSCROLL, SB_LINEDOWN, 0); break;
        case VK_PRIOR: SendMessage(hwnd, WM_VSCROLL, SB_PAGEUP, 0); break;
        case VK_NEXT: SendMessage(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0); break;
        case VK_HOME: SendMessage(hwnd, WM_VSCROLL, SB_TOP, 0); break;
        case VK_END: SendMessage(hwnd, WM_VSCROLL, SB_BOTTOM, 0); break;
        case VK_BACK: command(v, ID_BACK); break;
        case VK_ESCAPE: DestroyWindow(hwnd); break;
        case 'C': command(v, ID_CONTENTS); break;
        case 'I': command(v, ID_INDEX); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // The buttons' letters with Alt; Alt+F4 and the rest as any window.
        if (wp == 'C' || wp == 'I' || wp == 'B') {
            command(v, wp == 'C' ? ID_CONTENTS : wp == 'I' ? ID_INDEX : ID_BACK);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_SYSCHAR:
        // Swallowed so that the default handling does not look for a menu with that letter. The
        // test of wp is needed because strchr would find a zero at the string's end.
        if (wp && std::strchr("cibCIB", int(wp))) return 0; // taken at the key press
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The coordinates are signed 16-bit values; the casts keep positions left of or above the
        // client area negative.
        POINT p{SHORT(LOWORD(lp)), SHORT(HIWORD(lp))};
        Frame f = frame_of(v);
        if (f.has_bar && PtInRect(&f.bar, p)) {
            bar_press(v, f, p);
            return 0;
        }
        if (!PtInRect(&f.page, p)) return 0;
        // The jumps are kept for scroll 0, so the click is moved into page coordinates. Having
        // passed the page test first, it cannot hit a jump hidden under the button bar.
        POINT at{p.x, p.y + v.scroll};
        for (const auto& l : v.links)
            if (PtInRect(&l.rc, at)) {
                show(v, l.context, true);
                // The loop must end here: show lays the page out again, which clears and refills
                // v.links under the iterator.
                break;
            }
        return 0;
    }
    case WM_MOUSEMOVE:
        // The drag offset doubles as the flag, which is why its idle value is -1: a thumb taken at
        // its top edge gives 0.
        if (v.drag >= 0) bar_drag(v, frame_of(v), SHORT(HIWORD(lp)));
        return 0;
    case WM_LBUTTONUP:
        if (v.drag >= 0) {
            v.drag = -1;
            ReleaseCapture();
        }
        return 0;
    case WM_SIZE:
        // The first WM_SIZE comes during creation, before v.hwnd is set, and is left out; show
        // arranges the page later. After that each new width needs a new wrapping.
        if (v.hwnd == hwnd) arrange(v);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_DESTROY:
        // Closed by the user, by HELP_QUIT or by a reset of the window layer: the next request reads
        // the file again instead of showing it as it was.
        if (v.hwnd == hwnd) {
            v.hwnd = nullptr;
            for (HWND& b : v.buttons)
                b = nullptr;
            v.loaded = false;
            v.drag = -1;
        }
        return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

bool ensure_window(Viewer& v) {
    // A handle whose window is gone is replaced by a new window, and make_buttons then overwrites
    // the old button handles too.
    if (v.hwnd && IsWindow(v.hwnd)) return true;
    // Asked of the window manager each time: a reset of the window layer forgets the class.
    WNDCLASS known{};
    if (!GetClassInfo(nullptr, k_class, &known)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = HELPVIEWERPROC;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // By the Windows convention a system colour stands in for a brush as its index plus one,
        // so that index 0 is not taken for no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = k_class;
        wc.style = 0;
        if (!RegisterClass(&wc)) return false;
    }
    // WS_VSCROLL: the mouse wheel sends its scroll requests here.
    v.hwnd = CreateWindow(k_class, "Help", WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT, 520, 420,
                          nullptr, nullptr, nullptr, nullptr);
    if (v.hwnd) make_buttons(v);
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
std::uint32_t help_viewer_topic() {
    return viewer().topic;
}
HelpViewerView help_viewer_view() {
    Viewer& v = viewer();
    HelpViewerView out;
    if (!v.hwnd) return out;
    Frame f = frame_of(v);
    out.page = f.page;
    out.bar = f.bar;
    out.up = f.up;
    out.down = f.down;
    out.thumb = f.thumb;
    out.scroll = v.scroll;
    out.max_scroll = f.max_scroll;
    for (const auto& l : v.links) {
        // Turned from page into client coordinates. A jump that is partly scrolled out of the page
        // is left out altogether.
        RECT r{l.rc.left, l.rc.top - v.scroll, l.rc.right, l.rc.bottom - v.scroll};
        if (r.top >= f.page.top && r.bottom <= f.page.bottom) out.jumps.push_back({r, l.context});
    }
    out.contents = v.buttons[0];
    out.index = v.buttons[1];
    out.back = v.buttons[2];
    return out;
}

} // namespace kv::services

BOOL WinHelp(HWND, LPCSTR file, UINT command, DWORD data) {
    using namespace kv::services;
    Viewer& v = viewer();
    // Handled before anything is loaded, so quitting never opens a file or a window, and it
    // succeeds when no viewer is open.
    if (command == HELP_QUIT) {
        if (v.hwnd && IsWindow(v.hwnd)) DestroyWindow(v.hwnd);
        v.hwnd = nullptr;
        v.loaded = false;
        return TRUE;
    }
    std::string path = file ? file : "";
    if (command == HELP_HELPONHELP) path = "WINHELP.HLP";
    load(v, path);
    // The only failure reported to the caller. A missing file or topic still returns TRUE, with
    // the reason shown in the window.
    if (!ensure_window(v)) return FALSE;
    std::uint32_t topic = k_contents;
    // The context commands take the number from data. Every other command opens the file's index
    // topic, or the generated contents page when the file has none.
    if (command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP)
        topic = data;
    else if (v.file.has_index)
        topic = v.file.index;
    // The old topic is remembered only if the window was already visible, so a newly opened viewer
    // starts without a step back to a page the user did not see. This must be asked before
    // ShowWindow below.
    if (topic != v.topic || !v.error.empty() || !IsWindowVisible(v.hwnd))
        show(v, topic, IsWindowVisible(v.hwnd) != 0);
    else
        show(v, topic, false);
    ShowWindow(v.hwnd, SW_SHOW);
    BringWindowToTop(v.hwnd);
    SetActiveWindow(v.hwnd);
    UpdateWindow(v.hwnd);
    return TRUE;
}
