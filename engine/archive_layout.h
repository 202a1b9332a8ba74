// The layout of a member header: the offsets of its fields and the one header record of the program.
#pragma once
#include "win/types.h"

// Indexes into the header bytes (the H bytes that follow the size and checksum bytes of a member).
enum {
    HDR_METHOD = 0,   // 5-character method tag
    HDR_PACKED = 5,   // packed size
    HDR_ORIGINAL = 9, // uncompressed size, equal to the packed size
    HDR_TIME = 13,    // seconds since 1970, signed
    HDR_ATTR = 17,
    HDR_LEVEL = 18,
    HDR_NAMELEN = 19,
    HDR_NAME = 20,  // then CRC (2), system identifier (1), next-header size (2)
    HDR_FIXED = 25, // H = HDR_FIXED + N
};
#define MAX_STORED_NAME 230

// The one header record of the program.
struct HeaderRecord {
    BYTE size; // H
    BYTE checksum;
    BYTE bytes[256]; // the H header bytes; the name is terminated in place after reading
    DWORD packed;    // packed size, counts down while data is copied or skipped
    DWORD data_left; // data bytes still to read
    WORD stored_crc;
    WORD running_crc;
    WORD next_size; // the size of the extended header behind the header read last (0: none)
};
