// File operations shared by the jobs; they return codes, the callers report.
#pragma once
#include "win/types.h"

int remove_file(const char* path, int force);
int copy_file(const char* from, const char* to);
int move_file(const char* from, const char* to);
LONG file_size(const char* path);
// The whole size, beyond the 2 GiB - 1 that file_size and the listings hold; -1 when unknown.
long long file_size_64(const char* path);
// Free bytes as DOS reported them, at most 2 GiB - 1 (for what shows them); -1 when unknown.
LONG free_space(int drive);
// The free bytes themselves, for what decides whether something fits; -1 when unknown.
long long free_space_bytes(int drive);
