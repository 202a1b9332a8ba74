// korvan30's process entry: binds the block-cipher library, turns the host command line into the DOS
// path the program opens, and runs the program entry.
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "store/secrets.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "win/user.h"
#include <string>

CIPHRA_IMPORTS(CIPHRA_ORD_SET_KEY_8, CIPHRA_ORD_ENCRYPT_8, CIPHRA_ORD_DECRYPT_8, CIPHRA_ORD_SET_KEY_16,
               CIPHRA_ORD_ENCRYPT_16, CIPHRA_ORD_DECRYPT_16, CIPHRA_ORD_SET_KEY_24, CIPHRA_ORD_ENCRYPT_24,
               CIPHRA_ORD_DECRYPT_24);

extern "C" const char kv_module_description[] = "Korvan for Windows";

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
