// S-Rotor blocks by whole turns of the rotor, where that is faster than the column-by-column rotor.
#pragma once
#include "win/types.h"

struct SRotorKey;

// Does the block as 1024 single steps over the 32 x 32 grid would (bytes 0 to 127 change, the scratch
// area stays as it is, the key state moves on alike) and returns true; or returns false, untouched,
// for a key length it has no faster way for.
bool srotor_block_turns(BYTE* buffer, SRotorKey* key);
