// fuzz-links: kv_engine_testing
// Archives from anywhere: list them and extract every member they name, into a scratch drive whose
// output directory already holds links named like the members and their directories, leading out of
// it. Nothing may be written outside the output directory, through a link or otherwise.
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/program_records.h"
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
    // Lives as long as the fuzzer; the library from $KV_BIN_DIR, else from this build.
    static EngineFixture fixture("D", "", std::getenv("KV_BIN_DIR") ? "" : KV_BIN_DIR);
    root = fixture.drives.root();
    fs::create_directories(root + "/outside");
}

static const char VICTIM_TEXT[] = "outside the output directory";

// A link in OUT for every directory and file name a member would write: to a directory and to a file
// outside OUT.
static void plant_links(const std::vector<std::string>& members) {
    fs::remove_all(root + "/outside");
    fs::create_directories(root + "/outside/dir");
    std::ofstream(root + "/outside/victim", std::ios::trunc) << VICTIM_TEXT;
    for (const std::string& m : members) {
        std::string host = kv::oem_to_utf8(m);
        std::size_t cut = host.find_first_of("\\/");
        std::string first = host.substr(0, cut);
        std::size_t last_cut = host.find_last_of("\\/");
        std::string leaf = last_cut == std::string::npos ? host : host.substr(last_cut + 1);
        std::error_code ec;
        if (cut != std::string::npos && !first.empty() && first != "." && first != "..")
            fs::create_symlink(root + "/outside/dir", root + "/d/OUT/" + first, ec);
        if (!leaf.empty() && leaf != "." && leaf != "..")
            fs::create_symlink(root + "/outside/victim", root + "/d/OUT/" + leaf, ec);
    }
}

static bool outside_untouched() {
    std::ifstream victim(root + "/outside/victim");
    std::string text((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
    if (text != VICTIM_TEXT) return false;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root + "/outside", ec)) {
        std::string n = e.path().filename().string();
        if (n != "dir" && n != "victim") return false;
    }
    return fs::is_empty(root + "/outside/dir", ec);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    fs::remove_all(root + "/d/OUT");
    fs::create_directories(root + "/d/OUT");
    std::ofstream(root + "/d/IN.KV3", std::ios::binary | std::ios::trunc)
        .write((const char*)data, (std::streamsize)size);

    reset_engine_state();
    reset_program_records();
    g_settings.PBO = 0;
    g_settings.CDR = size & 1;
    std::strcpy(g_keys.des1, "fuzz");
    std::strcpy(g_keys.des2, "fuzz");
    std::strcpy(g_keys.des3, "fuzz");
    JobRequest job;
    lstrcpyn(job.archive_path, "D:\\IN.KV3", sizeof job.archive_path);
    lstrcpyn(job.output_dir, "D:\\OUT", sizeof job.output_dir);
    job.keys = g_keys;
    job.settings = g_settings;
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
    // Every other run finds links in the output directory.
    if (size & 2) plant_links(listed);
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
    if ((size & 2) && !outside_untouched()) std::abort();
    return 0;
}
