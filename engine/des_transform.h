// DES I, II and III member data: ECB blocks through the block-cipher library and a count byte.
#pragma once
#include "engine/block_stream.h"
#include "engine/cipher_result.h"
#include "engine/progress.h"
#include "win/types.h"

// variant: 1 DES I, 2 DES II, 3 DES III. direction: 1 encrypt, 0 decrypt. The bytes read are counted
// into progress and reported against file_size. frame: where the member ends in the input and the
// CRCs taken on the way (none by default).
CipherResult des_transform(int variant, HFILE in, HFILE out, const char* key, int direction, LONG file_size,
                           const Progress& progress, const MemberFrame& frame = MemberFrame{});

// Sets an all-zero key for each key size the library has bound, so that no schedule of a job's key stays
// in the library's memory once the job is over.
void forget_cipher_keys();

// The clock the filler bytes come from (milliseconds within the second, in 10 ms steps).
unsigned filler_clock_ms();

// Members of at least this many bytes (as listed) are enciphered on worker threads, up to `threads`
// of them; the bytes, reports and stops are the same either way. For tests and benchmarks; both
// return the figure before.
long des_set_workers_from(long bytes);
int des_set_worker_threads(int threads);
