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
        LONG size;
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

LONG selection_total(void) {
    DWORD sum = 0; // signed 32-bit arithmetic, wrapping as the original did
    for (SelectionEntry* e = g_selection.first; e; e = e->next)
        sum += (DWORD)e->size;
    return (LONG)sum;
}

int selection_count(void) {
    int n = 0;
    for (SelectionEntry* e = g_selection.first; e; e = e->next)
        n++;
    return n;
}

int format_selection_line(LPSTR out, int size, LPCSTR display, int width, LONG bytes, LPCSTR path) {
    int n = std::snprintf(out, (size_t)size, "%-*s %8ld    \t%s", width, shorten_path(display, width),
                          (long)bytes, path);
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

LONG size_from_line(LPCSTR line) {
    // The size stands after the display name, which may itself hold blanks ("MY LETTER.TXT"), so it is
    // found from the end of the columns before the tab: the selection lines end them with the size, a
    // listing line with the size, the CRC and the method tag ("-DES-").
    LPCSTR tab = line;
    while (*tab && *tab != '\t')
        tab++;
    LPCSTR words[3] = {nullptr, nullptr, nullptr}; // the last three words, last first
    int lengths[3] = {0, 0, 0};
    int n = 0;
    for (LPCSTR q = tab; n < 3;) {
        while (q > line && (q[-1] == ' ' || q[-1] == '\t'))
            q--;
        if (q == line) break;
        LPCSTR end = q;
        while (q > line && q[-1] != ' ' && q[-1] != '\t')
            q--;
        words[n] = q;
        lengths[n++] = (int)(end - q);
    }
    bool listing = n == 3 && lengths[0] == 5 && words[0][0] == '-' && words[0][4] == '-';
    LPCSTR p = listing ? words[2] : words[0];
    if (n < 2) {
        // No name column before the size: the number after the first blank or tab.
        p = line;
        while (*p && *p != ' ' && *p != '\t')
            p++;
    }
    // A 32-bit long, as the C library of the time read it.
    long long v = std::strtoll(p, nullptr, 10);
    if (v > LONG_MAX || v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFFLL - 1) return (LONG)(-0x7FFFFFFFLL - 1);
    return (LONG)v;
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

BOOL look_up_file(LPCSTR path, FoundFile* found) {
    char upper[SELECTION_PATH_MAX + 1];
    char oem[SELECTION_PATH_MAX + 1];
    lstrcpyn(upper, path, sizeof upper);
    AnsiUpper(upper);
    AnsiToOem(upper, oem);
    const unsigned mask = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH;
    struct find_t f;
    if (_dos_findfirst(oem, mask, &f) != 0) {
        // Lines collected from directory listings hold OEM names already; read as ANSI, a name with
        // accented letters would never be found and the file would drop out of the job unseen.
        lstrcpyn(oem, path, sizeof oem);
        if (_dos_findfirst(oem, mask, &f) != 0) return FALSE;
    }
    _dos_findclose(&f);
    if (found) {
        found->attrib = (BYTE)f.attrib;
        found->time = f.wr_time;
        found->date = f.wr_date;
        found->size = (LONG)f.size;
    }
    return TRUE;
}
