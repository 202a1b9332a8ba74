// Listing members, and extracting them in three steps: copy under the CRC, decrypt into a work file,
// copy the work file back over the output file.
#include "engine/archive_reader.h"
#include "engine/archive_header.h"
#include "engine/file_ops.h"
#include "engine/job_state.h"
#include "engine/member_data.h"
#include "engine/member_names.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "engine/srotor.h"
#include "engine/temp_files.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
#include "win/timelib.h"
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

void list_member(const JobRequest& job, HFILE archive) {
    const char* line = format_listing_line();
    if (g_presenter.list_line) g_presenter.list_line(line);
    // A member whose data runs past the end of the file is listed, but the archive is cut short there:
    // said once, and the listing is not the whole archive.
    const long long at = _llseeki64(archive, 0, SEEK_CUR), length = _filelengthi64(archive);
    if (at >= 0 && length >= 0 && at + (long long)g_header.data_left > length) {
        show_error_name(MSG_READ_ERROR, job.archive_path);
        g_state.errors = true;
    }
    pass_over_data(archive);
}

// Stored names come from any archive: none may lead out of the output directory, and none makes a host
// name that DOS could not spell (control characters, wildcards, ...), which adding a file never stores.
// A name ending in a separator names no file: nothing of it is made.
int safe_stored_name(const char* name) {
    if (!name[0] || name[0] == '\\' || name[0] == '/') return 0;
    for (const unsigned char* c = (const unsigned char*)name; *c; c++)
        if (kv::dos::invalid_name_char(*c)) return 0;
    const char last = name[std::strlen(name) - 1];
    if (last == '\\' || last == '/') return 0;
    const char* part = name;
    for (;;) {
        std::size_t n = std::strcspn(part, "\\/");
        if (n == 2 && part[0] == '.' && part[1] == '.') return 0;
        if (!part[n]) return 1;
        part += n + 1;
    }
}

// An empty directory gives the name alone. A separator is added only when the directory lacks one
// and there is room for it and the terminator; a result that is too long is cut to size.
static void join_path(char* out, std::size_t size, const char* dir, const char* name) {
    std::size_t n = std::strlen(dir);
    if (n == 0) {
        lstrcpyn(out, name, (int)size);
        return;
    }
    lstrcpyn(out, dir, (int)size);
    if (dir[n - 1] != '\\' && n + 1 < size) {
        out[n] = '\\';
        out[n + 1] = 0;
    }
    std::size_t have = std::strlen(out);
    lstrcpyn(out + have, name, (int)(size - have));
}

// Compares full paths without regard to case, so a relative and an absolute spelling of one path
// match. A name that cannot be expanded is compared as given.
static bool same_file(const char* a, const char* b) {
    char fa[300], fb[300];
    if (!_fullpath(fa, a, sizeof fa)) lstrcpyn(fa, a, sizeof fa);
    if (!_fullpath(fb, b, sizeof fb)) lstrcpyn(fb, b, sizeof fb);
    return lstrcmpi(fa, fb) == 0;
}

// OUTPUT_SKIP means the file is to be left alone and is no error; OUTPUT_FAILED makes
// decrypt_member report one. Only OUTPUT_OPEN leaves a pending file in out that the caller must
// finish or discard.
int create_output_file(const char* output_dir, const char* output_name, const char* archive_path, KvPending* out) {
    char path[300];
    join_path(path, sizeof path, output_dir, output_name);
    // The running program and the archive being read are never written over, asked or not.
    if (_access(path, 0) == 0) {
        char self[300] = "";
        GetModuleFileName(nullptr, self, sizeof self);
        // The running program is tested first (string 124), then the archive (125). An empty self,
        // when the module name could not be had, matches nothing.
        int which = self[0] && same_file(path, self) ? 124 : same_file(path, archive_path) ? 125 : 0;
        if (which) {
            if (load_string(which, g_message, sizeof g_message) <= 0) {
                show_error(MSG_NO_STRING, " !");
                return OUTPUT_FAILED;
            }
            show_information_box();
            return OUTPUT_SKIP;
        }
        if (g_state.confirm_overwrite) {
            char text[MESSAGE_BUFFER_SIZE], ansi[300];
            if (load_string(117, text, sizeof text) <= 0) {
                show_error(MSG_NO_STRING, " !");
                return OUTPUT_FAILED;
            }
            set_message(text);
            // Only this copy is converted for display; output_name keeps its bytes for creating
            // the file.
            lstrcpyn(ansi, output_name, sizeof ansi);
            OemToAnsi(ansi, ansi);
            append_message(ansi);
            if (load_string(76, text, sizeof text) <= 0) {
                show_error(MSG_NO_STRING, " !");
                return OUTPUT_FAILED;
            }
            append_message(text);
            // Answer 0 replaces this file, 2 replaces it and asks no more, and anything else skips
            // the member.
            switch (show_question_box()) {
            case 0: break;
            case 2: g_state.confirm_overwrite = false; break;
            default: return OUTPUT_SKIP;
            }
        }
    }
    // The member is written beside its output and takes the output's name only when it is complete and
    // right. Its directories are found (and made) below the output directory without following links.
    char rel[300];
    // Splits at the last backslash: "SUB\DEEP\A.TXT" gives the directory "SUB\DEEP" and the leaf
    // "A.TXT". Without a backslash the directory is empty.
    lstrcpyn(rel, output_name, sizeof rel);
    const char* leaf = rel;
    char* slash = std::strrchr(rel, '\\');
    if (slash) {
        *slash = 0;
        leaf = slash + 1;
    } else {
        rel[0] = 0;
        leaf = output_name;
    }
    if (kv_pending_create_below(output_dir, rel, leaf, 1, "extracting", out) != 0) return OUTPUT_FAILED;
    return OUTPUT_OPEN;
}

