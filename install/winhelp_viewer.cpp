// WINHELP.EXE: the help viewer as a program of its own, as the program group's help item starts it.
//   WINHELP.EXE FILE.HLP     (a host path; shown from its index until the viewer is closed)
#include "win/kernel.h"
#include "win/services.h"
#include "win/user.h"
#include "dos/paths.h"
#include "services/winhelp.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WINHELP.EXE FILE.HLP\n");
        return 2;
    }
    char real[PATH_MAX];
    std::string dos;
    if (!::realpath(argv[1], real) || !kv::dos::to_dos_path(real, dos)) {
        std::fprintf(stderr, "WINHELP.EXE: %s lies on no drive\n", argv[1]);
        return 1;
    }
    if (!WinHelp(nullptr, dos.c_str(), HELP_INDEX, 0)) return 1;
    MSG m;
    // The viewer ends with its window.
    while (IsWindow(kv::services::help_viewer_window()) && GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return 0;
}
