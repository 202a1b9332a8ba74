// Temporary files of a job: which drive may take them, and their creation and removal.
#pragma once
#include "engine/temp_drives.h"
#include "win/types.h"

// The drive an encrypt job of total bytes into archive_path puts its temporary files on: 0 the record's
// first drive, 1 its second, -1 neither has room.
int choose_temp_drive(LONG total, const char* archive_path, const TempDriveRecord* record);

// A member work file or new archive: a unique "KV" temporary file on the given drive (1 = A; 0 the
// system's choice), created read-only (and owner-only). Returns the open handle or HFILE_ERROR; name
// receives the path.
HFILE create_temp_file(int drive, char* name, int size);
// Forced removal of a temporary file with the messages of its result.
void remove_temp_file(const char* name);
