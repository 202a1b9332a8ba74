// desprobe: the known-answer test of dosprobe, run through the block-cipher library's single-DES
// operations (bound by ordinals 10, 9 and 8 when the program loads) and printed into a
// console-style text window. When the library agrees with the DES core, the text is dosprobe's.
#include "des/probe_text.h"
#include "win/ciphra.h"
#include "win/services.h"

CIPHRA_IMPORTS(CIPHRA_ORD_SET_KEY_8, CIPHRA_ORD_ENCRYPT_8, CIPHRA_ORD_DECRYPT_8);

// The module description, as the program's module-definition file gave it.
extern "C" const char kv_module_description[] = "Validates the NBS DES Algorithm";

namespace {

int probe_main() {
    return probe::run(ciphra_set_key_8, ciphra_encrypt_8, ciphra_decrypt_8);
}

} // namespace

int main() {
    return kv_console_main(probe_main, nullptr);
}
