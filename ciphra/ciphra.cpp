// CIPHRA: DES on single 8-byte blocks with 8-, 16- and 24-byte keys, exported by ordinal only.
//
// Single DES is nettle's. DES II and DES III are two and three single-DES encryptions in a row with
// independent 8-byte keys (bytes 0-7, 8-15, 16-23), decrypted in reverse order. That combination is
// what archives and stored passwords were written with, so it never changes.
//
// Each key size keeps its own current key; setting one size leaves the others in force.
#include <nettle/des.h>

#include "win/entry_table.h"

namespace {

struct CiphraKeys {
    des_ctx single;
    des_ctx two[2];
    des_ctx three[3];
};
CiphraKeys ciphra_keys;

// nettle answers 0 for weak and semi-weak keys but schedules them all the same. Passwords may well
// give such keys (all equal letters, for one), and they must work, so the answer is not looked at.
void schedule(des_ctx* ctx, const unsigned char* key) {
    static_cast<void>(des_set_key(ctx, key));
}

void set_key_8(const unsigned char* key) {
    schedule(&ciphra_keys.single, key);
}

void encrypt_8(const unsigned char* in, unsigned char* out) {
    des_encrypt(&ciphra_keys.single, DES_BLOCK_SIZE, out, in);
}

void decrypt_8(const unsigned char* in, unsigned char* out) {
    des_decrypt(&ciphra_keys.single, DES_BLOCK_SIZE, out, in);
}

void set_key_16(const unsigned char* key) {
    schedule(&ciphra_keys.two[0], key);
    schedule(&ciphra_keys.two[1], key + 8);
}

void encrypt_16(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_encrypt(&ciphra_keys.two[0], DES_BLOCK_SIZE, middle, in);
    des_encrypt(&ciphra_keys.two[1], DES_BLOCK_SIZE, out, middle);
}

void decrypt_16(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_decrypt(&ciphra_keys.two[1], DES_BLOCK_SIZE, middle, in);
    des_decrypt(&ciphra_keys.two[0], DES_BLOCK_SIZE, out, middle);
}

void set_key_24(const unsigned char* key) {
    schedule(&ciphra_keys.three[0], key);
    schedule(&ciphra_keys.three[1], key + 8);
    schedule(&ciphra_keys.three[2], key + 16);
}

void encrypt_24(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_encrypt(&ciphra_keys.three[0], DES_BLOCK_SIZE, middle, in);
    des_encrypt(&ciphra_keys.three[1], DES_BLOCK_SIZE, middle, middle);
    des_encrypt(&ciphra_keys.three[2], DES_BLOCK_SIZE, out, middle);
}

void decrypt_24(const unsigned char* in, unsigned char* out) {
    unsigned char middle[DES_BLOCK_SIZE];
    des_decrypt(&ciphra_keys.three[2], DES_BLOCK_SIZE, middle, in);
    des_decrypt(&ciphra_keys.three[1], DES_BLOCK_SIZE, middle, middle);
    des_decrypt(&ciphra_keys.three[0], DES_BLOCK_SIZE, out, middle);
}

template <typename F> KvEntryProc entry(F* f) {
    return reinterpret_cast<KvEntryProc>(f);
}

const KvEntry ciphra_entries[] = {
    {10, entry(set_key_8)}, {9, entry(encrypt_8)},  {8, entry(decrypt_8)},
    {7, entry(set_key_16)}, {6, entry(encrypt_16)}, {5, entry(decrypt_16)},
    {4, entry(set_key_24)}, {3, entry(encrypt_24)}, {2, entry(decrypt_24)},
};

} // namespace

const KvEntryTable kv_entry_table = {
    KV_ENTRY_TABLE_MAGIC,
    KV_ENTRY_TABLE_VERSION,
    "CIPHRA",
    sizeof(ciphra_entries) / sizeof(ciphra_entries[0]),
    ciphra_entries,
};
