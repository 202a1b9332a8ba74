// Job preparation: from the program's records to the job request.
#include "jobs/job_preparation.h"
#include "engine/archive_header.h"
#include "engine/program_records.h"

const JobRequest& filled_request() {
    g_job.keys = g_keys;
    g_job.settings = g_settings;
    g_job.temp = g_temp_drives;
    g_job.target_free = g_target_free;
    return g_job;
}

int is_archive(const char* path) {
    int a = 0;
    int r = probe_archive(path, &a);
    if (r == 1) set_current_algorithm((Algorithm)a);
    return r;
}
