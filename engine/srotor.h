// S-Rotor, the program's own XOR stream cipher over 128-byte blocks in a 1024-step grid.
#pragma once
#include "engine/block_stream.h"
#include "engine/cipher_result.h"
#include "engine/progress.h"
#include "win/types.h"

struct SRotorKey {
    BYTE* k; // the key bytes, changed in place
    int length;
    int p;
};

void srotor_step(BYTE* x, SRotorKey* key);
// One block: 1024 steps over the 32 x 32 grid of the 1024-byte buffer.
void srotor_block(BYTE* buffer, SRotorKey* key);
// The key turns in place. The bytes read are counted into progress and reported against file_size.
// frame: where the member ends in the input and the CRCs taken on the way (none by default).
CipherResult srotor_encrypt(HFILE in, HFILE out, char* key, LONG file_size, const Progress& progress,
                            const MemberFrame& frame = MemberFrame{});
CipherResult srotor_decrypt(HFILE in, HFILE out, char* key, LONG file_size, const Progress& progress,
                            const MemberFrame& frame = MemberFrame{});

// Turns the key as decrypting a member of plain length n stored in `blocks` blocks would, without
// any data: the members of an S-Rotor chain that a job passes over still move the key on for the ones
// behind them.
void srotor_pass_over(char* key, DWORD n, DWORD blocks);

// Members of at least this many blocks have their rotor turned ahead on a worker thread, the others
// on the job thread; the bytes and the key are the same either way. For tests and benchmarks; returns
// the figure before.
long srotor_set_ahead_from(long blocks);

// The filler generator of the last block.
void srotor_seed(DWORD seed);
int srotor_draw();
