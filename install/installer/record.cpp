// The record of an installation (INSTALL.LOG in the install directory) and its removal.
//
//   ; Korvan for Windows Version 3.0 - installed files
//   Dir=BIN                 a directory the installer created (relative to the install directory)
//   File=KORVAN30.EXE       a file it installed (relative to the install directory)
//   Group=Korvan for Windows  a program group it created
//   Made=1                  the installer created the install directory itself
#include "install/installer/installer.h"
#include "win/dde.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Paths here are relative to the install directory and keep the order in which they were added.
// recordLoad, recordFile, recordDir and recordGroup fill these lists and recordWrite saves them;
// removeInstallation parses the log into lists of its own.
std::vector<std::string> g_files, g_dirs, g_groups;
// Saved as "Made=1". Without that line, removal leaves the install directory itself in place even
// when it ends up empty.
bool g_madeInstallDir;

std::string upper(std::string s) {
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

// The part of a DOS path below the install directory, or "" when it lies elsewhere.
std::string relative(LPCSTR dosPath) {
    // With g_installDir "C:\KORVAN\" the trailing separator is dropped, so "C:\KORVAN\BIN\A.EXE"
    // gives "BIN\A.EXE". The install directory itself gives "".
    std::string dir = g_installDir, p = dosPath;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    // The length test also guarantees that p[dir.size()] exists and that at least one character
    // follows it.
    if (dir.empty() || p.size() <= dir.size() + 1) return "";
    // Requiring a separator after the prefix keeps "C:\KORVAN2\A.EXE" from counting as below
    // "C:\KORVAN".
    if (upper(p.substr(0, dir.size())) != upper(dir) || (p[dir.size()] != '\\' && p[dir.size()] != '/')) return "";
    return p.substr(dir.size() + 1);
}

// Keeps the list free of duplicates without regard to case. The first spelling stays, so entries
// from an earlier log win over the same names recorded again.
void add(std::vector<std::string>& list, const std::string& v) {
    for (const std::string& e : list)
        if (upper(e) == upper(v)) return;
    list.push_back(v);
}
} // namespace

void recordClear(void) {
    g_files.clear();
    g_dirs.clear();
    g_groups.clear();
    g_madeInstallDir = false;
}

void recordFile(LPCSTR dosPath) {
    std::string rel = relative(dosPath);
    if (!rel.empty()) add(g_files, rel);
}

void recordDir(LPCSTR dosPath) {
    std::string rel = relative(dosPath);
    // relative() gives "" both for the install directory itself and for paths elsewhere; the
    // comparison below tells them apart, and a path elsewhere is not recorded.
    if (!rel.empty())
        add(g_dirs, rel);
    else if (upper(dosPath) == upper(g_installDir))
        g_madeInstallDir = true;
}

void recordGroup(LPCSTR group) {
    add(g_groups, group);
}

void recordLoad(void) {
    // Whatever was recorded before this call is lost, so load before recording anything new. When
    // no log can be opened, the record simply starts empty.
    recordClear();
    char path[OFS_MAXPATHNAME];
    lstrcpyn(path, g_installDir, sizeof path);
    if (!pathJoin(path, RECORD_NAME, sizeof path)) return;
    HFILE h = _lopen(path, OF_READ);
    if (h == HFILE_ERROR) return;
    std::string text;
    char buf[4096];
    UINT n;
    // Reading stops at the end, on an error, or once about 1 MiB has been collected, which bounds
    // the memory a damaged log can take.
    while ((n = _lread(h, buf, sizeof buf)) > 0 && n != (UINT)HFILE_ERROR && text.size() < (1u << 20))
        text.append(buf, n);
    _lclose(h);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A last line without an LF is still processed; start then moves to the end of the text
        // and the loop finishes.
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first '=' separates key and value, so a group name may contain further ones.
        std::size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        std::string key = upper(line.substr(0, eq)), value = line.substr(eq + 1);
        if (key == "FILE") add(g_files, value);
        else if (key == "DIR") add(g_dirs, value);
        else if (key == "GROUP") add(g_groups, value);
        else if (key == "MADE") g_madeInstallDir = value == "1";
    }
}

int recordWrite(void) {
    // With nothing recorded no log is created, and that counts as success. The made flag alone
    // does not cause one to be written.
    if (g_files.empty() && g_dirs.empty() && g_groups.empty()) return 0;
    std::string text = "; Korvan for Windows Version 3.0 - installed files\r\n";
    if (g_madeInstallDir) text += "Made=1\r\n";
    for (const std::string& d : g_dirs)
        text += "Dir=" + d + "\r\n";
    for (const std::string& f : g_files)
        text += "File=" + f + "\r\n";
    for (const std::string& g : g_groups)
        text += "Group=" + g + "\r\n";
    char path[OFS_MAXPATHNAME];
    lstrcpyn(path, g_installDir, sizeof path);
    if (!pathJoin(path, RECORD_NAME, sizeof path)) return 1;
    // An existing log is replaced, not extended, so entries of an earlier installation survive
    // only if recordLoad brought them in first.
    HFILE h = _lcreat(path, 0);
    if (h == HFILE_ERROR) return 1;
    UINT n = _lwrite(h, text.data(), (UINT)text.size());
    _lclose(h);
    // A short write and the error value both differ from the text's size, so either is reported as
    // failure.
    return n == text.size() ? 0 : 1;
}

