// Preparing a job without windows, the one way korvan30's job sequences and kv3 prepare it: what the
// dialogs and the command line gathered goes from the program-wide records (engine/program_records.h)
// into the job request, which is the job's whole input.
#pragma once
#include "engine/job_request.h"

// The job request as the front end left it, completed with what the job takes by value from the
// program's records: the keys of every algorithm, the settings, the temporary drives and the target's
// free space.
const JobRequest& filled_request();

// The archive rule of the job sequences: 1 archive (the current algorithm then becomes the one of its
// first member), 0 not an archive, -1 the file cannot be opened.
int is_archive(const char* path);
