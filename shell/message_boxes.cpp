// The three message boxes. Each shows the text its caller put into the message buffer and ends only
// through its own buttons; Escape and every other command are ignored.
#include "shell/message_boxes.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "win/user.h"

static HINSTANCE box_instance;

enum { IDC_INFO_TEXT = 256, IDC_WARNING_TEXT = 255, IDC_QUESTION_TEXT = 275 };
enum { ID_YES = 6, ID_NO = 7, ID_ALL = 224 };

BOOL INFODLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: SetDlgItemText(dlg, IDC_INFO_TEXT, g_message); return TRUE;
    case WM_COMMAND:
        if (GET_WM_COMMAND_ID(wp, lp) == IDOK) EndDialog(dlg, 0);
        return TRUE;
    }
    return FALSE;
}

BOOL WARNINGDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: SetDlgItemText(dlg, IDC_WARNING_TEXT, g_message); return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_YES: EndDialog(dlg, 1); break;
        case ID_NO: EndDialog(dlg, 0); break;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL QUESTIONDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: SetDlgItemText(dlg, IDC_QUESTION_TEXT, g_message); return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_YES: EndDialog(dlg, 0); break;
        case ID_NO: EndDialog(dlg, 1); break;
        case ID_ALL: EndDialog(dlg, 2); break;
        }
        return TRUE;
    }
    return FALSE;
}

int information_box() {
    return DialogBox(box_instance, MAKEINTRESOURCE(5), GetActiveWindow(), INFODLGPROC);
}
int warning_box() {
    return DialogBox(box_instance, MAKEINTRESOURCE(4), GetActiveWindow(), WARNINGDLGPROC);
}
int question_box() {
    return DialogBox(box_instance, MAKEINTRESOURCE(11), GetActiveWindow(), QUESTIONDLGPROC);
}

static void info_hook() {
    information_box();
}
static int warning_hook() {
    return warning_box() == 1 ? 1 : 0;
}
static int question_hook() {
    int r = question_box();
    return r == 0 || r == 2 ? r : 1;
}

void install_box_presenter(HINSTANCE instance) {
    box_instance = instance;
    g_presenter.information = info_hook;
    g_presenter.warning = warning_hook;
    g_presenter.question = question_hook;
}
