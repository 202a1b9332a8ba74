// Job preparation: from what the front end gathered to the job request.
#include "jobs/job_preparation.h"
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/program_records.h"
#include "selection/drives.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cstring>
#include <string>
#include <vector>

BOOL make_single_selection(LPCSTR ansi_input) {
    free_selection_list();
    SelectionEntry* entry = create_selection_list(1);
    if (!entry) {
        show_error(MSG_NO_LIST_MEMORY, " !");
        return FALSE;
    }
    // A full path, so that the existence test never finds a namesake along the search path.
    char oem[OFS_MAXPATHNAME], full[OFS_MAXPATHNAME];
    lstrcpyn(oem, ansi_input, sizeof oem);
    AnsiToOem(oem, oem);
    OFSTRUCT of = {};
    if (!_fullpath(full, oem, sizeof full) || OpenFile(full, &of, OF_EXIST) == HFILE_ERROR ||
        lstrlen(of.szPathName) > SELECTION_PATH_MAX) {
        free_selection_list();
        show_error(MSG_CANNOT_OPEN, ansi_input);
        return FALSE;
    }
    lstrcpyn(entry->path, of.szPathName, sizeof entry->path);
    entry->size = g_selection.total;
    return TRUE;
}

BOOL start_in_single_files_directory(void) {
    if (!g_selection.first) return FALSE;
    LPCSTR path = g_selection.first->path;
    LPCSTR slash = std::strrchr(path, '\\');
    int n = slash ? (int)(slash - path) + 1 : 0;
    if (n >= (int)sizeof g_selection.start_dir) {
        char ansi[SELECTION_PATH_MAX + 1];
        lstrcpyn(ansi, path, n + 1);
        OemToAnsi(ansi, ansi);
        show_error(MSG_PATH_TOO_LONG, ansi);
        return FALSE;
    }
    lstrcpyn(g_selection.start_dir, path, n + 1);
    return TRUE;
}

namespace {
std::vector<std::string>* g_listed_names; // the listing's names while order_as_in_archive lists
}

void order_as_in_archive(const char* oem_archive) {
    std::vector<std::string> names;
    // Listed through the engine's sink, quietly: the DeCrypt Files dialog showed the listing's messages.
    Presenter saved = g_presenter;
    g_listed_names = &names;
    g_presenter.list_line = [](const char* line) { g_listed_names->push_back(path_from_line(line)); };
    g_presenter.information = [] {};
    g_presenter.notice = [] {};
    JobRequest request;
    lstrcpyn(request.archive_path, oem_archive, sizeof request.archive_path);
    run_archive_job('L', request);
    g_presenter = saved;
    g_listed_names = nullptr;
    std::vector<const char*> order;
    for (const std::string& n : names)
        order.push_back(n.c_str());
    order_selection_list(order.data(), (int)order.size());
}

void find_temp_drives(long long job_bytes) {
    g_selection.total = job_bytes; // what the scan compares the drives' room with
    scan_temp_drives(&g_temp_drives);
}

TargetRoom measure_target(long long job_bytes) {
    unsigned drive = 0;
    _dos_getdrive(&drive);
    long long bytes = g_free_space_query((int)drive);
    if (bytes == -1) {
        show_error(MSG_NO_DISK_INFO, " !"); // "Cannot get disk characteristics"
        bytes = 0;
    }
    TargetRoom room{bytes / 1024, false};
    const long long job_kb = job_bytes / 1024;
    // The output goes to remote drives too: they are always tested.
    room.usable = job_kb < room.free_kb && probe_writable((int)drive - 1, GetDriveType((int)drive - 1), TRUE) == 1;
    return room;
}

void take_target(const TargetRoom& room) {
    g_target_free = room.free_kb * 1024;
}

int prepare_request(const JobInputs& in) {
    if (std::strlen(in.archive_path) >= sizeof g_job.archive_path ||
        std::strlen(in.output_dir) >= sizeof g_job.output_dir)
        return MSG_PATH_TOO_LONG;
    lstrcpyn(g_job.archive_path, in.archive_path, sizeof g_job.archive_path);
    lstrcpyn(g_job.output_dir, in.output_dir, sizeof g_job.output_dir);
    g_job.stream_out = in.stream_out;
    g_job.names = in.names;
    g_job.sizes = in.sizes;
    g_job.count = in.count;
    g_job.total = in.total;
    g_job.algorithm = in.algorithm;
    g_job.merge = in.merge;
    g_job.new_archive = in.new_archive;
    g_job.selection_list = in.selection_list;
    g_job.trees = in.trees;
    g_job.tree_count = in.tree_count;
    // A root that does not fit is no root: the entries are then reached from their own directories.
    g_job.entry_root[0] = 0;
    if (in.entry_root && std::strlen(in.entry_root) < sizeof g_job.entry_root)
        lstrcpyn(g_job.entry_root, in.entry_root, sizeof g_job.entry_root);
    return 0;
}

const JobRequest& filled_request() {
    g_job.keys = g_keys;
    g_job.settings = g_settings;
    g_job.temp = g_temp_drives;
    g_job.target_free = g_target_free;
    return g_job;
}

int is_archive(const char* path) {
    int a = 0;
    int r = probe_archive(path, &a);
    if (r == 1) set_current_algorithm((Algorithm)a);
    return r;
}
