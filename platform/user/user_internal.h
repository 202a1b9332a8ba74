// The window manager's own state: classes, the window table, the message queue, timers, hooks.
#pragma once
#include "display/display.h"
#include "win/gdi.h"
#include "win/keys.h"
#include "win/user.h"
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv::user {

struct Class {
    std::string name;  // as registered
    std::string upper; // for look-up
    WNDCLASS wc{};
    bool builtin = false;
    std::string menu_name;
};

// Control-specific state hangs off the window and dies with it.
struct ControlData {
    virtual ~ControlData() = default;
    // Called when the program releases a DC it drew into this window with (picture buttons keep it).
    virtual void on_release_dc(struct Window*) {}
    // The part of the client area a program's GetDC draws into (a picture button's face inside its
    // bevel), in client coordinates; false for the whole client area.
    virtual bool dc_face(struct Window*, RECT&) { return false; }
};

struct DialogData {
    DLGPROC proc = nullptr;
    LONG_PTR msgresult = 0;
    LONG_PTR user = 0;
    int defid = IDOK;
    bool has_defid = false;
    bool ended = false;
    int result = 0;
    HWND focus_save = nullptr;
    HFONT font = nullptr;
    bool own_font = false;
    int bx = 8, by = 16; // base units in pixels
    bool modal = false;  // run by a modal loop
};

struct Window {
    HWND h = nullptr;
    Class* cls = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0, exstyle = 0;
    int id = 0;
    HINSTANCE inst = nullptr;
    HWND parent = nullptr;      // child windows
    HWND owner = nullptr;       // top-level owned windows
    std::vector<HWND> children; // z-order, top first (creation order for dialog controls)
    RECT rect{};                // window rectangle: parent client coordinates, or screen for top-level
    std::vector<std::uint8_t> extra;
    std::map<std::string, LPVOID> props;
    LONG_PTR userdata = 0;
    HMENU menu = nullptr; // top-level menu bar
    HMENU sysmenu = nullptr;
    display::WindowId disp = 0;
    int task = 1; // the task that created the window

    bool has_update = false;
    bool update_erase = false;
    RECT update{}; // client coordinates
    bool nc_dirty = false;
    bool destroying = false;
    bool created = false;
    bool active_caption = false;
    bool sysbox_down = false; // the system box is shown pressed while the system menu is open
    // Maximised: the rectangle the window had before, put back on restore. A window minimised from
    // maximised comes back maximised.
    RECT normal_rect{};
    bool has_normal = false;
    bool restore_maximized = false;

    std::unique_ptr<ControlData> ctl;
    std::unique_ptr<DialogData> dlg;
};

struct Timer {
    HWND hwnd;
    UINT id;
    UINT elapse;
    TIMERPROC proc;
    std::uint32_t due;
    std::uint64_t seq; // for a stable order among timers due at the same time
};

struct Hook {
    int kind;
    HOOKPROC proc;
    bool removed = false;
};

struct Cursor_ {
    display::Cursor shape;
};

struct State {
    bool initialised = false;
    std::vector<std::unique_ptr<Class>> classes;
    std::vector<std::unique_ptr<Window>> windows; // index = HWND value; 0 unused
    std::uint32_t next_slot = 1;
    std::vector<HWND> toplevel; // z-order, top first

    std::deque<MSG> posted;
    bool quit_posted = false;
    int quit_code = 0;
    int in_send = 0;
    // The task whose code runs now, and for each procedure call under way whether it handles a
    // message that another task sent (InSendMessage). The programs are one task each; a stand-in
    // program run in the same process gives its windows a task of their own.
    int current_task = 1;
    std::vector<bool> calls_from_other_task;

    std::vector<Timer> timers;
    std::uint64_t timer_seq = 0;
    UINT next_timer_id = 0x7F00;

    std::vector<std::unique_ptr<Hook>> hooks; // newest first in calling order: iterate from back

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    int cursor_count = 0;
    RECT clip{};
    bool clipped = false;
    POINT mouse{0, 0};                    // screen pixels
    std::array<std::uint8_t, 256> keys{}; // bit 7 down, bit 0 toggled: as of the last message retrieved
    std::array<std::uint8_t, 256> async_keys{};
    DWORD last_msg_time = 0;
    POINT last_msg_pos{0, 0};

    // Caption dragging, and sizing by the frame (drag_hit is the frame's hit-test code, HTCAPTION
    // for a move).
    HWND drag = nullptr;
    POINT drag_from{0, 0};
    RECT drag_rect{};
    LRESULT drag_hit = 0;
    // Menu tracking (menu.cpp) runs its own loop; the main queue knows whether one is up.
    bool in_menu = false;
    int modal_depth = 0;
    std::uint32_t last_poll_ms = 0xFFFFFFFFu;
    bool alt_alone = false;
    // A key a menu took makes no character: the one the display sends after it is not typed.
    bool drop_key_char = false;
};
// The character that follows the key just taken (a menu's pick) is dropped (message.cpp).
void drop_char_of_key();

State& state();
// Windows created from now on belong to this task (1 unless a stand-in program runs in-process).
void set_current_task(int task);
void ensure_init();

inline HWND to_hwnd(std::uint32_t slot) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(slot));
}
inline std::uint32_t slot_of(HWND h) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
}
Window* win(HWND h); // nullptr for a dead or foreign handle

