// The wipe job: overwrite, undate, rename and delete files; optionally remove emptied directories.
#pragma once
#include "engine/job_request.h"
#include "engine/progress.h"
#include "win/types.h"

// Wipes (or with "DNW" deletes) the request's names; 1 when it was stopped.
int run_wipe_job(const JobRequest& job);
int wipe_file(const char* path, LONG size, const Progress& progress);
// Removes the directories the job emptied, below the current directory.
void remove_empty_dirs();
#define WIPE_BUFFER_SIZE 16384
