// The archive job's common course for its three modes, the temporary-drive choice and name matching.
#include "engine/job.h"
#include "engine/archive_header.h"
#include "engine/archive_reader.h"
#include "engine/archive_writer.h"
#include "engine/file_ops.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/settings_record.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cctype>
#include <cstring>

JobRequest g_job;
JobState g_state;
TempDriveRecord g_temp_drives;
LONG g_target_free = 0x7FFFFFFF;
BYTE g_copy_buffer[COPY_BUFFER_SIZE];
char g_job_archive[JOB_PATH_SIZE];
int g_transform_failure = 13;

int choose_temp_drive(LONG total, const char* archive_path, TempDriveRecord* record) {
    LONG S = total;
    if (record->first_free < S) return -1;
    int drive = std::toupper((unsigned char)archive_path[0]) - 'A' + 1;
    if (drive == record->first_drive) {
        if (2LL * S < record->first_free) return 0;
    } else {
        return 0;
    }
    return record->second_free > S ? 1 : -1;
}

int match_name(const char* name, const char* pattern) {
    for (;;) {
        while (*pattern == '*' || *pattern == '?') {
            if (*pattern == '*') {
                pattern++;
                while (*name && *name != *pattern)
                    name++;
            } else {
                if (!*name) return 0;
                name++;
                pattern++;
            }
        }
        if (*name != *pattern) return 0;
        if (!*name) return 1;
        name++;
        pattern++;
    }
}

int member_selected(const char* name, const char* const* names, WORD count) {
    for (WORD i = 0; i < count; i++)
        if (match_name(name, names[i])) return 1;
    return 0;
}

HFILE create_temp_file(char* name, int size) {
    char path[OFS_MAXPATHNAME + 1] = "";
    int drive = g_job.temp ? g_job.temp->first_drive : 0;
    BYTE letter = drive >= 1 && drive <= 26 ? (BYTE)(('A' + drive - 1) | TF_FORCEDRIVE) : 0;
    HFILE h = HFILE_ERROR;
    // The temporary-file service creates the name exclusively and owner-only; the read-only attribute
    // then keeps other programs from writing into it.
    if (GetTempFileName(letter, "KV", 0, path) != 0) h = _lcreat(path, 1);
    lstrcpyn(name, path, size);
    return h;
}

void remove_temp_file(const char* name) {
    switch (remove_file(name, 1)) {
    case 1: show_error(30, name); break;
    case 3: show_error(32, " !"); break;
    case 4: show_error(5, name); break;
    }
}

static HCURSOR wait_cursor() {
    if (!g_job.status_window) return nullptr;
    return SetCursor(LoadCursor(nullptr, IDC_WAIT));
}
static void restore_cursor(HCURSOR c) {
    if (g_job.status_window) SetCursor(c);
}

static int stop_path(char mode, HFILE old_archive) {
    if (mode == 'A') {
        g_state.stop = true;
        HCURSOR saved = wait_cursor();
        if (g_new_archive != HFILE_ERROR) {
            if (_lclose(g_new_archive) != 0) show_error(10, " !");
            g_new_archive = HFILE_ERROR;
        }
        if (g_new_archive_name[0]) remove_temp_file(g_new_archive_name);
        g_new_archive_name[0] = 0;
        restore_cursor(saved);
    }
    if (old_archive != HFILE_ERROR) _lclose(old_archive);
    return 1;
}

extern unsigned char* g_written; // per entry: a new member of that name was written (archive_writer)

int run_archive_job(char mode, const char* archive_path, const char* const* names, const LONG* sizes,
                    WORD count) {
    TempDriveRecord* rec = g_job.temp ? g_job.temp : &g_temp_drives;
    if (mode == 'A') {
        int choice = choose_temp_drive(g_job.total, archive_path, rec);
        if (choice < 0) {
            show_error(19, " !");
            return 0;
        }
        if (choice == 1) {
            rec->first_drive = rec->second_drive;
            rec->first_free = rec->second_free;
        }
    }
    HFILE old_archive = _lopen(archive_path, OF_READ);
    // An archive that is there but cannot be read is no new archive: merging into it would replace
    // its members by the new ones.
    if (old_archive == HFILE_ERROR && (mode != 'A' || (g_job.merge && _access(archive_path, 0) == 0))) {
        show_error(3, archive_path);
        return 0;
    }
    const bool had_archive = old_archive != HFILE_ERROR;
    lstrcpyn(g_job_archive, archive_path, sizeof g_job_archive);

    g_new_archive = HFILE_ERROR;
    g_new_archive_name[0] = 0;
    if (mode == 'A') {
        g_new_archive = create_temp_file(g_new_archive_name, sizeof g_new_archive_name);
        if (g_new_archive == HFILE_ERROR) {
            show_error(4, g_new_archive_name);
            if (g_new_archive_name[0]) remove_file(g_new_archive_name, 1);
            g_new_archive_name[0] = 0;
            if (old_archive != HFILE_ERROR) _lclose(old_archive);
            return 0;
        }
    }

    crc16_init_table();
    g_state.files_left = count;
    g_state.remaining = g_job.total;
    g_state.done = 0;
    g_state.processed = 0;
    g_state.damaged = 0;

    bool member_phase = true;
    if (mode == 'A') {
        new_files_phase(names, sizes, count);
        if (g_state.stop) return stop_path(mode, old_archive);
        if (g_state.processed == 0 || old_archive == HFILE_ERROR || !g_job.merge) member_phase = false;
    }

    g_state.confirm_overwrite = g_settings.PBO != 0;
    WORD extracted = 0;
    if (mode == 'X' && count == 0) member_phase = false;
    while (member_phase && read_header(old_archive)) {
        const char* name = header_name();
        if (mode == 'A') {
            bool replaced = false;
            for (WORD i = 0; i < count && !replaced; i++)
                if (g_written && g_written[i] && match_name(name, names[i])) replaced = true;
            if (replaced) {
                pass_over_data(old_archive);
            } else {
                set_status_word("Merging");
                copy_member(old_archive);
            }
            if (g_state.stop) return stop_path(mode, old_archive);
            yield_to_windows();
        } else if (mode == 'L') {
            list_member(old_archive);
        } else if (mode == 'T') {
            test_member(old_archive);
            if (!g_state.stop) yield_to_windows();
            if (g_state.stop) return stop_path(mode, old_archive);
        } else {
            if (member_selected(name, names, count)) {
                LONG size = sizes ? sizes[extracted] : 0;
                extracted++;
                g_state.files_left--;
                set_status_number(IDC_FILES_LEFT, g_state.files_left);
                decrypt_member(old_archive, size);
                if (extracted >= count) member_phase = false;
                if (g_state.stop) return stop_path(mode, old_archive);
            } else {
                pass_over_data(old_archive);
            }
        }
    }

    HCURSOR saved = wait_cursor();
    if (old_archive != HFILE_ERROR) {
        _lclose(old_archive);
        old_archive = HFILE_ERROR;
    }
    if (mode == 'A' && finish_archive(archive_path, g_job.merge && had_archive)) {
        restore_cursor(saved);
        return stop_path(mode, old_archive);
    }
    restore_cursor(saved);
    return 0;
}
