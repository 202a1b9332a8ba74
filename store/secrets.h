// The program-wide secrets of korvan30 and kv3: the key buffers and the default passwords with their
// stored copies. Both programs call protect_program_secrets() first thing in their entry.
#pragma once

// Makes the process not dumpable and locks the key buffers and default passwords into memory. Returns
// true when the memory is locked; false when the locked-memory limit does not allow it (the secrets then
// stay in ordinary memory, still cleared after use and kept out of core dumps).
bool protect_program_secrets();
// Clears the key buffers and default passwords (at the end of the program).
void clear_program_secrets();
