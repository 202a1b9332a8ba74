// The program group: Program Manager's window placement, and the DDE conversation that deletes,
// creates and fills the groups the script lists.
#include "install/installer/installer.h"
#include "resources/install_ids.h"
#include "win/dde.h"
#include "win/task.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Fills Program Manager by sending it bracketed text commands over DDE. buildGroups walks the
// script's list of groups; progmanOpen connects on first use and later calls reuse that connection
// until progmanClose. Each command passes through ddeExec, which posts it and waits for the
// answer, so commands run one at a time and in order. DDEWNDPROC handles the incoming messages and
// leaves results in the variables below, where ddeConnect and ddeWaitAck pick them up. The client
// window g_ddeWindow must exist before a connection is tried.
constexpr const char* GROUP_TITLE = "Korvan for Windows";

HWND g_progman;       // the conversation's server
HWND g_lastServer;    // the window of the latest answer to a connection request
// WM_DDE_ACK answers both a connection request and a command, with different contents in lParam;
// this flag tells DDEWNDPROC which one is being answered.
BOOL g_initiating;
// The DDE_FACK bit of the latest command's answer: nonzero when the server accepted it.
WORD g_lastStatus;

// An argument of a command: as it stands when it holds nothing of the command language, else in
// double quotes (a quote inside doubled), which the Program Manager stand-in reads back exactly. A
// control character cannot be carried either way: false, and the command is not sent.
bool argument(LPCSTR text, bool alwaysQuoted, std::string& out) {
    bool plain = !alwaysQuoted && text[0] != ' ';
    // Read as unsigned bytes, so that OEM characters from 0x80 up are not negative and taken for
    // control characters.
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p < 0x20 || *p == 0x7F) return false;
        if (std::strchr(",()[]\"", *p)) plain = false;
    }
    std::size_t n = std::strlen(text);
    // A space at either end forces quotes; spaces inside do not. Read Me goes out as it stands,
    // while Say "Hi" becomes "Say ""Hi""".
    if (n && text[n - 1] == ' ') plain = false;
    if (plain) {
        out = text;
        return true;
    }
    out = "\"";
    for (LPCSTR p = text; *p; p++)
        out += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    out += "\"";
    return true;
}

#define REFUSED_CONTROL 441 // the name holds a control character
#define REFUSED_LENGTH 442  // the command would not fit its buffer

// Says that a name could not be put into a command (string why formatted with it, shown in ANSI).
void refuse(LPCSTR name, UINT why) {
    char format[256], shown[256], text[512], caption[128];
    // The string resource serves as a printf format and has to contain one %s for the name.
    if (LoadString(g_instance, why, format, sizeof format) <= 0) format[0] = 0;
    std::string printable;
    // Control characters become question marks, and the 120 character limit keeps the converted
    // name well inside shown.
    for (const unsigned char* p = (const unsigned char*)name; *p && printable.size() < 120; p++)
        printable += *p < 0x20 || *p == 0x7F ? '?' : (char)*p;
    OemToAnsi(printable.c_str(), shown);
    std::snprintf(text, sizeof text, format, shown);
    loadText(433, caption);
    MessageBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

// Sends format (one %s) with name as its argument; refused with a message when name cannot be carried.
// True when the command went out.
bool sendNamed(HWND server, LPCSTR format, LPCSTR name) {
    std::string arg;
    char cmd[128];
    if (!argument(name, false, arg)) {
        refuse(name, REFUSED_CONTROL);
        return false;
    }
    if (!formatCommand(cmd, sizeof cmd, format, arg.c_str())) {
        refuse(name, REFUSED_LENGTH);
        return false;
    }
    ddeExec(server, cmd);
    return true;
}

void send(HWND server, LPCSTR command) {
    ddeExec(server, command);
}
} // namespace

int formatCommand(LPSTR buf, UINT size, LPCSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, size, format, ap);
    va_end(ap);
    // vsnprintf returns the length it needed, without the zero: with a size of 128, 127 fits and
    // 128 is refused. The buffer is emptied so that a cut command can never be sent.
    if (n < 0 || (UINT)n >= size) {
        buf[0] = 0;
        return 0;
    }
    return 1;
}

void progmanWindowText(int w, int h, LPSTR out, UINT size) {
    // For 640 x 480 this gives "64 48 576 384 1": left, top, right and bottom, then the show
    // state.
    std::snprintf(out, size, "%d %d %d %d 1", w / 10, h / 10, w - w / 10, h - 2 * (h / 10));
}

