// The single-line edit field: limit, password mask, upper case, read-only, selection and caret,
// horizontal scrolling only with ES_AUTOHSCROLL.
#include "display/display.h"
#include "user/user_internal.h"
#include "win/secrets.h"
#include <algorithm>
#include <cstring>

namespace kv::user {

namespace {

// Keeps the text of an edit field in a record attached to its window, changes it on keys, mouse,
// clipboard and messages, and draws it. edit_proc takes the messages; typing, pasting, cutting and
// deleting go through replace_selection, which applies the limits and notifies the parent, whereas
// WM_CREATE and WM_SETTEXT write the text directly. Positions are byte indexes into the text,
// shared by the selection, the scroll offset and the measuring.
constexpr int kMargin = 2;

// A field's text can be a password: it lives on pages of its own that are locked and cleared when given
// back (never in the small-string buffer inside the object), and every copy made of it is such a string.
using Text = kv::SecretString;

struct EditData : ControlData {
    EditData() { text.reserve(64); }
    EditData(const EditData& o) : ControlData(o), font(o.font), anchor(o.anchor), caret(o.caret), first(o.first),
        limit(o.limit), password(o.password), modified(o.modified), focused(o.focused), tracking(o.tracking) {
        text.reserve(64);
        text = o.text;
    }
    ~EditData() override { explicit_bzero(text.data(), text.capacity()); }
    HFONT font = nullptr;
    Text text;
    int anchor = 0, caret = 0; // selection from anchor to caret
    int first = 0;             // first visible character
    int limit = 30000;
    char password = 0;
    bool modified = false;
    bool focused = false;
    bool tracking = false;
};

// Creates the record on first use, which is the only time ES_PASSWORD is looked at; later the mask
// changes through EM_SETPASSWORDCHAR.
EditData* ed(Window* w) {
    if (!w->ctl) {
        auto d = std::make_unique<EditData>();
        if (w->style & ES_PASSWORD) d->password = '*';
        w->ctl = std::move(d);
    }
    return static_cast<EditData*>(w->ctl.get());
}

Text shown(EditData* d) {
    if (d->password) return Text(d->text.size(), d->password);
    return d->text;
}

Text upper_text(const Text& t) {
    std::string s(t.data(), t.size());
    std::string u = upper_ansi(s);
    Text out(u.data(), u.size());
    explicit_bzero(s.data(), s.size());
    explicit_bzero(u.data(), u.size());
    return out;
}

int width_of(EditData* d, int from, int to) {
    Text s = shown(d);
    from = std::clamp(from, 0, static_cast<int>(s.size()));
    to = std::clamp(to, from, static_cast<int>(s.size()));
    return measure_text(d->font, s.data() + from, to - from).cx;
}

int client_width(Window* w) {
    RECT r;
    GetClientRect(w->h, &r);
    return std::max(0, r.right - 2 * kMargin);
}

// Moves the view as little as needed: back to the caret if it lies left of the view, otherwise
// forward one character at a time until it fits. One pixel is kept free for the caret line, so in
// a width of 50 the text before it may take 49.
void scroll_to_caret(Window* w, EditData* d) {
    if (d->caret < d->first) d->first = d->caret;
    int cw = client_width(w);
    while (d->first < d->caret && width_of(d, d->first, d->caret) > cw - 1)
        ++d->first;
    // Without ES_AUTOHSCROLL the view stays at the start whatever was computed above.
    if (!(w->style & ES_AUTOHSCROLL)) d->first = 0;
}

void changed(Window* w) {
    HWND h = w->h;
    ed(w)->modified = true;
    notify_parent(w, EN_UPDATE);
    // The parent may destroy the window while handling EN_UPDATE, so the handle is looked up again
    // before going on.
    if (!win(h)) return;
    InvalidateRect(h, nullptr, TRUE);
    notify_parent(w, EN_CHANGE);
}

void repaint(Window* w) {
    InvalidateRect(w->h, nullptr, TRUE);
}

int sel_lo(EditData* d) {
    return std::min(d->anchor, d->caret);
}
int sel_hi(EditData* d) {
    return std::max(d->anchor, d->caret);
}

// Replaces the selection by s, within the limit and (without ES_AUTOHSCROLL) the visible width.
bool replace_selection(Window* w, Text s, bool notify) {
    EditData* d = ed(w);
    if (w->style & ES_UPPERCASE)
        s = upper_text(s);
    else if (w->style & ES_LOWERCASE)
        for (auto& c : s)
            if ((c >= 'A' && c <= 'Z')) c = static_cast<char>(c + 32);
    int lo = sel_lo(d), hi = sel_hi(d);
    size_t room = static_cast<size_t>(std::max(0, d->limit - (static_cast<int>(d->text.size()) - (hi - lo))));
    bool truncated = false;
    if (s.size() > room) {
        s.resize(room);
        truncated = true;
    }
    Text next = d->text.substr(0, lo) + s + d->text.substr(hi);
    if (!(w->style & ES_AUTOHSCROLL) && !s.empty()) {
        // The text must stay within the field: cut what does not fit.
        EditData probe = *d;
        while (!s.empty()) {
            probe.text = d->text.substr(0, lo) + s + d->text.substr(hi);
            if (width_of(&probe, 0, static_cast<int>(probe.text.size())) <= client_width(w) - 1) break;
            s.pop_back();
            truncated = true;
        }
        next = d->text.substr(0, lo) + s + d->text.substr(hi);
    }
    bool any = next != d->text;
    d->text = next;
    d->caret = d->anchor = lo + static_cast<int>(s.size());
    scroll_to_caret(w, d);
    if (truncated) {
        MessageBeep(0);
        if (notify) notify_parent(w, EN_MAXTEXT);
    }
    if (any && notify)
        changed(w);
    else if (any)
        repaint(w);
    return any;
}

int pos_from_x(Window* w, EditData* d, int x) {
    Text s = shown(d);
    int px = kMargin;
    for (int i = d->first; i < static_cast<int>(s.size()); ++i) {
        int cw = measure_text(d->font, s.data() + i, 1).cx;
        if (x < px + cw / 2) return i;
        px += cw;
    }
    (void)w;
    return static_cast<int>(s.size());
}

void paint(Window* w, HDC dc) {
    EditData* d = ed(w);
    RECT r;
    GetClientRect(w->h, &r);
    HBRUSH bg = nullptr;
    HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
    send_ctlcolor(w, dc, CTLCOLOR_EDIT, &bg);
    if (!bg) bg = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &r, bg);
    bool enabled = looks_enabled(w);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    Text s = shown(d);
    int h = font_height(d->font);
    int y = std::max(0, (r.bottom - h) / 2);
    if (w->style & ES_MULTILINE) y = 1;
    int x = kMargin;
    int n = static_cast<int>(s.size());
    int lo = sel_lo(d), hi = sel_hi(d);
    SetBkMode(dc, TRANSPARENT);
    kv::gdi::keep_text_uncached(true);
    if (d->first < n) TextOut(dc, x, y, s.data() + d->first, n - d->first);
    if (d->focused && lo != hi) {
        int a = std::max(lo, d->first);
        if (a < hi) {
            int sx = x + width_of(d, d->first, a), ex = x + width_of(d, d->first, hi);
            RECT sr{sx, y, ex, y + h};
            FillRect(dc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(dc, sx, y, s.data() + a, hi - a);
        }
    }
    if (d->focused && lo == hi) {
        int cx = x + width_of(d, d->first, d->caret);
        RECT cr{cx, y, cx + 1, y + h};
        InvertRect(dc, &cr);
    }
    kv::gdi::keep_text_uncached(false);
    SelectObject(dc, oldf);
}

int word_left(const Text& s, int p) {
    while (p > 0 && s[p - 1] == ' ')
        --p;
    while (p > 0 && s[p - 1] != ' ')
        --p;
    return p;
}
int word_right(const Text& s, int p) {
    int n = static_cast<int>(s.size());
    while (p < n && s[p] != ' ')
        ++p;
    while (p < n && s[p] == ' ')
        ++p;
    return p;
}

} // namespace

LRESULT edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    EditData* d = ed(w);
    int n = static_cast<int>(d->text.size());
    switch (msg) {
    case WM_CREATE:
        // The text lives in the field alone, not in the window's own text.
        d->text.assign(w->text.data(), w->text.size());
        explicit_bzero(w->text.data(), w->text.size());
        w->text.clear();
        if (w->style & ES_UPPERCASE) d->text = upper_text(d->text);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (LOWORD(lp)) repaint(w);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETTEXT: {
        Text t = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        if (w->style & ES_UPPERCASE) t = upper_text(t);
        if (static_cast<int>(t.size()) > d->limit) t.resize(static_cast<size_t>(d->limit));
        d->text = t;
        d->anchor = d->caret = 0;
        d->first = 0;
        d->modified = false;
        repaint(w);
        notify_parent(w, EN_UPDATE);
        notify_parent(w, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        size_t m = std::min(d->text.size(), static_cast<size_t>(wp - 1));
        std::memcpy(reinterpret_cast<char*>(lp), d->text.data(), m);
        reinterpret_cast<char*>(lp)[m] = 0;
        return static_cast<LRESULT>(m);
    }
    case WM_GETTEXTLENGTH: return n;
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: repaint(w); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        paint(w, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETFOCUS:
        d->focused = true;
        repaint(w);
        notify_parent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        d->first = 0;
        scroll_to_caret(w, d);
        repaint(w);
        notify_parent(w, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        if (!win(h)) return 0;
        int p = pos_from_x(w, d, (SHORT)LOWORD(lp));
        if (msg == WM_LBUTTONDBLCLK) {
            d->anchor = word_left(d->text, p);
            d->caret = word_right(d->text, p);
        } else if (wp & MK_SHIFT) {
            d->caret = p;
        } else {
            d->anchor = d->caret = p;
        }
        d->tracking = true;
        SetCapture(h);
        repaint(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (d->tracking) {
            int x = (SHORT)LOWORD(lp);
            int p = pos_from_x(w, d, x);
            if (x < 0 && d->first > 0) p = d->first - 1;
            if (p != d->caret) {
                d->caret = p;
                scroll_to_caret(w, d);
                repaint(w);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (d->tracking) {
            d->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        int c = d->caret;
        // The clipboard keys: Ctrl+C/X/V and the older Ctrl+Ins, Shift+Del, Shift+Ins.
        UINT clip = 0;
        if (ctrl && !shift)
            clip = wp == 'C' || wp == VK_INSERT ? WM_COPY : wp == 'X' ? WM_CUT : wp == 'V' ? WM_PASTE : 0;
        else if (shift && !ctrl)
            clip = wp == VK_DELETE ? WM_CUT : wp == VK_INSERT ? WM_PASTE : 0;
        if (clip) {
            send(h, clip, 0, 0);
            return 0;
        }
        switch (wp) {
        case VK_LEFT:
            c = ctrl ? word_left(d->text, c) : (shift || d->anchor == d->caret ? c - 1 : sel_lo(d));
            break;
        case VK_RIGHT:
            c = ctrl ? word_right(d->text, c) : (shift || d->anchor == d->caret ? c + 1 : sel_hi(d));
            break;
        case VK_HOME: c = 0; break;
        case VK_END: c = n; break;
        case VK_DELETE:
            if (w->style & ES_READONLY) return 0;
            if (d->anchor == d->caret) {
                if (d->caret >= n) return 0;
                d->anchor = d->caret + 1;
            }
            replace_selection(w, "", true);
            return 0;
        case VK_BACK:
            if (w->style & ES_READONLY) return 0;
            if (d->anchor == d->caret) {
                if (d->caret == 0) return 0;
                d->anchor = d->caret - 1;
            }
            replace_selection(w, "", true);
            return 0;
        default: return 0;
        }
        c = std::clamp(c, 0, n);
        d->caret = c;
        if (!shift) d->anchor = c;
        scroll_to_caret(w, d);
        repaint(w);
        return 0;
    }
    case WM_CHAR: {
        unsigned ch = static_cast<unsigned>(wp) & 0xFF;
        if (ch < 0x20 || (w->style & ES_READONLY)) return 0;
        replace_selection(w, Text(1, static_cast<char>(ch)), true);
        return 0;
    }
    case WM_COPY:
    case WM_CUT: {
        // A masked field never gives its text away.
        int lo = sel_lo(d), hi = sel_hi(d);
        if (d->password || lo == hi) return 0;
        kv::display::backend().set_clipboard(std::string(d->text.data() + lo, static_cast<size_t>(hi - lo)));
        if (msg == WM_CUT && !(w->style & ES_READONLY)) replace_selection(w, "", true);
        return 0;
    }
    case WM_PASTE: {
        if (w->style & ES_READONLY) return 0;
        // One line: the clipboard's first line, without control characters.
        std::string text = kv::display::backend().clipboard();
        std::string line;
        for (char ch : text) {
            if (ch == '\r' || ch == '\n') break;
            if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) line += ch;
        }
        if (!line.empty()) replace_selection(w, Text(line.data(), line.size()), true);
        return 0;
    }
    case WM_CLEAR:
        if (!(w->style & ES_READONLY) && sel_lo(d) != sel_hi(d)) replace_selection(w, "", true);
        return 0;
    case EM_GETSEL: {
        int lo = sel_lo(d), hi = sel_hi(d);
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(lo);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(hi);
        return MAKELONG(lo, hi);
    }
    case EM_SETSEL: {
        int a = static_cast<int>(static_cast<std::intptr_t>(wp));
        int b = static_cast<int>(lp);
        if (a == -1) {
            d->anchor = d->caret;
        } else {
            if (b < 0 || b > n) b = n;
            a = std::clamp(a, 0, n);
            d->anchor = a;
            d->caret = b;
        }
        scroll_to_caret(w, d);
        repaint(w);
        return TRUE;
    }
    case EM_REPLACESEL: replace_selection(w, lp ? reinterpret_cast<LPCSTR>(lp) : "", true); return 0;
    case EM_LIMITTEXT: d->limit = wp ? static_cast<int>(wp) : 30000; return 0;
    case EM_GETMODIFY: return d->modified;
    case EM_SETMODIFY: d->modified = wp != 0; return 0;
    case EM_SETPASSWORDCHAR:
        d->password = static_cast<char>(wp);
        repaint(w);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(d->password);
    case EM_SETREADONLY:
        if (wp)
            w->style |= ES_READONLY;
        else
            w->style &= ~static_cast<DWORD>(ES_READONLY);
        repaint(w);
        return TRUE;
    case EM_GETLINECOUNT: return 1;
    case EM_LINEINDEX: return 0;
    case EM_LINELENGTH: return n;
    case EM_LINEFROMCHAR: return 0;
    case EM_GETFIRSTVISIBLELINE: return 0;
    case EM_GETLINE: {
        if (!lp) return 0;
        WORD cap;
        std::memcpy(&cap, reinterpret_cast<void*>(lp), 2);
        size_t m = std::min<size_t>(cap, d->text.size());
        std::memcpy(reinterpret_cast<char*>(lp), d->text.data(), m);
        return static_cast<LRESULT>(m);
    }
    case EM_CANUNDO: return FALSE;
    case EM_EMPTYUNDOBUFFER: return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace kv::user
