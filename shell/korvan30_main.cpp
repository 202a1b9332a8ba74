// korvan30's process entry: binds the block-cipher library, turns the host command line into the DOS
// path the program opens, and runs the program entry.
#include "dos/paths.h"
#include "shell/main_window.h"
#include "store/secrets.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "win/user.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

CIPHRA_IMPORTS(CIPHRA_ORD_SET_KEY_8, CIPHRA_ORD_ENCRYPT_8, CIPHRA_ORD_DECRYPT_8, CIPHRA_ORD_SET_KEY_16,
               CIPHRA_ORD_ENCRYPT_16, CIPHRA_ORD_DECRYPT_16, CIPHRA_ORD_SET_KEY_24, CIPHRA_ORD_ENCRYPT_24,
               CIPHRA_ORD_DECRYPT_24);

extern "C" const char kv_module_description[] = "Korvan for Windows";

namespace {

// A file manager and a terminal name host files; the program opens DOS paths. A name that is a host
// file becomes its full DOS path on the drive map; anything else (a DOS path already) stays as given.
bool command_line_file(const char* arg, std::string& out) {
    struct stat st;
    if (::stat(arg, &st) != 0) {
        out = arg;
        return true;
    }
    char full[PATH_MAX];
    if (!::realpath(arg, full)) {
        out = arg;
        return true;
    }
    std::string dos;
    if (!kv::dos::to_dos_path(full, dos)) {
        std::fprintf(stderr, "korvan30: %s lies on no drive of the drive map, or its name has no DOS form\n",
                     full);
        return false;
    }
    out.assign(dos.size() + 1, '\0');
    OemToAnsi(dos.c_str(), out.data());
    out.resize(dos.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Before any password is typed or loaded: no core dump can hold one, and the key buffers and
    // default passwords stay out of swap where the locked-memory limit allows.
    protect_program_secrets();
    std::string line;
    if (argc > 1 && !command_line_file(argv[1], line)) line.clear();
    int status = korvan30_main(nullptr, nullptr, line.c_str(), SW_SHOWNORMAL);
    clear_program_secrets();
    return status;
}
