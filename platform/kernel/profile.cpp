// Profile files (KORVAN30.INI, WIN.INI, progman.ini): case-insensitive sections and keys, first match
// wins, every other line kept, each write replacing the file atomically.
#include "dos/paths.h"
#include "win/dos.h"
#include "win/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {
// Called by write_atomic, when set, with the path of the finished temporary file: its text is
// written, synced and closed, but the old profile is still in place.
void (*profile_before_rename)(const char* temp_path) = nullptr;
}

namespace {

struct Profile {
    std::vector<std::string> lines;
    std::string eol = "\n";
    // Set by load once the file could be opened; write_atomic follows links only then.
    bool existed = false;
    // False when the last line had no line ending, so that write_atomic leaves it off again.
    bool ends_with_eol = true;
    mode_t mode = 0600; // a new profile may hold stored passwords: owner only
};

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool same(const std::string& a, const char* b) {
    return lstrcmpi(a.c_str(), b) == 0;
}

// Host path of a profile named by the program; empty when it cannot be placed.
std::string host_of(LPCSTR file) {
    if (!file || !*file) return {};
    if (!std::strpbrk(file, "\\/:")) {
        std::string dir = kv::windows_dir_host();
        std::string oem = file, name = kv::oem_to_utf8(oem);
        struct stat st;
        // An exact spelling wins at once; lstat also counts a link whose target is gone.
        if (::lstat((dir + "/" + name).c_str(), &st) == 0) return dir + "/" + name;
        // Otherwise names are compared without case, and the smallest of several matches is taken,
        // so the result does not depend on directory order: with Win.ini and win.ini present,
        // WIN.INI gives Win.ini. Without a match the name itself is used, for a file yet to be
        // created.
        std::string best;
        for (auto& [h, o] : kv::dos::list_dir(dir))
            if (lstrcmpi(o.c_str(), oem.c_str()) == 0 && (best.empty() || h < best)) best = h;
        return dir + "/" + (best.empty() ? name : best);
    }
    std::string host;
    if (kv::dos::resolve(file, host) != 0) return {};
    return host;
}

bool load(const std::string& host, Profile& p) {
    p = Profile{};
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    struct stat st;
    // Kept so that replacing the file does not change its permissions.
    if (::stat(host.c_str(), &st) == 0) p.mode = st.st_mode & 07777;
    p.existed = true;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            // The first line alone decides the ending for the whole file; write_atomic joins all
            // lines with it, so mixed endings become uniform.
            if (first) p.eol = "\r\n";
        }
        first = false;
        if (line.size() == 1 && line[0] == '\x1a') break; // DOS end-of-file mark
        p.lines.push_back(line);
        if (end == std::string::npos) {
            p.ends_with_eol = false;
            break;
        }
        start = end + 1;
    }
    return true;
}

bool section_name(const std::string& line, std::string& name) {
    std::string t = trim(line);
    if (t.empty() || t[0] != '[') return false;
    size_t e = t.find(']');
    // "[ Fonts ] x" gives "Fonts"; without a closing bracket the rest of the line is the name.
    name = trim(t.substr(1, e == std::string::npos ? std::string::npos : e - 1));
    return true;
}

// Splits at the first equals sign, so "a = b=c" gives key "a" and value "b=c". Comments, headers
// and lines without an equals sign or with an empty key return false; key and value may have been
// overwritten even then.
bool key_line(const std::string& line, std::string& key, std::string& value) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return !key.empty();
}

// Index of the first line of the first section of that name, or -1; end = one past its last line.
long find_section(const Profile& p, const char* section, size_t& end) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
        std::string name;
        if (!section_name(p.lines[i], name) || !same(name, section)) continue;
        // The range runs to the next header of whatever name, so it takes in comments and trailing
        // blank lines. When no section matches, end is left unset.
        end = i + 1;
        while (end < p.lines.size()) {
            std::string other;
            if (section_name(p.lines[end], other)) break;
            ++end;
        }
        return static_cast<long>(i);
    }
    return -1;
}

