// The archive job's common course for its modes: the temporary drive, the archives, the member loop.
#include "engine/job.h"
#include "engine/algorithm_table.h"
#include "engine/des_transform.h"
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
#include "win/host_files.h"
#include "win/kernel.h"
#include <cstring>

// The hourglass while the job finishes or gives up an archive.
static void busy(bool on) {
    if (g_presenter.busy) g_presenter.busy(on);
}

static int stop_path(const JobRequest& job, char mode, HFILE old_archive) {
    if (mode == 'A') {
        g_state.stop = true;
        busy(true);
        kv_pending_discard(&g_new_archive.pending); // unnamed, or removed: nothing is left of it
        busy(false);
    }
    if (old_archive != HFILE_ERROR) _lclose(old_archive);
    g_state.archive_name = nullptr;
    return 1;
}

// Opens the archive an encrypt job updates and takes its update lock, held until the job closes it: the
// handle, HFILE_ERROR when there is no archive (or it cannot be read), or LOCK_REFUSED when another run
// holds the lock. The lock is on the file itself; a run that finished meanwhile has put another file in
// its place, which is opened and locked again.
static const HFILE LOCK_REFUSED = -2;
static HFILE open_locked(const char* archive_path) {
    for (int attempt = 0; attempt < 20; attempt++) {
        HFILE h = _lopen(archive_path, OF_READ);
        if (h == HFILE_ERROR) return h;
        if (kv_lock_handle(h) != 0) {
            _lclose(h);
            return LOCK_REFUSED;
        }
        if (kv_handle_is(h, archive_path)) return h;
        _lclose(h);
    }
    return LOCK_REFUSED;
}

// The new archive goes beside the archive when that file system has room for it with the old one
// (finishing is then one rename), else onto the job's temporary drive.
static unsigned create_new_archive(const JobRequest& job, HFILE old_archive) {
    char dir[JOB_PATH_SIZE + 4];
    const char* leaf = nullptr;
    split_dos_path(job.archive_path, dir, sizeof dir, &leaf);
    long long need = (long long)job.total + 65536 + 400LL * job.count;
    if (old_archive != HFILE_ERROR && job.merge) need += _filelengthi64(old_archive);
    long long room = kv_free_bytes(dir);
    if (room > need && kv_pending_create(dir, "new-archive", &g_new_archive.pending) == 0) return 0;
    return kv_pending_create_on_drive(job.temp.first_drive, "new-archive", &g_new_archive.pending);
}


