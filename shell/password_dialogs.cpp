// The Encryption Password, Password for Decryption and Default User Passwords dialogs. What a password
// becomes (key buffers, defaults, the stored form) is the password store's business; the dialogs only
// move texts between their fields and the store.
#include "shell/password_dialogs.h"
#include "engine/algorithm_table.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "resources/korvan30_ids.h"
#include "shell/panel_target.h"
#include "store/passwords_store.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <cstring>
#include <initializer_list>

namespace {
// Ends a dialog that polls F1: its timer goes with it.
BOOL end_dialog(HWND dlg, int result) {
    KillTimer(dlg, HELP_TIMER);
    EndDialog(dlg, result);
    return TRUE;
}
} // namespace

namespace {

// Typed passwords pass through these buffers; they are cleared again before the handler returns.
void forget(char* text, size_t size) {
    volatile char* p = text;
    while (size--)
        *p++ = 0;
}

void show_algorithm(HWND dlg) {
    CheckRadioButton(dlg, ALGORITHM_FIRST_BUTTON, ALGORITHM_LAST_BUTTON, algorithm_row(current_algorithm()).button);
}

void focus_control(HWND dlg, int id) {
    SetFocus(GetDlgItem(dlg, id));
}

// Encrypting: the password already in the DES III buffer goes into the current algorithm's key buffer
// (S-Rotor and DES I its first 8 characters, DES II its first 16; DES III keeps the buffer as taken).
void spread_password() {
    Algorithm a = current_algorithm();
    if (key_of(g_keys, a) != g_keys.des3) fill_key_buffer(key_of(g_keys, a), algorithm_row(a).key_length, g_keys.des3);
}

// Takes field `id` (at most `capacity` characters) into a key buffer of that capacity.
void take_field(HWND dlg, int id, char* buffer, int capacity) {
    char text[PANEL_NAME_SIZE];
    GetDlgItemText(dlg, id, text, sizeof text);
    fill_key_buffer(buffer, capacity, text);
    forget(text, sizeof text);
}

void clear_fields(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids)
        SetDlgItemText(dlg, id, "");
}

Algorithm opened_with = ALG_DES3; // the current algorithm when the Encryption Password dialog opened
HWND algorithm_window;            // where 341 goes: the main panel

// ---- Encryption Password ----------------------------------------------------------------------------

void make_key(HWND dlg) {
    Algorithm a = current_algorithm();
    int n = algorithm_row(a).key_length;
    char* buffer = key_of(g_keys, a);
    char key[25];
    if (!random_key(key, n)) {
        // No random source: better no key than a guessable one.
        MessageBeep(0);
        return;
    }
    fill_key_buffer(buffer, n, key);
    for (int id : {ID_RANDOM, ID_PASSWORD, ID_CONFIRMATION})
        SetDlgItemText(dlg, id, key);
    forget(key, sizeof key);
    focus_control(dlg, IDOK);
}

void take_default(HWND dlg) {
    Algorithm a = current_algorithm();
    SetDlgItemText(dlg, ID_PASSWORD, current_default_password(a));
    SetDlgItemText(dlg, ID_CONFIRMATION, current_default_password(a));
    SetDlgItemText(dlg, ID_RANDOM, "");
    if (default_password_unsaved(a)) {
        // 132 "!! Danger !!\nThe current user passwort is different from the saved password !"
        if (load_string(132, g_message, sizeof g_message) <= 0) {
            show_error(MSG_NO_STRING, " !");
            return;
        }
        show_information_box();
    }
    focus_control(dlg, IDOK);
}

void encrypt_ok(HWND dlg) {
    take_field(dlg, ID_PASSWORD, g_keys.des3, 24);
    char confirmation[25];
    take_field(dlg, ID_CONFIRMATION, confirmation, 24);
    if (!g_keys.des3[0]) {
        show_error(MSG_PASSWORD_EXPECTED, " !"); // "Password expected"
        focus_control(dlg, ID_PASSWORD);
    } else if (std::strcmp(g_keys.des3, confirmation) == 0) {
        spread_password();
        KillTimer(dlg, HELP_TIMER);
        if (algorithm_window && IsWindow(algorithm_window))
            SendMessage(algorithm_window, WM_COMMAND, CMD_SHOW_ALGORITHM, 0);
        EndDialog(dlg, 0);
    } else if (confirmation[0] || GetFocus() == GetDlgItem(dlg, ID_CONFIRMATION)) {
        show_error(MSG_PASSWORDS_DIFFER, " !"); // "Passwords doesn't match"
        focus_control(dlg, ID_PASSWORD);
    } else {
        // Enter in the password field: on to the confirmation.
        focus_control(dlg, ID_CONFIRMATION);
    }
    forget(confirmation, sizeof confirmation);
}

} // namespace

