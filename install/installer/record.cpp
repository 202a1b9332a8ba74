// The record of an installation (INSTALL.LOG in the install directory) and its removal.
//
//   ; Korvan for Windows Version 3.0 - installed files      the header line: this installer's record
//   Version=1                the record's version
//   Install=C:\KORVAN        the install directory as it was typed (DOS)
//   Made=1                   the installer created the install directory itself
//   Dir=BIN                  a directory the installer created (relative to the install directory)
//   File=KORVAN30.EXE        a file it installed (relative to the install directory)
//   Group=Korvan for Windows a program group it created or filled
//
// The record is rewritten whole after every change (a new file replaced in one rename), so that it
// lists what is on the disk at every moment, also when the installer is stopped.
#include "install/installer/installer.h"
#include "dos/paths.h"
#include "win/dde.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr const char* HEADER = "; Korvan for Windows Version 3.0 - installed files";
constexpr const char* VERSION = "1";

std::vector<std::string> g_files, g_dirs, g_groups;
bool g_madeInstallDir;
bool g_recording;     // recordLoad opened the record of this run
bool g_recordFailed;  // a write of the record failed
char g_recordPath[OFS_MAXPATHNAME];

std::string upper(std::string s) {
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

std::string trimmedDir(const char* d) {
    std::string dir = d;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    return dir;
}

// The part of a DOS path below the install directory, or "" when it lies elsewhere.
std::string relative(LPCSTR dosPath) {
    std::string dir = trimmedDir(g_installDir), p = dosPath;
    if (dir.empty() || p.size() <= dir.size() + 1) return "";
    if (upper(p.substr(0, dir.size())) != upper(dir) || (p[dir.size()] != '\\' && p[dir.size()] != '/')) return "";
    return p.substr(dir.size() + 1);
}

bool add(std::vector<std::string>& list, const std::string& v) {
    for (const std::string& e : list)
        if (upper(e) == upper(v)) return false;
    list.push_back(v);
    return true;
}

// What a record holds, read from its text.
struct Record {
    std::vector<std::string> files, dirs, groups;
    std::string installDir;
    bool made = false;
};

// Reads text as a record; false when it is not one this installer wrote (no header line, another
// version, or no text at all).
bool parseRecord(const std::string& text, Record& r) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (lines.empty() || lines[0] != HEADER) return false;
    bool versioned = false;
    for (std::size_t i = 1; i < lines.size(); i++) {
        const std::string& line = lines[i];
        std::size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        std::string key = upper(line.substr(0, eq)), value = line.substr(eq + 1);
        if (key == "VERSION") versioned = value == VERSION;
        else if (key == "INSTALL") r.installDir = value;
        else if (key == "FILE") add(r.files, value);
        else if (key == "DIR") add(r.dirs, value);
        else if (key == "GROUP") add(r.groups, value);
        else if (key == "MADE") r.made = value == "1";
    }
    return versioned;
}

// The whole of a regular file, read without following a link; false for a link, a directory, a
// device, or a file that cannot be read.
bool readPlainFile(const std::string& host, std::string& text) {
    int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 20);
    text.clear();
    char buf[4096];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buf, (std::size_t)n);
    }
    ::close(fd);
    return ok;
}

// Where the record of the install directory lies: its host directory and the name of the entry (an
// existing INSTALL.LOG in whatever case, else INSTALL.LOG). False when the directory is not there.
bool recordLocation(std::string& hostDir, std::string& name) {
    kv::dos::Resolved r;
    if (kv::dos::resolve(g_installDir, r) != 0 || !r.exists || !r.is_dir) return false;
    hostDir = r.host;
    if (!kv::dos::find_host_entry(hostDir, RECORD_NAME, name)) name = RECORD_NAME;
    return true;
}

// How the record in host directory dir stands.
enum class Found { none, ours, foreign };
Found examine(const std::string& hostDir, const std::string& name, Record& r) {
    struct stat st;
    std::string host = hostDir + "/" + name;
    if (::lstat(host.c_str(), &st) != 0) return errno == ENOENT ? Found::none : Found::foreign;
    std::string text;
    if (!S_ISREG(st.st_mode) || !readPlainFile(host, text) || !parseRecord(text, r)) return Found::foreign;
    return Found::ours;
}

