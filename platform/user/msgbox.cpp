// MessageBox: a real dialog in the Win 3.x look, with the icon and buttons its flags ask for.
#include "gdi/dc.h"
#include "user/dialog_internal.h"
#include "user/user_internal.h"
#include <algorithm>

namespace kv::user {

namespace {
// Builds a dialog template in memory from the message box flags, runs it modally and returns the
// id of the button that closed it. MessageBox measures the text in pixels, converts the layout to
// dialog units, places icon, text and a centred button row, and hands the template to run_modal.
// MSGBOXPROC turns button commands into EndDialog calls, so a button's id serves as the result as
// well as the index of its label.
BOOL MSGBOXPROC(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && HIWORD(0) == 0) {
        int id = static_cast<int>(LOWORD(wp));
        if (id == IDCANCEL) {
            // Escape only counts where the box has a Cancel (or a single OK) button.
            if (!GetDlgItem(h, IDCANCEL)) {
                // Of the button sets without a Cancel, only the lone OK passes this test, so
                // Escape answers IDOK there. Yes/No and Abort/Retry/Ignore swallow the key and
                // stay open.
                if (GetDlgItem(h, IDOK) && !GetDlgItem(h, IDNO) && !GetDlgItem(h, IDRETRY))
                    EndDialog(h, IDOK);
                return TRUE;
            }
        }
        if (id >= IDOK && id <= IDNO) EndDialog(h, id);
        return TRUE;
    }
    return FALSE;
}
} // namespace
} // namespace kv::user

using namespace kv::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    ensure_init();
    std::vector<int> ids;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    default: ids = {IDOK}; break;
    }
    static const char* names[] = {"", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&Yes", "&No"};
    // The default-button bits become a zero-based index. An index past the set falls back to the
    // first button: a third-button default on OK/Cancel gives 2, then 0.
    int def = static_cast<int>((type & MB_DEFMASK) >> 8);
    if (def >= static_cast<int>(ids.size())) def = 0;
    const char* icon = nullptr;
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: icon = "#32513"; break;
    case MB_ICONQUESTION: icon = "#32514"; break;
    case MB_ICONEXCLAMATION: icon = "#32515"; break;
    case MB_ICONASTERISK: icon = "#32516"; break;
    default: break;
    }
    SIZE bu = kv::gdi::dialog_base_units();
    int bx = bu.cx, by = bu.cy;
    // Text size in dialog units, wrapped at about 60 % of the screen.
    std::string t = text ? text : "";
    int maxw = kv::display::backend().screen_width() * 3 / 5;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    RECT tr{0, 0, maxw, 0};
    DrawText(dc, t.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    DeleteDC(dc);
    // Pixels to dialog units, 4 per base width and 8 per base height, rounded up so the text is
    // not cut short: with bx 8, 101 pixels give 51, plus 2 spare units.
    int tw = (tr.right * 4 + bx - 1) / bx + 2, th = (tr.bottom * 8 + by - 1) / by;
    int iconw = icon ? 32 * 4 / bx + 8 : 0;
    int btnw = 40, btng = 8;
    int btns = static_cast<int>(ids.size()) * btnw + (static_cast<int>(ids.size()) - 1) * btng;
    int cx = std::max(btns + 16, iconw + tw + 16);
    int texth = std::max(th, icon ? 32 * 8 / by : 0);
    int cy = 8 + texth + 8 + 14 + 6;
    DialogTemplateT tpl;
    tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    tpl.cx = cx;
    tpl.cy = cy;
    auto& b = kv::display::backend();
    // Centred in pixels, then converted back: with a 640 pixel screen, bx 8 and cx 152, the box is
    // 304 pixels wide, starts at 168 and so gets x = 84.
    tpl.x = ((b.screen_width() - cx * bx / 4) / 2) * 4 / bx;
    tpl.y = ((b.screen_height() - cy * by / 8) / 2) * 8 / by;
    tpl.caption = caption ? caption : "Error";
    if (icon) {
        DialogItemT ic{"STATIC", icon, -1, WS_CHILD | WS_VISIBLE | SS_ICON, 8, 8, 16, 16};
        tpl.items.push_back(ic);
    }
    DialogItemT st{
        "STATIC", t, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 8 + iconw, 8 + (texth - th) / 2,
        tw,       th};
    tpl.items.push_back(st);
    int x = (cx - btns) / 2;
    for (size_t i = 0; i < ids.size(); ++i) {
        DWORD s = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                  (static_cast<int>(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (i == 0) s |= WS_GROUP;
        tpl.items.push_back(DialogItemT{"BUTTON", names[ids[i]], ids[i], s, x, 8 + texth + 8, btnw, 14});
        x += btnw + btng;
    }
    // The default button takes the focus: move it to the front of the tab order's start.
    if (def > 0) {
        // The buttons are the last items in the template. Their x is already fixed, so rotating
        // changes the tab order but not the layout: Yes, No, Cancel with def 1 becomes No, Cancel,
        // Yes.
        size_t first = tpl.items.size() - ids.size();
        std::rotate(tpl.items.begin() + static_cast<long>(first),
                    tpl.items.begin() + static_cast<long>(first + def), tpl.items.end());
    }
    bool sysmodal = (type & (MB_SYSTEMMODAL | MB_TASKMODAL)) != 0 || !owner;
    int r = run_modal(nullptr, tpl, owner, MSGBOXPROC, 0, sysmodal);
    return r < 0 ? 0 : r;
}
