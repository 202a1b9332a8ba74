// Mode 'A': new members into a temporary archive, merged old members, and the finishing step.
#pragma once
#include "win/types.h"

extern HFILE g_new_archive;
extern char g_new_archive_name[261];

void new_files_phase(const char* const* names, const LONG* sizes, WORD count);
int encrypt_member(const char* name, LONG size);
void copy_member(HFILE old_archive);
void save_work_file(HFILE work);
int write_with_crc(HFILE out, const void* buffer, UINT count);
// 0 finished (or nothing to finish), 1 the job takes its stop path.
int finish_archive(const char* archive_path, bool merging);
