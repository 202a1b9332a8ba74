// The list box: sorted (case-insensitive) or not, single, multiple and extended selection,
// notifications, tab stops, its own vertical scroll bar, and LB_DIR.
#include "user/user_internal.h"
#include "win/kernel.h"
#include <algorithm>
#include <cstring>

namespace kv::user {

namespace {

// Also the height of the arrow buttons and of the thumb, so painting and hit testing must both
// derive their geometry from it.
constexpr int kScroll = 17;
constexpr int kMaxItems = 32767;

// One line of the list. The sel flag counts only in multiple and extended selection; in single
// selection the selected line is ListData::cur.
struct Item {
    std::string text;
    LONG_PTR data = 0;
    bool sel = false;
};

// Per-window state kept in Window::ctl. Indexes into items use -1 for "none" and must be adjusted
// whenever lines are inserted or removed.
struct ListData : ControlData {
    HFONT font = nullptr;
    std::vector<Item> items;
    int cur = -1;    // caret (focus) item; in single selection also the selected one
    int anchor = -1; // extended selection anchor
    // Index of the first line drawn, kept between 0 and max_top().
    int top = 0;
    std::vector<int> tabs; // pixels
    bool focused = false;
    // Set from a button press on an item until the release; mouse moves extend the selection
    // meanwhile.
    bool tracking = false;
    int scroll_drag = -1; // thumb drag: offset in pixels, -1 when none
    // Cleared by WM_SETREDRAW: changes still take effect, but repaint() does nothing until it is
    // set again.
    bool redraw = true;
};

// Creates the state on first use, so any message may come first. The cast is unchecked: ctl of a
// list box window must hold nothing but a ListData.
ListData* ld(Window* w) {
    if (!w->ctl) w->ctl = std::make_unique<ListData>();
    return static_cast<ListData*>(w->ctl.get());
}

bool multi(Window* w) {
    return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// At least 1, because visible() and item_at() divide by it.
int item_h(ListData* d) {
    return std::max(1, font_height(d->font));
}

RECT list_area(Window* w, bool with_bar) {
    RECT r;
    GetClientRect(w->h, &r);
    if (with_bar) r.right = std::max(r.left, r.right - kScroll);
    return r;
}

// Number of whole lines that fit, at least 1: a client height of 100 with lines of 16 gives 6. The
// bar takes only width, so it is left out here; asking has_bar() would recurse, since that calls
// this function.
int visible(Window* w, ListData* d) {
    RECT r = list_area(w, false);
    return std::max(1, (r.bottom - r.top) / item_h(d));
}

// The bar shows only when the lines overflow, unless LBS_DISABLENOSCROLL keeps it in view with
// grey arrows.
bool has_bar(Window* w, ListData* d) {
    if (!(w->style & WS_VSCROLL)) return false;
    return static_cast<int>(d->items.size()) > visible(w, d) || (w->style & LBS_DISABLENOSCROLL);
}

// The largest top that still fills the view: 10 items with 6 visible give 4, and a list that fits
// gives 0.
int max_top(Window* w, ListData* d) {
    return std::max(0, static_cast<int>(d->items.size()) - visible(w, d));
}

void repaint(Window* w) {
    if (ld(w)->redraw) InvalidateRect(w->h, nullptr, TRUE);
}

void notify(Window* w, int code) {
    if (w->style & LBS_NOTIFY) notify_parent(w, code);
}

// Scrolls by the smallest amount that brings item i into view. With top 0 and 6 visible lines,
// item 8 gives top 3, so it becomes the last visible line.
void ensure_visible(Window* w, ListData* d, int i) {
    if (i < 0) return;
    int v = visible(w, d);
    if (i < d->top)
        d->top = i;
    else if (i >= d->top + v)
        d->top = i - v + 1;
    d->top = std::clamp(d->top, 0, max_top(w, d));
}

// An index outside 0..n, -1 included, appends. A null string is stored as an empty one. Returns
// the final index, or LB_ERRSPACE when the list is full.
int insert_at(Window* w, ListData* d, int index, const char* s) {
    if (static_cast<int>(d->items.size()) >= kMaxItems) return LB_ERRSPACE;
    int n = static_cast<int>(d->items.size());
    if (index < 0 || index > n) index = n;
    d->items.insert(d->items.begin() + index, Item{s ? s : "", 0, false});
    // The caret and the anchor stay on their items: with the caret on 3, an insertion at 3 moves
    // it to 4. A value of -1 is below every index and stays.
    if (d->cur >= index) ++d->cur;
    if (d->anchor >= index) ++d->anchor;
    repaint(w);
    return index;
}

// Binary search, so the items must already be in lstrcmpi order. The result may equal the item
// count, which appends.
int sorted_index(ListData* d, const char* s) {
    // Stable: equal texts go after the existing ones.
    auto it = std::upper_bound(
        d->items.begin(), d->items.end(), std::string(s ? s : ""),
        [](const std::string& a, const Item& b) { return lstrcmpi(a.c_str(), b.text.c_str()) < 0; });
    return static_cast<int>(it - d->items.begin());
}

// Searches from the item after start, wraps round and tests start itself last: with 5 items and
// start 2 the order is 3, 4, 0, 1, 2. A start out of range begins at item 0. Without exact, the
// key need only match the beginning of the text, so an empty key matches the first item tried.
int find(ListData* d, int start, const char* s, bool exact) {
    int n = static_cast<int>(d->items.size());
    if (n == 0 || !s) return LB_ERR;
    std::string key = upper_ansi(s);
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        std::string t = upper_ansi(d->items[i].text);
        if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
    }
    return LB_ERR;
}

// Moves caret and selection together, without a notification: the mouse and keyboard paths notify
// themselves, while LB_SETCURSEL and LB_SELECTSTRING stay silent.
void set_single(Window* w, ListData* d, int i) {
    d->cur = i;
    ensure_visible(w, d, i);
    repaint(w);
}

// Both ends are included and may come in either order; the part outside the list is ignored and
// other items keep their marks.
void select_range(ListData* d, int a, int b, bool on) {
    if (a > b) std::swap(a, b);
    for (int i = std::max(0, a); i <= b && i < static_cast<int>(d->items.size()); ++i)
        d->items[i].sel = on;
}

// The result is not bounded: it may lie past the last item, so callers must check it.
int item_at(Window* w, ListData* d, int y) {
    int i = d->top + y / item_h(d);
    // Division truncates towards zero, so y = -5 would still give the top item. Any point above
    // the list means the line before top.
    if (y < 0) return d->top - 1;
    return i;
}

// Mouse selection on item i; returns true when the selection changed.
bool mouse_select(Window* w, ListData* d, int i, WPARAM keys, bool down) {
    int n = static_cast<int>(d->items.size());
    if (n == 0) return false;
    i = std::clamp(i, 0, n - 1);
    if (!multi(w)) {
        // Pressing or dragging on the item already selected reports no change, so the parent gets
        // no repeated LBN_SELCHANGE.
        if (d->cur == i) return false;
        set_single(w, d, i);
        return true;
    }
    if (w->style & LBS_MULTIPLESEL) {
        if (!down) return false;
        d->items[i].sel = !d->items[i].sel;
        d->cur = i;
        repaint(w);
        return true;
    }
    // Extended selection.
    std::vector<bool> before;
    // The branches below clear and mark again, so only a comparison with the old marks tells
    // whether anything changed. Clicking the sole selected item, for instance, gives false.
    for (auto& it : d->items)
        before.push_back(it.sel);
    // Ctrl+click flips one item, keeps the others and makes it the new anchor.
    if (down && (keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
        d->items[i].sel = !d->items[i].sel;
        d->anchor = i;
    } else if ((keys & MK_SHIFT) || !down) {
        // Shift+click or a drag marks from the anchor to i. The anchor stays put, so the range can
        // shrink again: with anchor 2, dragging to 5 marks 2 to 5, and back to 3 leaves 2 and 3.
        // Ctrl keeps the marks outside the range.
        if (d->anchor < 0) d->anchor = i;
        if (!(keys & MK_CONTROL))
            for (auto& it : d->items)
                it.sel = false;
        select_range(d, d->anchor, i, true);
    } else {
        for (auto& it : d->items)
            it.sel = false;
        d->items[i].sel = true;
        d->anchor = i;
    }
    d->cur = i;
    ensure_visible(w, d, i);
    repaint(w);
    for (size_t k = 0; k < d->items.size(); ++k)
        if (before[k] != d->items[k].sel) return true;
    return false;
}

// Draws the whole client area itself, background included, since WM_ERASEBKGND erases nothing.
void paint(Window* w, HDC dc) {
    ListData* d = ld(w);
    RECT r;
    GetClientRect(w->h, &r);
    bool bar = has_bar(w, d);
    RECT area = list_area(w, bar);
    HBRUSH bg = nullptr;
    HGDIOBJ oldf = SelectObject(dc, d->font ? d->font : GetStockObject(SYSTEM_FONT));
    send_ctlcolor(w, dc, CTLCOLOR_LISTBOX, &bg);
    if (!bg) bg = GetSysColorBrush(COLOR_WINDOW);
    // Read after send_ctlcolor(), which may have changed the text colour of the DC; unselected
    // lines return to it after a highlighted one.
    COLORREF text = GetTextColor(dc);
    FillRect(dc, &area, bg);
    int ih = item_h(d);
    int n = static_cast<int>(d->items.size());
    bool enabled = looks_enabled(w);
    SetBkMode(dc, TRANSPARENT);
    for (int i = d->top; i < n; ++i) {
        int y = (i - d->top) * ih;
        // Whole lines only (a cut line looks broken); the last one shows in full when scrolled to.
        if (y >= area.bottom || (i > d->top && y + ih > area.bottom && !(w->style & LBS_NOINTEGRALHEIGHT)))
            break;
        RECT ir{area.left, y, area.right, y + ih};
        bool sel = multi(w) ? d->items[i].sel : i == d->cur;
        if (sel) {
            FillRect(dc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
        }
        const std::string& s = d->items[i].text;
        // The text ends two pixels short of the scroll bar, as it starts two pixels in.
        int saved = SaveDC(dc);
        // A clip can only be narrowed, so SaveDC and RestoreDC must enclose it; otherwise the
        // first line's rectangle would cut off all later lines.
        IntersectClipRect(dc, ir.left, ir.top, std::max(ir.left, ir.right - 2), ir.bottom);
        if (w->style & LBS_USETABSTOPS)
            TabbedTextOut(dc, 2, y, s.c_str(), static_cast<int>(s.size()), static_cast<int>(d->tabs.size()),
                          d->tabs.empty() ? nullptr : d->tabs.data(), 2);
        else // without tab stops the list shows a line up to its first tab; what follows is the program's
            TextOut(dc, 2, y, s.c_str(), static_cast<int>(std::min(s.find('\t'), s.size())));
        RestoreDC(dc, saved);
        // Drawn after RestoreDC, because the frame spans the full line and the text clip would cut
        // its right edge.
        if (d->focused && i == d->cur) DrawFocusRect(dc, &ir);
    }
    if (d->focused && (n == 0 || d->cur < 0 || d->cur >= n)) {
        // No caret line yet: the frame on the first visible line shows where the keyboard is.
        RECT ir{area.left, 0, area.right, ih};
        DrawFocusRect(dc, &ir);
    }
    if (bar) {
        // The scroll bar: arrows at both ends, a grey track and a thumb.
        RECT sb{area.right, r.top, r.right, r.bottom};
        HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
        FillRect(dc, &sb, GetSysColorBrush(COLOR_SCROLLBAR));
        RECT line{sb.left, sb.top, sb.left + 1, sb.bottom};
        FillRect(dc, &line, frame);
        int aw = kScroll;
        RECT up{sb.left + 1, sb.top, sb.right, sb.top + aw};
        RECT dn{sb.left + 1, sb.bottom - aw, sb.right, sb.bottom};
        // Grown by a pixel so that the top and right edges fall outside the client area and the
        // left edge lies on the frame line.
        draw_button_face(dc, RECT{up.left - 1, up.top - 1, up.right + 1, up.bottom + 1}, false, false, false,
                         true, nullptr, nullptr, false);
        draw_button_face(dc, RECT{dn.left - 1, dn.top, dn.right + 1, dn.bottom + 1}, false, false, false,
                         true, nullptr, nullptr, false);
        bool can = max_top(w, d) > 0;
        COLORREF ac = can ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
        int cx = (up.left + up.right) / 2;
        // Row i is 2 * i + 1 pixels wide, giving rows of 1, 3, 5 and 7. The down arrow is the same
        // shape mirrored from the bottom.
        for (int i = 0; i < 4; ++i) {
            for (int x = cx - i; x <= cx + i; ++x) {
                SetPixel(dc, x, up.top + 6 + i, ac);
                SetPixel(dc, x, dn.bottom - 7 - i, ac);
            }
        }
        int track = (dn.top - up.bottom);
        // The thumb needs room to move; can also ensures that mt below is not zero.
        if (can && track > aw) {
            int mt = max_top(w, d);
            // For a client height of 134 the track is 100 and the thumb can travel 83; with top 5
            // of 10 it is drawn at 17 + 41 = 58. scroll_click() repeats this formula and must stay
            // in step with it.
            int ty = up.bottom + (track - aw) * d->top / mt;
            RECT th{sb.left + 1, ty, sb.right, ty + aw};
            draw_button_face(dc, RECT{th.left - 1, th.top, th.right + 1, th.bottom}, false, false, false,
                             true, nullptr, nullptr, false);
        }
    }
    SelectObject(dc, oldf);
}

// Click in the scroll bar at client y.
void scroll_click(Window* w, ListData* d, int y, bool down) {
    RECT r;
    GetClientRect(w->h, &r);
    int aw = kScroll;
    int mt = max_top(w, d);
    int track = r.bottom - 2 * aw;
    // The thumb position as paint() computes it. A click above or below the thumb scrolls by a
    // page; a press on it stores the distance from its upper edge, so the thumb does not jump when
    // the drag begins.
    int ty = mt > 0 && track > aw ? aw + (track - aw) * d->top / mt : aw;
    if (y < aw)
        d->top = std::max(0, d->top - 1);
    else if (y >= r.bottom - aw)
        d->top = std::min(mt, d->top + 1);
    else if (y < ty)
        d->top = std::max(0, d->top - visible(w, d));
    else if (y >= ty + aw)
        d->top = std::min(mt, d->top + visible(w, d));
    else if (down)
        d->scroll_drag = y - ty;
    repaint(w);
}

void scroll_drag(Window* w, ListData* d, int y) {
    RECT r;
    GetClientRect(w->h, &r);
    int aw = kScroll;
    int mt = max_top(w, d);
    // Unlike in scroll_click(), this is the distance the thumb can travel: the track less the
    // thumb itself.
    int track = r.bottom - 2 * aw - aw;
    if (track <= 0 || mt <= 0) return;
    int pos = y - d->scroll_drag - aw;
    // The inverse of the thumb formula, rounded to the nearest line: with a travel of 83, mt 10
    // and pos 40, (400 + 41) / 83 gives 5, where plain division would give 4. The clamp covers a
    // pointer beyond either end.
    int nt = std::clamp((pos * mt + track / 2) / track, 0, mt);
    if (nt != d->top) {
        d->top = nt;
        repaint(w);
    }
}

// Moves the caret to item to, which may be out of range: callers pass sums such as c - 1 and rely
// on the clamp.
void key_move(Window* w, ListData* d, int to, bool shift, bool ctrl) {
    int n = static_cast<int>(d->items.size());
    if (n == 0) return;
    to = std::clamp(to, 0, n - 1);
    if (!multi(w)) {
        if (to != d->cur) {
            set_single(w, d, to);
            notify(w, LBN_SELCHANGE);
        }
        return;
    }
    if (w->style & LBS_EXTENDEDSEL) {
        // In extended selection Ctrl moves only the caret and sends no notification. Shift extends
        // from the anchor; without it the anchor moves along and one item stays selected.
        if (!ctrl) {
            if (!shift || d->anchor < 0) d->anchor = to;
            for (auto& it : d->items)
                it.sel = false;
            select_range(d, d->anchor, to, true);
        }
        d->cur = to;
        ensure_visible(w, d, to);
        repaint(w);
        if (!ctrl) notify(w, LBN_SELCHANGE);
        return;
    }
    d->cur = to; // multiple selection: the caret moves, Space marks
    ensure_visible(w, d, to);
    repaint(w);
}

} // namespace

LRESULT listbox_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    ListData* d = ld(w);
    // Taken before the message is handled; a case that changes the list must use items.size()
    // afterwards.
    int n = static_cast<int>(d->items.size());
    switch (msg) {
    case WM_CREATE: return 0;
    // Keeps a dialog from using the arrow keys and characters for its own navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        // A smaller font shows more lines, which lowers max_top() and may leave top beyond it.
        d->top = std::clamp(d->top, 0, max_top(w, d));
        if (LOWORD(lp)) repaint(w);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETREDRAW:
        d->redraw = wp != 0;
        if (d->redraw) repaint(w);
        return 0;
    // Claims the background as erased; paint() fills every part, which avoids flicker.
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
        // Gives the keyboard a caret without marking the item. Single selection is left out
        // because there cur would also select it.
        if (d->cur < 0 && n > 0 && multi(w)) d->cur = 0;
        repaint(w);
        notify(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        repaint(w);
        notify(w, LBN_KILLFOCUS);
        return 0;
    case WM_VSCROLL: {
        // Scrolls the view; the selection and the caret stay where they are.
        int mt = max_top(w, d), v = visible(w, d), top = d->top;
        switch (LOWORD(wp)) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= v; break;
        case SB_PAGEDOWN: top += v; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = mt; break;
        // Thumb codes are ignored; the list's own bar is dragged through the mouse messages.
        default: return 0;
        }
        top = std::clamp(top, 0, mt);
        if (top != d->top) {
            d->top = top;
            repaint(w);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        // SetFocus makes the list notify its parent, which may destroy the window; w and d must
        // not be used after that.
        if (!win(h)) return 0;
        int x = (SHORT)LOWORD(lp), y = (SHORT)HIWORD(lp);
        RECT area = list_area(w, has_bar(w, d));
        if (has_bar(w, d) && x >= area.right) {
            scroll_click(w, d, y, true);
            // Only a grabbed thumb needs the capture; a click on an arrow or the track scrolls
            // once.
            if (d->scroll_drag >= 0) SetCapture(h);
            return 0;
        }
        int i = item_at(w, d, y);
        if (i >= n) {
            return 0;
        }
        if (msg == WM_LBUTTONDBLCLK) {
            // The selection is updated and reported first, so the parent finds the right item when
            // LBN_DBLCLK arrives.
            if (!multi(w) && i != d->cur) {
                set_single(w, d, i);
                notify(w, LBN_SELCHANGE);
            }
            notify(w, LBN_DBLCLK);
            return 0;
        }
        bool ch = mouse_select(w, d, i, wp, true);
        d->tracking = true;
        SetCapture(h);
        // Comes last, after tracking and capture are set, as the parent's handler may change or
        // destroy the list.
        if (ch) notify(w, LBN_SELCHANGE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (d->scroll_drag >= 0) {
            scroll_drag(w, d, (SHORT)HIWORD(lp));
            return 0;
        }
        if (d->tracking && !(w->style & LBS_MULTIPLESEL)) {
            // The cast keeps the sign: with the mouse captured, a pointer 5 pixels above the list
            // arrives as 65531 and must read as -5.
            int y = (SHORT)HIWORD(lp);
            int i = item_at(w, d, y);
            if (i >= n) i = n - 1;
            if (i < 0 && d->top > 0) --d->top;
            i = std::max(0, i);
            if (n > 0 && i != d->cur) {
                // With down false, extended selection marks the range from the anchor to this
                // item; in single selection the selected line simply follows the pointer.
                bool ch = mouse_select(w, d, i, wp | MK_SHIFT, false);
                if (ch) notify(w, LBN_SELCHANGE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (d->tracking || d->scroll_drag >= 0) {
            d->tracking = false;
            d->scroll_drag = -1;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        int c = d->cur < 0 ? -1 : d->cur;
        int v = visible(w, d);
        switch (wp) {
        case VK_UP: key_move(w, d, c < 0 ? 0 : c - 1, shift, ctrl); break;
        case VK_DOWN: key_move(w, d, c + 1, shift, ctrl); break;
        // Pages move by one line less than the view: with 6 visible lines, Page Down goes from
        // item 0 to 5, then to 10.
        case VK_PRIOR: key_move(w, d, c - v + 1, shift, ctrl); break;
        case VK_NEXT: key_move(w, d, c + v - 1, shift, ctrl); break;
        case VK_HOME: key_move(w, d, 0, shift, ctrl); break;
        case VK_END: key_move(w, d, n - 1, shift, ctrl); break;
        case VK_SPACE:
            if (multi(w) && c >= 0 && c < n) {
                // Multiple selection, or Ctrl in extended selection, flips the caret item; a plain
                // Space in extended selection leaves it as the only one marked.
                if (w->style & LBS_MULTIPLESEL || ctrl) {
                    d->items[c].sel = !d->items[c].sel;
                    d->anchor = c;
                } else {
                    for (auto& it : d->items)
                        it.sel = false;
                    d->items[c].sel = true;
                    d->anchor = c;
                }
                repaint(w);
                notify(w, LBN_SELCHANGE);
            }
            break;
        default: break;
        }
        return 0;
    }
    case WM_CHAR: {
        unsigned ch = static_cast<unsigned>(wp) & 0xFF;
        // Control characters and the space are not searched for; Space is handled in WM_KEYDOWN.
        if (ch <= ' ') return 0;
        char s[2] = {static_cast<char>(ch), 0};
        // The search begins after the caret, so typing the same letter again steps through the
        // items that start with it and wraps round.
        int i = find(d, d->cur, s, false);
        if (i >= 0) key_move(w, d, i, false, false);
        return 0;
    }

    case LB_ADDSTRING: {
        LPCSTR s = reinterpret_cast<LPCSTR>(lp);
        int at = (w->style & LBS_SORT) ? sorted_index(d, s) : n;
        return insert_at(w, d, at, s);
    }
    case LB_INSERTSTRING:
        // Inserts by position even in a sorted list. Going through intptr_t lets -1 arrive as -1,
        // which appends.
        return insert_at(w, d, static_cast<int>(static_cast<std::intptr_t>(wp)),
                         reinterpret_cast<LPCSTR>(lp));
    case LB_DELETESTRING: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n) return LB_ERR;
        d->items.erase(d->items.begin() + i);
        // Deleting the selected item of a single-selection list leaves nothing selected. Otherwise
        // the caret goes to the item that moved up, or to the new last one; an emptied list gives
        // -1.
        if (d->cur == i)
            d->cur = multi(w) ? std::min(i, static_cast<int>(d->items.size()) - 1) : -1;
        else if (d->cur > i)
            --d->cur;
        if (d->anchor >= i) d->anchor = std::max(-1, d->anchor - 1);
        d->top = std::clamp(d->top, 0, max_top(w, d));
        repaint(w);
        return static_cast<LRESULT>(d->items.size());
    }
    case LB_RESETCONTENT:
        d->items.clear();
        d->cur = d->anchor = -1;
        d->top = 0;
        repaint(w);
        return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXT: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n || !lp) return LB_ERR;
        // Copies the terminating null as well, so the buffer must hold LB_GETTEXTLEN + 1 bytes;
        // the length returned leaves it out.
        std::memcpy(reinterpret_cast<char*>(lp), d->items[i].text.c_str(), d->items[i].text.size() + 1);
        return static_cast<LRESULT>(d->items[i].text.size());
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n) return LB_ERR;
        return static_cast<LRESULT>(d->items[i].text.size());
    }
    case LB_FINDSTRING:
        return find(d, static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<LPCSTR>(lp), false);
    case LB_FINDSTRINGEXACT:
        return find(d, static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<LPCSTR>(lp), true);
    case LB_SELECTSTRING: {
        int i =
            find(d, static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<LPCSTR>(lp), false);
        // With multiple or extended selection the match is only reported; marks and caret stay
        // unchanged.
        if (i < 0 || multi(w)) return i < 0 ? LB_ERR : i;
        set_single(w, d, i);
        return i;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n) return LB_ERR;
        return multi(w) ? (d->items[i].sel ? 1 : 0) : (i == d->cur ? 1 : 0);
    }
    case LB_SETSEL: {
        if (!multi(w)) return LB_ERR;
        // The index comes in lp and the new state in wp. Index -1 applies to all items and leaves
        // the caret alone.
        int i = static_cast<int>(lp);
        if (i == -1) {
            for (auto& it : d->items)
                it.sel = wp != 0;
        } else {
            if (i < 0 || i >= n) return LB_ERR;
            d->items[i].sel = wp != 0;
            d->cur = i;
        }
        repaint(w);
        return 0;
    }
    case LB_SELITEMRANGE: {
        if (!multi(w)) return LB_ERR;
        // The first item is in the low word and the last in the high word, both included.
        select_range(d, LOWORD(lp), HIWORD(lp), wp != 0);
        repaint(w);
        return 0;
    }
    case LB_GETCURSEL:
        // With several selections possible, this gives the caret item, whether or not it is
        // marked.
        if (multi(w)) return d->cur >= 0 && d->cur < n ? d->cur : LB_ERR;
        return d->cur >= 0 ? d->cur : LB_ERR;
    case LB_SETCURSEL: {
        if (multi(w)) return LB_ERR;
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        // Every index out of range clears the selection, but only -1 counts as success.
        if (i < 0 || i >= n) {
            d->cur = -1;
            repaint(w);
            return i == -1 ? 0 : LB_ERR;
        }
        set_single(w, d, i);
        return i;
    }
    case LB_GETSELCOUNT: {
        if (!multi(w)) return LB_ERR;
        return std::count_if(d->items.begin(), d->items.end(), [](const Item& it) { return it.sel; });
    }
    case LB_GETSELITEMS: {
        if (!multi(w)) return LB_ERR;
        int cap = static_cast<int>(wp), k = 0;
        int* out = reinterpret_cast<int*>(lp);
        // Writes the selected indexes in ascending order, at most cap of them, and returns how
        // many were written.
        for (int i = 0; i < n && k < cap; ++i)
            if (d->items[i].sel) out[k++] = i;
        return k;
    }
    case LB_GETCARETINDEX: return d->cur >= 0 ? d->cur : 0;
    case LB_SETCARETINDEX: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n) return LB_ERR;
        d->cur = i;
        ensure_visible(w, d, i);
        repaint(w);
        return 0;
    }
    case LB_GETTOPINDEX: return d->top;
    case LB_SETTOPINDEX: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        // An empty list accepts any index that is not negative; the clamp then gives 0.
        if (i < 0 || (i >= n && n > 0)) return LB_ERR;
        d->top = std::clamp(i, 0, max_top(w, d));
        repaint(w);
        return 0;
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n) return LB_ERR;
        return d->items[i].data;
    }
    case LB_SETITEMDATA: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n) return LB_ERR;
        d->items[i].data = lp;
        return 0;
    }
    case LB_GETITEMRECT: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= n || !lp) return LB_ERR;
        // The width leaves out the bar. The rectangle is relative to top, so items scrolled off
        // above have negative coordinates.
        RECT area = list_area(w, has_bar(w, d));
        *reinterpret_cast<RECT*>(lp) =
            RECT{area.left, (i - d->top) * item_h(d), area.right, (i - d->top + 1) * item_h(d)};
        return 0;
    }
    case LB_GETITEMHEIGHT: return item_h(d);
    case LB_SETTABSTOPS: {
        d->tabs.clear();
        // Tab stops come in quarters of the dialog base width: with a base of 8, a stop at 32 lies
        // at 64 pixels.
        LONG bu = GetDialogBaseUnits();
        int bx = LOWORD(bu);
        const int* t = reinterpret_cast<const int*>(lp);
        int cnt = static_cast<int>(wp);
        // A single value is a spacing, not a position, and is repeated for 64 stops.
        if (cnt == 1 && t) {
            for (int k = 1; k <= 64; ++k)
                d->tabs.push_back(t[0] * k * bx / 4);
        } else {
            for (int k = 0; k < cnt && t; ++k)
                d->tabs.push_back(t[k] * bx / 4);
        }
        repaint(w);
        return TRUE;
    }
    case LB_DIR: return dir_list_fill(h, static_cast<UINT>(wp), reinterpret_cast<LPCSTR>(lp));
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace kv::user