// Counts the unread bytes of a member as done, so the totals still add up. It is called before
// pass_over_data, while data_left still holds them.
static void account_skipped() {
    count_done(&g_state.done, &g_state.remaining, (DWORD)g_header.data_left);
}

int skip_extended_headers(HFILE archive) {
    // The size read_header took from the header's end: a padded header keeps it there, not behind the name.
    WORD next = g_header.next_size;
    while (next != 0) {
        BYTE two[2];
        if (next < 3 || next > g_header.data_left || _llseeki64(archive, next - 2, SEEK_CUR) < 0 ||
            _lread(archive, two, 2) != 2)
            return -1;
        g_header.data_left -= next;
        next = (WORD)(two[0] | two[1] << 8);
    }
    return 0;
}

// The first four bytes (as many as there are) and the last byte of the member data that starts at
// start, leaving the archive there.
static bool peek_member_ends(HFILE archive, long long start, DWORD length, BYTE* head, BYTE* tail) {
    if (length == 0) return true;
    const UINT n = length < 4 ? (UINT)length : 4u;
    if (_lread(archive, head, n) != n) return false;
    if (_llseeki64(archive, start + length - 1, SEEK_SET) < 0 || _lread(archive, tail, 1) != 1) return false;
    return _llseeki64(archive, start, SEEK_SET) == start;
}

long long pass_over_member(HFILE archive, bool turn, int* failed) {
    long long n = -1;
    int alg = algorithm_of_tag(g_header.bytes + HDR_METHOD);
    if (alg == ALG_SROTOR && skip_extended_headers(archive) == 0 && g_header.data_left >= 4) {
        BYTE prefix[4];
        if (_lread(archive, prefix, 4) == 4) {
            g_header.data_left -= 4;
            n = get_le(prefix, 0, 4);
            if (turn) srotor_pass_over(g_state.srotor_key, (DWORD)n, (g_header.data_left + 127) / 128);
        }
    }
    int r = pass_over_data(archive);
    if (failed) *failed = r;
    return n;
}

long long srotor_length(HFILE archive) {
    if (algorithm_of_tag(g_header.bytes + HDR_METHOD) != ALG_SROTOR || g_header.next_size != 0 ||
        g_header.data_left < 4)
        return -1;
    BYTE prefix[4];
    long long n = _lread(archive, prefix, 4) == 4 ? (long long)get_le(prefix, 0, 4) : -1;
    _llseeki64(archive, n < 0 ? 0 : -4, SEEK_CUR);
    return n;
}

