// kv3's command line: what the user asked for, before anything touches a file.
#pragma once
#include <string>
#include <vector>

enum Kv3Command { KV3_NONE, KV3_ADD, KV3_LIST, KV3_TEST, KV3_EXTRACT, KV3_WIPE, KV3_SALVAGE };

// Answer to the questions a job may ask (overwrite, write-protected file).
enum Kv3Answer { KV3_ASK, KV3_YES_ALL, KV3_NO };

struct Kv3Args {
    Kv3Command command = KV3_NONE;
    bool help = false;
    bool quiet = false;
    Kv3Answer answer = KV3_ASK;

    // Where the password comes from; at most one of these.
    std::string password_file;
    int password_fd = -1;
    bool default_password = false;

    std::string archive;            // a, l, t, x; salvage: the damaged archive
    std::vector<std::string> files; // a: files and directories; x: member names; wipe: files;
                                    // salvage: the new archive
    int algorithm = -1;             // a: -m, 0 S-Rotor .. 3 DES III; -1 from the archive or "DEA"
    bool replace = false;           // a: replace an existing archive instead of merging
    bool recurse = false;           // a, wipe: -r
    std::string start_dir;          // a: -C
    std::string output_dir;         // x: -o
    bool flat = false;              // x: --flat ("CDR" off)
    bool to_stdout = false;         // x: -O, the plain bytes to standard output
    bool simple_delete = false;     // wipe: --delete ("DNW" on)
    bool remove_empty_dirs = false; // wipe: --remove-empty-dirs ("RED" on)
};

// Exit statuses of kv3.
enum {
    KV3_EXIT_OK = 0,
    KV3_EXIT_ERRORS = 1,
    KV3_EXIT_STOPPED = 2,
    KV3_EXIT_USAGE = 64,
};

// Fills args from argv. Returns 0 on success, else KV3_EXIT_USAGE with a one-line reason in error.
// --help anywhere wins over every other mistake.
int parse_kv3_args(int argc, const char* const* argv, Kv3Args& args, std::string& error);

// Maps an -m value to an algorithm number; -1 when unknown.
int algorithm_from_name(const std::string& name);
const char* algorithm_name(int algorithm);

// The --help text.
const char* kv3_usage_text();
