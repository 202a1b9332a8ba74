// kv3 salvage: the engine's salvage job between two host paths, its notes as lines on the terminal.
#include "cli/kv3_salvage.h"
#include "cli/console_presenter.h"
#include "cli/host_paths.h"

#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/salvage.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Runs a salvage from a damaged archive into a new one and turns the job's notes into terminal
// lines. command_salvage checks both host paths and converts them to DOS paths, then hands the
// engine the callback tell together with a Run, through which tell reaches the archive's name.
// Refusals and notes go out through say, while the closing summary is printed to stdout unless
// quiet is set. The result is an exit status in which a stop outranks a failure, and a partial
// loss counts as an error.
struct Run {
    const Kv3Args* args;
};

void say(const std::string& text) {
    console_line("kv3: " + text);
}

std::string name_of(const SalvageNote& n) {
    return n.name ? dos_for_terminal(shown_stored_name(n.name)) : std::string();
}

void tell(const SalvageNote& n, void* context) {
    const Kv3Args& args = *static_cast<Run*>(context)->args;
    const std::string bytes = std::to_string(n.to - n.from);
    switch (n.kind) {
    // Saved members get no line of their own; they only show up as the count in the closing
    // summary.
    case SALVAGE_SAVED: break;
    case SALVAGE_SKIPPED:
        // The end of the range is exclusive, so from 100 and to 150 print as "bytes 100 to 149 (50
        // bytes)".
        say(args.archive + ": bytes " + std::to_string(n.from) + " to " + std::to_string(n.to - 1) + " (" + bytes +
            " bytes) skipped: no member could be read there" +
            (n.name ? " (the header there, which names " + name_of(n) + ", does not check)" : ""));
        break;
    case SALVAGE_CRC_WRONG: say(name_of(n) + ": not saved: its data fails its CRC"); break;
    case SALVAGE_DAMAGED_DATA: say(name_of(n) + ": not saved: its data is damaged and cannot be decrypted"); break;
    case SALVAGE_UNKNOWN_METHOD: {
        const char* t = message_text(MSG_UNKNOWN_FORMAT);
        say(name_of(n) + ": not saved: " + (t ? t : "unknown method"));
        break;
    }
    case SALVAGE_CUT_SHORT:
        say(name_of(n) + ": not saved: the archive ends inside it (" + std::to_string(n.have) + " of " +
            std::to_string(n.want) + " bytes are there)");
        break;
    case SALVAGE_NO_END_MARKER: say(args.archive + ": the end marker was missing (nothing lost for it)"); break;
    case SALVAGE_CHAIN_BROKEN:
        say("warning: " + name_of(n) +
            " and the S-Rotor members after it may decrypt to wrong bytes: each takes its key from where the "
            "members before it left it, and some were lost");
        break;
    }
}

bool to_dos(const std::string& host, std::string& dos) {
    std::string why;
    if (host_to_dos(host, 80, dos, why) == 0) return true;
    say(why);
    return false;
}

} // namespace

int command_salvage(const Kv3Args& args) {
    const std::string& damaged = args.archive;
    const std::string& fresh = args.files.front();
    struct stat st;
    if (stat(damaged.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        say(damaged + (S_ISDIR(st.st_mode) ? ": is a directory, not an archive" : ": cannot be opened"));
        return KV3_EXIT_ERRORS;
    }
    // A new file only: nothing is ever written over, the damaged archive least of all.
    if (lstat(fresh.c_str(), &st) == 0) {
        // lstat does not follow links, so even a symbolic link that points nowhere counts as
        // existing and is refused.
        say(fresh + ": exists; salvage writes a new archive only (name one that does not exist)");
        return KV3_EXIT_ERRORS;
    }
    char real[PATH_MAX];
    std::string damaged_dos, fresh_dos;
    if (!to_dos(realpath(damaged.c_str(), real) ? real : absolute_host_path(damaged), damaged_dos)) return KV3_EXIT_USAGE;
    std::string abs = absolute_host_path(fresh);
    // The new file does not exist yet, so realpath can resolve only its directory; the last
    // component is put back afterwards.
    std::string dir = abs.substr(0, abs.rfind('/'));
    // For "/new" the last slash is at 0, which leaves an empty directory that has to mean the
    // root.
    if (dir.empty()) dir = "/";
    if (!realpath(dir.c_str(), real)) {
        say(fresh + ": its directory cannot be reached");
        return KV3_EXIT_ERRORS;
    }
    std::string real_dir = real;
    if (!to_dos(real_dir + (real_dir == "/" ? "" : "/") + abs.substr(abs.rfind('/') + 1), fresh_dos))
        return KV3_EXIT_USAGE;

    Run run{&args};
    SalvageResult result;
    console_reset_counts();
    int r = run_salvage_job(damaged_dos.c_str(), fresh_dos.c_str(), tell, &run, &result);
    console_progress_done();
    // Tested first, so an interrupted run reports a stop whatever the job returned. After this,
    // negative is a failure, 0 means nothing lost and another positive value means some members
    // were lost.
    if (r == 2 || console_interrupted()) return KV3_EXIT_STOPPED;
    if (r < 0) return KV3_EXIT_ERRORS;
    if (!args.quiet)
        std::printf("%s: %d member%s saved into %s%s\n", damaged.c_str(), result.saved, result.saved == 1 ? "" : "s",
                    fresh.c_str(), r ? ", the rest named above is lost" : ", nothing lost");
    return r ? KV3_EXIT_ERRORS : KV3_EXIT_OK;
}
