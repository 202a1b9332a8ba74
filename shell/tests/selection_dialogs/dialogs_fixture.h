// Fixture of the job and output dialog tests: fixture drives, a reset engine, the headless display, a
// clean window manager, the messages shown (through show_error and the Information box) and the help topics asked.
#pragma once
#include "selection/tests/fixture.h"
#include "display/headless/headless.h"
#include "engine/file_ops.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/settings_record.h"
#include "engine/temp_drives.h"
#include "engine/testing/engine_fixture.h"
#include "selection/drives.h"
#include "shell/panel_target.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/resources.h"
#include "win/scripted_user.h"
#include "win/user.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>

// Runs each dialog test with a reset engine, a fixture drive C:, a headless display and recorders
// for messages and help topics. SetUp builds the drives first, then sets the global hooks and
// empties the selection list; TearDown puts the hooks back and frees the list before the drives
// go. A test fills the list with select_files, runs a dialog under a script, and reads the result
// back through selection, lines_of and text_of. The list, the panel and the presenter are globals
// shared with the dialogs, so a test relies on SetUp for a clean start.
class SelectionDialogTest : public ::testing::Test {
  protected:
    EngineReset engine; // before the drives come, after they go
    std::unique_ptr<fixture::Drives> drives;
    std::vector<DWORD> help_topics;
    // The help hook captures nothing, so it reaches the running test's help_topics through this
    // pointer.
    static SelectionDialogTest* current;

    void use_drives(const std::vector<std::pair<char, std::string>>& map) {
        // The old drives must go first: a plain assignment would build the new set while the old
        // one still stands.
        drives.reset();
        drives = std::make_unique<fixture::Drives>(map);
        kv::display::use_headless();
        kv::user::reset();
        // _chdrive counts from 1 for A:, so 'C' gives 3. The map must hold at least one drive, and
        // its first becomes the current one.
        _chdrive(map.front().first - 'A' + 1);
        _chdir("\\");
    }
    void SetUp() override {
        use_drives({{'C', "fixed"}});
        infos().clear();
        g_string_loader = [](UINT id, char* b, int n) { return LoadString(nullptr, id, b, n); };
        g_presenter.information = [] { infos().push_back(g_message); };
        current = this;
        g_show_help = [](HWND, DWORD topic) { current->help_topics.push_back(topic); };
        g_panel = PanelTarget{};
        g_free_space_query = free_space_bytes;
        free_selection_list();
        g_selection.total = 0;
        g_selection.flag = FALSE;
        g_selection.start_dir[0] = 0;
    }
    void TearDown() override {
        g_presenter = Presenter{};
        g_show_help = nullptr;
        g_free_space_query = free_space_bytes;
        free_selection_list();
        kv::user::reset();
        drives.reset();
    }
    // The vector lives as long as the process and is shared by the tests, which is why SetUp
    // clears it.
    static std::vector<std::string>& infos() {
        static std::vector<std::string> v;
        return v;
    }
    // Files below drive C: (relative host paths) with their sizes; the selection list holds them, its
    // starting directory C:\SRC\.
    void select_files(const std::vector<std::pair<std::string, size_t>>& files) {
        free_selection_list();
        std::strcpy(g_selection.start_dir, "C:\\SRC\\");
        // One entry is made per file, and the loop below steps e along with files, so the two
        // counts must agree.
        SelectionEntry* e = create_selection_list((int)files.size());
        ASSERT_NE(e, nullptr);
        LONG total = 0;
        for (auto& [name, size] : files) {
            fixture::Drives::write(drives->drive('C') / "SRC" / name, std::string(size, 'x'));
            std::string dos = "C:\\SRC\\" + name;
            // The same name serves as host path and DOS path: SUB/C.TXT is listed as
            // C:\SRC\SUB\C.TXT.
            for (char& c : dos)
                if (c == '/') c = '\\';
            lstrcpyn(e->path, dos.c_str(), sizeof e->path);
            e->size = (LONG)size;
            total += (LONG)size;
            e = e->next;
        }
        g_selection.total = total;
        g_selection.flag = TRUE;
    }
    // Returns copies, so a result taken before a dialog runs can be compared with one taken after
    // it.
    static std::vector<std::pair<std::string, LONG>> selection() {
        std::vector<std::pair<std::string, LONG>> out;
        for (SelectionEntry* e = g_selection.first; e; e = e->next)
            out.push_back({e->path, e->size});
        return out;
    }
    static std::string text_of(HWND dlg, int id) {
        char buf[512] = "";
        GetDlgItemText(dlg, id, buf, sizeof buf);
        return buf;
    }
    static std::vector<std::string> lines_of(HWND dlg, int id) {
        std::vector<std::string> out;
        int n = (int)SendDlgItemMessage(dlg, id, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char buf[512] = "";
            SendDlgItemMessage(dlg, id, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
            out.push_back(buf);
        }
        return out;
    }
    static bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
    static std::string cwd() {
        char buf[300];
        return _getcwd(buf, sizeof buf) ? buf : "<none>";
    }
    // Writes the window captioned title as a PNG beside the test binaries, for a person to look at.
    static void snapshot(const std::string& title, const std::string& file) {
        namespace hl = kv::display::headless;
        const char* bin = std::getenv("KV_BIN_DIR");
        std::filesystem::path dir = std::filesystem::path(bin ? bin : ".") / "dialog_shots";
        std::filesystem::create_directories(dir);
        // Hidden windows are passed over. If several shown windows share the title, the last one
        // written keeps the file.
        for (auto id : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(id, info) && info.title == title && info.shown) hl::write_png(id, (dir / file).string());
        }
    }
};
// Inline, so that several test sources can include this header without defining the pointer twice.
inline SelectionDialogTest* SelectionDialogTest::current = nullptr;
