// The single copies of the engine's state and of the program-wide records it shares.
#include "engine/job_state.h"
#include "win/user.h"
#include <cstring>

// Defines the objects that the engine's parts share and gives them their starting values, which
// one call restores.
JobState g_state;
JobRequest g_job;
HeaderRecord g_header;
NewArchive g_new_archive;
WipeState g_wipe;
int g_report_count = 0;
long g_yield_count = 0;

SettingsRecord g_settings;
KeyBuffers g_keys;
AlgorithmSelection g_algorithm;
TempDriveRecord g_temp_drives;
LONG g_target_free = 0x7FFFFFFF;
Presenter g_presenter = {};
char g_message[MESSAGE_BUFFER_SIZE];
DWORD (*g_filler_clock)() = GetTickCount;

// Fresh objects bring back the defaults written in their structs. A new global here needs its own
// line below, or it keeps its old value. Presenter hooks and a replaced clock must be installed
// again afterwards.
void reset_engine_state() {
    g_state = JobState{};
    g_job = JobRequest{};
    g_header = HeaderRecord{};
    g_new_archive = NewArchive{};
    g_wipe = WipeState{};
    g_report_count = 0;
    g_yield_count = 0;
    g_settings = SettingsRecord{};
    g_keys = KeyBuffers{};
    g_algorithm = AlgorithmSelection{};
    g_temp_drives = TempDriveRecord{};
    g_target_free = 0x7FFFFFFF;
    g_presenter = Presenter{};
    std::memset(g_message, 0, sizeof g_message);
    g_filler_clock = GetTickCount;
}
