// The wipe job: zero bytes over the listed length, cleared date and time, a blank-looking name, then
// the deletion; or a simple delete. Afterwards the directories the job emptied can go.
#include "engine/wipe.h"
#include "engine/file_ops.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "engine/settings_record.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/user.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>


// "Name is write protected. Delete even so ?" in the Question box, the status dialog disabled meanwhile.
// Returns 0 yes, 1 no, 2 all, -1 when the text cannot be loaded.
static int ask_write_protected(const char* name) {
    char text[MESSAGE_BUFFER_SIZE];
    if (load_string(123, text, sizeof text) <= 0) return -1;
    char ansi[300];
    lstrcpyn(ansi, name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    set_message(ansi);
    append_message(text);
    HWND status = g_state.status_window;
    if (status) EnableWindow(status, FALSE);
    int answer = show_question_box();
    if (status) EnableWindow(status, TRUE);
    return answer;
}

static void note_directory(const char* path) {
    char full[300];
    if (!_fullpath(full, path, sizeof full)) return;
    char* slash = std::strrchr(full, '\\');
    if (!slash) return;
    *slash = 0;
    g_wipe.emptied_dirs.push_back(full);
}

static void report_forced_removal(const char* name, bool errors_on_4) {
    switch (remove_file(name, 1)) {
    case 1: show_error(MSG_FILE_MISSING, name); break;
    case 3: show_error(MSG_CANNOT_CHANGE_DIR, " !"); break;
    case 4:
        show_error(MSG_CANNOT_REMOVE, name);
        if (errors_on_4) g_state.errors = true;
        break;
    default:
        if (!errors_on_4) note_directory(name);
        break;
    }
}

// A symbolic link in the list: the link itself goes, never what it leads to (a file elsewhere must not
// be overwritten or deleted because a link to it lay in a wiped tree).
static void remove_link_itself(const char* name) {
    if (kv::dos::remove_link(name) != 0) {
        show_error(MSG_CANNOT_REMOVE, name);
        g_state.errors = true;
    } else {
        note_directory(name);
    }
}

static bool is_link(const char* name) {
    return kv::dos::entry_info(name).kind == kv::dos::ENTRY_LINK;
}

// "Name has other names (hard links) ... Wipe even so ?" in the Warning box: 1 yes, 0 no.
static int ask_other_names(const char* name) {
    char ansi[300];
    lstrcpyn(ansi, name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    set_message(ansi);
    append_message(message_text(MSG_OTHER_NAMES));
    HWND status = g_state.status_window;
    if (status) EnableWindow(status, FALSE);
    int answer = show_warning_box();
    if (status) EnableWindow(status, TRUE);
    return answer;
}

static int simple_delete(const char* name, LONG size, const Progress& progress) {
    if (is_link(name)) {
        remove_link_itself(name);
        progress.count((DWORD)size);
        return progress.report(size, size);
    }
    int r = remove_file(name, g_wipe.ask_again ? 1 : 0);
    if (r == 2) {
        int answer = ask_write_protected(name);
        if (answer < 0) {
            show_error(MSG_NO_STRING, " !");
        } else if (answer == 0 || answer == 2) {
            if (answer == 2) g_wipe.ask_again = true;
            report_forced_removal(name, false);
        }
    } else if (r == 3) {
        show_error(MSG_CANNOT_CHANGE_DIR, " !");
    } else if (r == 4) {
        show_error(MSG_CANNOT_REMOVE, name);
    } else if (r == 0) {
        note_directory(name);
    }
    progress.count((DWORD)size);
    return progress.report(size, size);
}

int wipe_file(const char* path, LONG size, const Progress& progress) {
    kv::dos::EntryInfo entry = kv::dos::entry_info(path);
    if (entry.kind == kv::dos::ENTRY_LINK) {
        remove_link_itself(path);
        progress.count((DWORD)size);
        return progress.report(size, size);
    }
    // Zeroing one name of a file zeroes what all its names show: only after the user said so.
    if (entry.kind == kv::dos::ENTRY_FILE && entry.names > 1 && ask_other_names(path) != 1) return 0;

    char target[300];
    lstrcpyn(target, path, sizeof target - 2);
    char* cut = std::strrchr(target, '\\');
    if (!cut) cut = (target[0] && target[1] == ':') ? target + 1 : nullptr;
    char* name_at = cut ? cut + 1 : target;
    name_at[0] = (char)255;
    name_at[1] = 0;

    HGLOBAL mem = GlobalAlloc(GHND, WIPE_BUFFER_SIZE);
    if (!mem) {
        show_error(MSG_NO_MEMORY, " !");
        return 0;
    }
    BYTE* zeros = (BYTE*)GlobalLock(mem);
    if (!zeros) {
        GlobalFree(mem);
        show_error(MSG_NO_LOCK, " !");
        return 0;
    }
    auto release = [&] {
        GlobalUnlock(mem);
        GlobalFree(mem);
    };

    unsigned attrib = 0;
    if (_dos_getfileattr(path, &attrib) == 0 && (attrib & _A_RDONLY)) {
        if (!g_wipe.ask_again) {
            int answer = ask_write_protected(path);
            if (answer < 0) {
                show_error(MSG_NO_STRING, " !");
                release();
                return 0;
            }
            if (answer == 1) {
                release();
                return 0;
            }
            if (answer == 2) g_wipe.ask_again = true;
        }
        _dos_setfileattr(path, attrib & ~_A_RDONLY);
    }

    HFILE h = _lopen(path, OF_READWRITE);
    if (h == HFILE_ERROR) {
        show_error(MSG_CANNOT_OPEN, path);
        g_state.errors = true;
        release();
        return 0;
    }
    LONG offset = 0;
    bool short_write = false;
    if (size <= 0) {
        _llseek(h, 0, SEEK_SET);
        _lwrite(h, zeros, 0);
    }
    while (offset < size) {
        UINT piece = size - offset < WIPE_BUFFER_SIZE ? (UINT)(size - offset) : WIPE_BUFFER_SIZE;
        _llseek(h, offset, SEEK_SET);
        if (_lwrite(h, zeros, piece) != piece) short_write = true;
        offset += (LONG)piece;
        progress.count((DWORD)piece);
        if (progress.report(size, offset)) {
            _lclose(h);
            release();
            return 1;
        }
    }
    // The zeros must be on the device before the name goes: the pages of a deleted file are dropped
    // unwritten, and the old contents would stay readable there.
    bool flushed = !short_write && _dos_commit(h) == 0;
    _lclose(h);
    release();
    if (!flushed) {
        show_error(MSG_WRITE_ERROR, path);
        g_state.errors = true;
        return 0;
    }

    h = _lopen(path, OF_READWRITE);
    if (h == HFILE_ERROR) {
        show_error(MSG_CANNOT_OPEN, path);
        g_state.errors = true;
        return 0;
    }
    _dos_setftime(h, 0, 0);
    if (size <= 0) progress.report(0, 0);
    _lclose(h);

    if (_access(target, 0) == 0) remove_file(target, 1);
    if (_rename(path, target) != 0) {
        show_error(MSG_CANNOT_REMOVE, path);
        g_state.errors = true;
        return 0;
    }
    switch (remove_file(target, 1)) {
    case 3: show_error(MSG_CANNOT_CHANGE_DIR, " !"); break;
    case 4:
        show_error(MSG_CANNOT_REMOVE, target);
        g_state.errors = true;
        break;
    case 0: note_directory(path); break;
    }
    return 0;
}

static void remove_empty_below(const std::string& dir) {
    find_t f;
    std::string mask = dir + "\\*.*";
    std::vector<std::string> subdirs;
    for (unsigned r = _dos_findfirst(mask.c_str(), _A_SUBDIR | _A_HIDDEN | _A_SYSTEM, &f); r == 0;
         r = _dos_findnext(&f)) {
        if ((f.attrib & _A_SUBDIR) && f.name[0] != '.') subdirs.push_back(dir + "\\" + f.name);
    }
    for (const std::string& s : subdirs) {
        if (is_link(s.c_str())) continue; // a link to a directory elsewhere: nothing of the job's tree
        remove_empty_below(s);
        _rmdir(s.c_str()); // fails quietly while it holds anything
    }
}

// True when nothing but directories lies in and below dir: no file, link or other entry of any kind.
static bool holds_only_directories(const std::string& dir) {
    std::vector<kv::dos::UnlistedEntry> unlisted;
    if (!kv::dos::unlisted_entries(dir.c_str(), unlisted) || !unlisted.empty()) return false;
    find_t f;
    std::string mask = dir + "\\*.*";
    std::vector<std::string> subdirs;
    for (unsigned r = _dos_findfirst(mask.c_str(), _A_SUBDIR | _A_HIDDEN | _A_SYSTEM, &f); r == 0;
         r = _dos_findnext(&f)) {
        if (std::strcmp(f.name, ".") == 0 || std::strcmp(f.name, "..") == 0) continue;
        if (!(f.attrib & _A_SUBDIR)) {
            _dos_findclose(&f);
            return false;
        }
        subdirs.push_back(dir + "\\" + f.name);
    }
    for (const std::string& s : subdirs)
        if (is_link(s.c_str()) || !holds_only_directories(s)) return false;
    return true;
}

static bool same_or_below(const std::string& d, const std::string& top) {
    if (d.size() < top.size() || lstrcmpi(d.substr(0, top.size()).c_str(), top.c_str()) != 0) return false;
    return d.size() == top.size() || d[top.size()] == '\\' || (!top.empty() && top.back() == '\\');
}

void remove_empty_dirs() {
    char cwd[300];
    if (!_getcwd(cwd, sizeof cwd)) return;
    std::string base = cwd;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    // How far up a directory may go: with named trees, up to and including the tree that holds it;
    // otherwise up to, not including, the current directory. Nothing outside those is touched.
    auto top_of = [&](const std::string& d, bool& inclusive) -> std::string {
        std::string best;
        for (const std::string& t : g_wipe.trees)
            if (same_or_below(d, t) && t.size() > best.size()) best = t;
        inclusive = !g_wipe.trees.empty();
        if (g_wipe.trees.empty() && same_or_below(d, base) && d.size() > base.size()) best = base;
        return best;
    };
    std::vector<std::string> dirs = g_wipe.emptied_dirs;
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    for (const std::string& d : dirs) {
        bool inclusive = false;
        std::string top = top_of(d, inclusive);
        if (top.empty()) continue;
        auto within = [&](const std::string& up) {
            return same_or_below(up, top) && (inclusive || up.size() > top.size());
        };
        // The emptied directory loses its empty subdirectories; then it and each parent go while
        // nothing but empty directories is left in them, empty directories from before included.
        remove_empty_below(d);
        std::string up = d;
        while (within(up)) {
            if (!holds_only_directories(up)) break;
            remove_empty_below(up);
            if (_rmdir(up.c_str()) != 0) break;
            size_t cut = up.find_last_of('\\');
            if (cut == std::string::npos || cut < 3) break;
            up.erase(cut);
        }
    }
}

// Zeros written over a file on a copy-on-write or log-structured file system land in new blocks: the
// user hears so once per file system and job.
static void note_not_in_place(const char* name) {
    std::string fs;
    if (kv::dos::overwrites_in_place(name, fs)) return;
    for (const std::string& n : g_wipe.noted_fs)
        if (n == fs) return;
    g_wipe.noted_fs.push_back(fs);
    char ansi[300];
    lstrcpyn(ansi, name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    set_message(message_text(MSG_NOT_IN_PLACE));
    append_message((fs + " for ").c_str());
    append_message(shorten_path(ansi, 22)); // a path does not wrap in the box
    show_notice_box();
}

int run_wipe_job(const JobRequest& job) {
    const char* const* names = job.names;
    const LONG* sizes = job.sizes;
    const WORD count = job.count;
    const Progress progress = job_progress(job.total);
    g_state.status_window = job.status_window;
    g_state.pump_every_report = job.settings.IMR != 0;
    g_state.files_left = count;
    g_state.remaining = job.total;
    g_state.done = 0;
    g_wipe.ask_again = false;
    g_wipe.emptied_dirs.clear();
    g_wipe.noted_fs.clear();
    g_wipe.trees.clear();
    for (WORD i = 0; i < job.tree_count; i++) {
        char full[300];
        if (!_fullpath(full, job.trees[i], sizeof full)) continue;
        std::string t = full;
        if (t.size() > 3 && t.back() == '\\') t.pop_back();
        g_wipe.trees.push_back(t);
    }
    if (count == 0) return 0;

    char drive_letter = (char)std::toupper((unsigned char)names[0][0]);
    int drive = (names[0][1] == ':' && drive_letter >= 'A' && drive_letter <= 'Z') ? drive_letter - 'A' + 1
                                                                                   : _getdrive();
    if (free_space(drive) <= 0) {
        show_error(MSG_TARGET_WRITE_PROTECTED, " !");
        g_state.errors = true;
        return 0;
    }
    set_status_word(job.settings.DNW ? "Deleting" : "Wiping");
    for (WORD i = 0; i < count && !g_state.stop; i++) {
        LONG size = sizes[i];
        g_state.files_left--;
        set_status_number(IDC_FILES_LEFT, g_state.files_left);
        show_current_file(names[i]);
        if (job.settings.DNW) {
            if (simple_delete(names[i], size, progress)) return 1;
        } else {
            note_not_in_place(names[i]);
            wipe_file(names[i], size, progress);
        }
        if (g_state.stop) return 1;
    }
    if (job.settings.RED && job.selection_list) {
        set_status_word("Removing empty directories");
        remove_empty_dirs();
    }
    return 0;
}
