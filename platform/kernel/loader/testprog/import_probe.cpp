// A program that imports the CIPHRA ordinals given on its command line the way a program of the suite
// does at start, then, when 10, 9 and 8 are among them, enciphers one block and deciphers it again.
// The loader tests run it to see programs start or refuse to start.
#include <cstdio>
#include <cstdlib>

#include "win/ciphra.h"

int main(int argc, char** argv) {
    int ordinals[16] = {};
    int count = 0;
    for (int i = 1; i < argc && count < 16; ++i)
        ordinals[count++] = std::atoi(argv[i]);
    ciphra_require_imports(ordinals, count);

    int seen = 0;
    for (int i = 0; i < count; ++i)
        seen |= (ordinals[i] == 10) | (ordinals[i] == 9) << 1 | (ordinals[i] == 8) << 2;
    const bool single = seen == 7;
    std::printf("started\n");
    if (single) {
        const unsigned char key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
        const unsigned char plain[8] = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't'};
        unsigned char cipher[8];
        unsigned char back[8];
        ciphra_set_key_8(key);
        ciphra_encrypt_8(plain, cipher);
        ciphra_decrypt_8(cipher, back);
        for (unsigned char c : cipher)
            std::printf("%02x", c);
        std::printf(" ");
        for (unsigned char c : back)
            std::printf("%02x", c);
        std::printf("\n");
    }
    return 0;
}
