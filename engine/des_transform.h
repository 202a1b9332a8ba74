// DES I, II and III member data: ECB blocks through the block-cipher library and a count byte.
#pragma once
#include "engine/cipher_result.h"
#include "engine/progress.h"
#include "win/types.h"

// variant: 1 DES I, 2 DES II, 3 DES III. direction: 1 encrypt, 0 decrypt. The bytes read are counted
// into progress and reported against file_size.
CipherResult des_transform(int variant, HFILE in, HFILE out, const char* key, int direction, LONG file_size,
                           const Progress& progress);

// Sets an all-zero key for each key size the library has bound, so that no schedule of a job's key stays
// in the library's memory once the job is over.
void forget_cipher_keys();

// The clock the filler bytes come from (milliseconds within the second, in 10 ms steps).
unsigned filler_clock_ms();
