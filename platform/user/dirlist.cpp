// Directory lists: LB_DIR, DlgDirList and DlgDirSelect on the DOS layer's drives.
#include "user/user_internal.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cstring>

namespace kv::user {

namespace {
// Lists files, subdirectories and drives in a list box, and turns a picked entry back into a path.
// DlgDirList splits the caller's path, makes its directory current and then sends LB_DIR with the
// bare mask, so the order of those steps matters. The "[name]" and "[-c-]" spellings that
// dir_list_fill writes are the ones DlgDirSelect takes apart, so both must change together. Names
// from DOS are converted from OEM to ANSI before they reach a window.
std::string to_ansi(const char* oem) {
    std::string out(std::strlen(oem) + 1, '\0');
    OemToAnsi(oem, out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}
} // namespace

// Adds the entries for mask (a DOS path with wildcards) to a list box; returns the last index added.
int dir_list_fill(HWND list, UINT attrs, const char* mask) {
    if (!mask || !*mask) mask = "*.*";
    LRESULT last = LB_ERR;
    auto add = [&](const std::string& s) {
        LRESULT r = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        if (r >= 0) last = r;
    };
    bool exclusive = (attrs & DDL_EXCLUSIVE) != 0;
    // DDL_EXCLUSIVE drops ordinary files, so with DDL_DRIVES alone the file pass is skipped;
    // DDL_DRIVES without it still lists the plain files first.
    if (!exclusive || (attrs & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE))) {
        unsigned a = attrs & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM);
        find_t f;
        if (_dos_findfirst(mask, a, &f) == 0) {
            do {
                if (f.attrib & _A_SUBDIR) continue;
                unsigned fa = static_cast<unsigned char>(f.attrib);
                // The archive bit does not count here: a file carrying only that bit is still
                // plain.
                bool plain = (fa & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM)) == 0;
                // One shared bit is enough: with DDL_HIDDEN a file that is hidden and read-only is
                // listed, one that is only read-only is not.
                if (exclusive) {
                    // Only files carrying one of the asked attributes.
                    if (!(fa & attrs & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH))) continue;
                } else if (!plain && !(fa & attrs & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM))) {
                    continue;
                }
                add(to_ansi(f.name));
            } while (_dos_findnext(&f) == 0);
        }
    }
    if (attrs & DDL_DIRECTORY) {
        // Subdirectories are listed whatever the file mask: the directory part of mask with "*.*".
        std::string dir(mask);
        // "C:\DOC\*.TXT" becomes "C:\DOC\*.*", "C:*.TXT" becomes "C:*.*", and a bare mask becomes
        // "*.*".
        size_t cut = dir.find_last_of("\\:");
        dir = (cut == std::string::npos ? std::string() : dir.substr(0, cut + 1)) + "*.*";
        find_t f;
        if (_dos_findfirst(dir.c_str(), _A_SUBDIR | (attrs & (_A_HIDDEN | _A_SYSTEM)), &f) == 0) {
            do {
                // A search with _A_SUBDIR returns ordinary files as well, so they are filtered
                // out. ".." stays, as the way up.
                if (!(f.attrib & _A_SUBDIR) || std::strcmp(f.name, ".") == 0) continue;
                add("[" + to_ansi(f.name) + "]");
            } while (_dos_findnext(&f) == 0);
        }
    }
    if (attrs & DDL_DRIVES) {
        for (int d = 0; d < 26; ++d) {
            UINT t = GetDriveType(d);
            if (t == DRIVE_REMOVABLE || t == DRIVE_FIXED || t == DRIVE_REMOTE) {
                std::string s = "[-";
                s += static_cast<char>('a' + d);
                s += "-]";
                add(s);
            }
        }
    }
    return static_cast<int>(last);
}

} // namespace kv::user

using namespace kv::user;

