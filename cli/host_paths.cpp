// Host paths onto the DOS drive map.
#include "cli/host_paths.h"

#include "win/dos.h"
#include "win/kernel.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// The path is cut at each '/' and rebuilt from a stack of names: /a/../b/ pushes a, drops it at
// "..", and pushes b, giving /b. Only the text is looked at, so a ".." after a symbolic link
// removes the link's name and does not step up from its target.
std::string absolute_host_path(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char buf[PATH_MAX];
        std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
        full = cwd + "/" + full;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing to drop and ".." is ignored: /../a gives /a.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

int host_to_dos(const std::string& host_path, int max_length, std::string& dos_path, std::string& error) {
    std::string full = absolute_host_path(host_path);
    std::string dos;
    if (!kv::dos::to_dos_path(full, dos)) {
        std::string oem;
        // The conversion is tried by itself just to choose the message: if it fails, a name is at
        // fault, otherwise the drive map.
        if (!kv::utf8_to_oem(full, oem))
            error = host_path + ": a name in this path has no DOS (code page 437) form";
        else
            error = host_path + ": lies outside every drive of the drive map (" + kv::drives_ini_path() + ")";
        return 1;
    }
    if (static_cast<int>(dos.size()) > max_length) {
        error = host_path + ": its DOS path " + kv::oem_to_utf8(dos) + " is longer than " +
                std::to_string(max_length) + " characters";
        return 1;
    }
    dos_path = dos;
    return 0;
}

std::string dos_for_terminal(const std::string& dos_path) {
    return kv::oem_to_utf8(dos_path);
}

// The prefix test relies on the closing '\' of dir: with C:\AB it would also accept C:\ABC. dir
// itself gives false, since the path must be longer.
bool dos_path_below(const std::string& dos_path, const std::string& dir) {
    if (dos_path.size() <= dir.size()) return false;
    for (size_t i = 0; i < dir.size(); ++i)
        if (kv::oem_upper(static_cast<unsigned char>(dos_path[i])) !=
            kv::oem_upper(static_cast<unsigned char>(dir[i])))
            return false;
    return true;
}