// Has to run before Program Manager starts, since it reads these settings on starting; buildGroups
// therefore calls it ahead of the first connection.
void writeProgmanWindow(void) {
    HDC dc = GetDC(nullptr);
    int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(nullptr, dc);
    char text[64];
    progmanWindowText(w, h, text, sizeof text);
    WritePrivateProfileString("Settings", "Window", text, "progman.ini");
}

// ---- DDE ------------------------------------------------------------------------------------------------
LRESULT DDEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DDE_ACK:
        if (g_initiating) {
            // wParam is the answering server's window. If several servers answer, the last one is
            // kept. The two atoms in lParam came with the answer and are the receiver's to delete.
            g_lastServer = (HWND)wParam;
            GlobalDeleteAtom(LOWORD(lParam));
            GlobalDeleteAtom(HIWORD(lParam));
        } else {
            g_lastStatus = LOWORD(lParam) & DDE_FACK;
        }
        return 0;
    case WM_DDE_TERMINATE:
        // A DDE conversation ends with WM_DDE_TERMINATE from both sides, so it is returned to the
        // sender. The stored handles are then dropped, so no further command goes to that window.
        PostMessage((HWND)wParam, WM_DDE_TERMINATE, (WPARAM)hwnd, 0);
        if ((HWND)wParam == g_lastServer) g_lastServer = nullptr;
        if ((HWND)wParam == g_progman) g_progman = nullptr;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Returns the server's window or null. If nobody answers, application is also used as the name of
// a program to start, and the request is made once more.
HWND ddeConnect(LPCSTR application, LPCSTR topic) {
    ATOM app = GlobalAddAtom(application), top = GlobalAddAtom(topic);
    g_lastServer = nullptr;
    g_initiating = TRUE;
    // SendMessage returns only after the windows have handled the request, so answers reach
    // DDEWNDPROC during this call, while g_initiating is set.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)g_ddeWindow, MAKELPARAM(app, top));
    g_initiating = FALSE;
    if (!g_lastServer) {
        // WinExec reports failure with values up to 31.
        if (WinExec(application, SW_SHOWNORMAL) > 31) {
            g_initiating = TRUE;
            SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)g_ddeWindow, MAKELPARAM(app, top));
            g_initiating = FALSE;
        }
    }
    // Deleted only here because the second broadcast uses the same atoms.
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(top);
    return g_lastServer;
}

WORD ddeWaitAck(HWND server) {
    MSG m;
    // Fetches only DDE messages, so input and other messages stay queued during the wait. WM_QUIT
    // passes the filter nevertheless, ends the loop and gives 0.
    while (GetMessage(&m, nullptr, WM_DDE_FIRST, WM_DDE_LAST)) {
        TranslateMessage(&m);
        // Dispatching comes first because DDEWNDPROC sets g_lastStatus, which is returned just
        // below. Messages from other windows are dispatched too, but do not end the wait.
        DispatchMessage(&m);
        if ((HWND)m.wParam == server) {
            if (m.message == WM_DDE_ACK) return g_lastStatus;
            if (m.message == WM_DDE_DATA) return 1;
        }
    }
    return 0;
}

// Returns 0 when nothing was sent or the server refused, else nonzero. A null server is accepted
// and simply does nothing.
WORD ddeExec(HWND server, LPCSTR command) {
    if (!server) return 0;
    std::size_t len = std::strlen(command);
    HGLOBAL mem = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, (DWORD)len + 1);
    if (!mem) return 0;
    // The handle travels in one 16-bit half of lParam.
    if ((std::uintptr_t)mem > 0xFFFF) {
        GlobalFree(mem);
        return 0;
    }
    char* p = (char*)GlobalLock(mem);
    std::memcpy(p, command, len + 1);
    GlobalUnlock(mem);
    if (!PostMessage(server, WM_DDE_EXECUTE, (WPARAM)g_ddeWindow, MAKELPARAM(0, (WORD)(std::uintptr_t)mem))) {
        GlobalFree(mem);
        return 0;
    }
    WORD r = ddeWaitAck(server);
    // The block stays the sender's property and may be freed only now that the wait is over, as
    // the server reads the command from it.
    GlobalFree(mem);
    return r;
}

// Returns null when no server can be reached. The group argument is used only for deletegroup; the
// group created and recorded is GROUP_TITLE.
HWND progmanOpen(LPCSTR group, BOOL deleteFirst) {
    if (!g_progman) {
        HWND server = ddeConnect("PROGMAN", "PROGMAN");
        if (!server) return nullptr;
        g_progman = server;
        BringWindowToTop(server);
        ShowWindow(server, SW_RESTORE);
        // Keeps the user out of Program Manager while commands are running. progmanClose enables
        // it again, so each successful open needs that call in the end.
        EnableWindow(server, FALSE);
    }
    if (deleteFirst) sendNamed(g_progman, "[deletegroup(%s)]", group);
    if (sendNamed(g_progman, "[creategroup(%s)]", GROUP_TITLE)) recordGroup(GROUP_TITLE);
    return g_progman;
}

