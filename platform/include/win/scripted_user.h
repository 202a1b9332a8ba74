// The scripted user of the headless back-end, and a message log for message-sequence tests.
//
// A test writes what a person would do, keyed to the caption of the active window:
//
//     kv::scripted::Script s;
//     s.when("Encryption Password").type(246, "secret").type(247, "secret").click(IDOK);
//     s.when("Status Information").wait().answer(IDOK);
//     kv::scripted::User user(s);   // plays while it lives
//     ... run the program code (DialogBox, a message loop) ...
//     EXPECT_TRUE(user.finished()) << user.report();
//
// Each action is played when the program waits for input (the headless back-end's idle hook) and the
// active window's caption is the one the action names ("" matches any window). Input goes in as
// display events (mouse clicks at the control's centre, key presses, characters), so it travels the
// whole way through the message queue, hooks, the dialog manager and the controls. When the program
// waits and the next action is for another window, or no action is left, timers that are due are let
// run by advancing the virtual clock (a status dialog's start timer fires that way); when that does not
// bring the expected window either, the user fails: it records a report (active window, caption,
// controls, the action expected) and posts a quit message so that the program's loops end.
#pragma once
#include "win/types.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::scripted {

class Script {
  public:
    // Following actions wait for an active window with this caption ("" = any).
    Script& when(const std::string& caption);
    // Clicks control id, selects its whole text (End, Shift+Home) and types text (control 0: the focus).
    Script& type(int control, const std::string& text);
    // Types characters into whatever has the focus, without selecting first.
    Script& chars(const std::string& text);
    Script& click(int control);
    Script& double_click(int control);
    // List boxes: line i (0-based) or the first line starting with text (case-insensitive).
    Script& click_line(int control, int line, unsigned mods = 0); // mods: kv::display::MOD_*
    Script& double_click_line(int control, int line);
    Script& double_click_text(int control, const std::string& text);
    // Marks exactly these lines: a plain click on the first, Ctrl+click (extended) or click (multiple) on the
    // rest.
    Script& select_lines(int control, const std::vector<int>& lines);
    // A key press (down and up) with modifiers (kv::display::MOD_SHIFT / MOD_CTRL / MOD_ALT).
    Script& press(unsigned vk, unsigned mods = 0);
    // Key down, kept down across the next timer tick, then up (for keys that are polled, like F1).
    Script& hold(unsigned vk);
    // Clicks the button with this id, or whose text without '&' is this text, in the active window.
    Script& answer(int button_id);
    Script& answer(const std::string& button_text);
    // Lets the next timer fire (advances the virtual clock to it).
    Script& wait();
    // Runs code with the active window (checks, snapshots) when the program next waits.
    Script& call(std::function<void(HWND active)> fn);

    struct Action;
    std::vector<std::shared_ptr<Action>> actions;

  private:
    std::string caption_;
    bool any_ = true;
};

class User {
  public:
    explicit User(const Script& script);
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    bool finished() const; // every action played and no failure
    bool failed() const;
    std::size_t remaining() const;
    // What went wrong (empty when nothing did), or the actions left.
    std::string report() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Describes the active window and its controls (the text of failure reports).
std::string describe_active();

// A log of the messages dispatched (posted, via DispatchMessage) and sent (SendMessage) while it lives.
struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool sent;
};
class MessageLog {
  public:
    MessageLog();
    ~MessageLog();
    const std::vector<LoggedMessage>& entries() const;
    // The message numbers for one window (0: all windows), keeping only those in `only` (empty: all).
    std::vector<UINT> messages(HWND hwnd, const std::vector<UINT>& only = {}) const;
    void clear();
};

} // namespace kv::scripted
