// The File Information dialog: what the program can tell about one file, shown and never changed.
#include "shell/file_info_dialog.h"
#include "engine/archive_header.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "resources/korvan30_ids.h"
#include "selection/file_info.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstring>

char g_file_info_path[SELECTION_PATH_MAX + 1] = "";

namespace {

const int PATH_WIDTH = 45;

// A text of the catalogue into the description field; message 203 when it cannot be loaded.
void describe_with(HWND dlg, UINT id) {
    char text[256];
    if (load_string(id, text, sizeof text) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    SetDlgItemText(dlg, ID_HINT_LINE, text);
}

void on_init(HWND dlg) {
    char path[SELECTION_PATH_MAX + 1];
    lstrcpyn(path, g_file_info_path, sizeof path);
    char ansi[SELECTION_PATH_MAX + 1];
    OemToAnsi(path, ansi);
    SetDlgItemText(dlg, ID_NAME_FIELD, shorten_path(ansi, PATH_WIDTH));

    FileInfoView view;
    if (!file_info_view(path, &view)) {
        describe_with(dlg, TXT_CANNOT_OPEN);
        return;
    }
    SetDlgItemText(dlg, ID_SIZE_TEXT, view.size);
    SetDlgItemText(dlg, ID_DATE_TEXT, view.date);
    CheckDlgButton(dlg, ID_ATTR_ARCHIVE, view.archive ? 1 : 0);
    CheckDlgButton(dlg, ID_ATTR_SYSTEM, view.system ? 1 : 0);
    CheckDlgButton(dlg, ID_ATTR_HIDDEN, view.hidden ? 1 : 0);
    CheckDlgButton(dlg, ID_ATTR_READONLY, view.read_only ? 1 : 0);

    // Only the radio buttons need the archive's algorithm: looking at a file here must not change the
    // algorithm the next job uses.
    int algorithm = ALG_SROTOR;
    int archive = probe_archive(path, &algorithm);
    if (archive < 0) {
        show_error(MSG_CANNOT_OPEN, path); // "Cannot open the file "
        return;
    }
    if (archive == 1) {
        CheckDlgButton(dlg, algorithm_row((Algorithm)algorithm).button, 1);
    }
    char text[256];
    int result = describe_executable(path, text);
    if (result == EXE_DESCRIBED) {
        SetDlgItemText(dlg, ID_HINT_LINE, text);
        return;
    }
    describe_with(dlg, description_text_id(archive == 1, result));
}

} // namespace

BOOL DATEIINFODLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: on_init(dlg); return TRUE;
    case WM_COMMAND:
        if (GET_WM_COMMAND_ID(wp, lp) == IDOK) EndDialog(dlg, 0);
        return TRUE;
    }
    return FALSE;
}

int file_info_dialog(HWND owner, LPCSTR path) {
    lstrcpyn(g_file_info_path, path ? path : "", sizeof g_file_info_path);
    HINSTANCE instance = owner ? (HINSTANCE)GetWindowLong(owner, GWL_HINSTANCE) : nullptr;
    DialogBox(instance, MAKEINTRESOURCE(DLG_FILE_INFO), owner, DATEIINFODLGPROC);
    return 0;
}