// Classes (class.cpp).
Class* find_class(LPCSTR name); // a registered class by name or atom; nullptr when none

// Frame metrics of the Win 3.x look, in pixels.
constexpr int kCaption = 20; // caption bar including its bottom line
constexpr int kDlgFrame = 4;
constexpr int kThickFrame = 4;

// Geometry helpers (winpos.cpp).
struct Frame {
    int left = 0, top = 0, right = 0,
        bottom = 0;  // non-client thickness on each side (top includes caption and menu)
    int border = 0;  // outer frame width
    int caption = 0; // caption height (0 without)
    int menu = 0;    // menu bar height
};
Frame frame_of(const Window& w);
RECT client_in_window(const Window& w); // the client rectangle in window coordinates
POINT client_origin_screen(const Window& w);
POINT window_origin_screen(const Window& w);
Window* toplevel_of(Window* w);
// The client origin of w inside its top-level surface, and the visible part of its client area there.
bool surface_geometry(Window* w, POINT& origin, RECT& clip, bool whole_window = false);
bool is_visible_chain(Window* w);
// The smallest and largest track sizes and the maximised placement of a top-level window, as the
// window answers WM_GETMINMAXINFO.
MINMAXINFO minmax_info(Window* w);
// The rectangle the frame drag `hit` (HTLEFT..HTBOTTOMRIGHT) makes of `start` when the pointer moved
// by (dx, dy), kept within the track sizes; the opposite edges stay put.
// Minimising keeps in mind whether the window was maximised; un-minimising puts that back and says
// which WM_SIZE kind the window hears.
void note_minimized(Window* w);
WPARAM note_unminimized(Window* w);
RECT sized_rect(const RECT& start, LRESULT hit, int dx, int dy, const MINMAXINFO& mm);
bool is_enabled_chain(Window* w);
// How a control draws itself: disabled only when it is disabled itself, not when the window it sits in
// is (a modal box disables its owner without greying the owner's controls).
inline bool looks_enabled(const Window* w) {
    return w && !(w->style & WS_DISABLED);
}

// Non-client area (nonclient.cpp).
void invalidate_nc(Window* w);
void send_nc_paint(Window* w);
LRESULT def_nc_hittest(Window* w, POINT screen);
void draw_nonclient(Window* w);

// The window table (window.cpp).
void destroy_all();

// Activation and focus (focus.cpp).
void set_active(HWND h, bool by_click);

// Messages (message.cpp).
LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void post_input(const MSG& m);
bool pump_one_blocking(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool wait);
void paint_pending(); // dispatch all pending WM_PAINT at once (UpdateWindow of everything)
bool find_paint(HWND filter, MSG* out);
std::uint32_t now();
void notify_parent(Window* w, int code);
void flush_display();

// Painting (paint.cpp).
void invalidate(Window* w, const RECT* rc, bool erase, bool children);
// Invalidates the visible children that overlap rc (the parent's client coordinates).
void invalidate_children(Window* w, const RECT& rc);
void paint_window_now(Window* w);
HBRUSH class_brush(Window* w);
void erase_background(Window* w, HDC dc);

// Dialog manager (dialog.cpp).
HFONT dialog_font(Window* dlg);
bool is_dialog(Window* w);
LONG_PTR dialog_long(Window* w, int offset, bool set, LONG_PTR value);
void dlg_control_focus_changed(Window* dlg, HWND newfocus);
HWND dialog_of(Window* w);
// Escape that no dialog manager read (a job's own message pump): the dialog's Cancel, if enabled.
void dlg_escape(HWND dlg);
void check_default_button(Window* dlg, HWND newfocus);

