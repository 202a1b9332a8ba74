// Temporary files of a job: which drive may take them, and the member work files on it.
#pragma once
#include "engine/temp_drives.h"
#include "win/host_files.h"
#include "win/types.h"

// The drive an encrypt job of total bytes into archive_path puts its temporary files on: 0 the record's
// first drive, 1 its second, -1 neither has room.
int choose_temp_drive(LONG total, const char* archive_path, const TempDriveRecord* record);

// Work files of up to this many bytes are kept in memory: for a small member a file on the disk costs
// more than the cipher.
#define WORK_IN_MEMORY_LIMIT 65536L

// A member work file for about size bytes: in memory when size is at most WORK_IN_MEMORY_LIMIT, else on
// the given drive's place for temporary files (1 = A; 0 the current drive) as an unnamed file where the
// file system allows it (nothing is left of it when the job is killed), else
// "~KV3-work-file-XXXXXX.TMP", owner-only. 0, or shows message 4 and returns its DOS error.
unsigned create_work_file(int drive, long long size, KvPending* work);
// Closes a work file and removes what is left of it.
void drop_work_file(KvPending* work);

// The DOS directory that holds path ("D:\A\B.KV3" -> "D:\A", "D:\B.KV3" -> "D:\") and its last name.
void split_dos_path(const char* path, char* dir, int dir_size, const char** leaf);
