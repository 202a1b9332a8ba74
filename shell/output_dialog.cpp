// The Select Output Directory dialog: a walk through the directory tree that ends back where it
// started, leaving the choice only in the output name.
#include "shell/output_dialog.h"
#include "engine/job.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "engine/temp_drives.h"
#include "resources/korvan30_ids.h"
#include "jobs/job_preparation.h"
#include "selection/drives.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <algorithm>
#include <cstring>
#include <string>

namespace {

const UINT LISTING = DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE;

LONG selection_kb;
long long free_kb;
BOOL unusable;
// Whole current directories: a directory is never cut, so the one the dialog opened in can always be
// entered again.
char current_dir[OFS_MAXPATHNAME];
char opening_dir[OFS_MAXPATHNAME];

void show_number(HWND dlg, int id, LONG value) {
    char text[16];
    wsprintf(text, "%ld", (long)value);
    SetDlgItemText(dlg, id, text);
}

void refresh_target(HWND dlg) {
    TargetRoom room = measure_target(g_selection.total);
    free_kb = room.free_kb;
    show_number(dlg, ID_SPACE_LEFT_KB, (LONG)std::min(free_kb, 0x7FFFFFFFLL));
    unusable = !room.usable;
}

// Field 242 holds about 32 characters: a deeper directory is shown shortened (the listing wrote it
// whole), so that its end stays in sight.
const int DIR_TEXT_WIDTH = 32;
void show_directory(HWND dlg) {
    if (std::strlen(current_dir) <= (size_t)DIR_TEXT_WIDTH) return;
    const char* shown = shorten_path(current_dir, DIR_TEXT_WIDTH);
    char ansi[OFS_MAXPATHNAME];
    OemToAnsi(shown, ansi);
    SetDlgItemText(dlg, ID_DIR_TEXT, ansi);
}

// Lists the directory that `pattern` (OEM, with a mask) names; FALSE when it cannot be entered.
BOOL list_directory(HWND dlg, const std::string& pattern) {
    std::string buffer = pattern;
    buffer.resize(buffer.size() + 16, '\0'); // DlgDirList leaves the mask in it
    return DlgDirList(dlg, buffer.data(), ID_DIR_LIST, ID_DIR_TEXT, LISTING);
}

void enter_selected(HWND dlg) {
    char chosen[512];
    DlgDirSelect(dlg, chosen, ID_DIR_LIST);
    if (!chosen[0]) return;
    char oem[512];
    AnsiToOem(chosen, oem);
    if (!list_directory(dlg, std::string(oem) + "*.*")) {
        show_error(MSG_CANNOT_CHANGE_DIR, oem); // "Cannot change directory to "
        return;
    }
    if (!_getcwd(current_dir, sizeof current_dir)) {
        // Deeper than a DOS path can say: step back out rather than work on a cut name.
        list_directory(dlg, "..\\*.*");
        _getcwd(current_dir, sizeof current_dir);
        show_error(MSG_PATH_TOO_LONG, " !");
    }
    show_directory(dlg);
    refresh_target(dlg);
}

// 119 "Cannot change to the selected directory, abort ..." in the Information box.
void show_message_119() {
    if (load_string(119, g_message, sizeof g_message) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    show_information_box();
}

void ok(HWND dlg) {
    if (GetFocus() == GetDlgItem(dlg, ID_DIR_LIST)) {
        enter_selected(dlg);
        return;
    }
    // The panel's names are ANSI, as its fields give them; the directory comes from DOS.
    char ansi_dir[OFS_MAXPATHNAME];
    OemToAnsi(current_dir, ansi_dir);
    std::string path = ansi_dir;
    if (path.empty() || path.back() != '\\') path += '\\';
    if (!g_panel.decrypting) path += g_panel.output_name;
    // The job keeps its archive and output paths in 80 characters: a longer one is refused here, whole,
    // instead of being cut into another name later.
    if (path.size() > JOB_PATH_SIZE - 1) {
        show_error(MSG_PATH_TOO_LONG, shorten_path(path.c_str(), 40));
        return;
    }
    char before[PANEL_NAME_SIZE];
    lstrcpyn(before, g_panel.output_name, sizeof before);
    long long free_before = g_target_free;
    if (!unusable) lstrcpyn(g_panel.output_name, path.c_str(), sizeof g_panel.output_name);
    take_target(TargetRoom{free_kb, !unusable});
    if (change_directory(opening_dir) != 0) {
        show_message_119();
        // A later OK forms the same path again; Cancel still ends the dialog.
        lstrcpyn(g_panel.output_name, before, sizeof g_panel.output_name);
        g_target_free = free_before;
        return;
    }
    EndDialog(dlg, unusable ? OUTPUT_UNUSABLE : OUTPUT_USABLE);
}

void cancel(HWND dlg) {
    if (change_directory(opening_dir) != 0) {
        // The directory has gone: say so, but never keep the user in a dialog that cannot end.
        show_message_119();
    }
    EndDialog(dlg, OUTPUT_CANCELLED);
}

BOOL open(HWND dlg) {
    find_temp_drives(g_selection.total);
    if (!_getcwd(opening_dir, sizeof opening_dir)) {
        // A current directory that cannot be named cannot be returned to either.
        show_error(MSG_PATH_TOO_LONG, " !");
        EndDialog(dlg, OUTPUT_CANCELLED);
        return TRUE;
    }
    list_directory(dlg, "*.*");
    selection_kb = (LONG)std::min(g_selection.total / 1024, 0x7FFFFFFFLL);
    show_number(dlg, ID_SELECTION_KB, selection_kb);
    lstrcpyn(current_dir, opening_dir, sizeof current_dir);
    show_directory(dlg);
    refresh_target(dlg);
    return TRUE;
}

} // namespace

BOOL OUTPUTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: return open(dlg);
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_DIR_LIST:
            if (GET_WM_COMMAND_CMD(wp, lp) == LBN_DBLCLK) enter_selected(dlg);
            return TRUE;
        case IDOK: ok(dlg); return TRUE;
        case IDCANCEL: cancel(dlg); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int output_directory_dialog(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_OUTPUT_DIR), owner, OUTPUTDLGPROC);
}
