// The lock screen: a dialog that only the DES I default password closes, with the pointer kept inside
// it and the system keys and commands thrown away while it is up.
#include "shell/lock_screen.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "store/passwords_store.h"
#include "win/input_grab.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstring>

namespace {

const UINT TXT_WRONG_PASSWORD = 23;
const int PASSWORD_CHARS = 8;
// Posted at opening: the grab needs the dialog shown on the display.
const UINT LOCK_GRAB = WM_USER + 60;

// After a wrong try no password is taken for a while that doubles with every wrong try of this lock.
const UINT LOCK_DELAY_TIMER = 1;
const UINT FIRST_DELAY_MS = 1000;
const UINT LONGEST_DELAY_MS = 16000;
// Shown at locking when the lock has no password to wait for.
const char* const NO_DEFAULT_TEXT = "No default DES password is set: Enter unlocks";

// The hook's own handle: CallNextHookEx reaches the hooks installed before it through it.
HHOOK g_lock_hook = nullptr;
// Wrong tries since the lock was opened, and whether the field is resting after one.
int g_wrong_tries = 0;
bool g_resting = false;

// The field keeps the focus and its text; OK (and Enter) count again when the rest is over.
void rest(HWND dlg, bool resting) {
    g_resting = resting;
    EnableWindow(GetDlgItem(dlg, IDOK), resting ? FALSE : TRUE);
    SetFocus(GetDlgItem(dlg, ID_PASSWORD));
}

void on_init(HWND dlg) {
    RECT r;
    GetClientRect(dlg, &r);
    POINT tl = {r.left, r.top}, br = {r.right, r.bottom};
    ClientToScreen(dlg, &tl);
    ClientToScreen(dlg, &br);
    RECT screen = {tl.x, tl.y, br.x, br.y};
    ClipCursor(&screen);
    SetCursorPos((tl.x + br.x) / 2, (tl.y + br.y) / 2);
    SetFocus(GetDlgItem(dlg, ID_PASSWORD));
    g_wrong_tries = 0;
    g_resting = false;
    if (!g_defaults.current.des1[0]) SetDlgItemText(dlg, ID_STATUS_TEXT, NO_DEFAULT_TEXT);
    PostMessage(dlg, LOCK_GRAB, 0, 0);
}

void on_ok(HWND dlg) {
    if (g_resting) return;
    char typed[PASSWORD_CHARS + 1] = "";
    GetDlgItemText(dlg, ID_PASSWORD, typed, sizeof typed);
    bool right = std::strcmp(typed, g_defaults.current.des1) == 0;
    std::memset(typed, 0, sizeof typed);
    if (!right) {
        char text[128];
        if (load_string(TXT_WRONG_PASSWORD, text, sizeof text) <= 0)
            show_error(MSG_NO_STRING, " !");
        else
            SetDlgItemText(dlg, ID_STATUS_TEXT, text);
        SetFocus(GetDlgItem(dlg, ID_PASSWORD));
        // Guessing is slowed down: nothing can be tried until the rest is over.
        UINT delay = FIRST_DELAY_MS << (g_wrong_tries < 4 ? g_wrong_tries : 4);
        if (delay > LONGEST_DELAY_MS) delay = LONGEST_DELAY_MS;
        g_wrong_tries++;
        rest(dlg, true);
        SetTimer(dlg, LOCK_DELAY_TIMER, delay, nullptr);
        return;
    }
    ClipCursor(nullptr);
    GrabInput(dlg, FALSE);
    EndDialog(dlg, 0);
}

} // namespace

LRESULT lock_hook(int code, WPARAM wp, LPARAM lp) {
    if (code < 0) return CallNextHookEx(g_lock_hook, code, wp, lp);
    MSG* m = (MSG*)lp;
    if (m && (m->message == WM_SYSKEYDOWN || m->message == WM_SYSKEYUP || m->message == WM_SYSCOMMAND)) {
        m->message = WM_NULL;
        return 0;
    }
    CallNextHookEx(g_lock_hook, code, wp, lp);
    return 0;
}

BOOL LOCKSCREENDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: on_init(dlg); return FALSE; // the focus is set
    case LOCK_GRAB: GrabInput(dlg, TRUE); return TRUE;
    case WM_TIMER:
        if (wp == LOCK_DELAY_TIMER) {
            KillTimer(dlg, LOCK_DELAY_TIMER);
            rest(dlg, false);
        }
        return TRUE;
    case WM_COMMAND:
        // Only OK (and Enter) counts: Escape and the system menu's Close do not end the lock.
        if (GET_WM_COMMAND_ID(wp, lp) == IDOK) on_ok(dlg);
        return TRUE;
    }
    return FALSE;
}

int lock_screen(HINSTANCE instance, HWND owner) {
    g_lock_hook = SetWindowsHookEx(WH_GETMESSAGE, lock_hook, instance, nullptr);
    DialogBox(instance, MAKEINTRESOURCE(DLG_LOCK_SCREEN), owner, LOCKSCREENDLGPROC);
    if (!UnhookWindowsHookEx(g_lock_hook))
        MessageBox(nullptr, "Could not Unhook Message Filter", "Combination Lock", MB_OK);
    g_lock_hook = nullptr;
    return 0;
}
