// The compiler's entry points: options into the preprocessor, its tokens through the parser, the model
// out through the writer; the first error becomes the Result's.
#include "compiler.h"

#include "parser.h"
#include "preprocessor.h"
#include "writer.h"

#include <functional>

namespace kv::rc {
namespace {

// Defines and pre-includes go in before body, so they are in force when the script itself is read.
// Only CompileError becomes a failed Result; other exceptions pass through to the caller.
Result run(const std::function<void(Preprocessor&)>& body, const std::string& base_dir,
           const Options& options) {
    Result r;
    try {
        Preprocessor pp(options.include_dirs, r.dependencies);
        for (auto& [name, value] : options.defines)
            pp.define(name, value);
        for (auto& h : options.pre_includes)
            pp.include_search(h, base_dir, Where{"<pre-include>", 0});
        body(pp);
        // The tokens are moved out, so pp has none left to give after this.
        Script script = parse_script(std::move(pp.tokens()), base_dir, r.dependencies);
        r.cpp = write_tables(
            script, upper(options.module_name.empty() ? std::string("PROGRAM") : options.module_name));
        // Set last, so that an error in an earlier stage cannot leave a Result marked ok.
        r.ok = true;
    } catch (const CompileError& e) {
        r.error = e.message;
    }
    return r;
}

} // namespace

Result compile_file(const std::string& script_path, const Options& options) {
    // Capturing by reference works because run calls the body before it returns.
    return run(
        [&](Preprocessor& pp) {
            pp.run_file(script_path, Where{script_path, 0});
        },
        dir_of(script_path), options);
}

Result compile_text(const std::string& text, const std::string& display_name, const std::string& base_dir,
                    const Options& options) {
    // Text has no path of its own, so the caller supplies the base directory.
    return run([&](Preprocessor& pp) { pp.run_text(text, display_name, base_dir); }, base_dir, options);
}

} // namespace kv::rc
