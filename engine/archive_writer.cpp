// Mode 'A': every new file becomes a member of a temporary archive; old members that no new one
// replaces are copied behind them; the finished archive then takes the old one's place.
#include "engine/archive_writer.h"
#include "engine/archive_header.h"
#include "engine/file_ops.h"
#include "engine/job_state.h"
#include "engine/member_data.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/temp_files.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
#include "win/timelib.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>


// The archive the job writes, which messages about the new archive name.
static const char* archive_shown() {
    return g_state.archive_name && g_state.archive_name[0] ? g_state.archive_name : "new archive";
}

// A name below the starting directory is reached from its open handle one directory at a time, never
// through a link (another process may swap a directory for one while the job runs); the file itself
// may be a link, whose data is stored under the link's name. A name with a drive or a root is opened
// as named.
static HFILE open_entry(const char* name) {
    bool relative = name[0] && name[0] != '\\' && name[1] != ':';
    if (!relative || g_new_archive.start.fd < 0) return _lopen(name, OF_READ);
    // The files of one directory come one after another: its handle serves them all.
    const char* slash = std::strrchr(name, '\\');
    std::string rel(name, slash ? (size_t)(slash - name) : 0);
    const char* leaf = slash ? slash + 1 : name;
    if (g_new_archive.entry_dir.fd < 0 || rel != g_new_archive.entry_rel) {
        kv_dir_close(&g_new_archive.entry_dir);
        g_new_archive.entry_rel.clear();
        const char* ignored = nullptr;
        if (kv_dir_open_below(&g_new_archive.start, name, &g_new_archive.entry_dir, &ignored) != 0)
            return HFILE_ERROR;
        g_new_archive.entry_rel = rel;
    }
    return kv_open_at(&g_new_archive.entry_dir, leaf, OF_READ, KV_AT_FOLLOW);
}

int encrypt_member(const JobRequest& job, const char* name, LONG size) {
    show_current_file(name);
    if (std::strlen(name) > MAX_STORED_NAME) {
        show_error_name(MSG_CANNOT_OPEN, name);
        return 0;
    }
    HFILE in = open_entry(name);
    if (in == HFILE_ERROR) {
        show_error_name(MSG_CANNOT_OPEN, name);
        return 0;
    }
    // The format's sizes are 32 bits; a larger file would be stored cut or wrapped.
    long long length = _filelengthi64(in);
    if (length < 0 || length > 0x7FFFFFFFLL) {
        _lclose(in);
        show_error_name(MSG_TOO_LARGE, name);
        return 0;
    }
    unsigned date = 0, time = 0;
    long stamp = 0;
    if (_dos_getftime(in, &date, &time) == 0) stamp = kv_dos_to_unix((WORD)date, (WORD)time);

    // The member goes straight into the new archive behind its header, its CRC and length taken as it
    // is written: the new archive is the job's own temporary file, and a member that does not end
    // well takes the whole new archive with it (the job stops), so no work file stands in between.
    HFILE archive = g_new_archive.pending.file;
    Algorithm alg = job.algorithm;
    const long long start = _llseeki64(archive, 0, SEEK_CUR); // archives grow beyond 2 GiB
    set_header_name(name);
    std::memcpy(g_header.bytes + HDR_METHOD, algorithm_row(alg).tag, 5);
    g_header.stored_crc = 0;
    if (start < 0 || !write_header(archive)) {
        _lclose(in);
        show_error_name(MSG_WRITE_ERROR, archive_shown());
        g_state.stop = true;
        return 0;
    }
    set_status_word("Encrypting");
    WORD crc = 0;
    g_saved.bytes = 0;
    MemberFrame frame = crc_frame();
    frame.out_crc = &crc;
    frame.out_count = &g_saved.bytes;
    frame.out_head = g_saved.head;
    transform_member(in, archive, 1, alg, job.keys, size, job_progress(job.total), name, archive_shown(), frame);
    _lclose(in);
    if (g_state.stop) return 0;

    put_le(g_header.bytes, HDR_PACKED, g_saved.bytes, 4);
    put_le(g_header.bytes, HDR_ORIGINAL, g_saved.bytes, 4);
    put_le(g_header.bytes, HDR_TIME, (DWORD)stamp, 4);
    g_header.stored_crc = crc;
    if (_llseeki64(archive, start, SEEK_SET) != start || !write_header(archive)) {
        show_error_name(MSG_WRITE_ERROR, archive_shown());
        g_state.stop = true;
        return 0;
    }
    _llseeki64(archive, 0, SEEK_END);
    if (alg == ALG_SROTOR && g_saved.bytes >= 4) g_new_archive.srotor_lengths.push_back(get_le(g_saved.head, 0, 4));
    return 1;
}

