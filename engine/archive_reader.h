// Modes 'L', 'X' and 'T': listing members, extracting them, and testing their CRC.
#pragma once
#include "win/types.h"

void list_member(HFILE archive);
int pass_over_data(HFILE archive);
void decrypt_member(HFILE archive, LONG size);
// Checks the CRC of the member just read without writing anything: a mismatch is reported with the
// stored name and counted as an error, the job goes on; a short read stops the job.
void test_member(HFILE archive);
// Returns an open file, or OUTPUT_SKIP / OUTPUT_FAILED.
#define OUTPUT_SKIP (-2)
#define OUTPUT_FAILED (-1)
HFILE create_output_file(const char* output_dir, const char* output_name);
// 1 when a stored name may be written below the output directory.
int safe_stored_name(const char* name);
