// The selection list and its lines.
#include "selection/selection_list.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

SelectionState g_selection = {nullptr, nullptr, 0, FALSE, "", "*.*"};

SelectionEntry* create_selection_list(int n) {
    free_selection_list();
    if (n < 1) n = 1;
    HGLOBAL h = GlobalAlloc(GHND, (DWORD)n * sizeof(SelectionEntry));
    SelectionEntry* e = h ? (SelectionEntry*)GlobalLock(h) : nullptr;
    if (!e) {
        if (h) GlobalFree(h);
        show_error(MSG_NO_MEMORY, " !");
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        e[i].path[0] = 0;
        e[i].size = 0;
        e[i].prev = i > 0 ? &e[i - 1] : nullptr;
        e[i].next = i + 1 < n ? &e[i + 1] : nullptr;
    }
    g_selection.block = h;
    g_selection.first = e;
    return e;
}

void free_selection_list(void) {
    if (g_selection.block) {
        GlobalUnlock(g_selection.block);
        GlobalFree(g_selection.block);
    }
    g_selection.block = nullptr;
    g_selection.first = nullptr;
}

int build_selection_list(const ListAccess* list, int mode) {
    int count = list->count_lines(list->control);
    if (count <= 0) return 0;
    free_selection_list();
    if (!create_selection_list(count)) {
        show_error(MSG_NO_LIST_MEMORY, " !"); // "Cannot allocate memory for linked lists"
        return 0;
    }
    SelectionEntry* e = g_selection.first;
    SelectionEntry* last = nullptr;
    for (int i = 0; i < count; i++) {
        char line[SELECTION_LINE_MAX];
        if (list->get_line(list->control, i, line, sizeof line) <= 0) continue;
        LPCSTR path = path_from_line(line);
        long long size;
        if (mode == SEL_FROM_LINE) {
            size = size_from_line(line);
        } else {
            FoundFile f;
            if (!look_up_file(path, &f)) continue; // vanished since it was listed
            size = f.size;
        }
        lstrcpyn(e->path, path, sizeof e->path);
        e->size = size;
        last = e;
        e = e->next;
    }
    // Entries no line filled go: the list holds exactly the lines kept.
    if (last)
        last->next = nullptr;
    else
        g_selection.first = nullptr;
    return count;
}

long long selection_total(void) {
    // In 64 bits: a 32-bit sum of files beyond 2 GiB wrapped round to a negative total.
    long long sum = 0;
    for (SelectionEntry* e = g_selection.first; e; e = e->next)
        sum += e->size;
    return sum;
}

void order_selection_list(const char* const* order, int count) {
    std::vector<SelectionEntry*> entries, placed((size_t)(count > 0 ? count : 0), nullptr), rest;
    for (SelectionEntry* e = g_selection.first; e; e = e->next)
        entries.push_back(e);
    std::vector<bool> taken(placed.size(), false);
    for (SelectionEntry* e : entries) {
        int at = -1;
        for (int i = 0; i < count && at < 0; i++)
            if (!taken[(size_t)i] && std::strcmp(order[i], e->path) == 0) at = i;
        if (at < 0) {
            rest.push_back(e);
            continue;
        }
        taken[(size_t)at] = true;
        placed[(size_t)at] = e;
    }
    std::vector<SelectionEntry*> chain;
    for (SelectionEntry* e : placed)
        if (e) chain.push_back(e);
    chain.insert(chain.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < chain.size(); i++) {
        chain[i]->prev = i > 0 ? chain[i - 1] : nullptr;
        chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
    }
    g_selection.first = chain.empty() ? nullptr : chain.front();
}

int selection_count(void) {
    int n = 0;
    for (SelectionEntry* e = g_selection.first; e; e = e->next)
        n++;
    return n;
}

int format_selection_line(LPSTR out, int size, LPCSTR display, int width, long long bytes, LPCSTR path) {
    int n = std::snprintf(out, (size_t)size, "%-*s %8lld    \t%s", width, shorten_path(display, width),
                          bytes, path);
    if (n < 0) {
        if (size > 0) out[0] = 0;
        return 0;
    }
    return n < size ? n : size - 1;
}

