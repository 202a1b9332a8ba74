// Fixture of the shell core tests: the engine fixture (drive D:, the engine reset, the block-cipher
// library) with a headless display, a clean window manager, the real boxes installed and the
// passwords "secret".
#pragma once
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/settings_record.h"
#include "engine/testing/engine_fixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

class CoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<EngineFixture> engine;
    std::string root;
    void SetUp() override;
    void TearDown() override;
    std::string host(const std::string& rel) const { return root + "/d/" + rel; }
    void write_text(const std::string& rel, const std::string& text);
};