BOOL ENCRYPTPWDDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        opened_with = current_algorithm();
        // The modal loop makes the top-level window the owner; the panel comes as the parameter.
        algorithm_window = lp ? (HWND)lp : GetParent(dlg);
        show_algorithm(dlg);
        SetTimer(dlg, HELP_TIMER, HELP_POLL_MS, nullptr);
        focus_control(dlg, ID_PASSWORD);
        return FALSE; // the focus is set
    case WM_TIMER:
        if (wp == HELP_TIMER) poll_help_key(dlg, HELP_PASSWORDS);
        return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_ALG_SROTOR:
        case ID_ALG_DES1:
        case ID_ALG_DES2:
        case ID_ALG_DES3: {
            if (GET_WM_COMMAND_CMD(wp, lp) != BN_CLICKED) return TRUE;
            int id = GET_WM_COMMAND_ID(wp, lp);
            Algorithm a = (Algorithm)algorithm_of_button(id);
            if (current_algorithm() != a || !IsDlgButtonChecked(dlg, id)) {
                set_current_algorithm(a);
                show_algorithm(dlg);
            }
            clear_fields(dlg, {ID_RANDOM, ID_PASSWORD, ID_CONFIRMATION});
            return TRUE;
        }
        case ID_MAKE_KEY: make_key(dlg); return TRUE;
        case ID_DEFAULT_PASSWORD: take_default(dlg); return TRUE;
        case IDOK: encrypt_ok(dlg); return TRUE;
        case IDCANCEL:
            KillTimer(dlg, HELP_TIMER);
            // The main panel shows the algorithm it had; so does the program after Cancel.
            set_current_algorithm(opened_with);
            EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- Password for Decryption ------------------------------------------------------------------------

BOOL DECRYPTPWDDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        show_algorithm(dlg);
        SetTimer(dlg, HELP_TIMER, HELP_POLL_MS, nullptr);
        focus_control(dlg, ID_PASSWORD);
        return FALSE;
    case WM_TIMER:
        if (wp == HELP_TIMER) poll_help_key(dlg, HELP_PASSWORDS);
        return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_ALG_SROTOR:
        case ID_ALG_DES1:
        case ID_ALG_DES2:
        case ID_ALG_DES3:
            // The archive decides the algorithm: the buttons only show it.
            show_algorithm(dlg);
            return TRUE;
        case IDOK:
            take_field(dlg, ID_PASSWORD, g_keys.des3, 24);
            if (!g_keys.des3[0]) {
                show_error(MSG_PASSWORD_EXPECTED, " !");
                focus_control(dlg, ID_PASSWORD);
                return TRUE;
            }
            // Every algorithm's key: the members of one archive may use any of them, and each is
            // decrypted with its own algorithm's key whatever the buttons show.
            fill_every_key(g_keys, g_keys.des3);
            return end_dialog(dlg, 0);
        case IDCANCEL:
            return end_dialog(dlg, 1);
        }
        return FALSE;
    }
    return FALSE;
}

// ---- Default User Passwords -------------------------------------------------------------------------

namespace {

// Takes the three fields through the key buffers; FALSE (message shown, focus in the field) at the
// first empty one.
BOOL take_default_fields(HWND dlg) {
    struct Field {
        int id;
        char* buffer;
        int capacity;
        WORD missing;
    } fields[] = {
        {ID_DEFAULT_8, g_keys.des1, 8, 24},
        {ID_DEFAULT_16, g_keys.des2, 16, 25},
        {ID_DEFAULT_24, g_keys.des3, 24, 26},
    };
    for (const Field& f : fields) {
        take_field(dlg, f.id, f.buffer, f.capacity);
        if (!f.buffer[0]) {
            show_error(f.missing, " !");
            focus_control(dlg, f.id);
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

BOOL USERPWDDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dlg, ID_DEFAULT_8, EM_LIMITTEXT, 8, 0);
        SendDlgItemMessage(dlg, ID_DEFAULT_16, EM_LIMITTEXT, 16, 0);
        SendDlgItemMessage(dlg, ID_DEFAULT_24, EM_LIMITTEXT, 24, 0);
        SetTimer(dlg, HELP_TIMER, HELP_POLL_MS, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wp == HELP_TIMER) poll_help_key(dlg, HELP_DEFAULT_PASSWORDS);
        return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case ID_VIEW_DEFAULTS:
            SetDlgItemText(dlg, ID_DEFAULT_8, g_defaults.current.des1);
            SetDlgItemText(dlg, ID_DEFAULT_16, g_defaults.current.des2);
            SetDlgItemText(dlg, ID_DEFAULT_24, g_defaults.current.des3);
            return TRUE;
        case IDOK:
            // Enter in a field does nothing; OK acts from its own button.
            if (GetFocus() != GetDlgItem(dlg, IDOK)) return TRUE;
            if (!take_default_fields(dlg)) return TRUE;
            take_default_passwords();
            return end_dialog(dlg, 0);
        case ID_SAVE_DEFAULTS:
            if (take_default_fields(dlg)) save_default_passwords();
            return TRUE;
        case IDCANCEL:
            return end_dialog(dlg, 1);
        }
        return FALSE;
    }
    return FALSE;
}

int encrypt_password_dialog(HINSTANCE instance, HWND owner) {
    return DialogBoxParam(instance, MAKEINTRESOURCE(DLG_ENCRYPT_PASSWORD), owner, ENCRYPTPWDDLGPROC,
                          (LPARAM)owner);
}

int decrypt_password_dialog(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_DECRYPT_PASSWORD), owner, DECRYPTPWDDLGPROC);
}

int default_passwords_dialog(HINSTANCE instance, HWND owner) {
    return DialogBox(instance, MAKEINTRESOURCE(DLG_DEFAULT_PASSWORDS), owner, USERPWDDLGPROC);
}
