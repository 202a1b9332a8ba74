// Temporary files: the drive choice of an encrypt job, creation on a drive, forced removal.
#include "engine/temp_files.h"
#include "engine/file_ops.h"
#include "engine/messages.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cctype>

int choose_temp_drive(LONG total, const char* archive_path, const TempDriveRecord* record) {
    LONG S = total;
    if (record->first_free < S) return -1;
    int drive = std::toupper((unsigned char)archive_path[0]) - 'A' + 1;
    if (drive == record->first_drive) {
        if (2LL * S < record->first_free) return 0;
    } else {
        return 0;
    }
    return record->second_free > S ? 1 : -1;
}

HFILE create_temp_file(int drive, char* name, int size) {
    char path[OFS_MAXPATHNAME + 1] = "";
    BYTE letter = drive >= 1 && drive <= 26 ? (BYTE)(('A' + drive - 1) | TF_FORCEDRIVE) : 0;
    HFILE h = HFILE_ERROR;
    // The temporary-file service creates the name exclusively and owner-only; the read-only attribute
    // then keeps other programs from writing into it.
    if (GetTempFileName(letter, "KV", 0, path) != 0) h = _lcreat(path, 1);
    lstrcpyn(name, path, size);
    return h;
}

void remove_temp_file(const char* name) {
    switch (remove_file(name, 1)) {
    case 1: show_error(MSG_FILE_MISSING, name); break;
    case 3: show_error(MSG_CANNOT_CHANGE_DIR, " !"); break;
    case 4: show_error(MSG_CANNOT_REMOVE, name); break;
    }
}
