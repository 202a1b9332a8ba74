// Key buffers, default user passwords and their stored form.
#include "store/passwords_store.h"
#include "engine/des_transform.h"
#include "engine/algorithm_table.h"
#include "store/settings.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>

// Holds the default passwords and moves them between memory and the settings profile, where they
// lie as hexadecimal text encrypted under the store key. Loading decodes and decrypts that text
// into both the current and the stored copy; saving goes the opposite way from the key buffers.
// Taking the key buffers changes the current copy alone, so a difference between the copies marks
// an unsaved change. The ciphers set the CIPHRA key right before running their blocks.
DefaultPasswords g_defaults;

// Clearing capacity + 1 bytes first supplies the terminator and wipes the tail of a longer earlier
// password. With capacity 8, "abcdefghij" is cut to "abcdefgh".
void fill_key_buffer(char* buffer, int capacity, LPCSTR text) {
    std::memset(buffer, 0, (size_t)capacity + 1);
    size_t n = text ? std::strlen(text) : 0;
    if (n > (size_t)capacity) n = (size_t)capacity;
    std::memcpy(buffer, text, n);
}

namespace {

void run_blocks(const BYTE* in, BYTE* out, int blocks, CIPHRA_BLOCKPROC op) {
    for (int i = 0; i < blocks; i++) {
        BYTE block[8];
        // The copy lets in and out be the same buffer, which is how loading and saving call the
        // ciphers.
        std::memcpy(block, in + 8 * i, 8);
        op(block, out + 8 * i);
    }
}

// The key gets no terminator: exactly size bytes are filled, a longer store key being cut and a
// shorter one zero-padded.
void key_of(LPCSTR store_key, int size, BYTE* key) {
    std::memset(key, 0, (size_t)size);
    size_t n = store_key ? std::strlen(store_key) : 0;
    std::memcpy(key, store_key, n < (size_t)size ? n : (size_t)size);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void store_cipher_8(const BYTE* in, BYTE* out, LPCSTR store_key, int direction) {
    BYTE key[8];
    key_of(store_key, 8, key);
    ciphra_set_key_8(key);
    run_blocks(in, out, 1, direction == STORE_ENCRYPT ? ciphra_encrypt_8 : ciphra_decrypt_8);
}

void store_cipher_16(const BYTE* in, BYTE* out, LPCSTR store_key, int direction) {
    BYTE key[16];
    key_of(store_key, 16, key);
    ciphra_set_key_16(key);
    run_blocks(in, out, 2, direction == STORE_ENCRYPT ? ciphra_encrypt_16 : ciphra_decrypt_16);
}

void store_cipher_24(const BYTE* in, BYTE* out, LPCSTR store_key, int direction) {
    BYTE key[24];
    key_of(store_key, 24, key);
    ciphra_set_key_24(key);
    run_blocks(in, out, 3, direction == STORE_ENCRYPT ? ciphra_encrypt_24 : ciphra_decrypt_24);
}

void hex_encode(const BYTE* bytes, int n, LPSTR text) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < n; i++) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    text[2 * n] = 0;
}

BOOL hex_decode(LPCSTR text, int n, BYTE* out) {
    BOOL exact = TRUE;
    LPCSTR p = text;
    for (int i = 0; i < n; i++) {
        // A pair, or what is left of it when the text ends: nothing past the terminator is read.
        char c0 = p[0];
        char c1 = c0 ? p[1] : 0;
        int d0 = hex_digit(c0), d1 = hex_digit(c1);
        int value = 0;
        // The pair "4G" gives 4 and "G4" gives 0; either one makes the whole result inexact.
        if (d0 >= 0) value = d1 >= 0 ? d0 * 16 + d1 : d0;
        if (d0 < 0 || d1 < 0) exact = FALSE;
        out[i] = (BYTE)value;
        // Advances only by the characters present, so a text ending in half a pair stops at its
        // terminator and later rounds yield 0.
        p += c0 ? (c1 ? 2 : 1) : 0;
    }
    if (*p) exact = FALSE;
    out[n] = 0;
    return exact;
}

