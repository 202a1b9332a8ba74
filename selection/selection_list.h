// The selection list: the program-wide list of files (or archive members) the next job works on, its
// total, flag, starting directory and current mask, and the window-free logic around it: selection
// lines, the directory look-up of one file, the mask matcher and the collection of a directory tree.
#pragma once
#include "selection/list_access.h"
#include "win/types.h"

#define SELECTION_PATH_MAX 255

struct SelectionEntry {
    char path[SELECTION_PATH_MAX + 1]; // full DOS path (OEM), or a member name as the archive stores it
    long long size;                    // the whole size: a file can pass 2 GiB (the job then refuses it)
    SelectionEntry* next;
    SelectionEntry* prev;
};

struct SelectionState {
    SelectionEntry* first; // nullptr: no list, or a list that every line was skipped for
    HGLOBAL block;         // the entries' memory; nullptr when no list exists
    long long total;       // selection total in bytes, counted in 64 bits
    BOOL flag;             // the main panel works on the selection list
    char start_dir[81];    // starting directory, always ending in '\' once set
    char mask[13];         // current mask
};

extern SelectionState g_selection;

// Build modes of build_selection_list.
enum { SEL_LOOKUP = 0, SEL_FROM_LINE = 1 };

// A chain of n blank entries (n >= 1) as the selection list; on failure message 201 " !" and no list.
// Returns the first entry, or nullptr.
SelectionEntry* create_selection_list(int n);
void free_selection_list(void);
// Turns the lines of a list control into the selection list. Returns the number of lines counted.
int build_selection_list(const ListAccess* list, int mode);
long long selection_total(void);
// Adds one "%-46s %8ld    \t%s" line per entry; returns the number of entries.
int fill_job_list(const ListAccess* list, BOOL relative);
// Number of entries of the present list (0 when none).
int selection_count(void);
// Puts the entries in the order of `order` (stored names as an archive holds them, first to last): an
// entry takes the place of the first name not yet taken that equals its path; entries no name takes
// follow in their order. An extraction takes its names and sizes in the archive's order.
void order_selection_list(const char* const* order, int count);

// Selection lines.
long long size_from_line(LPCSTR line); // read in 64 bits: a file's size can pass 2 GiB
LPCSTR path_from_line(LPCSTR line); // the text after the first tab ("" when there is none)
// Formats "%-<width>s %8ld    \t%s" with the display name shortened to width; never more than size - 1.
int format_selection_line(LPSTR out, int size, LPCSTR display, int width, long long bytes, LPCSTR path);

// The path without the starting directory's length of leading characters.
LPCSTR relative_name(LPCSTR path);

struct FoundFile {
    BYTE attrib;
    WORD time;
    WORD date;
    long long size; // the whole size, also beyond 2 GiB
};
// Directory look-up of one path (upper case, ANSI -> OEM, attributes 0x37). TRUE when found.
BOOL look_up_file(LPCSTR path, FoundFile* found);

// Byte-wise, case-sensitive match of a name against a mask with *, ?, [classes], ranges, octal escapes
// and negation. It picks files on disk; the engine's match_stored_name picks archive members (plain '*'
// and '?' only).
BOOL match_mask(LPCSTR name, LPCSTR mask);
// A file name (OEM) against a mask as DOS listings showed names: the name's upper-case form is matched,
// so a name kept in its real case on disk matches an upper-case mask. The tree collection and the Select
// Files dialog's Mask command both match this way.
BOOL match_listed_name(LPCSTR name, LPCSTR mask);

// What the tree collection tells about an entry it leaves out (or, for a link to a file, takes).
enum TreeNote {
    TREE_LINK_TO_FILE,  // taken: the data of the file it leads to, under the link's name
    TREE_LINK_TO_DIR,   // not entered: a directory reached through a link lies outside the tree
    TREE_DANGLING_LINK, // a link that leads nowhere
    TREE_SPECIAL,       // a pipe, socket or device
    TREE_NO_DOS_NAME,   // code page 437 cannot hold the name (the name is given in UTF-8)
    TREE_CASE_TWIN,     // differs from the name before it in the same folder only in case
    TREE_UNREADABLE,    // the directory (name empty) or the entry cannot be read
    TREE_PATH_TOO_LONG, // the path would pass the selection's 255 characters
    TREE_HIDDEN,        // a hidden file or directory: the selection leaves those out
};
// Why the tree collection noted an entry, in words for the user (korvan30's message, kv3's terminal).
const char* tree_note_reason(int what);

// The most lines the pending list takes before it counts as full: a match finding more lines than
// this sets the list-full mark.
#define PENDING_LIST_LIMIT 650

// Context of a recursive update of the Select Files dialog's pending list.
struct TreeCollection {
    const ListAccess* pending; // the pending list
    long long bytes;           // bytes added by this update
    BOOL list_full;            // the pending list reached its limit
    // The list box's limit; negative for a list without one (kv3's, bounded only by the archive).
    int line_limit = PENDING_LIST_LIMIT;
    // When set, hears of every entry of the tree that is left out and why: dir is the DOS path of
    // the folder, name the entry's name (OEM, or UTF-8 for TREE_NO_DOS_NAME).
    void (*note)(int what, LPCSTR dir, LPCSTR name, void* context) = nullptr;
    void* context = nullptr;
    // Take names that differ from another of their folder only in case (noted all the same). A job
    // that stores names relative to a folder cannot tell them apart and may leave them out; a wipe
    // takes them, and so does the Select Files dialog, which serves both.
    BOOL case_twins = TRUE;
};
extern TreeCollection g_collect;

// Collects the matching files of dir and its subdirectories into g_collect.pending. Returns the number
// of matching files seen, or its negation when the pending list became full.
int collect_tree(LPCSTR dir, LPCSTR mask, BOOL check_duplicates);
