// Dialogs from templates, modal loops, the dialog manager (Tab, arrows, Enter, Escape, mnemonics,
// default push button), the dialog item calls.
#include "gdi/dc.h"
#include "user/dialog_internal.h"
#include "user/user_internal.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kv::user {

// A window counts as a dialog once a dialog record hangs on it; its class name and style play no
// part.
bool is_dialog(Window* w) {
    return w && w->dlg != nullptr;
}

HFONT dialog_font(Window* dlg) {
    return dlg && dlg->dlg ? dlg->dlg->font : nullptr;
}

// Reads a dialog slot and optionally replaces it, returning the value from before the call in both
// cases. The caller must pass a window that has a dialog record, because d is used without a
// check. An offset outside the three slots gives 0 and changes nothing.
LONG_PTR dialog_long(Window* w, int offset, bool set, LONG_PTR value) {
    DialogData* d = w->dlg.get();
    LONG_PTR* slot = nullptr;
    // Taken before the switch so that setting DWL_DLGPROC still returns the previous procedure.
    LONG_PTR procv = reinterpret_cast<LONG_PTR>(d->proc);
    switch (offset) {
    case DWL_MSGRESULT: slot = &d->msgresult; break;
    case DWL_USER: slot = &d->user; break;
    case DWL_DLGPROC:
        if (set) d->proc = reinterpret_cast<DLGPROC>(value);
        return procv;
    default: return 0;
    }
    LONG_PTR old = *slot;
    if (set) *slot = value;
    return old;
}

// Climbs from w itself to the nearest window with a dialog record. The climb stops at a window
// without WS_CHILD, so a popup's owner is never mistaken for its dialog.
HWND dialog_of(Window* w) {
    while (w) {
        if (w->dlg) return w->h;
        if (!(w->style & WS_CHILD)) return nullptr;
        w = win(w->parent);
    }
    return nullptr;
}

// Asks a control which keys it wants and what kind it is. A message pointer lets the control
// answer for that one message; null asks the general question.
static LRESULT dlgcode(HWND h, MSG* m) {
    return SendMessage(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(m));
}

static HWND find_defbutton(Window* dlg) {
    for (HWND k : dlg->children)
        if (Window* c = win(k); c && (dlgcode(k, nullptr) & DLGC_DEFPUSHBUTTON)) return k;
    return nullptr;
}