// Replaces dir/name with text in one rename: the new file is written unnamed (or under a temporary
// name where the file system cannot), owner-only, and never through a link that stands at name.
int replaceFile(const std::string& hostDir, const std::string& name, const std::string& text) {
    int dfd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno;
    int fd = ::openat(dfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string tmp;
    if (fd < 0) {
        for (unsigned n = 0; n < 1000 && fd < 0; n++) {
            char t[32];
            std::snprintf(t, sizeof t, "~REC%04X.TMP", (unsigned)(::getpid() + n) & 0xFFFF);
            tmp = t;
            fd = ::openat(dfd, t, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
    }
    if (fd < 0) {
        int e = errno;
        ::close(dfd);
        return e;
    }
    int err = 0;
    std::size_t put = 0;
    while (put < text.size() && !err) {
        ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : ENOSPC;
        else put += (std::size_t)n;
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (tmp.empty() && !err) {
        // Named only for the moment of the rename.
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        for (unsigned n = 0; n < 1000; n++) {
            char t[32];
            std::snprintf(t, sizeof t, "~REC%04X.TMP", (unsigned)(::getpid() + n) & 0xFFFF);
            if (::linkat(AT_FDCWD, proc, dfd, t, AT_SYMLINK_FOLLOW) == 0) {
                tmp = t;
                break;
            }
            if (errno != EEXIST) {
                err = errno;
                break;
            }
        }
        if (tmp.empty() && !err) err = EEXIST;
    }
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::renameat(dfd, tmp.c_str(), dfd, name.c_str()) != 0) err = errno;
    if (err && !tmp.empty()) ::unlinkat(dfd, tmp.c_str(), 0);
    if (!err) ::fsync(dfd);
    ::close(dfd);
    return err;
}
} // namespace

void recordClear(void) {
    g_files.clear();
    g_dirs.clear();
    g_groups.clear();
    g_madeInstallDir = false;
    g_recording = false;
    g_recordFailed = false;
    g_recordPath[0] = 0;
}

int recordFailed(void) {
    return g_recordFailed;
}

LPCSTR recordPath(void) {
    if (!g_recordPath[0]) {
        lstrcpyn(g_recordPath, g_installDir, sizeof g_recordPath);
        if (!pathJoin(g_recordPath, RECORD_NAME, sizeof g_recordPath)) g_recordPath[0] = 0;
    }
    return g_recordPath;
}

void recordFile(LPCSTR dosPath) {
    std::string rel = relative(dosPath);
    if (!rel.empty() && add(g_files, rel) && g_recording) recordWrite();
}

void recordDir(LPCSTR dosPath) {
    std::string rel = relative(dosPath);
    bool changed = false;
    if (!rel.empty())
        changed = add(g_dirs, rel);
    else if (upper(trimmedDir(dosPath)) == upper(trimmedDir(g_installDir)) && !g_madeInstallDir)
        changed = g_madeInstallDir = true;
    if (changed && g_recording) recordWrite();
}

void recordGroup(LPCSTR group) {
    if (add(g_groups, group) && g_recording) recordWrite();
}

int recordLoad(void) {
    recordClear();
    std::string hostDir, name;
    if (recordLocation(hostDir, name)) {
        Record r;
        switch (examine(hostDir, name, r)) {
        case Found::foreign: return RECORD_FOREIGN;
        case Found::ours:
            g_files = r.files;
            g_dirs = r.dirs;
            g_groups = r.groups;
            g_madeInstallDir = r.made;
            break;
        case Found::none: break;
        }
    }
    g_recording = true;
    return RECORD_OK;
}

int recordWrite(void) {
    if (g_files.empty() && g_dirs.empty() && g_groups.empty()) return 0;
    std::string text = std::string(HEADER) + "\r\nVersion=" + VERSION + "\r\nInstall=" + g_installDir + "\r\n";
    if (g_madeInstallDir) text += "Made=1\r\n";
    for (const std::string& d : g_dirs)
        text += "Dir=" + d + "\r\n";
    for (const std::string& f : g_files)
        text += "File=" + f + "\r\n";
    for (const std::string& g : g_groups)
        text += "Group=" + g + "\r\n";
    std::string hostDir, name;
    int err = 0;
    if (!recordLocation(hostDir, name)) {
        err = ENOENT;
    } else {
        // A record that another program put there since the start is not replaced.
        Record r;
        if (examine(hostDir, name, r) == Found::foreign) err = EEXIST;
        else err = replaceFile(hostDir, name, text);
    }
    if (err) g_recordFailed = true;
    return err ? 1 : 0;
}

namespace {
// A name below dir found without regard to case, as the DOS layer finds it; "" when missing.
bool find_below(const fs::path& dir, const std::string& rel, fs::path& out) {
    fs::path p = dir;
    std::size_t start = 0;
    while (start <= rel.size()) {
        std::size_t end = rel.find_first_of("\\/", start);
        std::string part = rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        std::error_code ec;
        fs::path found;
        for (const auto& e : fs::directory_iterator(p, ec)) {
            std::string n = e.path().filename().string();
            if (n == part) {
                found = e.path();
                break;
            }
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

std::string progmanValue(const std::string& section, const std::string& key) {
    char buf[512];
    GetPrivateProfileString(section.c_str(), key.c_str(), "", buf, sizeof buf, "progman.ini");
    return buf;
}

// A command argument in double quotes, as the Program Manager stand-in reads it.
std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Takes this installation's items out of group g: those whose program lies in its install directory.
// The whole group goes when no other installation's item is left in it. 0 when done.
int removeGroup(HWND server, const std::string& g, const std::string& installDir, std::FILE* out, std::FILE* err) {
    std::string section = "Group " + g;
    bool known = false;
    for (int i = 1; i < 1000; i++) {
        std::string name = progmanValue("Groups", "Group" + std::to_string(i));
        if (name.empty()) break;
        if (upper(name) == upper(g)) known = true;
    }
    if (!known) {
        std::fprintf(out, "already gone: the program group %s\n", g.c_str());
        return 0;
    }
    int items = GetPrivateProfileInt(section.c_str(), "Items", 0, "progman.ini");
    std::string prefix = upper(trimmedDir(installDir.c_str())) + "\\";
    std::vector<std::string> mine;
    int others = 0;
    for (int k = 1; k <= items && k < 1000; k++) {
        std::string title = progmanValue(section, "Title" + std::to_string(k));
        std::string command = upper(progmanValue(section, "Command" + std::to_string(k)));
        if (!installDir.empty() && command.rfind(prefix, 0) == 0 && command.find('\\', prefix.size()) == std::string::npos)
            mine.push_back(title);
        else
            others++;
    }
    if (others == 0) {
        if (ddeExec(server, ("[deletegroup(" + quoted(g) + ")]").c_str())) {
            std::fprintf(out, "removed the program group %s\n", g.c_str());
            return 0;
        }
        std::fprintf(err, "install: the program group %s could not be removed\n", g.c_str());
        return 1;
    }
    if (mine.empty()) {
        std::fprintf(out, "left the program group %s: its items belong to another installation\n", g.c_str());
        return 0;
    }
    int status = 0;
    if (!ddeExec(server, ("[creategroup(" + quoted(g) + ")]").c_str())) status = 1;
    for (const std::string& t : mine) {
        if (status == 0 && ddeExec(server, ("[deleteitem(" + quoted(t) + ")]").c_str())) {
            std::fprintf(out, "removed the item %s of the program group %s\n", t.c_str(), g.c_str());
        } else {
            std::fprintf(err, "install: the item %s of the program group %s could not be removed\n", t.c_str(),
                         g.c_str());
            status = 1;
        }
    }
    return status;
}
} // namespace

int removeInstallation(const char* hostDir, std::FILE* out, std::FILE* err) {
    fs::path dir = hostDir;
    fs::path record;
    if (!find_below(dir, RECORD_NAME, record)) {
        std::fprintf(err, "install: %s holds no record of an installation (%s)\n", hostDir, RECORD_NAME);
        return 1;
    }
    std::string text;
    Record r;
    struct stat st;
    if (::lstat(record.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !readPlainFile(record, text) ||
        !parseRecord(text, r)) {
        std::fprintf(err, "install: %s is not a record that this installer wrote; nothing was removed\n",
                     record.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& rel : r.files) {
        fs::path p;
        if (!find_below(dir, rel, p)) {
            std::fprintf(out, "already gone: %s\n", rel.c_str());
            continue;
        }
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
    // The program groups go through the Program Manager stand-in, as they came; only this
    // installation's items are taken.
    if (!r.groups.empty()) {
        HWND server = ddeConnect("PROGMAN", "PROGMAN");
        if (!server) {
            std::fprintf(err, "install: the program groups could not be removed\n");
            status = 1;
        }
        for (const std::string& g : r.groups)
            if (server && removeGroup(server, g, r.installDir, out, err) != 0) status = 1;
        if (server) ddeExec(server, "[exitprogman(1)]");
    }
    // Directories the installer made, deepest first, when nothing else is left in them.
    std::vector<std::string> dirs = r.dirs;
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& rel : dirs) {
        fs::path p;
        if (find_below(dir, rel, p) && ::rmdir(p.c_str()) == 0) std::fprintf(out, "removed %s\n", p.c_str());
    }
    if (status == 0) {
        ::unlink(record.c_str());
        if (r.made && ::rmdir(dir.c_str()) == 0) std::fprintf(out, "removed %s\n", dir.c_str());
    }
    return status;
}
