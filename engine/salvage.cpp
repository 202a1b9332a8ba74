// Salvage: the members of a damaged archive that still read and check, copied into a new archive.
#include "engine/salvage.h"
#include "engine/algorithm_table.h"
#include "engine/archive_header.h"
#include "engine/archive_reader.h"
#include "engine/job_request.h"
#include "engine/job_state.h"
#include "engine/member_data.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
#include <cstring>

namespace {

struct Salvage {
    HFILE in = HFILE_ERROR;
    long long length = 0;
    void (*note)(const SalvageNote&, void*) = nullptr;
    void* context = nullptr;
    SalvageResult* result = nullptr;
};

void tell(Salvage& s, SalvageKind kind, const char* name, long long from = 0, long long to = 0, DWORD have = 0,
          DWORD want = 0) {
    if (kind != SALVAGE_SAVED && kind != SALVAGE_NO_END_MARKER && kind != SALVAGE_CHAIN_BROKEN) s.result->lost++;
    if (s.note) s.note(SalvageNote{kind, name, from, to, have, want}, s.context);
}

bool seek(HFILE f, long long at) {
    return _llseek(f, (LONG)at, SEEK_SET) == (LONG)at;
}

// The header at `at`, read by the engine's own reader, when it checks: a known method tag, and the
// member with its extended headers inside the file. The file is then at the member's first data byte.
bool header_checks(Salvage& s, long long at) {
    if (!seek(s.in, at) || parse_header(s.in) != HEADER_READ) return false;
    if (algorithm_of_tag(g_header.bytes + HDR_METHOD) < 0) return false;
    if (at + 2 + g_header.size + (long long)g_header.packed > s.length) return false;
    return skip_extended_headers(s.in) == 0;
}

// The first offset from `from` on where a header reads and checks, or -1. Only offsets where a method
// tag stands two bytes on are tried.
long long next_header(Salvage& s, long long from) {
    static BYTE window[65536];
    const long long last_tag = s.length - 7; // a tag needs its five bytes, a header at least seven
    for (long long base = from; base <= last_tag;) {
        if (!seek(s.in, base + 2)) return -1;
        UINT got = _lread(s.in, window, sizeof window);
        if (got == (UINT)HFILE_ERROR || got < 5) return -1;
        for (UINT i = 0; i + 5 <= got; i++) {
            if (window[i] != '-' || algorithm_of_tag(window + i) < 0) continue;
            long long at = base + i;
            if (header_checks(s, at)) return at;
        }
        base += got - 4; // the last four bytes may begin a tag that the next window completes
    }
    return -1;
}

// The bytes [from, from + count) of the archive appended to out.
int copy_raw(Salvage& s, long long from, DWORD count, HFILE out) {
    if (!seek(s.in, from)) return MSG_READ_ERROR;
    DataCopy copy{s.in, out};
    copy.count = count;
    DWORD moved = 0;
    return copy_data(copy, &moved);
}

// Cuts path after its last backslash (the directory keeps it: "D:\\" is the root, "D:" would be the
// drive's current directory) and returns the name that followed, or null.
const char* split_leaf(char* path, char* leaf, std::size_t size) {
    char* slash = std::strrchr(path, '\\');
    if (!slash || !slash[1]) return nullptr;
    lstrcpyn(leaf, slash + 1, (int)size);
    slash[1] = 0;
    return leaf;
}

} // namespace

