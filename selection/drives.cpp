// Drives for the output and for temporary files.
#include "selection/drives.h"
#include "engine/file_ops.h"
#include "engine/messages.h"
#include "engine/settings_record.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstdio>
#include <cstring>

long long (*g_free_space_query)(int drive) = free_space_bytes;

namespace {
const char PROBE_FILE[] = "~~toto";
}

int probe_writable(int drive, UINT type, BOOL remote_allowed) {
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_REMOTE) return 0;
    unsigned drives;
    _dos_setdrive((unsigned)drive + 1, &drives);
    if (type == DRIVE_REMOTE && !remote_allowed) return 0;
    // The drive's current directory itself is tested: a fixed drive can be a read-only mount or a
    // directory the user may not write to (Z:\\USR with Z: = /). There the system tells without a test
    // file, so none is made (no changed directory, nothing a killed run could leave); removable and
    // remote drives get the test file, unnamed where the file system allows it.
    char dir[OFS_MAXPATHNAME];
    if (!_getdcwd(drive + 1, dir, sizeof dir)) return 0;
    return kv_dir_takes_files(dir, type == DRIVE_FIXED ? nullptr : PROBE_FILE);
}

int change_directory(LPCSTR path) {
    char dir[OFS_MAXPATHNAME];
    // A path cut to the buffer could name another, existing directory: refuse it instead.
    if (std::strlen(path) >= sizeof dir) return 1;
    lstrcpyn(dir, path, sizeof dir);
    // A change that fails changes nothing: the drive goes back to the one that was current.
    unsigned noted, drives;
    _dos_getdrive(&noted);
    if (dir[0] && dir[1] == ':') {
        char letter = dir[0];
        if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
        _dos_setdrive((unsigned)(letter - 'A' + 1), &drives);
        if ((unsigned)_getdrive() != (unsigned)(letter - 'A' + 1)) {
            _dos_setdrive(noted, &drives);
            return 1;
        }
    }
    size_t len = std::strlen(dir);
    if (len > 3 && dir[len - 1] == '\\') dir[len - 1] = 0;
    if (_chdir(dir) == 0) return 0;
    _dos_setdrive(noted, &drives);
    return 1;
}

void scan_temp_drives(TempDriveRecord* record) {
    record->first_free = 0;
    record->second_free = 0;
    unsigned noted;
    _dos_getdrive(&noted);
    unsigned equipment = _bios_equiplist();
    // Diskette drives (bits 6 and 7 plus one, when bit 0 says there are any) are never used.
    int first = (equipment & 1) ? (int)((equipment >> 6) & 3) + 1 : 0;
    unsigned count;
    _dos_setdrive(noted, &count);
    for (int d = first; d < (int)count; d++) {
        if (probe_writable(d, GetDriveType(d), g_settings.UND) != 1) continue;
        long long q = g_free_space_query(d + 1);
        if (q == -1) {
            show_error(MSG_NO_DISK_INFO, " !"); // "Cannot get disk characteristics"
            break;
        }
        if (q > record->first_free) {
            record->second_free = record->first_free;
            record->second_drive = record->first_drive;
            record->first_free = q;
            record->first_drive = d + 1;
        }
        // In 64 bits: three times a selection beyond 715 MB must not wrap round to a small number.
        if (3LL * g_selection.total < (long long)record->first_free) break;
    }
    _dos_setdrive(noted, &count);
}
