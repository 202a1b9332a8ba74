// Start-up and the main sequence of the installer: the script, the hidden main window, the install
// dialog loop, copying, the program group and the completion message.
#include "install/installer/installer.h"
#include "resources/install_ids.h"

#include <cstdio>
#include <cstring>

HINSTANCE g_instance;
HWND g_mainWindow;
HWND g_ddeWindow;
char g_sourceDir[PATH_MAX_SHORT + 1];

namespace {
constexpr const char* CAPTION = "Korvan Installation";
constexpr const char* MAIN_CLASS = "QPInstall";
constexpr const char* DDE_CLASS = "ddeClass";
#define CMD_QUIT 7

void scriptMessage(UINT id) {
    char text[256];
    if (LoadString(g_instance, id, text, sizeof text) <= 0) text[0] = 0;
    MessageBox(nullptr, text, CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

// Algorithm of the script's location: the platform's search for an existing file, then loading.
int locateScript(void) {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    char name[SCRIPT_BUF];
    loadText(436, name);
    OFSTRUCT of{};
    if (OpenFile(name, &of, OF_EXIST) == HFILE_ERROR) {
        SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
        scriptMessage(372);
        return 0;
    }
    GlobalCompact((DWORD)-1);
    LPSCRIPT s = scriptLoad(of.szPathName);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (!s) {
        scriptMessage(393);
        return 0;
    }
    return 1;
}

// A message about the record, naming it: string id formatted with the record's path (shown in ANSI).
void recordMessage(UINT id) {
    char format[256], path[OFS_MAXPATHNAME], text[512], caption[128];
    if (LoadString(g_instance, id, format, sizeof format) <= 0) format[0] = 0;
    OemToAnsi(recordPath(), path);
    std::snprintf(text, sizeof text, format, path);
    loadText(433, caption);
    MessageBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

bool registered(LPCSTR name) {
    WNDCLASS wc;
    return GetClassInfo(g_instance, name, &wc) != 0;
}
} // namespace

void installerReset(void) {
    if (LPSCRIPT s = scriptDefault()) scriptFree(s);
    g_mainWindow = nullptr;
    g_ddeWindow = nullptr;
    g_sourceDir[0] = 0;
    g_installDir[0] = 0;
    recordClear();
    copyReset();
}

LRESULT APPWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == CMD_QUIT && confirmExit(432)) {
            progressClose();
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_DESTROY:
        if (hwnd == g_mainWindow) g_mainWindow = nullptr;
        PostQuitMessage(0);
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int ddeInit(HINSTANCE instance, HINSTANCE previous) {
    g_instance = instance;
    if (!previous && !registered(DDE_CLASS)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DDEWNDPROC;
        wc.hInstance = instance;
        wc.lpszClassName = DDE_CLASS;
        if (!RegisterClass(&wc)) return 0;
    }
    g_ddeWindow = CreateWindow(DDE_CLASS, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    return g_ddeWindow != nullptr;
}

int installerInit(HINSTANCE instance, HINSTANCE previous) {
    g_instance = instance;
    if (!locateScript()) return 0;
    HDC dc = GetDC(nullptr);
    bool mono = GetDeviceCaps(dc, NUMCOLORS) == 2;
    ReleaseDC(nullptr, dc);

    if (!previous && !registered(MAIN_CLASS)) {
        WNDCLASS wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT;
        wc.lpfnWndProc = APPWNDPROC;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = MAIN_CLASS;
        if (!RegisterClass(&wc)) return 0;
    }
    g_mainWindow = CreateWindow(MAIN_CLASS, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!g_mainWindow) return 0;

    if (!previous && !registered("PRO")) {
        if (!registerProgressBar(instance)) return 0;
    }
    g_barColour = mono ? RGB(0, 0, 0) : RGB(0, 0, 255);
    g_lightColour = RGB(255, 255, 255);

    if (!ddeInit(instance, previous)) return 0;

    // The source directory: the current directory of the current drive. One too long for the copy
    // engine's paths stays empty, so the disks are asked for rather than looked for in a cut path.
    if (!_getcwd(g_sourceDir, sizeof g_sourceDir)) g_sourceDir[0] = 0;
    return 1;
}

int installerMain(HINSTANCE instance, HINSTANCE previous) {
    if (!installerInit(instance, previous)) return 1;
    for (;;) {
        if (runDialog(DLG_INSTALL, g_mainWindow, QPINSTALLDLG) == 0) {
            // A dialog that a quit took down (no display: nobody can answer it) is no choice of the
            // user's: the installer ends with the quit's code, as the platform reported it.
            MSG m;
            int quit = PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? (int)m.wParam : 0;
            if (g_mainWindow) DestroyWindow(g_mainWindow);
            return quit ? quit : 0;
        }
        if (!checkFreeSpace()) {
            warnBox(435);
            continue;
        }
        // Another program's INSTALL.LOG is neither taken over nor replaced.
        if (recordLoad() == RECORD_FOREIGN) {
            recordMessage(439);
            continue;
        }
        break;
    }
    progressOpen(g_mainWindow);
    char section[SCRIPT_BUF];
    loadText(332, section);
    int copied = copySection(section);
    // What was copied is written down also when the copy stopped, so that it can be removed.
    recordWrite();
    if (recordFailed()) {
        recordMessage(440);
        return 1;
    }
    if (!copied) return 1;
    buildGroups(g_mainWindow);
    recordWrite();
    if (recordFailed()) {
        recordMessage(440);
        return 1;
    }
    char text[256];
    loadText(438, text);
    MessageBox(g_mainWindow, text, CAPTION, MB_OK);
    return 0;
}
