// KERNEL of the Win16-shaped layer: file handles, the existence test, temporary file names, profile files,
// OEM/ANSI conversion, global memory, module and system information, the configuration directory.
//
// All paths given to and returned by these calls are DOS paths in the OEM character set (drive letter,
// backslashes), resolved onto the host file system by the DOS layer (win/dos.h).
#pragma once
#include "win/types.h"
#include <cstddef>
#include <string>
#include <string_view>

// ---- File handles -------------------------------------------------------------------------------------
// A handle is a small non-negative number; HFILE_ERROR (-1) marks a failure. After a failure the DOS
// extended error code is in _doserrno (win/dos.h).

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

// _llseek origins
#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

// Longest DOS path the layer reports (the programs' own limits, 80 and 255, are below it).
#define OFS_MAXPATHNAME 260

struct OFSTRUCT {
    BYTE cBytes;     // size of the structure
    BYTE fFixedDisk; // nonzero when the file is on a fixed (not removable) drive
    WORD nErrCode;   // DOS extended error code of a failed call
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME]; // full DOS path of the file, OEM
};

// Opens an existing file. mode: OF_READ, OF_WRITE or OF_READWRITE (share bits ignored).
HFILE _lopen(LPCSTR path, int mode);
// Creates (or truncates) a file, open for reading and writing. attr: 0 normal, 1 read-only (the file is
// still writable through the returned handle), 2 hidden, 4 system (hidden and system are not kept).
HFILE _lcreat(LPCSTR path, int attr);
// Returns the byte count, or (UINT)HFILE_ERROR.
UINT _lread(HFILE h, void* buffer, UINT count);
// Returns the byte count written, or (UINT)HFILE_ERROR. A count of 0 sets the file's length to the
// current position.
UINT _lwrite(HFILE h, const void* buffer, UINT count);
// Returns the new position, or HFILE_ERROR; a position beyond 2 GiB - 1 fails and leaves the file
// where it was.
LONG _llseek(HFILE h, LONG offset, int origin);
// The same in 64 bits, for archives beyond 2 GiB.
long long _llseeki64(HFILE h, long long offset, int origin);
// Returns 0, or HFILE_ERROR for a handle that is not open.
HFILE _lclose(HFILE h);

// OpenFile: with OF_EXIST the file is opened and closed again and the full path reported; with OF_PARSE
// only the full path is formed; OF_DELETE deletes; OF_CREATE creates; otherwise the file is opened with
// the access bits of style. A name without drive or directory is searched in the current directory, the
// Windows directory, the Windows system directory, the program's directory and the directories of PATH.
// Returns a handle (or for OF_EXIST/OF_DELETE/OF_PARSE a nonzero value) or HFILE_ERROR; of->nErrCode has
// the DOS error then.
HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style);

// ---- Temporary file names -----------------------------------------------------------------------------
#define TF_FORCEDRIVE 0x80

// Forms "X:\dir\~PPPuuuu.TMP" (PPP: the first three characters of prefix, uuuu: four hex digits). With
// unique == 0 the file is created (exclusive creation, owner-only permissions) under a number not in use
// and that number returned; with unique != 0 only the name is formed. Drive: with TF_FORCEDRIVE in
// drive_letter its low bits name the drive ('C' | TF_FORCEDRIVE); the file lies on that drive's own file
// system: the directory TEMP (or TMP) names when it is on that drive, else the host's temporary directory
// ($TMPDIR, else /tmp) when it lies on that drive and on the drive directory's host file system, else the
// drive's root (or, when the root takes no files, the host's temporary directory on that drive after
// all). Without TF_FORCEDRIVE the TEMP drive (else the current drive) is used.
// Returns 0 on failure (buffer then empty).
UINT GetTempFileName(BYTE drive_letter, LPCSTR prefix, UINT unique, LPSTR buffer);
BYTE GetTempDrive(char drive_letter);

// ---- Profile files ------------------------------------------------------------------------------------
// Sections and keys compare without regard to case; the first match wins; a write keeps every other line
// and comment and replaces the file atomically. A file name without drive or directory lives in the
// Windows directory. key == nullptr in GetPrivateProfileString lists the section's keys (each
// zero-terminated, a second zero after the last); section == nullptr lists the sections.
// WritePrivateProfileString: key == nullptr removes the section, value == nullptr removes the key.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

// ---- Character sets -----------------------------------------------------------------------------------
// OEM is code page 437, ANSI is code page 1252. A character without counterpart becomes the nearest
// look-alike where there is one, else '_' (ANSI->OEM) or '?' (OEM->ANSI is total except for graphics).
void AnsiToOem(LPCSTR ansi, LPSTR oem);
void OemToAnsi(LPCSTR oem, LPSTR ansi);
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length);
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length);
LPSTR AnsiUpper(LPSTR text); // in place, returns text
LPSTR AnsiLower(LPSTR text);
UINT AnsiUpperBuff(LPSTR text, UINT length);
UINT AnsiLowerBuff(LPSTR text, UINT length);
LPSTR AnsiNext(LPCSTR p);
LPSTR AnsiPrev(LPCSTR start, LPCSTR p);

