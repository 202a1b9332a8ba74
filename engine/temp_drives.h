// Where temporary files go: the two drives with the most free space, as the output directory dialog
// found them, and the free space on the encrypt target.
#pragma once
#include "win/types.h"

struct TempDriveRecord {
    int first_drive; // 1 = A
    int second_drive;
    long long first_free; // bytes, in 64 bits: drives hold more than 2 GiB
    long long second_free;
};
