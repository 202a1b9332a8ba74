// fuzz-links: kv_engine
// Archives from anywhere: list them and extract every member they name, into a scratch drive.
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "win/ciphra.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

static std::string root;
static std::vector<std::string> listed;

static void collect(const char* line) {
    const char* tab = std::strchr(line, '\t');
    if (tab) listed.push_back(tab + 1);
}

static void set_up() {
    char tmpl[] = "/tmp/kv_fuzz_archive_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    fs::create_directories(root + "/d");
    fs::create_directories(root + "/config");
    std::ofstream(root + "/drives.ini") << "[drives]\nD=" << root << "/d, fixed\n[options]\ncurrent=D\n";
    setenv("KV_CONFIG_DIR", (root + "/config").c_str(), 1);
    setenv("KV_DRIVES_INI", (root + "/drives.ini").c_str(), 1);
    kv_reset_platform();
    const char* bin = std::getenv("KV_BIN_DIR");
    std::string lib = std::string(bin ? bin : ".") + "/libciphra.so";
    static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    if (ciphra_bind_imports_from(lib.c_str(), all, 9) != 0) std::abort();
    g_presenter = Presenter{};
    g_temp_drives = TempDriveRecord{4, 4, 0x7FFFFFFF, 0x7FFFFFFF};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    fs::remove_all(root + "/d/OUT");
    fs::create_directories(root + "/d/OUT");
    std::ofstream(root + "/d/IN.KV3", std::ios::binary | std::ios::trunc)
        .write((const char*)data, (std::streamsize)size);

    g_settings.PBO = 0;
    g_settings.CDR = size & 1;
    g_job = JobRequest{};
    g_job.archive_path[0] = 0;
    lstrcpyn(g_job.output_dir, "D:\\OUT", sizeof g_job.output_dir);
    g_state = JobState{};
    std::strcpy(g_keys.des1, "fuzz");
    std::strcpy(g_keys.des2, "fuzz");
    std::strcpy(g_keys.des3, "fuzz");

    listed.clear();
    g_presenter.list_line = collect;
    run_archive_job('L', "D:\\IN.KV3", nullptr, nullptr, 0);
    g_presenter.list_line = nullptr;
    // The test mode reads every member the listing saw, and writes nothing.
    g_state = JobState{};
    g_job.total = (LONG)size;
    run_archive_job('T', "D:\\IN.KV3", nullptr, nullptr, 0);
    g_state = JobState{};
    if (listed.empty()) return 0;
    if (listed.size() > 64) listed.resize(64);
    std::vector<const char*> names;
    std::vector<LONG> sizes(listed.size(), 1);
    for (auto& n : listed)
        names.push_back(n.c_str());
    _chdrive(4);
    _chdir("D:\\OUT");
    g_job.total = (LONG)listed.size();
    run_archive_job('X', "D:\\IN.KV3", names.data(), sizes.data(), (WORD)names.size());
    _chdir("D:\\");
    // Nothing may land outside the output directory.
    for (auto& e : fs::directory_iterator(root + "/d")) {
        std::string n = e.path().filename().string();
        if (n != "OUT" && n != "IN.KV3") std::abort();
    }
    return 0;
}
