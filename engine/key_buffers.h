// Key buffers that hand a password to the engine, and the current algorithm selection. The password
// dialogs fill them; the engine only reads them (S-Rotor changes the 8-character buffer in place).
#pragma once

// A password enters a buffer by clearing it to zero bytes and copying the text in.
struct KeyBuffers {
    char des1[9] = {};  // DES I key, and the S-Rotor key up to its terminator
    char des2[17] = {}; // DES II key
    char des3[25] = {}; // DES III key; the dialogs take the typed password here first
};

extern KeyBuffers g_keys;

// The current algorithm: four flags of which exactly one is set, resolved DES I, DES II, DES III,
// else S-Rotor. Their tags, keys and buttons are rows of engine/algorithm_table.h.
enum Algorithm { ALG_SROTOR = 0, ALG_DES1 = 1, ALG_DES2 = 2, ALG_DES3 = 3 };

struct AlgorithmSelection {
    bool srotor = false;
    bool des1 = false;
    bool des2 = false;
    bool des3 = true;
};

extern AlgorithmSelection g_algorithm;

Algorithm current_algorithm();
void set_current_algorithm(Algorithm a);
