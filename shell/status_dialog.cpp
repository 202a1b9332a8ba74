// The status dialog: the job runs inside the handling of its job command, which the first timer tick
// sends once the dialog is on the screen.
#include "shell/status_dialog.h"
#include "engine/algorithm_table.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/progress.h"
#include "engine/wipe.h"
#include "shell/gauge.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resources.h"
#include "win/user.h"
#include "engine/program_records.h"
#include "jobs/job_preparation.h"
#include <cstdio>
#include <initializer_list>

HWND g_status_dialog = nullptr;
// Set by run_status_dialog before the dialog opens, sent by the first timer tick as a WM_COMMAND
// id, and reset to 0 when OK closes the dialog.
int g_job_command = 0;

static HINSTANCE status_instance;
static HBITMAP pictures[9]; // 100-105 animation, 106/107 end pictures, 108 cancelled
static int frame_a, frame_b;
static HCURSOR saved_cursor;
static bool job_running;
static bool cancel_asked; // Cancel confirmed: the job stops at its next pump

enum { IDC_PICTURE_LEFT = 905, IDC_PICTURE_RIGHT = 906 };

// Pictures that the resources lack are drawn here: six frames of a turning bar, two end pictures and
// a cross for a cancelled job.
static HBITMAP drawn_picture(int index) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    // Without a memory DC the bitmap is returned undrawn; without a bitmap the result is null,
    // which draw_picture skips.
    if (!bmp || !mem) {
        if (mem) DeleteDC(mem);
        return bmp;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all = {0, 0, 32, 32};
    FillRect(mem, &all, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    HBRUSH brush = CreateSolidBrush(index == 8   ? RGB(192, 0, 0)
                                    : index >= 6 ? RGB(0, 128, 0)
                                                 : RGB(0, 0, 160));
    if (index < 6) {
        // Offsets of an 8 by 8 square for each frame. Index 4 gives dx 8 and dy 16, so the square
        // runs from (12, 20) to (20, 28).
        static const int dx[6] = {0, 8, 16, 16, 8, 0}, dy[6] = {0, 0, 0, 16, 16, 16};
        RECT r = {4 + dx[index], 4 + dy[index], 12 + dx[index], 12 + dy[index]};
        FillRect(mem, &r, brush);
    } else {
        // Overlapping 3 by 3 squares form the diagonals. At i = 4, a starts at x = 4 and its
        // mirror image b at x = 24. Index 7 gets only the first diagonal.
        for (int i = 4; i < 28; i++) {
            RECT a = {i, i, i + 3, i + 3};
            RECT b = {31 - i - 3, i, 31 - i, i + 3};
            FillRect(mem, &a, brush);
            if (index != 7) FillRect(mem, &b, brush);
        }
    }
    DeleteObject(brush);
    // The bitmap must leave this DC before it is returned, because GDI lets a bitmap be selected
    // into only one DC at a time and draw_picture selects it into another.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bmp;
}

static void load_pictures() {
    for (int i = 0; i < 9; i++) {
        pictures[i] = LoadBitmap(status_instance, MAKEINTRESOURCE(100 + i));
        if (!pictures[i]) pictures[i] = drawn_picture(i);
    }
}

static void delete_pictures() {
    for (HBITMAP& b : pictures) {
        if (b) DeleteObject(b);
        b = nullptr;
    }
}

static void draw_picture(HWND dlg, int control, int index) {
    HWND button = GetDlgItem(dlg, control);
    if (!button || !pictures[index]) return;
    HDC dc = GetDC(button);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, pictures[index]);
    BitBlt(dc, 0, 0, 32, 32, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(button, dc);
}

// If the string cannot be loaded, the control keeps its text, the error is shown and the stop flag
// is raised.
static bool set_loaded_text(HWND dlg, int control, UINT id) {
    char text[MESSAGE_BUFFER_SIZE];
    if (load_string(id, text, sizeof text) <= 0) {
        show_error(MSG_NO_STRING, " !");
        g_state.stop = true;
        return false;
    }
    SetDlgItemText(dlg, control, text);
    return true;
}

// ---- The engine's sink: what the job tells, in the dialog's controls ---------------------------------

static void show_number(int control, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    SetDlgItemText(g_status_dialog, control, text);
}

static void show_status_word(const char* word) {
    SetDlgItemText(g_status_dialog, IDC_STATUS_WORD, word);
}

static void show_file(const char* oem_name) {
    char ansi[300];
    lstrcpyn(ansi, oem_name, sizeof ansi);
    OemToAnsi(ansi, ansi);
    SetDlgItemText(g_status_dialog, IDC_CURRENT_FILE, shorten_path(ansi, 33));
}

static void show_files_left_count(LONG count) {
    show_number(IDC_FILES_LEFT, count);
}

static void show_progress(const ProgressFigures& f) {
    HWND dlg = g_status_dialog;
    show_number(IDC_BYTES_LEFT, f.remaining);
    show_number(IDC_FILE_DONE, f.file_done);
    show_number(IDC_TOTAL_DONE, f.done);
    char text[16];
    std::snprintf(text, sizeof text, "%u", f.total_percent);
    SetDlgItemText(dlg, IDC_TOTAL_PERCENT, text);
    std::snprintf(text, sizeof text, "%u", f.file_percent);
    SetDlgItemText(dlg, IDC_FILE_PERCENT, text);
    SendDlgItemMessage(dlg, IDC_GAUGE_FILE, GAUGE_SET_POSITION, f.file_percent, 0);
    SendDlgItemMessage(dlg, IDC_GAUGE_TOTAL, GAUGE_SET_POSITION, f.total_percent, 0);
    SendMessage(dlg, WM_COMMAND, CMD_ANIMATION_STEP, 0);
}

// The member being extracted shows its algorithm, which becomes the program's current one.
static void show_member_algorithm(Algorithm a) {
    set_current_algorithm(a);
    CheckRadioButton(g_status_dialog, ALGORITHM_FIRST_BUTTON, ALGORITHM_LAST_BUTTON, algorithm_row(a).button);
}

// Lets the program's windows run; the Cancel button among them. Pumping inside a message that another
// task sent would let that task run on with half an answer.
static Presenter sink_before; // the hooks the dialog found, back in place when the job ends

static void pump_messages() {
    if (sink_before.pump) sink_before.pump(); // one installed before the dialog (a test's) runs too
    if (InSendMessage()) return;
    MSG msg;
    while (!g_state.stop && !cancel_asked && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

static bool cancel_was_asked() {
    return cancel_asked;
}

static void show_busy(bool on) {
    static HCURSOR before;
    if (on)
        before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    else
        SetCursor(before);
}

static void install_sink() {
    sink_before = g_presenter;
    g_presenter.status_word = show_status_word;
    g_presenter.current_file = show_file;
    g_presenter.files_left = show_files_left_count;
    g_presenter.progress = show_progress;
    g_presenter.member_algorithm = show_member_algorithm;
    g_presenter.pump = pump_messages;
    g_presenter.stop_asked = cancel_was_asked;
    g_presenter.busy = show_busy;
}

// The job's hooks go with the job; the boxes stay.
static void remove_sink() {
    g_presenter = sink_before;
}

// The archive path is OEM, as the engine takes it; names are shown in ANSI.
static void show_archive_path(HWND dlg) {
    char ansi[sizeof g_job.archive_path];
    OemToAnsi(g_job.archive_path, ansi);
    SetDlgItemText(dlg, IDC_ARCHIVE_FILE, ansi);
}

static void run_job(HWND dlg, int command) {
    if (command == JOB_ENCRYPT) {
        show_archive_path(dlg);
        g_job.algorithm = current_algorithm();
        CheckRadioButton(dlg, ALGORITHM_FIRST_BUTTON, ALGORITHM_LAST_BUTTON, algorithm_row(g_job.algorithm).button);
        UpdateWindow(dlg);
    } else if (command == JOB_DECRYPT) {
        show_archive_path(dlg);
        UpdateWindow(dlg);
    } else if (command != JOB_WIPE) {
        return;
    }
    saved_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    g_state.stop = false;
    cancel_asked = false;
    install_sink();
    job_running = true;
    switch (command) {
    case JOB_WIPE:
        for (const AlgorithmRow& r : ALGORITHMS)
            EnableWindow(GetDlgItem(dlg, r.button), FALSE);
        run_wipe_job(filled_request());
        break;
    case JOB_ENCRYPT: run_archive_job('A', filled_request()); break;
    case JOB_DECRYPT: run_archive_job('X', filled_request()); break;
    }
    job_running = false;
    remove_sink();
    // A Cancel confirmed after the job's last pump (in a box the job showed) still stops it.
    if (cancel_asked) g_state.stop = true;
    SetCursor(saved_cursor);
    SendMessage(dlg, WM_COMMAND, g_state.stop ? CMD_JOB_STOPPED : CMD_JOB_DONE, 0);
    if (HWND cancel = GetDlgItem(dlg, IDCANCEL)) DestroyWindow(cancel);
    EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
    // The job ran with the focus nowhere (or on Cancel, now gone): OK takes it, so Enter, Space and
    // Escape close the dialog.
    if (HWND ok = GetDlgItem(dlg, IDOK)) SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok), TRUE);
    InvalidateRect(dlg, nullptr, TRUE);
    UpdateWindow(dlg);
}

BOOL STATUSDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        load_pictures();
        frame_a = 0;
        frame_b = 3;
        g_status_dialog = dlg;
        EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
        EnableWindow(GetDlgItem(dlg, IDCANCEL), TRUE);
        // OK and Cancel share one place: while the job runs, Cancel lies on top, to be seen and clicked.
        SetWindowPos(GetDlgItem(dlg, IDCANCEL), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendDlgItemMessage(dlg, IDC_GAUGE_FILE, GM_SETBKCOLOR, 0, (LPARAM)RGB(192, 192, 192));
        SendDlgItemMessage(dlg, IDC_GAUGE_FILE, GM_SETBARCOLOR, 0, (LPARAM)0x0000FF);
        SendDlgItemMessage(dlg, IDC_GAUGE_TOTAL, GM_SETBKCOLOR, 0, (LPARAM)RGB(192, 192, 192));
        SetTimer(dlg, STATUS_TIMER, 1, nullptr);
        g_state.errors = false;
        return FALSE; // no control gets the focus
    case WM_TIMER:
        if (wp == STATUS_TIMER) {
            KillTimer(dlg, STATUS_TIMER);
            SendMessage(dlg, WM_COMMAND, (WPARAM)g_job_command, 0);
        }
        return TRUE;
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wp, lp)) {
        case JOB_WIPE:
        case JOB_ENCRYPT:
        case JOB_DECRYPT: run_job(dlg, GET_WM_COMMAND_ID(wp, lp)); return TRUE;
        case CMD_ANIMATION_STEP:
            frame_a = (frame_a + 1) % 6;
            frame_b = (frame_b + 1) % 6;
            draw_picture(dlg, IDC_PICTURE_LEFT, frame_a);
            draw_picture(dlg, IDC_PICTURE_RIGHT, frame_b);
            return TRUE;
        case CMD_JOB_DONE:
            set_loaded_text(dlg, IDC_STATUS_WORD, g_state.errors ? 34 : 127);
            draw_picture(dlg, IDC_PICTURE_LEFT, 6);
            draw_picture(dlg, IDC_PICTURE_RIGHT, 7);
            return TRUE;
        case CMD_JOB_STOPPED:
            set_loaded_text(dlg, IDC_STATUS_WORD, 128);
            draw_picture(dlg, IDC_PICTURE_LEFT, 8);
            draw_picture(dlg, IDC_PICTURE_RIGHT, 8);
            return TRUE;
        case IDCANCEL:
            // Once the job has ended (Cancel is gone) Escape closes the dialog as OK does.
            if (!job_running && !GetDlgItem(dlg, IDCANCEL) && IsWindowEnabled(GetDlgItem(dlg, IDOK))) {
                SendMessage(dlg, WM_COMMAND, IDOK, 0);
                return TRUE;
            }
            if (job_running) {
                if (load_string(118, g_message, sizeof g_message) <= 0) {
                    show_error(MSG_NO_STRING, " !");
                    cancel_asked = true;
                } else if (show_warning_box()) {
                    cancel_asked = true;
                }
            }
            return TRUE;
        case IDOK:
            if (!job_running) {
                delete_pictures();
                g_job_command = 0;
                g_status_dialog = nullptr;
                EndDialog(dlg, 0);
            }
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// The instance and command are stored first because the dialog procedure reads them while
// DialogBox runs. OK ends the dialog with 0 whether the job succeeded, failed or was stopped, so
// the outcome has to be read from g_state.
int run_status_dialog(HINSTANCE instance, HWND owner, int command) {
    status_instance = instance;
    g_job_command = command;
    return DialogBox(instance, MAKEINTRESOURCE(STATUS_TEMPLATE), owner, STATUSDLGPROC);
}
