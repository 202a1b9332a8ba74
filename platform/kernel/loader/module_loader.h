// The module loader: finds a library of this suite, opens it and hands out its operations by ordinal.
// Libraries stay loaded for the rest of the run, as a program's imported libraries do.
#pragma once
#include <string>

#include "win/entry_table.h"

namespace kv::loader {

struct Module {
    void* handle = nullptr;
    const KvEntryTable* table = nullptr;
    std::string path; // the file actually opened, for messages
};

// Opens the library `file_name` (e.g. "libciphra.so") that must carry the entry table of
// `module_name`. Looks in the program's own directory first, then on the system's library path
// (never in the current directory). When the environment variable `override_env` is set, the file it
// names is the only one tried. On failure returns false and says why in `error`.
bool load_module(const char* module_name, const char* file_name, const char* override_env, Module& module,
                 std::string& error);

// Opens exactly the file `path` as `module_name`.
bool load_module_file(const char* module_name, const char* path, Module& module, std::string& error);

// The operation at `ordinal`, or nullptr when the module exports nothing there.
KvEntryProc find_ordinal(const Module& module, unsigned ordinal);

// Directory and file name of the running program (from /proc/self/exe); "" when unknown.
std::string program_directory();
std::string program_name();

} // namespace kv::loader
