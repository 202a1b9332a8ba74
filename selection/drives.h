// Drives for the output and for temporary files: the writability probe, the directory change the job
// sequences share, and the search for the temporary-file drives.
#pragma once
#include "engine/temp_drives.h"
#include "win/types.h"

// 1 when the drive (0 = A) of the given type can take files, else 0. Makes the drive current when the
// type is removable, fixed or remote. The drive's current directory is tested: on a fixed drive by
// asking the system (writable, not mounted read-only), on a removable or remote one (remote ones only
// when allowed) with a test file, unnamed where the file system allows it, else "~~toto" made and
// removed again; an existing file of that name is left as it is, and the test takes the next free
// name "~~toto.N" instead.
int probe_writable(int drive, UINT type, BOOL remote_allowed);
// Changes the current drive (when the path names one) and directory; 0 on success.
int change_directory(LPCSTR path);
// Fills the record with the usable drives that have the most free space; the current drive is restored.
void scan_temp_drives(TempDriveRecord* record);

// Free bytes of a drive (1 = A), -1 when it cannot be queried. The engine's free_space; tests may
// point it elsewhere to give fixture drives the free space they need.
extern long long (*g_free_space_query)(int drive);
