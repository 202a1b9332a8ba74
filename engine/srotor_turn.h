// S-Rotor blocks by whole turns of the rotor, where that is faster than the column-by-column rotor.
#pragma once
#include "win/types.h"

// Does the block as 1024 single steps over the 32 x 32 grid would (bytes 0 to 127 change, the scratch
// area stays as it is), moving the key bytes k[0..length-1] and the position *p on alike, and returns
// true; or returns false, touching nothing, for a key length it has no faster way for.
bool srotor_block_turns(BYTE* buffer, BYTE* k, int length, int* p);
