// The preprocessor: #include, #define/#undef (object-like macros), #if/#ifdef/#ifndef/#elif/#else/#endif
// with defined(), #pragma once, #error. Files run through it in order; the expanded tokens of every
// active line collect in tokens().
#pragma once
#include "lexer.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kv::rc {

class Preprocessor {
  public:
    // include_dirs: searched after the including file's folder; every file read is added to dependencies.
    Preprocessor(const std::vector<std::string>& include_dirs, std::vector<std::string>& dependencies)
        : include_dirs_(include_dirs), dependencies_(dependencies) {}

    // -D NAME=VALUE
    void define(const std::string& name, const std::string& value);
    // Runs a file; from is where it was asked for (the #include line), for the error when it is unreadable.
    void run_file(const std::string& path, const Where& from);
    // Finds name as #include does (base_dir first, then the include folders) and runs it, unless it has
    // run already and said #pragma once. Not found is an error at from.
    void include_search(const std::string& name, const std::string& base_dir, const Where& from);
    // Runs text as the file display_name whose relative includes resolve against base_dir.
    void run_text(const std::string& text, const std::string& display_name, const std::string& base_dir);

    std::vector<Token>& tokens() { return out_; }

  private:
    struct Macro {
        std::vector<Token> body;
        bool function_like = false; // kept only so that #ifdef sees it; using it is an error
    };

    // The #if nesting of one file: for each level, whether its branch is active and whether one was taken.
    struct Conditions {
        std::vector<bool> active;
        std::vector<bool> taken;
        bool all_active() const;
    };

    void directive(const std::string& line, size_t hash, const Where& where, const std::string& file,
                   const std::string& base_dir, Conditions& conditions);
    void define_line(const std::string& arg, const Where& where);
    void expand(const std::vector<Token>& in, std::vector<Token>& dst, std::set<std::string>& guard,
                const Where& where);
    bool eval_condition(const std::string& arg, const Where& where);

    const std::vector<std::string>& include_dirs_;
    std::vector<std::string>& dependencies_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> once_files_;
    std::vector<Token> out_;
};

} // namespace kv::rc
