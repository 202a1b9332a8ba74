// Passwords without windows: how a password enters the key buffers (engine/key_buffers.h), the current
// default user passwords and their stored copies, the store ciphers over CIPHRA, the hexadecimal form
// of KORVAN30.INI, random keys, and the store key setting.
//
// The store key is not kept in KORVAN30.INI: it is the key "Key" of section [Store] in the profile
// KVSTORE.INI, which lives in the Windows directory of the configuration directory
// ($XDG_CONFIG_HOME/korvan/windows/KVSTORE.INI; KV_WINDOWS_DIR overrides the directory). The file is
// kept owner-only. Without the file or the key the default "Mvqt Lkzr Hupy Dxwc 5.7b" applies (files
// saved so still load); the first save of the defaults makes a random key there.
#pragma once
#include "engine/key_buffers.h"
#include "win/types.h"

#define STORE_KEY_FILE "KVSTORE.INI"
#define STORE_KEY_SECTION "Store"
#define STORE_KEY_KEY "Key"
#define STORE_KEY_DEFAULT "Mvqt Lkzr Hupy Dxwc 5.7b"
#define STORE_CHECK_KEY "DUC"

// Laid out as the key buffers, so that the algorithm table finds each algorithm's default.
struct DefaultPasswords {
    KeyBuffers current; // the current defaults (DES I's also S-Rotor's, and the lock screen's)
    KeyBuffers stored;  // the three as last loaded from or saved to KORVAN30.INI
};

extern DefaultPasswords g_defaults;

// The current default of an algorithm (DES I's for S-Rotor), and whether it differs (with case) from
// its stored copy: it was changed with OK in the Default User Passwords dialog and not saved.
LPCSTR current_default_password(Algorithm algorithm);
BOOL default_password_unsaved(Algorithm algorithm);

// Clears the buffer (capacity characters plus the terminator) and copies at most capacity characters.
void fill_key_buffer(char* buffer, int capacity, LPCSTR text);

enum { STORE_ENCRYPT = 0, STORE_DECRYPT = 1 };
// Sets the key from the first 8/16/24 characters of the store key (zero-padded when shorter) and runs
// 1/2/3 blocks from in to out (they may be the same buffer).
void store_cipher_8(const BYTE* in, BYTE* out, LPCSTR store_key, int direction);
void store_cipher_16(const BYTE* in, BYTE* out, LPCSTR store_key, int direction);
void store_cipher_24(const BYTE* in, BYTE* out, LPCSTR store_key, int direction);

// 2n lowercase digits and a terminator (text: 2n + 1 bytes).
void hex_encode(const BYTE* bytes, int n, LPSTR text);
// n bytes and a terminator (out: n + 1 bytes). Each pair gives one byte (either case); a pair that is not
// two digits gives the value of the digits at its start, 0 when there are none. Nothing past the text's
// terminator is read: bytes for which the text has no pair are 0. Returns TRUE when the text was
// exactly 2n hexadecimal digits.
BOOL hex_decode(LPCSTR text, int n, BYTE* out);

// n random characters of 0-9, A-Z, a-z (uniform, from the kernel's random source) and a terminator.
// Returns FALSE (buffer emptied) when no random bytes can be had.
BOOL random_key(LPSTR buffer, int n);

// The store key setting (24 characters and a terminator; shorter keys are zero-padded).
void get_store_key(char key[25]);
// Writes the store key setting into its owner-only file (for setting it up; the program never does).
BOOL set_store_key(LPCSTR key);

// Command 340: reads DUK, DU2 and DU3 and makes them the current defaults and stored copies. A text that
// is not exactly 16/32/48 hexadecimal digits, or that the store key does not read (saved under another
// key: its check value DUC differs, or what it decrypts to is no key buffer), leaves that default empty.
// Returns the number of stored defaults left empty so; unreadable_default_passwords() keeps it.
int load_default_passwords(void);
int unreadable_default_passwords(void);
// OK of the Default User Passwords dialog: the three key buffers become the current defaults.
void take_default_passwords(void);
// "&Save" of that dialog: encrypts the three key buffers under the store key, writes DUK, DU2, DU3 and
// the store key's check value DUC, and makes the texts the current defaults and stored copies. The first
// save, while KVSTORE.INI holds no key, writes a random one there (owner-only); KORVAN30.INI is made
// owner-only.
void save_default_passwords(void);
