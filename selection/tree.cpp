// Recursive collection of a directory tree into the Select Files dialog's pending list.
#include "selection/selection_list.h"
#include "engine/settings_record.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cstring>

TreeCollection g_collect = {nullptr, 0, FALSE};

namespace {

// dir + '\' + name into out; false when the path would pass the selection's 255 characters.
bool join(char (&out)[SELECTION_PATH_MAX + 1], LPCSTR dir, LPCSTR name) {
    size_t dl = std::strlen(dir), nl = std::strlen(name);
    size_t sep = (dl > 0 && dir[dl - 1] == '\\') ? 0 : 1; // a root such as C:\ has its separator
    if (dl + sep + nl > SELECTION_PATH_MAX) return false;
    std::memcpy(out, dir, dl);
    if (sep) out[dl] = '\\';
    std::memcpy(out + dl + sep, name, nl + 1);
    return true;
}

bool is_subdir(const find_t& f) {
    return (f.attrib & _A_SUBDIR) != 0;
}

} // namespace

int collect_tree(LPCSTR dir, LPCSTR mask, BOOL check_duplicates) {
    const ListAccess* list = g_collect.pending;
    int n = 0;
    bool has_subdirs = false;
    char search[SELECTION_PATH_MAX + 1];
    if (!join(search, dir, "*.*")) return 0;

    // First pass: the directory's own files.
    struct find_t f;
    for (unsigned rc = _dos_findfirst(search, _A_SUBDIR, &f); rc == 0; rc = _dos_findnext(&f)) {
        if (is_subdir(f)) {
            if (f.name[0] != '.') has_subdirs = true;
            continue;
        }
        char name[KV_MAX_FOUND_NAME + 2];
        std::strcpy(name, f.name);
        if (g_settings.FWE && !std::strchr(name, '.')) std::strcat(name, ".");
        // The mask is matched against the name as DOS lists it, in upper case.
        char upper[KV_MAX_FOUND_NAME + 2];
        std::strcpy(upper, name);
        kv_oem_strupr(upper);
        if (!match_mask(upper, mask)) continue;
        char path[SELECTION_PATH_MAX + 1];
        if (!join(path, dir, name)) continue; // beyond the selection's path limit
        if (g_collect.line_limit >= 0 && list->count_lines(list->control) > g_collect.line_limit)
            g_collect.list_full = TRUE;
        n++;
        char line[SELECTION_LINE_MAX];
        format_selection_line(line, sizeof line, relative_name(path), 41, (LONG)f.size, path);
        bool refused = false;
        if (!g_collect.list_full) {
            if (!(check_duplicates && list->find_line(list->control, line) >= 0)) {
                g_collect.bytes += (LONG)f.size;
                refused = list->add_line(list->control, line) < 0;
            }
        }
        if (refused || g_collect.list_full) {
            _dos_findclose(&f);
            return -n;
        }
    }
    if (!has_subdirs) return n;

    // Second pass: each subdirectory, depth first, in directory order.
    for (unsigned rc = _dos_findfirst(search, _A_SUBDIR, &f); rc == 0; rc = _dos_findnext(&f)) {
        if (!is_subdir(f) || f.name[0] == '.') continue;
        char sub[SELECTION_PATH_MAX + 1];
        if (!join(sub, dir, f.name)) continue;
        int r = collect_tree(sub, mask, check_duplicates);
        if (r < 0) {
            _dos_findclose(&f);
            return -(n - r);
        }
        n += r;
    }
    return n;
}
