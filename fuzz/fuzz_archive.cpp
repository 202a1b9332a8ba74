// fuzz-links: kv_engine_testing
// Archives from anywhere: list them and extract every member they name, into a scratch drive.
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "engine/testing/engine_fixture.h"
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
    static EngineFixture fixture("D"); // lives as long as the fuzzer
    root = fixture.drives.root();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    fs::remove_all(root + "/d/OUT");
    fs::create_directories(root + "/d/OUT");
    std::ofstream(root + "/d/IN.KV3", std::ios::binary | std::ios::trunc)
        .write((const char*)data, (std::streamsize)size);

    reset_engine_state();
    g_settings.PBO = 0;
    g_settings.CDR = size & 1;
    std::strcpy(g_keys.des1, "fuzz");
    std::strcpy(g_keys.des2, "fuzz");
    std::strcpy(g_keys.des3, "fuzz");
    JobRequest job;
    lstrcpyn(job.archive_path, "D:\\IN.KV3", sizeof job.archive_path);
    lstrcpyn(job.output_dir, "D:\\OUT", sizeof job.output_dir);
    job.keys = &g_keys;
    job.temp = TempDriveRecord{4, 4, 0x7FFFFFFF, 0x7FFFFFFF};

    listed.clear();
    g_presenter.list_line = collect;
    run_archive_job('L', job);
    g_presenter.list_line = nullptr;
    // The test mode reads every member the listing saw, and writes nothing.
    next_job();
    job.total = (LONG)size;
    run_archive_job('T', job);
    next_job();
    if (listed.empty()) return 0;
    if (listed.size() > 64) listed.resize(64);
    std::vector<const char*> names;
    std::vector<LONG> sizes(listed.size(), 1);
    for (auto& n : listed)
        names.push_back(n.c_str());
    _chdrive(4);
    _chdir("D:\\OUT");
    job.names = names.data();
    job.sizes = sizes.data();
    job.count = (WORD)names.size();
    job.total = (LONG)listed.size();
    run_archive_job('X', job);
    _chdir("D:\\");
    // Nothing may land outside the output directory.
    for (auto& e : fs::directory_iterator(root + "/d")) {
        std::string n = e.path().filename().string();
        if (n != "OUT" && n != "IN.KV3") std::abort();
    }
    return 0;
}
