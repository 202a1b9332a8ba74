// The scripted user: plays a test's actions as display events whenever the program waits for input.
#include "win/scripted_user.h"
#include "display/headless/headless.h"
#include "user/user_internal.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace kv::scripted {

namespace ev = kv::display;
using namespace kv::user;

// Plays a prepared list of user actions against a program on the headless display. The Script
// methods append Action entries, stamped with the window caption set by when(). User copies that
// list and installs an idle handler, which starts at most one action per call once the right
// window is active, usually by pushing key, mouse or character events. When no action fits, it
// moves the clock to the next timer, and gives up after 200 such turns in a row. The first failure
// is kept as text and quits the message loop. A separate shared log records dispatched messages
// for MessageLog.
struct Script::Action {
    enum Kind {
        Type,
        Chars,
        Click,
        DoubleClick,
        ClickLine,
        DoubleClickLine,
        DoubleClickText,
        SelectLines,
        Press,
        Hold,
        AnswerId,
        AnswerText,
        Wait,
        Call
    } kind = Type;
    std::string caption;
    // When set, the caption is not compared and the action fits whichever window is active.
    bool any = true;
    // A control id, also used for the button id of answer(int). Zero means no control: type() then
    // leaves the focus where it is, and describe() omits it.
    int control = 0;
    std::string text;
    int line = 0;
    std::vector<int> lines;
    unsigned vk = 0, mods = 0;
    std::function<void(HWND)> fn;
    // One line for failure reports. A click on control 1 with caption Open gives: click control 1
    // in "Open".
    std::string describe() const {
        std::ostringstream o;
        // Indexed by kind, so the order must follow the enum entry for entry; both answer kinds
        // share one word.
        static const char* names[] = {"type",
                                      "chars",
                                      "click",
                                      "double-click",
                                      "click line",
                                      "double-click line",
                                      "double-click text",
                                      "select lines",
                                      "press",
                                      "hold",
                                      "answer",
                                      "answer",
                                      "wait",
                                      "call"};
        o << names[kind];
        if (control) o << " control " << control;
        if (kind == ClickLine || kind == DoubleClickLine) o << " line " << line;
        if (!text.empty()) o << " \"" << text << "\"";
        if (kind == Press || kind == Hold) o << " key 0x" << std::hex << vk << std::dec << " mods " << mods;
        o << (any ? " (any window)" : " in \"" + caption + "\"");
        return o.str();
    }
};

namespace {
std::shared_ptr<Script::Action> mk(Script::Action::Kind k) {
    auto a = std::make_shared<Script::Action>();
    a->kind = k;
    return a;
}
} // namespace

// The caption stays in force for the actions added after it, until the next when(). It is copied
// into the action on adding, so a later call does not change earlier entries. An empty caption
// lifts the restriction.
Script& Script::when(const std::string& caption) {
    caption_ = caption;
    any_ = caption.empty();
    return *this;
}

// Body shared by the adding methods. The assignments in the variable arguments become one comma
// expression, and the closing return has no semicolon because the caller supplies it. Returning
// the script itself is what lets the calls be chained.
#define KV_ADD(kind, ...)                                                                                    \
    auto a = mk(Action::kind);                                                                               \
    a->caption = caption_;                                                                                   \
    a->any = any_;                                                                                           \
    __VA_ARGS__;                                                                                             \
    actions.push_back(a);                                                                                    \
    return *this

