// The Select Files dialog: browsing below the starting directory, the pending list with its totals,
// marked files and recursive trees moved into it, and OK turning it into the selection list.
#include "shell/select_files_dialog.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "resources/korvan30_ids.h"
#include "shell/file_info_dialog.h"
#include "selection/listbox_adapter.h"
#include "shell/panel_target.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const UINT FILE_ATTRIBUTES = DDL_READWRITE | DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE;
const UINT DIRECTORY_ATTRIBUTES = DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_DRIVES;
const int MASK_FIELD_LIMIT = 13;
const int MASK_MAX = 12;
const int DIR_MAX = 80;
const UINT MSG_NO_START_DIR = 116;
const UINT MSG_LIST_FULL = 130;
const UINT CMD_PANEL_SHOW_SELECTION = 390;

// The dialog's own state; one Select Files dialog is open at a time.
struct SelectFilesState {
    HWND owner;
    char browse_dir[DIR_MAX + 2]; // ends in '\'
    BOOL start_valid;
    BOOL recursion_armed;
    int pending_count;
    long long pending_total; // in 64 bits: files can pass 2 GiB
    HWND last_hint;
    char saved_start_dir[sizeof g_selection.start_dir]; // the starting directory before this opening
};
SelectFilesState g_select = {};
// The list-full mark is the tree collection's (g_collect.list_full): both kinds of Update set it.

struct HintEntry {
    int control;
    UINT string;
};
const HintEntry HINTS[] = {
    {ID_MASK_FIELD, 95},   {ID_HINT_LINE, 53},   {ID_FILE_LIST, 71},     {ID_DIR_LIST, 72},
    {ID_START_DIR, 107},   {ID_SELECT_ALL, 97},  {ID_DESELECT_ALL, 98},  {ID_UPDATE, 99},
    {ID_REJECT, 100},      {ID_REJECT_ALL, 101}, {ID_PENDING_LIST, 102}, {IDOK, 103},
    {IDCANCEL, 104},       {ID_HELP, 105},       {ID_TOTALS_LINE, 106},  {ID_RECURSIVE, 96},
    {ID_MASK_BUTTON, 108},
};
const UINT BACKGROUND_HINT = 129;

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

void refresh(HWND dlg) {
    SendMessage(dlg, WM_COMMAND, SELECT_REFRESH, 0);
}

