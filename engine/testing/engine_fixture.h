// The drive map with a freshly reset engine on it and the block-cipher library bound: what engine,
// shell and kv3 tests, benchmarks and fuzzers start from.
#pragma once
#include "engine/testing/drive_map.h"
#include <string>

class EngineFixture {
  public:
    // bin_dir: where libciphra.so is (default $KV_BIN_DIR, else the current directory). Throws
    // std::runtime_error when the library cannot be bound.
    explicit EngineFixture(const std::string& letters = "D", const std::string& base = "",
                           const std::string& bin_dir = "");
    ~EngineFixture();
    DriveMap drives;
};

// Binds the block-cipher library's entries once per process; true when they are bound.
bool bind_block_cipher(const std::string& bin_dir = "");
