// Where a token came from, the one error every stage raises, and the small file and text helpers the
// stages share.
#pragma once
#include <string>

namespace kv::rc {

struct Where {
    std::string file;
    int line = 0;
};

// Thrown by fail() and caught once, by the compiler's entry points, as the Result's error.
struct CompileError {
    std::string message; // "file:line: error: message"
};

[[noreturn]] void fail(const Where& where, const std::string& message);

// The folder of a path ("." for a bare name).
std::string dir_of(const std::string& path);
// The whole file, as bytes; false when it cannot be opened.
bool read_whole(const std::string& path, std::string& out);
// ASCII upper case: resource names and keywords are case-insensitive.
std::string upper(std::string s);

} // namespace kv::rc