Script& Script::type(int control, const std::string& text) {
    KV_ADD(Type, a->control = control, a->text = text);
}
Script& Script::chars(const std::string& text) {
    KV_ADD(Chars, a->text = text);
}
Script& Script::click(int control) {
    KV_ADD(Click, a->control = control);
}
Script& Script::double_click(int control) {
    KV_ADD(DoubleClick, a->control = control);
}
// The line index is zero-based; mods takes the display layer's MOD_ bits, which mouse_click turns
// into held Ctrl or Shift keys.
Script& Script::click_line(int control, int line, unsigned mods) {
    KV_ADD(ClickLine, a->control = control, a->line = line, a->mods = mods);
}
Script& Script::double_click_line(int control, int line) {
    KV_ADD(DoubleClickLine, a->control = control, a->line = line);
}
Script& Script::double_click_text(int control, const std::string& text) {
    KV_ADD(DoubleClickText, a->control = control, a->text = text);
}
// Stored as one action, but replaced at play time by single line clicks, since the clicks needed
// depend on the list's style and current selection.
Script& Script::select_lines(int control, const std::vector<int>& lines) {
    KV_ADD(SelectLines, a->control = control, a->lines = lines);
}
Script& Script::press(unsigned vk, unsigned mods) {
    KV_ADD(Press, a->vk = vk, a->mods = mods);
}
Script& Script::hold(unsigned vk) {
    KV_ADD(Hold, a->vk = vk);
}
// Plays exactly like click() on that button id; the separate kind just reads better in reports.
Script& Script::answer(int id) {
    KV_ADD(AnswerId, a->control = id);
}
Script& Script::answer(const std::string& text) {
    KV_ADD(AnswerText, a->text = text);
}
Script& Script::wait() {
    KV_ADD(Wait);
}
Script& Script::call(std::function<void(HWND)> fn) {
    KV_ADD(Call, a->fn = std::move(fn));
}
#undef KV_ADD

// Snapshot of what the program shows, for failure texts. Without an active window it lists the
// top-level windows with their state; otherwise it lists the focus, the direct child controls and
// the number of pending timers.
std::string describe_active() {
    std::ostringstream o;
    HWND a = GetActiveWindow();
    Window* w = win(a);
    if (!w) {
        o << "no active window";
        std::vector<HWND> tops = state().toplevel;
        for (HWND t : tops)
            if (Window* tw = win(t))
                o << "; top-level \"" << tw->text << "\" (" << tw->cls->name
                  << (IsWindowVisible(t) ? ", shown" : ", hidden") << (IsWindowEnabled(t) ? "" : ", disabled")
                  << ")";
        return o.str();
    }
    o << "active window \"" << w->text << "\" class " << w->cls->name;
    HWND f = GetFocus();
    if (Window* fw = win(f)) o << ", focus on control " << fw->id << " (" << fw->cls->name << ")";
    o << "; controls:";
    for (HWND k : w->children) {
        Window* c = win(k);
        if (!c) continue;
        char buf[200] = {0};
        // Text longer than the buffer is cut to 199 characters.
        GetWindowText(k, buf, sizeof buf);
        o << "\n    " << c->id << " " << c->cls->name << " \"" << buf << "\"";
        // Reads the control's own style bits, so a control inside a hidden or disabled parent is
        // not marked here.
        if (!(c->style & WS_VISIBLE)) o << " hidden";
        if (c->style & WS_DISABLED) o << " disabled";
        if (c->cls->upper == "LISTBOX") o << " lines " << SendMessage(k, LB_GETCOUNT, 0, 0);
    }
    o << "\n  timers pending: " << state().timers.size();
    return o.str();
}

struct User::Impl {
    std::vector<std::shared_ptr<Script::Action>> actions;
    // Index of the next action to start. It is raised before the action plays, so entries before
    // it have been started.
    size_t next = 0;
    bool failed = false;
    std::string failure;
    // Timer turns since the last action started; idle() stops waiting once this reaches 200.
    int idle_timer_runs = 0;
    int hold_stage = 0; // 1: key is down, waiting for a tick; 2: tick passed, release next
    unsigned hold_vk = 0;

    Window* active() { return win(GetActiveWindow()); }

    // Tells whether an action may start now. Without a caption, an active window is enough, and
    // Wait and Call do not even need that. With a caption, the active window's text must match
    // exactly, including case.
    bool caption_ok(const Script::Action& a) {
        if (a.any)
            return active() != nullptr || a.kind == Script::Action::Wait || a.kind == Script::Action::Call;
        Window* w = active();
        return w && w->text == a.caption;
    }

    // Keeps the first failure and ignores later ones, which would only be consequences. The window
    // state is written down at once, because the windows may be gone when report() is called. The
    // quit message ends the program's loop with code 99.
    void fail(const std::string& why) {
        if (failed) return;
        failed = true;
        std::ostringstream o;
        o << why << "\n  " << describe_active();
        if (next < actions.size()) o << "\n  next expected action: " << actions[next]->describe();
        failure = o.str();
        PostQuitMessage(99);
    }

