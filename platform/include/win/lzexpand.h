// LZEXPAND of the Win16-shaped layer: compressed distribution files in the SZDD format.
//
// An SZDD file is a 14-byte header ("SZDD" 88 F0 27 33, the method 'A', the missing last character of
// the expanded name, the expanded length as 32-bit little-endian) followed by LZSS data: a flag byte
// whose bits, lowest first, tell a literal byte (1) from a match (0) of two bytes giving a position in a
// 4096-byte ring (initially blanks, first write at 4080) and a length of 3 to 18. Compressed files
// are named with their last character replaced by '_' ("KORVAN30.EX_"); the header keeps that character.
//
// Expansion goes through libmspack; compression is ours (libmspack only expands).
#pragma once
#include "win/types.h"
#include <cstddef>
#include <cstdint>
#include <vector>

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

// The name a file will have once expanded: for an SZDD file whose name ends in '_', the name with that
// '_' replaced by the recorded character (dropped when none is recorded, with a then trailing '.');
// otherwise the name itself. source and the result are DOS paths; the directory part is kept.
// Returns TRUE, LZERROR_BADINHANDLE when the file cannot be opened, LZERROR_BADVALUE when the result
// would not fit into size bytes (buffer then empty).
INT GetExpandedName(LPCSTR source, LPSTR buffer, UINT size);

namespace kv::szdd {

constexpr std::size_t HEADER_SIZE = 14;
// Largest file either direction handles: the distribution files are far smaller, though a program of a
// sanitizer build passes 64 MiB.
constexpr std::size_t MAX_FILE = 256u << 20;

// TRUE when data begins with an SZDD header of method 'A'.
bool is_szdd(const std::uint8_t* data, std::size_t size);
// The recorded missing character (0: none) and expanded length of an SZDD header; false when data is
// not SZDD.
bool read_header(const std::uint8_t* data, std::size_t size, char* missing, std::uint32_t* length);
// Compresses data into a complete SZDD file. false when data is larger than MAX_FILE.
bool compress(const std::uint8_t* data, std::size_t size, char missing, std::vector<std::uint8_t>& out);

enum class ExpandResult { ok, not_szdd, damaged, too_large };
// Expands a complete SZDD file through libmspack. The result is `damaged` when libmspack fails or the
// data expands to another length than the header records (out then holds what was expanded), and
// `too_large` beyond MAX_FILE.
ExpandResult expand(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

} // namespace kv::szdd
