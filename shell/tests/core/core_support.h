// Fixture of the shell core tests: headless display, a clean window manager, a temporary drive D:,
// the block-cipher library, the engine's records reset and the real boxes installed.
#pragma once
#include "engine/job.h"
#include "engine/settings_record.h"
#include <gtest/gtest.h>
#include <string>

class CoreTest : public ::testing::Test {
  protected:
    std::string root;
    void SetUp() override;
    void TearDown() override;
    std::string host(const std::string& rel) const { return root + "/d/" + rel; }
    void write_text(const std::string& rel, const std::string& text);
};
