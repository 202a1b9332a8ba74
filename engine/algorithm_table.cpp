// The algorithm table.
#include "engine/algorithm_table.h"
#include "engine/des_transform.h"
#include "engine/srotor.h"
#include <cstring>

// Turns a button id, an option string or a member's method tag into an algorithm, and an algorithm
// into its key buffer and cipher call. The small wrappers give both cipher families one signature,
// so callers can run a row's transform without knowing which it is. The lookups scan the constant
// table and return -1 when nothing matches, so test the result before using it as an index.
static CipherResult srotor_member(HFILE in, HFILE out, char* key, int direction, LONG file_size,
                                  const Progress& p, const MemberFrame& f) {
    return direction ? srotor_encrypt(in, out, key, file_size, p, f) : srotor_decrypt(in, out, key, file_size, p, f);
}
static CipherResult des1_member(HFILE in, HFILE out, char* key, int direction, LONG file_size, const Progress& p,
                                const MemberFrame& f) {
    return des_transform(1, in, out, key, direction, file_size, p, f);
}
static CipherResult des2_member(HFILE in, HFILE out, char* key, int direction, LONG file_size, const Progress& p,
                                const MemberFrame& f) {
    return des_transform(2, in, out, key, direction, file_size, p, f);
}
static CipherResult des3_member(HFILE in, HFILE out, char* key, int direction, LONG file_size, const Progress& p,
                                const MemberFrame& f) {
    return des_transform(3, in, out, key, direction, file_size, p, f);
}

// Rows are fetched by position, so each must sit at the index equal to its algorithm value.
const AlgorithmRow ALGORITHMS[ALGORITHM_COUNT] = {
    {ALG_SROTOR, "-SRT-", 8, offsetof(KeyBuffers, des1), srotor_member, true, 376, "DUK", "S-Rotor", "srotor"},
    {ALG_DES1, "-DES-", 8, offsetof(KeyBuffers, des1), des1_member, false, 373, "DUK", "DES I", "des"},
    {ALG_DES2, "-DE2-", 16, offsetof(KeyBuffers, des2), des2_member, false, 374, "DU2", "DES II", "des2"},
    {ALG_DES3, "-DE3-", 24, offsetof(KeyBuffers, des3), des3_member, false, 375, "DU3", "DES III", "des3"},
};

int algorithm_of_button(int id) {
    for (const AlgorithmRow& r : ALGORITHMS)
        if (r.button == id) return r.algorithm;
    return -1;
}

int algorithm_of_option(const char* option) {
    // A null option matches no row and yields -1.
    for (const AlgorithmRow& r : ALGORITHMS)
        if (option && std::strcmp(r.option, option) == 0) return r.algorithm;
    return -1;
}

int algorithm_of_tag(const BYTE* tag) {
    for (int id = ALGORITHM_FIRST_BUTTON; id <= ALGORITHM_LAST_BUTTON; id++) {
        int a = algorithm_of_button(id);
        // Compares exactly five bytes because a tag inside a header has no terminator; the packed
        // size follows it.
        if (a >= 0 && std::memcmp(tag, ALGORITHMS[a].tag, 5) == 0) return a;
    }
    return -1;
}

char* key_of(KeyBuffers& keys, Algorithm a) {
    return reinterpret_cast<char*>(&keys) + algorithm_row(a).key_slot;
}

const char* key_of(const KeyBuffers& keys, Algorithm a) {
    return reinterpret_cast<const char*>(&keys) + algorithm_row(a).key_slot;
}

void fill_every_key(KeyBuffers& keys, const char* password) {
    // The password may lie in one of the buffers (the dialogs take it into DES III's first).
    char text[sizeof(KeyBuffers)] = {};
    std::size_t n = password ? strnlen(password, sizeof text - 1) : 0;
    if (n) std::memcpy(text, password, n);
    for (const AlgorithmRow& r : ALGORITHMS) {
        char* buffer = key_of(keys, r.algorithm);
        std::memset(buffer, 0, (std::size_t)r.key_length + 1);
        // A 10-character password leaves its first 8 in the 8-character buffer, and all 10 plus
        // zero bytes in the DES II and DES III ones.
        std::memcpy(buffer, text, n < (std::size_t)r.key_length ? n : (std::size_t)r.key_length);
    }
    // Writing through volatile keeps the compiler from dropping the wipe of a buffer that is not
    // read again.
    volatile char* p = text;
    for (std::size_t i = 0; i < sizeof text; i++)
        p[i] = 0;
}
