// The main panel: its fields and lists, the status and algorithm buttons, the hint line, and the
// commands of the buttons and the menu.
#include "shell/main_panel.h"
#include "engine/algorithm_table.h"
#include "engine/archive_header.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/settings_record.h"
#include "resources/korvan30_ids.h"
#include "selection/drives.h"
#include "selection/file_info.h"
#include "selection/selection_list.h"
#include "shell/about_box.h"
#include "shell/job_sequences.h"
#include "shell/main_window.h"
#include "shell/message_boxes.h"
#include "shell/password_dialogs.h"
#include "store/passwords_store.h"
#include "store/settings.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include "jobs/job_preparation.h"
#include <cstdio>
#include <cstring>

// Stored defaults that the store key does not read are left empty; the user is told once.
static const UINT PANEL_TELL_UNREADABLE_DEFAULTS = WM_USER + 61;
static const char UNREADABLE_DEFAULTS_TEXT[] =
    "The saved default passwords cannot be read with the store key of KVSTORE.INI: they are left empty.";

// Turns clicks, typed paths and commands from the main window into changes of the shared g_panel
// and g_selection records, and starts the dialogs and job sequences. MAINDLGPROC receives the
// messages and hands WM_COMMAND to panel_command, which picks the helper. Helpers that change the
// input's status or the selection mark set the shared state and then send the panel its own
// command, so the buttons are updated in one place. list_directory serves typed masks,
// directories, named files and start-up alike; it also moves the current directory, which bare
// input names depend on.
PanelState g_panel_state;
// These three stay null until korvan30_main fills them, which it does before the window and its
// panel are created. A command whose pointer is null beeps instead of calling through it.
int (*g_setup_dialog)(HINSTANCE, HWND) = nullptr;
int (*g_select_files_dialog)(HINSTANCE, HWND) = nullptr;
int (*g_lock_screen)(HINSTANCE, HWND) = nullptr;

