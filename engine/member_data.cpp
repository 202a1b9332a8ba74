// Member data: which cipher an algorithm runs, and every copy of member data between two files.
#include "engine/member_data.h"
#include "engine/algorithm_table.h"
#include "engine/archive_header.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "win/kernel.h"

// Looks up an algorithm's cipher in its table row, runs it between two open files, and turns a
// negative result into a message and a stopped job. run_transform is the silent step and
// transform_member adds the report. copy_data moves bytes without a cipher and hands its message
// number back instead of showing it; the head and tail bytes it collects are what
// member_layout_fits judges. pass_over_data skips what g_header still counts as unread.
static WORD failure_message(CipherResult r) {
    switch (r) {
    case CIPHER_WRITE_FAILED: return MSG_WRITE_ERROR;
    case CIPHER_DAMAGED: return MSG_DAMAGED_DATA;
    default: return MSG_READ_ERROR;
    }
}

CipherResult run_transform(HFILE in, HFILE out, int direction, Algorithm alg, const KeyBuffers& keys,
                           LONG file_size, const Progress& progress, const MemberFrame& frame) {
    // The cast turns a negative value into a huge one, so this one test keeps both ends out of the
    // table lookup below.
    if ((unsigned)alg >= ALGORITHM_COUNT) return CIPHER_READ_FAILED;
    const AlgorithmRow& row = ALGORITHMS[alg];
    // A cipher that does not turn its key only reads it.
    char* key = row.turns_key ? g_state.srotor_key : const_cast<char*>(key_of(keys, alg));
    return row.transform(in, out, key, direction, file_size, progress, frame);
}

void report_transform_failure(CipherResult r, const char* in_name, const char* out_name) {
    WORD number = failure_message(r);
    // Only a write error concerns the output; a damaged or unreadable member is blamed on the
    // input.
    show_error_name(number, number == MSG_WRITE_ERROR ? out_name : in_name);
    g_state.stop = true;
}

CipherResult transform_member(HFILE in, HFILE out, int direction, Algorithm alg, const KeyBuffers& keys,
                              LONG file_size, const Progress& progress, const char* in_name, const char* out_name,
                              const MemberFrame& frame) {
    CipherResult r = run_transform(in, out, direction, alg, keys, file_size, progress, frame);
    // Results of zero or more go back to the caller without a message and without stopping the
    // job.
    if (r < 0) report_transform_failure(r, in_name, out_name);
    return r;
}

MemberFrame crc_frame() {
    MemberFrame f;
    f.crc_update = crc16_update;
    return f;
}

// The buffer is static, so all calls share it and two copies must not run at the same time.
int copy_data(const DataCopy& c, DWORD* moved) {
    static BYTE buffer[65536];
    UINT piece = c.piece_size < sizeof buffer ? c.piece_size : (UINT)sizeof buffer;
    // Nobody sees the pieces of a copy without progress: they go as large as the buffer, with the same
    // bytes and the same failures, in fewer system calls.
    if (!c.progress && !c.aligned) piece = (UINT)sizeof buffer;
    DWORD left = c.count;
    DWORD total = 0;
    UINT want = piece;
    if (c.aligned) {
        long long at = _llseeki64(c.out, 0, SEEK_CUR);
        // The first piece is cut to reach a boundary: at position 20000 with pieces of 8192, 20000
        // % 8192 is 3616, so 4576 bytes are moved and the output stands at 24576.
        want = piece - (at > 0 ? (UINT)(at % (long long)piece) : 0u);
    }
    int result = 0;
    while (c.to_end || left > 0) {
        if (!c.to_end && left < want) want = (UINT)left;
        UINT got = _lread(c.in, buffer, want);
        if (c.to_end) {
            if (got == (UINT)HFILE_ERROR) {
                result = MSG_READ_ERROR;
                break;
            }
            if (got == 0) break;
        } else if (got != want) {
            // With a known count, a short read means the input ended too early; this also catches
            // HFILE_ERROR, which no wanted size equals.
            result = MSG_READ_ERROR;
            break;
        }
        if (c.out != HFILE_ERROR && _lwrite(c.out, buffer, got) != got) {
            result = MSG_WRITE_ERROR;
            break;
        }
        if (c.crc) *c.crc = crc16_update(*c.crc, buffer, got);
        // Counting from total lets the four head bytes build up over several short pieces.
        for (UINT i = 0; c.head && i < got && total + i < 4; i++)
            c.head[total + i] = buffer[i];
        if (c.tail && got) *c.tail = buffer[got - 1];
        total += got;
        left -= c.to_end ? 0 : got;
        want = piece;
        if (c.progress) {
            *c.file_done += (LONG)got;
            c.progress->count(got);
            if (c.progress->report(c.file_size, *c.file_done)) {
                result = 1;
                break;
            }
        }
    }
    if (moved) *moved = total;
    return result;
}

bool member_layout_fits(Algorithm alg, DWORD packed, const BYTE* head, BYTE tail) {
    if (packed == 0) return true; // nothing stored: an empty member
    if (alg == ALG_SROTOR) {
        // Fewer than four bytes cannot hold the length prefix, so head must not be decoded.
        if (packed < 4) return false;
        unsigned long long n = get_le(head, 0, 4);
        // A length of 300 gives (300 + 127) / 128 = 3 blocks, so packed must be 4 + 384 = 388. The
        // 64-bit type keeps a length near the 32-bit limit from wrapping.
        return packed == 4 + 128 * ((n + 127) / 128);
    }
    return packed % 8 == 1 && tail >= 1 && tail <= 8;
}

int pass_over_data(HFILE archive) {
    // The move is relative, so the archive must stand where the unread data begins. When it fails,
    // the counts in g_header stay as they were.
    if (g_header.data_left > 0 && _llseeki64(archive, g_header.data_left, SEEK_CUR) < 0) return -1;
    g_header.data_left = 0;
    g_header.packed = 0;
    return 0;
}
