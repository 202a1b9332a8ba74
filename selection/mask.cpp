// The mask matcher of the selection dialogs: byte by byte, case-sensitive, '.' has no special meaning.
#include "selection/selection_list.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <cstring>
#include <vector>

namespace {

// One member character of a class: a plain character, '\' with one to three octal digits, or '\'
// with any other character. Returns false when the mask ends inside the member.
bool class_char(LPCSTR& p, signed char& c) {
    if (*p == 0) return false;
    if (*p != '\\') {
        c = (signed char)*p++;
        return true;
    }
    p++;
    if (*p >= '0' && *p <= '7') {
        int v = 0;
        for (int i = 0; i < 3 && *p >= '0' && *p <= '7'; i++)
            v = v * 8 + (*p++ - '0');
        c = (signed char)(BYTE)v;
        return true;
    }
    if (*p == 0) return false;
    c = (signed char)*p++;
    return true;
}

// Which (name position, mask position) pairs the rest of a '*' has already failed from. Without it a
// long name against a mask of several stars takes exponential time; with it every pair is tried once.
struct StarMemo {
    LPCSTR name0 = nullptr;
    LPCSTR mask0 = nullptr;
    size_t mask_len = 0;
    std::vector<bool> failed;
};

BOOL match_from(StarMemo& memo, LPCSTR name, LPCSTR mask);

// '*' at mask - 1: the rest of the mask from the current name position and from each following one.
BOOL match_star(StarMemo& memo, LPCSTR name, LPCSTR mask) {
    if (memo.failed.empty()) memo.failed.assign((std::strlen(memo.name0) + 1) * (memo.mask_len + 1), false);
    for (;;) {
        size_t at = (size_t)(name - memo.name0) * (memo.mask_len + 1) + (size_t)(mask - memo.mask0);
        if (!memo.failed[at]) {
            if (match_from(memo, name, mask)) return TRUE;
            memo.failed[at] = true;
        }
        if (*name == 0) return FALSE;
        name++;
    }
}

BOOL match_from(StarMemo& memo, LPCSTR name, LPCSTR mask) {
    for (;;) {
        switch (*mask) {
        case 0: return *name == 0;
        case '*': return match_star(memo, name, mask + 1);
        case '?':
            if (*name == 0) return FALSE;
            name++;
            mask++;
            break;
        case '[': {
            if (*name == 0) return FALSE;
            signed char n = (signed char)*name;
            mask++;
            bool invert = false;
            if (*mask == '^') {
                invert = true;
                mask++;
            }
            bool found = false;
            while (*mask && *mask != ']') {
                signed char lo, hi;
                if (!class_char(mask, lo)) return FALSE;
                hi = lo;
                if (mask[0] == '-' && mask[1] && mask[1] != ']') {
                    mask++;
                    if (!class_char(mask, hi)) return FALSE;
                }
                if (n >= lo && n <= hi) {
                    found = true;
                    // The member that holds the character moves the mask on by one more.
                    if (*mask && *mask != ']') mask++;
                }
            }
            if (*mask != ']') return FALSE; // a class that is never closed matches nothing
            mask++;
            if (found == invert) return FALSE;
            name++;
            break;
        }
        default:
            if (*mask != *name) return FALSE;
            mask++;
            name++;
        }
    }
}

} // namespace

BOOL match_mask(LPCSTR name, LPCSTR mask) {
    StarMemo memo;
    memo.name0 = name;
    memo.mask0 = mask;
    memo.mask_len = std::strlen(mask);
    return match_from(memo, name, mask);
}

BOOL match_listed_name(LPCSTR name, LPCSTR mask) {
    char upper[KV_MAX_FOUND_NAME + 2]; // a found name and the '.' the tree collection may append
    lstrcpyn(upper, name, sizeof upper);
    kv_oem_strupr(upper);
    return match_mask(upper, mask);
}
