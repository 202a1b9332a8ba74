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
#include "win/kernel.h"
#include "win/timelib.h"
#include <cctype>
#include <cstring>

static DWORD saved_bytes;

// The work file goes into the archive in 64 KiB pieces whose ends fall on 64 KiB boundaries of the
// archive, the first one short by the header's offset, so that no page of the archive is written twice.
void save_work_file(HFILE work) {
    saved_bytes = 0;
    g_header.running_crc = 0;
    DataCopy copy{work, g_new_archive.file};
    copy.to_end = true;
    copy.crc = &g_header.running_crc;
    copy.piece_size = 65536;
    copy.aligned = true;
    if (int failed = copy_data(copy, &saved_bytes)) {
        show_error((WORD)failed, " !");
        g_state.stop = true;
    }
}

int encrypt_member(const JobRequest& job, const char* name, LONG size) {
    show_current_file(name);
    if (std::strlen(name) > MAX_STORED_NAME) {
        show_error(MSG_CANNOT_OPEN, name);
        return 0;
    }
    HFILE in = _lopen(name, OF_READ);
    if (in == HFILE_ERROR) {
        show_error(MSG_CANNOT_OPEN, name);
        return 0;
    }
    // The format's sizes are 32 bits; a larger file would be stored cut or wrapped.
    long long length = _filelengthi64(in);
    if (length < 0 || length > 0x7FFFFFFFLL) {
        _lclose(in);
        show_error(MSG_TOO_LARGE, name);
        return 0;
    }
    unsigned date = 0, time = 0;
    long stamp = 0;
    if (_dos_getftime(in, &date, &time) == 0) stamp = kv_dos_to_unix((WORD)date, (WORD)time);

    char work_name[261];
    HFILE work = create_temp_file(job.temp.first_drive, work_name, sizeof work_name);
    if (work == HFILE_ERROR) {
        show_error(MSG_CANNOT_CREATE, work_name);
        if (work_name[0]) remove_file(work_name, 1);
        _lclose(in);
        g_state.stop = true;
        return 0;
    }
    set_status_word("Encrypting");
    Algorithm alg = job.algorithm;
    transform_member(in, work, 1, alg, *job.keys, size, job_progress(job.total));
    if (g_state.stop) {
        _lclose(in);
        _lclose(work);
        remove_temp_file(work_name);
        return 0;
    }
    _lclose(in);
    _lclose(work);
    work = _lopen(work_name, OF_READ);
    if (work == HFILE_ERROR) {
        show_error(MSG_CANNOT_OPEN, work_name);
        remove_file(work_name, 1);
        return 0;
    }

    LONG start = _llseek(g_new_archive.file, 0, SEEK_CUR);
    set_header_name(name);
    std::memcpy(g_header.bytes + HDR_METHOD, METHOD_TAGS[alg], 5);
    g_header.stored_crc = 0;
    if (!write_header(g_new_archive.file)) {
        show_error(MSG_WRITE_ERROR, " !");
        g_state.stop = true;
        _lclose(work);
        remove_temp_file(work_name);
        return 0;
    }
    g_header.running_crc = 0;
    _llseek(work, 0, SEEK_SET);
    set_status_word("Saving");
    save_work_file(work);
    WORD crc = g_header.running_crc;
    _lclose(work);
    remove_temp_file(work_name);
    if (g_state.stop) return 0;

    put_le(g_header.bytes, HDR_PACKED, saved_bytes, 4);
    put_le(g_header.bytes, HDR_ORIGINAL, saved_bytes, 4);
    put_le(g_header.bytes, HDR_TIME, (DWORD)stamp, 4);
    g_header.stored_crc = crc;
    if (_llseek(g_new_archive.file, start, SEEK_SET) != start || !write_header(g_new_archive.file)) {
        show_error(MSG_WRITE_ERROR, " !");
        g_state.stop = true;
        return 0;
    }
    _llseek(g_new_archive.file, 0, SEEK_END);
    return 1;
}