    // Moves the headless clock to the earliest due timer and returns false if there is none. It
    // does not run the timer itself; that is left to the program's message loop.
    bool advance_to_timer() {
        State& s = state();
        if (s.timers.empty()) return false;
        std::uint32_t t = now();
        // The signed 32-bit difference survives a wrap of the tick counter: now 0xFFFFFFF0 and due
        // 0x10 give 32 ms. An overdue timer gives a negative value, which is raised to 0 below.
        std::int64_t best = INT32_MAX;
        for (auto& tm : s.timers)
            best = std::min<std::int64_t>(best, static_cast<std::int32_t>(tm.due - t));
        ev::headless::advance_ms(static_cast<std::uint32_t>(std::max<std::int64_t>(0, best)));
        return true;
    }

    // Screen centre of a control of the active window, as an event position in its top-level window.
    bool event_at(HWND ctl, int cx, int cy, ev::Event& e) {
        // cx and cy are client coordinates of the control. The event needs them relative to the
        // top-level window's corner: screen point (130, 90) in a window at (100, 50) becomes (30,
        // 40). Fails if the top-level window has no display window.
        Window* c = win(ctl);
        Window* top = c ? toplevel_of(c) : nullptr;
        if (!top || !top->disp) return false;
        POINT p{cx, cy};
        ClientToScreen(ctl, &p);
        e.window = top->disp;
        e.x = p.x - top->rect.left;
        e.y = p.y - top->rect.top;
        e.screen_x = p.x;
        e.screen_y = p.y;
        return true;
    }

    HWND find_control(int id) {
        Window* w = active();
        if (!w) return nullptr;
        // A direct child wins even when hidden, so click_control can report it as hidden. The
        // deeper search accepts visible controls alone, since several panels may reuse an id.
        if (HWND c = GetDlgItem(w->h, id)) return c;
        // Controls of a child dialog (a panel inside the main window).
        std::function<HWND(Window*)> deep = [&](Window* p) -> HWND {
            for (HWND k : p->children) {
                Window* c = win(k);
                if (!c) continue;
                if (c->id == id && (c->style & WS_VISIBLE)) return k;
                // Also looks below a control that did not match, depth first, so the first match
                // in child order is taken.
                if (HWND r = deep(c)) return r;
            }
            return nullptr;
        };
        return deep(w);
    }

    // Pushes a complete gesture: modifier keys down, a move to the point, the button presses, then
    // the modifiers up in reverse order. x and y are client coordinates of ctl. The events are
    // merely queued here; the program handles them after the idle turn.
    void mouse_click(HWND ctl, int x, int y, int clicks, unsigned mods) {
        ev::Event e;
        if (!event_at(ctl, x, y, e)) {
            fail("cannot reach the control");
            return;
        }
        e.mods = mods;
        // The modifier is sent as a real key press besides the mods field, so that code looking at
        // the key state sees it too.
        if (mods & ev::MOD_CTRL) {
            ev::Event k;
            k.type = ev::EventType::KeyDown;
            k.key = VK_CONTROL;
            k.mods = mods;
            ev::headless::push_event(k);
        }
        if (mods & ev::MOD_SHIFT) {
            ev::Event k;
            k.type = ev::EventType::KeyDown;
            k.key = VK_SHIFT;
            k.mods = mods;
            ev::headless::push_event(k);
        }
        e.type = ev::EventType::MouseMove;
        ev::headless::push_event(e);
        // The press count goes up with each round: a double click is down 1, up 1, down 2, up 2.
        for (int i = 1; i <= clicks; ++i) {
            e.type = ev::EventType::MouseDown;
            e.button = 1;
            e.clicks = i;
            ev::headless::push_event(e);
            e.type = ev::EventType::MouseUp;
            ev::headless::push_event(e);
        }
        if (mods & ev::MOD_SHIFT) {
            ev::Event k;
            k.type = ev::EventType::KeyUp;
            k.key = VK_SHIFT;
            ev::headless::push_event(k);
        }
        if (mods & ev::MOD_CTRL) {
            ev::Event k;
            k.type = ev::EventType::KeyUp;
            k.key = VK_CONTROL;
            ev::headless::push_event(k);
        }
    }

