#include "core_support.h"
#include "display/headless/headless.h"
#include "engine/presenter.h"
#include "shell/gauge.h"
#include "shell/message_boxes.h"
#include "win/ciphra.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

void CoreTest::SetUp() {
    char tmpl[] = "/tmp/kv_shell_core_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root + "/d/SRC");
    fs::create_directories(root + "/config");
    std::ofstream(root + "/drives.ini") << "[drives]\nD=" << root << "/d, fixed\n[options]\ncurrent=D\n";
    setenv("KV_CONFIG_DIR", (root + "/config").c_str(), 1);
    setenv("KV_DRIVES_INI", (root + "/drives.ini").c_str(), 1);
    kv_reset_platform();
    kv::display::use_headless();
    kv::user::reset();
    ASSERT_TRUE(register_gauge_class(nullptr));
    const char* bin = std::getenv("KV_BIN_DIR");
    static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_EQ(ciphra_bind_imports_from((std::string(bin ? bin : ".") + "/libciphra.so").c_str(), all, 9), 0);
    g_presenter = Presenter{};
    install_box_presenter(nullptr);
    g_settings = SettingsRecord{};
    g_job = JobRequest{};
    g_job.archive_path[0] = 0;
    g_job.output_dir[0] = 0;
    g_state = JobState{};
    g_temp_drives = TempDriveRecord{4, 4, 100000000, 100000000};
    g_keys = KeyBuffers{};
    std::strcpy(g_keys.des1, "secret");
    std::strcpy(g_keys.des2, "secret");
    std::strcpy(g_keys.des3, "secret");
    _chdrive(4);
    _chdir("D:\\SRC");
}

void CoreTest::TearDown() {
    g_presenter = Presenter{};
    kv::user::reset();
    std::error_code ec;
    fs::remove_all(root, ec);
}

void CoreTest::write_text(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(host(rel)).parent_path());
    std::ofstream(host(rel), std::ios::binary) << text;
}
