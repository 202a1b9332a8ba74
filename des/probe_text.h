// The known-answer test that dosprobe and desprobe both print: one key, four blocks, one line per
// block. Kept in one place so that the two programs' texts can only differ through their DES.
#pragma once
#include <cstdio>

namespace probe {

inline const unsigned char test_key[8] = {0x5d, 0x3e, 0x8b, 0x40, 0xc6, 0xf2, 0xa9, 0x17};

inline const unsigned char test_blocks[4][8] = {
    {0x0a, 0x20, 0x20, 0x20, 0x54, 0x4f, 0x20, 0x59}, // "\n   TO Y"
    {0x51, 0x44, 0x2d, 0x38, 0x30, 0x20, 0x30, 0x37}, // "QD-80 07"
    {0x54, 0x4f, 0x20, 0x59, 0x4f, 0x55, 0x52, 0x20}, // "TO YOUR "
    {0x51, 0x44, 0x2d, 0x38, 0x30, 0x20, 0x30, 0x37}, // "QD-80 07"
};

inline void print_line(const unsigned char* p, const unsigned char* c, const unsigned char* d) {
    std::printf("ECB %02x%02x%02x%02x%02x%02x%02x%02x -> %02x%02x%02x%02x%02x%02x%02x%02x -> "
                "%02x%02x%02x%02x%02x%02x%02x%02x\n",
                p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                c[7], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

// Sets the key, then encrypts each block and decrypts it again, printing the three; the closing
// newline leaves an empty line after the four result lines.
template <typename SetKey, typename Encrypt, typename Decrypt>
int run(SetKey set_key, Encrypt encrypt, Decrypt decrypt) {
    unsigned char cipher[8];
    unsigned char decrypted[8];
    set_key(test_key);
    for (const auto& block : test_blocks) {
        encrypt(block, cipher);
        decrypt(cipher, decrypted);
        print_line(block, cipher, decrypted);
    }
    std::printf("\n");
    return 0;
}

} // namespace probe