// The visual default push button follows the focus: a focused push button is the default; otherwise
// the dialog's default id is.
void check_default_button(Window* dlg, HWND newfocus) {
    if (!dlg || !dlg->dlg) return;
    Window* f = win(newfocus);
    HWND want = nullptr;
    // Only a direct child can take the default look by having the focus. When an owner-drawn
    // button has the focus, the default look goes to the button with the dialog's default id
    // instead.
    if (f && f->parent == dlg->h && is_push_button(f) && button_kind(f->style) != BS_OWNERDRAW)
        want = newfocus;
    else {
        int id = dlg->dlg->defid;
        for (HWND k : dlg->children)
            if (Window* c = win(k); c && c->id == id && is_push_button(c)) {
                want = k;
                break;
            }
    }
    HWND cur = find_defbutton(dlg);
    // Nothing is sent when the right button already has the look, so focus moves between, say, two
    // edit fields cause no restyling or repainting.
    if (cur == want) return;
    if (cur) SendMessage(cur, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (want) SendMessage(want, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void dlg_control_focus_changed(Window* dlgw, HWND newfocus) {
    if (!dlgw || !dlgw->dlg) return;
    // A null newfocus leaves focus_save alone, so the dialog still knows which control to return
    // to after the focus has gone elsewhere.
    if (newfocus && IsChild(dlgw->h, newfocus)) dlgw->dlg->focus_save = newfocus;
    check_default_button(dlgw, newfocus);
}

// Focus into a control the dialog-manager way: an edit field gets its whole text selected.
static void dlg_set_focus(HWND ctl) {
    if (!ctl) return;
    // The range 0 to -1 covers the whole text, so the first key typed after tabbing in replaces
    // it.
    if (dlgcode(ctl, nullptr) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, -1);
    SetFocus(ctl);
}

// Looks only at the control's own style bits: visible, enabled and marked WS_TABSTOP. A null
// pointer is accepted, so callers can pass the result of win() directly.
static bool tab_candidate(Window* c) {
    return c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && (c->style & WS_TABSTOP);
}

// The order of the children list is the tab order, so the first match is where the focus starts.
static HWND first_tabstop(Window* dlg) {
    for (HWND k : dlg->children)
        if (tab_candidate(win(k))) return k;
    return nullptr;
}

LRESULT dialog_class_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefDlgProc(h, msg, wp, lp);
}

static bool is_borland_dialog(Window* w) {
    return w->cls && w->cls->upper == "BORDLG";
}

// Handles what the dialog procedure declined. It relies on w->dlg being set, which DefDlgProc
// checks before calling.
static LRESULT default_dialog(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = w->h;
    DialogData* d = w->dlg.get();
    switch (msg) {
    case WM_ERASEBKGND: {
        // The dialog asks itself for its background through WM_CTLCOLOR, so the dialog procedure
        // can supply a brush. The low word of lParam carries the dialog's slot and the high word
        // the type, which is how the WM_CTLCOLOR case below reads it. With no brush from there,
        // the class brush is used.
        HDC dc = reinterpret_cast<HDC>(wp);
        HBRUSH b =
            reinterpret_cast<HBRUSH>(SendMessage(h, WM_CTLCOLOR, wp, MAKELPARAM(slot_of(h), CTLCOLOR_DLG)));
        if (!b) b = class_brush(w);
        RECT r;
        GetClientRect(h, &r);
        if (b) FillRect(dc, &r, b);
        return 1;
    }
    case WM_CTLCOLOR: {
        int type = HIWORD(lp);
        HDC dc = reinterpret_cast<HDC>(wp);
        if (is_borland_dialog(w) &&
            (type == CTLCOLOR_STATIC || type == CTLCOLOR_BTN || type == CTLCOLOR_DLG)) {
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Escape that reached the dialog itself (no control has the focus and the loop that read it
        // was no dialog manager's, as a job's message pump is) still means Cancel.
        if (wp == VK_ESCAPE && !(lp & (LPARAM(1) << 29))) {
            dlg_escape(h);
            return 0;
        }
        // Alt+Escape comes here as well: bit 29 of lParam is set while Alt is down, and the test
        // above lets only a plain Escape cancel.
        return DefWindowProc(h, msg, wp, lp);
    case WM_CLOSE: {
        // Closing is turned into a Cancel command and destroys nothing here; the dialog procedure
        // decides what Cancel means. The command is posted even when the dialog has no Cancel
        // button, while a disabled one refuses the close with a beep.
        HWND cancel = GetDlgItem(h, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessage(h, WM_COMMAND, IDCANCEL, MAKELPARAM(slot_of(cancel), BN_CLICKED));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(h, f)) d->focus_save = f;
        } else {
            // As on WM_SETFOCUS: a control disabled or hidden while the dialog was inactive is skipped.
            HWND f = d->focus_save && IsWindow(d->focus_save) && IsChild(h, d->focus_save) &&
                             IsWindowEnabled(d->focus_save) &&
                             (GetWindowLong(d->focus_save, GWL_STYLE) & WS_VISIBLE)
                         ? d->focus_save
                         : first_tabstop(w);
            // Plain SetFocus keeps the selection an edit field had before the dialog went
            // inactive, whereas dlg_set_focus would select the whole text. With no usable control
            // the dialog takes the focus itself.
            if (f)
                SetFocus(f);
            else
                SetFocus(h);
        }
        return 0;
    case WM_SETFOCUS: {
        // The control that last had the focus gets it back, unless it has been disabled or hidden since.
        HWND f = d->focus_save && IsWindow(d->focus_save) && IsChild(h, d->focus_save) &&
                         IsWindowEnabled(d->focus_save) &&
                         (GetWindowLong(d->focus_save, GWL_STYLE) & WS_VISIBLE)
                     ? d->focus_save
                     : first_tabstop(w);
        if (f) dlg_set_focus(f);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND to;
        // A nonzero low word of lParam means wParam is the handle of the control to focus.
        // Otherwise wParam is a direction, nonzero for the previous tab stop.
        if (LOWORD(lp))
            to = reinterpret_cast<HWND>(wp);
        else
            to = GetNextDlgTabItem(h, GetFocus(), wp != 0);
        if (to) dlg_set_focus(to);
        return 0;
    }
    // The id goes in the low word and the DC_HASDEFID mark in the high word; IsDialogMessage takes
    // them apart when it handles Return.
    case DM_GETDEFID: return MAKELONG(d->defid, DC_HASDEFID);
    case DM_SETDEFID:
        d->defid = static_cast<int>(wp);
        d->has_defid = true;
        // The default look is worked out again at once, because the new id may move it to another
        // button while the focus stays put.
        check_default_button(w, GetFocus());
        return TRUE;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETFONT: d->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_NCDESTROY:
        if (d->own_font && d->font) DeleteObject(d->font);
        d->font = nullptr;
        return DefWindowProc(h, msg, wp, lp);
    case WM_SHOWWINDOW: return DefWindowProc(h, msg, wp, lp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace kv::user

using namespace kv::user;

// Gives the dialog procedure the first chance at each message and falls back to default_dialog
// when it returns FALSE. A window without a dialog record yet, as during its own creation, gets
// plain DefWindowProc treatment.
LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = win(h);
    if (!w) return 0;
    if (!w->dlg) return DefWindowProc(h, msg, wp, lp);
    DialogData* d = w->dlg.get();
    if (d->proc) {
        // Cleared before each call so that a result stored for an earlier message is not returned
        // for this one.
        d->msgresult = 0;
        BOOL r = d->proc(h, msg, wp, lp);
        // The dialog procedure may have destroyed the window, so w and d are looked up again; the
        // old pointers must not be used after the call.
        w = win(h);
        if (!w || !w->dlg) return r;
        d = w->dlg.get();
        if (r) {
            // For these messages the procedure's return value is itself the answer, such as a
            // brush or a comparison result. For the rest TRUE only means handled, and the answer
            // is what was stored in DWL_MSGRESULT. WM_SETCURSOR with nothing stored returns TRUE,
            // which stops further cursor processing.
            switch (msg) {
            case WM_CTLCOLOR:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_QUERYDRAGICON:
            case WM_INITDIALOG: return r;
            default: return d->msgresult ? d->msgresult : (msg == WM_SETCURSOR ? TRUE : d->msgresult);
            }
        }
        // FALSE from WM_INITDIALOG is an answer too: create_dialog_from reads it as a request to
        // leave the focus alone.
        if (msg == WM_INITDIALOG) return r;
    }
    return default_dialog(w, msg, wp, lp);
}

namespace kv::user {

// Posts the command, so the caller returns before the dialog reacts. A dialog without a Cancel
// button still gets IDCANCEL; a disabled button swallows the key silently.
void dlg_escape(HWND dlg) {
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    if (!cancel || IsWindowEnabled(cancel))
        PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(slot_of(cancel), BN_CLICKED));
}

HWND create_dialog_from(HINSTANCE inst, const DialogTemplateT& t, HWND owner, DLGPROC proc, LPARAM init,
                        bool modal) {
    ensure_init();
    // Font and base units.
    HFONT font = nullptr;
    bool own = false;
    // The system base units serve unless the template names a font that can be created; then that
    // font's own measurements replace them.
    SIZE bu = kv::gdi::dialog_base_units();
    int bx = bu.cx, by = bu.cy;
    if (!t.font.empty() && t.point_size > 0) {
        // Converts points to pixels at 96 per inch, rounding to nearest: 8 points gives (768 + 36)
        // / 72 = 11. The height is passed as a negative number, which asks for character height
        // rather than cell height.
        int px = (t.point_size * 96 + 36) / 72;
        // Dialog text is bold, as the system's own dialog font was.
        font = CreateFont(-px, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                          t.font.c_str());
        own = font != nullptr;
        if (font) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            SIZE sz;
            GetTextExtentPoint(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
            // Average letter width, rounded: 390 pixels for the 52 letters gives 390 / 26 = 15,
            // then (15 + 1) / 2 = 8. The lower limit of 1 keeps the scaling below from collapsing
            // to zero.
            bx = std::max(1, (sz.cx / 26 + 1) / 2);
            by = std::max(1, static_cast<int>(tm.tmHeight));
            // The font must be out of the DC before the DC goes, since it lives on as the dialog's
            // font.
            SelectObject(dc, old);
            DeleteDC(dc);
        }
    }
    DWORD style = t.style;
    DWORD ex = 0;
    if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
    // The wish to be visible is remembered and the style bit removed, so the window stays hidden
    // until WM_INITDIALOG has filled the controls. A modal dialog is shown whatever its template
    // says.
    bool visible = (style & WS_VISIBLE) != 0 || modal;
    style &= ~WS_VISIBLE;
    // Template units are quarters of the base width and eighths of the base height. With base
    // units 8 by 16, a size of 100 by 50 becomes 200 by 100 pixels.
    int cw = t.cx * bx / 4, ch = t.cy * by / 8;
    int x = t.x * bx / 4, y = t.y * by / 8;
    bool child = (style & WS_CHILD) != 0;
    Window* ow = win(owner);
    // A template position counts from the owner's client area, so it is shifted to screen
    // coordinates. Child dialogs are already relative to their parent, and DS_ABSALIGN asks for
    // screen coordinates as they are.
    if (!child && ow && !(style & DS_ABSALIGN)) {
        POINT o = client_origin_screen(*ow);
        x += o.x;
        y += o.y;
    }
    // Window size from the client size.
    Window probe;
    // The probe is never a real window; it only carries the style and menu that frame_of needs to
    // work out the borders.
    probe.style = style;
    probe.exstyle = ex;
    probe.rect = {0, 0, 200, 200};
    HMENU menu = nullptr;
    // A menu name such as "#12" means resource number 12; other names are looked up as text. A
    // child dialog gets no menu, because that argument of CreateWindowEx holds a child's id.
    if (!child && !t.menu.empty())
        menu = LoadMenu(inst,
                        t.menu[0] == '#' ? MAKEINTRESOURCE(std::atoi(t.menu.c_str() + 1)) : t.menu.c_str());
    probe.menu = menu;
    Frame f = frame_of(probe);
    int ww = cw + f.left + f.right, wh = ch + f.top + f.bottom;
    std::string cls = t.cls.empty() ? "#32770" : t.cls;
    WNDCLASS wc;
    // A template may name a class that is not registered; the standard dialog class then stands in
    // so that creation can go on.
    if (!GetClassInfo(inst, cls.c_str(), &wc)) cls = "#32770";
    // The dialog record must exist before the first message, so the class procedure is reached through
    // a creation hook: create hidden with the standard procedure, then attach.
    HWND h = CreateWindowEx(ex, cls.c_str(), t.caption.c_str(), style, x, y, ww, wh, owner,
                            child ? nullptr : menu, inst, nullptr);
    Window* w = win(h);
    if (!w) {
        // No dialog record owns the font yet, so it has to be released here.
        if (own) DeleteObject(font);
        return nullptr;
    }
    if (!w->dlg) w->dlg = std::make_unique<DialogData>();
    DialogData* d = w->dlg.get();
    d->proc = proc;
    d->font = font;
    d->own_font = own;
    d->bx = bx;
    d->by = by;
    d->modal = modal;
    for (const auto& it : t.items) {
        DWORD cs = (it.style | WS_CHILD);
        std::string ccls = it.cls;
        std::string text = it.text;
        HWND c = CreateWindowEx(0, ccls.c_str(), text.c_str(), cs, it.x * bx / 4, it.y * by / 8,
                                it.cx * bx / 4, it.cy * by / 8, h,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(it.id)), inst, nullptr);
        // Creating a control runs window procedures, and one of them may have destroyed the
        // dialog. After that w and d are dangling, so the function must leave without touching
        // them.
        if (!win(h)) return nullptr;
        if (!c) continue; // an unknown class leaves its place empty, like a missing custom control
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (Window* cw2 = win(c); cw2 && is_push_button(cw2) && button_kind(cw2->style) == BS_DEFPUSHBUTTON) {
            // If several items are default push buttons, the last one in the template supplies the
            // default id. An id set here stays in force unless DM_SETDEFID changes it.
            d->defid = cw2->id;
        }
    }
    HWND first = first_tabstop(w);
    // The procedure receives the first tab stop as wParam and the caller's init value as lParam.
    // By now all the controls exist and have their font.
    BOOL r = static_cast<BOOL>(SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init));
    w = win(h);
    if (!w) return nullptr;
    // TRUE asks for the default focus, FALSE means the procedure has set it. The tab stop is
    // searched for again because the procedure may have hidden or disabled the one passed to it.
    if (r) {
        HWND f2 = first_tabstop(w);
        if (f2) dlg_set_focus(f2);
    }
    if (visible && !(w->style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
    if ((w = win(h)) && r && visible) {
        // Showing activates the dialog, which puts the focus back where WM_INITDIALOG left it.
        if (!GetFocus() || !IsChild(h, GetFocus())) {
            if (HWND f2 = first_tabstop(w)) dlg_set_focus(f2);
        }
    }
    // w is null if showing the dialog destroyed it, which check_default_button accepts. The
    // returned handle may then be dead, so run_modal looks it up before using it.
    check_default_button(w, GetFocus());
    return h;
}

// Disables the owner, creates the dialog and pumps messages until EndDialog marks it ended.
// Returns EndDialog's result, -1 if the dialog could not be created, or 0 if the window vanished
// without EndDialog.
int run_modal(HINSTANCE inst, const DialogTemplateT& t, HWND owner, DLGPROC proc, LPARAM init,
              bool system_modal) {
    State& s = state();
    Window* ow = win(owner);
    // A child window may be given as owner; its top-level window is the one to block.
    if (ow) owner = toplevel_of(ow)->h;
    std::vector<HWND> disabled;
    // Without an owner, or when system modal, every visible and enabled top-level window is
    // blocked. Windows that were disabled already are not listed, so the cleanup does not enable
    // them by mistake. The list is complete before the dialog exists, so the dialog never disables
    // itself.
    if (system_modal || !owner) {
        for (HWND tl : s.toplevel)
            if (IsWindowEnabled(tl) && IsWindowVisible(tl)) {
                disabled.push_back(tl);
            }
    } else if (IsWindowEnabled(owner)) {
        disabled.push_back(owner);
    }
    for (HWND x : disabled)
        EnableWindow(x, FALSE);
    ++s.modal_depth;
    HWND h = create_dialog_from(inst, t, owner, proc, init, true);
    if (!h) {
        --s.modal_depth;
        for (HWND x : disabled)
            EnableWindow(x, TRUE);
        return -1;
    }
    int result = 0;
    bool quit = false;
    int quit_code = 0;
    for (;;) {
        Window* w = win(h);
        // Checked before waiting for a message, so an EndDialog call made during WM_INITDIALOG
        // ends the loop without needing any input.
        if (!w || !w->dlg || w->dlg->ended) {
            if (w && w->dlg) result = w->dlg->result;
            break;
        }
        MSG m;
        if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) && !(t.style & DS_NOIDLEMSG) && owner)
            SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, static_cast<LPARAM>(slot_of(h)));
        // WM_QUIT belongs to the outer message loop. It ends this one, and its code is kept to be
        // posted again after the cleanup.
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            quit_code = static_cast<int>(m.wParam);
            break;
        }
        // IsDialogMessage has already dispatched whatever it answers TRUE for. Only messages for
        // windows outside the dialog are dispatched here.
        if (!IsDialogMessage(h, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // The owner comes back before the dialog goes, so activation returns to it.
    for (HWND x : disabled)
        if (IsWindow(x)) EnableWindow(x, TRUE);
    if (IsWindow(h)) {
        if (Window* w = win(h); w && w->dlg) result = w->dlg->ended ? w->dlg->result : result;
        DestroyWindow(h);
    }
    --s.modal_depth;
    if (owner && IsWindow(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
    if (quit) PostQuitMessage(quit_code);
    return result;
}

} // namespace kv::user

int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init) {
    ensure_init();
    DialogTemplateT t;
    // A missing template gives -1, the same value as a failed creation.
    if (!find_dialog_template(inst, name, t)) return -1;
    return run_modal(inst, t, owner, proc, init, (t.style & DS_SYSMODAL) != 0);
}

int DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
    return DialogBoxParam(inst, name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init) {
    ensure_init();
    DialogTemplateT t;
    if (!find_dialog_template(inst, name, t)) return nullptr;
    return create_dialog_from(inst, t, owner, proc, init, false);
}

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
    return CreateDialogParam(inst, name, owner, proc, 0);
}

// Records the result and marks the dialog as ended. A modal dialog is destroyed by run_modal when
// its loop next looks at the mark, so the window is still valid when this returns and the dialog
// procedure can go on using it. A modeless one is hidden, and destroying it is left to its
// creator.
BOOL EndDialog(HWND h, int result) {
    Window* w = win(h);
    if (!w || !w->dlg) return FALSE;
    w->dlg->ended = true;
    w->dlg->result = result;
    if (w->dlg->modal) {
        // Hidden at once; the modal loop destroys it.
        for (HWND t : state().toplevel)
            if (Window* o = win(t); o && o->owner == toplevel_of(w)->h) (void)o;
    }
    if (!w->dlg->modal) ShowWindow(h, SW_HIDE);
    return TRUE;
}

BOOL MapDialogRect(HWND h, RECT* r) {
    Window* w = win(h);
    if (!r) return FALSE;
    int bx, by;
    // A dialog scales with the units of its own font, the same ones create_dialog_from used for
    // its controls; other windows use the system units.
    if (w && w->dlg) {
        bx = w->dlg->bx;
        by = w->dlg->by;
    } else {
        SIZE bu = kv::gdi::dialog_base_units();
        bx = bu.cx;
        by = bu.cy;
    }
    r->left = r->left * bx / 4;
    r->right = r->right * bx / 4;
    r->top = r->top * by / 8;
    r->bottom = r->bottom * by / 8;
    return TRUE;
}

LONG GetDialogBaseUnits() {
    SIZE bu = kv::gdi::dialog_base_units();
    return MAKELONG(bu.cx, bu.cy);
}

// ---- The dialog manager ----------------------------------------------------------------------------------

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    // Steps through the children from ctl in either direction, wrapping at the ends, to the next
    // usable tab stop.
    Window* d = win(dlg);
    if (!d || d->children.empty()) return nullptr;
    auto& kids = d->children;
    int n = static_cast<int>(kids.size());
    int at = static_cast<int>(std::find(kids.begin(), kids.end(), ctl) - kids.begin());
    // An unknown or null ctl starts so that the first step lands on an end of the list: forward
    // from n - 1 reaches 0, backward from 0 reaches n - 1.
    if (at >= n) at = previous ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        // Adding n * 2 keeps the dividend positive: with n = 4, at = 1 and k = 4 going back, (1 -
        // 4 + 8) % 4 is 1. That last step is ctl itself, so it is found again when it is the only
        // tab stop.
        int i = previous ? (at - k + n * 2) % n : (at + k) % n;
        if (tab_candidate(win(kids[i]))) return kids[i];
    }
    return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    Window* d = win(dlg);
    if (!d || d->children.empty()) return nullptr;
    auto& kids = d->children;
    int n = static_cast<int>(kids.size());
    int at = static_cast<int>(std::find(kids.begin(), kids.end(), ctl) - kids.begin());
    if (at >= n) return nullptr;
    // A group runs from the nearest control at or before ctl with WS_GROUP up to, but not
    // including, the next one that has it. Without such marks it reaches to the ends of the list.
    int first = at;
    while (first > 0 && !(win(kids[first]) && (win(kids[first])->style & WS_GROUP)))
        --first;
    int last = at + 1;
    while (last < n && !(win(kids[last]) && (win(kids[last])->style & WS_GROUP)))
        ++last;
    int len = last - first;
    for (int k = 1; k <= len; ++k) {
        // Wraps inside the group. With first = 2 and last = 5, going forward from 4 gives 2 + (2 +
        // 1) % 3 = 2, and going back from 2 gives 2 + (0 - 1 + 6) % 3 = 4.
        int i = previous ? first + ((at - first) - k + len * 2) % len : first + ((at - first) + k) % len;
        Window* c = win(kids[i]);
        if (c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return kids[i];
    }
    return ctl;
}

namespace kv::user {

static void press_control(HWND dlg, HWND c) {
    Window* cw = win(c);
    if (!cw) return;
    LRESULT code = dlgcode(c, nullptr);
    // For a push button the dialog gets the click command directly; the button itself sees no
    // mouse messages.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(cw->id), MAKELPARAM(slot_of(c), BN_CLICKED));
    } else if (code & DLGC_BUTTON) {
        // Check boxes and radio buttons: a click (they toggle or check themselves).
        SendMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessage(c, WM_LBUTTONUP, 0, 0);
    }
}

// Mnemonic ch (upper case) in the dialog: returns the control it selects.
static HWND find_mnemonic(Window* d, char ch) {
    auto& kids = d->children;
    HWND focus = GetFocus();
    int n = static_cast<int>(kids.size());
    int start = static_cast<int>(std::find(kids.begin(), kids.end(), focus) - kids.begin());
    // With the focus on no direct child, -1 makes the first index tried 0.
    if (start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        // Starts after the focused control and reaches it last, so repeating a letter shared by
        // several controls moves through them in turn.
        int i = (start + k + n) % n;
        Window* c = win(kids[i]);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        LRESULT code = dlgcode(kids[i], nullptr);
        bool is_static = (code & DLGC_STATIC) != 0;
        // In such a label an ampersand is ordinary text, not a mnemonic mark.
        if (is_static && c->cls->upper == "STATIC" && (c->style & SS_NOPREFIX)) continue;
        // Only buttons and labels have mnemonics; an ampersand typed into an edit field must not
        // create one.
        if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
        if (mnemonic_of(c->text) != ch) continue;
        if (is_static) {
            // A label selects the next control that takes the focus.
            for (int j = 1; j < n; ++j) {
                Window* nx = win(kids[(i + j) % n]);
                if (nx && (nx->style & WS_VISIBLE) && !(nx->style & WS_DISABLED) &&
                    !(dlgcode(nx->h, nullptr) & DLGC_STATIC))
                    return nx->h;
            }
            // The first matching label settles the search even when no control can take the focus
            // from it; later matches are not tried.
            return nullptr;
        }
        return kids[i];
    }
    return nullptr;
}

static bool do_mnemonic(Window* d, char ch) {
    HWND c = find_mnemonic(d, ch);
    if (!c) return false;
    LRESULT code = dlgcode(c, nullptr);
    // A button is focused and pressed in one go; another control only receives the focus.
    if (code & DLGC_BUTTON) {
        SetFocus(c);
        press_control(d->h, c);
    } else {
        dlg_set_focus(c);
    }
    return true;
}

} // namespace kv::user

BOOL IsDialogMessage(HWND dlg, MSG* m) {
    Window* d = win(dlg);
    if (!d || !m || !m->hwnd) return FALSE;
    // FALSE tells the caller to dispatch the message itself, as it is for a window outside this
    // dialog.
    if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
    // A nested dialog (a child dialog inside this one) is left to its own manager.
    HWND focus = GetFocus();
    switch (m->message) {
    case WM_KEYDOWN: {
        // The target control is asked first. If it wants the key, the case breaks out and the
        // message is dispatched to it like any other.
        LRESULT code = dlgcode(m->hwnd, m);
        switch (m->wParam) {
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
            {
                HWND next = GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0);
                if (next) dlg_set_focus(next);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
            {
                HWND next = GetNextDlgGroupItem(dlg, focus, m->wParam == VK_LEFT || m->wParam == VK_UP);
                // GetNextDlgGroupItem returns the same control when the group offers no other, and
                // then nothing happens. Moving onto a radio button also presses it, so the check
                // follows the arrows.
                if (next && next != focus) {
                    SetFocus(next);
                    if (dlgcode(next, nullptr) & DLGC_RADIOBUTTON) kv::user::press_control(dlg, next);
                }
            }
            return TRUE;
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS) break;
            int id;
            HWND ctl = nullptr;
            // A focused push button wins over the default id, so Return presses what the user is
            // on. Otherwise the dialog's default id is used, or IDOK if the dialog reports none.
            if (focus && (dlgcode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) &&
                IsChild(dlg, focus)) {
                ctl = focus;
                id = GetDlgCtrlID(focus);
            } else {
                LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                ctl = GetDlgItem(dlg, id);
            }
            if (ctl && !IsWindowEnabled(ctl)) {
                MessageBeep(0);
                return TRUE;
            }
            // Sent even when no control has this id, so a dialog without an OK button can still
            // react to Return.
            SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(slot_of(ctl), BN_CLICKED));
            return TRUE;
        }
        case VK_ESCAPE: {
            if (code & DLGC_WANTALLKEYS) break;
            HWND ctl = GetDlgItem(dlg, IDCANCEL);
            if (ctl && !IsWindowEnabled(ctl)) {
                MessageBeep(0);
                return TRUE;
            }
            SendMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(slot_of(ctl), BN_CLICKED));
            return TRUE;
        }
        default: break;
        }
        break;
    }
    case WM_SYSKEYDOWN: {
        unsigned vk = static_cast<unsigned>(m->wParam);
        bool alt = (m->lParam & (1 << 29)) != 0;
        // Virtual key codes of letters and digits equal their upper case characters, so vk can
        // serve as the mnemonic directly. When no control matches, the key is dispatched normally.
        if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
            if (kv::user::do_mnemonic(d, static_cast<char>(vk))) return TRUE;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = focus ? dlgcode(focus, m) : 0;
        unsigned ch = static_cast<unsigned>(m->wParam) & 0xFF;
        // A plain letter works as a mnemonic only while the focused control does not take
        // characters, for example on a button. Space and control characters are left out, since
        // they have their own meaning to controls.
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) && ch > ' ') {
            if (kv::user::do_mnemonic(d, kv::user::upper_ansi(std::string(1, static_cast<char>(ch)))[0]))
                return TRUE;
        }
        break;
    }
    default: break;
    }
    // Messages not used up above are dispatched here, and TRUE is returned. A caller that
    // dispatched again would deliver them twice.
    TranslateMessage(m);
    DispatchMessage(m);
    return TRUE;
}

