// kv3's bridge to korvan30's window-free program logic (settings, default passwords, selection,
// drives). Nothing here repeats what those modules do; it only shapes their calls for a command line.
#include "cli/kv3_logic.h"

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

} // namespace

void kv3_load_program_state(bool default_passwords) {
    // The WIN.INI association names the program that opens archives, which is korvan30, not kv3.
    load_settings_record();
    if (default_passwords) load_default_passwords();
}

int collect_files_below(const std::string& dos_dir, std::vector<Entry>& out) {
    LineList list;
    ListAccess access{&list, list_add, list_count, list_get, list_find};
    std::string dir = dos_dir;
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    // Display names in the lines are relative to the starting directory; kv3 only reads the paths back.
    lstrcpyn(g_selection.start_dir, (dir + "\\").c_str(), sizeof g_selection.start_dir);
    g_collect.pending = &access;
    g_collect.bytes = 0;
    g_collect.list_full = FALSE;
    g_collect.line_limit = -1; // the 651 lines are the dialog's list box, not the archive's
    int n = collect_tree(dir.c_str(), "*.*", FALSE);
    g_collect.pending = nullptr;
    g_collect.line_limit = PENDING_LIST_LIMIT;
    if (n < 0) return -(PENDING_LIST_LIMIT + 1);
    for (const std::string& line : list.lines)
        out.push_back({path_from_line(line.c_str()), size_from_line(line.c_str())});
    return n;
}

bool look_up_size(const std::string& dos_path, LONG& size) {
    LONG s = file_size(dos_path.c_str());
    if (s < 0) return false;
    size = s;
    return true;
}

std::string default_password_of(Algorithm algorithm) {
    switch (algorithm) {
    case ALG_DES2: return g_defaults.des2;
    case ALG_DES3: return g_defaults.des3;
    default: return g_defaults.des1;
    }
}

void fill_key_buffers(const char* key_text) {
    fill_key_buffer(g_keys.des1, sizeof g_keys.des1 - 1, key_text);
    fill_key_buffer(g_keys.des2, sizeof g_keys.des2 - 1, key_text);
    fill_key_buffer(g_keys.des3, sizeof g_keys.des3 - 1, key_text);
}

void set_selection_total(LONG total) {
    g_selection.total = total;
}

int scan_temp_drives_for_job() {
    scan_temp_drives(&g_temp_drives);
    return 0;
}

int probe_target(int drive_index) {
    return probe_writable(drive_index, GetDriveType(drive_index), TRUE);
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
    return size_from_line(line.c_str());
}
