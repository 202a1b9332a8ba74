// Drawing the status window as one terminal line.
#include "cli/progress_line.h"

#include <cstdio>

std::string format_bytes(long long n) {
    if (n < 0) n = 0;
    char buf[32];
    if (n < 1024) {
        std::snprintf(buf, sizeof buf, "%lld B", n);
        return buf;
    }
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(n);
    int u = -1;
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
    return buf;
}

namespace {

size_t columns(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The last `keep` columns of a UTF-8 text, never splitting a character.
std::string last_columns(const std::string& s, size_t keep) {
    size_t from = s.size(), seen = 0;
    while (from > 0 && seen < keep) {
        --from;
        if ((static_cast<unsigned char>(s[from]) & 0xC0) != 0x80) ++seen;
    }
    return s.substr(from);
}

} // namespace

std::string format_progress_line(const StatusFields& f, int width) {
    if (width < 20) width = 20;
    unsigned total = f.total_percent > 100 ? 100 : f.total_percent;
    unsigned file = f.file_percent > 100 ? 100 : f.file_percent;

    // Every field but the name has a fixed width and the bar's size depends on the width alone, so the
    // line keeps its width and its columns from one drawing to the next.
    char head[160];
    std::snprintf(head, sizeof head, "%-10.26s %3u%% ", f.status.c_str(), total);
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "%9s/%-9s", format_bytes(f.done).c_str(),
                  format_bytes(f.done + f.remaining).c_str());
    char tail[96];
    std::snprintf(tail, sizeof tail, "  file %3u%%  %s", file, bytes);

    std::string line = head;
    int fixed = 16 + static_cast<int>(std::string(tail).size()) + 2;
    int cells = width - fixed - 16; // leave some room for the name
    if (cells > 30) cells = 30;
    if (cells < 6) cells = 6;
    int filled = static_cast<int>(total * static_cast<unsigned>(cells) / 100u);
    line += '[';
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(cells - filled), '.');
    line += ']';
    line += tail;

    int room = width - static_cast<int>(columns(line)) - 2;
    if (!f.current_file.empty() && room >= 4) {
        std::string name = f.current_file;
        if (static_cast<int>(columns(name)) > room) name = "..." + last_columns(name, static_cast<size_t>(room - 3));
        line += "  ";
        line += name;
    }
    // Cut to the width, or filled up to it.
    size_t have = columns(line);
    if (have > static_cast<size_t>(width)) {
        size_t at = 0, seen = 0;
        while (at < line.size() && seen < static_cast<size_t>(width)) {
            ++at;
            while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
                ++at;
            ++seen;
        }
        line.resize(at);
    } else {
        line.append(static_cast<size_t>(width) - have, ' ');
    }
    return line;
}