int progmanClose(void) {
    // Enabled before the exit command, because the window may be gone once that has been carried
    // out.
    if (g_progman) EnableWindow(g_progman, TRUE);
    send(g_progman, "[exitprogman(1)]");
    g_progman = nullptr;
    g_lastServer = nullptr;
    return 1;
}

// Returns 0, before any progress window is opened, when the script has no list of groups;
// otherwise 1, even if single groups or items were refused.
int buildGroups(HWND owner) {
    writeProgmanWindow();
    char section[SCRIPT_BUF];
    loadText(354, section);
    LPCSTR groups = scriptFindSection(nullptr, section);
    if (!groups) return 0;
    progressOpen(owner);
    progressText(ID_TEXT_1, "%s", loadText(431, nullptr));
    // One step per group line, taken below whether or not the server could be reached, so the bar
    // gets to its end.
    progressRange((WORD)scriptCountLines(groups));
    for (LPCSTR line = groups; line; line = scriptNextLine(line)) {
        char name[SCRIPT_BUF];
        if (!scriptGetField(line, 1, name, sizeof name)) name[0] = 0;
        progressText(ID_TEXT_2, "%s", name);
        if (progmanOpen(name, TRUE)) {
            char dir[SCRIPT_BUF];
            lstrcpyn(dir, g_installDir, sizeof dir);
            for (LPCSTR item = scriptFindSection(nullptr, name); item; item = scriptNextLine(item)) {
                char title[SCRIPT_BUF], program[SCRIPT_BUF], icon[SCRIPT_BUF], index[SCRIPT_BUF];
                if (!scriptGetField(item, 1, title, sizeof title)) title[0] = 0;
                if (!scriptGetField(item, 2, program, sizeof program)) program[0] = 0;
                bool hasIcon = scriptGetField(item, 3, icon, sizeof icon);
                if (!scriptGetField(item, 4, index, sizeof index)) index[0] = 0;
                progressText(ID_TEXT_3, "%s", title);
                char programPath[256], iconPath[256];
                // Only the file name from the script is used, placed in the install directory:
                // with C:\APP and a file name of RUN.EXE the path is C:\APP\RUN.EXE.
                std::snprintf(programPath, sizeof programPath, "%s\\%s", dir, pathFileName(program));
                if (hasIcon)
                    std::snprintf(iconPath, sizeof iconPath, "%s\\%s", dir, pathFileName(icon));
                else
                    std::snprintf(iconPath, sizeof iconPath, "%s\\", dir);
                // A missing index field was made an empty string above, and atoi turns that into
                // 0.
                int iconIndex = std::atoi(index);
                std::string p, t, i;
                char cmd[200];
                if (!argument(programPath, false, p) || !argument(iconPath, false, i)) {
                    refuse(programPath, REFUSED_CONTROL);
                } else if (!argument(title, true, t)) {
                    refuse(title, REFUSED_CONTROL);
                } else if (!formatCommand(cmd, sizeof cmd, "[additem(%s,%s,%s,%d)]", p.c_str(), t.c_str(), i.c_str(),
                                          iconIndex)) {
                    refuse(title, REFUSED_LENGTH);
                } else {
                    send(g_progman, cmd);
                }
            }
        }
        progressStep(1);
    }
    for (LPCSTR line = groups; line; line = scriptNextLine(line)) {
        char name[SCRIPT_BUF], flag[SCRIPT_BUF];
        if (!scriptGetField(line, 1, name, sizeof name)) name[0] = 0;
        // Second pass, after all items are in: groups whose second field is missing or empty are
        // shown as icons, which is what the 2 in showgroup asks for.
        if (!scriptGetField(line, 2, flag, sizeof flag) || !flag[0])
            if (g_progman) sendNamed(g_progman, "[showgroup(%s,2)]", name);
    }
    for (LPCSTR line = groups; line; line = scriptNextLine(line)) {
        char name[SCRIPT_BUF], flag[SCRIPT_BUF];
        // Third pass: the first line that has a second field gets another creategroup, which makes
        // Program Manager activate the group if it already exists. It comes last so that no later
        // command takes the front from it.
        if (scriptGetField(line, 2, flag, sizeof flag)) {
            scriptGetField(line, 1, name, sizeof name);
            if (g_progman && sendNamed(g_progman, "[creategroup(%s)]", name)) recordGroup(name);
            break;
        }
    }
    progmanClose();
    progressClose();
    return 1;
}