// An old S-Rotor member decrypts only behind the S-Rotor members it was written after. When the merge
// puts others in front of it, the user is asked once before it is lost to decryption: false when the
// answer is No (the job stops, the old archive stays).
static bool keeps_its_chain(const char* name) {
    if (g_state.old_chain == g_state.new_chain || g_state.chain_break_accepted) return true;
    char ansi[MAX_STORED_NAME + 1];
    lstrcpyn(ansi, name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    set_message(ansi);
    append_message(message_text(MSG_SROTOR_CHAIN));
    if (!show_warning_box()) {
        g_state.stop = true;
        return false;
    }
    g_state.chain_break_accepted = true;
    return true;
}

int run_archive_job(char mode, const JobRequest& request) {
    // The output directories extraction keeps open are closed however the job ends, and the copies of
    // the key the job made are cleared.
    struct JobEnd {
        ~JobEnd() {
            kv_pending_forget_dirs();
            kv_dir_close(&g_new_archive.start);
            kv_dir_close(&g_new_archive.entry_dir);
            volatile char* k = g_state.srotor_key;
            for (std::size_t i = 0; i < sizeof g_state.srotor_key; i++)
                k[i] = 0;
            // Nor does the block-cipher library keep the job's key.
            forget_cipher_keys();
        }
    } job_end;
    JobRequest job = request; // the temporary-drive choice below is this job's own
    g_state.pump_every_report = job.settings.IMR != 0;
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
    HFILE old_archive = mode == 'A' ? open_locked(archive_path) : _lopen(archive_path, OF_READ);
    if (old_archive == LOCK_REFUSED) {
        // The second of two updates fails at once rather than wait: the first one's result is what the
        // user then finds, and korvan30's window never hangs on another program.
        show_error_name(MSG_ARCHIVE_IN_USE, archive_path);
        g_state.errors = true;
        return 0;
    }
    if (mode == 'A') {
        // Under the lock: a link at the path would be replaced by the new archive while the file it
        // leads to kept the old members; and a job prepared for a new archive leaves an archive that
        // another run created meanwhile as it is.
        kv::dos::EntryKind at = kv::dos::entry_info(archive_path).kind;
        WORD refused = at == kv::dos::ENTRY_LINK                                  ? MSG_ARCHIVE_IS_LINK
                       : job.new_archive && at != kv::dos::ENTRY_MISSING ? MSG_ARCHIVE_APPEARED
                                                                                  : 0;
        if (refused) {
            if (old_archive != HFILE_ERROR) _lclose(old_archive);
            show_error_name(refused, archive_path);
            g_state.errors = true;
            return 0;
        }
    }
    // An archive that is there but cannot be read is no new archive: merging into it would replace
    // its members by the new ones.
    if (old_archive == HFILE_ERROR && (mode != 'A' || (job.merge && _access(archive_path, 0) == 0))) {
        show_error_name(MSG_CANNOT_OPEN, archive_path);
        return 0;
    }
    // Something at the path (an archive, or what the user asked to replace) is replaced; else the new
    // archive takes the path only if no other run has put one there meanwhile.
    const bool had_archive = old_archive != HFILE_ERROR || (mode == 'A' && _access(archive_path, 0) == 0);
    g_state.archive_name = archive_path;
    g_state.bad_header = false;

    kv_dir_close(&g_new_archive.start);
    kv_dir_close(&g_new_archive.entry_dir);
    g_new_archive = NewArchive{};
    char start[JOB_PATH_SIZE + 200];
    if (mode == 'A' && _getcwd(start, sizeof start)) kv_dir_open(start, &g_new_archive.start);
    if (mode == 'A' && create_new_archive(job, old_archive) != 0) {
        show_error_name(MSG_CANNOT_CREATE, g_new_archive.pending.shown.empty() ? archive_path
                                                                          : g_new_archive.pending.shown.c_str());
        if (old_archive != HFILE_ERROR) _lclose(old_archive);
        g_state.archive_name = nullptr;
        return 0;
    }

    crc16_init_table();
    g_state.files_left = job.count;
    g_state.remaining = job.total;
    g_state.done = 0;
    g_state.processed = 0;
    g_state.damaged = 0;
    lstrcpyn(g_state.srotor_key, key_of(job.keys, ALG_SROTOR), sizeof g_state.srotor_key);
    g_state.old_chain.clear();
    g_state.new_chain.clear();
    g_state.chain_break_accepted = false;

    bool member_phase = true;
    if (mode == 'A') {
        new_files_phase(job);
        if (g_state.stop) return stop_path(job, mode, old_archive);
        if (g_state.processed == 0 || old_archive == HFILE_ERROR || !job.merge) member_phase = false;
        g_state.new_chain = g_new_archive.srotor_lengths;
    }

    g_state.confirm_overwrite = job.settings.PBO != 0;
    WORD extracted = 0;
    if (mode == 'X' && job.count == 0) member_phase = false;
    // A merge passes over the old members that a new member of the same name replaced; an extraction
    // takes the members its names pick.
    StoredNamePatterns picked;
    DosNameSet replaced;
    if (member_phase && mode == 'A')
        replaced = DosNameSet(job.names, job.count, &g_new_archive.written);
    else if (member_phase && mode == 'X')
        picked = StoredNamePatterns(job.names, job.count, nullptr, false); // names chosen from the listing
    while (member_phase && read_header(old_archive)) {
        const char* name = header_name();
        if (mode == 'A') {
            if (replaced.contains(name)) {
                long long n = pass_over_member(old_archive, false);
                if (n >= 0) g_state.old_chain.push_back((DWORD)n);
            } else {
                long long n = srotor_length(old_archive);
                if (n >= 0 && !keeps_its_chain(name)) return stop_path(job, mode, old_archive);
                set_status_word("Merging");
                copy_member(old_archive);
                if (n >= 0) {
                    g_state.old_chain.push_back((DWORD)n);
                    g_state.new_chain.push_back((DWORD)n);
                }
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
            if (picked.selected_as_listed(name)) {
                LONG size = job.sizes ? job.sizes[extracted] : 0;
                extracted++;
                g_state.files_left--;
                show_files_left(g_state.files_left);
                decrypt_member(job, old_archive, size);
                if (extracted >= job.count) member_phase = false;
                if (g_state.stop) return stop_path(job, mode, old_archive);
            } else {
                pass_over_member(old_archive);
            }
        }
    }

    if (g_state.bad_header) {
        // A header that cannot be read is counted as a damaged member. A merge would lose every member
        // behind it: the old archive stays as it is.
        if (mode == 'T') {
            g_state.processed++;
            g_state.damaged++;
        }
        if (mode == 'A') return stop_path(job, mode, old_archive);
    }

    busy(true);
    // The old archive (and with it the update lock) is closed only once the new one is in its place.
    if (mode == 'A' && finish_archive(job, job.merge && old_archive != HFILE_ERROR, had_archive)) {
        busy(false);
        return stop_path(job, mode, old_archive);
    }
    if (old_archive != HFILE_ERROR) _lclose(old_archive);
    g_state.archive_name = nullptr;
    busy(false);
    return 0;
}