// ---- Dialog items
// ------------------------------------------------------------------------------------------

HWND GetDlgItem(HWND dlg, int id) {
    // Searches direct children only; with duplicate ids the first in the list wins.
    Window* d = win(dlg);
    if (!d) return nullptr;
    for (HWND k : d->children)
        if (Window* c = win(k); c && c->id == id) return k;
    return nullptr;
}

int GetDlgCtrlID(HWND h) {
    Window* w = win(h);
    return w ? w->id : 0;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wp, lp) : 0;
}

BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowText(c, text) : FALSE;
}

int GetDlgItemText(HWND dlg, int id, LPSTR buffer, int size) {
    // The buffer is made an empty string first, so the caller can read it even when the control
    // does not exist.
    if (buffer && size > 0) buffer[0] = 0;
    HWND c = GetDlgItem(dlg, id);
    return c ? GetWindowText(c, buffer, size) : 0;
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // The longest text, -2147483648, needs 12 bytes with its terminator.
    char b[16];
    if (isSigned)
        std::snprintf(b, sizeof b, "%d", static_cast<int>(value));
    else
        std::snprintf(b, sizeof b, "%u", value);
    return SetDlgItemText(dlg, id, b);
}

// Parses the control's text as a 16-bit number, allowing spaces around it. Failure returns 0,
// which is also a valid value, so only ok tells the two apart; it stays FALSE until the whole text
// has been accepted.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
    char b[64];
    if (ok) *ok = FALSE;
    if (!GetDlgItem(dlg, id)) return 0;
    GetDlgItemText(dlg, id, b, sizeof b);
    const char* p = b;
    while (*p == ' ')
        ++p;
    bool neg = false;
    if (isSigned && *p == '-') {
        neg = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    unsigned long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so a long row of digits is rejected before v can overflow.
        if (v > (isSigned ? 32768ul : 65535ul)) return 0;
        ++p;
    }
    while (*p == ' ')
        ++p;
    if (*p) return 0;
    // 32768 is valid only with a minus sign: "-32768" is accepted and "32768" is refused.
    if (isSigned && !neg && v > 32767) return 0;
    if (ok) *ok = TRUE;
    // A negative value comes back in two's complement, so the caller must cast the result to int
    // to see it.
    return neg ? static_cast<UINT>(-static_cast<long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    // Goes by id, not by group: gaps in the range are skipped, and a check value outside it clears
    // all the buttons.
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dlg, id)) SendMessage(c, BM_SETCHECK, id == check ? 1 : 0, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    // A missing control reads as 0, the same as an unchecked one.
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}