int run_salvage_job(const char* damaged_path, const char* new_path, void (*note)(const SalvageNote&, void*),
                    void* context, SalvageResult* result) {
    SalvageResult ignored;
    Salvage s;
    s.note = note;
    s.context = context;
    s.result = result ? result : &ignored;
    *s.result = SalvageResult{};
    crc16_init_table();
    s.in = _lopen(damaged_path, OF_READ);
    if (s.in == HFILE_ERROR) {
        show_error_name(MSG_CANNOT_OPEN, damaged_path);
        return -1;
    }
    s.length = _filelengthi64(s.in);
    if (s.length < 0 || s.length > 0x7FFFFFFF) {
        _lclose(s.in);
        show_error_name(s.length < 0 ? MSG_READ_ERROR : MSG_TOO_LARGE, damaged_path);
        return -1;
    }
    char dir[JOB_PATH_SIZE + 8];
    lstrcpyn(dir, new_path, sizeof dir);
    char leaf_name[JOB_PATH_SIZE + 8];
    const char* leaf = split_leaf(dir, leaf_name, sizeof leaf_name);
    KvPending out;
    if (!leaf || kv_pending_create(dir, "salvaged-archive", &out) != 0) {
        _lclose(s.in);
        show_error_name(MSG_CANNOT_CREATE, new_path);
        return -1;
    }
    g_state.done = 0;
    g_state.remaining = (LONG)s.length;
    const Progress progress = job_progress((LONG)s.length);

    int failed = 0; // a message number, or 1 when stopped
    bool chain_told = false;
    long long at = 0;
    for (;;) {
        if (at >= s.length) {
            tell(s, SALVAGE_NO_END_MARKER, nullptr, at, at);
            break;
        }
        if (!seek(s.in, at)) {
            failed = MSG_READ_ERROR;
            break;
        }
        const int read = parse_header(s.in);
        if (read == HEADER_END && at == s.length - 1) break; // the end marker, where it belongs
        char name[MAX_STORED_NAME + 1] = "";
        if (read == HEADER_READ) {
            lstrcpyn(name, header_name(), sizeof name);
            const long long data = at + 2 + g_header.size, end = data + (long long)g_header.packed;
            if (end <= s.length) {
                if (algorithm_of_tag(g_header.bytes + HDR_METHOD) < 0) {
                    tell(s, SALVAGE_UNKNOWN_METHOD, name, at, end);
                } else if (skip_extended_headers(s.in) != 0) {
                    tell(s, SALVAGE_DAMAGED_DATA, name, at, end);
                } else {
                    LONG file_done = 0;
                    const int check = check_member_data(s.in, &progress, (LONG)g_header.packed, &file_done);
                    if (check == MEMBER_GOOD) {
                        if ((failed = copy_raw(s, at, (DWORD)(end - at), out.file)) != 0) break;
                        s.result->saved++;
                        tell(s, SALVAGE_SAVED, name, at, end);
                        if (s.result->lost && !chain_told &&
                            algorithm_of_tag(g_header.bytes + HDR_METHOD) == ALG_SROTOR) {
                            chain_told = true;
                            tell(s, SALVAGE_CHAIN_BROKEN, name, at, end);
                        }
                    } else if (check == MEMBER_CRC_WRONG || check == MEMBER_DAMAGED_DATA) {
                        tell(s, check == MEMBER_CRC_WRONG ? SALVAGE_CRC_WRONG : SALVAGE_DAMAGED_DATA, name, at, end);
                    } else {
                        failed = check;
                        break;
                    }
                }
                at = end;
                if (g_state.stop) {
                    failed = 1;
                    break;
                }
                continue;
            }
        }
        // No member can be read here: on from the next header that reads and checks.
        const long long next = next_header(s, at + 1);
        const long long to = next < 0 ? s.length : next;
        count_done(&g_state.done, &g_state.remaining, (DWORD)(to - at));
        if (read == HEADER_READ && next < 0) {
            const long long data = at + 2 + g_header.size;
            tell(s, SALVAGE_CUT_SHORT, name, at, to, (DWORD)(data < s.length ? s.length - data : 0),
                 g_header.packed);
        } else if (read == HEADER_END && next < 0) {
            tell(s, SALVAGE_SKIPPED, nullptr, at + 1, to); // bytes behind the end marker
        } else {
            tell(s, SALVAGE_SKIPPED, name[0] ? name : nullptr, at, to);
        }
        if (next < 0) break;
        at = next;
    }
    _lclose(s.in);
    const BYTE end_marker = 0;
    if (!failed && _lwrite(out.file, &end_marker, 1) != 1) failed = MSG_WRITE_ERROR;
    if (failed) {
        kv_pending_discard(&out);
        if (failed == 1) return 2;
        show_error_name((WORD)failed, failed == MSG_READ_ERROR ? damaged_path : new_path);
        return -1;
    }
    // Never over an existing file: the damaged archive itself above all.
    unsigned e = kv_pending_finish(&out, leaf, KV_FINISH_NO_REPLACE | KV_FINISH_FLUSH);
    if (e != 0) {
        show_error_name(e == DOSERR_WRITE_FAULT ? (WORD)MSG_WRITE_ERROR : (WORD)MSG_CANNOT_CREATE, new_path);
        return -1;
    }
    return s.result->lost ? 1 : 0;
}
