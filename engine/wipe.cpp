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

static int simple_delete(const char* name, LONG size, const Progress& progress) {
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
        remove_empty_below(s);
        _rmdir(s.c_str()); // fails quietly while it holds anything
    }
}

void remove_empty_dirs() {
    char cwd[300];
    if (!_getcwd(cwd, sizeof cwd)) return;
    std::string base = cwd;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    std::string prefix = base + "\\";
    auto below = [&](const std::string& d) {
        return d.size() > prefix.size() && lstrcmpi(d.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
    };
    // Only the trees the job wiped from: the directories that held wiped files with their empty
    // subdirectories, then their parents up to the current directory, deepest first.
    std::vector<std::string> dirs;
    for (const std::string& d : g_wipe.emptied_dirs)
        if (below(d)) dirs.push_back(d);
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    for (const std::string& d : dirs) {
        remove_empty_below(d);
        std::string up = d;
        while (below(up)) {
            if (_rmdir(up.c_str()) != 0) break;
            up.erase(up.find_last_of('\\'));
        }
    }
}

int run_wipe_job(const JobRequest& job) {
    const char* const* names = job.names;
    const LONG* sizes = job.sizes;
    const WORD count = job.count;
    const Progress progress = job_progress(job.total);
    g_state.status_window = job.status_window;
    g_state.files_left = count;
    g_state.remaining = job.total;
    g_state.done = 0;
    g_wipe.ask_again = false;
    g_wipe.emptied_dirs.clear();
    if (count == 0) return 0;

    char drive_letter = (char)std::toupper((unsigned char)names[0][0]);
    int drive = (names[0][1] == ':' && drive_letter >= 'A' && drive_letter <= 'Z') ? drive_letter - 'A' + 1
                                                                                   : _getdrive();
    if (free_space(drive) <= 0) {
        show_error(MSG_TARGET_WRITE_PROTECTED, " !");
        g_state.errors = true;
        return 0;
    }
    set_status_word(g_settings.DNW ? "Deleting" : "Wiping");
    for (WORD i = 0; i < count && !g_state.stop; i++) {
        LONG size = sizes[i];
        g_state.files_left--;
        set_status_number(IDC_FILES_LEFT, g_state.files_left);
        show_current_file(names[i]);
        if (g_settings.DNW) {
            if (simple_delete(names[i], size, progress)) return 1;
        } else {
            wipe_file(names[i], size, progress);
        }
        if (g_state.stop) return 1;
    }
    if (g_settings.RED && job.selection_list) {
        set_status_word("Removing empty directories");
        remove_empty_dirs();
    }
    return 0;
}
