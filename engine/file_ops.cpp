// Removing, copying and moving files, file sizes and free space. Results are codes; callers report.
#include "engine/file_ops.h"
#include "win/host_files.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cctype>
#include <cstring>
#include <string>
#include <cstdio>

// Deletes, copies and moves files through DOS-style calls and answers size and free-space queries,
// handing outcomes back as numbers. A move within one drive letter is a rename; otherwise the copy
// runs first and the source is deleted only after it returns 0. The functions share no variables,
// but removal may switch the process's current drive and then switches it back.
static bool has_drive(const char* path) {
    return path[0] && path[1] == ':' && std::isalpha((unsigned char)path[0]);
}

int remove_file(const char* path, int force) {
    int saved_drive = _getdrive();
    char saved_dir[300];
    if (!_getcwd(saved_dir, sizeof saved_dir)) saved_dir[0] = 0;

    if (_access(path, 0) != 0) return 1;
    // Drive numbers count from 1, so 'C' gives 67 - 65 + 1 = 3.
    if (has_drive(path)) _chdrive(std::toupper((unsigned char)path[0]) - 'A' + 1);

    unsigned attrib = 0;
    if (_dos_getfileattr(path, &attrib) == 0 && (attrib & _A_RDONLY)) {
        if (!force) {
            _chdrive(saved_drive);
            return 2;
        }
        // A read-only file cannot be unlinked, so that bit is cleared first; the other attribute
        // bits are kept.
        _dos_setfileattr(path, attrib & ~_A_RDONLY);
    }
    int failed = _unlink(path) != 0;

    _chdrive(saved_drive);
    if (saved_dir[0]) {
        std::size_t n = std::strlen(saved_dir);
        // The bare root "C:\" has length 3 and keeps its backslash, because "C:" alone would mean
        // the drive's current directory.
        if (n > 3 && saved_dir[n - 1] == '\\') saved_dir[n - 1] = 0;
        if (_chdir(saved_dir) != 0) return 3;
    }
    return failed ? 4 : 0;
}

int copy_file(const char* from, const char* to) {
    DWORD size = 61440;
    HGLOBAL mem = nullptr;
    // Halves the request until one succeeds: 61440, 30720 and so on down to 120; the next half,
    // 60, ends in 201.
    while (!(mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size))) {
        size /= 2;
        if (size < 120) return 201;
    }
    BYTE* buffer = (BYTE*)GlobalLock(mem);
    if (!buffer) {
        GlobalFree(mem);
        return 202;
    }
    int result = 0;
    HFILE in = _lopen(from, OF_READ);
    if (in == HFILE_ERROR) {
        result = 3;
    } else {
        unsigned date = 0, time = 0;
        // Read before the target is created, so a failure here leaves an existing target
        // untouched.
        if (_dos_getftime(in, &date, &time) != 0) {
            result = 7;
        } else {
            HFILE out = _lcreat(to, 0);
            if (out == HFILE_ERROR) {
                result = 4;
            } else {
                for (;;) {
                    UINT got = _lread(in, buffer, (UINT)size);
                    if (got == 0) break;
                    // A failing read is a failed copy, not the end of the source.
                    if (got == (UINT)HFILE_ERROR) {
                        result = 13;
                        break;
                    }
                    if (_lwrite(out, buffer, got) != got) {
                        result = 10;
                        break;
                    }
                }
                // Stamped after the last write, which would otherwise renew the time; skipped
                // after a failure so that the earlier code is returned.
                if (result == 0 && _dos_setftime(out, date, time) != 0) result = 29;
                _lclose(out);
            }
        }
        _lclose(in);
    }
    GlobalUnlock(mem);
    GlobalFree(mem);
    return result;
}

int move_file(const char* from, const char* to) {
    // _rename copies across the host file systems one drive may hold.
    if (std::toupper((unsigned char)from[0]) == std::toupper((unsigned char)to[0]))
        return _rename(from, to) == 0 ? 0 : -1;
    int r = copy_file(from, to);
    if (r != 0) return r;
    unsigned attrib = 0;
    if (_dos_getfileattr(from, &attrib) != 0) return 8;
    // Only reached once the copy is complete; a read-only source would refuse the unlink below.
    if ((attrib & _A_RDONLY) && _dos_setfileattr(from, attrib & ~_A_RDONLY) != 0) return 9;
    return _unlink(from) == 0 ? 0 : -1;
}

LONG file_size(const char* path) {
    find_t f;
    // The mask lets hidden, system and read-only entries and directories match as well as plain
    // files.
    if (_dos_findfirst(path, _A_HIDDEN | _A_SYSTEM | _A_RDONLY | _A_SUBDIR, &f) != 0) return -1;
    _dos_findclose(&f);
    return (LONG)f.size;
}

long long file_size_64(const char* path) {
    find_t f;
    if (_dos_findfirst(path, _A_HIDDEN | _A_SYSTEM | _A_RDONLY | _A_SUBDIR, &f) != 0) return -1;
    _dos_findclose(&f);
    return (long long)f.host_size;
}

long long free_space_bytes(int drive) {
    // The file system of the drive's current directory, where its files go, as free_space asks it.
    char dir[300];
    // Drives run from 1 (A) to 26 (Z); 0 would mean the current drive to _getdcwd and is refused.
    if (drive < 1 || drive > 26 || !_getdcwd(drive, dir, sizeof dir)) return -1;
    return kv_free_bytes(dir);
}

LONG free_space(int drive) {
    long long bytes = free_space_bytes(drive);
    // Clamped before narrowing: 3221225472 becomes 2147483647, while -1 passes through unchanged.
    return bytes > 0x7FFFFFFFLL ? 0x7FFFFFFF : (LONG)bytes;
}