int fill_job_list(const ListAccess* list, BOOL relative) {
    int n = 0;
    for (SelectionEntry* e = g_selection.first; e; e = e->next) {
        char line[SELECTION_LINE_MAX];
        format_selection_line(line, sizeof line, relative ? relative_name(e->path) : e->path, 46, e->size,
                              e->path);
        list->add_line(list->control, line);
        n++;
    }
    return n;
}

namespace {

bool hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Where the size field of a line begins: the number right before the tab (selection lines), or right
// before the CRC and method fields (listing lines). Read from the tab backwards, so that blanks and
// digits in the display name before it do not matter. nullptr when the line has no such field.
LPCSTR size_field(LPCSTR line) {
    LPCSTR tab = std::strchr(line, '\t');
    if (!tab) return nullptr;
    LPCSTR end = tab;
    std::ptrdiff_t len = tab - line;
    // " %04X %5.5s   " of a listing line
    if (len >= 15 && end[-1] == ' ' && end[-2] == ' ' && end[-3] == ' ' && end[-9] == ' ' && end[-14] == ' ' &&
        hex_digit(end[-13]) && hex_digit(end[-12]) && hex_digit(end[-11]) && hex_digit(end[-10]))
        end -= 14;
    while (end > line && end[-1] == ' ')
        end--;
    LPCSTR p = end;
    while (p > line && p[-1] >= '0' && p[-1] <= '9')
        p--;
    if (p == end) return nullptr;
    if (p > line && (p[-1] == '-' || p[-1] == '+')) p--;
    if (p > line && p[-1] != ' ') return nullptr; // digits that end the display name itself
    return p;
}

} // namespace

long long size_from_line(LPCSTR line) {
    LPCSTR p = size_field(line);
    if (!p) {
        // Not one of the four formats: the first number after the first blank or tab.
        p = line;
        while (*p && *p != ' ' && *p != '\t')
            p++;
    }
    // In 64 bits, as the lines show sizes beyond 2 GiB whole; strtoll stops at its own limits.
    return std::strtoll(p, nullptr, 10);
}

LPCSTR path_from_line(LPCSTR line) {
    LPCSTR tab = std::strchr(line, '\t');
    return tab ? tab + 1 : line + std::strlen(line);
}

LPCSTR relative_name(LPCSTR path) {
    size_t k = std::strlen(g_selection.start_dir);
    size_t n = std::strlen(path);
    return path + (k <= n ? k : n);
}

namespace {

// The first directory entry that the path names, when its name is the one the path asks for: the
// search matches DOS masks, which must not make another file stand in for it. A last component with
// wildcards keeps the first match.
bool find_named(LPCSTR path, struct find_t& f) {
    const unsigned mask = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH;
    if (_dos_findfirst(path, mask, &f) != 0) return false;
    _dos_findclose(&f);
    LPCSTR last = std::strrchr(path, '\\');
    last = last ? last + 1 : (path[0] && path[1] == ':' ? path + 2 : path);
    if (std::strpbrk(last, "*?")) return true;
    char want[SELECTION_PATH_MAX + 1], got[sizeof f.name];
    lstrcpyn(want, last, sizeof want);
    lstrcpyn(got, f.name, sizeof got);
    // "README." is README, as DOS reads names (the FWE rule makes such paths).
    size_t n = std::strlen(want);
    while (n > 0 && (want[n - 1] == '.' || want[n - 1] == ' '))
        want[--n] = 0;
    kv_oem_strupr(want);
    kv_oem_strupr(got);
    return std::strcmp(want, got) == 0;
}

} // namespace

BOOL look_up_file(LPCSTR path, FoundFile* found) {
    // Paths come from selection lines and listings, in OEM: that reading first. Only a path that
    // names nothing that way is read as ANSI text (an edit field's), converted to OEM.
    struct find_t f;
    if (!find_named(path, f)) {
        char upper[SELECTION_PATH_MAX + 1];
        char oem[SELECTION_PATH_MAX + 1];
        lstrcpyn(upper, path, sizeof upper);
        AnsiUpper(upper);
        AnsiToOem(upper, oem);
        if (!find_named(oem, f)) return FALSE;
    }
    if (found) {
        found->attrib = (BYTE)f.attrib;
        found->time = f.wr_time;
        found->date = f.wr_date;
        found->size = (long long)f.host_size;
    }
    return TRUE;
}
