// The mask matcher of the selection dialogs: byte by byte, case-sensitive, '.' has no special meaning.
#include "selection/selection_list.h"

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

} // namespace

BOOL match_mask(LPCSTR name, LPCSTR mask) {
    for (;;) {
        switch (*mask) {
        case 0: return *name == 0;
        case '*':
            mask++;
            for (;;) {
                if (match_mask(name, mask)) return TRUE;
                if (*name == 0) return FALSE;
                name++;
            }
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
