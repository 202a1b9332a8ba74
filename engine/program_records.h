// The program-wide records that korvan30's dialogs and kv3's arguments fill before a job: the settings
// record, the key buffers, the current algorithm, the temporary drives and target space, and the job
// request being prepared. One copy each, shared by both front ends, their tests, benchmarks and
// fuzzers. The engine never reads or writes them: a job gets what it needs from these by value, in its
// request (scripts/check_layers refuses their use anywhere else in engine/).
#pragma once
#include "engine/job_request.h"
#include "engine/key_buffers.h"
#include "engine/settings_record.h"
#include "engine/temp_drives.h"
#include "win/types.h"

// Filled from KORVAN30.INI when the program starts; the Setup dialog changes it.
extern SettingsRecord g_settings;
// The password dialogs fill them (and kv3's password sources).
extern KeyBuffers g_keys;

// The current algorithm: four flags of which exactly one is set, resolved DES I, DES II, DES III,
// else S-Rotor.
struct AlgorithmSelection {
    bool srotor = false;
    bool des1 = false;
    bool des2 = false;
    bool des3 = true;
};
extern AlgorithmSelection g_algorithm;
Algorithm current_algorithm();
void set_current_algorithm(Algorithm a);

// As the output directory dialog found them.
extern TempDriveRecord g_temp_drives;
extern long long g_target_free; // free bytes on the archive's drive

// The request the front end prepares for its next job.
extern JobRequest g_job;

// Back to the records of a freshly started program.
void reset_program_records();
