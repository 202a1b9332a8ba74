// Temporary files: the drive choice of an encrypt job, and DOS path helpers.
#include "engine/temp_files.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cctype>
#include <cstring>

// Room on the first drive is tested first, since no drive in the record has more free. When the
// archive goes to that same drive, it must hold the output as well, so more than twice the total
// is needed. With a total of 100, 150 free there and 120 on the second, 200 < 150 fails and the
// result is 1.
int choose_temp_drive(LONG total, const char* archive_path, const TempDriveRecord* record) {
    const long long S = total;
    if (record->first_free < S) return -1;
    int drive = std::toupper((unsigned char)archive_path[0]) - 'A' + 1;
    if (drive == record->first_drive) {
        if (2LL * S < record->first_free) return 0;
    } else {
        return 0;
    }
    return record->second_free > S ? 1 : -1;
}

void split_dos_path(const char* path, char* dir, int dir_size, const char** leaf) {
    const char* slash = std::strrchr(path, '\\');
    const char* colon = path[0] && path[1] == ':' ? path + 1 : nullptr;
    if (slash) {
        std::size_t n = (std::size_t)(slash - path);
        if (n == 0 || (colon && slash == colon + 1)) n++; // the root keeps its backslash
        lstrcpyn(dir, path, (int)(n + 1 < (std::size_t)dir_size ? n + 1 : (std::size_t)dir_size));
        *leaf = slash + 1;
    } else if (colon) {
        // A count of 3 takes the drive letter, the colon and a terminator, which the dot then
        // overwrites: D:X gives D:.
        lstrcpyn(dir, path, dir_size < 3 ? dir_size : 3);
        if (dir_size > 3) lstrcpyn(dir + 2, ".", dir_size - 2);
        *leaf = colon + 1;
    } else {
        lstrcpyn(dir, ".", dir_size);
        *leaf = path;
    }
}
