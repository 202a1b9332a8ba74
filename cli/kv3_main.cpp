// kv3: korvan30's engine on the command line. Each command prepares the job request the way korvan30's
// job sequences do (selection and starting directory, stored names relative to it, options from
// KORVAN30.INI, the temporary-drive scan, the overwrite question, the password) and then hands it to
// the engine, which runs exactly as inside korvan30's status dialog.
#include "cli/console_presenter.h"
#include "cli/host_paths.h"
#include "cli/kv3_args.h"
#include "cli/kv3_logic.h"
#include "cli/kv3_salvage.h"
#include "cli/password_input.h"

#include "engine/algorithm_table.h"
#include "engine/archive_header.h"
#include "engine/file_ops.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "engine/settings_record.h"
#include "engine/temp_drives.h"
#include "engine/wipe.h"
#include "selection/selection_list.h"
#include "store/passwords_store.h"
#include "store/settings.h"
#include "store/secrets.h"
#include "win/ciphra.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
#include "win/secrets.h"
#include "win/user.h"
#include "engine/program_records.h"
#include "jobs/job_preparation.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Program-wide state of this run.
Kv3Args g_args;
std::vector<Entry> g_entries;
bool g_from_tree = false;     // a directory was collected (korvan30's selection-list case)
int g_preparation_errors = 0; // kv3's own messages before or around the job

const LONG MAX_JOB_BYTES = 0x7FFFFFFF;
const int MAX_JOB_FILES = 0xFFFF;

void say(const std::string& text) {
    console_line("kv3: " + text);
}

void error_line(const std::string& text) {
    ++g_preparation_errors;
    say(text);
}

// A catalogue text followed by a suffix, as show_error would build it, for kv3's own lines.
std::string catalogue(WORD number, const std::string& suffix) {
    const char* t = message_text(number);
    return std::string(t ? t : "") + suffix;
}

