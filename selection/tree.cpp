// Recursive collection of a directory tree into the Select Files dialog's pending list.
#include "selection/selection_list.h"
#include "engine/settings_record.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstring>
#include <string>
#include <vector>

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

void note(int what, LPCSTR dir, LPCSTR name) {
    if (g_collect.note) g_collect.note(what, dir, name, g_collect.context);
}

// The name as the mask sees it: with FWE a name without extension ends in '.'.
std::string mask_name(LPCSTR found) {
    std::string name = found;
    if (g_settings.FWE && name.find('.') == std::string::npos) name += '.';
    return name;
}

bool matches(const std::string& name, LPCSTR mask) {
    return match_listed_name(name.c_str(), mask) != 0;
}

bool same_but_case(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    kv_oem_strupr(x.data());
    kv_oem_strupr(y.data());
    return x == y;
}

// What the directory search does not show of dir, told to the note hook.
void note_unlisted(LPCSTR dir, LPCSTR mask) {
    std::vector<kv::dos::UnlistedEntry> unlisted;
    if (!kv::dos::unlisted_entries(dir, unlisted)) {
        note(TREE_UNREADABLE, dir, "");
        return;
    }
    for (const kv::dos::UnlistedEntry& u : unlisted) {
        if (u.dos_path.empty()) {
            note(u.reason == kv::dos::UNLISTED_UNREADABLE ? TREE_UNREADABLE : TREE_NO_DOS_NAME, dir,
                 u.host_name.c_str());
            continue;
        }
        std::string name = u.dos_path.substr(u.dos_path.rfind('\\') + 1);
        if (u.reason == kv::dos::UNLISTED_UNREADABLE) {
            note(TREE_UNREADABLE, dir, name.c_str());
            continue;
        }
        if (name[0] == '.') continue; // hidden: told with the hidden entries
        if (!matches(mask_name(name.c_str()), mask)) continue;
        note(u.reason == kv::dos::UNLISTED_SPECIAL ? TREE_SPECIAL : TREE_DANGLING_LINK, dir, name.c_str());
    }
}

} // namespace

int collect_tree(LPCSTR dir, LPCSTR mask, BOOL check_duplicates) {
    const ListAccess* list = g_collect.pending;
    int n = 0;
    bool has_subdirs = false;
    char search[SELECTION_PATH_MAX + 1];
    if (!join(search, dir, "*.*")) {
        note(TREE_PATH_TOO_LONG, dir, "");
        return 0;
    }
    // Hidden entries are found as well, only to be told about: the selection leaves them out.
    const unsigned attributes = g_collect.note ? (_A_SUBDIR | _A_HIDDEN) : _A_SUBDIR;
    if (g_collect.note) note_unlisted(dir, mask);

    // First pass: the directory's own files. The search lists names in upper-case order, so names
    // that differ only in case come one after the other.
    std::string previous;
    struct find_t f;
    for (unsigned rc = _dos_findfirst(search, attributes, &f); rc == 0; rc = _dos_findnext(&f)) {
        if (is_subdir(f)) {
            if (f.name[0] != '.') has_subdirs = true;
            if ((f.attrib & _A_HIDDEN) && std::strcmp(f.name, ".") && std::strcmp(f.name, ".."))
                note(TREE_HIDDEN, dir, f.name);
            continue;
        }
        std::string name = mask_name(f.name);
        if (!matches(name, mask)) continue;
        if (f.attrib & _A_HIDDEN) {
            note(TREE_HIDDEN, dir, f.name);
            continue;
        }
        bool twin = !previous.empty() && same_but_case(previous, f.name);
        previous = f.name;
        if (twin) {
            note(TREE_CASE_TWIN, dir, f.name);
            if (!g_collect.case_twins) continue;
        }
        char path[SELECTION_PATH_MAX + 1];
        if (!join(path, dir, name.c_str())) {
            note(TREE_PATH_TOO_LONG, dir, name.c_str());
            continue;
        }
        if (g_collect.note && kv::dos::entry_info(path).kind == kv::dos::ENTRY_LINK)
            note(TREE_LINK_TO_FILE, dir, f.name);
        if (g_collect.line_limit >= 0 && list->count_lines(list->control) > g_collect.line_limit)
            g_collect.list_full = TRUE;
        n++;
        char line[SELECTION_LINE_MAX];
        format_selection_line(line, sizeof line, relative_name(path), 41, (long long)f.host_size, path);
        bool refused = false;
        if (!g_collect.list_full) {
            if (!(check_duplicates && list->find_line(list->control, line) >= 0)) {
                g_collect.bytes += (long long)f.host_size;
                refused = list->add_line(list->control, line) < 0;
            }
        }
        if (refused || g_collect.list_full) {
            _dos_findclose(&f);
            return -n;
        }
    }
    if (!has_subdirs) return n;

    // Second pass: each subdirectory, depth first, in directory order; never one reached through a
    // link, which would lead out of the tree (a link to ".." would bring the same files again and
    // again).
    previous.clear();
    for (unsigned rc = _dos_findfirst(search, _A_SUBDIR, &f); rc == 0; rc = _dos_findnext(&f)) {
        if (!is_subdir(f) || f.name[0] == '.') continue;
        bool twin = !previous.empty() && same_but_case(previous, f.name);
        previous = f.name;
        char sub[SELECTION_PATH_MAX + 1];
        if (!join(sub, dir, f.name)) {
            note(TREE_PATH_TOO_LONG, dir, f.name);
            continue;
        }
        if (kv::dos::entry_info(sub).kind == kv::dos::ENTRY_LINK) {
            note(TREE_LINK_TO_DIR, dir, f.name);
            continue;
        }
        if (twin) {
            note(TREE_CASE_TWIN, dir, f.name);
            if (!g_collect.case_twins) continue;
        }
        int r = collect_tree(sub, mask, check_duplicates);
        if (r < 0) {
            _dos_findclose(&f);
            return -(n - r);
        }
        n += r;
    }
    return n;
}

const char* tree_note_reason(int what) {
    switch (what) {
    case TREE_LINK_TO_FILE: return "a symbolic link to a file";
    case TREE_LINK_TO_DIR: return "a symbolic link to a directory, which is not followed";
    case TREE_DANGLING_LINK: return "a symbolic link that leads nowhere";
    case TREE_SPECIAL: return "not a regular file (a pipe, socket or device)";
    case TREE_NO_DOS_NAME: return "its name has no DOS (code page 437) form";
    case TREE_CASE_TWIN:
        return "its name differs from another in the same directory only in case, which DOS names cannot "
               "tell apart";
    case TREE_UNREADABLE: return "it cannot be read";
    case TREE_PATH_TOO_LONG: return "its path would be longer than 255 characters";
    case TREE_HIDDEN: return "hidden (its name begins with '.')";
    default: return "left out";
    }
}
