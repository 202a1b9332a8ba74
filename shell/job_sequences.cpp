// The encrypt, decrypt and wipe sequences. Every check that fails stops the sequence where it is; what
// an earlier step did stays done.
#include "shell/job_sequences.h"
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "resources/korvan30_ids.h"
#include "selection/drives.h"
#include "shell/job_dialogs.h"
#include "shell/output_dialog.h"
#include "shell/panel_target.h"
#include "selection/selection_list.h"
#include "shell/main_panel.h"
#include "shell/main_window.h"
#include "shell/message_boxes.h"
#include "shell/password_dialogs.h"
#include "shell/status_dialog.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include "jobs/job_preparation.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Runs the three jobs of the panel. Each sequence reads and checks the names, takes the files from
// the selection list or makes a selection of one, and shows its dialogs before it calls run_job,
// which turns the selection into arrays and opens the status dialog. The steps share g_panel,
// g_panel_state and g_selection, so their order matters: the names must be final and the current
// directory settled before the job starts. After the job the selection total goes back to 0.
JobArrays g_job_arrays;

namespace {

const UINT MSG_OVERWRITE = 76;
const UINT MSG_WIPE_LOST = 77;
const UINT MSG_MERGE = 126;
const UINT MSG_REMOVE_FROM_LIST = 27;
const UINT MSG_CANNOT_CHANGE_DIRECTORY = 119;

bool has_wildcard(LPCSTR text) {
    return std::strchr(text, '*') || std::strchr(text, '?');
}

// A loaded message in the Information box.
void information(UINT id) {
    if (load_string(id, g_message, sizeof g_message) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return;
    }
    information_box();
}

// The Warning box over `text` followed by message `id`: TRUE for "&Yes".
BOOL ask(LPCSTR text, UINT id) {
    char tail[MESSAGE_BUFFER_SIZE];
    // The tail has its own buffer because the message is put together afterwards. A text that
    // cannot be loaded counts as "No", so nothing is overwritten or wiped without the question
    // having been asked.
    if (load_string(id, tail, sizeof tail) <= 0) {
        show_error(MSG_NO_STRING, " !");
        return FALSE;
    }
    set_message(text);
    append_message(tail);
    return warning_box() != 0;
}

void refresh_file_list(HWND panel) {
    // DlgDirList may write to the mask it is given, so it gets a local array and not a literal.
    char mask[] = "*.*";
    DlgDirList(panel, mask, ID_FILE_LIST, 0, DDL_READWRITE | DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE);
}

// The buffer behind out must hold INPUT_FIELD_LIMIT characters and the terminator.
void take_field(HWND panel, int id, LPSTR out) {
    GetDlgItemText(panel, id, out, INPUT_FIELD_LIMIT + 1);
}

void apply_extension_rule(void) {
    if (!g_settings.HVE || std::strchr(g_panel.output_name, '.')) return;
    // The name, the dot and the extension must together stay below the buffer size to leave room
    // for the terminator; otherwise the name is left as it is.
    if (lstrlen(g_panel.output_name) + 1 + lstrlen(g_settings.EXT) >= (int)sizeof g_panel.output_name) return;
    lstrcat(g_panel.output_name, ".");
    lstrcat(g_panel.output_name, g_settings.EXT);
}

// The panel's names are ANSI text, as its fields give them; the engine and DOS take OEM paths.
struct Oem {
    // A temporary Oem lives until the end of the full expression, so Oem(x).text may be passed to
    // a call but its pointer must not be kept after that statement.
    char text[PANEL_NAME_SIZE];
    explicit Oem(LPCSTR ansi) { AnsiToOem(ansi, text); }
};

// The current directory, OEM, with a final '\'. FALSE (message 119 or 205 shown) when it cannot be had
// or is longer than the starting directory can hold: a cut path would name another directory.
BOOL current_directory_with_slash(LPSTR out, int size) {
    char oem[OFS_MAXPATHNAME];
    if (!_getcwd(oem, sizeof oem)) {
        information(MSG_CANNOT_CHANGE_DIRECTORY);
        return FALSE;
    }
    int n = lstrlen(oem);
    if (n == 0 || oem[n - 1] != '\\') lstrcat(oem, "\\");
    if (lstrlen(oem) >= size) {
        char ansi[OFS_MAXPATHNAME];
        OemToAnsi(oem, ansi);
        show_error(MSG_PATH_TOO_LONG, ansi);
        return FALSE;
    }
    lstrcpy(out, oem);
    return TRUE;
}

BOOL enter_directory(LPCSTR oem_dir) {
    if (change_directory(oem_dir) != 0) {
        information(MSG_CANNOT_CHANGE_DIRECTORY);
        return FALSE;
    }
    return TRUE;
}

// The full DOS path (ANSI) of a name relative to the current directory.
BOOL full_path_of(LPCSTR ansi, LPSTR out, int size) {
    char full[OFS_MAXPATHNAME];
    // The path is built in a buffer of its own, so ansi and out may be the same buffer, as the
    // callers have it. On failure out is untouched and the caller can still show the old name.
    if (!_fullpath(full, Oem(ansi).text, sizeof full) || lstrlen(full) >= size) return FALSE;
    OemToAnsi(full, out);
    return TRUE;
}

// The output directory dialog until it reports a usable target; FALSE after Cancel. The job decides
// how the dialog completes the output name, not the status the panel shows.
BOOL choose_output(HWND panel, BOOL decrypting) {
    g_panel.decrypting = decrypting;
    // An unusable target brings a message and the dialog again; any result other than the two
    // named ones ends the choice.
    for (;;) {
        int r = output_directory_dialog(g_program.instance, panel);
        if (r == OUTPUT_USABLE) return TRUE;
        if (r != OUTPUT_UNUSABLE) return FALSE;
        show_error(MSG_NO_TARGET_SPACE, " !");
    }
}

void repaint(HWND panel) {
    InvalidateRect(panel, nullptr, TRUE);
    UpdateWindow(panel);
}

} // namespace

