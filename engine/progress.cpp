// Progress reports to the sink, message pumping during a job, and the shortening of long paths.
#include "engine/progress.h"
#include "engine/job_state.h"
#include "engine/presenter.h"
#include "win/kernel.h"
#include <cstdio>
#include <cstring>

// Passes a job's progress and status to whichever presenter hooks are installed, and skips those
// that are not. report_progress sends the figures, lets other windows run through yield_to_windows
// at intervals, and returns the stop flag, which is how a copy loop learns that it must end. The
// remaining functions shape names for display: shorten_path fits a path to a width, and
// shown_stored_name makes control characters visible.
Progress job_progress(LONG total) {
    return Progress{total, &g_state.remaining, &g_state.done};
}

void set_status_word(const char* word) {
    if (g_presenter.status_word) g_presenter.status_word(word);
}

void show_files_left(LONG count) {
    if (g_presenter.files_left) g_presenter.files_left(count);
}

void show_current_file(const char* oem_name) {
    if (g_presenter.current_file) g_presenter.current_file(oem_name);
}

static unsigned percent(LONG part, LONG whole) {
    // An empty file or job counts as finished: 1 of 1 is 100 percent.
    if (whole == 0) part = whole = 1;
    // Widened before multiplying, since 50,000,000 * 100 no longer fits in 32 bits.
    return (unsigned)((long long)part * 100 / whole);
}

int report_progress(LONG total, LONG remaining, LONG done, LONG file_size, LONG file_done) {
    if (g_presenter.progress) {
        ProgressFigures f{total, remaining, done, file_size, file_done, percent(done, total),
                          percent(file_done, file_size)};
        g_presenter.progress(f);
    }
    g_report_count++;
    if (g_state.pump_every_report) {
        yield_to_windows();
    } else if (g_report_count > 10) {
        // Counting from 0, the 11th report is the first to get here, and the reset starts the next
        // round.
        yield_to_windows();
        g_report_count = 0;
    }
    // Read after the yield, so a stop requested during this very report is returned at once.
    return g_state.stop ? 1 : 0;
}

void yield_to_windows() {
    g_yield_count++;
    // korvan30's pump dispatches the pending messages as long as the job is not stopped.
    if (g_presenter.pump) g_presenter.pump();
    // Asked after the pump, which may be what brings the request in. The flag is only ever set
    // here, so an earlier stop stays in force.
    if (g_presenter.stop_asked && g_presenter.stop_asked()) g_state.stop = true;
}

// Returns path itself when it fits, else a static buffer that the next shortening overwrites.
const char* shorten_path(const char* path, int width) {
    static char out[260];
    std::size_t len = std::strlen(path);
    // Must come before the cast below, which would turn a negative width into a huge one.
    if (width < 1) width = 1;
    if (len <= (std::size_t)width) return path;
    if (width > (int)sizeof out - 1) width = (int)sizeof out - 1;

    // First component, then "\.." for every dropped one; the last component is never dropped.
    const char* first = std::strchr(path, '\\');
    if (first) {
        std::size_t built = (std::size_t)(first - path);
        const char* rest = first; // "\component\..."
        while (built + 3 < sizeof out) {
            const char* next = std::strchr(rest + 1, '\\');
            if (!next) break;
            built += 3;
            rest = next;
            std::size_t rest_len = std::strlen(rest);
            // For "C:\aaaa\bbbb\cc.txt" and width 16, dropping one component gives 5 + 12 = 17,
            // too long; dropping two gives 8 + 7 = 15, and the result is "C:\..\..\cc.txt".
            if (built + rest_len < (std::size_t)width) {
                std::size_t head = (std::size_t)(first - path);
                std::memcpy(out, path, head);
                std::size_t at = head;
                for (std::size_t i = head; i < built; i += 3) {
                    std::memcpy(out + at, "\\..", 3);
                    at += 3;
                }
                std::memcpy(out + at, rest, rest_len + 1);
                return out;
            }
        }
    }
    // Nothing dropped makes it short enough: ".." and the path's last width - 3 characters.
    if (width < 3) {
        std::memcpy(out, path, (std::size_t)width - 1);
        out[width - 1] = 0;
        return out;
    }
    // Width 10 keeps the last 7 characters, 9 with the dots. As len exceeds width, the start of
    // the copy lies inside the path.
    std::size_t keep = (std::size_t)width - 3;
    out[0] = '.';
    out[1] = '.';
    std::memcpy(out + 2, path + len - keep, keep);
    out[2 + keep] = 0;
    return out;
}

std::string shown_stored_name(const char* name) {
    std::string out;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        unsigned char c = *p;
        if (c >= 0x20 && c != 0x7F) {
            out += (char)c;
            continue;
        }
        static const char letters[] = "abtnvfr"; // 7 to 13
        out += '\\';
        if (c >= 7 && c <= 13) {
            out += letters[c - 7];
        } else {
            // Three octal digits: byte 27 gives 0, 3, 3 and is shown as "\033".
            out += (char)('0' + (c >> 6));
            out += (char)('0' + ((c >> 3) & 7));
            out += (char)('0' + (c & 7));
        }
    }
    return out;
}
