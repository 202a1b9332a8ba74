// The Setup dialog: the eleven option flags, the archive extension and the default algorithm.
#include "shell/setup_dialog.h"
#include "engine/algorithm_table.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "resources/korvan30_ids.h"
#include "shell/panel_target.h"
#include "store/settings.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <cstdint>

namespace {

const UINT MSG_BAD_EXTENSION = 122;
const UINT CMD_PANEL_SHOW_ALGORITHM = 341;
const int EXTENSION_CHARS = 3;

// Ties a check box to its flag by a pointer to member. Filling the boxes and reading them back
// walk the same table, so a new flag needs one more row and no other code here.
struct FlagBox {
    int control;
    std::int16_t SettingsRecord::*field;
};
const FlagBox FLAG_BOXES[] = {
    {ID_OPT_DNW, &SettingsRecord::DNW},          {ID_OPT_RED, &SettingsRecord::RED},
    {ID_OPT_CDR, &SettingsRecord::CDR},          {ID_OPT_NDC, &SettingsRecord::NDC},
    {ID_OPT_NDW, &SettingsRecord::NDW},          {ID_OPT_UND, &SettingsRecord::UND},
    {ID_OPT_FWE, &SettingsRecord::FWE},          {ID_OPT_IMR, &SettingsRecord::IMR},
    {ID_OPT_HVE, &SettingsRecord::HVE},          {ID_PROMPT_WIPE, &SettingsRecord::PBW},
    {ID_PROMPT_OVERWRITE, &SettingsRecord::PBO},
};

// Set while the dialog is open and null otherwise; on_ok tests it before it sends the panel its
// command.
HWND g_setup_owner = nullptr;

void take_check_boxes(HWND dlg) {
    for (const FlagBox& f : FLAG_BOXES)
        g_settings.*f.field = IsDlgButtonChecked(dlg, f.control) ? 1 : 0;
}

// The DEA value of the first checked algorithm button, -1 when none is checked.
int checked_algorithm(HWND dlg) {
    // The DEA value is the algorithm's number, taken in table order.
    for (const AlgorithmRow& r : ALGORITHMS)
        if (IsDlgButtonChecked(dlg, r.button)) return r.algorithm;
    // Both callers take a negative result as "leave DEA as it is".
    return -1;
}

// The first 3 characters of the extension field.
void extension_field(HWND dlg, char (&out)[EXTENSION_CHARS + 1]) {
    // Leaves an empty string if no text is copied. The buffer size of 4 limits the copy to 3
    // characters and the terminator, so "ABCD" comes back as "ABC".
    out[0] = 0;
    GetDlgItemText(dlg, ID_EXTENSION, out, sizeof out);
}

void refuse_extension() {
    // The box takes its text from g_message, so a failed load must return early or the box would
    // show whatever was left there.
    if (load_string(MSG_BAD_EXTENSION, g_message, sizeof g_message) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    show_information_box();
}

void on_init(HWND dlg) {
    for (const FlagBox& f : FLAG_BOXES)
        CheckDlgButton(dlg, f.control, g_settings.*f.field != 0);
    // The range test guards the row lookup: a number outside the table selects no button here.
    if (g_settings.DEA >= 0 && g_settings.DEA < ALGORITHM_COUNT)
        CheckRadioButton(dlg, ALGORITHM_FIRST_BUTTON, ALGORITHM_LAST_BUTTON,
                         algorithm_row((Algorithm)g_settings.DEA).button);
    SetDlgItemText(dlg, ID_EXTENSION, g_settings.EXT);
    SetTimer(dlg, HELP_TIMER, HELP_POLL_MS, nullptr);
}

// The extension goes into the record before it is tested, so a refused one stays there until a
// later OK replaces it or on_cancel reloads it.
void on_ok(HWND dlg) {
    take_check_boxes(dlg);
    char ext[EXTENSION_CHARS + 1];
    extension_field(dlg, ext);
    lstrcpyn(g_settings.EXT, ext, sizeof g_settings.EXT);
    if (!is_valid_extension(g_settings.EXT)) {
        // The flags taken above stay applied; the dialog stays open.
        refuse_extension();
        return;
    }
    int dea = checked_algorithm(dlg);
    if (dea >= 0) {
        g_settings.DEA = (std::int16_t)dea;
        set_current_algorithm((Algorithm)dea);
    }
    // Sent after the algorithm is set, so the panel already finds the new one when it handles the
    // command.
    if (g_setup_owner) SendMessage(g_setup_owner, WM_COMMAND, CMD_PANEL_SHOW_ALGORITHM, 0);
    KillTimer(dlg, HELP_TIMER);
    EndDialog(dlg, 0);
}

// Flags and DEA enter the record before the save. The extension is passed separately, and this
// function does not copy it into the record. The dialog and its timer go on in either case.
void on_save(HWND dlg) {
    take_check_boxes(dlg);
    int dea = checked_algorithm(dlg);
    if (dea >= 0) g_settings.DEA = (std::int16_t)dea; // the current algorithm stays as it is
    char ext[EXTENSION_CHARS + 1];
    extension_field(dlg, ext);
    if (!save_settings(ext)) refuse_extension();
}

void on_cancel(HWND dlg) {
    // A refused extension left in the record goes; what a refused OK applied otherwise stays.
    if (!is_valid_extension(g_settings.EXT)) reload_extension();
    KillTimer(dlg, HELP_TIMER);
    EndDialog(dlg, 1);
}

} // namespace

BOOL SETUPDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: on_init(dlg); return TRUE;
    case WM_TIMER:
        if (wp == HELP_TIMER) poll_help_key(dlg, HELP_SETUP_TOPIC);
        return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case IDOK: on_ok(dlg); return TRUE;
        case ID_SETUP_SAVE: on_save(dlg); return TRUE;
        case IDCANCEL: on_cancel(dlg); return TRUE;
        case ID_HELP:
            if (g_show_help) g_show_help(dlg, HELP_SETUP_TOPIC);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// Returns 0 after OK and 1 after Cancel. The owner must be stored before DialogBox, which returns
// only when the dialog has ended.
int setup_dialog(HINSTANCE instance, HWND owner) {
    g_setup_owner = owner;
    int r = DialogBox(instance, MAKEINTRESOURCE(DLG_SETUP), owner, SETUPDLGPROC);
    g_setup_owner = nullptr;
    return r;
}
