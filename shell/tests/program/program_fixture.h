// Whole runs of korvan30 under the scripted user: a temporary drive map (C: the user's data, D: a
// second disk, E: the program's directory), a private configuration directory, the block-cipher
// library, and the program's module-level state as it is when the process starts.
#pragma once
#include "engine/key_buffers.h"
#include "engine/testing/engine_fixture.h"
#include "win/scripted_user.h"
#include "win/types.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class ProgramTest : public ::testing::Test {
  protected:
    std::unique_ptr<EngineFixture> engine; // drives C:, D:, E:, the engine reset, the block-cipher library
    std::string root;
    void SetUp() override;
    void TearDown() override;

    // Host paths of the fixture drives.
    std::string c(const std::string& rel = "") const { return root + "/c/" + rel; }
    std::string d(const std::string& rel = "") const { return root + "/d/" + rel; }
    std::string ini() const { return root + "/config/windows/KORVAN30.INI"; }
    void write_file(const std::string& host, const std::string& bytes);
    std::string read_file(const std::string& host) const;
    bool exists(const std::string& host) const;
    void write_ini(const std::string& text);

    // Makes an archive (DOS path) of files in the current DOS directory, through the engine.
    void make_archive(const std::string& dos_archive, const std::vector<std::string>& names, Algorithm algorithm,
                      const std::string& password);

    // Runs the program with the command line until it ends; returns its exit code. The script must end
    // the program (Exit, Alt+F4); a failed script ends it too.
    int run(const std::string& command_line, const kv::scripted::Script& script);
    // The program's state as a newly started process has it (for a second run() of one test).
    void new_process();
    std::string report;   // the scripted user's report of the last run
    bool finished = false; // every action played
};

// Texts of controls of a window (the main panel's controls through the main window).
std::string control_text(HWND window, int id);
BOOL control_checked(HWND window, int id);
BOOL control_enabled(HWND window, int id);
HWND panel_control(HWND window, int id);
