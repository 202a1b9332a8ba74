#include "platform/kernel/loader/module_loader.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kv::loader {

namespace {

std::string program_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string last_dl_error() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

// Checks that an opened library is the module asked for and takes it into `module`.
bool adopt(void* handle, const char* module_name, const std::string& path, Module& module,
           std::string& error) {
    const auto* table = static_cast<const KvEntryTable*>(dlsym(handle, KV_ENTRY_TABLE_SYMBOL));
    if (!table) {
        error = path + " is not a library of this system (it has no entry table)";
        return false;
    }
    if (table->magic != KV_ENTRY_TABLE_MAGIC || table->version != KV_ENTRY_TABLE_VERSION) {
        error = path + " has an entry table of an unknown kind";
        return false;
    }
    if (!table->module_name || strcasecmp(table->module_name, module_name) != 0) {
        error = path + " is the library " + (table->module_name ? table->module_name : "(unnamed)") +
                ", not " + module_name;
        return false;
    }
    module.handle = handle;
    module.table = table;
    module.path = path;
    return true;
}

} // namespace

std::string program_directory() {
    const std::string p = program_path();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string program_name() {
    const std::string p = program_path();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool load_module_file(const char* module_name, const char* path, Module& module, std::string& error) {
    // A name without a slash would send dlopen searching; a given file is opened as given.
    std::string file = path;
    if (file.find('/') == std::string::npos) file = "./" + file;
    if (!file_exists(file)) {
        error = "the library " + file + " does not exist";
        return false;
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = "the library " + file + " cannot be loaded: " + last_dl_error();
        return false;
    }
    if (!adopt(handle, module_name, file, module, error)) {
        dlclose(handle);
        return false;
    }
    return true;
}

bool load_module(const char* module_name, const char* file_name, const char* override_env, Module& module,
                 std::string& error) {
    if (override_env) {
        // Ignored in privileged (set-user-ID) runs, as the dynamic linker ignores its own variables.
        const char* forced = secure_getenv(override_env);
        if (forced && *forced) {
            if (load_module_file(module_name, forced, module, error)) return true;
            error += std::string(" (named by ") + override_env + ")";
            return false;
        }
    }

    // Beside the program: what was installed with it wins. A broken file there is reported rather
    // than silently replaced by another copy from the library path.
    const std::string dir = program_directory();
    const std::string beside = dir + "/" + file_name;
    if (file_exists(beside)) return load_module_file(module_name, beside.c_str(), module, error);

    // The system's library path (LD_LIBRARY_PATH, the cache, the default directories).
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = std::string("the library ") + file_name + " was not found (looked in " +
                (dir.empty() ? std::string("the program's directory") : dir) + " and on the library path)";
        return false;
    }
    std::string path = file_name;
    if (void* table = dlsym(handle, KV_ENTRY_TABLE_SYMBOL)) {
        Dl_info info{};
        if (dladdr(table, &info) && info.dli_fname) path = info.dli_fname;
    }
    if (!adopt(handle, module_name, path, module, error)) {
        dlclose(handle);
        return false;
    }
    return true;
}

KvEntryProc find_ordinal(const Module& module, unsigned ordinal) {
    if (!module.table) return nullptr;
    for (unsigned i = 0; i < module.table->count; ++i) {
        if (module.table->entries[i].ordinal == ordinal) return module.table->entries[i].proc;
    }
    return nullptr;
}

} // namespace kv::loader
