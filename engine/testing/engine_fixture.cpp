/*
 * Brings a test's engine to a known start: state and records are reset, and the cipher library is
 * bound once per process. Resetting does not undo the binding, so later fixtures find it in place.
 */
#include "engine/testing/engine_fixture.h"
#include "engine/job_state.h"
#include "engine/program_records.h"
#include "win/ciphra.h"
#include <cstdlib>
#include <stdexcept>

bool bind_block_cipher(const std::string& bin_dir) {
    static bool bound = false;
    // After a success bin_dir no longer matters. A failure is not kept, so the next call tries
    // again.
    if (bound) return true;
    std::string dir = bin_dir;
    if (dir.empty()) {
        const char* bin = std::getenv("KV_BIN_DIR");
        dir = bin ? bin : ".";
    }
    static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    bound = ciphra_bind_imports_from((dir + "/libciphra.so").c_str(), all, 9) == 0;
    return bound;
}

EngineReset::EngineReset() {
    reset_engine_state();
    reset_program_records();
}

EngineReset::~EngineReset() {
    reset_engine_state();
    reset_program_records();
}

void next_job() {
    g_state = JobState{};
}

EngineFixture::EngineFixture(const std::string& letters, const std::string& base, const std::string& bin_dir)
    : drives(letters, base) {
    // By now the drives exist and the engine is reset, as members are built before this body runs.
    // They are torn down in reverse, the engine first.
    if (!bind_block_cipher(bin_dir)) throw std::runtime_error("cannot bind libciphra.so");
}

EngineFixture::EngineFixture(const std::vector<DriveMap::Drive>& drives_, const std::string& base,
                             const std::string& bin_dir)
    : drives(drives_, base) {
    if (!bind_block_cipher(bin_dir)) throw std::runtime_error("cannot bind libciphra.so");
}