void new_files_phase(const JobRequest& job) {
    g_new_archive.written.assign(job.count + 1u, 0);
    for (WORD i = 0; i < job.count; i++) {
        if (g_state.stop) return;
        LONG size = job.sizes[i];
        g_state.files_left--;
        show_files_left(g_state.files_left);
        if (size > 0) {
            if (encrypt_member(job, job.names[i], size)) {
                g_state.processed++;
                g_new_archive.written[i] = 1;
            } else if (!g_state.stop) {
                // Told already; a job that left out a file it was asked to store is no success.
                g_state.errors = true;
            }
        } else {
            g_state.processed++; // empty files are not stored
        }
    }
}

void copy_member(HFILE old_archive) {
    // Written as every header is written, so that padding the reader let through does not carry a
    // checksum that no longer fits; an extended header behind it stays (it is part of the data).
    if (!write_header(g_new_archive.pending.file, g_header.next_size)) {
        show_error_name(MSG_WRITE_ERROR, archive_shown());
        g_state.stop = true;
        return;
    }
    DataCopy copy{old_archive, g_new_archive.pending.file};
    copy.count = g_header.packed;
    DWORD moved = 0;
    int failed = copy_data(copy, &moved);
    g_header.packed -= moved;
    if (failed) {
        show_error_name((WORD)failed, archive_shown());
        g_state.stop = true;
        return;
    }
    g_header.data_left = 0;
}

// The finished archive takes the archive path in one rename in the archive's own directory, after its
// data has reached the device, so that the path holds either version at every moment. Built on the
// temporary drive (no room beside the archive), it is first copied beside the archive. A new archive
// never replaces one that another run created meanwhile. 0, or the message number to show.
static int put_in_place(const char* archive_path, bool had_archive) {
    char dir[JOB_PATH_SIZE + 4];
    const char* leaf = nullptr;
    split_dos_path(archive_path, dir, sizeof dir, &leaf);
    KvPending& built = g_new_archive.pending;
    if (!kv_pending_beside(&built, archive_path)) {
        KvPending near;
        if (kv_pending_create(dir, "new-archive", &near) != 0) return MSG_CANNOT_CREATE;
        DataCopy copy{built.file, near.file};
        copy.to_end = true;
        DWORD moved = 0;
        int failed = _llseek(built.file, 0, SEEK_SET) != 0 ? MSG_READ_ERROR : copy_data(copy, &moved);
        kv_pending_discard(&built);
        if (failed) {
            kv_pending_discard(&near);
            return failed;
        }
        built = near;
    }
    unsigned e = kv_pending_finish(&built, leaf, (had_archive ? 0 : KV_FINISH_NO_REPLACE) | KV_FINISH_FLUSH);
    if (e == DOSERR_FILE_EXISTS) return MSG_ARCHIVE_APPEARED;
    if (e == DOSERR_WRITE_FAULT) return MSG_WRITE_ERROR;
    return e == 0 ? 0 : MSG_CANNOT_RENAME;
}

int finish_archive(const JobRequest& job, bool merging, bool had_archive) {
    const char* archive_path = job.archive_path;
    if (g_state.processed == 0) {
        kv_pending_discard(&g_new_archive.pending);
        return 0;
    }
    BYTE end = 0;
    if (_lwrite(g_new_archive.pending.file, &end, 1) != 1) {
        show_error_name(MSG_WRITE_ERROR, archive_shown());
        return 1;
    }
    if (merging) {
        long long old_size = file_size_64(archive_path);
        long long new_size = _filelengthi64(g_new_archive.pending.file);
        if (old_size < 0 || new_size < 0) {
            show_error_name(MSG_CANNOT_GET_ATTRIBUTES, archive_path);
            return 1;
        }
        if (!(job.target_free - old_size > new_size)) {
            show_error(MSG_NO_TARGET_SPACE, " !");
            return 1;
        }
    }
    set_status_word("Copying");
    int r = put_in_place(archive_path, had_archive);
    if (r != 0) {
        show_error_name((WORD)r, archive_path);
        g_state.stop = true; // nothing of the new archive is left; the old one is as it was
    }
    return 0;
}
