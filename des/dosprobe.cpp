// dosprobe: known-answer test of the program's own DES core. One fixed key, four fixed blocks, each
// encrypted and decrypted again; the lines are the reference that desprobe is held against.
#include "des/des16.h"
#include "des/probe_text.h"

int main() {
    return probe::run(des_set_key, des_encrypt_block, des_decrypt_block);
}
