// The drive map with a freshly reset engine on it and the block-cipher library bound: what engine,
// shell and kv3 tests, benchmarks and fuzzers start from.
#pragma once
#include "platform/testing/drive_map.h"
#include <string>
#include <vector>

// The engine as a freshly started program has it, for the length of a scope: reset when made and again
// when it goes, so that no presenter of a finished test is called again. For fixtures whose drives
// come and go on their own.
class EngineReset {
  public:
    EngineReset();
    ~EngineReset();
    EngineReset(const EngineReset&) = delete;
    EngineReset& operator=(const EngineReset&) = delete;
};

class EngineFixture {
  public:
    // bin_dir: where libciphra.so is (default $KV_BIN_DIR, else the current directory). Throws
    // std::runtime_error when the library cannot be bound.
    explicit EngineFixture(const std::string& letters = "D", const std::string& base = "",
                           const std::string& bin_dir = "");
    explicit EngineFixture(const std::vector<DriveMap::Drive>& drives, const std::string& base = "",
                           const std::string& bin_dir = "");
    DriveMap drives;

  private:
    EngineReset engine_;
};

// Binds the block-cipher library's entries once per process; true when they are bound.
bool bind_block_cipher(const std::string& bin_dir = "");

// The running job's flags and counters as the program has them before it starts a job: what a test or
// fuzzer that runs one job after another sets between them (the records and hooks stay).
void next_job();
