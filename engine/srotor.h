// S-Rotor, the program's own XOR stream cipher over 128-byte blocks in a 1024-step grid.
#pragma once
#include "win/types.h"

struct SRotorKey {
    BYTE* k; // the key bytes, changed in place
    int length;
    int p;
};

void srotor_step(BYTE* x, SRotorKey* key);
// One block: 1024 steps over the 32 x 32 grid of the 1024-byte buffer.
void srotor_block(BYTE* buffer, SRotorKey* key);
// 0 finished, 1 stopped at a report, -1 a read or write failed (g_transform_failure says which).
int srotor_encrypt(HFILE in, HFILE out, char* key, LONG* remaining, LONG* done, LONG file_size);
int srotor_decrypt(HFILE in, HFILE out, char* key, LONG* remaining, LONG* done, LONG file_size);

// The filler generator of the last block.
void srotor_seed(DWORD seed);
int srotor_draw();
