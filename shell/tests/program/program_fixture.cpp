/*
 * Runs korvan30 inside the test process, on scratch drives C, D and E and a headless display.
 * SetUp builds the drives first, since all paths hang on their root, and then puts the program's
 * globals into their starting state; a test lays out its files, and run drives the real main
 * function with a scripted user. The outcome is left in finished and report. The free functions at
 * the end read controls from within script callbacks.
 */
#include "program_fixture.h"
#include "display/headless/headless.h"
#include "engine/file_ops.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "engine/testing/engine_fixture.h"
#include "shell/panel_target.h"
#include "selection/selection_list.h"
#include "shell/job_sequences.h"
#include "shell/main_panel.h"
#include "shell/main_window.h"
#include "store/passwords_store.h"
#include "win/ciphra.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void ProgramTest::SetUp() {
    engine = std::make_unique<EngineFixture>("CDE");
    root = engine->drives.root();
    fs::create_directories(root + "/e/KORVAN");
    setenv("KV_PROGRAM", (root + "/e/KORVAN/KORVAN30.EXE").c_str(), 1);
    kv_reset_platform();
    kv::display::use_headless();
    new_process();
}

// Also called by tests between two runs to imitate a restart: globals and windows start afresh,
// while the files on the drives, the INI files among them, remain.
void ProgramTest::new_process() {
    kv::user::reset();
    // The program's state as at process start (the engine's is, from the engine fixture; the key
    // buffers are the program's too).
    g_keys = KeyBuffers{};
    g_defaults = DefaultPasswords{};
    g_algorithm = AlgorithmSelection{};
    g_panel = PanelTarget{};
    g_panel_state = PanelState{};
    free_selection_list();
    free_job_arrays();
    g_selection.total = 0;
    g_selection.flag = FALSE;
    g_selection.start_dir[0] = 0;
    lstrcpy(g_selection.mask, "*.*");
    g_program = ProgramState{};
    _chdrive(3);
    _chdir("C:\\");
}

// The engine fixture goes last, because the drives belong to it.
void ProgramTest::TearDown() {
    g_presenter = Presenter{};
    free_selection_list();
    free_job_arrays();
    kv::user::reset();
    engine.reset();
}

void ProgramTest::write_file(const std::string& host, const std::string& bytes) {
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, so this can be used in failure messages.
std::string ProgramTest::read_file(const std::string& host) const {
    std::ifstream f(host, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

bool ProgramTest::exists(const std::string& host) const {
    return fs::exists(host);
}

void ProgramTest::write_ini(const std::string& text) {
    std::ofstream(ini()) << text;
}

// Runs the engine's archive job directly, without dialogs. The names are looked up in the current
// DOS directory, so callers change to it first.
void ProgramTest::make_archive(const std::string& dos_archive, const std::vector<std::string>& names,
                               Algorithm algorithm, const std::string& password) {
    // Static, so the strings behind the name pointers outlive this call, until the next one
    // replaces them.
    static std::vector<std::string> keep;
    keep = names;
    std::vector<const char*> ptrs;
    std::vector<LONG> sizes;
    LONG total = 0;
    for (auto& n : keep) {
        ptrs.push_back(n.c_str());
        LONG s = file_size(n.c_str());
        sizes.push_back(s);
        total += s;
    }
    KeyBuffers keys;
    // All three keys come from the same password, so whichever algorithm is asked for finds its
    // key filled.
    fill_key_buffer(keys.des1, 8, password.c_str());
    fill_key_buffer(keys.des2, 16, password.c_str());
    fill_key_buffer(keys.des3, 24, password.c_str());
    JobRequest request;
    lstrcpyn(request.archive_path, dos_archive.c_str(), sizeof request.archive_path);
    request.names = ptrs.data();
    request.sizes = sizes.data();
    request.count = (WORD)ptrs.size();
    request.total = total;
    request.algorithm = algorithm;
    request.keys = keys;
    request.temp = TempDriveRecord{3, 3, 100000000, 100000000};
    next_job();
    run_archive_job('A', request);
    next_job();
}

int ProgramTest::run(const std::string& command_line, const kv::scripted::Script& script) {
    // The scripted user must exist before the program starts and is asked for its results before
    // it goes out of scope.
    kv::scripted::User user(script);
    int code = korvan30_main(nullptr, nullptr, command_line.c_str(), SW_SHOWNORMAL);
    finished = user.finished();
    report = user.report();
    return code;
}

// Looks in the given window first and then in the main panel, so one id works for dialogs and for
// the main window alike.
HWND panel_control(HWND window, int id) {
    if (HWND c = GetDlgItem(window, id)) return c;
    if (g_program.main_panel) return GetDlgItem(g_program.main_panel, id);
    return nullptr;
}

std::string control_text(HWND window, int id) {
    char buf[300] = "";
    GetWindowText(panel_control(window, id), buf, sizeof buf);
    return buf;
}

BOOL control_checked(HWND window, int id) {
    // Any state other than unchecked counts, the grey third state included.
    return SendMessage(panel_control(window, id), BM_GETCHECK, 0, 0) != 0;
}

BOOL control_enabled(HWND window, int id) {
    return IsWindowEnabled(panel_control(window, id));
}