// ---- Strings (KERNEL's lstr family) ------------------------------------------------------------------
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size); // copies at most size-1 characters and terminates
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b); // ANSI case-insensitive order (the list boxes' sort order)

// ---- Global memory ------------------------------------------------------------------------------------
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes); // nullptr on failure
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL h);   // nullptr for an invalid handle
BOOL GlobalUnlock(HGLOBAL h);  // TRUE while still locked
HGLOBAL GlobalFree(HGLOBAL h); // nullptr on success, h on failure
DWORD GlobalSize(HGLOBAL h);
UINT GlobalFlags(HGLOBAL h); // lock count in the low byte
HGLOBAL GlobalHandle(const void* p);
DWORD GlobalCompact(DWORD min_free); // largest free block (a stand-in)
DWORD GetFreeSpace(UINT flags);      // free memory in bytes (a stand-in)

// Test hook: make the next n GlobalAlloc calls fail (n < 0: never fail). Returns the previous setting.
int kv_global_fail_next(int n);

// ---- Module and system information --------------------------------------------------------------------
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_WIN286 0x0010
#define WF_ENHANCED 0x0020
#define WF_WIN386 0x0020
#define WF_80x87 0x0400

// The running program as a DOS path (the host executable mapped onto a drive). hinst is ignored.
int GetModuleFileName(HINSTANCE hinst, LPSTR buffer, int size);
// "X:\...\WINDOWS" style DOS paths of the Windows directory and its system directory; 0 when the
// directory lies on no drive (the profile calls still work then).
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
DWORD GetWinFlags(void);
DWORD GetVersion(void); // low word: Windows 3.10 (0x0A03), high word: DOS 6.0 (0x0600)

// The system modules "KERNEL", "USER" and "GDI" (case-insensitive); nullptr for any other name.
HMODULE GetModuleHandle(LPCSTR name);
// The local heap of USER or GDI: free bytes in the low word, heap size in the high word. The layer keeps
// its windows and objects in ordinary memory; the report counts them at the fixed per-record sizes of a
// 64 KB heap (USER: windows, classes, menus' owners, timers, hooks; GDI: objects and device contexts),
// so it falls as a program makes them and rises as it frees them. 0 for another module.
DWORD GetHeapSpaces(HMODULE module);

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
// drive: 0 = A. DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_REMOTE, or 0/1 for a drive that does not exist.
UINT GetDriveType(int drive);

// The DOS environment: getenv over the host environment, with PATH given in DOS form (see win/dos.h).
LPCSTR GetDOSEnvironment(void); // "NAME=value\0...\0\0"

// ---- Layer configuration (not Win16; for the programs' start-up and for tests) ------------------------
// Host directories. Environment overrides, read at first use and again after kv_reset_platform():
//   KV_CONFIG_DIR   the configuration directory (default $XDG_CONFIG_HOME/korvan, else ~/.config/korvan)
//   KV_WINDOWS_DIR  the Windows directory (default <config>/windows); its system directory is SYSTEM in it
//   KV_DRIVES_INI   the drive map (default <config>/drives.ini)
//   KV_DOS_PATH     PATH in DOS form ("C:\BIN;D:\TOOLS"); default: the host PATH mapped onto drives
//   KV_PROGRAM      the host path that GetModuleFileName reports (default /proc/self/exe)
namespace kv {
std::string config_dir();       // host path, no trailing slash
std::string windows_dir_host(); // created on first use
std::string system_dir_host();
std::string drives_ini_path();
std::string program_host_path(); // the program file's host path, as KV_PROGRAM or the kernel names it
// Forget all cached layer state: configuration paths, drive map, current drive and directories, open
// searches. Open file handles stay open.
void reset_platform();

// Test hook: called with the temporary file's path after a profile's new text is written and synced,
// right before it replaces the old file.
extern void (*profile_before_rename)(const char* temp_path);

// Character-set helpers for the other platform modules (display, user). Text that cannot be converted
// exactly makes the bool forms fail.
std::string oem_to_utf8(std::string_view oem);
bool utf8_to_oem(std::string_view utf8, std::string& oem); // false if a character has no cp437 form
std::string ansi_to_utf8(std::string_view ansi);
bool utf8_to_ansi(std::string_view utf8, std::string& ansi);
char32_t oem_to_unicode(unsigned char c);
char32_t ansi_to_unicode(unsigned char c);
char32_t oem_glyph(unsigned char c); // as oem_to_unicode, with the OEM font's pictures for 0x01-0x1F, 0x7F
int unicode_to_oem(char32_t u);      // -1 if none
int unicode_to_ansi(char32_t u);     // -1 if none
unsigned char oem_upper(unsigned char c); // DOS upper-case of one OEM character
unsigned char ansi_upper(unsigned char c);
unsigned char ansi_lower(unsigned char c);
} // namespace kv

inline void kv_reset_platform() {
    kv::reset_platform();
}