// Frees the two arrays but not the texts, which are part of the selection entries. The reset to an
// empty record makes a second call harmless.
void free_job_arrays(void) {
    delete[] g_job_arrays.names;
    delete[] g_job_arrays.sizes;
    g_job_arrays = JobArrays{};
}

// Fills the parallel arrays from the selection list and returns the number of entries, 0 when
// there is nothing to build or memory runs out. The names point into the entries' paths, so the
// list must stay unchanged while the arrays are in use.
int build_job_arrays(int skip) {
    if (!g_selection.first) return 0;
    int count = selection_count();
    free_job_arrays();
    // The count is kept in a WORD: 65535 entries still fit, while 65536 would wrap to 0.
    if (count <= 0 || count > 0xFFFF) return 0;
    g_job_arrays.names = new (std::nothrow) const char*[count]();
    g_job_arrays.sizes = new (std::nothrow) LONG[count]();
    if (!g_job_arrays.names || !g_job_arrays.sizes) {
        free_job_arrays();
        show_error(MSG_NO_MEMORY, " !");
        return 0;
    }
    int i = 0;
    for (SelectionEntry* e = g_selection.first; e && i < count; e = e->next, i++) {
        int len = lstrlen(e->path);
        // With skip 5, "C:\A\B\F.TXT" becomes "B\F.TXT"; with skip 0 the full path stays. A path
        // no longer than skip gives the empty text at its terminator, never a pointer beyond it.
        g_job_arrays.names[i] = e->path + (skip < len ? skip : len);
        // The engine's sizes are 32-bit; a file beyond them is refused by the job, which reads its length.
        g_job_arrays.sizes[i] = (LONG)std::min(e->size, 0x7FFFFFFFLL);
    }
    g_job_arrays.count = (WORD)count;
    return count;
}

