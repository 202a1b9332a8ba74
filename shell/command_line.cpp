// The file named on korvan30's command line.
#include "shell/command_line.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Settles the name the program will open. An argument that exists on the host or has the form of a
// host path is made absolute, mapped to a DOS path and turned into ANSI text; other arguments pass
// through as given. Existence is tested first, so a bare name of a file in the current directory
// is mapped too.
bool host_form(const std::string& arg) {
    bool drive = arg.size() >= 2 && arg[1] == ':';
    return !drive && arg.find('/') != std::string::npos;
}

// The absolute form of a host path whose last components may be missing: the part that exists with
// its links resolved, the rest as given ("." and ".." folded).
bool absolute_path(const std::string& arg, std::string& out) {
    std::string path = arg;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        path = std::string(cwd) + "/" + path;
    }
    std::vector<std::string> missing;
    for (;;) {
        char full[PATH_MAX];
        if (::realpath(path.c_str(), full)) {
            out = full;
            break;
        }
        // Components come off the end until the rest exists. If only /a exists, "/a/x/../b" leaves
        // /a and collects b, "..", x; the loop below walks them backwards through /a/x and /a to
        // /a/b.
        size_t cut = path.find_last_of('/');
        if (cut == std::string::npos || path == "/") return false;
        std::string name = path.substr(cut + 1);
        path = cut == 0 ? "/" : path.substr(0, cut);
        if (name.empty() || name == ".") continue;
        missing.push_back(name);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (*it == "..") {
            size_t cut = out.find_last_of('/');
            out = cut == 0 ? "/" : out.substr(0, cut);
            continue;
        }
        out += out == "/" ? *it : "/" + *it;
    }
    return true;
}

} // namespace

bool command_line_file(const char* arg, std::string& out) {
    std::string given = arg ? arg : "";
    struct stat st;
    bool exists = ::stat(given.c_str(), &st) == 0;
    if (!exists && !host_form(given)) {
        out = given;
        return true;
    }
    std::string full;
    if (!absolute_path(given, full)) {
        out = given;
        return true;
    }
    std::string dos;
    if (!kv::dos::to_dos_path(full, dos)) {
        std::fprintf(stderr, "korvan30: %s lies on no drive of the drive map, or its name has no DOS form\n",
                     full.c_str());
        return false;
    }
    // The extra character takes the terminator that OemToAnsi writes; the resize below drops it
    // again.
    out.assign(dos.size() + 1, '\0');
    OemToAnsi(dos.c_str(), out.data());
    out.resize(dos.size());
    return true;
}
