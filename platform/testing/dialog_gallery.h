// Opening a program's dialog templates headless and checking them: each control is there with its number
// and class, inside the client area, clear of its neighbours, and its caption fits. A PNG of each lands in
// <bin>/dialog_gallery for a person to look at. Shared by the programs' template tests and the window
// layer's own tests.
#pragma once
#include "display/display.h"
#include "display/headless/headless.h"
#include "win/keys.h"
#include "win/resources.h"
#include "win/scripted_user.h"
#include "win/styles.h"
#include "win/windows.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kvgallery {
namespace hl = kv::display::headless;

// A clean headless window manager for each test.
class GalleryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kv::display::use_headless();
        kv::user::reset();
        kv::user::init();
    }
    void TearDown() override { kv::user::reset(); }
};

// A procedure that does nothing: the template as it opens.
inline BOOL GALLERYDLGPROC(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

inline LRESULT STANDINPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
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

// Stands in for a program's own classes (the gauges, the installer's bar) when they are not
// registered, so that their places are checked too.
inline void register_stand_in(HINSTANCE inst, const char* name) {
    WNDCLASS wc{};
    if (GetClassInfo(inst, name, &wc)) return;
    wc.lpfnWndProc = STANDINPROC;
    wc.hInstance = inst;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClass(&wc)) << name;
}

inline void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

inline std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline std::string strip_mnemonic(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

inline RECT rect_in_parent(HWND c, HWND parent) {
    RECT r;
    GetWindowRect(c, &r);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, p, 2);
    return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

inline bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline int text_width(HWND c, const std::string& text) {
    HDC dc = GetDC(c);
    HFONT f = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    SIZE sz{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return sz.cx;
}

inline int line_height(HWND c) {
    HDC dc = GetDC(c);
    HFONT f = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return tm.tmHeight;
}

// Height the text needs when word-wrapped to the control's width.
inline int wrapped_height(HWND c, const std::string& text, int width) {
    HDC dc = GetDC(c);
    HFONT f = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, width, 0};
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    return r.bottom - r.top;
}

inline bool is_shade_or_group(const RcControl& c) {
    if (upper(c.className) == "BORSHADE") return true;
    return upper(c.className) == "BUTTON" && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

inline bool is_button_class(const std::string& cls) {
    return cls == "BUTTON" || cls == "BORBTN" || cls == "BORCHECK" || cls == "BORRADIO";
}

// Places a program shares on purpose: two controls of which only one shows at a time.
using SharedPlace = std::function<bool(const RcDialog&, const RcControl&, const RcControl&)>;

inline std::filesystem::path gallery_dir() {
    const char* bin = std::getenv("KV_BIN_DIR");
    std::filesystem::path dir = bin ? std::filesystem::path(bin) : std::filesystem::temp_directory_path();
    dir /= "dialog_gallery";
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the first shown window captioned title into the gallery folder.
inline bool snapshot_titled(const std::string& title, const std::string& file) {
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (hl::window_info(id, info) && info.title == title)
            return hl::write_png(id, (gallery_dir() / file).string());
    }
    return false;
}

// Pixels of control ctl in the dialog's framebuffer that are clearly coloured (not grey, black or white).
inline int coloured_pixels(HWND dlg, int ctl) {
    std::string title(64, '\0');
    title.resize(static_cast<std::size_t>(GetWindowText(dlg, title.data(), 64)));
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (!hl::window_info(id, info) || info.title != title) continue;
        RECT wr, cr;
        GetWindowRect(dlg, &wr);
        GetWindowRect(GetDlgItem(dlg, ctl), &cr);
        auto sf = hl::window_pixels(id);
        int n = 0;
        for (int y = cr.top - wr.top; y < cr.bottom - wr.top; ++y)
            for (int x = cr.left - wr.left; x < cr.right - wr.left; ++x) {
                std::uint32_t p = sf.pixels[static_cast<std::size_t>(y) * sf.stride + x];
                int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++n;
            }
        return n;
    }
    return -1;
}

// Opens one template and checks it; returns the problems found, one per line.
inline std::string check_dialog(HINSTANCE inst, LPCSTR id, const std::string& name, const RcDialog& t,
                                const SharedPlace& shared = {}) {
    std::ostringstream bad;
    HWND host = nullptr;
    auto before = hl::windows();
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
        AdjustWindowRect(&want, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE);
        MoveWindow(host, 0, 0, want.right - want.left, want.bottom - want.top, TRUE);
    }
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
    UpdateWindow(host ? host : h);
    pump();

    RECT client;
    GetClientRect(h, &client);
    // The controls in creation order, which is the template's order.
    std::vector<HWND> kids;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        kids.push_back(c);
    if (static_cast<int>(kids.size()) != t.controlCount)
        bad << "has " << kids.size() << " controls, the template " << t.controlCount << "\n";
    std::vector<RECT> rects(kids.size());
    for (std::size_t i = 0; i < kids.size() && static_cast<int>(i) < t.controlCount; ++i) {
        const RcControl& c = t.controls[i];
        HWND k = kids[i];
        char cls[64];
        GetClassName(k, cls, sizeof cls);
        std::ostringstream who;
        who << "control " << c.id << " (" << c.className << " \"" << c.text << "\")";
        if (upper(cls) != upper(c.className)) bad << who.str() << " has class " << cls << "\n";
        if (GetDlgCtrlID(k) != c.id) bad << who.str() << " has number " << GetDlgCtrlID(k) << "\n";
        if (c.id != -1 && GetDlgItem(h, c.id) == nullptr) bad << who.str() << " is not found by number\n";
        rects[i] = rect_in_parent(k, h);
        const RECT& r = rects[i];
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            bad << who.str() << " lies outside the client area\n";
        // The caption fits.
        std::string ucls = upper(c.className);
        std::string text = strip_mnemonic(c.text);
        DWORD style = static_cast<DWORD>(GetWindowLong(k, GWL_STYLE));
        int w = r.right - r.left, hgt = r.bottom - r.top;
        int lh = line_height(k);
        if (text.empty() || (ucls == "STATIC" && (style & 0x0F) > SS_RIGHT)) continue; // icons, frames
        if (ucls == "STATIC") {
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
                bool glyph = ucls == "BORBTN" && (pic || c.id == IDOK || c.id == IDCANCEL || c.id == IDHELP ||
                                                  (c.id >= IDABORT && c.id <= IDNO));
                room -= 8 + (glyph ? (pic ? pic->width : 16) + 4 : 0);
            } else if (kind != BS_GROUPBOX) {
                room -= 18; // the box or diamond and its gap
            }
            if (text_width(k, text) > room)
                bad << who.str() << " caption is " << text_width(k, text) << " px wide, " << room
                    << " px room\n";
            if (lh > hgt) bad << who.str() << " is " << lh << " px high in a " << hgt << " px control\n";
        }
    }
    for (std::size_t i = 0; i < rects.size() && static_cast<int>(i) < t.controlCount; ++i)
        for (std::size_t j = i + 1; j < rects.size() && static_cast<int>(j) < t.controlCount; ++j) {
            const RcControl &a = t.controls[i], &b = t.controls[j];
            if (is_shade_or_group(a) || is_shade_or_group(b) || (shared && shared(t, a, b))) continue;
            if (!IsWindowVisible(kids[i]) || !IsWindowVisible(kids[j])) continue;
            if (overlaps(rects[i], rects[j]))
                bad << "controls " << a.id << " \"" << a.text << "\" and " << b.id << " \"" << b.text
                    << "\" overlap\n";
        }
    // The snapshot: the new top-level surface.
    auto after = hl::windows();
    std::string png = (gallery_dir() / (name + ".png")).string();
    bool written = false;
    for (auto wid : after)
        if (std::find(before.begin(), before.end(), wid) == before.end()) written = hl::write_png(wid, png);
    if (!written) bad << "no snapshot written\n";
    DestroyWindow(h);
    if (host) DestroyWindow(host);
    return bad.str();
}

