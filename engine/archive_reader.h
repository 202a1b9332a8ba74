// Modes 'L' and 'X': listing members and extracting them.
#pragma once
#include "win/types.h"

void list_member(HFILE archive);
int pass_over_data(HFILE archive);
void decrypt_member(HFILE archive, LONG size);
// Returns an open file, or OUTPUT_SKIP / OUTPUT_FAILED.
#define OUTPUT_SKIP (-2)
#define OUTPUT_FAILED (-1)
HFILE create_output_file(const char* output_dir, const char* output_name);
// 1 when a stored name may be written below the output directory.
int safe_stored_name(const char* name);
