// DOS services of the Win16-shaped layer, on the host file system.
//
// Drive letters name host directories: drives.ini in the configuration directory (see win/kernel.h),
//   [drives]
//   C=~                      ; '~' is the home directory
//   D=/media/stick, removable ; optional type: fixed, removable or remote (else found from the mount)
//   Z=/
//   [options]
//   current=C                ; the start drive (else the drive holding the host's working directory)
// Without drives.ini (or with no usable line in it) C: is the home directory and Z: is /. A drive's
// type otherwise comes from the mount: network file systems (NFS, SMB/CIFS, 9P, AFS, Ceph, sshfs and
// other FUSE network file systems) are remote; mounts below /media or /run/media and devices the kernel
// marks removable are removable; everything else is fixed. DOS paths are resolved onto host paths without
// regard to case, keeping the case of existing names and creating new names as given. Names are OEM (code
// page 437) here and UTF-8 on the host; a host name that code page 437 cannot hold is not found and not
// listed. A path can never reach above its drive's directory ("C:\..\X" is C:\X). Long names are allowed.
//
// Attributes: read-only = the owner-write bit is missing; hidden = the name begins with '.'; archive is
// set on every file; system is never set. Dates and times are the host modification time in local time,
// in two-second steps.
//
// Functions in the _dos_ family return 0 or a DOS extended error code; the others return 0 / -1 (or a
// null pointer) and leave the code in _doserrno.
#pragma once
#include "win/types.h"

#include <string>
#include <vector>

// DOS extended error codes the layer reports.
#define DOSERR_INVALID_FUNCTION 1
#define DOSERR_FILE_NOT_FOUND 2
#define DOSERR_PATH_NOT_FOUND 3
#define DOSERR_TOO_MANY_OPEN_FILES 4
#define DOSERR_ACCESS_DENIED 5
#define DOSERR_INVALID_HANDLE 6
#define DOSERR_NOT_ENOUGH_MEMORY 8
#define DOSERR_INVALID_ACCESS 12
#define DOSERR_INVALID_DRIVE 15
#define DOSERR_CURRENT_DIRECTORY 16
#define DOSERR_NOT_SAME_DEVICE 17
#define DOSERR_NO_MORE_FILES 18
#define DOSERR_WRITE_PROTECT 19
#define DOSERR_NOT_READY 21
#define DOSERR_WRITE_FAULT 29
#define DOSERR_READ_FAULT 30
#define DOSERR_GEN_FAILURE 31
#define DOSERR_SHARING_VIOLATION 32
#define DOSERR_HANDLE_DISK_FULL 39
#define DOSERR_FILE_EXISTS 80
#define DOSERR_CANNOT_MAKE 82

// The DOS extended error code of the last failing call of this layer (and of KERNEL's file calls).
extern int _doserrno;

// Attribute bits
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

// Longest name a directory entry reports (long names are allowed; the programs' 255-character path
// limit is the real bound).
#define KV_MAX_FOUND_NAME 255

// Directory search record. name holds the entry's real name (OEM, its own case); matching against the
// search mask uses the name's upper-case form. Entries come sorted by their upper-case names; "." and
// ".." are reported in directories other than a root when directories are asked for.
struct find_t {
    char reserved[21]; // search state (do not touch)
    char attrib;
    WORD wr_time;
    WORD wr_date;
    DWORD size;              // at most 2 GiB - 1, as the programs' signed 32-bit sizes hold
    unsigned long long host_size; // the whole size, for what shows or adds up sizes beyond that
    char name[KV_MAX_FOUND_NAME + 1];
};

// attrib: normal, read-only and archive files are always found; hidden (2), system (4) and directory
// (0x10) entries only when their bit is in the mask; 8 finds no volume label (there is none).
// Returns 0, or 18 (no more files) when the directory exists but nothing matches, 3 when the directory
// does not exist, 15 for an unknown drive. path may be a directory ("C:\DIR") or end in a mask.
unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* f);
unsigned _dos_findnext(struct find_t* f);  // 0, or 18 at the end (the search is then closed)
unsigned _dos_findclose(struct find_t* f); // releases a search left before its end (optional)

unsigned _dos_getfileattr(const char* path, unsigned* attrib);
// Only the read-only bit has an effect (hidden, system and archive are fixed by the rules above).
unsigned _dos_setfileattr(const char* path, unsigned attrib);

// On an open handle: date = (year-1980)*512 + month*32 + day, time = hour*2048 + minute*32 + second/2.
// Times before 1980 read as 1980-01-01 00:00:00; date/time fields out of range (e.g. all 0) set the
// earliest time DOS can express, 1980-01-01 00:00:00.
unsigned _dos_getftime(int handle, unsigned* date, unsigned* time);
unsigned _dos_setftime(int handle, unsigned date, unsigned time);
// Flushes an open file's data and size to the device: 0, or a DOS error code (6 for a handle that is
// not open).
unsigned _dos_commit(int handle);
// The length of an open file as the host knows it, beyond the 32 bits DOS reports; -1 on failure.
long long _filelengthi64(int handle);
// Renames from over an existing to in one step and flushes the directory entry to the device, so that
// a crash leaves one file or the other at `to`: 0, or a DOS error (17 when the two lie on different
// host file systems).
unsigned _dos_replace(const char* from, const char* to);