std::string loaded_string(UINT id) {
    char buf[256];
    int n = load_string(id, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool is_directory(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string real_host_path(const std::string& host) {
    char buf[PATH_MAX];
    if (realpath(host.c_str(), buf)) return buf;
    return absolute_host_path(host);
}

// The host path with its directory part resolved and its last name kept (a link stays a link).
std::string host_path_keep_name(const std::string& host) {
    std::string abs = absolute_host_path(host);
    size_t slash = abs.rfind('/');
    if (slash == std::string::npos || slash == 0) return abs;
    return real_host_path(abs.substr(0, slash)) + abs.substr(slash);
}

std::string with_backslash(std::string dos) {
    if (dos.empty() || dos.back() != '\\') dos += '\\';
    return dos;
}

int oem_compare_nocase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = kv::oem_upper(static_cast<unsigned char>(a[i]));
        unsigned char y = kv::oem_upper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string terminal_path(const std::string& dos_dir, const std::string& name, bool utf8_name) {
    std::string dir = dos_for_terminal(dos_dir);
    if (name.empty()) return dir;
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir + (utf8_name ? name : dos_for_terminal(name));
}

// A DOS path as DOS tells files apart: without the trailing dots and blanks of its names (the tree
// walk gives a name without extension as "NAME.", the command line as "NAME").
std::string dos_identity(const std::string& path) {
    std::string out, part;
    auto flush = [&] {
        if (part.find_first_not_of('.') != std::string::npos) // "." and ".." stay as they are
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
        out += part;
        part.clear();
    };
    for (char c : path) {
        if (c == '\\') {
            flush();
            out += c;
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

// The selection list's order (the list controls sort without regard to case). A file named twice is
// taken once. Two names that differ only in case are two files: a wipe takes both, an archive cannot
// hold both (DOS names cannot tell them apart), so the second is named and left out.
void sort_entries() {
    std::stable_sort(g_entries.begin(), g_entries.end(), [](const Entry& a, const Entry& b) {
        return oem_compare_nocase(dos_identity(a.path), dos_identity(b.path)) < 0;
    });
    std::vector<Entry> kept;
    size_t group = 0; // first entry of the run of names equal without regard to case
    for (const Entry& e : g_entries) {
        const std::string id = dos_identity(e.path);
        if (kept.empty() || oem_compare_nocase(dos_identity(kept[group].path), id) != 0) {
            group = kept.size();
            kept.push_back(e);
            continue;
        }
        bool same = false;
        for (size_t i = group; i < kept.size(); ++i)
            if (dos_identity(kept[i].path) == id) same = true;
        if (same) continue;
        if (g_args.command == KV3_WIPE) {
            kept.push_back(e);
            continue;
        }
        error_line(dos_for_terminal(e.path) + ": left out: its name differs from " +
                   dos_for_terminal(kept[group].path) + " only in case, which DOS names cannot tell apart");
    }
    g_entries = std::move(kept);
}

// The wipe's trees (full DOS paths of the directories named with -r).
std::vector<std::string> g_trees;
int g_hidden_left = 0; // hidden files and directories the tree walks left out

// What the tree walk of one named directory said: for an archive everything left out is an error
// line (links to files are taken: their data is stored under the link's name); for a wipe, links of
// every kind are removed themselves and only named.
void report_tree_notes(const std::vector<TreeNoteLine>& notes) {
    bool wipe = g_args.command == KV3_WIPE;
    for (const TreeNoteLine& n : notes) {
        std::string where = terminal_path(n.dir, n.name, n.what == TREE_NO_DOS_NAME);
        if (tree_note_is_hidden(n.what)) {
            ++g_hidden_left;
            continue;
        }
        if (tree_note_is_taken_link(n.what) && !wipe) continue;
        if (tree_note_is_case_twin(n.what) && wipe) continue; // both are wiped
        if (wipe && tree_note_is_link(n.what)) {
            if (!tree_note_is_taken_link(n.what)) {
                std::string dir = n.dir;
                if (dir.empty() || dir.back() != '\\') dir += '\\';
                g_entries.push_back({dir + n.name, 0});
            }
            say(where + ": " + tree_note_reason(n.what) + ": only the link is removed");
            continue;
        }
        error_line(where + ": " + (wipe ? "left as it is: " : "left out: ") + tree_note_reason(n.what));
    }
}

// Adds the files named on the command line. A file is looked up as the selection does; a directory is
// collected with the selection's tree walk (mask "*.*"; hidden files and directories are left out).
// Whatever cannot be taken is named with its reason (and makes the exit status 1).
// Returns 0, KV3_EXIT_USAGE or KV3_EXIT_ERRORS.
int collect_inputs(bool directories_allowed) {
    int missing = 0;
    bool wipe = g_args.command == KV3_WIPE;
    for (const std::string& arg : g_args.files) {
        std::string host = host_path_keep_name(arg);
        struct stat lst;
        if (lstat(host.c_str(), &lst) != 0) {
            error_line(catalogue(3, arg));
            ++missing;
            continue;
        }
        struct stat st;
        bool reachable = stat(host.c_str(), &st) == 0;
        if (S_ISLNK(lst.st_mode)) {
            if (wipe) {
                error_line(arg + ": is a symbolic link; name the file it points to");
                return KV3_EXIT_USAGE;
            }
            if (!reachable) {
                error_line(arg + ": left out: " + tree_note_reason(TREE_DANGLING_LINK));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                error_line(arg + ": left out: " + tree_note_reason(TREE_LINK_TO_DIR));
                continue;
            }
        }
        if (reachable && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            error_line(arg + ": " + (wipe ? "left as it is: " : "left out: ") + tree_note_reason(TREE_SPECIAL));
            continue;
        }
        std::string dos, why;
        if (reachable && S_ISDIR(st.st_mode)) {
            if (!directories_allowed) {
                error_line(arg + (wipe ? ": is a directory (use -r to wipe the whole tree)"
                                       : ": is a directory (use -r to add its files)"));
                return KV3_EXIT_USAGE;
            }
            if (host_to_dos(real_host_path(host), 255, dos, why)) {
                error_line(why);
                return KV3_EXIT_USAGE;
            }
            g_from_tree = true;
            if (wipe) g_trees.push_back(dos);
            std::vector<Entry> found;
            std::vector<TreeNoteLine> notes;
            int r = collect_files_below(dos, wipe, found, notes);
            if (r < 0) {
                error_line(arg + ": " + loaded_string(130) + " (at most " + std::to_string(-r) +
                           " files are collected per directory tree)");
                return KV3_EXIT_ERRORS;
            }
            g_entries.insert(g_entries.end(), found.begin(), found.end());
            report_tree_notes(notes);
            continue;
        }
        if (host_to_dos(host, 255, dos, why)) {
            error_line(why);
            return KV3_EXIT_USAGE;
        }
        if (reachable && st.st_size > MAX_JOB_BYTES) {
            error_line(catalogue(MSG_TOO_LARGE, arg));
            return KV3_EXIT_ERRORS;
        }
        LONG size = 0;
        if (!look_up_size(dos, size)) {
            error_line(catalogue(3, arg));
            ++missing;
            continue;
        }
        g_entries.push_back({dos, size});
    }
    if (missing) return KV3_EXIT_ERRORS;
    if (g_hidden_left)
        say(std::to_string(g_hidden_left) + (g_hidden_left == 1 ? " hidden file or directory" : " hidden files and directories") +
            " (names beginning with '.') " + (wipe ? "left as they are" : "left out") +
            ", as the selection leaves hidden entries out");
    sort_entries();
    if (static_cast<long>(g_entries.size()) > MAX_JOB_FILES) {
        error_line("too many files for one job (" + std::to_string(g_entries.size()) + ", at most " +
                   std::to_string(MAX_JOB_FILES) + ")");
        return KV3_EXIT_ERRORS;
    }
    long long total = 0;
    for (const Entry& e : g_entries)
        total += e.size;
    if (total > MAX_JOB_BYTES) {
        error_line("the files add up to more than 2 GiB - 1 bytes, the largest job an archive job counts");
        return KV3_EXIT_ERRORS;
    }
    return 0;
}

// Password texts are cleared before their memory is given back.
void scrub(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

// A password text in memory locked against swapping (where the limit allows), room for the longest
// line reserved up front so that it never moves, cleared when it goes.
struct LockedText {
    std::string s;
    LockedText() {
        s.reserve(KV3_PASSWORD_LINE_MAX + 1);
        kv_lock_secret(s.data(), s.capacity());
    }
    ~LockedText() { kv_release_secret(s.data(), s.capacity()); }
    LockedText(const LockedText&) = delete;
    LockedText& operator=(const LockedText&) = delete;
};

// A DES II or DES III key from a password no longer than the next smaller key is zero-padded to the
// same strength as that shorter variant: the user is told.
void warn_short_key(Algorithm algorithm, size_t length) {
    if (algorithm == ALG_DES2 && length <= 8)
        say("warning: a DES II password of 8 characters or fewer is padded with zero bytes; the archive is "
            "no stronger than with DES I");
    else if (algorithm == ALG_DES3 && length <= 16)
        say("warning: a DES III password of 16 characters or fewer is padded with zero bytes; the archive "
            "is no stronger than with DES II");
}

// The real millisecond clock for the DES filler bytes (kv3's window layer has a virtual one).
DWORD real_clock_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<DWORD>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Gets the password and puts it into the key buffers. Returns 0, or an exit status.
int take_password(Algorithm algorithm, bool encrypting) {
    LockedText typed_text, again_text, a_text, b_text, key_text;
    std::string& typed = typed_text.s;
    std::string error;
    if (g_args.default_password) {
        std::string& def = key_text.s;
        def = current_default_password(algorithm);
        if (def.empty()) {
            if (unreadable_default_passwords() > 0)
                error_line("the saved default passwords cannot be read with the store key of KVSTORE.INI");
            error_line("no default password is stored for " + std::string(algorithm_name(algorithm)) + ": " +
                       catalogue(1, " !"));
            return KV3_EXIT_ERRORS;
        }
        if (encrypting) warn_short_key(algorithm, def.size());
        fill_every_key(g_keys, def.c_str());
        scrub(def);
        return 0;
    }
    if (!g_args.password_file.empty()) {
        if (read_password_file(g_args.password_file, typed, error)) {
            error_line(error);
            return KV3_EXIT_ERRORS;
        }
    } else if (g_args.password_fd >= 0) {
        if (read_password_fd(g_args.password_fd, typed, error)) {
            error_line(error);
            return KV3_EXIT_ERRORS;
        }
    } else {
        // As the password dialogs: asked again after an empty password or a mismatch.
        for (int attempt = 0;; ++attempt) {
            if (attempt == 3) {
                error_line("no password given");
                return KV3_EXIT_ERRORS;
            }
            std::string prompt =
                std::string(encrypting ? "Password for encryption (" : "Password for decryption (") +
                algorithm_name(algorithm) + "): ";
            if (prompt_password_tty(prompt.c_str(), typed, error)) {
                error_line(error);
                return KV3_EXIT_ERRORS;
            }
            if (console_interrupted()) return KV3_EXIT_STOPPED;
            if (typed.empty()) {
                tell_tty(catalogue(1, " !"));
                continue;
            }
            if (!encrypting) break;
            std::string& again = again_text.s;
            if (prompt_password_tty("Confirmation: ", again, error)) {
                error_line(error);
                return KV3_EXIT_ERRORS;
            }
            std::string &a = a_text.s, &b = b_text.s, why;
            bool ok_a = password_to_key_text(typed, a, why), ok_b = password_to_key_text(again, b, why);
            bool same = ok_a && ok_b && a == b;
            scrub(again);
            scrub(a);
            scrub(b);
            if (same) break;
            if (!ok_a) {
                tell_tty(why);
                continue;
            }
            tell_tty(catalogue(2, " !"));
        }
    }
    std::string& key = key_text.s;
    bool ok = password_to_key_text(typed, key, error);
    scrub(typed);
    if (!ok) {
        error_line(error);
        return KV3_EXIT_ERRORS;
    }
    if (key.empty()) {
        error_line(catalogue(1, " !"));
        return KV3_EXIT_ERRORS;
    }
    if (encrypting) warn_short_key(algorithm, key.size());
    fill_every_key(g_keys, key.c_str());
    scrub(key);
    return 0;
}

int enter_directory(const std::string& dos) {
    if (change_directory_to(dos.c_str()) != 0) {
        error_line(loaded_string(119) + " (" + dos_for_terminal(dos) + ")");
        return KV3_EXIT_ERRORS;
    }
    return 0;
}

// What the Select Output Directory dialog does before a job: renew the temporary-drive record, note the
// free space of the target drive and refuse a target without room or that cannot be written.
// dir_dos: the target directory (it becomes the current directory). Returns 0 or an exit status.
int check_target(const std::string& dir_dos, LONG total) {
    // The writability test is made in the target directory itself, as the dialog makes it in the
    // directory the user chose.
    if (int rc = enter_directory(dir_dos)) return rc;
    find_temp_drives(total);
    TargetRoom room = measure_target(total);
    take_target(room);
    if (!room.usable) {
        show_error(MSG_NO_TARGET_SPACE, " !");
        return KV3_EXIT_ERRORS;
    }
    return 0;
}

// A job starts as the status dialog starts it: flags cleared, the progress line empty.
void open_status() {
    g_state.stop = false;
    g_state.errors = false;
    console_reset_counts();
}

// Exit status of a finished job, with the status dialog's end text on the terminal.
int job_result(int stopped) {
    console_progress_done();
    if (console_interrupted()) {
        say(loaded_string(128));
        return KV3_EXIT_STOPPED;
    }
    bool failed = g_state.errors || console_messages_shown() > 0 || console_question_unanswered() ||
                  g_preparation_errors > 0;
    if (stopped || g_state.stop) {
        // The engine gave the job up after a failure it has reported.
        say("the job was stopped after an error");
        return KV3_EXIT_ERRORS;
    }
    if (failed) {
        // "There are several errors" only when there were; one error is named as one.
        int errors = console_messages_shown() + g_preparation_errors + (console_question_unanswered() ? 1 : 0);
        say(errors > 1 ? loaded_string(34) : std::string("the job ended with an error (see above)"));
        return KV3_EXIT_ERRORS;
    }
    return KV3_EXIT_OK;
}

// ---- kv3 a -------------------------------------------------------------------------------------------

int command_add() {
    std::string start_host = g_args.start_dir.empty() ? std::string(".") : g_args.start_dir;
    if (!is_directory(start_host)) {
        error_line(start_host + ": is not a directory");
        return KV3_EXIT_USAGE;
    }
    std::string start_dos, why;
    if (host_to_dos(real_host_path(start_host), 79, start_dos, why)) {
        error_line(why);
        return KV3_EXIT_USAGE;
    }
    start_dos = with_backslash(start_dos);

    // "HVE": a name without an extension gets the archive extension.
    std::string archive_host = host_path_keep_name(g_args.archive);
    std::string base = archive_host.substr(archive_host.rfind('/') + 1);
    if (g_settings.HVE && base.find('.') == std::string::npos)
        archive_host += std::string(".") + g_settings.EXT;
    if (is_directory(archive_host)) {
        error_line(g_args.archive + ": is a directory, not an archive");
        return KV3_EXIT_USAGE;
    }
    std::string archive_dos;
    if (host_to_dos(archive_host, 80, archive_dos, why)) {
        error_line(why);
        return KV3_EXIT_USAGE;
    }

    if (int rc = collect_inputs(g_args.recurse)) return rc;
    // Every stored name is relative to the starting directory.
    for (const Entry& e : g_entries)
        if (!dos_path_below(e.path, start_dos)) {
            error_line(dos_for_terminal(e.path) + ": lies outside the starting directory " +
                       dos_for_terminal(start_dos) + " (see -C)");
            return KV3_EXIT_USAGE;
        }
    // The archive is never one of its own inputs.
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                   [&](const Entry& e) {
                                       if (oem_compare_nocase(e.path, archive_dos) != 0) return false;
                                       say("skipping " + dos_for_terminal(e.path) +
                                           ": it is the archive itself");
                                       return true;
                                   }),
                    g_entries.end());
    // A name the format cannot hold is named and left out; the others are stored.
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                   [&](const Entry& e) {
                                       if (e.path.size() - start_dos.size() <= MAX_STORED_NAME) return false;
                                       error_line(dos_for_terminal(e.path) +
                                                  ": its stored name would be longer than " +
                                                  std::to_string(MAX_STORED_NAME) + " characters; left out");
                                       return true;
                                   }),
                    g_entries.end());
    if (g_entries.empty()) {
        error_line("nothing to encrypt");
        return KV3_EXIT_ERRORS;
    }
    LONG total = 0;
    for (const Entry& e : g_entries)
        total += e.size;
    if (total == 0) {
        // As korvan30: a selection of 0 bytes starts no job (empty files are never stored).
        say("nothing to encrypt: empty files are not stored");
        return g_preparation_errors ? KV3_EXIT_ERRORS : KV3_EXIT_OK; // what was left out is named above
    }

    // An existing output file: an archive is merged into (or replaced with --replace); another file is
    // overwritten only after the question ("PBO").
    Algorithm algorithm =
        g_args.algorithm >= 0 ? static_cast<Algorithm>(g_args.algorithm) : default_algorithm(); // "DEA", as korvan30's panel takes it
    bool merge = false;
    struct stat st;
    // Nothing at the path, not even a link: a new archive, a choice the job takes again under the lock
    // (another run may create the archive while this one asks for its password).
    const bool new_archive = lstat(archive_host.c_str(), &st) != 0;
    if (stat(archive_host.c_str(), &st) == 0) {
        Algorithm before = current_algorithm();
        int r = is_archive(archive_dos.c_str());
        if (r < 0) {
            show_error_name(MSG_CANNOT_OPEN, archive_dos.c_str());
            return KV3_EXIT_ERRORS;
        }
        if (r == 1) {
            merge = !g_args.replace;
            if (g_args.algorithm < 0) algorithm = current_algorithm();
        } else if (g_settings.PBO) {
            std::string ansi = archive_dos;
            OemToAnsi(ansi.data(), ansi.data());
            set_message(ansi.c_str());
            append_message(loaded_string(76).c_str());
            if (!show_warning_box()) return console_question_unanswered() ? KV3_EXIT_ERRORS : KV3_EXIT_STOPPED;
        }
        set_current_algorithm(before);
    }

    if (int rc = check_target(archive_dos.substr(0, archive_dos.rfind('\\') + 1), total)) return rc;
    if (int rc = take_password(algorithm, true)) return rc;
    set_current_algorithm(algorithm);
    if (console_interrupted()) return KV3_EXIT_STOPPED;
    if (int rc = enter_directory(start_dos)) return rc;

    std::vector<const char*> names;
    std::vector<LONG> sizes;
    for (const Entry& e : g_entries) {
        names.push_back(e.path.c_str() + start_dos.size());
        sizes.push_back(e.size);
    }
    JobInputs in;
    in.archive_path = archive_dos.c_str();
    in.names = names.data();
    in.sizes = sizes.data();
    in.count = static_cast<WORD>(names.size());
    in.total = total;
    in.algorithm = algorithm;
    in.merge = merge;
    in.new_archive = new_archive;
    in.selection_list = g_from_tree;
    prepare_request(in); // the paths were checked against the request's limits above
    open_status();
    int stopped = run_archive_job('A', filled_request());
    return job_result(stopped);
}

// ---- kv3 l and the listing that x starts from ----------------------------------------------------------

struct Listing {
    std::vector<std::string> lines;
};

void keep_line(const char* line, void* context) {
    static_cast<Listing*>(context)->lines.push_back(line);
}

void print_line(const char* line, void*) {
    std::string text = listing_line_for_terminal(line);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

int open_archive_path(std::string& archive_dos) {
    std::string why;
    std::string host = host_path_keep_name(g_args.archive);
    if (is_directory(host)) {
        error_line(g_args.archive + ": is a directory, not an archive");
        return KV3_EXIT_USAGE;
    }
    if (host_to_dos(host, 80, archive_dos, why)) {
        error_line(why);
        return KV3_EXIT_USAGE;
    }
    JobInputs in;
    in.archive_path = archive_dos.c_str();
    prepare_request(in);
    return 0;
}

// l, t and x give one answer for a file that is no archive (an empty file among them): the archive
// rule's, with the file's name. An archive of empty files alone is the end marker by itself.
int check_archive(const std::string& archive_dos) {
    int r = is_archive(archive_dos.c_str());
    if (r < 0) {
        show_error_name(MSG_CANNOT_OPEN, archive_dos.c_str());
        return KV3_EXIT_ERRORS;
    }
    if (r == 1) return 0;
    HFILE f = _lopen(archive_dos.c_str(), OF_READ);
    BYTE head[2] = {1, 1};
    UINT got = f == HFILE_ERROR ? 0 : _lread(f, head, 2);
    if (f != HFILE_ERROR) _lclose(f);
    if (got == 1 && head[0] == 0) return 0;
    error_line(g_args.archive + ": " + catalogue(16, " !"));
    return KV3_EXIT_ERRORS;
}

int command_list() {
    std::string archive_dos;
    if (int rc = open_archive_path(archive_dos)) return rc;
    if (int rc = check_archive(archive_dos)) return rc;
    console_listing(print_line, nullptr);
    console_reset_counts();
    run_archive_job('L', filled_request());
    std::fflush(stdout);
    return console_messages_shown() ? KV3_EXIT_ERRORS : KV3_EXIT_OK;
}

// ---- kv3 t -------------------------------------------------------------------------------------------

int command_test() {
    std::string archive_dos;
    if (int rc = open_archive_path(archive_dos)) return rc;
    if (int rc = check_archive(archive_dos)) return rc;
    console_reset_counts();
    open_status();
    // The progress total: the archive's length, clipped to what the job counters hold.
    long long length = -1;
    HFILE f = _lopen(archive_dos.c_str(), OF_READ);
    if (f != HFILE_ERROR) {
        length = _filelengthi64(f);
        _lclose(f);
    }
    JobInputs in;
    in.archive_path = archive_dos.c_str();
    in.total = static_cast<LONG>(std::min<long long>(std::max<long long>(length, 0), 0x7FFFFFFF));
    prepare_request(in);
    int stopped = run_archive_job('T', filled_request());
    int members = static_cast<int>(g_state.processed), damaged = static_cast<int>(g_state.damaged);
    console_progress_done();
    if (console_interrupted()) {
        say(loaded_string(128));
        return KV3_EXIT_STOPPED;
    }
    if (stopped) {
        say(g_args.archive + ": the check was stopped at member " + std::to_string(members) +
            " after an error");
        return KV3_EXIT_ERRORS;
    }
    if (damaged || console_messages_shown()) {
        say(g_args.archive + ": " + std::to_string(damaged) + " of " + std::to_string(members) +
            " members damaged");
        return KV3_EXIT_ERRORS;
    }
    if (!g_args.quiet) std::printf("%s: %d members, every CRC correct\n", g_args.archive.c_str(), members);
    return KV3_EXIT_OK;
}

// ---- kv3 x -------------------------------------------------------------------------------------------

// The output directory of x (DOS, into out_dos), made when it is missing, checked for room and made
// current.
int take_output_directory(LONG total, std::string& out_dos) {
    std::string out_host = g_args.output_dir.empty() ? std::string(".") : g_args.output_dir;
    if (!is_directory(out_host)) {
        std::string path = absolute_host_path(out_host), part;
        for (size_t at = 1; at <= path.size(); ++at)
            if (at == path.size() || path[at] == '/') {
                part = path.substr(0, at);
                if (!is_directory(part) && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) break;
            }
        if (!is_directory(out_host)) {
            error_line(out_host + ": " + catalogue(32, "") + "(" + std::strerror(errno) + ")");
            return KV3_EXIT_ERRORS;
        }
    }
    std::string why;
    if (host_to_dos(real_host_path(out_host), 79, out_dos, why)) {
        error_line(why);
        return KV3_EXIT_USAGE;
    }
    out_dos = with_backslash(out_dos);

    if (int rc = check_target(out_dos, total)) return rc;
    if (int rc = enter_directory(out_dos)) return rc;
    return 0;
}

int command_extract() {
    std::string archive_dos;
    if (int rc = open_archive_path(archive_dos)) return rc;
    if (int rc = check_archive(archive_dos)) return rc;
    Algorithm algorithm = current_algorithm();

    // The members, as the decrypt dialog lists them; names and packed sizes come back out of the lines.
    Listing listing;
    console_listing(keep_line, &listing);
    console_reset_counts();
    run_archive_job('L', filled_request());
    // A header the listing could not read is an error of this run too, even when every member
    // before it is extracted.
    int listing_messages = console_messages_shown();
    g_preparation_errors += listing_messages;

    std::vector<std::string> wanted;
    for (const std::string& m : g_args.files) {
        std::string oem;
        if (!kv::utf8_to_oem(m, oem)) {
            error_line(m + ": has no DOS (code page 437) form, no member can carry it");
            continue;
        }
        std::replace(oem.begin(), oem.end(), '/', '\\');
        wanted.push_back(oem);
    }
    std::vector<bool> found(wanted.size(), false);
    // By name, so that naming every member of a large archive costs one look-up per member.
    std::unordered_map<std::string, std::vector<size_t>> wanted_at;
    for (size_t i = 0; i < wanted.size(); ++i)
        wanted_at[wanted[i]].push_back(i);
    std::vector<std::string> member_names;
    std::vector<LONG> member_sizes;
    const long long archive_length = file_size_64(archive_dos.c_str());
    for (const std::string& line : listing.lines) {
        std::string name = member_name_from_line(line);
        bool take = wanted.empty() && g_args.files.empty();
        auto at = wanted_at.find(name);
        if (at != wanted_at.end()) {
            take = true;
            for (size_t i : at->second)
                found[i] = true;
        }
        if (take) {
            member_names.push_back(name);
            // A damaged header may state a size beyond the archive's end: no member holds more than
            // the file, and such a size must not keep the good members from coming out.
            LONG size = member_size_from_line(line);
            if (archive_length >= 0 && size > archive_length) size = static_cast<LONG>(archive_length);
            member_sizes.push_back(size);
        }
    }
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!found[i]) error_line(dos_for_terminal(wanted[i]) + ": no such member in " + g_args.archive);
    if (member_names.empty()) {
        if (g_preparation_errors) return KV3_EXIT_ERRORS;
        say(g_args.archive + ": no members to extract");
        return KV3_EXIT_OK;
    }
    long long sum = 0;
    for (LONG s : member_sizes)
        sum += s;
    if (sum > MAX_JOB_BYTES || member_names.size() > static_cast<size_t>(MAX_JOB_FILES)) {
        error_line("too much to extract in one job; name fewer members");
        return KV3_EXIT_ERRORS;
    }
    LONG total = static_cast<LONG>(sum);

    // -O writes the plain bytes to standard output and nothing to disk.
    std::string out_dos;
    HFILE stream = HFILE_ERROR;
    if (g_args.to_stdout) {
        std::fflush(stdout);
        stream = kv_adopt_descriptor(dup(STDOUT_FILENO));
        if (stream == HFILE_ERROR) {
            error_line(std::string("standard output: ") + std::strerror(errno));
            return KV3_EXIT_ERRORS;
        }
    } else if (int rc = take_output_directory(total, out_dos)) {
        return rc;
    }
    if (int rc = take_password(algorithm, false)) return rc;
    if (console_interrupted()) return KV3_EXIT_STOPPED;
    set_current_algorithm(algorithm);

    std::vector<const char*> names;
    for (const std::string& n : member_names)
        names.push_back(n.c_str());
    JobInputs in;
    in.archive_path = archive_dos.c_str();
    in.output_dir = out_dos.c_str();
    in.names = names.data();
    in.sizes = member_sizes.data();
    in.count = static_cast<WORD>(names.size());
    in.total = total;
    in.algorithm = algorithm;
    in.stream_out = stream;
    prepare_request(in);
    console_listing(nullptr, nullptr);
    if (g_args.flat) g_settings.CDR = 0;
    open_status();
    int stopped = run_archive_job('X', filled_request());
    if (stream != HFILE_ERROR) _lclose(stream);
    return job_result(stopped);
}

// ---- kv3 wipe ----------------------------------------------------------------------------------------

int command_wipe() {
    // A tree is wiped only when -r says so: a directory's name alone never destroys it.
    if (int rc = collect_inputs(g_args.recurse)) return rc;
    if (g_entries.empty()) {
        say("nothing to wipe");
        return g_preparation_errors ? KV3_EXIT_ERRORS : KV3_EXIT_OK; // what was left out is named above
    }
    if (g_args.simple_delete) g_settings.DNW = 1;
    if (g_args.remove_empty_dirs) g_settings.RED = 1;
    // Empty directories are removed below the current directory, as korvan30 removes them below the
    // directory its file list shows.
    std::string cwd_dos, why;
    if (host_to_dos(real_host_path("."), 79, cwd_dos, why) == 0) {
        if (int rc = enter_directory(cwd_dos)) return rc;
    } else if (g_settings.RED && (g_from_tree || g_args.remove_empty_dirs)) {
        error_line("the current directory " + why + "; empty directories cannot be removed from here");
        return KV3_EXIT_ERRORS;
    }
    std::vector<const char*> names;
    std::vector<LONG> sizes;
    LONG total = 0;
    for (const Entry& e : g_entries) {
        names.push_back(e.path.c_str());
        sizes.push_back(e.size);
        total += e.size;
    }
    // Emptied directories go up to the named trees themselves, never above them.
    std::vector<const char*> trees;
    for (const std::string& t : g_trees)
        trees.push_back(t.c_str());
    JobInputs in;
    in.names = names.data();
    in.sizes = sizes.data();
    in.count = static_cast<WORD>(names.size());
    in.total = total;
    in.selection_list = g_from_tree || g_args.remove_empty_dirs;
    in.trees = trees.empty() ? nullptr : trees.data();
    in.tree_count = static_cast<WORD>(trees.size());
    prepare_request(in);
    open_status();
    if (console_interrupted()) return KV3_EXIT_STOPPED;
    int stopped = run_wipe_job(filled_request());
    return job_result(stopped);
}

} // namespace

int main(int argc, char** argv) {
    // Before any password is read: no core dump can hold one, and the key buffers stay out of swap
    // where the locked-memory limit allows (else they are used unlocked, still cleared after use).
    protect_program_secrets();
    std::string error;
    if (parse_kv3_args(argc, argv, g_args, error)) {
        std::fprintf(stderr, "kv3: %s\nTry 'kv3 --help' for more information.\n", error.c_str());
        return KV3_EXIT_USAGE;
    }
    if (g_args.help) {
        std::fputs(kv3_usage_text(), stdout);
        return KV3_EXIT_OK;
    }
    // The DES members go through the block-cipher library; like korvan30, kv3 does not run without it.
    static const int ciphra_ordinals[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    ciphra_require_imports(ciphra_ordinals, 9);
    ConsoleSettings console;
    console.progress = !g_args.quiet && isatty(STDERR_FILENO);
    console.answer = g_args.answer;
    console_presenter_install(console);
    console_catch_interrupt();
    kv3_load_program_state(g_args.default_password);
    g_filler_clock = real_clock_ms;

    int status = KV3_EXIT_USAGE;
    switch (g_args.command) {
    case KV3_ADD: status = command_add(); break;
    case KV3_LIST: status = command_list(); break;
    case KV3_TEST: status = command_test(); break;
    case KV3_EXTRACT: status = command_extract(); break;
    case KV3_WIPE: status = command_wipe(); break;
    case KV3_SALVAGE: status = command_salvage(g_args); break;
    default: break;
    }
    // The keys do not outlive the job in this process's memory.
    clear_program_secrets();
    return status;
}
