// The single copies of the engine's state.
#include "engine/job_state.h"
#include "win/user.h"
#include <cstring>

// Defines the engine's shared globals and puts the per-run ones back to their starting values in
// one call.
JobState g_state;
DesState g_des;
DWORD g_srotor_filler;
SavedMember g_saved;
EngineSwitches g_switches;
HeaderRecord g_header;
NewArchive g_new_archive;
WipeState g_wipe;
int g_report_count = 0;
long g_yield_count = 0;

Presenter g_presenter = {};
char g_message[MESSAGE_BUFFER_SIZE];
DWORD (*g_filler_clock)() = GetTickCount;

void reset_engine_state() {
    // A fresh object carries the struct's own defaults (pump_every_report returns to true), so a
    // new field needs no line here, but a new global does.
    g_state = JobState{};
    g_des = DesState{};
    g_srotor_filler = 0;
    g_saved = SavedMember{};
    g_header = HeaderRecord{};
    g_new_archive = NewArchive{};
    g_wipe = WipeState{};
    g_report_count = 0;
    g_yield_count = 0;
    g_presenter = Presenter{};
    std::memset(g_message, 0, sizeof g_message);
    g_filler_clock = GetTickCount;
}
