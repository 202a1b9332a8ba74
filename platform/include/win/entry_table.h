// The entry table through which a library of this suite exports its operations by ordinal number.
//
// A library exports exactly one symbol by name, KV_ENTRY_TABLE_SYMBOL, of type KvEntryTable; every
// operation is reached through its ordinal in that table, never through its own name, so a library
// may rename its internals freely while the ordinals stay fixed.
#ifndef KV_WIN_ENTRY_TABLE_H
#define KV_WIN_ENTRY_TABLE_H

#define KV_ENTRY_TABLE_SYMBOL "kv_entry_table"
#define KV_ENTRY_TABLE_MAGIC 0x4e45564bu /* "KVEN" in memory order */
#define KV_ENTRY_TABLE_VERSION 1u

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*KvEntryProc)(void);

struct KvEntry {
    unsigned ordinal;
    KvEntryProc proc; /* cast back to the operation's real type before calling */
};

struct KvEntryTable {
    unsigned magic;          /* KV_ENTRY_TABLE_MAGIC */
    unsigned version;        /* KV_ENTRY_TABLE_VERSION */
    const char* module_name; /* e.g. "CIPHRA": what the importing program asks for */
    unsigned count;
    const struct KvEntry* entries;
};

/* The table itself: each library defines it (the loader finds it by KV_ENTRY_TABLE_SYMBOL), exported
   whatever the library's default visibility. */
__attribute__((visibility("default"))) extern const struct KvEntryTable kv_entry_table;

#ifdef __cplusplus
}
#endif

#endif
