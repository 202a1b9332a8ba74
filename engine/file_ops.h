// File operations shared by the jobs; they return codes, the callers report.
#pragma once
#include "win/types.h"

int remove_file(const char* path, int force);
int copy_file(const char* from, const char* to);
int move_file(const char* from, const char* to);
LONG file_size(const char* path);
LONG free_space(int drive);

// Writes a file's data through to the device (0 on success).
int commit_file(const char* path);
// Renames over an existing destination in one step (0 on success, -1 otherwise).
int replace_file(const char* from, const char* to);
