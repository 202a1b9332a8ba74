// Stand-in libraries for the loader tests: a CIPHRA that exports only ordinals 10, 9 and 8 (its
// "cipher" is a plain XOR with the key), or, built with STUB_MODULE_NAME, a library of another name,
// or, built with STUB_NO_TABLE, a shared object without any entry table.
#include "win/entry_table.h"

#ifndef STUB_MODULE_NAME
#define STUB_MODULE_NAME "CIPHRA"
#endif

namespace {

unsigned char stub_key[8];

void stub_set_key(const unsigned char* key) {
    for (int i = 0; i < 8; ++i)
        stub_key[i] = key[i];
}

void stub_xor(const unsigned char* in, unsigned char* out) {
    for (int i = 0; i < 8; ++i)
        out[i] = in[i] ^ stub_key[i];
}

} // namespace

#ifdef STUB_NO_TABLE
__attribute__((visibility("default"))) void stub_without_table(const unsigned char* key,
                                                              unsigned char* block) {
    stub_set_key(key);
    stub_xor(block, block);
}
#else
namespace {
const KvEntry stub_entries[] = {
    {10, reinterpret_cast<KvEntryProc>(stub_set_key)},
    {9, reinterpret_cast<KvEntryProc>(stub_xor)},
    {8, reinterpret_cast<KvEntryProc>(stub_xor)},
};
} // namespace

const KvEntryTable kv_entry_table = {
    KV_ENTRY_TABLE_MAGIC, KV_ENTRY_TABLE_VERSION, STUB_MODULE_NAME, 3, stub_entries,
};
#endif
