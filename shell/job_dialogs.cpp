// The EnCrypt Files, Wipe Files and DeCrypt Files list dialogs: one design, three tables. The upper
// list holds what is available, the lower one what the job takes; lines move between them unchanged.
#include "shell/job_dialogs.h"
#include "engine/job.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/settings_record.h"
#include "resources/korvan30_ids.h"
#include "selection/listbox_adapter.h"
#include "selection/selection_list.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

int (*g_file_info_dialog)(HWND owner, LPCSTR path) = nullptr;

namespace {

enum Kind { ENCRYPT, WIPE, DECRYPT };

struct JobDialog {
    int lower;            // lower list
    DWORD help;           // help topic
    int check;            // check box tied to an option, 0 for none
    std::int16_t* option; // that option
    int build_mode;       // how the lower list becomes the selection list
    bool info_on_double_click;
};

JobDialog table(Kind k) {
    switch (k) {
    case ENCRYPT: return {ID_LOWER_ENCRYPT, HELP_ENCRYPTING, 0, nullptr, SEL_LOOKUP, true};
    case WIPE: return {ID_LOWER_WIPE, HELP_WIPING, ID_OPT_RED, &g_settings.RED, SEL_LOOKUP, true};
    default: return {ID_LOWER_DECRYPT, HELP_DECRYPTING, ID_OPT_CDR, &g_settings.CDR, SEL_FROM_LINE, false};
    }
}

// Lines and bytes in the lower list, for the totals line. One dialog is open at a time.
int lower_count;
long long lower_total; // in 64 bits: files can pass 2 GiB

LRESULT item(HWND dlg, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return SendDlgItemMessage(dlg, id, msg, wp, lp);
}

void enable(HWND dlg, int id, BOOL on) {
    HWND c = GetDlgItem(dlg, id);
    // A control that is disabled loses the focus, and the dialog would be left without one (Tab, Enter,
    // Escape and the mnemonics then reach nobody): pass the focus on first.
    if (!on && c && GetFocus() == c) SendMessage(dlg, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(c, on);
}

// Line i of a list, or false when its text cannot be had.
bool line_of(HWND dlg, int list, int i, std::string& out) {
    LRESULT n = item(dlg, list, LB_GETTEXTLEN, (WPARAM)i);
    if (n < 0) return false;
    out.assign((size_t)n + 1, '\0');
    if (item(dlg, list, LB_GETTEXT, (WPARAM)i, (LPARAM)out.data()) < 0) return false;
    out.resize(std::strlen(out.c_str()));
    return true;
}

void add_line(HWND dlg, int list, const std::string& line) {
    item(dlg, list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
}

void show_totals(HWND dlg) {
    char text[64];
    std::snprintf(text, sizeof text, "%d File%c,     %lld KByte", lower_count, lower_count > 1 ? 's' : ' ',
                  lower_total / 1024);
    SetDlgItemText(dlg, ID_TOTALS_LINE, text);
}

// Taking a line down counts it.
void count_down(const std::string& line) {
    lower_total += size_from_line(line.c_str());
    lower_count++;
}

void count_up(const std::string& line) {
    lower_total -= size_from_line(line.c_str());
    lower_count--;
}

void move_all(HWND dlg, int lower) {
    int n = (int)item(dlg, ID_UPPER_LIST, LB_GETCOUNT);
    if (n <= 0) return;
    std::string line;
    for (int i = 0; i < n; i++) {
        if (!line_of(dlg, ID_UPPER_LIST, i, line)) continue;
        add_line(dlg, lower, line);
        count_down(line);
    }
    item(dlg, ID_UPPER_LIST, LB_RESETCONTENT);
    enable(dlg, ID_MOVE_ALL, FALSE);
    enable(dlg, ID_MOVE_MARKED, FALSE);
    enable(dlg, ID_MOVE_ALL_BACK, TRUE);
    show_totals(dlg);
}

void move_all_back(HWND dlg, int lower) {
    int n = (int)item(dlg, lower, LB_GETCOUNT);
    if (n <= 0) return;
    std::string line;
    for (int i = 0; i < n; i++)
        if (line_of(dlg, lower, i, line)) add_line(dlg, ID_UPPER_LIST, line);
    lower_total = 0;
    lower_count = 0;
    item(dlg, lower, LB_RESETCONTENT);
    enable(dlg, ID_MOVE_ALL, TRUE);
    enable(dlg, ID_MOVE_MARKED_BACK, FALSE);
    enable(dlg, ID_MOVE_ALL_BACK, FALSE);
    show_totals(dlg);
}

// The indices of the marked lines of a list (rising), or nullptr when the command ends (no memory:
// message 201; fewer indices than marked lines: no message). marked receives their number.
int* marked_lines(HWND dlg, int list, int& marked) {
    marked = (int)item(dlg, list, LB_GETSELCOUNT);
    if (marked <= 0) return nullptr;
    int* index = new (std::nothrow) int[(size_t)marked];
    if (!index) {
        show_error(MSG_NO_MEMORY, " !");
        return nullptr;
    }
    if ((int)item(dlg, list, LB_GETSELITEMS, (WPARAM)marked, (LPARAM)index) < marked) {
        delete[] index;
        return nullptr;
    }
    return index;
}

void delete_lines(HWND dlg, int list, const int* index, int n) {
    for (int i = n - 1; i >= 0; i--)
        item(dlg, list, LB_DELETESTRING, (WPARAM)index[i]);
}

void move_marked(HWND dlg, int lower) {
    int n = 0;
    int* index = marked_lines(dlg, ID_UPPER_LIST, n);
    if (!index) return;
    std::string line;
    for (int i = 0; i < n; i++) {
        if (!line_of(dlg, ID_UPPER_LIST, index[i], line)) continue;
        add_line(dlg, lower, line);
        count_down(line);
    }
    delete_lines(dlg, ID_UPPER_LIST, index, n);
    delete[] index;
    enable(dlg, ID_MOVE_MARKED, FALSE);
    enable(dlg, ID_MOVE_MARKED_BACK, FALSE);
    enable(dlg, ID_MOVE_ALL_BACK, TRUE);
    if (item(dlg, ID_UPPER_LIST, LB_GETCOUNT) <= 0) enable(dlg, ID_MOVE_ALL, FALSE);
    show_totals(dlg);
}

void move_marked_back(HWND dlg, int lower) {
    int n = 0;
    int* index = marked_lines(dlg, lower, n);
    if (!index) return;
    std::string line;
    for (int i = 0; i < n; i++) {
        if (!line_of(dlg, lower, index[i], line)) continue;
        add_line(dlg, ID_UPPER_LIST, line);
        count_up(line);
    }
    show_totals(dlg);
    delete_lines(dlg, lower, index, n);
    delete[] index;
    enable(dlg, ID_MOVE_MARKED, FALSE);
    enable(dlg, ID_MOVE_MARKED_BACK, FALSE);
    enable(dlg, ID_MOVE_ALL, TRUE);
    if (item(dlg, lower, LB_GETCOUNT) <= 0) enable(dlg, ID_MOVE_ALL_BACK, FALSE);
}

// A DOS (OEM) text in a static of the system font.
void set_oem_text(HWND dlg, int id, LPCSTR oem) {
    std::string ansi(std::strlen(oem) + 1, '\0');
    OemToAnsi(oem, ansi.data());
    SetDlgItemText(dlg, id, ansi.c_str());
}

// The listing's lines go into the upper list.
HWND listing_box;
void add_listing_line(const char* line) {
    SendMessage(listing_box, LB_ADDSTRING, 0, (LPARAM)line);
}

void list_archive(HWND dlg) {
    HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    JobRequest request;
    char oem[PANEL_NAME_SIZE];
    AnsiToOem(g_panel.input_name, oem);
    if (std::strlen(oem) >= JOB_PATH_SIZE) { // listed whole or not at all
        show_error(MSG_PATH_TOO_LONG, shorten_path(oem, 40));
        SetCursor(saved);
        return;
    }
    lstrcpyn(request.archive_path, oem, JOB_PATH_SIZE);
    listing_box = GetDlgItem(dlg, ID_UPPER_LIST);
    void (*before)(const char*) = g_presenter.list_line;
    g_presenter.list_line = add_listing_line;
    run_archive_job('L', request);
    g_presenter.list_line = before;
    listing_box = nullptr;
    SetCursor(saved);
}

BOOL open(HWND dlg, Kind kind, const JobDialog& d) {
    for (int id : {ID_MOVE_ALL_BACK, ID_MOVE_MARKED, ID_MOVE_MARKED_BACK})
        enable(dlg, id, FALSE);
    HGDIOBJ oem = GetStockObject(OEM_FIXED_FONT);
    item(dlg, ID_UPPER_LIST, WM_SETFONT, (WPARAM)oem, 0);
    item(dlg, d.lower, WM_SETFONT, (WPARAM)oem, 0);
    if (kind == DECRYPT) {
        SetDlgItemText(dlg, ID_NAME_FIELD, g_panel.input_name);
        CheckDlgButton(dlg, d.check, *d.option != 0);
        list_archive(dlg);
    } else {
        if (kind == WIPE) CheckDlgButton(dlg, d.check, *d.option != 0);
        ListAccess upper = dialog_list_access(dlg, ID_UPPER_LIST);
        if (!g_selection.first || fill_job_list(&upper, kind == ENCRYPT) == 0) {
            EndDialog(dlg, 1); // no selection list
            return TRUE;
        }
    }
    if (kind == ENCRYPT) {
        set_oem_text(dlg, ID_NAME_FIELD, shorten_path(g_selection.start_dir, 30));
        SetDlgItemText(dlg, ID_OUTPUT_FIELD, g_panel.output_name);
    }
    lower_count = 0;
    lower_total = 0;
    SetTimer(dlg, HELP_TIMER, HELP_POLL_MS, nullptr);
    return TRUE;
}

void ok(HWND dlg, const JobDialog& d) {
    lower_count = 0;
    lower_total = 0;
    HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ListAccess lower = dialog_list_access(dlg, d.lower);
    // An empty lower list leaves the selection list alone and the total at 0: no job follows.
    if (build_selection_list(&lower, d.build_mode) != 0)
        g_selection.total = selection_total();
    else
        g_selection.total = 0;
    SetCursor(saved);
    if (d.option) *d.option = IsDlgButtonChecked(dlg, d.check) ? 1 : 0;
    KillTimer(dlg, HELP_TIMER);
    EndDialog(dlg, 0);
}

void show_file_info(HWND dlg, int list) {
    int caret = (int)item(dlg, list, LB_GETCARETINDEX);
    std::string line;
    if (caret < 0 || !line_of(dlg, list, caret, line) || !g_file_info_dialog) return;
    g_file_info_dialog(dlg, path_from_line(line.c_str()));
    InvalidateRect(dlg, nullptr, TRUE);
}

BOOL job_dialog(Kind kind, HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    const JobDialog d = table(kind);
    switch (msg) {
    case WM_INITDIALOG: return open(dlg, kind, d);
    case WM_TIMER:
        if (wp == HELP_TIMER) poll_help_key(dlg, d.help);
        return TRUE;
    case WM_COMMAND: {
        int id = GET_WM_COMMAND_ID(wp, lp);
        int code = GET_WM_COMMAND_CMD(wp, lp);
        if (id == ID_UPPER_LIST || id == d.lower) {
            if (code == LBN_SELCHANGE) enable(dlg, id == ID_UPPER_LIST ? ID_MOVE_MARKED : ID_MOVE_MARKED_BACK, TRUE);
            if (code == LBN_DBLCLK && d.info_on_double_click) show_file_info(dlg, id);
            return TRUE;
        }
        switch (id) {
        case ID_MOVE_ALL: move_all(dlg, d.lower); return TRUE;
        case ID_MOVE_ALL_BACK: move_all_back(dlg, d.lower); return TRUE;
        case ID_MOVE_MARKED: move_marked(dlg, d.lower); return TRUE;
        case ID_MOVE_MARKED_BACK: move_marked_back(dlg, d.lower); return TRUE;
        case IDOK: ok(dlg, d); return TRUE;
        case IDCANCEL:
            KillTimer(dlg, HELP_TIMER);
            lower_count = 0;
            lower_total = 0;
            EndDialog(dlg, 1);
            return TRUE;
        case ID_HELP:
            if (g_show_help) g_show_help(dlg, d.help);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace

BOOL ENCRYPTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return job_dialog(ENCRYPT, dlg, msg, wp, lp);
}

BOOL WIPEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return job_dialog(WIPE, dlg, msg, wp, lp);
}

BOOL DECRYPTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return job_dialog(DECRYPT, dlg, msg, wp, lp);
}

int encrypt_files_dialog(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_ENCRYPT_FILES), owner, ENCRYPTDLGPROC);
}

int wipe_files_dialog(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_WIPE_FILES), owner, WIPEDLGPROC);
}

int decrypt_files_dialog(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_DECRYPT_FILES), owner, DECRYPTDLGPROC);
}
