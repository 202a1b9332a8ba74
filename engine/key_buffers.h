// Key buffers that hand a password to a job, and the algorithms. The password dialogs fill the
// program's buffers; a job gets a copy in its request.
#pragma once

// A password enters a buffer by clearing it to zero bytes and copying the text in.
struct KeyBuffers {
    char des1[9] = {};  // DES I key, and the S-Rotor key up to its terminator
    char des2[17] = {}; // DES II key
    char des3[25] = {}; // DES III key; the dialogs take the typed password here first
};

// Their tags, keys and buttons are rows of engine/algorithm_table.h.
enum Algorithm { ALG_SROTOR = 0, ALG_DES1 = 1, ALG_DES2 = 2, ALG_DES3 = 3 };