long find_key(const Profile& p, long sec, size_t end, const char* key, std::string* value) {
    // Needs a found header, not -1: the search starts on the line below it, and the first of
    // duplicate keys wins.
    for (size_t i = static_cast<size_t>(sec) + 1; i < end; ++i) {
        std::string k, v;
        if (key_line(p.lines[i], k, v) && same(k, key)) {
            if (value) *value = v;
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string unquote(const std::string& v) {
    // Only one matching pair is removed; the length check keeps a lone quote from counting as both
    // ends.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

// Reads the file anew on each call. value is touched only on success, so callers can tell a
// missing key from one stored empty.
bool lookup(LPCSTR section, LPCSTR key, LPCSTR file, std::string& value) {
    Profile p;
    if (!section || !key || !load(host_of(file), p)) return false;
    size_t end;
    long sec = find_section(p, section, end);
    if (sec < 0) return false;
    std::string v;
    if (find_key(p, sec, end, key, &v) < 0) return false;
    value = unquote(v);
    return true;
}

int copy_list(const std::vector<std::string>& items, LPSTR buffer, int size) {
    // Each item ends in a zero, the list in a second one; a list that does not fit is cut and
    // reported as size - 2, as the platform did.
    if (size < 2) {
        if (size == 1) buffer[0] = 0;
        return 0;
    }
    int pos = 0;
    for (const auto& it : items) {
        for (char c : it) {
            // The last two bytes are kept for the closing zeros. With size 6, the items "ab" and
            // "cd" fill a, b, 0, c; at d pos is 4, so two zeros follow and 4 is returned.
            if (pos >= size - 2) {
                buffer[pos] = 0;
                buffer[pos + 1] = 0;
                return size - 2;
            }
            buffer[pos++] = c;
        }
        if (pos >= size - 2) {
            buffer[pos] = 0;
            buffer[pos + 1] = 0;
            return size - 2;
        }
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos;
}

bool write_atomic(const std::string& host, const Profile& p) {
    std::string target = host;
    char real[PATH_MAX];
    if (p.existed && ::realpath(host.c_str(), real)) target = real; // keep a linked profile linked
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file must lie in the target's own directory, because rename replaces
    // atomically only within one file system.
    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    std::string text;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        text += p.lines[i];
        if (i + 1 < p.lines.size() || p.ends_with_eol) text += p.eol;
    }
    bool ok = true;
    for (size_t off = 0; ok && off < text.size();) {
        ssize_t w = ::write(fd, text.data() + off, text.size() - off);
        // Interrupted before anything was written: off is unchanged, so the same bytes are tried
        // again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            ok = false;
        else
            off += static_cast<size_t>(w);
    }
    // mkstemp creates the file for the owner only, so the profile's mode is set here. The sync
    // comes before the rename, so that a crash cannot leave the real name on unwritten data.
    ok = ok && ::fchmod(fd, p.mode) == 0 && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    if (ok && kv::profile_before_rename) kv::profile_before_rename(name.data());
    if (!ok || ::rename(name.data(), target.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    // Syncing the directory makes the rename itself durable. A failure here is ignored, as the new
    // file is already in place.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Null passes, since a null key or value is a request to delete.
bool clean(LPCSTR s, const char* forbidden) {
    // A newline would let a value write lines of its own into the file.
    return !s || !std::strpbrk(s, forbidden);
}

} // namespace

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
    std::string v;
    if (!lookup(section, key, file, v)) return static_cast<UINT>(def);
    // Leading digits, with an optional sign; no digits read as 0.
    const char* p = v.c_str();
    bool neg = false;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    unsigned long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + static_cast<unsigned>(*p++ - '0');
        // Keeps the low 32 bits, so the 64-bit accumulator cannot overflow however many digits
        // follow.
        if (n > 0xFFFFFFFFull) n &= 0xFFFFFFFFull;
    }
    UINT r = static_cast<UINT>(n);
    // A negative number wraps around: "-5" returns 0 minus 5 as a UINT, which a caller gets back
    // by casting to int.
    return neg ? 0u - r : r;
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size, LPCSTR file) {
    if (!buffer || size <= 0) return 0;
    // A null section lists the section names, a null key the keys of the section; an unreadable
    // file gives an empty list.
    if (!section || !key) {
        std::vector<std::string> items;
        Profile p;
        if (load(host_of(file), p)) {
            if (!section) {
                for (const auto& l : p.lines) {
                    std::string name;
                    if (section_name(l, name)) items.push_back(name);
                }
            } else {
                size_t end;
                long sec = find_section(p, section, end);
                // Without the section the loop is skipped, and end, which is unset then, is not
                // read.
                for (size_t i = sec < 0 ? p.lines.size() : static_cast<size_t>(sec) + 1; sec >= 0 && i < end;
                     ++i) {
                    std::string k, v;
                    if (key_line(p.lines[i], k, v)) items.push_back(k);
                }
            }
        }
        return copy_list(items, buffer, size);
    }
    std::string v;
    // The default stands in only for a missing key; a key stored with an empty value returns "".
    if (!lookup(section, key, file, v)) v = def ? def : "";
    // Cut to leave room for the zero: "abcdef" with size 4 gives "abc" and returns 3.
    size_t n = v.size() < static_cast<size_t>(size - 1) ? v.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, v.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    // A bracket in the section or an equals sign in the key would end the name early when read
    // back; a value may hold both.
    if (!section || !*section || !clean(section, "]\r\n") || !clean(key, "=\r\n") || !clean(value, "\r\n"))
        return FALSE;
    std::string host = host_of(file);
    if (host.empty()) return FALSE;
    Profile p;
    // A missing file starts as an empty profile. Another open error stops here, so a file that
    // could not be read is not replaced by a nearly empty one. errno must be tested right after
    // load.
    if (!load(host, p) && errno != ENOENT) return FALSE;
    size_t end = 0;
    long sec = find_section(p, section, end);
    if (!key) { // remove the section
        if (sec < 0) return TRUE;
        // Takes the header and everything up to the next one, comments included.
        p.lines.erase(p.lines.begin() + sec, p.lines.begin() + static_cast<long>(end));
        return write_atomic(host, p);
    }
    std::string line = std::string(key) + "=" + (value ? value : "");
    if (sec < 0) {
        if (!value) return TRUE;
        // Sets the new section off with one blank line, unless the file is empty or already ends
        // in one.
        if (!p.lines.empty() && !trim(p.lines.back()).empty()) p.lines.emplace_back();
        p.lines.push_back(std::string("[") + section + "]");
        p.lines.push_back(line);
        p.ends_with_eol = true;
        return write_atomic(host, p);
    }
    long at = find_key(p, sec, end, key, nullptr);
    if (at >= 0) {
        if (!value)
            p.lines.erase(p.lines.begin() + at);
        else if (p.lines[static_cast<size_t>(at)] == line)
            return TRUE; // nothing changes
        else
            p.lines[static_cast<size_t>(at)] = line;
        return write_atomic(host, p);
    }
    if (!value) return TRUE;
    // After the section's last non-blank line, so blank separators stay where they were.
    size_t ins = end;
    // For [a], x=1, blank, [b] the range ends at 3 and ins steps back to 2, just below x=1. It
    // stops under the header, so an all-blank section still gets the key inside.
    while (ins > static_cast<size_t>(sec) + 1 && trim(p.lines[ins - 1]).empty())
        --ins;
    p.lines.insert(p.lines.begin() + static_cast<long>(ins), line);
    // Only a line added at the very end needs this; otherwise the old last line keeps its own
    // ending.
    if (ins == p.lines.size() - 1) p.ends_with_eol = true;
    return write_atomic(host, p);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) {
    // A bare name, so host_of looks for it in the Windows directory.
    return GetPrivateProfileInt(section, key, def, "WIN.INI");
}
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size) {
    return GetPrivateProfileString(section, key, def, buffer, size, "WIN.INI");
}
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}
