// kvrc: the resource compiler. Reads a resource script (UTF-8 text in the .rc style) and writes a C++
// source of win/resources.h tables that registers itself at start-up.
//
// The stages, one file each: lexer (comments, tokens, strings to code page 1252), preprocessor
// (#include, #define, #if), expression (constant expressions), parser (statements into the model),
// image (PNG files of BITMAP and ICON) and writer (the C++ tables). This header is the only one
// outside users need.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kv::rc {

struct Options {
    std::string module_name;               // "KORVAN30"; the registered set's name ("PROGRAM" when empty)
    std::vector<std::string> include_dirs; // searched for #include after the including file's folder
    std::vector<std::string> pre_includes; // headers read before the script ("win/styles.h", "win/keys.h")
    std::vector<std::pair<std::string, std::string>> defines; // -D NAME=VALUE
};

struct Result {
    bool ok = false;
    std::string cpp;                       // the generated source
    std::string error;                     // "file:line: error: message" of the first error
    std::vector<std::string> dependencies; // every file read (script, headers, images)
};

Result compile_file(const std::string& script_path, const Options& options);
// The ICON resource `name` of a script as a size x size PNG at out_path, for the desktop's icon theme:
// whole multiples are drawn with square pixels, smaller sizes average the pixels they cover.
// error is set when the script does not compile, has no such icon or the file cannot be written.
bool export_icon(const std::string& script_path, const Options& options, const std::string& name, int size,
                 const std::string& out_path, std::string& error);
// The script given as text; relative #include and image paths resolve against base_dir.
Result compile_text(const std::string& text, const std::string& display_name, const std::string& base_dir,
                    const Options& options);

} // namespace kv::rc