    // Clicks the middle of the control's client area. A disabled or hidden control is a script
    // failure, because a person could not click it either.
    bool click_control(int id, int clicks) {
        HWND c = find_control(id);
        if (!c) {
            fail("no control " + std::to_string(id) + " in the active window");
            return false;
        }
        if (!IsWindowEnabled(c) || !IsWindowVisible(c)) {
            fail("control " + std::to_string(id) + " is disabled or hidden");
            return false;
        }
        RECT r;
        GetClientRect(c, &r);
        // A client rectangle starts at 0, 0, so right and bottom are its size; 75 by 23 gives the
        // point (37, 11).
        mouse_click(c, r.right / 2, r.bottom / 2, clicks, 0);
        return true;
    }

    void key(unsigned vk, unsigned mods, bool down) {
        ev::Event e;
        e.type = down ? ev::EventType::KeyDown : ev::EventType::KeyUp;
        e.key = vk;
        e.mods = mods;
        ev::headless::push_event(e);
    }

    void type_chars(const std::string& s) {
        // The unsigned loop variable keeps bytes above 0x7F positive: 0xE4 is sent as 228, not as
        // a negative number.
        for (unsigned char ch : s) {
            ev::Event e;
            e.type = ev::EventType::Char;
            e.ch = ch;
            ev::headless::push_event(e);
        }
    }