BOOL random_key(LPSTR buffer, int n) {
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int written = 0;
    // One call may return fewer bytes than asked and some are dropped below, so the pool is
    // refilled until n characters are written.
    while (written < n) {
        unsigned char pool[64];
        ssize_t got = getrandom(pool, sizeof pool, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            buffer[0] = 0;
            return FALSE;
        }
        // 248 = 4 * 62: bytes above it are dropped so that every character is equally likely.
        for (ssize_t i = 0; i < got && written < n; i++) {
            if (pool[i] < 248) buffer[written++] = alphabet[pool[i] % 62];
        }
    }
    buffer[n] = 0;
    return TRUE;
}

namespace {

// A profile of the Windows directory, on the host, found without regard to case as the profile service
// finds it.
std::string profile_host_path(const char* file) {
    std::string dir = kv::windows_dir_host();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, file) == 0) {
                std::string path = dir + "/" + e->d_name;
                closedir(d);
                return path;
            }
        }
        closedir(d);
    }
    return dir + "/" + file;
}

// Only its owner may read the key: looser permissions are tightened.
void keep_owner_only() {
    std::string path = profile_host_path(STORE_KEY_FILE);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077)) chmod(path.c_str(), st.st_mode & 0700);
}

} // namespace

void get_store_key(char key[25]) {
    std::memset(key, 0, 25);
    keep_owner_only();
    char text[256];
    GetPrivateProfileString(STORE_KEY_SECTION, STORE_KEY_KEY, "", text, sizeof text, STORE_KEY_FILE);
    if (!text[0]) lstrcpy(text, STORE_KEY_DEFAULT);
    lstrcpyn(key, text, 25);
}

BOOL set_store_key(LPCSTR key) {
    BOOL ok = WritePrivateProfileString(STORE_KEY_SECTION, STORE_KEY_KEY, key, STORE_KEY_FILE);
    // Has to follow the write, which may have just created the file with wider permissions.
    keep_owner_only();
    return ok;
}

namespace {

// One stored default per key buffer: the first row of the table that names the buffer says how it is
// kept (S-Rotor shares DES I's).
bool first_of_its_buffer(const AlgorithmRow& row) {
    for (const AlgorithmRow& r : ALGORITHMS) {
        if (r.key_slot == row.key_slot) return &r == &row;
    }
    return false;
}

void store_cipher(int key_length, const BYTE* in, BYTE* out, LPCSTR store_key, int direction) {
    switch (key_length) {
    case 8: store_cipher_8(in, out, store_key, direction); break;
    case 16: store_cipher_16(in, out, store_key, direction); break;
    default: store_cipher_24(in, out, store_key, direction); break;
    }
}

} // namespace

namespace {

// The store key's check value, kept under STORE_CHECK_KEY beside the stored defaults: a zero block
// encrypted under the whole key. Defaults saved under another key are then known to be unreadable
// instead of being taken as the garbage they decrypt to.
void store_key_check(const char key[25], char text[17]) {
    BYTE zero[24] = {}, out[24];
    store_cipher_24(zero, out, key, STORE_ENCRYPT);
    hex_encode(out, 8, text);
}

// A key buffer as a password dialog fills it: text without control characters, then zero bytes only.
// Under a wrong store key (defaults saved before the check value was kept) this is seldom what comes out.
bool plausible_key_buffer(const BYTE* bytes, int n) {
    int i = 0;
    while (i < n && bytes[i] >= 0x20 && bytes[i] != 0x7F)
        i++;
    while (i < n && bytes[i] == 0)
        i++;
    return i == n;
}

// Only its owner may read a settings file that holds the stored defaults.
void keep_settings_owner_only() {
    std::string path = profile_host_path(SETTINGS_FILE);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077)) chmod(path.c_str(), st.st_mode & 0700);
}

int g_unreadable_defaults = 0;

} // namespace

