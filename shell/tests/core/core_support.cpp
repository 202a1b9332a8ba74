/*
 * Builds a fresh engine, drive D: and window manager before a test and clears them afterwards, so
 * that dialogs run without a real screen and leave no windows to the next test.
 */
#include "core_support.h"
#include "display/headless/headless.h"
#include "engine/presenter.h"
#include "shell/gauge.h"
#include "shell/message_boxes.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

void CoreTest::SetUp() {
    engine = std::make_unique<EngineFixture>("D");
    root = engine->drives.root();
    std::filesystem::create_directories(root + "/d/SRC");
    kv::display::use_headless();
    kv::user::reset();
    ASSERT_TRUE(register_gauge_class(nullptr));
    install_box_presenter(nullptr);
    g_temp_drives = TempDriveRecord{4, 4, 100000000, 100000000};
    std::strcpy(g_keys.des1, "secret");
    std::strcpy(g_keys.des2, "secret");
    std::strcpy(g_keys.des3, "secret");
    // Drives count from 1 for A:, so 4 is D:.
    _chdrive(4);
    _chdir("D:\\SRC");
}

// Windows go first, while the engine fixture still exists.
void CoreTest::TearDown() {
    kv::user::reset();
    engine.reset();
}

void CoreTest::write_text(const std::string& rel, const std::string& text) {
    // Makes the parent directories too, so "X/Y/F.TXT" needs no preparation.
    fs::create_directories(fs::path(host(rel)).parent_path());
    std::ofstream(host(rel), std::ios::binary) << text;
}