    // Clicks a zero-based list line, scrolling first if it is above the top line or its bottom
    // edge lies outside the client area.
    bool click_list_line(int id, int line, int clicks, unsigned mods) {
        HWND c = find_control(id);
        if (!c) {
            fail("no list " + std::to_string(id) + " in the active window");
            return false;
        }
        int n = static_cast<int>(SendMessage(c, LB_GETCOUNT, 0, 0));
        if (line < 0 || line >= n) {
            fail("list " + std::to_string(id) + " has no line " + std::to_string(line));
            return false;
        }
        // A person scrolls the line into view first.
        int top = static_cast<int>(SendMessage(c, LB_GETTOPINDEX, 0, 0));
        RECT ir;
        SendMessage(c, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&ir));
        RECT cr;
        GetClientRect(c, &cr);
        if (line < top || ir.bottom > cr.bottom) {
            SendMessage(c, LB_SETTOPINDEX, static_cast<WPARAM>(line), 0);
            // Scrolling moved the line, so the rectangle read before is stale.
            SendMessage(c, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&ir));
        }
        // Four pixels inside the left edge and halfway down the line: a line from 32 to 48 is
        // clicked at 40.
        mouse_click(c, ir.left + 4, (ir.top + ir.bottom) / 2, clicks, mods);
        return true;
    }

    // Carries out one action. A failure has already been recorded by fail() when this returns
    // false, so idle() does not look at the result.
    bool play(Script::Action& a) {
        using K = Script::Action;
        switch (a.kind) {
        case K::Type: {
            if (a.control) {
                if (!click_control(a.control, 1)) return false;
            }
            // End followed by Shift+Home selects the whole line, so the typed text replaces the
            // old content instead of being added to it.
            key(VK_END, 0, true);
            key(VK_END, 0, false);
            key(VK_SHIFT, ev::MOD_SHIFT, true);
            key(VK_HOME, ev::MOD_SHIFT, true);
            key(VK_HOME, ev::MOD_SHIFT, false);
            key(VK_SHIFT, 0, false);
            // With nothing to type, no character would replace the selection, so Delete must
            // remove it.
            if (a.text.empty()) {
                key(VK_DELETE, 0, true);
                key(VK_DELETE, 0, false);
            }
            type_chars(a.text);
            return true;
        }
        case K::Chars: type_chars(a.text); return true;
        case K::Click: return click_control(a.control, 1);
        case K::DoubleClick: return click_control(a.control, 2);
        case K::ClickLine: return click_list_line(a.control, a.line, 1, a.mods);
        case K::DoubleClickLine: return click_list_line(a.control, a.line, 2, 0);
        case K::DoubleClickText: {
            HWND c = find_control(a.control);
            if (!c) {
                fail("no list " + std::to_string(a.control));
                return false;
            }
            // An exact match is tried first, so that "File" is not caught by an earlier "File
            // list"; the prefix search is the fallback. Start index -1 searches from the first
            // line, and a negative result means not found.
            LRESULT i = SendMessage(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(a.text.c_str()));
            if (i < 0)
                i = SendMessage(c, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(a.text.c_str()));
            if (i < 0) {
                fail("list " + std::to_string(a.control) + " has no line \"" + a.text + "\"");
                return false;
            }
            return click_list_line(a.control, static_cast<int>(i), 2, 0);
        }
        case K::SelectLines: {
            // One click per idle turn, so that each lands on the list as the previous one left it.
            HWND c = find_control(a.control);
            if (!c) {
                fail("no list " + std::to_string(a.control));
                return false;
            }
            bool extended = (GetWindowLong(c, GWL_STYLE) & LBS_EXTENDEDSEL) != 0;
            bool multiple = (GetWindowLong(c, GWL_STYLE) & LBS_MULTIPLESEL) != 0;
            std::vector<std::pair<int, unsigned>> clicks;
            if (multiple) {
                // The list toggles on every click: unmark what must go, mark what is missing.
                int n = static_cast<int>(SendMessage(c, LB_GETCOUNT, 0, 0));
                for (int i = 0; i < n; ++i) {
                    bool on = SendMessage(c, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
                    bool want = std::find(a.lines.begin(), a.lines.end(), i) != a.lines.end();
                    if (on != want) clicks.push_back({i, 0u});
                }
            } else {
                // The first click is plain and replaces the old selection; in an extended list the
                // later ones hold Ctrl to add to it.
                for (size_t i = 0; i < a.lines.size(); ++i)
                    clicks.push_back(
                        {a.lines[i], (i && extended) ? static_cast<unsigned>(ev::MOD_CTRL) : 0u});
            }
            std::vector<std::shared_ptr<Script::Action>> sub;
            for (auto& [line, mods] : clicks) {
                // Copying the action keeps its caption and control, so the clicks wait for the
                // same window.
                auto x = std::make_shared<Script::Action>(a);
                x->kind = K::ClickLine;
                x->line = line;
                x->mods = mods;
                sub.push_back(x);
            }
            // next already points past this action, so the clicks run before the rest of the
            // script. The reference a stays valid: the vector moves shared pointers, not the
            // actions they own.
            actions.insert(actions.begin() + static_cast<long>(next), sub.begin(), sub.end());
            return true;
        }
        case K::Press:
            key(a.vk, a.mods, true);
            key(a.vk, a.mods, false);
            return true;
        case K::Hold:
            // Just the key down goes out here. idle() lets a timer come due while the key is held,
            // and releases it on a later turn.
            key(a.vk, 0, true);
            hold_stage = 1;
            hold_vk = a.vk;
            return true;
        case K::AnswerId: return click_control(a.control, 1);
        case K::AnswerText: {
            Window* w = active();
            // Looks through the direct children for a push button with this caption, ignoring case
            // and ampersands, so "yes" finds "&Yes". The click goes through the button's id and
            // therefore through the checks of click_control.
            for (HWND k : w->children) {
                Window* c = win(k);
                if (!c || !is_push_button(c)) continue;
                std::string t;
                for (char ch : c->text)
                    if (ch != '&') t += ch;
                if (upper_ansi(t) == upper_ansi(a.text)) return click_control(c->id, 1);
            }
            fail("no button \"" + a.text + "\" in the active window");
            return false;
        }
        case K::Wait:
            if (!advance_to_timer()) {
                fail("wait: no timer is running");
                return false;
            }
            return true;
        // The function may receive a null window, since a call without a caption can run with no
        // window active.
        case K::Call: a.fn(GetActiveWindow()); return true;
        }
        return false;
    }

    // Runs when the program has no input left, and does one step per call so that the program can
    // react before the next. The order matters: a held key is finished first, then a fitting
    // action is started, and time moves on only if neither applies.
    bool idle() {
        if (failed) return false;
        if (hold_stage == 1) {
            hold_stage = 2;
            if (!advance_to_timer()) hold_stage = 2;
            return true;
        }
        if (hold_stage == 2) {
            key(hold_vk, 0, false);
            hold_stage = 0;
            return true;
        }
        if (next < actions.size()) {
            Script::Action& a = *actions[next];
            if (caption_ok(a)) {
                idle_timer_runs = 0;
                // Must come before play(), because SelectLines inserts its clicks at next.
                ++next;
                play(a);
                return true;
            }
        }
        // Let timers run a while: they may bring the expected window (or finish the program's work).
        if (idle_timer_runs < 200 && advance_to_timer()) {
            ++idle_timer_runs;
            return true;
        }
        if (next < actions.size())
            fail("the program waits in another window than the script expects");
        else
            fail("the program waits for input after the last action of the script");
        return true;
    }
};

