// Host services beyond DOS for files that must appear whole or not at all: files that take their name
// only when they are finished, outputs kept below their directory, the update lock of an archive.
//
// A pending file is unnamed while it is written (O_TMPFILE) where the file system allows it, so that a
// killed run leaves nothing behind; elsewhere it has a name that says what it is,
// "~KV3-<label>-XXXXXX.TMP", owner-only, in the directory it is finished in. A file that replaces
// another takes such a name for a moment while it is finished (one link, then one rename). A run holds
// a lock on its pending files; the first pending file a job makes in a directory removes the
// "~KV3-...TMP" files there that are this user's and that no run holds: what killed runs left.
// Results are 0 or a DOS error code (win/dos.h).
#pragma once
#include "win/types.h"

#include <string>

struct KvPending {
    HFILE file = HFILE_ERROR; // open for reading and writing
    int dir = -1;             // host descriptor of the directory it lives in
    std::string host_dir;     // that directory's host path
    std::string temp_name;    // its host name in dir while unfinished; empty while unnamed
    std::string shown;        // DOS path for messages: the temporary name, or the directory
};

// Whether pending files may be unnamed (default true); false takes the named form everywhere, as on a
// file system without O_TMPFILE (tests of that form use it).
void kv_pending_allow_unnamed(bool allow);

// Whether directories below a base are opened with openat2 (default true, where the kernel has it);
// false takes the older way of one O_NOFOLLOW step at a time (tests of that way use it).
void kv_pending_use_openat2(bool use);

// A pending file in memory, never on a disk (a small work file): it cannot be finished, only
// discarded.
unsigned kv_pending_create_in_memory(KvPending* p);
// A pending file in the DOS directory dos_dir.
unsigned kv_pending_create(const char* dos_dir, const char* label, KvPending* p);
// A pending file on a drive's place for temporary files (1 = A).
unsigned kv_pending_create_on_drive(int drive, const char* label, KvPending* p);
// A pending file for leaf (OEM) in the directory rel_dir (OEM, '\'-separated, relative; "" for the
// base itself) below the DOS directory dos_base. The directories below the base are opened one by one
// without following links and never leave the base (openat2 RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS,
// else O_NOFOLLOW for each step); make_dirs makes the missing ones. 5 when a directory on the way is a
// link or no directory, or when leaf is there and is no plain writable file (a link, say); 3 when a
// directory is missing and make_dirs is 0.
unsigned kv_pending_create_below(const char* dos_base, const char* rel_dir, const char* leaf, int make_dirs,
                                 const char* label, KvPending* p);
// Finishes a pending file as leaf (OEM) in its directory: permissions those of the file it replaces
// (else a new file's, after the umask), then one link or rename to that name. Data that replaces a file
// is flushed first, so a crash leaves the old or the new contents. Flags: KV_FINISH_NO_REPLACE, 80 when
// leaf exists (nothing is replaced); KV_FINISH_FLUSH, data and directory flushed even for a new name
// (the file must survive a crash once this returns). The handle is closed either way; on a failure the
// pending file is removed.
enum { KV_FINISH_NO_REPLACE = 1, KV_FINISH_FLUSH = 2 };
unsigned kv_pending_finish(KvPending* p, const char* leaf, int flags);
// Closes the directories kv_pending_create_below keeps open for the members that follow in the same
// directory; the end of every job that extracts calls it.
void kv_pending_forget_dirs();
// Closes and removes a pending file that is not to be finished.
void kv_pending_discard(KvPending* p);
// True when the pending file lives in the directory of the DOS path (so finishing it there is one
// rename).
bool kv_pending_beside(const KvPending* p, const char* dos_path);

// ---- Entries below a root, reached by handles -------------------------------------------------------
// A job holds its root directory open and reaches every entry below it from that handle, one directory
// at a time (openat2 RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, else O_NOFOLLOW | O_DIRECTORY per step):
// a directory that another process swaps for a link while the job runs is refused, never followed, and
// no host path is resolved again between looking at an entry and acting on it.
struct KvDir {
    int fd = -1;       // host descriptor of the directory
    std::string host;  // its host path (for look-ups of a name's spelling and for messages)
    std::string dos;   // its DOS path
};
// Opens the DOS directory dos_dir. 0 or a DOS error code.
unsigned kv_dir_open(const char* dos_dir, KvDir* d);
// Opens the directory that holds rel (OEM, '\'-separated, relative to root) beneath root; *leaf points
// at rel's last component. 5 when a directory on the way is a link or no directory, 3 when one is
// missing.
unsigned kv_dir_open_below(const KvDir* root, const char* rel, KvDir* d, const char** leaf);
void kv_dir_close(KvDir* d);

// What leaf (OEM) names in d, the last component not followed. kind: a kv::dos::EntryKind.
struct KvEntryInfo {
    int kind = 0;
    long long size = 0;
    unsigned long names = 0; // hard links of a file
    bool read_only = false;  // the owner-write bit is missing
};
unsigned kv_entry_at(const KvDir* d, const char* leaf, KvEntryInfo* info);
// Opens leaf in d as _lopen does (OF_READ, OF_READWRITE). A link as leaf is followed only with
// KV_AT_FOLLOW; KV_AT_MAKE_WRITABLE first gives a read-only file its owner-write bit (on the file
// opened, not on what the name may name by then). Only plain files are opened.
enum { KV_AT_FOLLOW = 1, KV_AT_MAKE_WRITABLE = 2 };
HFILE kv_open_at(const KvDir* d, const char* leaf, int mode, int flags);
// A descriptor the program already holds (standard output, say) as a file handle; _lclose closes it.
HFILE kv_adopt_descriptor(int fd);
// Renames from to to within d, never replacing: 80 when to is taken.
unsigned kv_rename_at(const KvDir* d, const char* from, const char* to);
// Removes leaf from d: a file only while it is still the file open as same (HFILE_ERROR: any plain file
// or link), never a directory.
unsigned kv_unlink_at(const KvDir* d, const char* leaf, HFILE same);
// Removes the empty directory leaf of d.
unsigned kv_rmdir_at(const KvDir* d, const char* leaf);
// For tests: called before each step of kv_dir_open_below with the host path of the directory about
// to be entered, so that a test can swap it for a link at that very moment. nullptr: none.
void kv_set_step_hook(void (*hook)(const char* host_path));

// Whether the DOS directory takes new files. Without a test file (test_name nullptr; a fixed drive,
// where the system tells): the directory is writable and searchable for this process and its file
// system is not mounted read-only; nothing is made. With one (removable and remote drives, where only
// a made file tells): an unnamed file where the file system allows it, else the file test_name (or
// test_name.N when that name is taken, which is never touched), removed again on every way out; a test
// file that cannot be removed makes the answer 0. 1 or 0.
int kv_dir_takes_files(const char* dos_dir, const char* test_name);

// Free bytes on the host file system that holds the DOS directory (or the directory of the DOS file);
// -1 when it cannot be found.
long long kv_free_bytes(const char* dos_path);

// The update lock of an archive: an advisory lock on the open handle, held until it is closed. 0, or 32
// (sharing violation) when another run holds it.
unsigned kv_lock_handle(HFILE h);
// True when the open handle is the file the DOS path names now (not one renamed away meanwhile).
bool kv_handle_is(HFILE h, const char* dos_path);
