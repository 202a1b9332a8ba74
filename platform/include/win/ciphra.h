// CIPHRA, the block-cipher library, as the programs call it.
//
// The operations are bound by ordinal when the program starts; each name below is a slot that the
// module loader fills. A program names the ordinals it imports in one of two ways:
//
//   CIPHRA_IMPORTS(10, 9, 8);              // at file scope in the program's main source: bound before
//                                          // main runs, as the system loader would
//   static const int imports[] = {10, 9, 8};
//   ciphra_require_imports(imports, 3);    // or first thing in main/WinMain
//
// Either way a program whose library cannot be found, is not CIPHRA, or lacks an imported ordinal
// does not start: the reason goes to standard error and the process exits with status 1.
// The library is looked for beside the program, then on the system's library path; the environment
// variable KV_CIPHRA_PATH, when set, names the one file to use instead.
// Calling an operation that was not imported stops the program with a message.
#pragma once

using CIPHRA_SETKEYPROC = void (*)(const unsigned char* key);
using CIPHRA_BLOCKPROC = void (*)(const unsigned char* in, unsigned char* out);

enum {
    CIPHRA_ORD_SET_KEY_8 = 10,
    CIPHRA_ORD_ENCRYPT_8 = 9,
    CIPHRA_ORD_DECRYPT_8 = 8,
    CIPHRA_ORD_SET_KEY_16 = 7,
    CIPHRA_ORD_ENCRYPT_16 = 6,
    CIPHRA_ORD_DECRYPT_16 = 5,
    CIPHRA_ORD_SET_KEY_24 = 4,
    CIPHRA_ORD_ENCRYPT_24 = 3,
    CIPHRA_ORD_DECRYPT_24 = 2,
    // Optional, found at run time with ciphra_get_proc; a library may lack them.
    CIPHRA_ORD_ECB = 11,
    CIPHRA_ORD_ECB_VARIANT = 12,
};

// Ordinal 11: the block operation whose ordinal is `op` (9, 8, 6, 5, 3 or 2) on each of `blocks`
// 8-byte blocks from in to out, with the current key of its size; the same bytes as that many calls
// of the operation. in and out may be the same buffer but must not overlap otherwise. Returns 0, or
// -1 when op is no block operation (nothing is done).
using CIPHRA_ECBPROC = int (*)(int op, const unsigned char* in, unsigned char* out, unsigned long blocks);
// Ordinal 12: which instruction set ordinal 11 uses. 0 picks the best the machine runs, 1 portable
// 64-bit words, 2 AVX2, 3 AVX-512; any other value only asks. Returns the one in force afterwards,
// or -1 when the one asked for cannot run on this machine (the one in force stays).
using CIPHRA_ECBVARIANTPROC = int (*)(int want);
enum { CIPHRA_ECB_AUTO = 0, CIPHRA_ECB_PORTABLE = 1, CIPHRA_ECB_AVX2 = 2, CIPHRA_ECB_AVX512 = 3 };

// Single DES, 8-byte key.
extern CIPHRA_SETKEYPROC ciphra_set_key_8; // key
extern CIPHRA_BLOCKPROC ciphra_encrypt_8;  // in, out (may be the same 8 bytes)
extern CIPHRA_BLOCKPROC ciphra_decrypt_8;
// DES II, 16-byte key.
extern CIPHRA_SETKEYPROC ciphra_set_key_16;
extern CIPHRA_BLOCKPROC ciphra_encrypt_16;
extern CIPHRA_BLOCKPROC ciphra_decrypt_16;
// DES III, 24-byte key.
extern CIPHRA_SETKEYPROC ciphra_set_key_24;
extern CIPHRA_BLOCKPROC ciphra_encrypt_24;
extern CIPHRA_BLOCKPROC ciphra_decrypt_24;

// Binds the listed ordinals, all or none. Returns 0 on success; otherwise nothing is bound and
// ciphra_bind_error() tells why. Binding again (more ordinals, or the same) is allowed.
int ciphra_bind_imports(const int* ordinals, int count);
// The same from the one library file `path`, without any search.
int ciphra_bind_imports_from(const char* path, const int* ordinals, int count);
// The reason of the last failed bind, "" after a successful one.
const char* ciphra_bind_error();
// The operation at `ordinal` of the library that the last successful bind used, or nullptr when
// nothing is bound yet or the library has nothing there; cast it to the operation's type.
using CIPHRA_PROC = void (*)(void);
CIPHRA_PROC ciphra_get_proc(int ordinal);
// Program start: binds, or writes "<program>: cannot start: <reason>" to standard error and exits 1.
void ciphra_require_imports(const int* ordinals, int count);

struct CiphraImportDeclaration {
    template <typename... Ordinals> explicit CiphraImportDeclaration(Ordinals... ordinals) {
        const int list[] = {static_cast<int>(ordinals)...};
        ciphra_require_imports(list, static_cast<int>(sizeof...(Ordinals)));
    }
};
#define CIPHRA_IMPORTS(...)                                                                                  \
    namespace {                                                                                              \
    const CiphraImportDeclaration kv_ciphra_imports_{__VA_ARGS__};                                           \
    }                                                                                                        \
    static_assert(true)