// The list is copied, so clicks inserted during play do not reach the caller's script; the action
// objects themselves are shared. The handler holds a bare pointer to Impl.
User::User(const Script& script) : impl_(std::make_unique<Impl>()) {
    impl_->actions = script.actions;
    Impl* p = impl_.get();
    ev::headless::set_idle_handler([p] { return p->idle(); });
}

User::~User() {
    // Removes the handler before impl_ is destroyed, as its captured pointer would dangle
    // otherwise.
    ev::headless::set_idle_handler({});
}

// True once the last action has been started without a failure; events it queued may still be
// waiting.
bool User::finished() const {
    return !impl_->failed && impl_->next >= impl_->actions.size();
}
bool User::failed() const {
    return impl_->failed;
}
// The count includes line clicks that SelectLines has put into the list.
std::size_t User::remaining() const {
    return impl_->actions.size() - impl_->next;
}

// Gives the stored failure, else the number of unplayed actions and the next one, else an empty
// string.
std::string User::report() const {
    if (impl_->failed) return impl_->failure;
    if (impl_->next < impl_->actions.size()) {
        std::ostringstream o;
        o << impl_->actions.size() - impl_->next
          << " action(s) not played; next: " << impl_->actions[impl_->next]->describe();
        return o.str();
    }
    return "";
}

// ---- Message log
// ---------------------------------------------------------------------------------------------

namespace {
std::vector<LoggedMessage> g_log;
// Number of living MessageLog objects; logging is switched off when it falls back to zero.
int g_log_users = 0;
} // namespace

// The log is shared, so a new object also empties what an older, still living one has gathered.
MessageLog::MessageLog() {
    ++g_log_users;
    g_log.clear();
    kv::user::g_logging = true;
}
MessageLog::~MessageLog() {
    if (--g_log_users == 0) kv::user::g_logging = false;
}
// A reference to the shared log, not a copy: it grows with further messages and is emptied by
// clear() or a new MessageLog.
const std::vector<LoggedMessage>& MessageLog::entries() const {
    return g_log;
}
void MessageLog::clear() {
    g_log.clear();
}
// A null window and an empty filter list each mean no restriction. Order and repeats are kept, so
// a test can compare whole sequences.
std::vector<UINT> MessageLog::messages(HWND hwnd, const std::vector<UINT>& only) const {
    std::vector<UINT> out;
    for (auto& e : g_log) {
        if (hwnd && e.hwnd != hwnd) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), e.message) == only.end()) continue;
        out.push_back(e.message);
    }
    return out;
}

} // namespace kv::scripted

namespace kv::user {

// Appends without looking at g_logging itself; sent is stored with the message.
void log_dispatch(const MSG& m, bool sent) {
    kv::scripted::g_log.push_back(kv::scripted::LoggedMessage{m.hwnd, m.message, m.wParam, m.lParam, sent});
}

void report_stuck() {
    std::fprintf(stderr, "korvan platform: the program waits for input that will never come (headless): %s\n",
                 kv::scripted::describe_active().c_str());
}

} // namespace kv::user
