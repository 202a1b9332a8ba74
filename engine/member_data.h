// Member data between files: the cipher of each algorithm, the one copy through the copy buffer (with
// the CRC taken on the way when asked), and the pass over data that is not wanted.
#pragma once
#include "engine/block_stream.h"
#include "engine/cipher_result.h"
#include "engine/key_buffers.h"
#include "engine/progress.h"
#include "win/types.h"

// Runs the algorithm's cipher from in to out (direction 1 encrypt, 0 decrypt) with that algorithm's
// key from the job's keys (S-Rotor's with the job's turning key). A member that cannot be read or
// written completely must not be stored: a failure shows its message with the name of the file
// concerned (in_name, out_name: OEM) and stops the job.
CipherResult transform_member(HFILE in, HFILE out, int direction, Algorithm alg, const KeyBuffers& keys, LONG file_size,
                              const Progress& progress, const char* in_name, const char* out_name,
                              const MemberFrame& frame = MemberFrame{});
// The same without a message: the caller reports a failure (report_transform_failure) when it has
// weighed it against what else it knows of the member.
CipherResult run_transform(HFILE in, HFILE out, int direction, Algorithm alg, const KeyBuffers& keys,
                           LONG file_size, const Progress& progress, const MemberFrame& frame);
// Shows the message of a failed transform and stops the job.
void report_transform_failure(CipherResult r, const char* in_name, const char* out_name);
// The member format's CRC, for a transform's frame.
MemberFrame crc_frame();

#define COPY_BUFFER_SIZE 8192

struct DataCopy {
    HFILE in;
    HFILE out = HFILE_ERROR; // HFILE_ERROR: read only (the bytes are only checked)
    DWORD count = 0;         // bytes to move
    bool to_end = false;     // move until the input ends instead (count unused)
    WORD* crc = nullptr;     // updated with every byte moved
    // Pieces of piece_size bytes (a copy without progress moves whole buffers); with an aligned output
    // every piece but the first ends on a boundary of piece_size in the output.
    UINT piece_size = COPY_BUFFER_SIZE;
    bool aligned = false;
    // Counted and reported after every piece against file_size, file_done counting up.
    const Progress* progress = nullptr;
    LONG file_size = 0;
    LONG* file_done = nullptr;
    // When set: the first four bytes moved (as many as there were) and the last one.
    BYTE* head = nullptr;
    BYTE* tail = nullptr;
};

// The one copy loop. 0 when all bytes moved, 1 when a report stopped the job, else the message number
// of what failed (MSG_READ_ERROR, MSG_WRITE_ERROR), not shown. moved receives the bytes moved.
int copy_data(const DataCopy& copy, DWORD* moved);

// Whether member data of packed bytes whose first bytes are head (four, as many as there are) and
// whose last byte is tail has the layout its algorithm writes: DES whole blocks and a count byte 1 to 8,
// S-Rotor a length prefix and the blocks it announces. A member that fails it cannot be decrypted, how
// right its CRC may be; testing and extraction judge it alike.
bool member_layout_fits(Algorithm alg, DWORD packed, const BYTE* head, BYTE tail);

// Skips the current member's remaining data. 0, or -1 when the move failed.
int pass_over_data(HFILE archive);
