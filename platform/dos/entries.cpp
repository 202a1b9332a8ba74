// What DOS names stand for on the host without following links, what the directory search leaves
// out, and whether a file system overwrites in place.
#include "dos/paths.h"
#include "dos/state.h"
#include "win/dos.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace kv::dos {

namespace {

// Tells what a DOS path names on the host, using lstat so that a link shows as itself, and deletes
// links without touching what they lead to. It also gathers the directory entries that the DOS
// search leaves out, each with a reason, and judges by file system type whether rewriting a file
// goes over its old blocks.
EntryKind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return ENTRY_FILE;
    if (S_ISDIR(st.st_mode)) return ENTRY_DIRECTORY;
    if (S_ISLNK(st.st_mode)) return ENTRY_LINK;
    return ENTRY_SPECIAL;
}

std::string dos_child(const std::string& dir, const std::string& oem) {
    return !dir.empty() && dir.back() == '\\' ? dir + oem : dir + "\\" + oem;
}

} // namespace

EntryInfo entry_info(const char* dos_path) {
    EntryInfo info;
    Resolved r;
    if (resolve(dos_path, r) != 0) return info;
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0) return info;
    info.kind = kind_of(st);
    info.names = static_cast<unsigned long>(st.st_nlink);
    if (info.kind == ENTRY_LINK) {
        struct stat to;
        // A target that stat cannot reach, for whatever reason, counts as missing. The name count
        // is zeroed for links, because st_nlink here belongs to the link and not to its target.
        info.target = ::stat(r.host.c_str(), &to) == 0 ? kind_of(to) : ENTRY_MISSING;
        info.names = 0;
    }
    return info;
}

int remove_link(const char* dos_path) {
    Resolved r;
    if (int e = resolve(dos_path, r)) return e;
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0) return fail(DOSERR_FILE_NOT_FOUND);
    // Anything but a link is refused, so this cannot delete a real file or directory.
    if (!S_ISLNK(st.st_mode)) return fail(DOSERR_ACCESS_DENIED);
    DirChange change(r.host);
    if (::unlink(r.host.c_str()) != 0) return fail(dos_error_from_errno(errno));
    change.removed();
    return 0;
}

bool unlisted_entries(const char* dos_dir, std::vector<UnlistedEntry>& out) {
    Resolved r;
    if (resolve(dos_dir, r) != 0 || !r.exists || !r.is_dir) return false;
    // Listing needs read permission, but lstat on the entries needs search permission too; without
    // it each entry would look unreadable.
    if (::access(r.host.c_str(), R_OK | X_OK) != 0) return false;
    DIR* d = ::opendir(r.host.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string oem;
        bool named = host_name_to_oem(name, oem);
        // For the root, joining with another slash would give //name.
        std::string full = r.host == "/" ? "/" + name : r.host + "/" + name;
        // The DOS path stays empty when the host name has no OEM spelling.
        UnlistedEntry u{name, named ? dos_child(r.dos, oem) : std::string(), UNLISTED_NO_DOS_NAME};
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) {
            u.reason = UNLISTED_UNREADABLE;
        } else if (!named) {
            u.reason = UNLISTED_NO_DOS_NAME;
        } else if (S_ISLNK(st.st_mode)) {
            struct stat to;
            if (::stat(full.c_str(), &to) == 0) {
                if (S_ISREG(to.st_mode) || S_ISDIR(to.st_mode)) continue; // listed as what it leads to
                u.reason = UNLISTED_SPECIAL;
            } else {
                // ENOENT and ELOOP mean that the link leads nowhere or in a circle. Other errors,
                // such as a directory that may not be searched, do not show whether the target
                // exists.
                u.reason = errno == ENOENT || errno == ELOOP ? UNLISTED_DANGLING_LINK : UNLISTED_UNREADABLE;
            }
        } else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
            continue;
        } else {
            u.reason = UNLISTED_SPECIAL;
        }
        out.push_back(std::move(u));
    }
    ::closedir(d);
    return true;
}

bool overwrites_in_place(const char* dos_path, std::string& fs_name) {
    Resolved r;
    if (resolve(dos_path, r) != 0) return true;
    // statfs needs something that exists, so for a new file /d/x its directory /d/ is asked.
    std::string at = r.exists ? r.host : r.host.substr(0, r.host.rfind('/') + 1);
    struct statfs sf;
    if (::statfs(at.empty() ? "/" : at.c_str(), &sf) != 0) return true;
    // These file systems can put rewritten data in new blocks. A type not listed, or a path that
    // cannot be examined, answers true and leaves fs_name unchanged.
    static const struct {
        unsigned long magic;
        const char* name;
    } kNotInPlace[] = {
        {0x9123683Eul, "btrfs"},   {0x2FC12FC1ul, "zfs"},      {0x794C7630ul, "overlay"},
        {0x61756673ul, "aufs"},    {0xF2F52010ul, "f2fs"},     {0x3434ul, "nilfs2"},
        {0xCA451A4Eul, "bcachefs"}, {0x72B6ul, "jffs2"},       {0x24051905ul, "ubifs"},
    };
    unsigned long magic = static_cast<unsigned long>(sf.f_type) & 0xFFFFFFFFul;
    for (const auto& k : kNotInPlace)
        if (k.magic == magic) {
            fs_name = k.name;
            return false;
        }
    return true;
}

} // namespace kv::dos