// What the controls share (controls.cpp).
void register_builtin_classes();
HFONT control_font(Window* w);
// The extent of n characters of s in font (the system font when null); with n = 0, cy is the line height.
SIZE measure_text(HFONT font, const char* s, int n);
int font_height(HFONT font);
// Draws a Win 3.x 3-D push button face (also used by message boxes and menus' look).
void draw_button_face(HDC dc, RECT r, bool pushed, bool is_default, bool focused, bool enabled, LPCSTR text,
                      HFONT font, bool borland);
int button_kind(DWORD style); // BS_ type
bool is_push_button(Window* w);
void send_ctlcolor(Window* w, HDC dc, int type, HBRUSH* brush);
HBRUSH face_brush();
void fill(HDC dc, int l, int t, int r, int b, HBRUSH br);
// Text in the enabled look, or the embossed grey of a disabled control.
void draw_text_state(HDC dc, const char* text, RECT r, UINT fmt, bool enabled);
void put(HDC dc, int x, int y, COLORREF c); // one pixel
void thick_line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c, int w);

// Window procedures of the built-in classes.
LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);       // "BUTTON" (button.cpp)
LRESULT borbtn_proc(HWND, UINT, WPARAM, LPARAM);       // "BorBtn"
LRESULT borradio_proc(HWND, UINT, WPARAM, LPARAM);     // "BorRadio"
LRESULT borcheck_proc(HWND, UINT, WPARAM, LPARAM);     // "BorCheck"
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);       // "STATIC", "BorStatic" (static.cpp)
LRESULT shade_proc(HWND, UINT, WPARAM, LPARAM);        // "BorShade" (shade.cpp)
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);         // "EDIT" (edit.cpp)
LRESULT listbox_proc(HWND, UINT, WPARAM, LPARAM);      // "LISTBOX" (listbox.cpp)
LRESULT dialog_class_proc(HWND, UINT, WPARAM, LPARAM); // "#32770", "BorDlg" (dialog.cpp)

// Directory listings into a list box (dirlist.cpp): LB_DIR.
int dir_list_fill(HWND list, UINT attrs, const char* mask);

// Menus (menu.cpp).
int menu_bar_height(Window* w);
void draw_menu_bar(Window* w, HDC dc, RECT bar);
bool menu_bar_click(Window* w, POINT screen);
bool menu_key(Window* w, UINT vk, UINT ch, bool alt);
void destroy_menu_tree(HMENU m);
void register_menu_class();
void track_system_menu(Window* w, bool keyboard);

// Resources through the kernel's compiled tables (resources.cpp).
struct DialogItemT {
    std::string cls;  // class name ("BUTTON", "EDIT", "STATIC", "LISTBOX", or a registered class)
    std::string text; // text, or "#123" for an ordinal (icons)
    int id = 0;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
};
struct DialogTemplateT {
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string cls; // "" = the standard dialog class
    std::string menu;
    std::string font; // "" = system font
    int point_size = 0;
    std::vector<DialogItemT> items;
};
bool find_dialog_template(HINSTANCE inst, LPCSTR name, DialogTemplateT& out);
bool find_bitmap_pixels(HINSTANCE inst, LPCSTR name, int& w, int& h, std::vector<std::uint32_t>& argb);
bool find_icon_pixels(HINSTANCE inst, LPCSTR name, int& w, int& h, std::vector<std::uint32_t>& argb);
std::string resource_key(LPCSTR name); // "#n" for ordinals, upper case for names

// Pictures (icon.cpp), as 0xAARRGGBB pixels.
void flatten_on_face(std::vector<std::uint32_t>& px);        // transparent parts take the button face colour
void grey_out(std::vector<std::uint32_t>& px, int w, int h); // the disabled look

// Scripted user / message log hooks (scripted_user.cpp).
void log_dispatch(const MSG& m, bool sent);
extern bool g_logging; // set while a message log is open (message.cpp)
// A script waits for a window that never comes: says what is on the screen (the queue then quits).
void report_stuck();

// Set in the WM_SYSKEYUP of an Alt key that was pressed and released alone (it opens the menu bar).
constexpr LPARAM kAltAloneBit = 1 << 25;

// Key helpers.
inline bool key_down(int vk) {
    return (state().keys[vk & 0xFF] & 0x80) != 0;
}
// String helpers (strings.cpp).
std::string upper_ansi(std::string s);
char mnemonic_of(const std::string& text); // upper-case mnemonic character, 0 when none

} // namespace kv::user
