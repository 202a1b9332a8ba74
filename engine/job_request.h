// What a job is asked to do. The caller fills every field; the engine reads nothing else about the job.
#pragma once
#include "engine/key_buffers.h"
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
    // The passwords of encrypt and extract jobs (required for them). S-Rotor turns its key in place,
    // from member to member, as stored archives expect.
    KeyBuffers* keys = nullptr;
    bool merge = false;
    // The caller found nothing at archive_path when it prepared the job: the job makes a new archive and
    // leaves one that another run put there meanwhile as it is (the choice is taken again under the
    // archive's lock). Clear: what is there and is not merged into is replaced.
    bool new_archive = false;
    char output_dir[JOB_PATH_SIZE] = ""; // extraction target; empty: the current directory
    TempDriveRecord temp = {};           // where temporary files may go
    LONG target_free = 0x7FFFFFFF;       // free bytes on the archive's drive
    HWND status_window = nullptr;
    HWND list_window = nullptr;
    bool selection_list = false; // the names come from a selection list (wipe may remove emptied dirs)
    // Wipe: the directory trees the names were collected from (DOS paths). Emptied directories are
    // then removed up to and including these, never above; without them, up to the current directory.
    const char* const* trees = nullptr;
    WORD tree_count = 0;
};
