// Archive jobs: the job request, the job state, run_archive_job, the temporary-drive choice and name
// matching.
#pragma once
#include "win/types.h"
#include "engine/key_buffers.h"
#include "engine/temp_drives.h"

#define JOB_PATH_SIZE 81

struct JobRequest {
    char archive_path[JOB_PATH_SIZE];
    const char* const* names = nullptr;
    const LONG* sizes = nullptr;
    WORD count = 0;
    LONG total = 0;
    Algorithm algorithm = ALG_DES3;
    KeyBuffers* keys = &g_keys;
    bool merge = false;
    char output_dir[JOB_PATH_SIZE];
    TempDriveRecord* temp = &g_temp_drives;
    LONG* target_free = &g_target_free;
    HWND status_window = nullptr;
    HWND list_window = nullptr;
    bool selection_list = false;
};
extern JobRequest g_job;

// The job's byte counters are 32-bit and wrap as the program's always did (a total above 2 GiB - 1
// turns negative); counted without signed overflow.
inline void count_done(LONG* done, LONG* remaining, DWORD bytes) {
    *done = (LONG)((DWORD)*done + bytes);
    *remaining = (LONG)((DWORD)*remaining - bytes);
}

struct JobState {
    bool stop = false;
    bool errors = false;
    bool confirm_overwrite = false;
    LONG remaining = 0;
    LONG done = 0;
    LONG files_left = 0;
    LONG processed = 0;
    LONG damaged = 0; // test job: members whose data fails its CRC or cannot be decrypted
};
extern JobState g_state;

// Mode 'A' encrypt into the archive, 'X' extract the named members, 'L' list into the list window,
// 'T' test every member's CRC (writes nothing, needs no key; processed counts the members tested).
// 0: the job ran to its end (per-file failures included); 1: it was stopped.
int run_archive_job(char mode, const char* archive_path, const char* const* names, const LONG* sizes,
                    WORD count);
int choose_temp_drive(LONG total, const char* archive_path, TempDriveRecord* record);
int match_name(const char* name, const char* pattern);
int member_selected(const char* name, const char* const* names, WORD count);

// A member work file or new archive: a unique "KV" temporary file on the record's first drive, created
// read-only (and owner-only). Returns the open handle or HFILE_ERROR; name receives the path.
HFILE create_temp_file(char* name, int size);
// The copy buffer shared by the writer and the reader.
#define COPY_BUFFER_SIZE 8192
extern BYTE g_copy_buffer[COPY_BUFFER_SIZE];
// The archive path of the running job (extraction never overwrites it).
extern char g_job_archive[JOB_PATH_SIZE];
// Forced removal of a temporary file with the messages of its result.
void remove_temp_file(const char* name);
// Which failure a transform met when it returned -1: 13 (read) or 10 (write) or 12 (damaged data).
extern int g_transform_failure;
