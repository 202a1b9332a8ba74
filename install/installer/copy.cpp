// Copying the product's files from the distribution disks: free space, the copy section, disk passes,
// disk prompts, the error dialog's answers and the version-checked installation of each file.
#include "install/installer/installer.h"
#include "resources/install_ids.h"
#include "win/dos.h"
#include "win/lzexpand.h"
#include "win/task.h"
#include "win/ver.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// ---- DOS services ---------------------------------------------------------------------------------------
int dosFindFirst(LPCSTR path, char* found, UINT foundSize) {
    // Hidden files and directories do not match, since their attribute bits are left out of the
    // search mask. The result is 1 for a match and 0 otherwise, the reverse of the DOS call.
    find_t f;
    if (_dos_findfirst(path, _A_NORMAL | _A_RDONLY | _A_SYSTEM, &f) != 0) return 0;
    lstrcpyn(found, f.name, (int)foundSize);
    _dos_findclose(&f);
    return 1;
}

// Returns 0 or the DOS error number, which qpCopy passes on to the error dialog. _mkdir makes one
// level only, so the parent directory must already exist.
int dosMakeDir(LPCSTR path) {
    return _mkdir(path) == 0 ? 0 : _doserrno;
}

// Tests a directory by changing into it and then back to the directory saved beforehand. Drive 0
// means the current drive, and a letter counts from 1, so C:\QP gives 3.
int dosDirExists(LPCSTR path) {
    int drive = 0;
    if (path[0] && path[1] == ':') drive = std::toupper((unsigned char)path[0]) - 'A' + 1;
    char saved[OFS_MAXPATHNAME];
    if (!_getdcwd(drive, saved, sizeof saved)) return 0;
    int ok = _chdir(path) == 0;
    if (ok) _chdir(saved);
    return ok;
}

// Drive 0 is the current one and 1 is A:. A failed query returns 0xFFFFFFFF, which callers have to
// tell from a real size themselves.
DWORD dosFreeSpace(unsigned drive) {
    diskfree_t df;
    if (_dos_getdiskfree(drive, &df) != 0) return 0xFFFFFFFFu;
    return (DWORD)df.avail_clusters * df.sectors_per_cluster * df.bytes_per_sector;
}

// The pass that takes a disk: 1-9, then the letters, then disk 0, then anything else.
int passOf(char disk) {
    // Disk 1 gives pass 0 and disk 9 pass 8; a gives 9 and z gives 34, in either case.
    if (disk >= '1' && disk <= '9') return disk - '1';
    char l = (char)std::tolower((unsigned char)disk);
    if (l >= 'a' && l <= 'z') return 9 + (l - 'a');
    if (disk == '0') return 35;
    return 36;
}
// One more than the highest result of passOf, 36, so that qpCopy reaches each possible disk
// character. A new kind of disk needs both changed together.
constexpr int PASSES = 37;

// An entry's disk: its prefix, else disk 1.
char diskOf(LPCSTR entry) {
    return entry[0] && entry[1] == ':' ? entry[0] : '1';
}

} // namespace

// ---- Paths of disks -------------------------------------------------------------------------------------
namespace {
// Whether path holds the components of part as whole components, anywhere, without regard to case or
// to the kind of separator: A:\DISK1\SETUP holds DISK1 and DISK1\, A:\DISK10 and A:\MYDISK1 do not.
// An empty part is held by every path.
bool holdsComponents(const std::string& path, const std::string& part) {
    auto norm = [](std::string s) {
        for (auto& c : s)
            c = c == '/' ? '\\' : (char)std::toupper((unsigned char)c);
        while (!s.empty() && s.back() == '\\')
            s.pop_back();
        return s;
    };
    std::string p = norm(path), q = norm(part);
    if (q.empty()) return true;
    auto boundary = [&](std::size_t i) { return p[i] == '\\' || p[i] == ':'; };
    // The search goes on one character after a failed match. In A:\MYDISK1\DISK1 the first hit
    // lies inside MYDISK1 and fails the left boundary, and the second one is accepted.
    for (std::size_t at = p.find(q); at != std::string::npos; at = p.find(q, at + 1)) {
        std::size_t end = at + q.size();
        // The tests for the start and end of the path come first, so boundary is not asked about a
        // character outside it.
        if ((at == 0 || boundary(at - 1)) && (end == p.size() || boundary(end))) return true;
    }
    return false;
}
} // namespace

