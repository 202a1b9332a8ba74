// WinExec for the layer's in-process tasks, and the task's error mode.
#include "win/task.h"
#include "win/dde.h"
#include "win/kernel.h"

#include <cctype>
#include <string>

namespace {
UINT g_error_mode = 0;
}

UINT SetErrorMode(UINT mode) {
    UINT old = g_error_mode;
    g_error_mode = mode;
    return old;
}

UINT WinExec(LPCSTR cmdLine, UINT show) {
    if (!cmdLine) return 2;
    std::string cmd = cmdLine;
    // The program's name: the first word, without its directory and an .EXE.
    std::string prog = cmd.substr(0, cmd.find(' '));
    std::size_t slash = prog.find_last_of("\\/:");
    if (slash != std::string::npos) prog = prog.substr(slash + 1);
    for (char& c : prog)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (prog.size() > 4 && prog.compare(prog.size() - 4, 4, ".EXE") == 0) prog.resize(prog.size() - 4);
    if (prog == "PROGMAN") return kv::progman::start() ? 33 : 8;
    return 2;
}
