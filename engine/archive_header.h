// Archive member headers, the CRC-16 of member data, listing lines and the archive recognition rule.
#pragma once
#include "engine/algorithm_table.h"
#include "engine/archive_layout.h"
#include "win/types.h"


void crc16_init_table();
WORD crc16_update(WORD crc, const void* buffer, UINT count);
// How crc16_update goes: by the machine (carry-less multiplication where it has it), by tables alone,
// or by carry-less multiplication. Returns the choice, or -1 when the machine cannot run it.
enum { CRC16_AUTO = 0, CRC16_TABLES = 1, CRC16_CLMUL = 2 };
int crc16_variant(int variant);

void put_le(BYTE* bytes, int offset, DWORD value, int width);
DWORD get_le(const BYTE* bytes, int offset, int width);

// Reads one header into g_header without a word: HEADER_READ, HEADER_END at the end marker or the end
// of the file, HEADER_BAD for a header cut short, one whose name runs into the CRC or whose checksum
// does not match. After HEADER_READ the file is at the first data byte.
enum { HEADER_BAD = -1, HEADER_END = 0, HEADER_READ = 1 };
int parse_header(HFILE archive);
// Reads one header into g_header: 1, or 0 at the end marker, at the end of the file or after an invalid
// header (message 11 with " !"). The file is left at the first data byte.
int read_header(HFILE archive);
// Completes and writes g_header at the current position (the CRC is taken from g_header.stored_crc),
// H = 25 + N with its checksum made again. next_size: the size of the extended header that follows
// (0: none; a copied member keeps its own). Returns 1 when all bytes were written.
int write_header(HFILE out, WORD next_size = 0);
// Sets the tag and the name of g_header for a new member (name truncated to MAX_STORED_NAME).
void set_header_name(const char* name);
const char* header_name(); // the stored name of the current header, terminated

const char* format_listing_line();

// The archive recognition rule: 1 archive (*algorithm set from the first member's tag), 0 not an
// archive, -1 the file cannot be opened.
int probe_archive(const char* path, int* algorithm);