void decrypt_member(const JobRequest& job, HFILE archive, LONG size) {
    char stored[MAX_STORED_NAME + 1];
    lstrcpyn(stored, header_name(), sizeof stored);
    const std::string shown = shown_stored_name(stored);
    const char* output_name = stored;
    if (!job.settings.CDR) {
        const char* base = stored;
        for (const char* p = stored; *p; p++)
            if (*p == '\\' || *p == '/') base = p + 1;
        output_name = base;
    }
    show_current_file(shown_stored_name(output_name).c_str());
    char output_dir_now[300];
    const char* dir = job.output_dir;
    if (!dir[0]) {
        if (!_getcwd(output_dir_now, sizeof output_dir_now)) output_dir_now[0] = 0;
        dir = output_dir_now;
    }

    // An unknown method is found before any output exists: a file of that name stays as it is.
    int alg = algorithm_of_tag(g_header.bytes + HDR_METHOD);
    if (alg < 0) {
        std::string suffix = ": " + shown + " !";
        show_error_name(MSG_UNKNOWN_FORMAT, suffix.c_str());
        g_state.errors = true;
        account_skipped();
        pass_over_data(archive);
        return;
    }
    // Streamed members make no file: their names lead nowhere.
    const bool streamed = job.stream_out != HFILE_ERROR;
    bool safe = streamed || (safe_stored_name(stored) != 0 && std::strchr(output_name, '/') == nullptr);
    KvPending out;
    int made = streamed ? OUTPUT_OPEN
               : safe   ? create_output_file(dir, output_name, job.archive_path, &out)
                        : OUTPUT_FAILED;
    if (streamed) out.file = job.stream_out;
    auto discard = [&] {
        if (!streamed) kv_pending_discard(&out);
    };
    if (made != OUTPUT_OPEN) {
        if (made == OUTPUT_FAILED) {
            show_error_name(MSG_CANNOT_CREATE, safe ? output_name : shown.c_str());
            g_state.errors = true;
        }
        account_skipped();
        pass_over_member(archive);
        return;
    }
    g_header.running_crc = 0;
    set_status_word("Copying");
    if (skip_extended_headers(archive) != 0) {
        show_error_name(MSG_READ_ERROR, job.archive_path);
        g_state.stop = true;
        discard();
        return;
    }
    // The stored bytes are decrypted straight out of the archive into the output, which is written
    // beside its final name and takes it only when the whole member was read, decrypted and its CRC
    // found right; no work file holds the stored bytes in between. A member whose layout cannot be
    // decrypted is found first from its first and last bytes, and reads are checked under the CRC.
    const DWORD data_length = g_header.data_left;
    const long long data_start = _llseeki64(archive, 0, SEEK_CUR); // archives grow beyond 2 GiB
    BYTE head[4] = {}, tail = 0;
    // A small member is read in one piece, its CRC and layout taken from memory, and decrypted from
    // there: one read of the archive instead of a look at both its ends and a read.
    static BYTE small[sizeof(BlockStream::data)];
    const bool in_memory = data_length > 0 && data_length <= sizeof small;
    bool ends_read = false;
    if (in_memory) {
        ends_read = _lread(archive, small, (UINT)data_length) == (UINT)data_length;
        if (ends_read) {
            g_header.running_crc = crc16_update(g_header.running_crc, small, (UINT)data_length);
            g_header.data_left = 0;
            std::memcpy(head, small, data_length < 4 ? data_length : 4);
            tail = small[data_length - 1];
        }
    } else {
        ends_read = data_start >= 0 && peek_member_ends(archive, data_start, data_length, head, &tail);
    }
    if (!ends_read) {
        show_error_name(MSG_READ_ERROR, job.archive_path);
        g_state.stop = true;
        discard();
        return;
    }
    if (g_presenter.member_algorithm) g_presenter.member_algorithm((Algorithm)alg);
    CipherResult r = CIPHER_DAMAGED;
    DWORD read = 0;
    if (member_layout_fits((Algorithm)alg, data_length, head, tail)) {
        set_status_word("Decrypting");
        MemberFrame frame = crc_frame();
        frame.in_limit = data_length;
        if (in_memory) {
            frame.in_data = small;
            frame.in_size = (UINT)data_length;
        } else {
            frame.in_crc = &g_header.running_crc;
            frame.in_count = &read;
        }
        r = run_transform(archive, out.file, 0, (Algorithm)alg, job.keys, size, job_progress(job.total), frame);
        g_header.data_left -= read;
        if (r == CIPHER_STOPPED) {
            discard(); // a partial output is never left behind
            return;
        }
    }
    // The rest of a member the transform did not read still counts for its CRC, which is what a
    // failure is judged by first: a wrong CRC means damaged stored bytes, whatever else went wrong.
    if (r != CIPHER_READ_FAILED && g_header.data_left > 0) {
        DataCopy rest{archive};
        rest.count = g_header.data_left;
        rest.crc = &g_header.running_crc;
        DWORD moved = 0;
        if (copy_data(rest, &moved) != 0) r = CIPHER_READ_FAILED;
        g_header.data_left -= moved;
    }
    if (r == CIPHER_READ_FAILED) {
        show_error_name(MSG_READ_ERROR, job.archive_path);
        g_state.stop = true;
        discard();
        return;
    }
    const bool crc_right = g_header.running_crc == g_header.stored_crc;
    if (!crc_right || r != CIPHER_DONE) {
        if (!crc_right || r == CIPHER_DAMAGED)
            show_error_name(crc_right ? MSG_DAMAGED_DATA : MSG_CRC_ERROR, shown.c_str());
        else
            report_transform_failure(r, shown.c_str(), output_name);
        g_state.stop = true;
        discard();
        return;
    }
    if (streamed) return;
    // Members dated before 1980 get the earliest DOS time, 1980-01-01 00:00:00.
    long stamp = (long)(std::int32_t)get_le(g_header.bytes, HDR_TIME, 4);
    WORD date = 0x21, time = 0;
    struct tm local;
    kv_localtime(stamp, &local);
    if (local.tm_year >= 80) kv_unix_to_dos(stamp, &date, &time);
    if (_dos_setftime(out.file, date, time) != 0) show_error_name(MSG_CANNOT_SET_TIME, output_name);
    const char* leaf = std::strrchr(output_name, '\\');
    leaf = leaf ? leaf + 1 : output_name;
    unsigned e = kv_pending_finish(&out, leaf, 0);
    if (e != 0) {
        show_error_name(e == DOSERR_WRITE_FAULT ? (WORD)MSG_WRITE_ERROR : (WORD)MSG_CANNOT_CREATE, output_name);
        g_state.stop = e == DOSERR_WRITE_FAULT;
        g_state.errors = true;
    }
}

