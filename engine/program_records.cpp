// The single copies of the program-wide records.
#include "engine/program_records.h"

// Holds the records a front end fills before a job, and translates between the four algorithm
// flags and one Algorithm value.
SettingsRecord g_settings;
KeyBuffers g_keys;
AlgorithmSelection g_algorithm;
TempDriveRecord g_temp_drives;
long long g_target_free = 0x7FFFFFFF;
JobRequest g_job;

Algorithm current_algorithm() {
    if (g_algorithm.des1) return ALG_DES1;
    if (g_algorithm.des2) return ALG_DES2;
    if (g_algorithm.des3) return ALG_DES3;
    return ALG_SROTOR;
}

void set_current_algorithm(Algorithm a) {
    g_algorithm = AlgorithmSelection{a == ALG_SROTOR, a == ALG_DES1, a == ALG_DES2, a == ALG_DES3};
}

// g_target_free has no type with defaults to fall back on, so its number here must match its
// initial value above.
void reset_program_records() {
    g_settings = SettingsRecord{};
    g_keys = KeyBuffers{};
    g_algorithm = AlgorithmSelection{};
    g_temp_drives = TempDriveRecord{};
    g_target_free = 0x7FFFFFFF;
    g_job = JobRequest{};
}
