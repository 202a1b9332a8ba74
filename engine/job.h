// The archive job: one course for its four modes over a request the caller fills completely.
#pragma once
#include "engine/job_request.h"
#include "win/types.h"

// Mode 'A' encrypt into the archive, 'X' extract the named members, 'L' list into the list window,
// 'T' test every member's CRC (writes nothing, needs no key; processed counts the members tested).
// 0: the job ran to its end (per-file failures included); 1: it was stopped.
int run_archive_job(char mode, const JobRequest& request);
