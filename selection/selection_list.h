// The selection list: the program-wide list of files (or archive members) the next job works on, its
// total, flag, starting directory and current mask, and the window-free logic around it: selection
// lines, the directory look-up of one file, the mask matcher and the collection of a directory tree.
#pragma once
#include "selection/list_access.h"
#include "win/types.h"

#define SELECTION_PATH_MAX 255

struct SelectionEntry {
    char path[SELECTION_PATH_MAX + 1]; // full DOS path (OEM), or a member name as the archive stores it
    LONG size;
    SelectionEntry* next;
    SelectionEntry* prev;
};

struct SelectionState {
    SelectionEntry* first; // nullptr: no list, or a list that every line was skipped for
    HGLOBAL block;         // the entries' memory; nullptr when no list exists
    LONG total;            // selection total in bytes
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
LONG selection_total(void);
// Adds one "%-46s %8ld    \t%s" line per entry; returns the number of entries.
int fill_job_list(const ListAccess* list, BOOL relative);
// Number of entries of the present list (0 when none).
int selection_count(void);

// Selection lines.
LONG size_from_line(LPCSTR line);
LPCSTR path_from_line(LPCSTR line); // the text after the first tab ("" when there is none)
// Formats "%-<width>s %8ld    \t%s" with the display name shortened to width; never more than size - 1.
int format_selection_line(LPSTR out, int size, LPCSTR display, int width, LONG bytes, LPCSTR path);

// The path without the starting directory's length of leading characters.
LPCSTR relative_name(LPCSTR path);

struct FoundFile {
    BYTE attrib;
    WORD time;
    WORD date;
    LONG size;
};
// Directory look-up of one path (upper case, ANSI -> OEM, attributes 0x37). TRUE when found.
BOOL look_up_file(LPCSTR path, FoundFile* found);

// Byte-wise, case-sensitive match of a name against a mask with *, ?, [classes], ranges, octal escapes
// and negation. It picks files on disk; the engine's match_stored_name picks archive members (plain '*'
// and '?' only).
BOOL match_mask(LPCSTR name, LPCSTR mask);

// The most lines the pending list takes before it counts as full: a match finding more lines than
// this sets the list-full mark.
#define PENDING_LIST_LIMIT 650

// Context of a recursive update of the Select Files dialog's pending list.
struct TreeCollection {
    const ListAccess* pending; // the pending list
    LONG bytes;                // bytes added by this update
    BOOL list_full;            // the pending list reached its limit
    // The list box's limit; negative for a list without one (kv3's, bounded only by the archive).
    int line_limit = PENDING_LIST_LIMIT;
};
extern TreeCollection g_collect;

// Collects the matching files of dir and its subdirectories into g_collect.pending. Returns the number
// of matching files seen, or its negation when the pending list became full.
int collect_tree(LPCSTR dir, LPCSTR mask, BOOL check_duplicates);
