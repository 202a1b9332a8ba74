// The CIPHRA import slots and their binding by ordinal.
#include "win/ciphra.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/kernel/loader/module_loader.h"

namespace {

// Routes cipher calls through global function pointers that a program fills at run time from a
// loaded library, by entry number. Until a bind succeeds, a slot holds a stub that prints the
// ordinal and aborts, so a missed import stops at the call instead of jumping through null. A bind
// loads the module, looks up the requested ordinals, and only then writes the slots and records
// the module for later lookups. The bind functions and the lookup by ordinal share one state under
// one mutex. Programs bind before their first cipher call, either handling a failure themselves or
// letting the require function exit.
[[noreturn]] void not_imported(int ordinal) {
    std::fprintf(stderr, "%s: CIPHRA.%d was called but is not imported by this program\n",
                 kv::loader::program_name().c_str(), ordinal);
    std::abort();
}

// The number in each stub must match the ordinal that import_slots gives for the same slot, since
// it is what the abort message reports.
void unbound_set_key_8(const unsigned char*) {
    not_imported(10);
}
void unbound_encrypt_8(const unsigned char*, unsigned char*) {
    not_imported(9);
}
void unbound_decrypt_8(const unsigned char*, unsigned char*) {
    not_imported(8);
}
void unbound_set_key_16(const unsigned char*) {
    not_imported(7);
}
void unbound_encrypt_16(const unsigned char*, unsigned char*) {
    not_imported(6);
}
void unbound_decrypt_16(const unsigned char*, unsigned char*) {
    not_imported(5);
}
void unbound_set_key_24(const unsigned char*) {
    not_imported(4);
}
void unbound_encrypt_24(const unsigned char*, unsigned char*) {
    not_imported(3);
}
void unbound_decrypt_24(const unsigned char*, unsigned char*) {
    not_imported(2);
}

} // namespace

// Constant-initialised, so they hold their stubs before any constructor runs.
constinit CIPHRA_SETKEYPROC ciphra_set_key_8 = unbound_set_key_8;
constinit CIPHRA_BLOCKPROC ciphra_encrypt_8 = unbound_encrypt_8;
constinit CIPHRA_BLOCKPROC ciphra_decrypt_8 = unbound_decrypt_8;
constinit CIPHRA_SETKEYPROC ciphra_set_key_16 = unbound_set_key_16;
constinit CIPHRA_BLOCKPROC ciphra_encrypt_16 = unbound_encrypt_16;
constinit CIPHRA_BLOCKPROC ciphra_decrypt_16 = unbound_decrypt_16;
constinit CIPHRA_SETKEYPROC ciphra_set_key_24 = unbound_set_key_24;
constinit CIPHRA_BLOCKPROC ciphra_encrypt_24 = unbound_encrypt_24;
constinit CIPHRA_BLOCKPROC ciphra_decrypt_24 = unbound_decrypt_24;