namespace {
// A name below dir found without regard to case, as the DOS layer finds it; "" when missing.
bool find_below(const fs::path& dir, const std::string& rel, fs::path& out) {
    fs::path p = dir;
    std::size_t start = 0;
    // Walks one path part per round: "BIN\A.EXE" first finds BIN in dir, then A.EXE inside it. The
    // <= lets a trailing separator produce an empty part, which is refused.
    while (start <= rel.size()) {
        std::size_t end = rel.find_first_of("\\/", start);
        std::string part = rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Refusing ".." and empty parts keeps a log entry from naming something above dir or from
        // the root.
        if (part.empty() || part == "." || part == "..") return false;
        std::error_code ec;
        fs::path found;
        // A directory that cannot be opened is reported through ec and yields no entries, so the
        // name counts as missing.
        for (const auto& e : fs::directory_iterator(p, ec)) {
            std::string n = e.path().filename().string();
            if (n == part) {
                found = e.path();
                break;
            }
            // On a host that distinguishes case, both "a.exe" and "A.EXE" may exist. The first
            // loose match is kept only until an exact one turns up.
            if (found.empty() && upper(n) == upper(part)) found = e.path();
        }
        if (found.empty()) return false;
        p = found;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    out = p;
    return true;
}
} // namespace

// Nothing is removed unless a record is found. Files go first, then groups, then directories,
// since a directory can only be removed once it is empty.
int removeInstallation(const char* hostDir, std::FILE* out, std::FILE* err) {
    fs::path dir = hostDir;
    fs::path record;
    if (!find_below(dir, RECORD_NAME, record)) {
        std::fprintf(err, "install: %s holds no record of an installation (%s)\n", hostDir, RECORD_NAME);
        return 1;
    }
    std::ifstream f(record, std::ios::binary);
    std::vector<std::string> files, dirs, groups;
    bool made = false;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        std::string key = upper(line.substr(0, eq)), value = line.substr(eq + 1);
        if (key == "FILE") files.push_back(value);
        else if (key == "DIR") dirs.push_back(value);
        else if (key == "GROUP") groups.push_back(value);
        else if (key == "MADE") made = value == "1";
    }
    int status = 0;
    for (const std::string& rel : files) {
        fs::path p;
        struct stat st;
        // A file that has already disappeared is not a failure, so a repeated removal can still
        // finish with 0.
        if (!find_below(dir, rel, p)) {
            std::fprintf(out, "already gone: %s\n", rel.c_str());
            continue;
        }
        // lstat looks at a symbolic link itself, so a link is unlinked and its target stays
        // untouched.
        if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fprintf(err, "install: not a file, left in place: %s\n", p.c_str());
            status = 1;
            continue;
        }
        if (::unlink(p.c_str()) != 0) {
            std::fprintf(err, "install: cannot remove %s: %s\n", p.c_str(), std::strerror(errno));
            status = 1;
        } else {
            std::fprintf(out, "removed %s\n", p.c_str());
        }
    }
    // The program groups go through the Program Manager stand-in, as they came.
    if (!groups.empty()) {
        HWND server = ddeConnect("PROGMAN", "PROGMAN");
        if (!server) {
            std::fprintf(err, "install: the program groups could not be removed\n");
            status = 1;
        }
        for (const std::string& g : groups) {
            char cmd[300];
            // These characters have a meaning in the command string, so a group name holding one
            // is never sent.
            if (server && g.find_first_of("[]()\",") == std::string::npos &&
                formatCommand(cmd, sizeof cmd, "[deletegroup(%s)]", g.c_str())) {
                if (ddeExec(server, cmd))
                    std::fprintf(out, "removed the program group %s\n", g.c_str());
            }
        }
        if (server) ddeExec(server, "[exitprogman(1)]");
    }
    // Directories the installer made, deepest first, when nothing else is left in them.
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& rel : dirs) {
        fs::path p;
        // rmdir refuses a directory that is not empty, so anything the user added keeps it in
        // place, without affecting the status.
        if (find_below(dir, rel, p) && ::rmdir(p.c_str()) == 0) std::fprintf(out, "removed %s\n", p.c_str());
    }
    // After a failure the record stays, so the removal can be run again. It has to go before the
    // rmdir below, because it lies in that directory.
    if (status == 0) {
        ::unlink(record.c_str());
        if (made && ::rmdir(dir.c_str()) == 0) std::fprintf(out, "removed %s\n", dir.c_str());
    }
    return status;
}
