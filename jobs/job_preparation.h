// Preparing a job without windows, the one way korvan30's job sequences and kv3 prepare it. korvan30's
// dialogs and kv3's arguments only gather the inputs into the program-wide records
// (engine/program_records.h) and the selection; what follows from them is done here: the selection of
// a single file, the temporary drives, the target's free space, the keys and the request, which is the
// job's whole input.
#pragma once
#include "engine/job_request.h"
#include "win/types.h"

// The selection list of one entry for a single input file (ANSI, as a field gives it), its size the
// selection total. FALSE (message 17 or 3 shown) when it cannot be made.
BOOL make_single_selection(LPCSTR ansi_input);
// The starting directory of a single-file encryption: the single entry's own directory, so that a path
// typed elsewhere than the current directory stores that file, under its bare name. FALSE (message 205
// shown) when the directory does not fit the starting directory: a cut one would name another.
BOOL start_in_single_files_directory(void);

// An extraction takes its members in the archive's order (the lists are sorted): the selection list
// goes into the order in which the archive (OEM path) holds the names, so that each member's size is
// its own in the progress report.
void order_as_in_archive(const char* oem_archive);

// The temporary-drive record for a job of job_bytes (the usable drives with the most free space).
void find_temp_drives(long long job_bytes);

// The current drive as the target of a job of job_bytes: its free space in KB (message 28 and 0 when
// the drive cannot say), and whether it has room and takes files.
struct TargetRoom {
    long long free_kb; // in 64 bits: a drive holds more than 2 GiB
    bool usable;
};
TargetRoom measure_target(long long job_bytes);
// The target's free bytes for the job.
void take_target(const TargetRoom& room);

// What the front end gathered for a job. Paths are OEM.
struct JobInputs {
    const char* archive_path = ""; // encrypt: the archive written; decrypt, list, test: the one read
    const char* const* names = nullptr;
    const LONG* sizes = nullptr;
    WORD count = 0;
    LONG total = 0;
    Algorithm algorithm = ALG_DES3;
    bool merge = false;
    bool new_archive = false;
    const char* output_dir = ""; // decrypt: where the members go
    HFILE stream_out = HFILE_ERROR; // decrypt: where the plain bytes go instead (kv3 -O)
    bool selection_list = false;
    const char* const* trees = nullptr; // wipe: the trees the names were collected from
    WORD tree_count = 0;
    const char* entry_root = ""; // wipe: the directory the names were selected below
};
// Fills the request the next job runs with. 0, or MSG_PATH_TOO_LONG (not shown) when the archive path
// or the output directory does not fit the request: a cut path would name another file.
int prepare_request(const JobInputs& in);

// The job request as prepared, completed with what the job takes by value from the program's records:
// the keys of every algorithm, the settings, the temporary drives and the target's free space.
const JobRequest& filled_request();

// The archive rule of the job sequences: 1 archive (the current algorithm then becomes the one of its
// first member), 0 not an archive, -1 the file cannot be opened.
int is_archive(const char* path);
