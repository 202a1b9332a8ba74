// Where temporary files go: the two drives with the most free space, as the output directory dialog
// found them, and the free space on the encrypt target.
#pragma once
#include "win/types.h"

struct TempDriveRecord {
    int first_drive; // 1 = A
    int second_drive;
    LONG first_free;
    LONG second_free;
};

extern TempDriveRecord g_temp_drives;
extern LONG g_target_free; // free bytes on the archive's drive
