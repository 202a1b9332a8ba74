// desprobe: the known-answer test of dosprobe, run through the block-cipher library's single-DES
// operations (bound by ordinals 10, 9 and 8 when the program loads) and printed into a
// console-style text window. When the library agrees with the DES core, the text is dosprobe's.
#include <cstdio>

#include "win/ciphra.h"
#include "win/services.h"

CIPHRA_IMPORTS(CIPHRA_ORD_SET_KEY_8, CIPHRA_ORD_ENCRYPT_8, CIPHRA_ORD_DECRYPT_8);

// The module description, as the program's module-definition file gave it.
extern "C" const char kv_module_description[] = "Validates the NBS DES Algorithm";

namespace {

const unsigned char test_key[8] = {0x5d, 0x3e, 0x8b, 0x40, 0xc6, 0xf2, 0xa9, 0x17};

const unsigned char test_blocks[4][8] = {
    {0x0a, 0x20, 0x20, 0x20, 0x54, 0x4f, 0x20, 0x59}, // "\n   TO Y"
    {0x51, 0x44, 0x2d, 0x38, 0x30, 0x20, 0x30, 0x37}, // "QD-80 07"
    {0x54, 0x4f, 0x20, 0x59, 0x4f, 0x55, 0x52, 0x20}, // "TO YOUR "
    {0x51, 0x44, 0x2d, 0x38, 0x30, 0x20, 0x30, 0x37}, // "QD-80 07"
};

void print_line(const unsigned char* p, const unsigned char* c, const unsigned char* d) {
    std::printf("ECB %02x%02x%02x%02x%02x%02x%02x%02x -> %02x%02x%02x%02x%02x%02x%02x%02x -> "
                "%02x%02x%02x%02x%02x%02x%02x%02x\n",
                p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                c[7], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

int probe_main() {
    unsigned char cipher[8];
    unsigned char decrypted[8];
    ciphra_set_key_8(test_key);
    for (const auto& block : test_blocks) {
        ciphra_encrypt_8(block, cipher);
        ciphra_decrypt_8(cipher, decrypted);
        print_line(block, cipher, decrypted);
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main() {
    return kv_console_main(probe_main, nullptr);
}
