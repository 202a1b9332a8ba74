// The wipe job: zero bytes over the listed length, cleared date and time, a blank-looking name, then
// the deletion; or a simple delete. Afterwards the directories the job emptied can go.
#include "engine/wipe.h"
#include "engine/file_ops.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "engine/settings_record.h"
#include "engine/temp_files.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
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
    int answer = show_question_box();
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

static bool same_or_below(const std::string& d, const std::string& top) {
    if (d.size() < top.size() || lstrcmpi(d.substr(0, top.size()).c_str(), top.c_str()) != 0) return false;
    return d.size() == top.size() || d[top.size()] == '\\' || (!top.empty() && top.back() == '\\');
}

// The root of the job that holds path below it (the deepest one), -1 when none does.
static int root_of(const std::string& path) {
    int best = -1;
    for (size_t i = 0; i < g_wipe.roots.size(); i++) {
        const std::string& t = g_wipe.roots[i];
        if (path.size() > t.size() && same_or_below(path, t) &&
            (best < 0 || t.size() > g_wipe.roots[(size_t)best].size()))
            best = (int)i;
    }
    return best;
}

// Where one entry of the job lies: its directory, reached from the open handle of the tree that holds
// it one directory at a time and never through a link (another process may swap a directory of the
// tree for a link while the job runs), or opened as named when no tree of the job holds it.
struct EntryPlace {
    KvDir dir;
    std::string rel;
    const char* leaf = nullptr;
    EntryPlace() = default;
    EntryPlace(const EntryPlace&) = delete;
    EntryPlace& operator=(const EntryPlace&) = delete;
    ~EntryPlace() { kv_dir_close(&dir); }
};

// 0, or the DOS error that kept the directory from being reached (2 or 3: it is not there).
static unsigned reach(const char* path, EntryPlace& at) {
    char full[300];
    std::string p = _fullpath(full, path, sizeof full) ? full : path;
    int t = root_of(p);
    if (t >= 0) {
        const std::string& top = g_wipe.roots[(size_t)t];
        at.rel = p.substr(top.size() + (top.back() == '\\' ? 0 : 1));
        return kv_dir_open_below(&g_wipe.root_dirs[(size_t)t], at.rel.c_str(), &at.dir, &at.leaf);
    }
    char dir[300];
    const char* leaf = nullptr;
    split_dos_path(p.c_str(), dir, sizeof dir, &leaf);
    at.rel = leaf;
    at.leaf = at.rel.c_str();
    return kv_dir_open(dir, &at.dir);
}

static std::string place_path(const EntryPlace& at, const std::string& name) {
    std::string d = at.dir.dos;
    if (d.empty() || d.back() != '\\') d += '\\';
    return d + name;
}

// A symbolic link in the list: the link itself goes, never what it leads to (a file elsewhere must not
// be overwritten or deleted because a link to it lay in a wiped tree).
static void remove_link_itself(const EntryPlace& at, const char* name) {
    if (kv_unlink_at(&at.dir, at.leaf, HFILE_ERROR) != 0) {
        show_error(MSG_CANNOT_REMOVE, name);
        g_state.errors = true;
    } else {
        note_directory(name);
    }
}

