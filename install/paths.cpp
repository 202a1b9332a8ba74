// Path helpers of the installer: joining a directory and a name, the name part, the directory part.
#include "install/script.h"
#include <cstring>

namespace {
inline bool is_sep(char c) {
    return c == '/' || c == '\\' || c == ':';
}
} // namespace

int pathJoin(LPSTR dir, LPCSTR name, UINT dirSize) {
    if (!dir || !name) return 0;
    if (name[0] && name[1] == ':') name += 2;
    while (name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        name += 2;
    if (name[0] == 0 || (name[0] == '.' && name[1] == 0)) return 1;
    size_t dl = std::strlen(dir);
    // An empty directory stays relative: "\name" would name the root instead.
    bool sep = dl > 0 && !is_sep(dir[dl - 1]);
    size_t nl = std::strlen(name);
    if (dl + sep + nl + 1 > dirSize) return 0;
    if (sep) dir[dl++] = '\\';
    std::memcpy(dir + dl, name, nl + 1);
    return 1;
}

LPCSTR pathFileName(LPCSTR path) {
    LPCSTR name = path;
    for (LPCSTR p = path; *p; p++) {
        if (is_sep(*p)) name = p + 1;
    }
    return name;
}

LPSTR pathFileName(LPSTR path) {
    return const_cast<LPSTR>(pathFileName(static_cast<LPCSTR>(path)));
}

LPSTR pathCutToDir(LPSTR path) {
    LPSTR name = pathFileName(path);
    if (name == path) {
        path[0] = 0;
        return path;
    }
    LPSTR sep = name - 1;
    // Keep the separator of a root (A:\, \) and the colon of a bare drive (A:).
    if (*sep == ':' || sep == path || sep[-1] == ':')
        *name = 0;
    else
        *sep = 0;
    return path;
}
