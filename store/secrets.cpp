// Locking and clearing the program-wide secrets.
#include "store/secrets.h"
#include "engine/key_buffers.h"
#include "store/passwords_store.h"
#include "win/secrets.h"
#include "engine/program_records.h"

// Locks three regions, g_keys, g_defaults and g_job.keys, and at the end releases the same three,
// so a region added to one function belongs in the other too.
bool protect_program_secrets() {
    kv_no_core_dumps();
    // Each result gets its own variable, since calls joined by && would leave the later regions
    // unlocked after a first failure.
    bool keys = kv_lock_secret(&g_keys, sizeof g_keys);
    bool defaults = kv_lock_secret(&g_defaults, sizeof g_defaults);
    bool request = kv_lock_secret(&g_job.keys, sizeof g_job.keys);
    return keys && defaults && request;
}

void clear_program_secrets() {
    kv_release_secret(&g_keys, sizeof g_keys);
    kv_release_secret(&g_defaults, sizeof g_defaults);
    kv_release_secret(&g_job.keys, sizeof g_job.keys);
}