int DlgDirList(HWND dlg, LPSTR pathSpec, int listId, int staticId, UINT attrs) {
    std::string request = pathSpec && *pathSpec ? pathSpec : "*.*";
    std::string dir, mask;
    size_t cut = request.find_last_of("\\:");
    bool wild = request.find_first_of("*?") != std::string::npos;
    if (!wild) {
        // A directory (or drive) alone lists its "*.*".
        unsigned a = 0;
        bool isdir = request.size() == 2 && request[1] == ':';
        if (!isdir && _dos_getfileattr(request.c_str(), &a) == 0 && (a & _A_SUBDIR)) isdir = true;
        if (isdir) {
            dir = request;
            mask = "*.*";
        } else if (cut == std::string::npos) {
            mask = request;
        } else {
            dir = request.substr(0, cut + 1);
            mask = request.substr(cut + 1);
        }
    } else if (cut == std::string::npos) {
        mask = request;
    } else {
        dir = request.substr(0, cut + 1);
        mask = request.substr(cut + 1);
    }
    if (mask.find_first_of("\\:") != std::string::npos) return FALSE;
    if (!dir.empty()) {
        // A change that fails changes nothing: the drive that was current stays current.
        const int noted = _getdrive();
        std::string d = dir;
        if (d.size() >= 2 && d[1] == ':') {
            int drive = (d[0] | 0x20) - 'a' + 1;
            if (drive < 1 || drive > 26 || GetDriveType(drive - 1) < 2) return FALSE;
            unsigned n;
            _dos_setdrive(static_cast<unsigned>(drive), &n);
            if (_getdrive() != drive) {
                _dos_setdrive(static_cast<unsigned>(noted), &n);
                return FALSE;
            }
            d = d.substr(2);
        }
        if (d.size() > 1 && d.back() == '\\') d.pop_back();
        if (!d.empty() && _chdir(d.c_str()) != 0) {
            unsigned n;
            _dos_setdrive(static_cast<unsigned>(noted), &n);
            return FALSE;
        }
    }
    if (pathSpec) {
        std::strcpy(pathSpec, mask.c_str());
    }
    if (listId) {
        HWND list = GetDlgItem(dlg, listId);
        if (list) {
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            SendMessage(list, LB_DIR, attrs & ~static_cast<UINT>(DDL_POSTMSGS),
                        reinterpret_cast<LPARAM>(mask.c_str()));
        }
    }
    if (staticId) {
        char cwd[300];
        if (_getcwd(cwd, sizeof cwd)) {
            std::string a(std::strlen(cwd) + 1, '\0');
            OemToAnsi(cwd, a.data());
            SetDlgItemText(dlg, staticId, a.c_str());
        }
    }
    return TRUE;
}

// Returns TRUE for a directory or drive and FALSE for a file; with no usable item it also returns
// FALSE, but out is empty.
BOOL DlgDirSelect(HWND dlg, LPSTR out, int listId) {
    if (out) out[0] = 0;
    HWND list = GetDlgItem(dlg, listId);
    if (!list || !out) return FALSE;
    LRESULT i = SendMessage(list, LB_GETCURSEL, 0, 0);
    // Without a current selection the item at the caret is taken.
    if (i < 0) i = SendMessage(list, LB_GETCARETINDEX, 0, 0);
    LRESULT len = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len < 0) return FALSE;
    std::string t(static_cast<size_t>(len) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(len));
    std::string r;
    BOOL isdir = FALSE;
    // Drives are tested first because "[-c-]" also fits the directory form below. It gives "c:",
    // while "[DOC]" gives "DOC\", ready for a mask to be appended.
    if (t.size() == 5 && t[0] == '[' && t[1] == '-' && t[3] == '-' && t[4] == ']') {
        r = std::string(1, t[2]) + ":";
        isdir = TRUE;
    } else if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        r = t.substr(1, t.size() - 2) + "\\";
        isdir = TRUE;
    } else {
        r = t;
    }
    std::strcpy(out, r.c_str());
    return isdir;
}