int run_job(HWND panel, int skip, int job_command) {
    build_job_arrays(skip);
    LPCSTR archive = job_command == JOB_ENCRYPT ? g_panel.output_name : g_panel.input_name;
    // JobInputs receives pointers to these texts, so both are named locals that outlive
    // prepare_request. A wipe has no archive, and only decrypting has an output directory, which
    // g_panel.output_name then holds.
    Oem archive_oem(job_command == JOB_WIPE ? "" : archive);
    Oem output_oem(job_command == JOB_DECRYPT ? g_panel.output_name : "");
    JobInputs in;
    in.archive_path = archive_oem.text;
    in.names = g_job_arrays.names;
    in.sizes = g_job_arrays.sizes;
    in.count = g_job_arrays.count;
    // The total is capped like the single sizes: 3 GiB is passed on as 2147483647.
    in.total = (LONG)std::min(g_selection.total, 0x7FFFFFFFLL);
    in.algorithm = current_algorithm();
    in.merge = g_panel_state.merge != FALSE;
    in.new_archive = job_command == JOB_ENCRYPT && g_panel_state.new_archive;
    in.output_dir = output_oem.text;
    in.selection_list = g_selection.flag != FALSE;
    if (job_command == JOB_WIPE && g_selection.flag) in.entry_root = g_selection.start_dir;
    if (prepare_request(in) != 0) {
        // The engine's paths hold 80 characters; a cut one would name another file.
        show_error(MSG_PATH_TOO_LONG, archive);
        // The refusal is marked as a stopped job, so encrypt_sequence resets the panel after it.
        g_state.stop = true;
        return 1;
    }
    int r = run_status_dialog(g_program.instance, panel, job_command);
    repaint(panel);
    return r;
}

void encrypt_sequence(HWND panel) {
    // Both flags outlive a run. merge is set further down only when an existing archive is found,
    // so a value from the previous run would otherwise turn this job into a merge.
    g_panel_state.merge = FALSE;
    g_panel_state.new_archive = FALSE;
    if (g_selection.flag) {
        take_field(panel, ID_OUTPUT_FIELD, g_panel.output_name);
        if (!g_panel.output_name[0]) {
            show_error(MSG_NO_OUTPUT_FILE, g_panel.output_name);
            return;
        }
        apply_extension_rule();
        // With NDC set the list dialog is left out and the selection goes to the job as it stands.
        if (!g_settings.NDC) {
            int r = encrypt_files_dialog(g_program.instance, panel);
            repaint(panel);
            if (r != 0) return;
        }
    } else {
        take_field(panel, ID_NAME_FIELD, g_panel.input_name);
        if (has_wildcard(g_panel.input_name)) {
            show_error(MSG_NO_WILDCARDS, " !");
            return;
        }
        take_field(panel, ID_OUTPUT_FIELD, g_panel.output_name);
        if (!g_panel.input_name[0]) {
            show_error(MSG_NO_INPUT_FILE, " !");
            return;
        }
        if (!g_panel.output_name[0]) {
            show_error(MSG_NO_OUTPUT_FILE, " !");
            return;
        }
        FoundFile found;
        if (!look_up_file(g_panel.input_name, &found)) {
            show_error(MSG_CANNOT_OPEN, g_panel.input_name);
            refresh_file_list(panel);
            return;
        }
        // No list dialog sets the total for a single file, so it comes from the directory entry.
        g_selection.total = found.size;
        if (!make_single_selection(g_panel.input_name)) return;
        if (!start_in_single_files_directory()) return;
        apply_extension_rule();
    }
    // OK on an empty lower list leaves the total at 0 and the old selection list in place; without
    // this test that old list would be encrypted.
    if (g_selection.total == 0) return;
    if (!choose_output(panel, FALSE)) return;

    FoundFile existing;
    // The lookup has to follow the output dialog, which can still complete or change the name.
    g_panel_state.new_archive = !look_up_file(g_panel.output_name, &existing);
    if (g_settings.PBO && !g_panel_state.new_archive) {
        // The result is negative when the file cannot be read and 1 for an archive, which is
        // merged into; any other file would be overwritten, and the question says so.
        int r = is_archive(Oem(g_panel.output_name).text);
        if (r < 0) {
            show_error(MSG_CANNOT_OPEN, g_panel.output_name);
            return;
        }
        UINT question = MSG_OVERWRITE;
        if (r == 1) {
            question = MSG_MERGE;
            g_panel.encrypted_input = FALSE;
            g_panel_state.merge = TRUE;
        }
        if (!ask(g_panel.output_name, question)) return;
    }
    int r = encrypt_password_dialog(g_program.instance, panel);
    repaint(panel);
    if (r != 0) return;

    // run_job cuts the length of the starting directory off each path, so the names are relative
    // and only lead to the files when that directory is the current one.
    if (!enter_directory(g_selection.start_dir)) return;
    run_job(panel, lstrlen(g_selection.start_dir), JOB_ENCRYPT);
    // After a completed job on a selection list the panel is kept and only its file list is read
    // again; a stopped job or a single file resets the panel.
    if (g_state.stop || !g_selection.flag) {
        reset_panel(panel);
    } else {
        refresh_file_list(panel);
        if (g_panel_state.merge) information(MSG_REMOVE_FROM_LIST);
    }
    g_selection.total = 0;
}

