// korvan30's dialog templates and menu, opened headless with procedures that do nothing or only record:
// every template opens whole, and keyboard and mouse work on them as the program will use them.
#include "platform/testing/dialog_gallery.h"
#include "resources/korvan30_ids.h"
#include <map>

namespace {
using namespace kvgallery;
using kv::scripted::Script;
using kv::scripted::User;
namespace disp = kv::display;

class Korvan30Templates : public GalleryTest {};

HINSTANCE korvan30_instance() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x6A01));
}

// The status dialog shows either OK or Cancel, never both, in the same place.
bool shared_place(const RcDialog& d, const RcControl& a, const RcControl& b) {
    std::string cap = d.caption;
    auto is = [&](int x, int y) { return (a.id == x && b.id == y) || (a.id == y && b.id == x); };
    return cap == "Status Information" && is(IDOK, IDCANCEL);
}

TEST_F(Korvan30Templates, EveryTemplateOpensWhole) {
    HINSTANCE inst = korvan30_instance();
    register_stand_in(inst, "zYzGauge");
    check_every_template("KORVAN30", inst, shared_place);
}

// Texts inside a shade keep a margin from its edges, as the first line keeps from its top: the about
// box's last line sat on the shade's bottom edge.
TEST_F(Korvan30Templates, TextsKeepClearOfTheirShadesEdges) {
    const RcModule* m = RcFindModule("KORVAN30");
    ASSERT_NE(m, nullptr);
    int checked = 0;
    for (int i = 0; i < m->entryCount; ++i) {
        const RcEntry& e = m->entries[i];
        if (e.type != 5) continue;
        const auto* t = static_cast<const RcDialog*>(e.data);
        for (int s = 0; s < t->controlCount; ++s) {
            const RcControl& shade = t->controls[s];
            if (std::string(shade.className) != "BorShade" || shade.cy < 20) continue;
            for (int c = 0; c < t->controlCount; ++c) {
                const RcControl& x = t->controls[c];
                if (std::string(x.className) != "STATIC" || x.cy == 0) continue;
                bool inside = x.x >= shade.x && x.x + x.cx <= shade.x + shade.cx && x.y >= shade.y &&
                              x.y < shade.y + shade.cy;
                if (!inside) continue;
                ++checked;
                EXPECT_GE(shade.y + shade.cy - (x.y + x.cy), 4)
                    << "template " << e.id << " \"" << t->caption << "\", control " << x.id;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

struct Seen {
    std::vector<int> commands;
    std::map<int, UINT> checked;
    std::map<int, std::string> texts;
} g_seen;

// Ends on OK and Cancel and keeps what the controls hold then.
BOOL RECORDINGDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        if (GetDlgItem(h, ID_ALG_SROTOR) && !GetDlgItem(h, ID_OPT_DNW))
            CheckRadioButton(h, ID_ALG_DES1, ID_ALG_SROTOR, ID_ALG_SROTOR);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int id = static_cast<int>(LOWORD(wp));
    g_seen.commands.push_back(id);
    if (id == IDOK || id == IDCANCEL) {
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            int cid = GetDlgCtrlID(c);
            if (cid <= 0) continue;
            char b[128];
            GetWindowText(c, b, sizeof b);
            g_seen.texts[cid] = b;
            g_seen.checked[cid] = IsDlgButtonChecked(h, cid);
        }
        EndDialog(h, id);
    }
    return TRUE;
}

HINSTANCE korvan30() {
    HINSTANCE inst = korvan30_instance();
    RcBindInstance(inst, "KORVAN30");
    return inst;
}

std::string focus_of(HWND dlg) {
    HWND f = GetFocus();
    if (!f || !IsChild(dlg, f)) return "none";
    return std::to_string(GetDlgCtrlID(f));
}

TEST_F(Korvan30Templates, SetupDialogByKeyboard) {
    HINSTANCE inst = korvan30();
    g_seen = Seen{};
    std::vector<std::string> focus;
    auto note = [&](HWND h) { focus.push_back(focus_of(h)); };
    Script s;
    s.when("Setup").call(note); // WM_INITDIALOG: the first tab stop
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
    User user(s);
    int r = DialogBox(inst, MAKEINTRESOURCE(DLG_SETUP), nullptr, RECORDINGDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(focus,
              (std::vector<std::string>{std::to_string(ID_OPT_DNW), std::to_string(ID_EXTENSION),
                                        std::to_string(ID_OPT_HVE), std::to_string(ID_PROMPT_OVERWRITE),
                                        std::to_string(ID_ALG_DES2), std::to_string(IDOK)}));
    EXPECT_EQ(g_seen.texts[ID_EXTENSION], "KV3");
    EXPECT_EQ(g_seen.checked[ID_OPT_HVE], 1u);
    EXPECT_EQ(g_seen.checked[ID_PROMPT_OVERWRITE], 1u);
    EXPECT_EQ(g_seen.checked[ID_PROMPT_WIPE], 0u);
    EXPECT_EQ(g_seen.checked[ID_ALG_DES2], 1u);
    EXPECT_EQ(g_seen.checked[ID_ALG_DES1], 0u);
}

TEST_F(Korvan30Templates, PasswordDialogKeysAndMnemonics) {
    HINSTANCE inst = korvan30();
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
        s.when("Encryption Password");
        c.keys(s);
        User user(s);
        int r = DialogBox(inst, MAKEINTRESOURCE(DLG_ENCRYPT_PASSWORD), nullptr, RECORDINGDLGPROC);
        ASSERT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(r, c.result);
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
TEST_F(Korvan30Templates, DecryptListDialogAsOpened) {
    HINSTANCE inst = korvan30();
    HWND h = CreateDialog(inst, MAKEINTRESOURCE(DLG_DECRYPT_FILES), nullptr, GALLERYDLGPROC);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    for (int id : {ID_MOVE_ALL_BACK, ID_MOVE_MARKED, ID_MOVE_MARKED_BACK})
        EnableWindow(GetDlgItem(h, id), FALSE);
    HFONT oem = (HFONT)GetStockObject(OEM_FIXED_FONT);
    for (int id : {ID_UPPER_LIST, ID_LOWER_DECRYPT})
        SendDlgItemMessage(h, id, WM_SETFONT, (WPARAM)oem, TRUE);
    SetDlgItemText(h, ID_NAME_FIELD, "C:\\ARCHIVE\\BRIEFE.KV3");
    const char* names[] = {"BRIEFE\\MAI.TXT", "BRIEFE\\JUNI.TXT", "DATEN\\KUNDEN.DBF", "README.TXT"};
    char line[160];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "%-35s %8lu %04X %5.5s   \t%s", names[i], 1234ul * (i + 1) * 97,
                      0x1A2B + i * 0x111, "-DES-", names[i]);
        SendDlgItemMessage(h, ID_UPPER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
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
    int hw = text_width(heading, "Bytes   CRC  Method");
    // Drawn 2 px into the list; the heading must start over the size field and end by the method.
    EXPECT_GE(hr.left, lr.left + 2 + head.cx) << "the heading starts left of the size column";
    EXPECT_LE(hr.left + hw, lr.left + 2 + size_col.cx + 8) << "the heading runs past the method column";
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
            for (int y = cr.top - wr.top + 3; y < cr.bottom - wr.top - 3; ++y)
                for (int x = cr.left - wr.left + 3; x < cr.right - wr.left - 3; ++x, ++all)
                    black += (sf.pixels[static_cast<std::size_t>(y) * sf.stride + x] & 0xFFFFFF) == 0;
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
LRESULT MAINSTANDINPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        g_menu_commands.push_back(static_cast<int>(LOWORD(wp)));
        if (LOWORD(wp) == CM_EXIT) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Korvan30Templates, MainWindowMenuByKeyboard) {
    HINSTANCE inst = korvan30();
    WNDCLASS wc{};
    wc.lpfnWndProc = MAINSTANDINPROC;
    wc.hInstance = inst;
    wc.lpszClassName = "GalleryMain";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClass(&wc));
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND main = CreateWindow("GalleryMain", "Korvan for Windows", style, 20, 20, 400, 300, nullptr,
                             LoadMenu(inst, "KORVAN30"), inst, nullptr);
    ASSERT_NE(main, nullptr);
    HWND panel = CreateDialog(inst, MAKEINTRESOURCE(DLG_MAIN_PANEL), main, GALLERYDLGPROC);
    ASSERT_NE(panel, nullptr);
    RECT pr;
    GetWindowRect(panel, &pr);
    RECT want{0, 0, pr.right - pr.left, pr.bottom - pr.top};
    AdjustWindowRect(&want, style, TRUE);
    MoveWindow(main, 20, 20, want.right - want.left, want.bottom - want.top, TRUE);
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    g_menu_commands.clear();
    auto snap = [](const std::string& file) {
        return [file](HWND) {
            // The main window and any pop-up over it, each in its own file.
            int n = 0;
            for (auto id : hl::windows()) {
                hl::WindowInfo info;
                if (!hl::window_info(id, info) || !info.shown) continue;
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
        if (TranslateAccelerator(main, acc, &m)) continue;
        if (IsDialogMessage(panel, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(g_menu_commands, (std::vector<int>{CM_DECRYPT, CM_EXIT}));
    DestroyWindow(main);
}
// Every hint the programs put into a hint line fits it on one line.
TEST_F(Korvan30Templates, HintsFitTheirHintLine) {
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
        if (RcFindDialog(inst, MAKEINTRESOURCE(c.dialog))->style & WS_CHILD)
            host = CreateWindow("GalleryHost", "", WS_OVERLAPPED | WS_CAPTION, 0, 0, 800, 600, nullptr,
                                nullptr, inst, nullptr);
        HWND h = CreateDialog(inst, MAKEINTRESOURCE(c.dialog), host, GALLERYDLGPROC);
        ASSERT_NE(h, nullptr);
        HWND line = GetDlgItem(h, ID_HINT_LINE);
        ASSERT_NE(line, nullptr);
        RECT r;
        GetClientRect(line, &r);
        for (int id : c.strings) {
            char text[256];
            ASSERT_GT(LoadString(inst, static_cast<UINT>(id), text, sizeof text), 0) << id;
            EXPECT_LE(text_width(line, text), r.right)
                << "dialog " << c.dialog << ", hint " << id << " \"" << text << "\" is cut";
        }
        DestroyWindow(h);
        if (host) DestroyWindow(host);
    }
}
// The Select Files buttons show the program's small pictures beside their captions, greyed when disabled.
TEST_F(Korvan30Templates, PushButtonsShowTheProgramsPictures) {
    HINSTANCE inst = korvan30();
    HWND h = CreateDialog(inst, MAKEINTRESOURCE(DLG_SELECT_FILES), nullptr, GALLERYDLGPROC);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    EnableWindow(GetDlgItem(h, ID_UPDATE), FALSE);
    UpdateWindow(h);
    pump();
    for (int id : {ID_START_DIR, ID_SELECT_ALL, ID_RECURSIVE, ID_MASK_BUTTON, ID_REJECT, ID_REJECT_ALL})
        EXPECT_GT(coloured_pixels(h, id), 10) << "button " << id << " shows no picture";
    EXPECT_EQ(coloured_pixels(h, ID_UPDATE), 0) << "the disabled button's picture is not greyed";
    DestroyWindow(h);
}

} // namespace