namespace {

const UINT FILE_ATTRIBUTES = DDL_READWRITE | DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE;
const UINT DIRECTORY_ATTRIBUTES = DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_DRIVES;
const UINT MSG_CANNOT_CHANGE_DIRECTORY = 119;
const UINT BACKGROUND_HINT = 129;

struct HintEntry {
    int control;
    UINT string;
};
const HintEntry CONTROL_HINTS[] = {
    {CM_ENCRYPT, 51},          {CM_DECRYPT, 52},          {CM_SETUP, 55},
    {CM_WIPE, 53},             {CM_EXIT, 54},             {ID_STATUS_ORIGINAL, 63},
    {ID_STATUS_ENCRYPTED, 64}, {ID_ALG_DES1, 67},         {ID_ALG_DES2, 134},
    {ID_ALG_DES3, 135},        {ID_ALG_SROTOR, 66},       {ID_NAME_FIELD, 65},
    {ID_OUTPUT_FIELD, 69},     {ID_FILE_LIST, 71},        {ID_DIR_LIST, 72},
    {CM_SELECT_FILES, 68},     {ID_STATUS_SELECTION, 120},
};

bool has_wildcard(LPCSTR text) {
    return std::strchr(text, '*') || std::strchr(text, '?');
}

// SendMessage returns only when the command has been carried out, so callers can rely on the new
// button states at once. The zero last parameter matters: MAINDLGPROC drops the three status
// commands when it is not zero, because then they come from a control.
void send_command(HWND panel, int command) {
    SendMessage(panel, WM_COMMAND, (WPARAM)command, 0);
}

// InvalidateRect only marks the area; UpdateWindow paints it now rather than when the message
// queue runs empty.
void repaint(HWND panel) {
    InvalidateRect(panel, nullptr, TRUE);
    UpdateWindow(panel);
}

// Message 119 in the Information box.
void cannot_change_directory() {
    if (load_string(MSG_CANNOT_CHANGE_DIRECTORY, g_message, sizeof g_message) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    information_box();
}

void show_hint_of(HWND panel, HWND control) {
    // This default stands for the bare panel, for a null control and for a control that the table
    // does not list.
    UINT string = BACKGROUND_HINT;
    if (control && control != panel) {
        int id = GetDlgCtrlID(control);
        for (const HintEntry& h : CONTROL_HINTS)
            if (h.control == id) string = h.string;
    }
    char text[256];
    if (load_string(string, text, sizeof text) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    SetDlgItemText(panel, ID_HINT_LINE, text);
}

// The mask part of a listing becomes the current mask; one that does not fit the mask's buffer is
// refused rather than cut.
bool take_mask(HWND panel, LPCSTR mask) {
    // The comparison is >= because the terminating zero needs a byte too: a mask as long as the
    // buffer would overrun it by one.
    if (lstrlen(mask) >= (int)sizeof g_selection.mask) {
        MessageBeep(0);
        return false;
    }
    lstrcpy(g_selection.mask, mask);
    SetDlgItemText(panel, ID_NAME_FIELD, g_selection.mask);
    return true;
}

void check_algorithm(HWND panel) {
    CheckRadioButton(panel, ALGORITHM_FIRST_BUTTON, ALGORITHM_LAST_BUTTON, algorithm_row(current_algorithm()).button);
}

// Command 1 (and Enter): a mask lists it, a directory is entered, anything else changes nothing.
void apply_input(HWND panel) {
    // Typed input takes the place of a selection list. The flag is cleared first because
    // CMD_SHOW_SELECTION reads it to clear the mark and to enable the Select Files button again.
    g_selection.flag = FALSE;
    send_command(panel, CMD_SHOW_SELECTION);
    char typed[INPUT_FIELD_LIMIT + 1];
    GetDlgItemText(panel, ID_NAME_FIELD, typed, sizeof typed);
    GetDlgItemText(panel, ID_OUTPUT_FIELD, g_panel.output_name, INPUT_FIELD_LIMIT + 1);
    lstrcpyn(g_panel.input_name, typed, sizeof g_panel.input_name);

    char pattern[PANEL_NAME_SIZE + 16];
    // The copy stops at PANEL_NAME_SIZE so that the 16 extra bytes remain for the separator and
    // mask appended below.
    lstrcpyn(pattern, typed, PANEL_NAME_SIZE);
    int n = lstrlen(pattern);
    // A trailing separator or colon means a directory or drive. With the mask *.TXT, "C:\DOS\"
    // becomes "C:\DOS\*.TXT" and is then listed by the wildcard branch.
    if (n > 0 && (pattern[n - 1] == '\\' || pattern[n - 1] == ':')) lstrcat(pattern, g_selection.mask);
    if (has_wildcard(pattern)) {
        // list_directory cuts pattern down to its mask part, so take_mask receives "*.TXT" and not
        // "C:\DOS\*.TXT". The name field then shows the mask alone, which is enough because the
        // directory has become the current one.
        if (list_directory(panel, pattern))
            take_mask(panel, pattern);
        else
            MessageBeep(0);
        return;
    }
    // A directory: enter it and list it with the current mask.
    lstrcat(pattern, "\\");
    lstrcat(pattern, g_selection.mask);
    // A plain file name fails here, since it cannot be entered as a directory. That is no error:
    // there is no beep, and the text stays in input_name as typed.
    if (list_directory(panel, pattern))
        take_mask(panel, pattern);
    else
        lstrcpyn(g_panel.input_name, typed, sizeof g_panel.input_name);
}

void file_list_changed(HWND panel) {
    char name[PANEL_NAME_SIZE];
    DlgDirSelect(panel, name, ID_FILE_LIST);
    if (!name[0]) return;
    lstrcpyn(g_panel.input_name, name, sizeof g_panel.input_name);
    SetDlgItemText(panel, ID_NAME_FIELD, g_panel.input_name);
    // Besides size and date this sets the status through the panel's commands, and so decides
    // whether Encrypt or Decrypt is enabled.
    show_input_file_info(panel, g_panel.input_name);
    SetFocus(GetDlgItem(panel, ID_OUTPUT_FIELD));
    g_selection.flag = FALSE;
    send_command(panel, CMD_SHOW_SELECTION);
}

void dir_list_notified(HWND panel, int code) {
    // A single click only writes the pattern into the name field; a double click also applies it,
    // as Enter would.
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return;
    char entry[PANEL_NAME_SIZE];
    DlgDirSelect(panel, entry, ID_DIR_LIST);
    if (!entry[0]) return;
    // DlgDirSelect removes the list's brackets and ends a directory with a backslash and a drive
    // with a colon, so the mask can be appended directly: "[SUB]" gives "SUB\" and then "SUB\*.*".
    lstrcat(entry, g_selection.mask);
    SetDlgItemText(panel, ID_NAME_FIELD, entry);
    if (code == LBN_DBLCLK) apply_input(panel);
}

// Command 333: a path opens its directory and the file in it; a bare name is taken from the current
// directory.
void open_named_file(HWND panel, LPCSTR text) {
    // A private copy is needed because the trimming below writes into the text, which belongs to
    // the sender. A null text is treated as an empty one.
    char path[PANEL_NAME_SIZE];
    lstrcpyn(path, text ? text : "", sizeof path);
    // Surrounding blanks and quotes of a command line are not part of the name.
    char* p = path;
    while (*p == ' ' || *p == '"')
        p++;
    int n = lstrlen(p);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '"'))
        p[--n] = 0;
    // The full path is stored first and is what remains in input_name if its directory cannot be
    // entered; after success the bare name replaces it.
    lstrcpyn(g_panel.input_name, p, sizeof g_panel.input_name);

    // cut becomes the length of the directory part with its separator: 7 for "C:\DOS\A.TXT", 2 for
    // "C:A.TXT" and 0 for "A.TXT", which needs no change of directory.
    int cut = n;
    while (cut > 0 && p[cut - 1] != '\\' && p[cut - 1] != ':')
        cut--;
    if (cut > 0) {
        char dir[PANEL_NAME_SIZE];
        // lstrcpyn counts the terminating zero, so cut + 1 copies exactly cut characters.
        lstrcpyn(dir, p, cut + 1);
        char oem[PANEL_NAME_SIZE];
        AnsiToOem(dir, oem);
        int failed;
        // A drive alone, as in "C:A.TXT", names no directory, so only the drive is switched and
        // its own current directory stays in force.
        if (cut == 2 && oem[1] == ':') {
            unsigned drives;
            // Setting bit 0x20 makes the letter lower case, so "C" and "c" both give drive 3,
            // counting A as 1.
            int drive = (oem[0] | 0x20) - 'a' + 1;
            _dos_setdrive((unsigned)drive, &drives);
            // _dos_setdrive reports no failure, so the drive is read back and compared.
            failed = _getdrive() != drive;
        } else {
            failed = change_directory(oem);
        }
        if (failed) {
            cannot_change_directory();
            return;
        }
    }
    lstrcpyn(g_panel.input_name, p + cut, sizeof g_panel.input_name);
    SetDlgItemText(panel, ID_NAME_FIELD, g_panel.input_name);
    // The lists follow the directory the file lies in.
    char pattern[PANEL_NAME_SIZE];
    // list_directory writes to its argument, so it gets a copy and not the mask itself. Having no
    // directory part, the mask lists the directory just entered.
    lstrcpyn(pattern, g_selection.mask, sizeof pattern);
    list_directory(panel, pattern);
    show_input_file_info(panel, g_panel.input_name);
    g_selection.flag = FALSE;
    send_command(panel, CMD_SHOW_SELECTION);
}

void select_files(HWND panel) {
    if (!g_select_files_dialog) {
        MessageBeep(0);
        return;
    }
    g_selection.total = 0;
    g_panel.encrypted_input = FALSE;
    send_command(panel, CMD_STATUS_ORIGINAL);
    // The dialog may leave another directory current, so this one is remembered and restored
    // afterwards. An empty saved_dir means it could not be read, and the restore is skipped.
    if (!_getcwd(g_panel_state.saved_dir, sizeof g_panel_state.saved_dir)) g_panel_state.saved_dir[0] = 0;
    g_select_files_dialog(g_program.instance, panel);
    if (g_panel_state.saved_dir[0] && change_directory(g_panel_state.saved_dir) != 0) cannot_change_directory();
    // With the flag set, the name field shows a fixed text instead of a path, and input_name holds
    // that same text. It is not a file name, so code that opens the input has to look at the flag
    // first.
    if (g_selection.flag) {
        SetDlgItemText(panel, ID_NAME_FIELD, SELECTION_INPUT_TEXT);
        lstrcpyn(g_panel.input_name, SELECTION_INPUT_TEXT, sizeof g_panel.input_name);
        SetFocus(GetDlgItem(panel, ID_OUTPUT_FIELD));
    }
}

void open_optional(int (*dialog)(HINSTANCE, HWND), HWND panel) {
    if (!dialog) {
        MessageBeep(0);
        return;
    }
    dialog(g_program.instance, panel);
}

void init_panel(HWND panel) {
    // WM_INITDIALOG arrives inside CreateDialog, before on_create has the handle to store, so the
    // panel registers itself here.
    g_program.main_panel = panel;
    g_panel_state.last_hint = nullptr;
    send_command(panel, CMD_SELECT_DEFAULT_ALGORITHM);
    SendDlgItemMessage(panel, ID_NAME_FIELD, EM_LIMITTEXT, INPUT_FIELD_LIMIT, 0);
    // Neither direction is offered until an input has been looked at or a status command arrives,
    // which then enables exactly one of the two.
    EnableWindow(GetDlgItem(panel, CM_DECRYPT), FALSE);
    EnableWindow(GetDlgItem(panel, CM_ENCRYPT), FALSE);
    char pattern[PANEL_NAME_SIZE];
    lstrcpyn(pattern, g_selection.mask, sizeof pattern);
    list_directory(panel, pattern);
    SetDlgItemText(panel, ID_NAME_FIELD, g_selection.mask);
}

BOOL panel_command(HWND panel, int id, int code, LPARAM lp) {
    switch (id) {
    case CMD_APPLY_INPUT: apply_input(panel); return TRUE;
    case CM_HELP_ENCRYPT: show_help_topic(HELP_ENCRYPT); return TRUE;
    case CM_HELP_DECRYPT: show_help_topic(HELP_DECRYPT); return TRUE;
    case CM_HELP_WIPE: show_help_topic(HELP_WIPE); return TRUE;
    case CM_HELP_SELECT: show_help_topic(HELP_SELECT_FILES); return TRUE;
    case CM_HELP_F1: show_help_topic(HELP_MAIN_PANEL); return TRUE;
    case CM_HELP_USING: show_using_help(); return TRUE;
    case CM_HELP_CONTENTS: show_help_index(); return TRUE;
    case CM_ABOUT:
        about_box(g_program.instance, panel);
        repaint(panel);
        return TRUE;
    case CM_DEFAULT_PASSWORDS:
        default_passwords_dialog(g_program.instance, panel);
        repaint(panel);
        return TRUE;
    case CM_LOCK_SCREEN:
        open_optional(g_lock_screen, panel);
        repaint(panel);
        return TRUE;
    case CM_SETUP:
        open_optional(g_setup_dialog, panel);
        repaint(panel);
        return TRUE;
    case CM_DECRYPT: decrypt_sequence(panel); return TRUE;
    case CM_ENCRYPT: encrypt_sequence(panel); return TRUE;
    case CM_WIPE: wipe_sequence(panel); return TRUE;
    case CM_SELECT_FILES:
        select_files(panel);
        repaint(panel);
        return TRUE;
    case CM_EXIT:
        if (g_program.main_window) SendMessage(g_program.main_window, WM_COMMAND, CM_EXIT, 0);
        return TRUE;
    case CMD_FILE_LIST:
        if (code == LBN_SELCHANGE) file_list_changed(panel);
        return TRUE;
    case CMD_DIR_LIST: dir_list_notified(panel, code); return TRUE;
    case CMD_OPEN_FILE: open_named_file(panel, (LPCSTR)lp); return TRUE;
    case CMD_SELECT_DEFAULT_ALGORITHM:
        set_current_algorithm(default_algorithm());
        check_algorithm(panel);
        return TRUE;
    case CMD_LOAD_DEFAULTS:
        // Told once the program is up: at start-up no window can own the box yet.
        if (load_default_passwords() > 0) PostMessage(panel, PANEL_TELL_UNREADABLE_DEFAULTS, 0, 0);
        return TRUE;
    case CMD_PANEL_SHOW_ALGORITHM: check_algorithm(panel); return TRUE;
    case ID_ALG_DES1:
    case ID_ALG_DES2:
    case ID_ALG_DES3:
    case ID_ALG_SROTOR:
        set_current_algorithm((Algorithm)algorithm_of_button(id));
        check_algorithm(panel);
        return TRUE;
    case CMD_STATUS_ORIGINAL:
        CheckRadioButton(panel, ID_STATUS_ORIGINAL, ID_STATUS_ENCRYPTED, ID_STATUS_ORIGINAL);
        EnableWindow(GetDlgItem(panel, CM_DECRYPT), FALSE);
        EnableWindow(GetDlgItem(panel, CM_ENCRYPT), TRUE);
        g_panel.encrypted_input = FALSE;
        return TRUE;
    case CMD_STATUS_ENCRYPTED:
        CheckRadioButton(panel, ID_STATUS_ORIGINAL, ID_STATUS_ENCRYPTED, ID_STATUS_ENCRYPTED);
        EnableWindow(GetDlgItem(panel, CM_DECRYPT), TRUE);
        EnableWindow(GetDlgItem(panel, CM_ENCRYPT), FALSE);
        g_panel.encrypted_input = TRUE;
        return TRUE;
    case CMD_SHOW_SELECTION:
        CheckDlgButton(panel, ID_STATUS_SELECTION, g_selection.flag ? 1 : 0);
        EnableWindow(GetDlgItem(panel, CM_SELECT_FILES), !g_selection.flag);
        return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL list_directory(HWND panel, LPSTR path) {
    char pattern[PANEL_NAME_SIZE + 16];
    lstrcpyn(pattern, path, sizeof pattern);
    char oem[sizeof pattern];
    AnsiToOem(pattern, oem);
    // The directory list changes to the directory and leaves the mask, which then lists the files.
    if (!DlgDirList(panel, oem, ID_DIR_LIST, ID_DIR_TEXT, DIRECTORY_ATTRIBUTES)) return FALSE;
    // The mask is saved before the second listing because DlgDirList writes into the path buffer
    // it is given.
    char mask[sizeof pattern];
    lstrcpyn(mask, oem, sizeof mask);
    DlgDirList(panel, oem, ID_FILE_LIST, 0, FILE_ATTRIBUTES);
    OemToAnsi(mask, path);
    return TRUE;
}

void show_input_file_info(HWND panel, LPCSTR path) {
    FoundFile found;
    if (!look_up_file(path, &found)) return;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", (long)found.size);
    SetDlgItemText(panel, ID_SIZE_TEXT, text);
    format_dos_date(found.date, text, sizeof text);
    SetDlgItemText(panel, ID_DATE_TEXT, text);
    char oem[PANEL_NAME_SIZE];
    AnsiToOem(path, oem);
    int r = is_archive(oem);
    // A negative result means the file could not be opened. Size and date are already shown by
    // then, but the status and the two job buttons keep their earlier state.
    if (r < 0) {
        show_error(MSG_CANNOT_OPEN, path);
        return;
    }
    if (r == 1) {
        check_algorithm(panel);
        send_command(panel, CMD_STATUS_ENCRYPTED);
    } else {
        send_command(panel, CMD_STATUS_ORIGINAL);
    }
}

void reset_panel(HWND panel) {
    // The fields are filled before CMD_APPLY_INPUT because that command reads them back; the "*.*"
    // then becomes the current mask once the listing succeeds.
    send_command(panel, CMD_STATUS_ORIGINAL);
    SetDlgItemText(panel, ID_NAME_FIELD, "*.*");
    SetDlgItemText(panel, ID_OUTPUT_FIELD, "");
    send_command(panel, CMD_APPLY_INPUT);
}

BOOL MAINDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: init_panel(dlg); return TRUE;
    case PANEL_TELL_UNREADABLE_DEFAULTS:
        set_message(UNREADABLE_DEFAULTS_TEXT);
        information_box();
        return TRUE;
    case WM_SETCURSOR: {
        HWND control = (HWND)wp;
        if (control != g_panel_state.last_hint) {
            g_panel_state.last_hint = control;
            show_hint_of(dlg, control);
        }
        return FALSE; // the cursor itself is the platform's
    }
    case WM_COMMAND: {
        int id = GET_WM_COMMAND_ID(wp, lp);
        // The status buttons share their numbers with the program's status commands; a click on one is
        // not a status change.
        if ((id == CMD_STATUS_ORIGINAL || id == CMD_STATUS_ENCRYPTED || id == CMD_SHOW_SELECTION) && lp != 0)
            return TRUE;
        return panel_command(dlg, id, GET_WM_COMMAND_CMD(wp, lp), lp);
    }
    case WM_DESTROY:
        if (g_program.main_panel == dlg) g_program.main_panel = nullptr;
        return FALSE;
    }
    return FALSE;
}
