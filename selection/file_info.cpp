// File information: the kind of an executable and its module description, and the presentation of a
// file's size, date and attributes.
#include "selection/file_info.h"
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cstdio>
#include <cstring>

namespace {

// Reads exactly n bytes at offset; false when the file ends first.
bool read_at(HFILE h, LONG file_size, DWORD offset, void* out, UINT n) {
    if (offset > (DWORD)file_size || n > (DWORD)file_size - offset) return false;
    if (_llseek(h, (LONG)offset, SEEK_SET) != (LONG)offset) return false;
    return _lread(h, out, n) == n;
}

WORD word_at(const BYTE* p) {
    return (WORD)(p[0] | (p[1] << 8));
}
DWORD dword_at(const BYTE* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

int describe_open(HFILE h, LPSTR text) {
    LONG size = _llseek(h, 0, SEEK_END);
    if (size == HFILE_ERROR) return EXE_NOT_EXE;
    BYTE b[4];
    if (!read_at(h, size, 0, b, 2) || b[0] != 'M' || b[1] != 'Z') return EXE_NOT_EXE;
    // A file that ends before the relocation offset is no executable.
    if (!read_at(h, size, 24, b, 2)) return EXE_NOT_EXE;
    if (word_at(b) != 64) return EXE_OLD_DOS;
    // Without a new header inside the file only the old one is there.
    if (!read_at(h, size, 60, b, 4)) return EXE_OLD_DOS;
    DWORD header = dword_at(b);
    if (header > 0xFFFFFFFFu - 44 || !read_at(h, size, header + 44, b, 4)) return EXE_OLD_DOS;
    DWORD table = dword_at(b);
    BYTE len;
    if (!read_at(h, size, table, &len, 1)) return EXE_OLD_DOS;
    // A description cut off by the file's end is not plain text.
    if (!read_at(h, size, table + 1, text, len)) return EXE_NOT_PLAIN;
    text[len] = 0;
    for (int i = 0; i < len; i++) {
        BYTE c = (BYTE)text[i];
        if (c < 0x20 || c > 0x7F) return EXE_NOT_PLAIN;
    }
    return EXE_DESCRIBED;
}

} // namespace

int describe_executable(LPCSTR path, LPSTR text) {
    text[0] = 0;
    HFILE h = _lopen(path, OF_READ);
    if (h == HFILE_ERROR) return EXE_NOT_EXE;
    int result = describe_open(h, text);
    _lclose(h);
    if (result != EXE_DESCRIBED) text[0] = 0;
    return result;
}

UINT description_text_id(BOOL is_archive, int result) {
    if (is_archive) return TXT_KORVAN_FILE;
    switch (result) {
    case EXE_OLD_DOS: return TXT_DOS_EXE;
    case EXE_NOT_PLAIN: return TXT_WINDOWS_FILE;
    default: return TXT_NOT_EXE;
    }
}

void format_dos_date(WORD date, LPSTR out, int size) {
    std::snprintf(out, (size_t)size, "%2.2d/%2.2d/%u", (date >> 5) & 0x0F, date & 0x1F,
                  (unsigned)(date >> 9) + 1980);
}

BOOL file_info_view(LPCSTR path, FileInfoView* view) {
    std::memset(view, 0, sizeof *view);
    FoundFile f;
    if (!look_up_file(path, &f)) return FALSE;
    std::snprintf(view->size, sizeof view->size, "%ld", (long)f.size);
    format_dos_date(f.date, view->date, sizeof view->date);
    view->archive = (f.attrib & _A_ARCH) != 0;
    view->system = (f.attrib & _A_SYSTEM) != 0;
    view->hidden = (f.attrib & _A_HIDDEN) != 0;
    view->read_only = (f.attrib & _A_RDONLY) != 0;
    return TRUE;
}
