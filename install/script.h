// The installer's script reader: loads korvan30.inf once into a compact block and answers the
// installer's questions about it (sections, keys, comma-separated fields, lines of a section).
//
// Loaded form: every retained line ends in a 0 byte; an empty string stands in front of every section
// header except one at the very start; the block closes with an empty string and 0x1A. A line reference
// points at the first byte of a line inside the block; nullptr means "no line" (end of a section).
//
// Output buffers: every lookup takes the size of the buffer it writes. A value or field longer than
// the buffer holds is cut to size - 1 bytes and terminated; nothing is ever written past the buffer.
#pragma once
#include "win/types.h"

#define SCRIPT_BUF 128 // the size the installer uses for values and fields

using LPSCRIPT = LPCSTR; // the start of a loaded block

// The installer's destination directory. scriptLoad looks there (and in its SYSTEM subdirectory)
// when the script is not found under the given name; the installer keeps it current.
extern char g_installDir[SCRIPT_BUF];

// Opens the file (given name, install dir\system\name, install dir\name, then along PATH) and loads it.
// The first successful load becomes the default script. nullptr when no file opens or memory fails.
LPSCRIPT scriptLoad(LPCSTR name);
// The same preprocessing over bytes in memory (only the low 16 bits of size count, as for a file).
LPSCRIPT scriptLoadBytes(const BYTE* data, DWORD size);
// Releases a loaded block; the default script reference is cleared when it was that one.
void scriptFree(LPSCRIPT script);
// The default script (nullptr before the first successful load).
LPSCRIPT scriptDefault(void);
// Size in bytes of the loaded block, closing bytes included (0 for nullptr).
UINT scriptBlockSize(LPSCRIPT script);

// First line of the section, or nullptr when it is missing or has no lines. script nullptr = default.
LPCSTR scriptFindSection(LPSCRIPT script, LPCSTR section);
// Looks for key=... among the lines from `line` to the end of its section. 1 and the value, or 0 and
// an empty output.
int scriptGetValue(LPCSTR line, LPCSTR key, LPSTR out, UINT outSize);
// scriptFindSection + scriptGetValue; 0 and an empty output when the section is missing.
int scriptLookup(LPSCRIPT script, LPCSTR section, LPCSTR key, LPSTR out, UINT outSize);
// "<section>.<key>", split at the last period, on the default script. 0 and an empty output when the
// text has no period or nothing is found. The text itself is not changed (out may be the text).
int scriptLookupDotted(LPCSTR text, LPSTR out, UINT outSize);
// Field n of a line: 0 is the key of a key=value line, 1, 2, ... the comma-separated parts of the value
// (of the whole line when it has no key). 1 and the field; 0 when the field does not exist (for n = 0
// the output is then left untouched, otherwise it is emptied).
int scriptGetField(LPCSTR line, int n, LPSTR out, UINT outSize);
// Next line of the same section, or nullptr.
LPCSTR scriptNextLine(LPCSTR line);
// Lines from this one to the end of its section, itself included; 0 for nullptr.
int scriptCountLines(LPCSTR line);

// ---- Path helpers (DOS path texts, in place) -----------------------------------------------------------
// Appends name to dir (a drive prefix "X:" and leading ".\" or "./" pairs of name dropped; "" or "."
// leaves dir unchanged), with a '\' between them unless dir is empty or ends in '/', '\' or ':'.
// Returns 1, or 0 with dir unchanged when the result would not fit into dirSize bytes.
int pathJoin(LPSTR dir, LPCSTR name, UINT dirSize);
// The part after the last '/', '\' or ':' (the whole path when there is none).
LPSTR pathFileName(LPSTR path);
LPCSTR pathFileName(LPCSTR path);
// Cuts the file name part off: A:\DIR\FILE -> A:\DIR, A:\FILE -> A:\, A:FILE -> A:, \FILE -> \,
// FILE -> "". Returns path.
LPSTR pathCutToDir(LPSTR path);