// Opens every dialog template of the compiled set module, bound to inst, and checks each. The program's
// own control classes must be registered (or stood in for) first.
inline void check_every_template(const char* module, HINSTANCE inst, const SharedPlace& shared = {}) {
    const RcModule* m = RcFindModule(module);
    ASSERT_NE(m, nullptr) << "the resource set " << module << " is not linked into this test";
    ASSERT_TRUE(RcBindInstance(inst, module));
    register_stand_in(inst, "GalleryHost");
    int opened = 0;
    for (int i = 0; i < m->entryCount; ++i) {
        const RcEntry& e = m->entries[i];
        if (e.type != 5) continue;
        const auto* t = static_cast<const RcDialog*>(e.data);
        // File name: module, number and caption ("korvan30_07_status_information").
        char num[16];
        std::snprintf(num, sizeof num, "%02d", e.id);
        std::string name = std::string(module) + "_" + (e.name ? e.name : num) + "_";
        for (const char* p = *t->caption ? t->caption : "untitled"; *p; ++p) {
            bool an = std::isalnum(static_cast<unsigned char>(*p)) != 0;
            if (an)
                name += *p;
            else if (name.back() != '_')
                name += '_';
        }
        while (name.back() == '_')
            name.pop_back();
        for (auto& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        SCOPED_TRACE(name + " \"" + t->caption + "\"");
        std::string problems = check_dialog(inst, e.name ? e.name : MAKEINTRESOURCE(e.id), name, *t, shared);
        EXPECT_EQ(problems, "") << name;
        ++opened;
    }
    EXPECT_GT(opened, 0);
}

} // namespace kvgallery