int load_default_passwords(void) {
    char key[25];
    get_store_key(key);
    char check[256], expected[17];
    GetPrivateProfileString(SETTINGS_SECTION, STORE_CHECK_KEY, "", check, sizeof check, SETTINGS_FILE);
    store_key_check(key, expected);
    const bool other_key = check[0] && lstrcmpi(check, expected) != 0;
    int unreadable = 0, found = 0;
    for (const AlgorithmRow& r : ALGORITHMS) {
        if (!first_of_its_buffer(r)) continue;
        char text[256];
        GetPrivateProfileString(SETTINGS_SECTION, r.stored_default, "", text, sizeof text, SETTINGS_FILE);
        BYTE bytes[25];
        char* current = key_of(g_defaults.current, r.algorithm);
        char* stored = key_of(g_defaults.stored, r.algorithm);
        std::memset(current, 0, (size_t)r.key_length + 1);
        std::memset(stored, 0, (size_t)r.key_length + 1);
        if (!text[0]) continue;
        found++;
        // An unreadable stored text gives no default rather than an unknown one.
        if (other_key || !hex_decode(text, r.key_length, bytes)) {
            unreadable++;
            continue;
        }
        store_cipher(r.key_length, bytes, bytes, key, STORE_DECRYPT);
        bytes[r.key_length] = 0;
        if (!plausible_key_buffer(bytes, r.key_length)) {
            unreadable++;
        } else {
            lstrcpyn(current, (const char*)bytes, r.key_length + 1);
            lstrcpyn(stored, (const char*)bytes, r.key_length + 1);
        }
        explicit_bzero(bytes, sizeof bytes);
    }
    if (found) keep_settings_owner_only();
    explicit_bzero(key, sizeof key);
    forget_cipher_keys();
    g_unreadable_defaults = unreadable;
    return unreadable;
}

int unreadable_default_passwords(void) {
    return g_unreadable_defaults;
}

LPCSTR current_default_password(Algorithm algorithm) {
    return key_of(g_defaults.current, algorithm);
}

BOOL default_password_unsaved(Algorithm algorithm) {
    return std::strcmp(key_of(g_defaults.current, algorithm), key_of(g_defaults.stored, algorithm)) != 0;
}

void take_default_passwords(void) {
    for (const AlgorithmRow& r : ALGORITHMS)
        fill_key_buffer(key_of(g_defaults.current, r.algorithm), r.key_length, key_of(g_keys, r.algorithm));
}

void save_default_passwords(void) {
    // The first save makes a store key of its own: under the built-in one, which every copy of the
    // program knows, the stored form would protect nothing. Without a file for it, the built-in key stays.
    char text[256];
    GetPrivateProfileString(STORE_KEY_SECTION, STORE_KEY_KEY, "", text, sizeof text, STORE_KEY_FILE);
    if (!text[0]) {
        char made[25];
        if (random_key(made, 24)) set_store_key(made);
        explicit_bzero(made, sizeof made);
    }
    explicit_bzero(text, sizeof text);
    char key[25];
    get_store_key(key);
    for (const AlgorithmRow& r : ALGORITHMS) {
        if (!first_of_its_buffer(r)) continue;
        const char* buffer = key_of(g_keys, r.algorithm);
        BYTE bytes[24];
        std::memcpy(bytes, buffer, (size_t)r.key_length);
        store_cipher(r.key_length, bytes, bytes, key, STORE_ENCRYPT);
        char text[49];
        hex_encode(bytes, r.key_length, text);
        WritePrivateProfileString(SETTINGS_SECTION, r.stored_default, text, SETTINGS_FILE);
        fill_key_buffer(key_of(g_defaults.current, r.algorithm), r.key_length, buffer);
        fill_key_buffer(key_of(g_defaults.stored, r.algorithm), r.key_length, buffer);
        explicit_bzero(bytes, sizeof bytes);
    }
    char check[17];
    store_key_check(key, check);
    WritePrivateProfileString(SETTINGS_SECTION, STORE_CHECK_KEY, check, SETTINGS_FILE);
    keep_settings_owner_only();
    explicit_bzero(key, sizeof key);
    forget_cipher_keys();
    g_unreadable_defaults = 0;
}
