// Progress reports, message pumping during a job, and the shortening of long paths for display.
#include "engine/progress.h"
#include "engine/job_state.h"
#include "engine/presenter.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstdio>
#include <cstring>

Progress job_progress(LONG total) {
    return Progress{total, &g_state.remaining, &g_state.done};
}

void set_status_text(int control, const char* text) {
    if (g_state.status_window) SetDlgItemText(g_state.status_window, control, text);
}

void set_status_word(const char* word) {
    set_status_text(IDC_STATUS_WORD, word);
}

void set_status_number(int control, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    set_status_text(control, text);
}

void show_current_file(const char* oem_name) {
    if (!g_state.status_window) return;
    char ansi[300];
    lstrcpyn(ansi, oem_name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    set_status_text(IDC_CURRENT_FILE, shorten_path(ansi, 33));
}

static unsigned percent(LONG part, LONG whole) {
    if (whole == 0) part = whole = 1;
    return (unsigned)((long long)part * 100 / whole);
}

int report_progress(LONG total, LONG remaining, LONG done, LONG file_size, LONG file_done) {
    HWND status = g_state.status_window;
    if (status) {
        set_status_number(IDC_BYTES_LEFT, remaining);
        set_status_number(IDC_FILE_DONE, file_done);
        set_status_number(IDC_TOTAL_DONE, done);
        unsigned total_pct = percent(done, total);
        unsigned file_pct = percent(file_done, file_size);
        char text[16];
        std::snprintf(text, sizeof text, "%u", total_pct);
        SetDlgItemText(status, IDC_TOTAL_PERCENT, text);
        std::snprintf(text, sizeof text, "%u", file_pct);
        SetDlgItemText(status, IDC_FILE_PERCENT, text);
        SendDlgItemMessage(status, IDC_GAUGE_FILE, GAUGE_SET_POSITION, file_pct, 0);
        SendDlgItemMessage(status, IDC_GAUGE_TOTAL, GAUGE_SET_POSITION, total_pct, 0);
        SendMessage(status, WM_COMMAND, CMD_ANIMATION_STEP, 0);
    }
    if (g_presenter.progress) g_presenter.progress(total, remaining, done, file_size, file_done);
    g_report_count++;
    if (g_state.pump_every_report) {
        yield_to_windows();
    } else if (g_report_count > 10) {
        yield_to_windows();
        g_report_count = 0;
    }
    return g_state.stop ? 1 : 0;
}

void yield_to_windows() {
    g_yield_count++;
    if (g_presenter.pump) g_presenter.pump();
    // Pumping inside a message that another task sent would let that task run on with half an answer.
    if (InSendMessage()) return;
    MSG msg;
    while (!g_state.stop && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

const char* shorten_path(const char* path, int width) {
    static char out[260];
    std::size_t len = std::strlen(path);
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
            out += (char)('0' + (c >> 6));
            out += (char)('0' + ((c >> 3) & 7));
            out += (char)('0' + (c & 7));
        }
    }
    return out;
}