// Current drive: 1 = A. _dos_setdrive reports the number of logical drives (the highest drive letter
// in the map) in *numdrives; an unmapped drive leaves the current drive unchanged.
void _dos_getdrive(unsigned* drive);
void _dos_setdrive(unsigned drive, unsigned* numdrives);
int _getdrive(void);     // 1 = A
int _chdrive(int drive); // 1 = A; 0 or -1

struct diskfree_t {
    unsigned total_clusters;
    unsigned avail_clusters;
    unsigned sectors_per_cluster;
    unsigned bytes_per_sector;
};
// drive: 0 = current, 1 = A. The products are capped so that they stay at or below 2 GiB - 1.
// Returns 0, or 15 for a drive that does not exist or cannot be queried.
unsigned _dos_getdiskfree(unsigned drive, struct diskfree_t* df);

// Creates a file that must not exist yet (exclusive creation), open for reading and writing; 0 and the
// handle (usable with _lread/_lwrite/_lclose), or 80 when a file of that name exists.
unsigned _dos_creatnew(const char* path, unsigned attrib, int* handle);

// Directories and names. 0 on success, -1 with _doserrno on failure.
int _mkdir(const char* path);
int _rmdir(const char* path);  // 5 when not empty, 16 for a current directory
int _chdir(const char* path);  // sets that drive's current directory; does not change the current drive
int _unlink(const char* path); // 5 for a read-only file (as DOS)
int _remove(const char* path); // same as _unlink
int _rename(const char* from, const char* to); // 5 when 'to' exists, 17 across drives
// "X:\dir" of the current drive / of drive (0 = current, 1 = A). nullptr (and _doserrno) on failure.
char* _getcwd(char* buffer, int size);
char* _getdcwd(int drive, char* buffer, int size);
// The full DOS path of path (drive, no "." or ".."); nullptr when it cannot be formed or does not fit.
char* _fullpath(char* buffer, const char* path, int size);
// 0 when the path exists (mode 0) or is writable (mode 2); -1 otherwise.
int _access(const char* path, int mode);

// The BIOS equipment word: bit 0 set when there are diskette drives, bits 6-7 the diskette count - 1.
// Stand-in: A: and B: of the drive map are the diskette drives.
unsigned _bios_equiplist(void);

// Upper-case in place by the DOS rules (OEM code page 437).
char* kv_oem_strupr(char* text);
// Matches a name (its upper-case form) against a DOS search mask ("*.*", "*.", "?.TXT", long masks).
int kv_dos_match(const char* mask, const char* name);

// ---- Layer services (not DOS; for the programs and the other platform modules) ------------------------
namespace kv::dos {
// A character DOS cannot spell in a name (control characters, < > " | : * ?); the path separator aside.
bool invalid_name_char(unsigned char c);
// Host path -> DOS path (OEM) on the drive whose directory holds it (longest match). false when no drive
// holds it or a component has no OEM form.
bool to_dos_path(const std::string& host_path, std::string& dos_path);
// Forgets all DOS state: the drive map (read again at next use), the current drive and directories,
// open searches and cached directory listings. Open file handles stay open (they are KERNEL's).
void reset();

// What a DOS path names on the host. The last component is not followed when it is a symbolic link:
// callers that must never act through a link (wipe, tree collection) look here first.
enum EntryKind { ENTRY_MISSING, ENTRY_FILE, ENTRY_DIRECTORY, ENTRY_LINK, ENTRY_SPECIAL };
struct EntryInfo {
    EntryKind kind = ENTRY_MISSING;
    EntryKind target = ENTRY_MISSING; // a link: what it leads to (ENTRY_MISSING when it dangles)
    unsigned long names = 0;          // a file: its number of hard links
};
EntryInfo entry_info(const char* dos_path);
// Removes a symbolic link itself, never what it leads to. 0 or a DOS error code.
int remove_link(const char* dos_path);

// Entries of a DOS directory that the directory search does not show, and why.
enum UnlistedReason {
    UNLISTED_NO_DOS_NAME,   // code page 437 cannot hold the name, or DOS cannot spell it
    UNLISTED_SPECIAL,       // a pipe, socket or device
    UNLISTED_DANGLING_LINK, // a symbolic link that leads nowhere
    UNLISTED_UNREADABLE,    // the entry cannot be examined
};
struct UnlistedEntry {
    std::string host_name; // UTF-8
    std::string dos_path;  // the full DOS path (OEM); empty when the name has no DOS form
    UnlistedReason reason;
};
// Fills out with what the directory search of dos_dir leaves out. false when the directory itself
// cannot be read (its listing then shows nothing at all).
bool unlisted_entries(const char* dos_dir, std::vector<UnlistedEntry>& out);

// Whether overwriting a file at this path writes over its old blocks: false on copy-on-write and
// log-structured file systems (btrfs, ZFS, overlays, F2FS, ...), whose old blocks can survive.
// fs_name gets the file system's name when it is one of those.
bool overwrites_in_place(const char* dos_path, std::string& fs_name);
} // namespace kv::dos
