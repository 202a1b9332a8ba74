// The compiler's entry points: options into the preprocessor, its tokens through the parser, the model
// out through the writer; the first error becomes the Result's.
#include "compiler.h"

#include "image.h"
#include "parser.h"
#include "preprocessor.h"
#include "writer.h"

#include <functional>

namespace kv::rc {
namespace {

// Both compile entry points and the icon export share this front end; each passes a callback that
// feeds in its own source, so files and in-memory text get the same defines and pre-includes. A
// CompileError thrown on the way is caught in run or export_icon and becomes a message for the
// caller; other exceptions pass through.
Script parse(const std::function<void(Preprocessor&)>& body, const std::string& base_dir,
             const Options& options, std::vector<std::string>& dependencies) {
    Preprocessor pp(options.include_dirs, dependencies);
    for (auto& [name, value] : options.defines)
        pp.define(name, value);
    // Defines and pre-includes go in before the body runs, so that the script's own text is
    // processed with them already in effect.
    for (auto& h : options.pre_includes)
        pp.include_search(h, base_dir, Where{"<pre-include>", 0});
    body(pp);
    return parse_script(std::move(pp.tokens()), base_dir, dependencies);
}

Result run(const std::function<void(Preprocessor&)>& body, const std::string& base_dir,
           const Options& options) {
    Result r;
    try {
        // Dependencies are gathered straight into the result, so those recorded before an error
        // are still reported with it.
        Script script = parse(body, base_dir, options, r.dependencies);
        r.cpp = write_tables(
            script, upper(options.module_name.empty() ? std::string("PROGRAM") : options.module_name));
        // Reached only when parsing and writing both finished without throwing.
        r.ok = true;
    } catch (const CompileError& e) {
        r.error = e.message;
    }
    return r;
}

} // namespace

Result compile_file(const std::string& script_path, const Options& options) {
    return run(
        [&](Preprocessor& pp) {
            pp.run_file(script_path, Where{script_path, 0});
        },
        dir_of(script_path), options);
}

Result compile_text(const std::string& text, const std::string& display_name, const std::string& base_dir,
                    const Options& options) {
    return run([&](Preprocessor& pp) { pp.run_text(text, display_name, base_dir); }, base_dir, options);
}

bool export_icon(const std::string& script_path, const Options& options, const std::string& name, int size,
                 const std::string& out_path, std::string& error) {
    // Needed by parse but dropped on return; the caller gets no dependency list.
    std::vector<std::string> dependencies;
    Script script;
    try {
        script = parse([&](Preprocessor& pp) { pp.run_file(script_path, Where{script_path, 0}); },
                       dir_of(script_path), options, dependencies);
    } catch (const CompileError& e) {
        error = e.message;
        return false;
    }
    // The first icon whose key equals the upper-cased name wins, and write_png's outcome is then
    // final.
    for (const Resource& r : script.resources)
        if (r.type == ResourceType::Icon && r.name.key() == upper(name))
            return write_png(out_path, scale_image(r.image, size), error);
    error = script_path + ": no ICON resource named " + name;
    return false;
}

} // namespace kv::rc
