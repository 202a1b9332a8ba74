// The settings record, filled from KORVAN30.INI (engine/program_records.h has the program's copy).
// A job consults PBO, CDR, IMR, DNW and RED from the copy in its request. Field names are the INI keys.
#pragma once
#include <cstdint>

struct SettingsRecord {
    std::int16_t PBW = 1; // prompt before wiping a single file
    std::int16_t PBO = 1; // prompt before overwriting a file
    std::int16_t FWE = 1; // names without extension match as if they ended in "."
    std::int16_t RED = 1; // remove directories a wipe job left empty
    std::int16_t CDR = 1; // recreate stored directories while decrypting
    std::int16_t DNW = 0; // delete instead of wiping
    std::int16_t UND = 0; // network drives may hold temporary files
    std::int16_t HVE = 1; // append the archive extension to encrypt output names
    std::int16_t NDW = 0; // wipe the selection without the Wipe Files list dialog
    std::int16_t NDC = 0; // encrypt the selection without the EnCrypt Files list dialog
    std::int16_t IMR = 1; // pump messages after every progress report
    std::int16_t DEA = 3; // default algorithm: 0 S-Rotor, 1 DES I, 2 DES II, 3 DES III
    char EXT[4] = "KV3";  // archive extension, at most 3 characters
};