void new_files_phase(const JobRequest& job) {
    g_new_archive.written.assign(job.count + 1u, 0);
    for (WORD i = 0; i < job.count; i++) {
        if (g_state.stop) return;
        LONG size = job.sizes[i];
        g_state.files_left--;
        set_status_number(IDC_FILES_LEFT, g_state.files_left);
        if (size > 0) {
            if (encrypt_member(job, job.names[i], size)) {
                g_state.processed++;
                g_new_archive.written[i] = 1;
            }
        } else {
            g_state.processed++; // empty files are not stored
        }
    }
}

void copy_member(HFILE old_archive) {
    // The header goes out as it was read, its CRC bytes put back where the name's terminator stands.
    int n = g_header.bytes[HDR_NAMELEN];
    put_le(g_header.bytes, HDR_NAME + n, g_header.stored_crc, 2);
    BYTE head[2 + 256];
    head[0] = g_header.size;
    head[1] = g_header.checksum;
    std::memcpy(head + 2, g_header.bytes, g_header.size);
    g_header.bytes[HDR_NAME + n] = 0;
    if (_lwrite(g_new_archive.file, head, 2u + g_header.size) != 2u + g_header.size) {
        show_error(MSG_WRITE_ERROR, " !");
        g_state.stop = true;
        return;
    }
    DataCopy copy{old_archive, g_new_archive.file};
    copy.count = g_header.packed;
    DWORD moved = 0;
    int failed = copy_data(copy, &moved);
    g_header.packed -= moved;
    if (failed) {
        show_error((WORD)failed, " !");
        g_state.stop = true;
        return;
    }
    g_header.data_left = 0;
}

static int drive_of(const char* path) {
    return std::toupper((unsigned char)path[0]) - 'A' + 1;
}

// The finished archive replaces the old one in one rename on the archive's own drive, after its data
// has reached the device, so that the archive path holds either version at every moment.
static int put_in_place(const char* archive_path) {
    if (drive_of(g_new_archive.name) == drive_of(archive_path)) {
        if (commit_file(g_new_archive.name) != 0) return MSG_WRITE_ERROR;
        return replace_file(g_new_archive.name, archive_path) == 0 ? 0 : -1;
    }
    char near_name[261] = "";
    BYTE letter = (BYTE)(std::toupper((unsigned char)archive_path[0]) | TF_FORCEDRIVE);
    if (GetTempFileName(letter, "KV", 0, near_name) == 0) return MSG_CANNOT_CREATE;
    int r = copy_file(g_new_archive.name, near_name);
    if (r == 0 && commit_file(near_name) != 0) r = MSG_WRITE_ERROR;
    if (r == 0 && replace_file(near_name, archive_path) != 0) r = -1;
    if (r != 0) {
        remove_file(near_name, 1);
        return r;
    }
    remove_temp_file(g_new_archive.name);
    return 0;
}

int finish_archive(const JobRequest& job, bool merging) {
    const char* archive_path = job.archive_path;
    if (g_state.processed == 0) {
        _lclose(g_new_archive.file);
        g_new_archive.file = HFILE_ERROR;
        remove_file(g_new_archive.name, 1);
        g_new_archive.name[0] = 0;
        return 0;
    }
    BYTE end = 0;
    if (_lwrite(g_new_archive.file, &end, 1) != 1) {
        show_error(MSG_WRITE_ERROR, " !");
        return 1;
    }
    HFILE h = g_new_archive.file;
    g_new_archive.file = HFILE_ERROR;
    if (_lclose(h) != 0) {
        show_error(MSG_WRITE_ERROR, " !");
        return 1;
    }
    if (merging) {
        LONG old_size = file_size(archive_path);
        LONG new_size = file_size(g_new_archive.name);
        if (old_size < 0 || new_size < 0) {
            show_error(MSG_CANNOT_GET_ATTRIBUTES, " !");
            return 1;
        }
        if (!(job.target_free - old_size > new_size)) {
            show_error(MSG_NO_TARGET_SPACE, " !");
            return 1;
        }
    }
    set_status_word("Copying");
    int r = put_in_place(archive_path);
    if (r != 0) {
        show_error(r == -1 ? (WORD)MSG_CANNOT_REMOVE : (WORD)r, " !");
        g_state.stop = true; // the new archive stays where it is
    } else {
        g_new_archive.name[0] = 0;
    }
    return 0;
}
