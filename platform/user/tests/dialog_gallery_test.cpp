// Every dialog template of korvan30 and install, opened headless with a procedure that does nothing:
// each control is there with its number and class, inside the client area, clear of its neighbours,
// and its caption fits. A PNG of each lands in <bin>/dialog_gallery for a person to look at.
#include "test_support.h"
#include "win/gdi.h"
#if __has_include("korvan30_ids.h")
#include "korvan30_ids.h"
#endif
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <functional>
#include <sstream>

namespace {
namespace hl = kv::display::headless;
using kvtest::UserTest;

// The handle is a made-up number that gains a meaning once RcBindInstance ties it to a resource
// set. strcmp gives nonzero on a mismatch, so each name other than "INSTALL" gets 0x6A01, KORVAN30
// among them.
HINSTANCE gallery_instance(const char* module) {
    // One handle per compiled set.
    return reinterpret_cast<HINSTANCE>(
        static_cast<std::uintptr_t>(std::strcmp(module, "INSTALL") ? 0x6A01 : 0x6A02));
}

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus, and FALSE leaves the other
// messages to its default handling. It never calls EndDialog, so use it with modeless dialogs from
// CreateDialog; a modal one would not end on OK or Cancel.
BOOL GALLERYDLGPROC(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

LRESULT STANDINPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        // The BeginPaint and EndPaint pair marks the area as painted. Without it WM_PAINT would
        // keep coming back and pump() would never find the queue empty.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Stands in for the programs' own classes (the gauges, the installer's bar) when they are not
// registered, so that their places are checked too.
void register_stand_in(HINSTANCE inst, const char* name) {
    WNDCLASS wc{};
    // A class that is already known is left alone. This lets a real registration win, and it lets
    // more than one test ask for "GalleryHost" without a second RegisterClass failing.
    if (GetClassInfo(inst, name, &wc)) return;
    wc.lpfnWndProc = STANDINPROC;
    wc.hInstance = inst;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A failed ASSERT leaves just the function it stands in, which must return void. The calling
    // test goes on and then reports the dialogs that needed the class.
    ASSERT_TRUE(RegisterClass(&wc)) << name;
}

// Runs until the queue is empty and then returns, unlike a GetMessage loop, which would wait. It
// takes WM_QUIT out like any other message and does not stop on it, so a test that ends by
// PostQuitMessage needs its own loop.
void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Window class names compare without regard to case, so both sides go through here first. The cast
// to unsigned char is needed because toupper is undefined for negative values, which a plain char
// above 127 can have.
std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives the caption as it is drawn, so that widths leave out the marker. "&Overwrite" becomes
// "Overwrite"; in "A && B" the first ampersand is skipped and the second copied, giving "A & B". A
// lone ampersand at the very end stays.
std::string strip_mnemonic(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// GetWindowRect answers in screen coordinates, and mapping from nullptr (the screen) turns both
// corners into the parent's client coordinates. The results can then be compared with
// GetClientRect of the parent and with each other.
RECT rect_in_parent(HWND c, HWND parent) {
    RECT r;
    GetWindowRect(c, &r);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, p, 2);
    return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

// Right and bottom edges are exclusive, hence the strict comparisons: controls spanning 10 to 50
// and 50 to 90 touch but do not overlap.
bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Measures the text on one line in the control's own font. Ampersands count as characters here, so
// captions must pass through strip_mnemonic first.
int text_width(HWND c, const std::string& text) {
    HDC dc = GetDC(c);
    // WM_GETFONT answers 0 when the control uses the system font, so that font is selected
    // instead. A fresh DC does not carry the control's font, and measuring without selecting it
    // would give the wrong size.
    HFONT f = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    SIZE sz{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return sz.cx;
}

int line_height(HWND c) {
    HDC dc = GetDC(c);
    HFONT f = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    // tmHeight is ascent plus descent without the extra leading between lines, so it is the least
    // height in which one line is not cut.
    return tm.tmHeight;
}

// Height the text needs when word-wrapped to the control's width.
int wrapped_height(HWND c, const std::string& text, int width) {
    HDC dc = GetDC(c);
    HFONT f = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, width, 0};
    // DT_CALCRECT draws nothing: it keeps the width given in r, breaks the text at words and moves
    // r.bottom down to the height needed.
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return r.bottom - r.top;
}

// These controls are meant to enclose others, so the overlap check has to pass them over. The
// button kind is masked and compared as a number because the kinds share bits.
bool is_shade_or_group(const RcControl& c) {
    if (upper(c.className) == "BORSHADE") return true;
    return upper(c.className) == "BUTTON" && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Expects an upper-case name, as upper() returns it; "Button" would not match.
bool is_button_class(const std::string& cls) {
    return cls == "BUTTON" || cls == "BORBTN" || cls == "BORCHECK" || cls == "BORRADIO";
}

// Places the programs share on purpose: the status dialog shows either OK or Cancel, never both.
bool shared_place(const RcDialog& d, const RcControl& a, const RcControl& b) {
    std::string cap = d.caption;
    // Matches the pair in either order, since the caller's loops hand over controls in template
    // order and not by number.
    auto is = [&](int x, int y) { return (a.id == x && b.id == y) || (a.id == y && b.id == x); };
    return cap == "Status Information" && is(IDOK, IDCANCEL);
}

struct Gallery {
    const char* module;
    std::map<int, std::string> names;
};

// Uses KV_BIN_DIR when it is set and the system's temporary folder otherwise. create_directories
// accepts a folder that is already there, so each caller can ask for the path again.
std::filesystem::path gallery_dir() {
    const char* bin = std::getenv("KV_BIN_DIR");
    std::filesystem::path dir = bin ? std::filesystem::path(bin) : std::filesystem::temp_directory_path();
    dir /= "dialog_gallery";
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the first shown window captioned title into the gallery folder.
bool snapshot_titled(const std::string& title, const std::string& file) {
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        // The headless display has its own window ids, and the title is what links them to a
        // dialog here. The first match decides, so false means either that no such window exists
        // or that its PNG could not be written.
        if (hl::window_info(id, info) && info.title == title)
            return hl::write_png(id, (gallery_dir() / file).string());
    }
    return false;
}

// Pixels of control ctl in the dialog's framebuffer that are clearly coloured (not grey, black or white).
int coloured_pixels(HWND dlg, int ctl) {
    std::string title(64, '\0');
    // GetWindowText returns the length without the terminator. Cutting the string to it matters:
    // the padding zeros would otherwise count in the comparison and no title would match.
    title.resize(static_cast<std::size_t>(GetWindowText(dlg, title.data(), 64)));
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (!hl::window_info(id, info) || info.title != title) continue;
        RECT wr, cr;
        // The framebuffer starts at the window's outer corner, caption included. Both rectangles
        // are therefore taken in screen coordinates and subtracted; client coordinates would be
        // off by the frame and the caption.
        GetWindowRect(dlg, &wr);
        GetWindowRect(GetDlgItem(dlg, ctl), &cr);
        auto sf = hl::window_pixels(id);
        int n = 0;
        for (int y = cr.top - wr.top; y < cr.bottom - wr.top; ++y)
            for (int x = cr.left - wr.left; x < cr.right - wr.left; ++x) {
                std::uint32_t p = sf.pixels[static_cast<std::size_t>(y) * sf.stride + x];
                int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // The spread between the strongest and weakest channel tells colour from grey.
                // 0xFF0000 has a spread of 255 and counts; 0x808080 has 0 and does not, and
                // neither does a tint of exactly 60.
                if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++n;
            }
        return n;
    }
    // Distinct from 0 on purpose of the callers' checks: a dialog that is not found fails a test
    // for "no colour" as well as one for "some colour".
    return -1;
}

// Opens one template and checks it; returns the problems found, one per line.
std::string check_dialog(HINSTANCE inst, LPCSTR id, const std::string& name, const RcDialog& t) {
    std::ostringstream bad;
    HWND host = nullptr;
    // Taken before anything is opened, so that the difference from the later list picks out the
    // surface of this dialog.
    auto before = hl::windows();
    // A WS_CHILD template cannot stand alone as a top-level window, so it gets a host. For other
    // templates host stays null and the dialog is its own top-level window.
    if (t.style & WS_CHILD) {
        // The main panel lives in the main window's client area.
        host = CreateWindow("GalleryHost", name.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 800,
                            600, nullptr, nullptr, inst, nullptr);
        ShowWindow(host, SW_SHOW);
    }
    HWND h = CreateDialog(inst, id, host, GALLERYDLGPROC);
    if (!h) return "the template did not open\n";
    if (host) {
        RECT r;
        GetWindowRect(h, &r);
        RECT want{0, 0, r.right - r.left, r.bottom - r.top};
        // Turns the wanted client size into an outer window size by adding frame and caption, so
        // that the host's client area is exactly as large as the panel. FALSE says that the host
        // has no menu bar.
        AdjustWindowRect(&want, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE);
        MoveWindow(host, 0, 0, want.right - want.left, want.bottom - want.top, TRUE);
    }
    // Has to come before the overlap check: IsWindowVisible is false for a child while its parent
    // is hidden, and then each pair would be skipped and the check would pass without testing
    // anything.
    ShowWindow(h, SW_SHOW);
    // Lists get lines so that their scroll bars and fonts show in the picture.
    for (int i = 0; i < t.controlCount; ++i) {
        const RcControl& c = t.controls[i];
        if (upper(c.className) != "LISTBOX") continue;
        for (int k = 0; k < 14; ++k) {
            char line[96];
            std::snprintf(line, sizeof line, "FILE%02d.TXT %8d\tC:\\DATA\\FILE%02d.TXT", k, 1000 * (k + 1),
                          k);
            SendDlgItemMessage(h, c.id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        }
    }
    // The top-level window is updated first, which is the host when there is one. pump() then
    // dispatches what is still waiting, so the snapshot is taken of a painted dialog.
    UpdateWindow(host ? host : h);
    pump();

    RECT client;
    GetClientRect(h, &client);
    // The controls in creation order, which is the template's order.
    std::vector<HWND> kids;
    // The order is vital, because the checks below pair kids[i] with t.controls[i] by position
    // alone. One missing control would shift all those after it, which is why the count is
    // compared first.
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        kids.push_back(c);
    if (static_cast<int>(kids.size()) != t.controlCount)
        bad << "has " << kids.size() << " controls, the template " << t.controlCount << "\n";
    std::vector<RECT> rects(kids.size());
    // Both limits are needed: when the counts differ, the loop stops at the shorter list and reads
    // past neither.
    for (std::size_t i = 0; i < kids.size() && static_cast<int>(i) < t.controlCount; ++i) {
        const RcControl& c = t.controls[i];
        HWND k = kids[i];
        char cls[64];
        GetClassName(k, cls, sizeof cls);
        std::ostringstream who;
        who << "control " << c.id << " (" << c.className << " \"" << c.text << "\")";
        if (upper(cls) != upper(c.className)) bad << who.str() << " has class " << cls << "\n";
        if (GetDlgCtrlID(k) != c.id) bad << who.str() << " has number " << GetDlgCtrlID(k) << "\n";
        // The number -1 is for controls that nobody addresses, and several can share it, so
        // looking one up by number would prove nothing.
        if (c.id != -1 && GetDlgItem(h, c.id) == nullptr) bad << who.str() << " is not found by number\n";
        rects[i] = rect_in_parent(k, h);
        const RECT& r = rects[i];
        // Exclusive edges again: in a client area 200 wide, a control whose right is 200 still
        // fits and one at 201 does not.
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            bad << who.str() << " lies outside the client area\n";
        // The caption fits.
        std::string ucls = upper(c.className);
        std::string text = strip_mnemonic(c.text);
        DWORD style = static_cast<DWORD>(GetWindowLong(k, GWL_STYLE));
        int w = r.right - r.left, hgt = r.bottom - r.top;
        int lh = line_height(k);
        // The low four bits hold the static kind; 0 to 2 are left, centred and right-aligned text,
        // and higher kinds are not measured. The rectangle was stored above, so a control skipped
        // here still takes part in the overlap check.
        if (text.empty() || (ucls == "STATIC" && (style & 0x0F) > SS_RIGHT)) continue; // icons, frames
        if (ucls == "STATIC") {
            // A static with room for two lines is taken to wrap, and a lower one must hold its
            // text on one line. With a 16 px line, 32 px of height is checked by wrapping and 31
            // px by width.
            if (hgt >= 2 * lh) {
                int need = wrapped_height(k, text, w);
                if (need > hgt) bad << who.str() << " needs " << need << " px of height, has " << hgt << "\n";
            } else if (text_width(k, text) > w) {
                bad << who.str() << " is " << text_width(k, text) << " px wide in a " << w << " px control\n";
            }
            if (lh > hgt) bad << who.str() << " is " << lh << " px high in a " << hgt << " px control\n";
        } else if (is_button_class(ucls)) {
            int kind = static_cast<int>(style & BS_TYPEMASK);
            bool push = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
            if (push && (style & BBS_BITMAP)) continue; // the picture is the face
            int room = w;
            if (push) {
                // The symbol left of the caption: the program's picture or a standard one.
                const RcImage* pic = RcFindBitmap(inst, MAKEINTRESOURCE(c.id + 1000));
                // Just the BORBTN class draws a symbol beside the caption. IDABORT to IDNO is an
                // unbroken run from 3 to 7, so a range test covers Abort, Retry, Ignore, Yes and
                // No.
                bool glyph = ucls == "BORBTN" && (pic || c.id == IDOK || c.id == IDCANCEL || c.id == IDHELP ||
                                                  (c.id >= IDABORT && c.id <= IDNO));
                // 8 px go to the edges, and a symbol takes its width plus a 4 px gap. An 80 px
                // button keeps 72 px without a symbol, 52 with a standard 16 px one and 44 with a
                // 24 px picture.
                room -= 8 + (glyph ? (pic ? pic->width : 16) + 4 : 0);
            } else if (kind != BS_GROUPBOX) {
                // A group box comes to neither branch and keeps its full width as room.
                room -= 18; // the box or diamond and its gap
            }
            if (text_width(k, text) > room)
                bad << who.str() << " caption is " << text_width(k, text) << " px wide, " << room
                    << " px room\n";
            if (lh > hgt) bad << who.str() << " is " << lh << " px high in a " << hgt << " px control\n";
        }
    }
    // j starts after i, so each pair is compared once and no control with itself.
    for (std::size_t i = 0; i < rects.size() && static_cast<int>(i) < t.controlCount; ++i)
        for (std::size_t j = i + 1; j < rects.size() && static_cast<int>(j) < t.controlCount; ++j) {
            const RcControl &a = t.controls[i], &b = t.controls[j];
            if (is_shade_or_group(a) || is_shade_or_group(b) || shared_place(t, a, b)) continue;
            // A control that is hidden at the start may share its place with another, since the
            // two are not seen together here.
            if (!IsWindowVisible(kids[i]) || !IsWindowVisible(kids[j])) continue;
            if (overlaps(rects[i], rects[j]))
                bad << "controls " << a.id << " \"" << a.text << "\" and " << b.id << " \"" << b.text
                    << "\" overlap\n";
        }
    // The snapshot: the new top-level surface.
    auto after = hl::windows();
    std::string png = (gallery_dir() / (name + ".png")).string();
    bool written = false;
    // Surfaces that were there before are left out. If more than one is new, each is written to
    // the same path, and the last one decides both the picture and the result.
    for (auto wid : after)
        if (std::find(before.begin(), before.end(), wid) == before.end()) written = hl::write_png(wid, png);
    if (!written) bad << "no snapshot written\n";
    // The dialog goes before its host, because destroying the host takes its children along and h
    // would then no longer be a valid handle.
    DestroyWindow(h);
    if (host) DestroyWindow(host);
    // Empty when nothing was found; the caller compares with "" so that a failure prints the whole
    // list at once.
    return bad.str();
}

// Joins the window-system fixture with a string parameter, so the same test body runs once for
// each resource set.
class DialogGalleryTest : public UserTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DialogGalleryTest, EveryTemplateOpensWhole) {
    const char* module = GetParam();
    const RcModule* m = RcFindModule(module);
    if (!m) GTEST_SKIP() << "the resource set " << module << " is not linked into this test";
    HINSTANCE inst = gallery_instance(module);
    // Must come before the first dialog is opened: templates and bitmaps are looked up through
    // inst, and the invented handle leads nowhere until it is bound.
    ASSERT_TRUE(RcBindInstance(inst, module));
    // Registered before the loop, since a dialog cannot create a control whose class is unknown.
    register_stand_in(inst, "zYzGauge");
    register_stand_in(inst, "PRO");
    register_stand_in(inst, "GalleryHost");
    int opened = 0;
    for (int i = 0; i < m->entryCount; ++i) {
        const RcEntry& e = m->entries[i];
        // 5 is the resource type of dialogs. The cast below is valid for these entries alone, so
        // the filter must stay in front of it.
        if (e.type != 5) continue;
        const auto* t = static_cast<const RcDialog*>(e.data);
        // File name: module, number and caption ("korvan30_07_status_information").
        char num[16];
        std::snprintf(num, sizeof num, "%02d", e.id);
        std::string name = std::string(module) + "_" + (e.name ? e.name : num) + "_";
        // Letters and digits are kept, and a run of other characters becomes one underscore.
        // KORVAN30, number 7 and "Status Information" give "KORVAN30_07_Status_Information", which
        // is lower-cased further down.
        for (const char* p = *t->caption ? t->caption : "untitled"; *p; ++p) {
            bool an = std::isalnum(static_cast<unsigned char>(*p)) != 0;
            if (an)
                name += *p;
            else if (name.back() != '_')
                name += '_';
        }
        // A caption ending in dots leaves an underscore behind, which is cut here. The loop cannot
        // empty the string, because the name begins with the module name.
        while (name.back() == '_')
            name.pop_back();
        for (auto& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        SCOPED_TRACE(name + " \"" + t->caption + "\"");
        std::string problems = check_dialog(inst, e.name ? e.name : MAKEINTRESOURCE(e.id), name, *t);
        // EXPECT rather than ASSERT, so one bad template does not keep the others from being
        // checked.
        EXPECT_EQ(problems, "") << name;
        ++opened;
    }
    // Keeps a resource set without dialogs from passing unnoticed.
    EXPECT_GT(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, DialogGalleryTest, ::testing::Values("KORVAN30", "INSTALL"));

#ifdef DLG_SETUP
// ---- Keyboard and mouse on real templates
// ------------------------------------------------------------------
using kv::scripted::Script;
using kv::scripted::User;
namespace disp = kv::display;

// Filled by RECORDINGDLGPROC and read after DialogBox returns, when the controls themselves are
// gone. Reset it before each dialog. Reading a number that was never recorded inserts an empty
// text or 0, so a missing control looks like a blank or unchecked one.
struct Seen {
    std::vector<int> commands;
    std::map<int, UINT> checked;
    std::map<int, std::string> texts;
} g_seen;

// Ends on OK and Cancel and keeps what the controls hold then.
BOOL RECORDINGDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // Tells the dialogs apart by their controls: the password dialog has ID_ALG_SROTOR without
        // ID_OPT_DNW and starts with that radio button checked. Setup has ID_OPT_DNW and is left
        // as its template made it.
        if (GetDlgItem(h, ID_ALG_SROTOR) && !GetDlgItem(h, ID_OPT_DNW))
            CheckRadioButton(h, ID_ALG_DES1, ID_ALG_SROTOR, ID_ALG_SROTOR);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int id = static_cast<int>(LOWORD(wp));
    // Edit and radio notifications arrive as WM_COMMAND as well, and only the number is kept, so a
    // test interested in button presses has to filter the list.
    g_seen.commands.push_back(id);
    if (id == IDOK || id == IDCANCEL) {
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            int cid = GetDlgCtrlID(c);
            // Unnumbered labels can share one id, and their texts would overwrite each other in
            // the map.
            if (cid <= 0) continue;
            char b[128];
            GetWindowText(c, b, sizeof b);
            g_seen.texts[cid] = b;
            g_seen.checked[cid] = IsDlgButtonChecked(h, cid);
        }
        // Comes after the loop, because the controls must still exist while their texts and marks
        // are read. The number becomes DialogBox's return value.
        EndDialog(h, id);
    }
    return TRUE;
}

HINSTANCE korvan30() {
    HINSTANCE inst = gallery_instance("KORVAN30");
    RcBindInstance(inst, "KORVAN30");
    return inst;
}

// Returns text so that a missing focus can be recorded as "none" in the same list as the numbers.
// IsChild keeps a focus in some other window from being mistaken for one in this dialog.
std::string focus_of(HWND dlg) {
    HWND f = GetFocus();
    if (!f || !IsChild(dlg, f)) return "none";
    return std::to_string(GetDlgCtrlID(f));
}

TEST_F(UserTest, SetupDialogByKeyboard) {
    if (!RcFindModule("KORVAN30")) GTEST_SKIP() << "korvan30's resources are not linked into this test";
    HINSTANCE inst = korvan30();
    g_seen = Seen{};
    std::vector<std::string> focus;
    auto note = [&](HWND h) { focus.push_back(focus_of(h)); };
    Script s;
    s.when("Setup").call(note); // WM_INITDIALOG: the first tab stop
    // The focus starts on the first of the nine options, so eight presses reach the last of them
    // and the ninth moves on to the extension field.
    for (int i = 0; i < 9; ++i)
        s.press(VK_TAB);
    s.call(note)      // the extension field, after the nine options
        .chars("kv3") // upper-cased by the field
        .press(VK_TAB, disp::MOD_SHIFT)
        .call(note)      // back to "Use &File extension"
        .press(VK_SPACE) // toggles it
        .press('O', disp::MOD_ALT)
        .call(note) // "&Overwrite a file": focus and toggle
        .click(ID_ALG_DES1)
        .press(VK_DOWN)
        .call(note) // arrows move within the radio group and check
        .press(VK_TAB)
        .call(note) // out of the group: the OK button
        .call([](HWND) {
            // How it looks after the keys: marks, the upper-cased field, the focus on OK.
            EXPECT_TRUE(snapshot_titled("Setup", "korvan30_08_setup_after_keys.png"));
        })
        .press(VK_RETURN);
    // The script must be complete and its User alive before DialogBox is called, since that call
    // does not return until the dialog has ended.
    User user(s);
    int r = DialogBox(inst, MAKEINTRESOURCE(DLG_SETUP), nullptr, RECORDINGDLGPROC);
    // Stands before the value checks: had the script stopped halfway, they would fail for a reason
    // that the report explains better.
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDOK);
    // One entry for each call(note), in script order. Shift+Tab leads from the extension back to
    // ID_OPT_HVE, and Down moves from the clicked ID_ALG_DES1 to ID_ALG_DES2.
    EXPECT_EQ(focus,
              (std::vector<std::string>{std::to_string(ID_OPT_DNW), std::to_string(ID_EXTENSION),
                                        std::to_string(ID_OPT_HVE), std::to_string(ID_PROMPT_OVERWRITE),
                                        std::to_string(ID_ALG_DES2), std::to_string(IDOK)}));
    EXPECT_EQ(g_seen.texts[ID_EXTENSION], "KV3");
    EXPECT_EQ(g_seen.checked[ID_OPT_HVE], 1u);
    EXPECT_EQ(g_seen.checked[ID_PROMPT_OVERWRITE], 1u);
    EXPECT_EQ(g_seen.checked[ID_PROMPT_WIPE], 0u);
    // The arrow key moves the mark as well as the focus, so the button clicked first must be clear
    // again.
    EXPECT_EQ(g_seen.checked[ID_ALG_DES2], 1u);
    EXPECT_EQ(g_seen.checked[ID_ALG_DES1], 0u);
}

TEST_F(UserTest, PasswordDialogKeysAndMnemonics) {
    if (!RcFindModule("KORVAN30")) GTEST_SKIP() << "korvan30's resources are not linked into this test";
    HINSTANCE inst = korvan30();
    // Each case adds its keys to a fresh script, then names the expected return value and the
    // button presses in order.
    struct Case {
        const char* name;
        std::function<void(Script&)> keys;
        int result;
        std::vector<int> commands;
    } cases[] = {
        {"Enter takes the default button",
         [](Script& s) { s.chars("secret").press(VK_TAB).chars("secret").press(VK_RETURN); },
         IDOK,
         {IDOK}},
        {"Escape cancels", [](Script& s) { s.chars("secret").press(VK_ESCAPE); }, IDCANCEL, {IDCANCEL}},
        {"Alt+letter presses a button, Tab skips the disabled field",
         [](Script& s) {
             // The Tab after the click in the confirmation field must land on ID_ALG_SROTOR. That
             // button was checked when the dialog opened, and the checked button is the one at
             // which Tab enters a radio group.
             s.press('D', disp::MOD_ALT).press('M', disp::MOD_ALT).click(ID_CONFIRMATION).press(VK_TAB);
             s.call([](HWND h) { EXPECT_EQ(focus_of(h), std::to_string(ID_ALG_SROTOR)); });
             s.press(VK_ESCAPE);
         },
         IDCANCEL,
         {ID_DEFAULT_PASSWORD, ID_MAKE_KEY, IDCANCEL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        Script s;
        // Comes before the case's own keys, so that they are aimed at the password dialog.
        s.when("Encryption Password");
        c.keys(s);
        User user(s);
        int r = DialogBox(inst, MAKEINTRESOURCE(DLG_ENCRYPT_PASSWORD), nullptr, RECORDINGDLGPROC);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(r, c.result);
        // Typing and focus changes also raise commands, and their number is of no interest here.
        // What remains is the buttons, compared in the order pressed.
        std::vector<int> cmds;
        for (int id : g_seen.commands)
            if (id != ID_ALG_SROTOR && id != ID_ALG_DES1 && id != ID_ALG_DES2 && id != ID_ALG_DES3 &&
                id != ID_PASSWORD && id != ID_CONFIRMATION)
                cmds.push_back(id); // edit and radio notifications aside
        EXPECT_EQ(cmds, c.commands);
        if (c.result == IDOK) {
            EXPECT_EQ(g_seen.texts[ID_PASSWORD], "secret");
            EXPECT_EQ(g_seen.texts[ID_CONFIRMATION], "secret");
        }
    }
}
// The DeCrypt Files dialog as its program opens it: OEM font on the lists, archive listing lines,
// the move buttons but "All Files" disabled. The headings must stand over their columns.
TEST_F(UserTest, DecryptListDialogAsOpened) {
    if (!RcFindModule("KORVAN30")) GTEST_SKIP() << "korvan30's resources are not linked into this test";
    HINSTANCE inst = korvan30();
    HWND h = CreateDialog(inst, MAKEINTRESOURCE(DLG_DECRYPT_FILES), nullptr, GALLERYDLGPROC);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    for (int id : {ID_MOVE_ALL_BACK, ID_MOVE_MARKED, ID_MOVE_MARKED_BACK})
        EnableWindow(GetDlgItem(h, id), FALSE);
    HFONT oem = (HFONT)GetStockObject(OEM_FIXED_FONT);
    // Set before the lines are added and measured. The stock font is shared by the system, so it
    // is not deleted at the end.
    for (int id : {ID_UPPER_LIST, ID_LOWER_DECRYPT})
        SendDlgItemMessage(h, id, WM_SETFONT, (WPARAM)oem, TRUE);
    SetDlgItemText(h, ID_NAME_FIELD, "C:\\ARCHIVE\\BRIEFE.KV3");
    const char* names[] = {"BRIEFE\\MAI.TXT", "BRIEFE\\JUNI.TXT", "DATEN\\KUNDEN.DBF", "README.TXT"};
    char line[160];
    for (int i = 0; i < 4; ++i) {
        // The field widths fix the columns used below: the name takes 35 characters and a space,
        // the size 8 and a space, the hex value 4 and a space, the tag 5. The size thus starts at
        // 36, and the tag ends at 36 + 9 + 5 + 5 = 55.
        std::snprintf(line, sizeof line, "%-35s %8lu %04X %5.5s   \t%s", names[i], 1234ul * (i + 1) * 97,
                      0x1A2B + i * 0x111, "-DES-", names[i]);
        SendDlgItemMessage(h, ID_UPPER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    // line still holds the last entry, README.TXT, which goes into the lower list and also serves
    // for the measurements below.
    SendDlgItemMessage(h, ID_LOWER_DECRYPT, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    SetDlgItemText(h, ID_TOTALS_LINE, "1 File ,     4 KByte");
    UpdateWindow(h);
    pump();
    // Where the size, CRC and method columns of a listing line fall, against the heading above the list.
    HWND list = GetDlgItem(h, ID_UPPER_LIST);
    RECT lr = rect_in_parent(list, h);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, oem);
    SIZE head{}, size_col{};
    // Any of the four lines would do, because their names are shorter than 35 characters and the
    // padding makes the first 55 characters equally long. Change the format and both counts have
    // to follow.
    GetTextExtentPoint(dc, line, 36, &head);     // up to the size field
    GetTextExtentPoint(dc, line, 55, &size_col); // through the method tag
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    HWND heading = nullptr;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char b[64];
        GetWindowText(c, b, sizeof b);
        if (std::strncmp(b, "Bytes", 5) == 0) heading = c;
    }
    ASSERT_NE(heading, nullptr);
    RECT hr = rect_in_parent(heading, h);
    // Measures the heading's words and not its control, which may be wider than the text in it.
    int hw = text_width(heading, "Bytes   CRC  Method");
    // Drawn 2 px into the list; the heading must start over the size field and end by the method.
    EXPECT_GE(hr.left, lr.left + 2 + head.cx) << "the heading starts left of the size column";
    // With characters 8 px wide, 36 of them are 288 px and 55 are 440 px. Counted from the list's
    // left edge, the heading must then start at 290 or later and end by 450, which includes 8 px
    // of tolerance.
    EXPECT_LE(hr.left + hw, lr.left + 2 + size_col.cx + 8) << "the heading runs past the method column";
    // 17 px are kept free at the right edge for the vertical scroll bar.
    EXPECT_LE(lr.left + 2 + size_col.cx, lr.right - 17) << "the method column is cut by the scroll bar";
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (!hl::window_info(id, info) || info.title != "DeCrypt Files") continue;
        EXPECT_TRUE(hl::write_png(id, (gallery_dir() / "korvan30_13_decrypt_files_as_opened.png").string()));
        // A disabled picture button shows its picture greyed: no arrow colours left in it.
        auto coloured = [&](int ctl) { return coloured_pixels(h, ctl); };
        EXPECT_GT(coloured(ID_MOVE_ALL), 20) << "the enabled button shows its coloured arrows";
        {
            // The picture's transparent parts take the face colour (not black).
            RECT wr, cr;
            GetWindowRect(h, &wr);
            GetWindowRect(GetDlgItem(h, ID_MOVE_ALL), &cr);
            auto sf = hl::window_pixels(id);
            int black = 0, all = 0;
            // Starts 3 px inside on each side so that the button's frame is not counted. all goes
            // up with every pixel visited, black just with those whose colour bits are all zero.
            for (int y = cr.top - wr.top + 3; y < cr.bottom - wr.top - 3; ++y)
                for (int x = cr.left - wr.left + 3; x < cr.right - wr.left - 3; ++x, ++all)
                    black += (sf.pixels[static_cast<std::size_t>(y) * sf.stride + x] & 0xFFFFFF) == 0;
            // Black must stay under one fifth of the face, written as a product to avoid integer
            // division. Of 400 pixels, 79 black ones pass and 80 do not.
            EXPECT_LT(black * 5, all) << "the picture button is mostly black";
        }
        EXPECT_EQ(coloured(ID_MOVE_MARKED), 0) << "the disabled button is greyed";
        EXPECT_EQ(coloured(ID_MOVE_ALL_BACK), 0);
    }
    DestroyWindow(h);
}
// The main window with the program's menu and its panel: the menu by keyboard, with a snapshot of an
// open pop-up.
std::vector<int> g_menu_commands;
// Records menu commands in order. CM_EXIT also posts the quit message, which is what ends the
// GetMessage loop of the test below.
LRESULT MAINSTANDINPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        g_menu_commands.push_back(static_cast<int>(LOWORD(wp)));
        if (LOWORD(wp) == CM_EXIT) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(UserTest, MainWindowMenuByKeyboard) {
    if (!RcFindModule("KORVAN30")) GTEST_SKIP() << "korvan30's resources are not linked into this test";
    HINSTANCE inst = korvan30();
    WNDCLASS wc{};
    wc.lpfnWndProc = MAINSTANDINPROC;
    wc.hInstance = inst;
    wc.lpszClassName = "GalleryMain";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClass(&wc));
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The menu belongs to the window from here on and is destroyed with it, so the test does not
    // free it.
    HWND main = CreateWindow("GalleryMain", "Korvan for Windows", style, 20, 20, 400, 300, nullptr,
                             LoadMenu(inst, "KORVAN30"), inst, nullptr);
    ASSERT_NE(main, nullptr);
    HWND panel = CreateDialog(inst, MAKEINTRESOURCE(DLG_MAIN_PANEL), main, GALLERYDLGPROC);
    ASSERT_NE(panel, nullptr);
    RECT pr;
    GetWindowRect(panel, &pr);
    RECT want{0, 0, pr.right - pr.left, pr.bottom - pr.top};
    // TRUE adds the height of the menu bar. Without it the client area would come out too low and
    // the panel's lower edge would be cut off.
    AdjustWindowRect(&want, style, TRUE);
    MoveWindow(main, 20, 20, want.right - want.left, want.bottom - want.top, TRUE);
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    // The list is global, so commands from creating the windows or from an earlier run must not
    // count.
    g_menu_commands.clear();
    auto snap = [](const std::string& file) {
        // file is captured by copy because the inner function runs later, from the script, when
        // snap has long returned.
        return [file](HWND) {
            // The main window and any pop-up over it, each in its own file.
            int n = 0;
            for (auto id : hl::windows()) {
                hl::WindowInfo info;
                if (!hl::window_info(id, info) || !info.shown) continue;
                // n is tested before it is raised: the first shown window gets the plain name and
                // the second gets "_2".
                std::string f = file + (n++ ? "_" + std::to_string(n) : "") + ".png";
                EXPECT_TRUE(hl::write_png(id, (gallery_dir() / f).string()));
            }
        };
    };
    Script s;
    s.when("")
        .press('R', disp::MOD_ALT)
        .call(snap("korvan30_main_window_run_menu"))
        .press(VK_DOWN)
        .press(VK_RETURN) // "De&Crypt File..."
        .press('F', disp::MOD_ALT)
        .press('X'); // "E&xit"
    User user(s);
    HACCEL acc = LoadAccelerators(inst, "Accelerators");
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        // The order matters. Accelerators come first, then the panel's dialog keys, and what
        // neither takes goes to normal dispatch. A message that was taken must not be dispatched
        // again, hence the continue.
        if (TranslateAccelerator(main, acc, &m)) continue;
        if (IsDialogMessage(panel, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_TRUE(user.finished()) << user.report();
    // Alt+R, Down and Enter choose the decrypt entry, then Alt+F and X choose Exit. The exact
    // comparison also catches a command sent twice.
    EXPECT_EQ(g_menu_commands, (std::vector<int>{CM_DECRYPT, CM_EXIT}));
    // Takes the panel along, which is its child.
    DestroyWindow(main);
}
// Every hint the programs put into a hint line fits it on one line.
TEST_F(UserTest, HintsFitTheirHintLine) {
    if (!RcFindModule("KORVAN30")) GTEST_SKIP() << "korvan30's resources are not linked into this test";
    HINSTANCE inst = korvan30();
    register_stand_in(inst, "GalleryHost");
    struct Case {
        int dialog;
        std::vector<int> strings;
    } cases[] = {
        {DLG_MAIN_PANEL, {50, 51, 52, 53, 54, 55, 56, 58,  59,  60,  61,  62,  63, 64,
                          65, 66, 67, 68, 69, 71, 72, 120, 121, 131, 133, 134, 135}},
        {DLG_SELECT_FILES,
         {53, 71, 72, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 129}},
    };
    for (const auto& c : cases) {
        HWND host = nullptr;
        // A child panel needs a parent here as well. Its size is of no concern this time, because
        // only the width of the hint line is measured.
        if (RcFindDialog(inst, MAKEINTRESOURCE(c.dialog))->style & WS_CHILD)
            host = CreateWindow("GalleryHost", "", WS_OVERLAPPED | WS_CAPTION, 0, 0, 800, 600, nullptr,
                                nullptr, inst, nullptr);
        HWND h = CreateDialog(inst, MAKEINTRESOURCE(c.dialog), host, GALLERYDLGPROC);
        ASSERT_NE(h, nullptr);
        HWND line = GetDlgItem(h, ID_HINT_LINE);
        ASSERT_NE(line, nullptr);
        RECT r;
        // A client rectangle starts at 0, so r.right is the width that the hints have to fit.
        GetClientRect(line, &r);
        for (int id : c.strings) {
            char text[256];
            // LoadString returns 0 for a number without a string. The ASSERT stops there, so that
            // text is not measured with nothing loaded into it.
            ASSERT_GT(LoadString(inst, static_cast<UINT>(id), text, sizeof text), 0) << id;
            EXPECT_LE(text_width(line, text), r.right)
                << "dialog " << c.dialog << ", hint " << id << " \"" << text << "\" is cut";
        }
        DestroyWindow(h);
        if (host) DestroyWindow(host);
    }
}
// The platform's message boxes, with the installer's longest texts: the whole text shows, the buttons
// sit below it, and the box is on the screen.
TEST_F(UserTest, MessageBoxesShowTheirWholeText) {
    struct Case {
        const char* file;
        const char* text;
        UINT type;
        int answer;
    } cases[] = {
        {"msgbox_question",
         "Korvan for Windows Version 3.0 installation is not yet complete. Are you sure you want to exit "
         "Install ? ",
         MB_YESNO | MB_ICONQUESTION, IDNO},
        {"msgbox_stop",
         "Cannot find the KORVAN30.INF file, it's needed in order to run Install; check to ensure that the "
         "file "
         "is in the default path !",
         MB_OK | MB_ICONSTOP, IDOK},
        {"msgbox_short", "DOS Error #5", MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Script s;
        // The checks run inside the script because the box exists only while MessageBox is
        // waiting. Capturing c by reference is fine, since MessageBox returns before the loop
        // moves on.
        s.when("Install").call([&](HWND h) {
            RECT client;
            GetClientRect(h, &client);
            RECT wr;
            GetWindowRect(h, &wr);
            EXPECT_GE(wr.left, 0);
            EXPECT_LE(wr.right, kv::display::backend().screen_width());
            HWND text = nullptr;
            // Starts at the lower edge and is drawn up to the highest button, so one comparison
            // with the text's bottom covers all the buttons.
            int buttons_top = client.bottom;
            for (HWND k = GetWindow(h, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
                char cls[32];
                GetClassName(k, cls, sizeof cls);
                RECT r = rect_in_parent(k, h);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right &&
                            r.bottom <= client.bottom);
                if (upper(cls) == "BUTTON") buttons_top = std::min<int>(buttons_top, r.top);
                // 0xFFFF is -1 cut to 16 bits, the number the box gives its text control.
                if (GetDlgCtrlID(k) == 0xFFFF) text = k;
            }
            // Leaves just this function on failure; the answer that follows in the script still
            // closes the box.
            ASSERT_NE(text, nullptr);
            RECT tr = rect_in_parent(text, h);
            // Wraps the full original text at the width the control really got and compares the
            // height needed with the height it has.
            EXPECT_LE(wrapped_height(text, c.text, tr.right - tr.left), tr.bottom - tr.top)
                << "the text is cut";
            EXPECT_LE(tr.bottom, buttons_top) << "the text runs into the buttons";
            EXPECT_TRUE(snapshot_titled("Install", std::string(c.file) + ".png"));
        });
        // Queued after the checks, since answering closes the box.
        s.answer(c.answer);
        User user(s);
        int r = MessageBox(nullptr, c.text, "Install", c.type);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(r, c.answer);
    }
}
// The Select Files buttons show the program's small pictures beside their captions, greyed when disabled.
TEST_F(UserTest, PushButtonsShowTheProgramsPictures) {
    if (!RcFindModule("KORVAN30")) GTEST_SKIP() << "korvan30's resources are not linked into this test";
    HINSTANCE inst = korvan30();
    HWND h = CreateDialog(inst, MAKEINTRESOURCE(DLG_SELECT_FILES), nullptr, GALLERYDLGPROC);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    // Disabled before the first forced paint, so the picture measured below is the greyed one.
    EnableWindow(GetDlgItem(h, ID_UPDATE), FALSE);
    UpdateWindow(h);
    pump();
    // A caption in black on a grey face adds no coloured pixels, so more than 10 of them must come
    // from the picture.
    for (int id : {ID_START_DIR, ID_SELECT_ALL, ID_RECURSIVE, ID_MASK_BUTTON, ID_REJECT, ID_REJECT_ALL})
        EXPECT_GT(coloured_pixels(h, id), 10) << "button " << id << " shows no picture";
    EXPECT_EQ(coloured_pixels(h, ID_UPDATE), 0) << "the disabled button's picture is not greyed";
    DestroyWindow(h);
}
#endif

} // namespace
