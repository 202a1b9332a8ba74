// kv3's bridge to korvan30's window-free program logic (settings, default passwords, selection,
// drives). Nothing here repeats what those modules do; it only shapes their calls for a command line.
#include "cli/kv3_logic.h"

#include "engine/algorithm_table.h"
#include "engine/archive_header.h"
#include "engine/file_ops.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/settings_record.h"
#include "engine/temp_drives.h"
#include "selection/selection_list.h"
#include "selection/drives.h"
#include "store/settings.h"
#include "store/passwords_store.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "engine/program_records.h"

#include <algorithm>
#include <cstring>

namespace {

// A plain line list standing in for the Select Files dialog's pending list box.
struct LineList {
    std::vector<std::string> lines;
};

int list_add(void* c, LPCSTR text) {
    auto* l = static_cast<LineList*>(c);
    l->lines.emplace_back(text);
    return static_cast<int>(l->lines.size()) - 1;
}
int list_count(void* c) {
    return static_cast<int>(static_cast<LineList*>(c)->lines.size());
}
int list_get(void* c, int index, LPSTR buffer, int size) {
    auto* l = static_cast<LineList*>(c);
    if (index < 0 || index >= static_cast<int>(l->lines.size()) || size <= 0) return -1;
    lstrcpyn(buffer, l->lines[static_cast<size_t>(index)].c_str(), size);
    return static_cast<int>(std::strlen(buffer));
}
int list_find(void* c, LPCSTR text) {
    auto* l = static_cast<LineList*>(c);
    for (size_t i = 0; i < l->lines.size(); ++i)
        if (lstrcmpi(l->lines[i].c_str(), text) == 0) return static_cast<int>(i);
    return -1;
}

void keep_note(int what, LPCSTR dir, LPCSTR name, void* context) {
    static_cast<std::vector<TreeNoteLine>*>(context)->push_back({what, dir, name});
}

} // namespace

void kv3_load_program_state(bool default_passwords) {
    // The WIN.INI association names the program that opens archives, which is korvan30, not kv3.
    load_settings_record();
    if (default_passwords) load_default_passwords();
}

int collect_files_below(const std::string& dos_dir, bool case_twins, std::vector<Entry>& out,
                        std::vector<TreeNoteLine>& notes) {
    LineList list;
    ListAccess access{&list, list_add, list_count, list_get, list_find};
    std::string dir = dos_dir;
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    // Display names in the lines are relative to the starting directory; kv3 only reads the paths back.
    lstrcpyn(g_selection.start_dir, (dir + "\\").c_str(), sizeof g_selection.start_dir);
    g_collect = TreeCollection{&access, 0, FALSE};
    g_collect.note = keep_note;
    g_collect.context = &notes;
    g_collect.case_twins = case_twins ? TRUE : FALSE;
    g_collect.line_limit = -1; // the 651 lines are the dialog's list box, not the archive's
    int n = collect_tree(dir.c_str(), "*.*", FALSE);
    g_collect = TreeCollection{nullptr, 0, FALSE};
    if (n < 0) return -(PENDING_LIST_LIMIT + 1);
    // The engine's sizes are 32-bit: a file beyond them is refused by the job, which reads its length.
    for (const std::string& line : list.lines)
        out.push_back({path_from_line(line.c_str()), (LONG)std::min(size_from_line(line.c_str()), 0x7FFFFFFFLL)});
    return n;
}

bool tree_note_is_link(int what) {
    return what == TREE_LINK_TO_FILE || what == TREE_LINK_TO_DIR || what == TREE_DANGLING_LINK;
}
bool tree_note_is_hidden(int what) {
    return what == TREE_HIDDEN;
}
bool tree_note_is_taken_link(int what) {
    return what == TREE_LINK_TO_FILE;
}
bool tree_note_is_case_twin(int what) {
    return what == TREE_CASE_TWIN;
}

bool look_up_size(const std::string& dos_path, LONG& size) {
    LONG s = file_size(dos_path.c_str());
    if (s < 0) return false;
    size = s;
    return true;
}

int change_directory_to(const char* dos_path) {
    return change_directory(dos_path);
}

std::string listing_line_for_terminal(const char* line) {
    return kv::oem_to_utf8(line);
}

std::string member_name_from_line(const std::string& line) {
    return path_from_line(line.c_str());
}

LONG member_size_from_line(const std::string& line) {
    return (LONG)std::max(std::min(size_from_line(line.c_str()), 0x7FFFFFFFLL), -0x7FFFFFFFLL - 1);
}
