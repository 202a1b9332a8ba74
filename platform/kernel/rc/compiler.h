// kvrc: the resource compiler. Reads a resource script (UTF-8 text in the .rc style) and writes a C++
// source of win/resources.h tables that registers itself at start-up.
#pragma once
#include <string>
#include <vector>

namespace kv::rc {

struct Options {
    std::string moduleName;               // "KORVAN30"; the registered set's name
    std::vector<std::string> includeDirs; // searched for #include after the including file's folder
    std::vector<std::string> preIncludes; // headers read before the script ("win/styles.h", "win/keys.h")
    std::vector<std::pair<std::string, std::string>> defines; // -D NAME=VALUE
};

struct Result {
    bool ok = false;
    std::string cpp;                       // the generated source
    std::string error;                     // "file:line: message" of the first error
    std::vector<std::string> dependencies; // every file read (script, headers, images)
};

Result compile_file(const std::string& scriptPath, const Options& options);
// The script given as text; relative #include and image paths resolve against baseDir.
Result compile_text(const std::string& text, const std::string& displayName, const std::string& baseDir,
                    const Options& options);

} // namespace kv::rc