void decrypt_sequence(HWND panel) {
    if (!g_panel.encrypted_input) {
        reset_panel(panel);
        return;
    }
    take_field(panel, ID_NAME_FIELD, g_panel.input_name);
    if (!g_panel.input_name[0]) {
        show_error(MSG_NO_INPUT_FILE, g_panel.input_name);
        return;
    }
    FoundFile found;
    if (!look_up_file(g_panel.input_name, &found)) {
        show_error(MSG_CANNOT_OPEN, g_panel.input_name);
        refresh_file_list(panel);
        return;
    }
    char saved[PANEL_NAME_SIZE];
    // The directory is noted before anything changes it; without it there would be no way back
    // after the job.
    if (!current_directory_with_slash(saved, sizeof saved)) return;
    lstrcpyn(g_panel_state.saved_dir, saved, sizeof g_panel_state.saved_dir);
    // The output directory becomes the current one below, where a relative archive name would
    // point to another file. The name is therefore made absolute first.
    if (!full_path_of(g_panel.input_name, g_panel.input_name, sizeof g_panel.input_name)) {
        show_error(MSG_CANNOT_OPEN, g_panel.input_name);
        return;
    }
    int r = decrypt_files_dialog(g_program.instance, panel);
    repaint(panel);
    if (r != 0 || g_selection.total == 0) return;
    if (!choose_output(panel, TRUE)) return;
    if (!enter_directory(Oem(g_panel.output_name).text)) return;
    r = decrypt_password_dialog(g_program.instance, panel);
    repaint(panel);
    if (r != 0) {
        // Once the output directory has been entered, both ways out lead back to the saved
        // directory: this one after Cancel and the one after the job.
        enter_directory(g_panel_state.saved_dir);
        return;
    }
    // This must come before run_job, which builds its arrays in the order of the selection list.
    order_as_in_archive(Oem(g_panel.input_name).text);
    run_job(panel, 0, JOB_DECRYPT);
    g_selection.total = 0;
    enter_directory(g_panel_state.saved_dir);
    reset_panel(panel);
}

void wipe_sequence(HWND panel) {
    if (g_selection.flag) {
        // With NDW set neither the dialog nor its test of the total takes place, and the list is
        // wiped as it stands.
        if (!g_settings.NDW) {
            int r = wipe_files_dialog(g_program.instance, panel);
            repaint(panel);
            if (r != 0 || g_selection.total == 0) return;
        }
    } else {
        take_field(panel, ID_NAME_FIELD, g_panel.input_name);
        if (has_wildcard(g_panel.input_name)) {
            show_error(MSG_NO_WILDCARDS, " !");
            return;
        }
        if (!g_panel.input_name[0]) {
            show_error(MSG_NO_INPUT_FILE, g_panel.input_name);
            return;
        }
        FoundFile found;
        if (!look_up_file(g_panel.input_name, &found)) {
            show_error(MSG_CANNOT_OPEN, g_panel.input_name);
            refresh_file_list(panel);
            return;
        }
        if (g_settings.PBW) {
            // The name takes at most PANEL_NAME_SIZE - 1 characters, so the space and the
            // terminator fit. The space separates the name from the message that ask appends.
            char text[PANEL_NAME_SIZE + 2];
            lstrcpyn(text, g_panel.input_name, PANEL_NAME_SIZE);
            lstrcat(text, " ");
            if (!ask(text, MSG_WIPE_LOST)) return;
        }
        // The file is looked up again under its full path, since it may have gone or changed size
        // while the question was open. The total and the selection then both come from this state.
        if (!full_path_of(g_panel.input_name, g_panel.input_name, sizeof g_panel.input_name) ||
            !look_up_file(g_panel.input_name, &found)) {
            show_error(MSG_CANNOT_OPEN, g_panel.input_name);
            return;
        }
        g_selection.total = found.size;
        if (!make_single_selection(g_panel.input_name)) return;
    }
    run_job(panel, 0, JOB_WIPE);
    g_selection.total = 0;
    reset_panel(panel);
}