// A loaded text in the Information box; message 203 when it cannot be loaded.
void inform(UINT id) {
    if (load_string(id, g_message, sizeof g_message) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    show_information_box();
}

std::string to_oem(LPCSTR ansi) {
    std::string out(std::strlen(ansi) + 1, '\0');
    AnsiToOem(ansi, out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string to_ansi(LPCSTR oem) {
    std::string out(std::strlen(oem) + 1, '\0');
    OemToAnsi(oem, out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The clock and today's date are the desktop's: the host's local time, as file dates are.
struct tm host_local_time() {
    std::time_t t = std::time(nullptr);
    struct tm out = {};
    localtime_r(&t, &out);
    return out;
}

// Line i of a list; false when its text cannot be had.
bool line_of(HWND dlg, int list, int i, std::string& out) {
    LRESULT n = item(dlg, list, LB_GETTEXTLEN, (WPARAM)i);
    if (n < 0) return false;
    out.assign((size_t)n + 1, '\0');
    if (item(dlg, list, LB_GETTEXT, (WPARAM)i, (LPARAM)out.data()) < 0) return false;
    out.resize(std::strlen(out.c_str()));
    return true;
}

// The current directory (OEM), at most 80 characters; empty when it cannot be had or is longer.
std::string current_dir() {
    char cwd[OFS_MAXPATHNAME + 1];
    if (!_getcwd(cwd, sizeof cwd) || std::strlen(cwd) > (size_t)DIR_MAX) return "";
    return cwd;
}

void with_backslash(char* dir, size_t size) {
    size_t n = std::strlen(dir);
    if ((n == 0 || dir[n - 1] != '\\') && n + 1 < size) {
        dir[n] = '\\';
        dir[n + 1] = 0;
    }
}

// The mask field into the current mask (its first 12 characters).
void take_mask_field(HWND dlg) {
    char text[MASK_FIELD_LIMIT + 1] = "";
    GetDlgItemText(dlg, ID_MASK_FIELD, text, sizeof text);
    text[MASK_MAX] = 0;
    lstrcpyn(g_selection.mask, text, sizeof g_selection.mask);
}

// Files of the current directory matching mask (OEM, with or without a directory part).
void list_files(HWND dlg, LPCSTR mask) {
    char pattern[OFS_MAXPATHNAME + 16];
    lstrcpyn(pattern, mask, sizeof pattern);
    DlgDirList(dlg, pattern, ID_FILE_LIST, 0, FILE_ATTRIBUTES);
}

// Subdirectories, parent and drives of the current directory; dir_field 0 leaves the Dir field alone.
void list_directories(HWND dlg, int dir_field) {
    char pattern[] = "*.*";
    DlgDirList(dlg, pattern, ID_DIR_LIST, dir_field, DIRECTORY_ATTRIBUTES);
}

void show_totals(HWND dlg) {
    char text[64];
    std::snprintf(text, sizeof text, "%d File%c,     %lld KByte", g_select.pending_count,
                  g_select.pending_count > 1 ? 's' : ' ', g_select.pending_total / 1024);
    SetDlgItemText(dlg, ID_TOTALS_LINE, text);
}

void reject_all(HWND dlg) {
    item(dlg, ID_PENDING_LIST, LB_RESETCONTENT);
    SetDlgItemText(dlg, ID_TOTALS_LINE, "");
    enable(dlg, ID_REJECT, FALSE);
    enable(dlg, ID_REJECT_ALL, FALSE);
    g_select.pending_total = 0;
    g_select.pending_count = 0;
    g_collect.list_full = FALSE;
}

void start_dir(HWND dlg) {
    std::string cwd = current_dir();
    if (cwd.empty()) {
        // A directory longer than a starting directory can hold would be cut (or taken as "\"), and its
        // files could not be named relative to it: refuse it and say so; the user can go up and retry.
        SetDlgItemText(dlg, ID_DIR_TEXT, "");
        g_select.start_valid = FALSE;
        reject_all(dlg);
        set_message("The current directory is too long for a starting directory (80 characters at most).");
        show_information_box();
        refresh(dlg);
        return;
    }
    lstrcpyn(g_selection.start_dir, cwd.c_str(), DIR_MAX + 1);
    SetDlgItemText(dlg, ID_DIR_TEXT, to_ansi(g_selection.start_dir).c_str());
    with_backslash(g_selection.start_dir, sizeof g_selection.start_dir);
    g_select.start_valid = TRUE;
    reject_all(dlg);
    refresh(dlg);
    g_collect.list_full = FALSE;
}

void on_refresh(HWND dlg) {
    int pending = (int)item(dlg, ID_PENDING_LIST, LB_GETCOUNT);
    enable(dlg, ID_REJECT, item(dlg, ID_PENDING_LIST, LB_GETSELCOUNT) > 0);
    enable(dlg, ID_REJECT_ALL, pending > 0);
    if (g_select.start_valid) {
        int files = (int)item(dlg, ID_FILE_LIST, LB_GETCOUNT);
        BOOL marked = item(dlg, ID_FILE_LIST, LB_GETSELCOUNT) > 0;
        enable(dlg, ID_START_DIR, FALSE);
        enable(dlg, ID_SELECT_ALL, files > 0);
        enable(dlg, ID_DESELECT_ALL, marked);
        enable(dlg, ID_RECURSIVE, item(dlg, ID_DIR_LIST, LB_GETCURSEL) >= 0);
        enable(dlg, ID_UPDATE, marked || g_select.recursion_armed);
    } else {
        enable(dlg, ID_START_DIR, TRUE);
        enable(dlg, ID_SELECT_ALL, FALSE);
        enable(dlg, ID_DESELECT_ALL, FALSE);
        enable(dlg, ID_UPDATE, FALSE);
        enable(dlg, ID_RECURSIVE, FALSE);
        SetDlgItemText(dlg, ID_DIR_TEXT, "");
        // Leaving the starting directory throws the pending list away.
        reject_all(dlg);
    }
}

void on_mask(HWND dlg) {
    take_mask_field(dlg);
    std::string pattern = std::string(g_select.browse_dir) + "*.*";
    list_files(dlg, pattern.c_str());
    // The listing shows names in their real case; they are matched as DOS lists them.
    for (int i = (int)item(dlg, ID_FILE_LIST, LB_GETCOUNT) - 1; i >= 0; i--) {
        std::string name;
        if (!line_of(dlg, ID_FILE_LIST, i, name)) continue;
        if (!match_listed_name(to_oem(name.c_str()).c_str(), g_selection.mask))
            item(dlg, ID_FILE_LIST, LB_DELETESTRING, (WPARAM)i);
    }
    HWND files = GetDlgItem(dlg, ID_FILE_LIST);
    InvalidateRect(files, nullptr, TRUE);
    UpdateWindow(files);
    SetFocus(files);
    refresh(dlg);
}

void enter_directory(HWND dlg) {
    take_mask_field(dlg);
    char entry[OFS_MAXPATHNAME + 1];
    DlgDirSelect(dlg, entry, ID_DIR_LIST);
    if (!entry[0]) {
        refresh(dlg);
        return;
    }
    size_t n = std::strlen(entry);
    if (n == 2 && entry[1] == ':') g_select.start_valid = FALSE; // a drive
    std::string pattern = to_oem(entry) + g_selection.mask;
    list_files(dlg, pattern.c_str());
    std::string cwd = current_dir();
    lstrcpyn(g_select.browse_dir, cwd.c_str(), DIR_MAX + 1);
    with_backslash(g_select.browse_dir, sizeof g_select.browse_dir);
    if (!g_select.browse_dir[0] || !std::strstr(g_select.browse_dir, g_selection.start_dir))
        g_select.start_valid = FALSE;
    list_directories(dlg, 0);
    refresh(dlg);
}

void on_recursive(HWND dlg) {
    LRESULT sel = item(dlg, ID_DIR_LIST, LB_GETCURSEL);
    if (sel >= 0) {
        // The parent never arms: its tree holds the starting directory itself and files outside it.
        // The listing sorts the drives above it, so it is looked for by its text, not by its place.
        std::string text;
        bool parent = line_of(dlg, ID_DIR_LIST, (int)sel, text) && text == "[..]";
        g_select.recursion_armed = !parent;
    }
    refresh(dlg);
}

// The marked lines of a list, in index order; false after a message (no memory) or when fewer came
// back than are marked.
bool marked_lines(HWND dlg, int list, std::vector<int>& out) {
    int count = (int)item(dlg, list, LB_GETSELCOUNT);
    out.clear();
    if (count <= 0) return true;
    try {
        out.resize((size_t)count);
    } catch (...) {
        show_error(MSG_NO_MEMORY, " !");
        return false;
    }
    int got = (int)item(dlg, list, LB_GETSELITEMS, (WPARAM)count, (LPARAM)out.data());
    if (got < count) return false;
    return true;
}

// The paths of the pending list as they are before an Update.
std::vector<std::string> pending_paths(HWND dlg) {
    std::vector<std::string> out;
    int n = (int)item(dlg, ID_PENDING_LIST, LB_GETCOUNT);
    for (int i = 0; i < n; i++) {
        std::string line;
        if (line_of(dlg, ID_PENDING_LIST, i, line)) out.push_back(path_from_line(line.c_str()));
    }
    return out;
}

std::string upper_oem(const std::string& s) {
    std::string u = s;
    kv_oem_strupr(u.data());
    return u;
}

// Names that differ only in case are different files, which an archive cannot tell apart (a DOS name
// has no case): of the lines this Update added, one whose path differs only in case from a path of the
// list is removed again and named in a message. Returns the bytes removed; lines counts the removed
// lines.
long long leave_out_case_twins(HWND dlg, const std::vector<std::string>& before, int& lines) {
    lines = 0;
    std::map<std::string, std::string> owner; // upper-case form -> the path that has it in the list
    std::set<std::string> old(before.begin(), before.end());
    for (const std::string& p : before)
        owner.emplace(upper_oem(p), p);
    std::string named;
    long long removed = 0;
    for (int i = 0; i < (int)item(dlg, ID_PENDING_LIST, LB_GETCOUNT);) {
        std::string line;
        if (!line_of(dlg, ID_PENDING_LIST, i, line)) {
            i++;
            continue;
        }
        std::string path = path_from_line(line.c_str());
        if (old.count(path)) {
            i++;
            continue;
        }
        auto [it, first] = owner.emplace(upper_oem(path), path);
        if (first || it->second == path) {
            i++;
            continue;
        }
        removed += size_from_line(line.c_str());
        lines++;
        item(dlg, ID_PENDING_LIST, LB_DELETESTRING, (WPARAM)i);
        if (!named.empty()) named += ", ";
        named += to_ansi(relative_name(path.c_str())) + " (" + to_ansi(relative_name(it->second.c_str())) + ")";
    }
    if (lines > 0) {
        set_message("Left out, the names differ only in case from files of the list, which DOS names cannot "
                    "tell apart: ");
        append_message(named.c_str());
        show_information_box();
    }
    return removed;
}

// What a recursive Update leaves out, named in one message: a person must not learn of it only by a
// file missing from the archive. Hidden entries stay unnamed (DOS listings never showed them), a
// link to a file is taken, and case twins have their own message.
void keep_left_out(int what, LPCSTR dir, LPCSTR name, void* context) {
    if (what == TREE_HIDDEN || what == TREE_LINK_TO_FILE || what == TREE_CASE_TWIN) return;
    std::string path = to_ansi(relative_name(dir));
    if (*name) {
        if (!path.empty() && path.back() != '\\') path += '\\';
        if (what == TREE_NO_DOS_NAME) { // UTF-8: what ANSI cannot show becomes '?'
            for (const char* p = name; *p; p++)
                if ((unsigned char)*p < 0x80) path += *p;
                else if (((unsigned char)*p & 0xC0) != 0x80) path += '?';
        } else {
            path += to_ansi(name);
        }
    }
    auto* named = static_cast<std::string*>(context);
    if (!named->empty()) *named += "; ";
    *named += path + " (" + tree_note_reason(what) + ")";
}

void update_tree(HWND dlg, BOOL check_duplicates) {
    std::string entry;
    LRESULT sel = item(dlg, ID_DIR_LIST, LB_GETCURSEL);
    if (sel < 0 || !line_of(dlg, ID_DIR_LIST, (int)sel, entry) || entry.size() < 2) {
        g_select.recursion_armed = FALSE;
        refresh(dlg);
        return;
    }
    // The name as listed: the host keeps its case, and members stored under another case would be
    // other names to every later run.
    std::string name = entry.substr(1, entry.size() - 2);
    std::string dir = std::string(g_select.browse_dir) + to_oem(name.c_str());
    g_collect.bytes = 0;
    HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    char mask[sizeof g_selection.mask];
    lstrcpyn(mask, g_selection.mask, sizeof mask);
    AnsiUpper(mask);
    ListAccess pending = dialog_list_access(dlg, ID_PENDING_LIST);
    const ListAccess* previous = g_collect.pending;
    g_collect.pending = &pending;
    std::vector<std::string> before = pending_paths(dlg);
    std::string left_out;
    g_collect.note = keep_left_out;
    g_collect.context = &left_out;
    int r = collect_tree(dir.c_str(), mask, check_duplicates);
    g_collect.note = nullptr;
    g_collect.context = nullptr;
    g_collect.pending = previous;
    SetCursor(saved);
    if (r < 0) inform(MSG_LIST_FULL);
    if (!left_out.empty()) {
        set_message("Left out, they cannot be taken: ");
        append_message(left_out.c_str());
        show_information_box();
    }
    int twins = 0;
    g_collect.bytes -= leave_out_case_twins(dlg, before, twins);
    g_select.recursion_armed = FALSE;
    g_select.pending_total += g_collect.bytes;
    g_select.pending_count = (int)item(dlg, ID_PENDING_LIST, LB_GETCOUNT);
    show_totals(dlg);
    refresh(dlg);
}

void update_marked(HWND dlg, BOOL check_duplicates) {
    if (item(dlg, ID_FILE_LIST, LB_GETSELCOUNT) <= 0) {
        refresh(dlg);
        return;
    }
    std::vector<int> marked;
    if (!marked_lines(dlg, ID_FILE_LIST, marked)) {
        refresh(dlg);
        return;
    }
    long long added_bytes = 0;
    int added = 0;
    std::vector<std::string> before = pending_paths(dlg);
    HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    for (int i : marked) {
        std::string name;
        if (!line_of(dlg, ID_FILE_LIST, i, name)) continue;
        // The name lies in the browse directory: it is looked for there and nowhere else.
        std::string wanted = std::string(g_select.browse_dir) + to_oem(name.c_str());
        OFSTRUCT of = {};
        if (OpenFile(wanted.c_str(), &of, OF_EXIST) == HFILE_ERROR) continue;
        FoundFile found;
        if (!look_up_file(of.szPathName, &found)) continue;
        char line[SELECTION_LINE_MAX];
        format_selection_line(line, sizeof line, relative_name(of.szPathName), 41, found.size, of.szPathName);
        bool refused = false;
        if (!g_collect.list_full) {
            if (!(check_duplicates &&
                  item(dlg, ID_PENDING_LIST, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)line) >= 0)) {
                added++;
                added_bytes += found.size;
                refused = item(dlg, ID_PENDING_LIST, LB_ADDSTRING, 0, (LPARAM)line) < 0;
            }
        }
        if (!g_collect.list_full && added + g_select.pending_count > PENDING_LIST_LIMIT)
            g_collect.list_full = TRUE;
        if (refused || g_collect.list_full) {
            SetCursor(saved);
            inform(MSG_LIST_FULL);
            break;
        }
    }
    SetCursor(saved);
    int twins = 0;
    added_bytes -= leave_out_case_twins(dlg, before, twins);
    g_select.pending_total += added_bytes;
    g_select.pending_count += added - twins;
    show_totals(dlg);
    refresh(dlg);
}

void on_update(HWND dlg) {
    BOOL check_duplicates = item(dlg, ID_PENDING_LIST, LB_GETCOUNT) > 0;
    if (g_select.recursion_armed)
        update_tree(dlg, check_duplicates);
    else
        update_marked(dlg, check_duplicates);
}

void on_reject(HWND dlg) {
    if (item(dlg, ID_PENDING_LIST, LB_GETSELCOUNT) <= 0) {
        g_collect.list_full = FALSE;
        refresh(dlg);
        return;
    }
    std::vector<int> marked;
    if (!marked_lines(dlg, ID_PENDING_LIST, marked)) return;
    long long removed = 0;
    // From the last to the first, so that each deletion leaves the indices still to come in place.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        std::string line;
        if (line_of(dlg, ID_PENDING_LIST, *it, line)) {
            FoundFile found;
            if (look_up_file(path_from_line(line.c_str()), &found)) removed += found.size;
        }
        item(dlg, ID_PENDING_LIST, LB_DELETESTRING, (WPARAM)*it);
    }
    g_select.pending_total -= removed;
    g_select.pending_count -= (int)marked.size();
    show_totals(dlg);
    g_collect.list_full = FALSE;
    refresh(dlg);
}

void show_file_info(HWND dlg) {
    LRESULT caret = item(dlg, ID_PENDING_LIST, LB_GETCARETINDEX);
    std::string line;
    if (caret < 0 || !line_of(dlg, ID_PENDING_LIST, (int)caret, line)) return;
    file_info_dialog(dlg, path_from_line(line.c_str()));
    InvalidateRect(dlg, nullptr, TRUE);
    UpdateWindow(dlg);
}

void stop_timers(HWND dlg) {
    KillTimer(dlg, SELECT_CLOCK_TIMER);
    KillTimer(dlg, HELP_TIMER);
}

void on_ok(HWND dlg) {
    HWND focus = GetFocus();
    int id = focus && GetParent(focus) == dlg ? GetDlgCtrlID(focus) : 0;
    if (id == ID_DIR_LIST) {
        enter_directory(dlg);
        return;
    }
    if (id == ID_PENDING_LIST) {
        show_file_info(dlg);
        return;
    }
    if (id != IDOK) return;
    if (!g_select.start_valid) {
        inform(MSG_NO_START_DIR);
        return;
    }
    lstrcpy(g_selection.mask, "*.*");
    stop_timers(dlg);
    HCURSOR saved = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ListAccess pending = dialog_list_access(dlg, ID_PENDING_LIST);
    g_selection.flag = build_selection_list(&pending, SEL_LOOKUP) != 0;
    HWND panel = g_select.owner;
    if (panel) SendMessage(panel, WM_COMMAND, CMD_PANEL_SHOW_SELECTION, 0);
    g_selection.total = selection_total();
    if (g_selection.flag && panel) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", g_selection.total);
        SetDlgItemText(panel, ID_SIZE_TEXT, text);
        struct tm now = host_local_time();
        std::snprintf(text, sizeof text, "%.2d/%.2d/%.4d", now.tm_mon + 1, now.tm_mday, now.tm_year + 1900);
        SetDlgItemText(panel, ID_DATE_TEXT, text);
    }
    SetCursor(saved);
    EndDialog(dlg, 0);
}

void show_clock(HWND dlg) {
    struct tm now = host_local_time();
    char text[16];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", now.tm_hour, now.tm_min, now.tm_sec);
    SetDlgItemText(dlg, ID_CLOCK, text);
}

void show_hint(HWND dlg, HWND control) {
    UINT string = BACKGROUND_HINT;
    if (control && control != dlg) {
        int id = GetDlgCtrlID(control);
        for (const HintEntry& h : HINTS)
            if (h.control == id) string = h.string;
    }
    char text[256];
    if (load_string(string, text, sizeof text) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    SetDlgItemText(dlg, ID_HINT_LINE, text);
}

void on_init(HWND dlg) {
    item(dlg, ID_PENDING_LIST, WM_SETFONT, (WPARAM)GetStockObject(OEM_FIXED_FONT), 0);
    g_select.last_hint = nullptr;
    g_select.start_valid = FALSE;
    g_select.recursion_armed = FALSE;
    if (!SetTimer(dlg, SELECT_CLOCK_TIMER, 1000, nullptr)) return;
    SetTimer(dlg, HELP_TIMER, HELP_POLL_MS, nullptr);
    item(dlg, ID_MASK_FIELD, EM_LIMITTEXT, MASK_FIELD_LIMIT);
    list_files(dlg, g_selection.mask);
    list_directories(dlg, ID_DIR_TEXT);
    start_dir(dlg);
    lstrcpyn(g_select.browse_dir, g_selection.start_dir, sizeof g_select.browse_dir);
    enable(dlg, ID_SELECT_ALL, item(dlg, ID_FILE_LIST, LB_GETCOUNT) > 0);
    for (int id : {ID_START_DIR, ID_DESELECT_ALL, ID_UPDATE, ID_RECURSIVE, ID_REJECT, ID_REJECT_ALL})
        enable(dlg, id, FALSE);
    if (!g_select.start_valid) refresh(dlg); // a refused starting directory leaves only Start Dir usable
    SetDlgItemText(dlg, ID_MASK_FIELD, g_selection.mask);
    g_select.pending_total = 0;
    g_select.pending_count = 0;
    g_collect.list_full = FALSE;
    g_select.recursion_armed = FALSE;
}

BOOL on_command(HWND dlg, int id, int code) {
    switch (id) {
    case ID_START_DIR: start_dir(dlg); return TRUE;
    case ID_MASK_BUTTON: on_mask(dlg); return TRUE;
    case ID_DIR_LIST:
        if (code == LBN_DBLCLK)
            enter_directory(dlg);
        else
            refresh(dlg);
        return TRUE;
    case ID_SELECT_ALL:
    case ID_DESELECT_ALL:
        item(dlg, ID_FILE_LIST, LB_SETSEL, id == ID_SELECT_ALL, -1);
        refresh(dlg);
        return TRUE;
    case ID_FILE_LIST:
        g_select.recursion_armed = FALSE;
        refresh(dlg);
        return TRUE;
    case ID_RECURSIVE: on_recursive(dlg); return TRUE;
    case ID_UPDATE: on_update(dlg); return TRUE;
    case ID_REJECT: on_reject(dlg); return TRUE;
    case ID_REJECT_ALL: reject_all(dlg); return TRUE;
    case ID_PENDING_LIST:
        if (code == LBN_DBLCLK)
            show_file_info(dlg);
        else
            refresh(dlg);
        return TRUE;
    case SELECT_REFRESH: on_refresh(dlg); return TRUE;
    case ID_HELP:
        if (g_show_help) g_show_help(dlg, HELP_SELECTING);
        return TRUE;
    case IDOK: on_ok(dlg); return TRUE;
    case IDCANCEL:
        stop_timers(dlg);
        // The selection list that stays in place was collected below the old starting directory; the
        // job names its members relative to it.
        lstrcpy(g_selection.start_dir, g_select.saved_start_dir);
        EndDialog(dlg, 1);
        return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL ARCHIVDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: on_init(dlg); return TRUE;
    case WM_SETCURSOR: {
        HWND control = (HWND)wp;
        if (control != g_select.last_hint) {
            g_select.last_hint = control;
            show_hint(dlg, control);
        }
        return FALSE; // the cursor shape is the default handling's
    }
    case WM_TIMER:
        if (wp == SELECT_CLOCK_TIMER) show_clock(dlg);
        if (wp == HELP_TIMER) poll_help_key(dlg, HELP_SELECTING);
        return TRUE;
    case WM_COMMAND: return on_command(dlg, GET_WM_COMMAND_ID(wp, lp), GET_WM_COMMAND_CMD(wp, lp));
    }
    return FALSE;
}

int select_files_dialog(HINSTANCE instance, HWND owner) {
    g_select.owner = owner;
    lstrcpy(g_select.saved_start_dir, g_selection.start_dir);
    int r = DialogBox(instance, MAKEINTRESOURCE(DLG_SELECT_FILES), owner, ARCHIVDLGPROC);
    g_select.owner = nullptr;
    return r;
}
