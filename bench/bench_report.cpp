// bench-links: kv_ui
//
// The cost of one progress report as the engine makes it: five static texts set, two gauge-like
// controls repainted at once, one command sent to the dialog, then the pending messages pumped.
// Run headless (KV_HEADLESS=1) and with a window (a display, e.g. under xvfb-run); goals: under 20 µs
// headless and under 50 µs with a window.
#include "display/display.h"
#include "win/resources.h"
#include "win/styles.h"
#include "win/windows.h"
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr DWORD C = WS_CHILD | WS_VISIBLE;
// The ids must match those in report, which reaches the five texts and two gauges by number.
// BenchGauge is registered by open_status.
const RcControl controls[] = {
    {"STATIC", "", 258, C | SS_LEFT, 0, 60, 8, 120, 8},
    {"STATIC", "", 240, C | SS_LEFT, 0, 60, 20, 120, 8},
    {"STATIC", "", 259, C | SS_LEFT, 0, 60, 32, 60, 8},
    {"STATIC", "", 261, C | SS_RIGHT, 0, 60, 44, 60, 8},
    {"STATIC", "", 263, C | SS_RIGHT, 0, 60, 56, 60, 8},
    {"BenchGauge", "STATUS1", 265, C, 0, 10, 70, 160, 12},
    {"BenchGauge", "STATUS2", 266, C, 0, 10, 86, 160, 12},
    {"BorBtn", "Cancel", IDCANCEL, C | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 104, 40, 20},
};
const RcDialog dialog = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE,
                         0,
                         20,
                         20,
                         190,
                         130,
                         "Status Information",
                         "BorDlg",
                         "",
                         "",
                         0,
                         sizeof controls / sizeof controls[0],
                         controls};
// Type 5 is a dialog resource; id 7 is what CreateDialog asks for.
const RcEntry entries[] = {{5, 7, nullptr, &dialog}};
const RcModule module = {"BENCHREPORT", 0, nullptr, 1, entries};
HINSTANCE inst() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0xBE7C));
}

int g_commands = 0;

// A gauge like the status dialog's: a bar and a percentage, repainted at once on a new position.
LRESULT GAUGEPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_USER + 2:
        // The position lives in the window's two extra bytes, reserved by cbWndExtra in
        // open_status.
        SetWindowWord(h, 0, static_cast<WORD>(wp));
        InvalidateRect(h, nullptr, FALSE);
        // Sends WM_PAINT at once, so the repaint happens inside the sender's call and is part of
        // the timed report.
        UpdateWindow(h);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
        // Keeps the position within 0 to 100. The text is then always four characters, " 42%" or
        // "100%", which is the length passed to ExtTextOut.
        int pos = GetWindowWord(h, 0) % 101;
        char text[8];
        wsprintf(text, "%3d%%", pos);
        RECT f = r, e = r;
        // Splits the inside at the position, multiplying before dividing to keep precision. In a
        // client area 160 pixels wide the inside runs from 1 to 159; at 50 the bar ends at 1 + 158
        // * 50 / 100 = 80.
        f.right = r.left + (r.right - r.left) * pos / 100;
        e.left = f.right;
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, RGB(255, 255, 255));
        // The same text is drawn twice at one place, each time clipped to one part and filling its
        // background. A digit across the bar's edge thus changes colour there, and no separate
        // erase is needed.
        ExtTextOut(dc, r.right / 2 - 12, 0, ETO_OPAQUE | ETO_CLIPPED, &e, text, 4, nullptr);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 255));
        ExtTextOut(dc, r.right / 2 - 12, 0, ETO_OPAQUE | ETO_CLIPPED, &f, text, 4, nullptr);
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

BOOL STATUSPROC(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && wp == 330) {
        ++g_commands;
        return TRUE;
    }
    return FALSE;
}

// Creates the dialog once and returns it again on later calls, since the library may call the
// benchmark several times to settle the iteration count. Resources are bound and the gauge class
// registered before CreateDialog, which needs both.
HWND open_status() {
    static HWND dlg = nullptr;
    if (dlg && IsWindow(dlg)) return dlg;
    RcRegisterModule(&module);
    RcBindInstance(inst(), "BENCHREPORT");
    WNDCLASS wc{};
    wc.lpfnWndProc = GAUGEPROC;
    wc.cbWndExtra = 2;
    wc.lpszClassName = "BenchGauge";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    dlg = CreateDialog(inst(), MAKEINTRESOURCE(7), nullptr, STATUSPROC);
    MSG m;
    // Empties the queue of messages from the creation, so that the first timed report does not pay
    // for them.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    return dlg;
}

void report(HWND dlg, long i) {
    char b[64];
    wsprintf(b, "%ld", i);
    SetDlgItemText(dlg, 258, (i & 1) ? "Encrypting" : "Reading");
    SetDlgItemText(dlg, 240, b);
    SetDlgItemText(dlg, 259, b);
    SetDlgItemText(dlg, 261, b);
    SetDlgItemText(dlg, 263, b);
    SendDlgItemMessage(dlg, 265, WM_USER + 2, static_cast<WPARAM>(i % 101), 0);
    // Moves one step every seventh report, while the first gauge moves each time: at i = 700 they
    // stand at 100 and 94.
    SendDlgItemMessage(dlg, 266, WM_USER + 2, static_cast<WPARAM>((i / 7) % 101), 0);
    SendMessage(dlg, WM_COMMAND, 330, 0);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessage returns true for a message it has already processed, which must not be
        // dispatched a second time.
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

void BM_progress_report(benchmark::State& st) {
    HWND dlg = open_status();
    if (!dlg) {
        st.SkipWithError("status dialog could not be made");
        return;
    }
    long i = 0;
    for (auto _ : st)
        report(dlg, ++i);
    // Tells which of the two goals the time is to be held against.
    st.SetLabel(kv::display::backend().is_headless() ? "headless" : "window");
}
BENCHMARK(BM_progress_report);

} // namespace

BENCHMARK_MAIN();
