// Salvaging a damaged archive: every member whose header reads and checks and whose data has the right
// CRC is copied byte for byte into a new archive, without a key (the CRC covers the stored bytes).
// After a damaged stretch the next header that reads and checks (method tag, header checksum, sizes
// within the file) is found and the salvage goes on from there. The damaged archive is only read.
#pragma once
#include "win/types.h"

enum SalvageKind {
    SALVAGE_SAVED,          // name: a member copied into the new archive
    SALVAGE_SKIPPED,        // from, to: bytes in which no member could be read (name: the header there)
    SALVAGE_CRC_WRONG,      // name: its data does not match its CRC
    SALVAGE_DAMAGED_DATA,   // name: CRC right, but no writer makes that layout (it cannot be decrypted)
    SALVAGE_UNKNOWN_METHOD, // name: a member of a method the program does not know
    SALVAGE_CUT_SHORT,      // name: the archive ends inside it; have of want data bytes are there
    SALVAGE_NO_END_MARKER,  // the archive ends without its end marker (nothing lost)
    // name: the first S-Rotor member saved after something was lost. S-Rotor members of one encrypt
    // job form a chain (each starts from the key the one before left), so it and the S-Rotor members
    // after it decrypt to wrong bytes when a lost member belonged to their chain (nothing more lost).
    SALVAGE_CHAIN_BROKEN,
};

struct SalvageNote {
    SalvageKind kind;
    const char* name; // OEM, null when no header names it
    long long from, to;
    DWORD have, want;
};

struct SalvageResult {
    int saved = 0; // members copied
    int lost = 0;  // members named as not saved, and damaged stretches skipped
};

// Reads the archive damaged_path (DOS) and writes what it can save into new_path (DOS), which must not
// exist yet; new_path takes its name only once it is complete (and never replaces a file). Each note
// goes to note(). 0 when nothing was lost, 1 when something was, 2 when the job was stopped, -1 when
// the archive cannot be read or the new one cannot be written (the message is shown; nothing is left
// behind).
int run_salvage_job(const char* damaged_path, const char* new_path, void (*note)(const SalvageNote&, void*),
                    void* context, SalvageResult* result);
