// The install script reader: preprocessing of korvan30.inf into its loaded form, and the lookups.
#include "install/script.h"
#include "win/kernel.h"
#include <cstring>

char g_installDir[SCRIPT_BUF];

namespace {

LPSCRIPT s_default = nullptr;

// The loaded block starts with the count of bytes in use; the script reference points behind it.
// Two zero bytes follow the closing 0x1A so that no walk over the block can leave it.
const UINT BLOCK_HEAD = sizeof(DWORD);
const UINT BLOCK_GUARD = 2;
const UINT READ_BUFFER = 1024;

struct ByteSource {
    HFILE file = HFILE_ERROR;
    const BYTE* mem = nullptr;
    DWORD memLen = 0;
    DWORD memPos = 0;
    BYTE* buf = nullptr;
    UINT bufLen = 0;
    UINT bufPos = 0;
    UINT size = 0;     // bytes to count: the low 16 bits of the length
    UINT count = 0;    // bytes read so far
    bool last = false; // the byte just read completed the count
};

// The next byte, or -1 when the input is used up. `last` marks the byte that completes the count: the
// loader never processes it (it is normally the final LF).
int next_byte(ByteSource& s) {
    if (s.count >= s.size) return -1;
    int c;
    if (s.mem) {
        if (s.memPos >= s.memLen) return -1;
        c = s.mem[s.memPos++];
    } else {
        if (s.bufPos >= s.bufLen) {
            UINT got = _lread(s.file, s.buf, READ_BUFFER);
            if (got == (UINT)HFILE_ERROR || got == 0) return -1;
            s.bufLen = got;
            s.bufPos = 0;
        }
        c = s.buf[s.bufPos++];
    }
    s.count++;
    s.last = s.count >= s.size;
    return c;
}

inline bool is_gap(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool is_trim(int c) {
    return is_gap(c) || c == '"';
}
inline bool same_letter(char a, char b) {
    return ((BYTE)a | 0x20) == ((BYTE)b | 0x20);
}

struct Output {
    BYTE* p;
    UINT cap;
    UINT len;
    void put(int c) {
        if (len < cap) p[len++] = (BYTE)c;
    }
};

void preprocess(ByteSource& s, Output& o) {
    bool quote = false;
    int c = next_byte(s);
    while (c >= 0 && !s.last) {
        switch (c) {
        case '\r': c = next_byte(s); break;
        case ' ':
        case '\t':
            if (quote) o.put(c);
            c = next_byte(s);
            break;
        case '"':
            quote = !quote;
            o.put(c);
            c = next_byte(s);
            break;
        case ';': // a comment runs to the line's end, quotes or not
            do {
                c = next_byte(s);
            } while (c >= 0 && !s.last && c != '\n' && c != '\r' && c != 0 && c != 0x1A);
            break;
        case '\n': do { c = next_byte(s);
            } while (c >= 0 && !s.last && is_gap(c));
            if (c < 0 || is_gap(c)) { // the input ended inside the run of blank lines
                o.put(0);
                return;
            }
            if (c != ';') o.put(0); // a comment line vanishes; its own LF ends this line
            if (c == '[') o.put(0);
            quote = false;
            break; // c is handled next, unless it is the dropped last byte
        default: o.put(c); c = next_byte(s);
        }
    }
}

LPSCRIPT load_from(ByteSource& s) {
    // Each stored byte stands for one processed byte, except the second 0 in front of a header, which
    // needs an LF before it: the output never exceeds 1.5 times the input, plus the closing bytes.
    UINT cap = s.size + s.size / 2 + 3;
    HGLOBAL h = GlobalAlloc(GHND, BLOCK_HEAD + cap + BLOCK_GUARD);
    if (!h) return nullptr;
    BYTE* base = (BYTE*)GlobalLock(h);
    if (!base) {
        GlobalFree(h);
        return nullptr;
    }
    HGLOBAL hbuf = nullptr;
    if (!s.mem) {
        hbuf = GlobalAlloc(GMEM_MOVEABLE, READ_BUFFER);
        s.buf = hbuf ? (BYTE*)GlobalLock(hbuf) : nullptr;
        if (!s.buf) {
            if (hbuf) GlobalFree(hbuf);
            GlobalUnlock(h);
            GlobalFree(h);
            return nullptr;
        }
    }
    Output o{base + BLOCK_HEAD, cap, 0};
    preprocess(s, o);
    o.put(0);
    o.put(0);
    o.put(0x1A);
    if (hbuf) {
        GlobalUnlock(hbuf);
        GlobalFree(hbuf);
        s.buf = nullptr;
    }
    DWORD used = o.len;
    std::memcpy(base, &used, sizeof used);
    LPSCRIPT script = (LPSCRIPT)(base + BLOCK_HEAD);
    if (!s_default) s_default = script;
    return script;
}

HFILE open_script(LPCSTR name) {
    HFILE h = _lopen(name, OF_READ);
    if (h != HFILE_ERROR) return h;
    char path[260];
    lstrcpyn(path, g_installDir, sizeof path);
    if (pathJoin(path, "system", sizeof path) && pathJoin(path, name, sizeof path)) {
        h = _lopen(path, OF_READ);
        if (h != HFILE_ERROR) return h;
    }
    lstrcpyn(path, g_installDir, sizeof path);
    if (pathJoin(path, name, sizeof path)) {
        h = _lopen(path, OF_READ);
        if (h != HFILE_ERROR) return h;
    }
    // Along PATH, as DOS gives it.
    for (LPCSTR env = GetDOSEnvironment(); env && *env; env += std::strlen(env) + 1) {
        if (!(same_letter(env[0], 'P') && same_letter(env[1], 'A') && same_letter(env[2], 'T') &&
              same_letter(env[3], 'H') && env[4] == '='))
            continue;
        LPCSTR d = env + 5;
        while (*d) {
            LPCSTR end = d;
            while (*end && *end != ';')
                end++;
            UINT len = (UINT)(end - d);
            if (len > 0 && len < sizeof path) {
                std::memcpy(path, d, len);
                path[len] = 0;
                if (pathJoin(path, name, sizeof path)) {
                    h = _lopen(path, OF_READ);
                    if (h != HFILE_ERROR) return h;
                }
            }
            d = *end ? end + 1 : end;
        }
        break;
    }
    return HFILE_ERROR;
}

bool match_n(LPCSTR s, LPCSTR name, UINT len) {
    for (UINT i = 0; i < len; i++) {
        if (s[i] == 0 || !same_letter(s[i], name[i])) return false;
    }
    return true;
}

LPCSTR find_section(LPSCRIPT script, LPCSTR name, UINT len) {
    LPCSTR p = script ? script : s_default;
    if (!p) return nullptr;
    for (;;) {
        if ((BYTE)*p == 0x1A) return nullptr;
        if (*p == '[' && match_n(p + 1, name, len) && p[1 + len] == ']') {
            p += std::strlen(p);
            while (*p == 0)
                p++;
            if (*p == '[' || (BYTE)*p == 0x1A) return nullptr; // an empty section counts as missing
            return p;
        }
        p += std::strlen(p) + 1;
    }
}

void copy_cut(LPSTR out, UINT outSize, LPCSTR from, UINT len) {
    if (outSize == 0) return;
    if (len > outSize - 1) len = outSize - 1;
    std::memmove(out, from, len);
    out[len] = 0;
}

void clear(LPSTR out, UINT outSize) {
    if (outSize) out[0] = 0;
}

// Writes into out only at the end: out may alias the key (scriptLookupDotted).
int get_value(LPCSTR line, LPCSTR key, UINT klen, LPSTR out, UINT outSize) {
    for (LPCSTR p = line; p; p = scriptNextLine(p)) {
        if (!match_n(p, key, klen)) continue;
        LPCSTR q = p + klen;
        while (is_gap(*q))
            q++;
        if (*q != '=') continue;
        q++;
        bool quote = false, separated = false;
        for (LPCSTR r = q; *r; r++) {
            if (*r == '"')
                quote = !quote;
            else if (!quote && (*r == ',' || *r == '=')) {
                separated = true;
                break;
            }
        }
        LPCSTR b = q, e = q + std::strlen(q);
        if (!separated) {
            while (b < e && is_trim(*b))
                b++;
            while (e > b && is_trim(e[-1]))
                e--;
        }
        copy_cut(out, outSize, b, (UINT)(e - b));
        return 1;
    }
    clear(out, outSize);
    return 0;
}

} // namespace

LPSCRIPT scriptLoad(LPCSTR name) {
    if (!name) return nullptr;
    HFILE h = open_script(name);
    if (h == HFILE_ERROR) return nullptr;
    LONG length = _llseek(h, 0, SEEK_END);
    if (length == HFILE_ERROR || _llseek(h, 0, SEEK_SET) == HFILE_ERROR) {
        _lclose(h);
        return nullptr;
    }
    ByteSource s;
    s.file = h;
    s.size = (UINT)length & 0xFFFF;
    LPSCRIPT script = load_from(s);
    _lclose(h);
    return script;
}

LPSCRIPT scriptLoadBytes(const BYTE* data, DWORD size) {
    ByteSource s;
    static const BYTE none = 0;
    s.mem = data ? data : &none;
    s.memLen = data ? size : 0;
    s.size = size & 0xFFFF;
    return load_from(s);
}

void scriptFree(LPSCRIPT script) {
    if (!script) return;
    if (script == s_default) s_default = nullptr;
    HGLOBAL h = GlobalHandle(script - BLOCK_HEAD);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}

LPSCRIPT scriptDefault(void) {
    return s_default;
}

UINT scriptBlockSize(LPSCRIPT script) {
    if (!script) return 0;
    DWORD used;
    std::memcpy(&used, script - BLOCK_HEAD, sizeof used);
    return used;
}

LPCSTR scriptFindSection(LPSCRIPT script, LPCSTR section) {
    if (!section) return nullptr;
    return find_section(script, section, (UINT)std::strlen(section));
}

int scriptGetValue(LPCSTR line, LPCSTR key, LPSTR out, UINT outSize) {
    if (!key) {
        clear(out, outSize);
        return 0;
    }
    return get_value(line, key, (UINT)std::strlen(key), out, outSize);
}

int scriptLookup(LPSCRIPT script, LPCSTR section, LPCSTR key, LPSTR out, UINT outSize) {
    LPCSTR line = scriptFindSection(script, section);
    if (!line) {
        clear(out, outSize);
        return 0;
    }
    return scriptGetValue(line, key, out, outSize);
}

int scriptLookupDotted(LPCSTR text, LPSTR out, UINT outSize) {
    LPCSTR dot = text ? std::strrchr(text, '.') : nullptr;
    if (!dot) {
        clear(out, outSize);
        return 0;
    }
    LPCSTR line = find_section(nullptr, text, (UINT)(dot - text));
    if (!line) {
        clear(out, outSize);
        return 0;
    }
    return get_value(line, dot + 1, (UINT)std::strlen(dot + 1), out, outSize);
}

int scriptGetField(LPCSTR line, int n, LPSTR out, UINT outSize) {
    if (!line || n < 0) {
        if (n != 0) clear(out, outSize);
        return 0;
    }
    // Where the fields begin: after the key's '=' unless that '=' stands inside quotes.
    bool quote = false;
    LPCSTR p = line;
    while (*p && *p != '=' && *p != ',') {
        if (*p == '"') quote = !quote;
        p++;
    }
    LPCSTR q;
    if (n == 0) {
        if (*p != '=') return 0; // no key: the output stays as it was
        q = line;
    } else {
        q = (*p == '=' && !quote) ? p + 1 : line;
    }
    quote = false;
    for (int skipped = 1; skipped < n; q++) {
        if (*q == 0) {
            clear(out, outSize);
            return 0;
        }
        if (*q == '"')
            quote = !quote;
        else if (!quote && (*q == ',' || *q == '='))
            skipped++;
    }
    while (is_gap(*q))
        q++;
    if (outSize == 0) return 1;
    // Copy with quotes dropped; trailing blanks are trimmed first, then the field is cut to the buffer.
    quote = false;
    UINT written = 0, kept = 0;
    for (; *q; q++) {
        if (*q == '"') {
            quote = !quote;
            continue;
        }
        if (!quote && (*q == ',' || *q == '=')) break;
        if (written < outSize - 1) out[written] = *q;
        written++;
        if (!is_trim(*q)) kept = written;
    }
    out[kept < outSize - 1 ? kept : outSize - 1] = 0;
    return 1;
}

LPCSTR scriptNextLine(LPCSTR line) {
    if (!line) return nullptr;
    LPCSTR p = line + std::strlen(line) + 1;
    return *p ? p : nullptr;
}

int scriptCountLines(LPCSTR line) {
    int n = 0;
    for (; line; line = scriptNextLine(line))
        n++;
    return n;
}