void test_member(const JobRequest& job, HFILE archive) {
    char stored[MAX_STORED_NAME + 1];
    lstrcpyn(stored, header_name(), sizeof stored);
    const std::string shown = shown_stored_name(stored);
    show_current_file(shown.c_str());
    set_status_word("Testing");
    const LONG size = (LONG)g_header.packed;
    LONG file_done = 0;
    g_state.processed++;
    DWORD before = g_header.data_left;
    if (skip_extended_headers(archive) != 0) {
        show_error_name(MSG_READ_ERROR, job.archive_path);
        g_state.stop = true;
        return;
    }
    DWORD skipped = before - g_header.data_left;
    file_done += (LONG)skipped;
    count_done(&g_state.done, &g_state.remaining, (DWORD)skipped);
    const int alg = algorithm_of_tag(g_header.bytes + HDR_METHOD);
    if (alg < 0) {
        // A member that extraction cannot decrypt counts as damaged.
        std::string suffix = ": " + shown + " !";
        show_error_name(MSG_UNKNOWN_FORMAT, suffix.c_str());
        g_state.errors = true;
        g_state.damaged++;
        account_skipped();
        pass_over_member(archive);
        return;
    }
    const Progress progress = job_progress(job.total);
    int result = check_member_data(archive, &progress, size, &file_done);
    if (result == 1) return;
    if (result == MEMBER_CRC_WRONG || result == MEMBER_DAMAGED_DATA) {
        show_error_name(result == MEMBER_DAMAGED_DATA ? MSG_DAMAGED_DATA : MSG_CRC_ERROR, shown.c_str());
        g_state.errors = true;
        g_state.damaged++;
    } else if (result) {
        show_error_name((WORD)result, job.archive_path);
        g_state.stop = true;
    }
}

int check_member_data(HFILE archive, const Progress* progress, LONG size, LONG* file_done) {
    const int alg = algorithm_of_tag(g_header.bytes + HDR_METHOD);
    g_header.running_crc = 0;
    DataCopy copy{archive};
    copy.count = g_header.data_left;
    copy.crc = &g_header.running_crc;
    copy.progress = progress;
    copy.file_size = size;
    copy.file_done = file_done;
    BYTE head[4] = {}, tail = 0;
    copy.head = head;
    copy.tail = &tail;
    const DWORD data_length = g_header.data_left;
    DWORD moved = 0;
    int result = copy_data(copy, &moved);
    g_header.data_left -= moved;
    if (result) return result;
    if (g_header.running_crc != g_header.stored_crc) return MEMBER_CRC_WRONG;
    if (alg < 0 || !member_layout_fits((Algorithm)alg, data_length, head, tail)) return MEMBER_DAMAGED_DATA;
    return MEMBER_GOOD;
}
