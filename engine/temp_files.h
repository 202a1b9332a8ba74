// Temporary files of a job: which drive may take them; DOS path helpers.
#pragma once
#include "engine/temp_drives.h"
#include "win/host_files.h"
#include "win/types.h"

// The drive an encrypt job of total bytes into archive_path puts its temporary files on: 0 the record's
// first drive, 1 its second, -1 neither has room.
int choose_temp_drive(LONG total, const char* archive_path, const TempDriveRecord* record);

// The DOS directory that holds path ("D:\A\B.KV3" -> "D:\A", "D:\B.KV3" -> "D:\") and its last name.
void split_dos_path(const char* path, char* dir, int dir_size, const char** leaf);
