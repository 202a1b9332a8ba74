// Errors and shared helpers of the resource compiler.
#include "source.h"

#include <fstream>
#include <sstream>

namespace kv::rc {

// Raises the compiler's errors as CompileError exceptions and supplies path, file and case
// helpers.
void fail(const Where& where, const std::string& message) {
    throw CompileError{where.file + ":" + std::to_string(where.line) + ": error: " + message};
}

std::string dir_of(const std::string& path) {
    // "rc/a.rc" gives "rc"; "/a.rc" gives an empty string, which still works as a base because
    // include_search puts the '/' back.
    auto p = path.find_last_of('/');
    return p == std::string::npos ? std::string(".") : path.substr(0, p);
}

bool read_whole(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

} // namespace kv::rc
