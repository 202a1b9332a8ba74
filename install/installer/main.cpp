// install: the installer of Korvan for Windows, run from the first distribution disk.
//   install               installs (the install script korvan30.inf is found beside it or on the PATH)
//   install --remove DIR  removes what the installation into host directory DIR recorded
#include "install/installer/installer.h"
#include "display/display.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--remove") == 0) {
        kv::display::use_headless();
        // No script is needed to remove; the DDE client is, for the program groups.
        if (!ddeInit(nullptr, nullptr)) return 1;
        return removeInstallation(argv[2], stdout, stderr);
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: install\n       install --remove DIR\n");
        return 2;
    }
    return installerMain(nullptr, nullptr);
}
