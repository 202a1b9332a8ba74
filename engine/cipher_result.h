// What a member cipher returns: finished, stopped at a report, or what it failed on. Ciphers report no
// message themselves; the member-data layer turns a failure into one.
#pragma once

enum CipherResult {
    CIPHER_DONE = 0,
    CIPHER_STOPPED = 1,
    CIPHER_READ_FAILED = -1,
    CIPHER_WRITE_FAILED = -2, // a write came short
    CIPHER_DAMAGED = -3,      // the data cannot be decrypted
};