// "Name has other names (hard links) ... Wipe even so ?" in the Warning box: 1 yes, 0 no.
static int ask_other_names(const char* name) {
    char ansi[300];
    lstrcpyn(ansi, name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    set_message(ansi);
    append_message(message_text(MSG_OTHER_NAMES));
    int answer = show_warning_box();
    return answer;
}

static int simple_delete(const char* name, LONG size, const Progress& progress) {
    EntryPlace at;
    KvEntryInfo entry;
    unsigned reached = reach(name, at);
    if (reached != 0) {
        // A file that is not there is passed over; a directory on its way that is no longer one is named.
        if (reached != DOSERR_FILE_NOT_FOUND && reached != DOSERR_PATH_NOT_FOUND) show_error(MSG_CANNOT_REMOVE, name);
    } else if (kv_entry_at(&at.dir, at.leaf, &entry) == 0) {
        bool go = true;
        if (entry.kind == kv::dos::ENTRY_LINK) {
            remove_link_itself(at, name);
            go = false;
        } else if (entry.read_only && !g_wipe.ask_again) {
            int answer = ask_write_protected(name);
            if (answer < 0) show_error(MSG_NO_STRING, " !");
            if (answer == 2) g_wipe.ask_again = true;
            go = answer == 0 || answer == 2;
        }
        if (go) {
            if (kv_unlink_at(&at.dir, at.leaf, HFILE_ERROR) == 0)
                note_directory(name);
            else
                show_error(_doserrno == DOSERR_FILE_NOT_FOUND ? MSG_FILE_MISSING : MSG_CANNOT_REMOVE, name);
        }
    }
    progress.count((DWORD)size);
    return progress.report(size, size);
}

int wipe_file(const char* path, LONG size, const Progress& progress) {
    EntryPlace at;
    KvEntryInfo entry;
    if (reach(path, at) != 0 || kv_entry_at(&at.dir, at.leaf, &entry) != 0) {
        show_error(MSG_CANNOT_OPEN, path);
        g_state.errors = true;
        return 0;
    }
    if (entry.kind == kv::dos::ENTRY_LINK) {
        remove_link_itself(at, path);
        progress.count((DWORD)size);
        return progress.report(size, size);
    }
    // Zeroing one name of a file zeroes what all its names show: only after the user said so.
    if (entry.kind == kv::dos::ENTRY_FILE && entry.names > 1 && ask_other_names(path) != 1) return 0;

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

    int open_flags = 0;
    if (entry.read_only) {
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
        open_flags = KV_AT_MAKE_WRITABLE;
    }

    // Everything from here on goes through this one handle: the file looked at is the file zeroed,
    // undated, renamed and removed.
    HFILE h = kv_open_at(&at.dir, at.leaf, OF_READWRITE, open_flags);
    if (h == HFILE_ERROR) {
        show_error(MSG_CANNOT_OPEN, path);
        g_state.errors = true;
        release();
        return 0;
    }
    // The length the file has now: a file that grew after it was listed keeps no readable tail. The
    // job's counters still move by the listed size.
    long long length = _filelengthi64(h);
    if (length < 0) length = size > 0 ? size : 0;
    long long offset = 0;
    LONG counted = 0;
    bool short_write = false;
    _llseek(h, 0, SEEK_SET);
    if (length == 0) _lwrite(h, zeros, 0);
    const LONG shown_size = (LONG)(length < 0x7FFFFFFF ? length : 0x7FFFFFFF);
    while (offset < length) {
        UINT piece = length - offset < WIPE_BUFFER_SIZE ? (UINT)(length - offset) : WIPE_BUFFER_SIZE;
        if (_lwrite(h, zeros, piece) != piece) {
            short_write = true;
            break;
        }
        offset += piece;
        LONG step = counted < size ? (size - counted < (LONG)piece ? size - counted : (LONG)piece) : 0;
        counted += step;
        progress.count((DWORD)step);
        if (progress.report(shown_size, (LONG)(offset < 0x7FFFFFFF ? offset : 0x7FFFFFFF))) {
            _lclose(h);
            release();
            return 1;
        }
    }
    if (counted < size) progress.count((DWORD)(size - counted)); // a file that shrank since it was listed
    // The zeros must be on the device before the name goes: the pages of a deleted file are dropped
    // unwritten, and the old contents would stay readable there.
    bool flushed = !short_write && _dos_commit(h) == 0;
    release();
    if (!flushed) {
        _lclose(h);
        show_error(MSG_WRITE_ERROR, path);
        g_state.errors = true;
        return 0;
    }
    // A date that cannot be cleared is told; the zeroed file still goes.
    if (_dos_setftime(h, 0, 0) != 0) {
        show_error(MSG_CANNOT_SET_TIME, path);
        g_state.errors = true;
    }
    if (length == 0) progress.report(0, 0);

    // The blank-looking name never replaces an entry that has it already (somebody's file or link):
    // another such name is taken then.
    std::string target;
    unsigned renamed = DOSERR_FILE_EXISTS;
    for (int n = 1; n <= 16 && renamed == DOSERR_FILE_EXISTS; n++) {
        target.assign((size_t)n, (char)255);
        renamed = kv_rename_at(&at.dir, at.leaf, target.c_str());
    }
    if (renamed != 0) {
        _lclose(h);
        show_error(MSG_CANNOT_REMOVE, path);
        g_state.errors = true;
        return 0;
    }
    unsigned removed = kv_unlink_at(&at.dir, target.c_str(), h);
    _lclose(h);
    if (removed != 0) {
        show_error(MSG_CANNOT_REMOVE, place_path(at, target).c_str());
        g_state.errors = true;
    } else {
        note_directory(path);
    }
    return 0;
}

static bool is_link(const char* name) {
    return kv::dos::entry_info(name).kind == kv::dos::ENTRY_LINK;
}

// Removes the empty directory dir, reached beneath top (a tree of the job, or the current directory)
// without following a link; a tree itself goes from its own directory. 0 when it went.
static int rmdir_below(const std::string& dir, const std::string& top) {
    KvDir opened, parent;
    const char* leaf = nullptr;
    unsigned r;
    if (dir.size() > top.size()) {
        const KvDir* from = nullptr;
        for (size_t i = 0; i < g_wipe.roots.size(); i++)
            if (lstrcmpi(g_wipe.roots[i].c_str(), top.c_str()) == 0) from = &g_wipe.root_dirs[i];
        if (!from && kv_dir_open(top.c_str(), &opened) == 0) from = &opened;
        std::string rel = dir.substr(top.size() + (top.back() == '\\' ? 0 : 1));
        r = from ? kv_dir_open_below(from, rel.c_str(), &parent, &leaf) : 1;
        if (r == 0) r = kv_rmdir_at(&parent, leaf);
    } else {
        char up[300];
        split_dos_path(dir.c_str(), up, sizeof up, &leaf);
        r = kv_dir_open(up, &parent);
        if (r == 0) r = kv_rmdir_at(&parent, leaf);
    }
    kv_dir_close(&parent);
    kv_dir_close(&opened);
    return r == 0 ? 0 : -1;
}

static void remove_empty_below(const std::string& dir, const std::string& top) {
    find_t f;
    std::string mask = dir + "\\*.*";
    std::vector<std::string> subdirs;
    for (unsigned r = _dos_findfirst(mask.c_str(), _A_SUBDIR | _A_HIDDEN | _A_SYSTEM, &f); r == 0;
         r = _dos_findnext(&f)) {
        if ((f.attrib & _A_SUBDIR) && f.name[0] != '.') subdirs.push_back(dir + "\\" + f.name);
    }
    for (const std::string& s : subdirs) {
        if (is_link(s.c_str())) continue; // a link to a directory elsewhere: nothing of the job's tree
        remove_empty_below(s, top);
        rmdir_below(s, top); // fails quietly while it holds anything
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
        remove_empty_below(d, top);
        std::string up = d;
        while (within(up)) {
            if (!holds_only_directories(up)) break;
            remove_empty_below(up, top);
            if (rmdir_below(up, top) != 0) break;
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
    g_state.pump_every_report = job.settings.IMR != 0;
    g_state.files_left = count;
    g_state.remaining = job.total;
    g_state.done = 0;
    g_wipe.ask_again = false;
    g_wipe.emptied_dirs.clear();
    g_wipe.noted_fs.clear();
    g_wipe.trees.clear();
    g_wipe.roots.clear();
    g_wipe.root_dirs.clear();
    for (WORD i = 0; i < job.tree_count; i++) {
        char full[300];
        if (!_fullpath(full, job.trees[i], sizeof full)) continue;
        std::string t = full;
        if (t.size() > 3 && t.back() == '\\') t.pop_back();
        g_wipe.trees.push_back(t);
    }
    g_wipe.roots = g_wipe.trees;
    char root[300];
    if (job.entry_root[0] && _fullpath(root, job.entry_root, sizeof root)) {
        std::string r = root;
        if (r.size() > 3 && r.back() == '\\') r.pop_back();
        g_wipe.roots.push_back(r);
    }
    for (const std::string& r : g_wipe.roots) {
        g_wipe.root_dirs.emplace_back();
        kv_dir_open(r.c_str(), &g_wipe.root_dirs.back()); // a root that cannot be opened reaches nothing
    }
    struct RootDirs {
        ~RootDirs() {
            for (KvDir& d : g_wipe.root_dirs)
                kv_dir_close(&d);
            g_wipe.root_dirs.clear();
        }
    } root_dirs;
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
        show_files_left(g_state.files_left);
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
