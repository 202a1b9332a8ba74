// Mode 'A': new members into a temporary archive, merged old members, and the finishing step.
#pragma once
#include "engine/job_request.h"
#include "win/types.h"

// Encrypts every named file of the job into the new archive (empty files count but are not stored).
void new_files_phase(const JobRequest& job);
int encrypt_member(const JobRequest& job, const char* name, LONG size);
// Copies the member whose header was just read, as it stands, into the new archive.
void copy_member(HFILE old_archive);
// 0 finished (or nothing to finish), 1 the job takes its stop path. had_archive: an archive stood at
// the path when the job began (else the new one replaces none).
int finish_archive(const JobRequest& job, bool merging, bool had_archive);