namespace {

constexpr const char* CIPHRA_MODULE = "CIPHRA";
constexpr const char* CIPHRA_FILE = "libciphra.so";
constexpr const char* CIPHRA_OVERRIDE = "KV_CIPHRA_PATH";

struct ImportSlot {
    int ordinal;
    CIPHRA_SETKEYPROC* set_key; // exactly one of the two is set
    CIPHRA_BLOCKPROC* block;
};

// This table also sizes the procs array in bind_from, so a new row raises the number of imports
// one call may request.
const ImportSlot import_slots[] = {
    {10, &ciphra_set_key_8, nullptr}, {9, nullptr, &ciphra_encrypt_8},  {8, nullptr, &ciphra_decrypt_8},
    {7, &ciphra_set_key_16, nullptr}, {6, nullptr, &ciphra_encrypt_16}, {5, nullptr, &ciphra_decrypt_16},
    {4, &ciphra_set_key_24, nullptr}, {3, nullptr, &ciphra_encrypt_24}, {2, nullptr, &ciphra_decrypt_24},
};

// Function-local, so that binding from another file's static initialiser finds them constructed.
struct BindState {
    std::mutex lock;
    std::string error;
    kv::loader::Module module; // of the last successful bind
};
// C++ guarantees that the first call constructs the state exactly once, even when threads race to
// it.
BindState& bind_state() {
    static BindState state;
    return state;
}

const ImportSlot* slot_for(int ordinal) {
    for (const auto& s : import_slots) {
        if (s.ordinal == ordinal) return &s;
    }
    return nullptr;
}

// Resolves every ordinal first and fills the slots only when all are there.
int bind_from(const kv::loader::Module& module, const int* ordinals, int count, std::string& error) {
    // Holds one entry per request, parallel to ordinals: for {10, 9}, procs[0] ends up in
    // ciphra_set_key_8 and procs[1] in ciphra_encrypt_8. The limit is the nine rows of
    // import_slots, and repeated ordinals count towards it.
    KvEntryProc procs[sizeof import_slots / sizeof import_slots[0]] = {};
    if (count < 0 || static_cast<std::size_t>(count) > sizeof procs / sizeof procs[0]) {
        error = "too many CIPHRA imports";
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        if (!slot_for(ordinals[i])) {
            error = "CIPHRA has no operation at ordinal " + std::to_string(ordinals[i]);
            return 1;
        }
        procs[i] = kv::loader::find_ordinal(module, static_cast<unsigned>(ordinals[i]));
        if (!procs[i]) {
            error = module.path + " lacks the imported entry CIPHRA." + std::to_string(ordinals[i]);
            return 1;
        }
    }
    // Nothing can fail from here on, because the first pass found a slot and an entry for every
    // ordinal. Slots not requested keep what they held, be it a stub or a function from an earlier
    // bind.
    for (int i = 0; i < count; ++i) {
        const ImportSlot* s = slot_for(ordinals[i]);
        if (s->set_key)
            *s->set_key = reinterpret_cast<CIPHRA_SETKEYPROC>(procs[i]);
        else
            *s->block = reinterpret_cast<CIPHRA_BLOCKPROC>(procs[i]);
    }
    // Removes the message of an earlier failed attempt, which the loader leaves in place when it
    // succeeds.
    error.clear();
    return 0;
}

} // namespace

int ciphra_bind_imports(const int* ordinals, int count) {
    BindState& st = bind_state();
    std::lock_guard<std::mutex> guard(st.lock);
    kv::loader::Module module;
    if (!kv::loader::load_module(CIPHRA_MODULE, CIPHRA_FILE, CIPHRA_OVERRIDE, module, st.error)) return 1;
    if (bind_from(module, ordinals, count, st.error) != 0) return 1;
    // Recorded only after the slots are filled, so a failed bind leaves ciphra_get_proc answering
    // from the previous module.
    st.module = module;
    return 0;
}

// Opens the given path alone, without the environment override or the library search that
// ciphra_bind_imports goes through.
int ciphra_bind_imports_from(const char* path, const int* ordinals, int count) {
    BindState& st = bind_state();
    std::lock_guard<std::mutex> guard(st.lock);
    kv::loader::Module module;
    if (!kv::loader::load_module_file(CIPHRA_MODULE, path, module, st.error)) return 1;
    if (bind_from(module, ordinals, count, st.error) != 0) return 1;
    st.module = module;
    return 0;
}

// Searches the module's whole entry table, so it can return entries that have no slot or were not
// requested. Gives null before the first successful bind.
CIPHRA_PROC ciphra_get_proc(int ordinal) {
    BindState& st = bind_state();
    std::lock_guard<std::mutex> guard(st.lock);
    // Ordinals below one are refused before the cast, which would turn -1 into a huge unsigned
    // number.
    if (!st.module.table || ordinal <= 0) return nullptr;
    return kv::loader::find_ordinal(st.module, static_cast<unsigned>(ordinal));
}

// The pointer leads into the shared error string, so copy the text if it must outlast the next
// bind. It is empty after a successful one.
const char* ciphra_bind_error() {
    return bind_state().error.c_str();
}

// Returns only when every requested slot is bound; otherwise it prints the reason and ends the
// process with status 1.
void ciphra_require_imports(const int* ordinals, int count) {
    if (ciphra_bind_imports(ordinals, count) == 0) return;
    std::fprintf(stderr, "%s: cannot start: %s\n", kv::loader::program_name().c_str(), ciphra_bind_error());
    std::exit(1);
}
