// What a job is asked to do: its whole input. The caller fills every field; the engine reads nothing
// else about the job.
#pragma once
#include "engine/key_buffers.h"
#include "engine/settings_record.h"
#include "engine/temp_drives.h"
#include "win/types.h"

#define JOB_PATH_SIZE 81

struct JobRequest {
    char archive_path[JOB_PATH_SIZE] = "";
    const char* const* names = nullptr; // the files to encrypt or wipe, the member patterns to extract
    const LONG* sizes = nullptr;        // by name: the file sizes, the progress share of each member
    WORD count = 0;
    LONG total = 0; // bytes of the whole job
    Algorithm algorithm = ALG_DES3;
    // The key of every algorithm, as the password dialog left them (encrypt and extract jobs): an
    // archive's members may use any algorithm.
    KeyBuffers keys;
    // The settings the job consults (PBO, CDR, IMR, DNW, RED), as they were when it was prepared.
    SettingsRecord settings;
    bool merge = false;
    // The caller found nothing at archive_path when it prepared the job: the job makes a new archive and
    // leaves one that another run put there meanwhile as it is (the choice is taken again under the
    // archive's lock). Clear: what is there and is not merged into is replaced.
    bool new_archive = false;
    char output_dir[JOB_PATH_SIZE] = ""; // extraction target; empty: the current directory
    // Extraction: the plain bytes of every member go here one after another instead of into files
    // (standard output); nothing is written to disk. A member whose CRC fails has been written by then.
    HFILE stream_out = HFILE_ERROR;
    TempDriveRecord temp = {};           // where temporary files may go
    long long target_free = 0x7FFFFFFF;  // free bytes on the archive's drive, in 64 bits
    bool selection_list = false; // the names come from a selection list (wipe may remove emptied dirs)
    // Wipe: the directory trees the names were collected from (DOS paths). Emptied directories are
    // then removed up to and including these, never above; without them, up to the current directory.
    const char* const* trees = nullptr;
    WORD tree_count = 0;
    // Wipe: a directory the names lie below (korvan30's selection starting directory), "" for none.
    // Entries below it or below a tree are reached beneath it one directory at a time, never through
    // a link; it bounds nothing else.
    char entry_root[JOB_PATH_SIZE] = "";
};
