// S-Rotor blocks by whole turns of the rotor, and keystream many blocks at a time, where those are
// faster than the column-by-column rotor.
#pragma once
#include "win/types.h"

// Does the block as 1024 single steps over the 32 x 32 grid would (bytes 0 to 127 change, the scratch
// area stays as it is), moving the key bytes k[0..length-1] and the position *p on alike, and returns
// true; or returns false, touching nothing, for a key length it has no faster way for.
bool srotor_block_turns(BYTE* buffer, BYTE* k, int length, int* p);

// The keystream of `blocks` blocks in a row: ks[128 * b + i] is what block b's byte i is XORed with.
// The key bytes k[0..length-1] and *p move on as the blocks would move them; keys, when given,
// receives the 8 key bytes after each block (bytes from length on as in k). Returns false, touching
// nothing, when this machine or the chosen variant has no such way for the length.
bool srotor_keystream(BYTE* ks, BYTE (*keys)[8], int blocks, BYTE* k, int length, int* p);

// Which way srotor_keystream may go: the widest the machine runs, or none (the callers' own rotor, the
// portable way), or only the AVX-512 or only the AVX2 one. Returns the variant chosen, or -1 when the
// machine cannot run it (nothing changes).
enum { SROTOR_WIDE_AUTO = 0, SROTOR_WIDE_NONE = 1, SROTOR_WIDE_AVX512 = 2, SROTOR_WIDE_AVX2 = 3 };
int srotor_keystream_variant(int variant);
