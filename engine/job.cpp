// The archive job's common course for its modes: the temporary drive, the archives, the member loop.
#include "engine/job.h"
#include "engine/archive_header.h"
#include "engine/archive_reader.h"
#include "engine/archive_writer.h"
#include "engine/file_ops.h"
#include "engine/job_state.h"
#include "engine/member_data.h"
#include "engine/member_names.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/temp_files.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"

static HCURSOR wait_cursor(const JobRequest& job) {
    if (!job.status_window) return nullptr;
    return SetCursor(LoadCursor(nullptr, IDC_WAIT));
}
static void restore_cursor(const JobRequest& job, HCURSOR c) {
    if (job.status_window) SetCursor(c);
}

static int stop_path(const JobRequest& job, char mode, HFILE old_archive) {
    if (mode == 'A') {
        g_state.stop = true;
        HCURSOR saved = wait_cursor(job);
        if (g_new_archive.file != HFILE_ERROR) {
            if (_lclose(g_new_archive.file) != 0) show_error(MSG_WRITE_ERROR, " !");
            g_new_archive.file = HFILE_ERROR;
        }
        if (g_new_archive.name[0]) remove_temp_file(g_new_archive.name);
        g_new_archive.name[0] = 0;
        restore_cursor(job, saved);
    }
    if (old_archive != HFILE_ERROR) _lclose(old_archive);
    return 1;
}

static bool replaced_by_new_member(const JobRequest& job, const char* name) {
    for (WORD i = 0; i < job.count; i++)
        if (i < g_new_archive.written.size() && g_new_archive.written[i] &&
            match_stored_name(name, job.names[i]))
            return true;
    return false;
}

int run_archive_job(char mode, const JobRequest& request) {
    JobRequest job = request; // the temporary-drive choice below is this job's own
    g_state.status_window = job.status_window;
    const char* archive_path = job.archive_path;
    if (mode == 'A') {
        int choice = choose_temp_drive(job.total, archive_path, &job.temp);
        if (choice < 0) {
            show_error(MSG_NO_TEMP_SPACE, " !");
            return 0;
        }
        if (choice == 1) {
            job.temp.first_drive = job.temp.second_drive;
            job.temp.first_free = job.temp.second_free;
        }
    }
    HFILE old_archive = _lopen(archive_path, OF_READ);
    // An archive that is there but cannot be read is no new archive: merging into it would replace
    // its members by the new ones.
    if (old_archive == HFILE_ERROR && (mode != 'A' || (job.merge && _access(archive_path, 0) == 0))) {
        show_error(MSG_CANNOT_OPEN, archive_path);
        return 0;
    }
    const bool had_archive = old_archive != HFILE_ERROR;

    g_new_archive = NewArchive{};
    if (mode == 'A') {
        g_new_archive.file = create_temp_file(job.temp.first_drive, g_new_archive.name, sizeof g_new_archive.name);
        if (g_new_archive.file == HFILE_ERROR) {
            show_error(MSG_CANNOT_CREATE, g_new_archive.name);
            if (g_new_archive.name[0]) remove_file(g_new_archive.name, 1);
            g_new_archive.name[0] = 0;
            if (old_archive != HFILE_ERROR) _lclose(old_archive);
            return 0;
        }
    }

    crc16_init_table();
    g_state.files_left = job.count;
    g_state.remaining = job.total;
    g_state.done = 0;
    g_state.processed = 0;
    g_state.damaged = 0;

    bool member_phase = true;
    if (mode == 'A') {
        new_files_phase(job);
        if (g_state.stop) return stop_path(job, mode, old_archive);
        if (g_state.processed == 0 || old_archive == HFILE_ERROR || !job.merge) member_phase = false;
    }

    g_state.confirm_overwrite = g_settings.PBO != 0;
    WORD extracted = 0;
    if (mode == 'X' && job.count == 0) member_phase = false;
    while (member_phase && read_header(old_archive)) {
        const char* name = header_name();
        if (mode == 'A') {
            if (replaced_by_new_member(job, name)) {
                pass_over_data(old_archive);
            } else {
                set_status_word("Merging");
                copy_member(old_archive);
            }
            if (g_state.stop) return stop_path(job, mode, old_archive);
            yield_to_windows();
        } else if (mode == 'L') {
            list_member(job, old_archive);
        } else if (mode == 'T') {
            test_member(job, old_archive);
            if (!g_state.stop) yield_to_windows();
            if (g_state.stop) return stop_path(job, mode, old_archive);
        } else {
            if (member_selected(name, job.names, job.count)) {
                LONG size = job.sizes ? job.sizes[extracted] : 0;
                extracted++;
                g_state.files_left--;
                set_status_number(IDC_FILES_LEFT, g_state.files_left);
                decrypt_member(job, old_archive, size);
                if (extracted >= job.count) member_phase = false;
                if (g_state.stop) return stop_path(job, mode, old_archive);
            } else {
                pass_over_data(old_archive);
            }
        }
    }

    HCURSOR saved = wait_cursor(job);
    if (old_archive != HFILE_ERROR) {
        _lclose(old_archive);
        old_archive = HFILE_ERROR;
    }
    if (mode == 'A' && finish_archive(job, job.merge && had_archive)) {
        restore_cursor(job, saved);
        return stop_path(job, mode, old_archive);
    }
    restore_cursor(job, saved);
    return 0;
}