// Finds the script line whose field 0 is exactly this one character, ignoring case; a field of 10
// does not match disk 1. Returns null if there is no such line, which diskDefined takes to mean an
// ordinary path prefix.
LPCSTR diskLine(char disk) {
    char section[SCRIPT_BUF];
    LoadString(g_instance, 329, section, sizeof section);
    for (LPCSTR line = scriptFindSection(nullptr, section); line; line = scriptNextLine(line)) {
        char k[SCRIPT_BUF];
        if (scriptGetField(line, 0, k, sizeof k) && k[0] && !k[1] &&
            std::tolower((unsigned char)k[0]) == std::tolower((unsigned char)disk))
            return line;
    }
    return nullptr;
}

// Returns 1 with the disk's directory in out, or 0 if the disk is undefined or its path does not
// fit. Disk 0 is the install directory and needs no script line.
int diskDirectory(char disk, LPSTR out, UINT outSize) {
    out[0] = 0;
    if (disk == '0') {
        if (std::strlen(g_installDir) + 1 > outSize) return 0;
        lstrcpyn(out, g_installDir, (int)outSize);
        return 1;
    }
    char dir[SCRIPT_BUF] = "";
    LPCSTR line = diskLine(disk);
    if (!line) return 0;
    scriptGetField(line, 1, dir, sizeof dir);
    // A directory that does not begin with a dot is taken as a full path and ignores the source
    // directory.
    if (dir[0] && dir[0] != '.') {
        if (std::strlen(dir) + 1 > outSize) return 0;
        lstrcpyn(out, dir, (int)outSize);
        return 1;
    }
    LPCSTR rel = dir;
    while (rel[0] == '.' && (rel[1] == '\\' || rel[1] == '/'))
        rel += 2;
    // Relative disks hang on g_sourceDir, which the disk prompt changes. A directory typed there
    // therefore also moves the later files of such disks.
    if (std::strlen(g_sourceDir) + 1 > outSize) return 0;
    lstrcpyn(out, g_sourceDir, (int)outSize);
    // A source directory that already holds the relative part (A:\DISK1 for .\DISK1) is that disk.
    if (holdsComponents(g_sourceDir, rel)) return 1;
    if (!pathJoin(out, rel, outSize)) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

namespace {
// A disk the script defines (or disk 0, the install directory).
bool diskDefined(char disk) {
    return disk == '0' || diskLine(disk) != nullptr;
}
} // namespace

// The return value is 1 in each case, so callers must test for an empty out to see a failure. A
// prefix counts as a disk only if the script defines it: with no disk C, C:\QP passes through
// unchanged.
int expandDiskPath(LPCSTR text, LPSTR out, UINT outSize) {
    out[0] = 0;
    if (text[0] && text[1] == ':' && diskDefined(text[0])) {
        // A disk whose path would not fit is refused (empty result), never cut into another path.
        if (!diskDirectory(text[0], out, outSize)) {
            out[0] = 0;
            return 1;
        }
        // A bare prefix such as 2: stands for the disk's directory itself and needs no join.
        if (text[2] && !pathJoin(out, text + 2, outSize)) out[0] = 0;
        return 1;
    }
    if (std::strlen(text) + 1 > outSize) return 1;
    lstrcpyn(out, text, (int)outSize);
    return 1;
}

// ---- Where an entry's file is looked for ---------------------------------------------------------------
namespace {
// The directory the user confirmed in the disk prompt, per disk: that disk's files are looked for
// there first, as typed, before the disk's own path is built from it.
std::string g_typed[256];

void rememberTyped(char disk, LPCSTR dir) {
    g_typed[(unsigned char)disk] = dir;
}

// The source path of an entry: the typed directory of its disk when the file is there, else the
// entry's disk path (the entry itself when it has no disk prefix). Empty when it would not fit.
void entrySource(LPCSTR entry, char disk, LPSTR src, UINT size) {
    const std::string& typed = g_typed[(unsigned char)disk];
    if (!typed.empty()) {
        char found[KV_MAX_FOUND_NAME + 1];
        lstrcpyn(src, typed.c_str(), (int)size);
        if (typed.size() < size && pathJoin(src, pathFileName(entry), size) && dosFindFirst(src, found, sizeof found))
            return;
    }
    expandDiskPath(entry, src, size);
}
} // namespace

void copyReset(void) {
    for (std::string& t : g_typed)
        t.clear();
}

// ---- Free space -----------------------------------------------------------------------------------------
int checkFreeSpace(void) {
    char text[SCRIPT_BUF], key[SCRIPT_BUF];
    LoadString(g_instance, 434, key, sizeof key);
    // Only the leading digits count: 1200000 bytes gives 1200000, and text without a leading digit
    // gives 0.
    scriptLookupDotted(key, text, sizeof text);
    DWORD need = 0;
    for (LPCSTR p = text; *p >= '0' && *p <= '9'; p++)
        need = need * 10 + (DWORD)(*p - '0');
    // Subtracting 0x40 turns the capital drive letter into the DOS drive number, C (0x43) into 3.
    DWORD have = dosFreeSpace((unsigned)((unsigned char)g_installDir[0] - 0x40) & 0xFF);
    // The high words are compared as signed numbers. The 0xFFFFFFFF of a failed query thus has a
    // high word of -1 and loses against a need whose high word is 0 or more, so the check fails.
    SHORT haveHigh = (SHORT)HIWORD(have), needHigh = (SHORT)HIWORD(need);
    if (haveHigh != needHigh) return haveHigh > needHigh;
    return LOWORD(have) >= LOWORD(need);
}

// ---- One file -------------------------------------------------------------------------------------------
int copyOneFile(LPCSTR source, LPCSTR destDir) {
    char found[KV_MAX_FOUND_NAME + 1];
    if (!source[0] || !dosFindFirst(source, found, sizeof found)) return COPY_NOT_FOUND;
    char expanded[OFS_MAXPATHNAME];
    if (GetExpandedName(source, expanded, sizeof expanded) != TRUE) return COPY_NOT_FOUND;
    char srcDir[OFS_MAXPATHNAME];
    lstrcpyn(srcDir, source, sizeof srcDir);
    pathCutToDir(srcDir);
    char tmp[PATH_MAX_SHORT] = "";
    UINT tmpLen = sizeof tmp;
    DWORD r = VerInstallFile(VIFF_FORCEINSTALL, found, pathFileName(expanded), srcDir, destDir, "", tmp, &tmpLen);
    if (r != 0) return COPY_INSTALL_FAILED;
    char dest[OFS_MAXPATHNAME];
    lstrcpyn(dest, destDir, sizeof dest);
    if (pathJoin(dest, pathFileName(expanded), sizeof dest)) recordFile(dest);
    // A file the record cannot name could not be removed again: the copy stops here.
    if (recordFailed()) return COPY_RECORD_FAILED;
    return COPY_OK;
}

// ---- The copy engine ------------------------------------------------------------------------------------
int qpCopy(LPCSTR source, LPCSTR dest, COPYEVENTPROC events) {
    if (!source || !dest || !source[0] || !dest[0]) return 0;
    char destDir[DEST_DIR_MAX + 1];
    expandDiskPath(dest, destDir, sizeof destDir);

    LPCSTR first = nullptr;
    int nFiles = 1;
    if (source[0] == '#') {
        first = scriptFindSection(nullptr, source + 1);
        if (!first) {
            events(EV_END, 0, nullptr);
            return 0;
        }
        nFiles = scriptCountLines(first);
    }

    if (!destDir[0] || !dosDirExists(destDir)) {
        int err = destDir[0] ? dosMakeDir(destDir) : DOSERR_PATH_NOT_FOUND;
        if (!err) recordDir(destDir);
        if (!err && recordFailed()) {
            events(EV_END, COPY_RECORD_FAILED, nullptr);
            return COPY_RECORD_FAILED;
        }
        if (err) {
            char text[DEST_DIR_MAX + 1];
            lstrcpyn(text, destDir[0] ? destDir : dest, sizeof text);
            events(EV_ERROR, err, text);
            events(EV_END, err, nullptr);
            return err;
        }
    }

    events(EV_BEGIN, 0, nullptr);
    int result = 0;
    for (int pass = 0; pass < PASSES && nFiles > 0 && result == 0; pass++) {
        int number = 0;
        for (LPCSTR line = first ? first : source; line && result == 0;
             line = first ? scriptNextLine(line) : nullptr, number++) {
            char entry[SCRIPT_BUF];
            if (first) {
                if (!scriptGetField(line, 1, entry, sizeof entry)) entry[0] = 0;
            } else {
                lstrcpyn(entry, source, sizeof entry);
            }
            char disk = diskOf(entry);
            if (passOf(disk) != pass) continue;
            nFiles--;
            // The event routine sees the whole entry (its field 2 is the text shown while copying).
            char lineText[SCRIPT_BUF];
            lstrcpyn(lineText, line, sizeof lineText);
            if (!events(EV_FILTER, number, lineText)) continue;
            if (!events(EV_FILE, 0, lineText)) {
                result = COPY_QUIT_BEFORE;
                break;
            }
            // An entry without a disk prefix is a file of disk 1 (its pass and its prompt) at the path
            // as written.
            char src[PATH_MAX_SHORT + 1];
            entrySource(entry, disk, src, sizeof src);
            for (;;) {
                // A path too long to be built is a file that is not there: the prompt lets the user
                // name a shorter way to it.
                int r = src[0] ? copyOneFile(src, destDir) : COPY_NOT_FOUND;
                if (r == 0) break;
                if (r == COPY_RECORD_FAILED) {
                    result = r; // reported by the main sequence, which names the record
                    break;
                }
                if (r == COPY_NOT_FOUND || r == COPY_PATH_NOT_FOUND) {
                    char name[PATH_MAX_SHORT + 1];
                    lstrcpyn(name, pathFileName(src[0] ? src : entry), sizeof name);
                    char dir[PATH_MAX_SHORT + 1];
                    if (src[0]) {
                        lstrcpyn(dir, src, sizeof dir);
                        pathCutToDir(dir);
                    } else if (!diskDirectory(disk, dir, sizeof dir)) {
                        dir[0] = 0;
                    }
                    // A bare name was looked for in the current directory: the prompt names it.
                    if (!dir[0] && src[0] && !_getcwd(dir, sizeof dir)) dir[0] = 0;
                    int a = events(EV_DISK, (unsigned char)disk, dir);
                    if (a == 2) {
                        rememberTyped(disk, dir);
                        lstrcpyn(src, dir, sizeof src);
                        if (!pathJoin(src, name, sizeof src)) src[0] = 0;
                        continue;
                    }
                    if (a == 0) {
                        result = r;
                        break;
                    }
                    if (!src[0]) r = COPY_PATH_NOT_FOUND;
                }
                // The error dialog names the path the entry stands for, never a cut one.
                expandDiskPath(entry, src, sizeof src);
                char shown[SCRIPT_BUF + DEST_DIR_MAX + 4];
                if (src[0])
                    lstrcpyn(shown, src, sizeof shown);
                else
                    std::snprintf(shown, sizeof shown, "%s", entry);
                int a = events(EV_ERROR, src[0] ? r : COPY_PATH_NOT_FOUND, shown);
                if (a == 0) {
                    result = src[0] ? r : COPY_PATH_NOT_FOUND;
                    break;
                }
                if (a == 2) continue;
                break; // Ignore
            }
            if (result) break;
            if (!events(EV_FILE, 100, lineText)) {
                result = COPY_QUIT_AFTER;
                break;
            }
        }
    }
    events(EV_END, result, nullptr);
    return result;
}

int copySection(LPCSTR name) {
    LPCSTR first = scriptFindSection(nullptr, name);
    if (!first) return 0;
    progressText(ID_TEXT_1, "%s", loadText(319, nullptr));
    int total = 0;
    for (LPCSTR l = first; l; l = scriptNextLine(l)) {
        char src[SCRIPT_BUF];
        if (!scriptGetField(l, 1, src, sizeof src)) continue;
        total += src[0] == '#' ? scriptCountLines(scriptFindSection(nullptr, src + 1)) : 1;
    }
    progressRange((WORD)total);
    VerInstallPieceHook(progressPiece);
    int ok = 1;
    for (LPCSTR l = first; l && ok; l = scriptNextLine(l)) {
        char src[SCRIPT_BUF], dst[SCRIPT_BUF];
        if (!scriptGetField(l, 1, src, sizeof src)) src[0] = 0;
        if (!scriptGetField(l, 2, dst, sizeof dst)) dst[0] = 0;
        if (qpCopy(src, dst, copyEvent) != 0) ok = 0;
    }
    VerInstallPieceHook(nullptr);
    return ok;
}

int copyEvent(int code, int value, LPSTR text) {
    switch (code) {
    case EV_ERROR: {
        int a = reportCopyError(value, text);
        progressPaint();
        return a;
    }
    case EV_FILE: {
        if (value == 0) {
            char shown[SCRIPT_BUF];
            if (scriptGetField(text, 2, shown, sizeof shown) && shown[0])
                progressText(ID_TEXT_2, loadText(317, nullptr), shown);
        } else {
            progressStep(1);
        }
        int go = pumpMessages();
        // Shown before the file is read, which may take long.
        if (go && value == 0) progressPaint();
        return go;
    }
    case EV_DISK: {
        int a = askForDisk((char)value, text);
        progressPaint(); // the prompt's place on the screen, before the copy goes on
        return a;
    }
    case EV_FILTER: {
        char entry[SCRIPT_BUF];
        if (!scriptGetField(text, 1, entry, sizeof entry)) return 1;
        return pathFileName(entry)[0] == '*' ? 0 : 1;
    }
    case EV_BEGIN:
        SetErrorMode(SEM_FAILCRITICALERRORS);
        return 1;
    case EV_END:
        SetErrorMode(0);
        return 1;
    }
    return 0;
}

int reportCopyError(int code, LPCSTR path) {
    char text[512], msg[256];
    // Code 5 looks for string 20005. Code 0 is kept out because string 20000 is the format for
    // codes without a message, and codes above 32 share string 20032.
    if (LoadString(g_instance, 20000 + code, msg, sizeof msg) > 0 && code != 0) {
        lstrcpyn(text, msg, sizeof text);
    } else if (code > 32) {
        LoadString(g_instance, 20032, text, sizeof text);
    } else {
        LoadString(g_instance, 20000, msg, sizeof msg);
        std::snprintf(text, sizeof text, msg, code);
    }
    lstrcat(text, "\n");
    // A write fault with less than 50000 bytes free on the current drive gets an extra hint. A
    // failed query returns the largest number and so adds none.
    if (code == DOSERR_WRITE_FAULT && dosFreeSpace(0) < 50000) {
        LoadString(g_instance, 359, msg, sizeof msg);
        if (std::strlen(text) + std::strlen(msg) + 1 < sizeof text) lstrcat(text, msg);
    }
    if (path && std::strlen(text) + std::strlen(path) + 1 < sizeof text) {
        char shown[512];
        OemToAnsi(path, shown); // the path is OEM, the dialog shows ANSI
        lstrcat(text, shown);
    }
    // The dialog procedure takes no argument from here, so the text travels in g_errorText and
    // must be set before the dialog runs. The answer is 0 for Abort, 1 for Ignore and 2 for Retry.
    lstrcpyn(g_errorText, text, sizeof g_errorText);
    return runDialog(DLG_COPY_ERROR, GetActiveWindow(), QPERRORDLG);
}
