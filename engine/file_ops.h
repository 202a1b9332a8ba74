// File operations shared by the jobs; they return codes, the callers report.
#pragma once
#include "win/types.h"

int remove_file(const char* path, int force);
int copy_file(const char* from, const char* to);
int move_file(const char* from, const char* to);
LONG file_size(const char* path);
LONG free_space(int drive);
