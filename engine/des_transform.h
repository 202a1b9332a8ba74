// DES I, II and III member data: ECB blocks through the block-cipher library and a count byte.
#pragma once
#include "win/types.h"

// variant: 1 DES I, 2 DES II, 3 DES III. direction: 1 encrypt, 0 decrypt.
// 0 finished, 1 stopped at a report, -1 a read failed or a write came short (g_transform_failure).
int des_transform(int variant, HFILE in, HFILE out, const char* key, int direction, LONG* remaining,
                  LONG* done, LONG file_size);

// The clock the filler bytes come from (milliseconds within the second, in 10 ms steps).
unsigned filler_clock_ms();
