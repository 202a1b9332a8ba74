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

std::string format_progress_line(const StatusFields& f, int width) {
    if (width < 20) width = 20;
    unsigned total = f.total_percent > 100 ? 100 : f.total_percent;
    unsigned file = f.file_percent > 100 ? 100 : f.file_percent;

    // The bar takes what is left after the fixed fields, between 10 and 30 cells.
    char head[160];
    std::snprintf(head, sizeof head, "%-10.26s %3u%% ", f.status.c_str(), total);
    std::string bytes = format_bytes(f.done) + "/" + format_bytes(f.done + f.remaining);
    char tail[96];
    std::snprintf(tail, sizeof tail, "  file %3u%%  %s", file, bytes.c_str());

    std::string line = head;
    int fixed = static_cast<int>(line.size() + std::string(tail).size()) + 2;
    int cells = width - fixed - 16; // leave some room for the name
    if (cells > 30) cells = 30;
    if (cells < 10) cells = 10;
    int filled = static_cast<int>(total * static_cast<unsigned>(cells) / 100u);
    line += '[';
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(cells - filled), '.');
    line += ']';
    line += tail;

    if (!f.current_file.empty()) {
        int room = width - static_cast<int>(line.size()) - 2;
        if (room >= 4) {
            std::string name = f.current_file;
            if (static_cast<int>(name.size()) > room) {
                size_t from = name.size() - static_cast<size_t>(room - 3);
                while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80)
                    ++from;
                name = "..." + name.substr(from);
            }
            line += "  ";
            line += name;
        }
    }
    if (static_cast<int>(line.size()) > width) line.resize(static_cast<size_t>(width));
    return line;
}
