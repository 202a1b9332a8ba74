// Directives, conditions and macro expansion, line by line.
#include "preprocessor.h"

#include "expression.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace kv::rc {

// Turns script text into one flat token list. run_text cuts a file into logical lines; a line
// starting with '#' goes to directive, any other goes through expand into out_ if every enclosing
// condition is active. An #include runs the named file at once through include_search and run_file
// back into run_text, so its tokens land where the directive stood. Macros, once-files and output
// are shared by all files, while each run_text has its own Conditions, so an #if must be closed in
// the file that opened it.
bool Preprocessor::Conditions::all_active() const {
    for (bool b : active)
        if (!b) return false;
    return true;
}

void Preprocessor::define(const std::string& name, const std::string& value) {
    std::vector<Token> body;
    tokenize_line(value, Where{"<command line>", 0}, body);
    macros_[name] = Macro{body, false};
}

void Preprocessor::run_file(const std::string& path, const Where& from) {
    std::string text;
    if (!read_whole(path, text)) fail(from, "cannot read '" + path + "'");
    dependencies_.push_back(path);
    run_text(text, path, dir_of(path));
}

void Preprocessor::include_search(const std::string& name, const std::string& base_dir, const Where& from) {
    std::vector<std::string> tries;
    if (!name.empty() && name[0] == '/') {
        tries.push_back(name);
    } else {
        // The including file's own folder comes before include_dirs_, so a neighbouring file hides
        // one of the same name further down the list.
        tries.push_back(base_dir + "/" + name);
        for (auto& d : include_dirs_)
            tries.push_back(d + "/" + name);
    }
    for (auto& p : tries) {
        std::ifstream f(p);
        if (f) {
            // The first candidate that opens decides: if it is marked once, the search ends here
            // and does not go on to a same-named file in a later folder.
            if (once_files_.count(p)) return;
            run_file(p, from);
            return;
        }
    }
    fail(from, "cannot find include file '" + name + "'");
}

void Preprocessor::run_text(const std::string& text, const std::string& display_name,
                            const std::string& base_dir) {
    int unclosed_comment = 0;
    std::istringstream in(strip_comments(text, unclosed_comment));
    Conditions conditions;
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        int start_line = line_no;
        // A '\' at the end (before an optional CR) joins the next line.
        while (!line.empty() && (line.back() == '\\' ||
                                 (line.back() == '\r' && line.size() > 1 && line[line.size() - 2] == '\\'))) {
            // Drops the CR behind the backslash, if there is one, so that the next pop removes the
            // backslash itself.
            while (line.back() != '\\')
                line.pop_back();
            line.pop_back();
            std::string next;
            if (!std::getline(in, next)) break;
            ++line_no;
            line += next;
        }
        Where w{display_name, start_line};
        size_t p = line.find_first_not_of(" \t\r");
        if (p != std::string::npos && line[p] == '#') {
            directive(line, p, w, display_name, base_dir, conditions);
            continue;
        }
        if (!conditions.all_active()) continue;
        std::vector<Token> raw;
        tokenize_line(line, w, raw);
        // A fresh guard for each line: it only holds the names being expanded at the moment.
        std::set<std::string> guard;
        expand(raw, out_, guard, w);
    }
    // Left open, a comment would silently swallow the rest of the file.
    if (unclosed_comment) fail(Where{display_name, unclosed_comment}, "unterminated comment");
    if (!conditions.active.empty()) fail(Where{display_name, line_no}, "missing #endif");
}

void Preprocessor::directive(const std::string& line, size_t hash, const Where& w, const std::string& file,
                             const std::string& base_dir, Conditions& conditions) {
    std::string rest = line.substr(hash + 1);
    size_t q = rest.find_first_not_of(" \t");
    rest = q == std::string::npos ? "" : rest.substr(q);
    size_t e = 0;
    while (e < rest.size() && (std::isalnum((unsigned char)rest[e]) || rest[e] == '_'))
        ++e;
    std::string dir = rest.substr(0, e);
    std::string arg = rest.substr(e);
    auto& active = conditions.active;
    auto& taken = conditions.taken;
    // The conditional directives are handled before the test for a skipped branch, since nesting
    // must be tracked there too. The others come after it, so an #error or #include in a skipped
    // branch does nothing.
    if (dir == "if" || dir == "ifdef" || dir == "ifndef") {
        bool v = false;
        // Inside a skipped branch the condition is not evaluated, so an error in it cannot fail
        // the script. The level is still pushed as false, to pair with its #endif.
        if (conditions.all_active()) {
            if (dir == "if") {
                v = eval_condition(arg, w);
            } else {
                std::vector<Token> t;
                tokenize_line(arg, w, t);
                if (t.empty() || t[0].kind != TokenKind::Ident) fail(w, "#" + dir + " without a name");
                v = macros_.count(t[0].text) > 0;
                if (dir == "ifndef") v = !v;
            }
        }
        active.push_back(v);
        taken.push_back(v);
    } else if (dir == "elif") {
        if (active.empty()) fail(w, "#elif without #if");
        // This level's own flag is removed first, so that all_active() below asks only about the
        // enclosing levels.
        active.pop_back();
        bool v = false;
        // After a taken branch the expression is not even evaluated: in #if 1 / #elif X, X is
        // never read. taken stays true from then on, which also keeps a later #else inactive.
        if (!taken.back() && conditions.all_active()) v = eval_condition(arg, w);
        active.push_back(v);
        if (v) taken.back() = true;
    } else if (dir == "else") {
        if (active.empty()) fail(w, "#else without #if");
        // Under a skipped outer level this can become true, but all_active() still sees the outer
        // false, so nothing is emitted.
        active.back() = !taken.back();
        taken.back() = true;
    } else if (dir == "endif") {
        if (active.empty()) fail(w, "#endif without #if");
        active.pop_back();
        taken.pop_back();
    } else if (!conditions.all_active()) {
        // inside a skipped branch only the nesting counts
    } else if (dir == "define") {
        define_line(arg, w);
    } else if (dir == "undef") {
        std::vector<Token> t;
        tokenize_line(arg, w, t);
        if (!t.empty()) macros_.erase(t[0].text);
    } else if (dir == "include") {
        size_t a = arg.find_first_of("\"<");
        if (a == std::string::npos) fail(w, "#include needs \"file\" or <file>");
        char close = arg[a] == '"' ? '"' : '>';
        size_t b = arg.find(close, a + 1);
        if (b == std::string::npos) fail(w, "unterminated #include name");
        include_search(arg.substr(a + 1, b - a - 1), base_dir, w);
    } else if (dir == "pragma") {
        // The key is the path as include_search built it, and it is compared there as plain text.
        if (arg.find("once") != std::string::npos) once_files_.insert(file);
    } else if (dir == "error") {
        fail(w, "#error" + arg);
    } else if (dir.empty()) {
        // a lone '#'
    } else {
        fail(w, "unknown directive #" + dir);
    }
}

void Preprocessor::define_line(const std::string& arg, const Where& w) {
    size_t a = arg.find_first_not_of(" \t");
    if (a == std::string::npos) fail(w, "#define without a name");
    size_t b = a;
    while (b < arg.size() && (std::isalnum((unsigned char)arg[b]) || arg[b] == '_'))
        ++b;
    if (b == a) fail(w, "#define without a name");
    Macro m;
    // Only a '(' directly after the name makes a macro function-like: "F(x)" is one, while "F (1)"
    // is an object-like macro with the body (1). The former gets no body, because expand refuses
    // to use it.
    if (b < arg.size() && arg[b] == '(')
        m.function_like = true;
    else
        tokenize_line(arg.substr(b), w, m.body);
    macros_[arg.substr(a, b - a)] = std::move(m);
}

void Preprocessor::expand(const std::vector<Token>& in, std::vector<Token>& dst, std::set<std::string>& guard,
                          const Where& w) {
    for (const auto& t : in) {
        if (t.kind == TokenKind::Ident && !guard.count(t.text)) {
            auto it = macros_.find(t.text);
            if (it != macros_.end()) {
                if (it->second.function_like) fail(w, "function-like macro '" + t.text + "' in a script");
                // Names under expansion are left alone, which ends cycles: with A defined as B and
                // B as A, the input A goes to B, then to A, and that A is output as it is. The
                // erase below lets a second A on the same line expand again.
                guard.insert(t.text);
                // A copy, because the locations are rewritten per use and the stored macro must
                // stay unchanged.
                std::vector<Token> body = it->second.body;
                for (auto& b : body)
                    b.where = t.where; // an expanded name fails where it is used
                expand(body, dst, guard, w);
                guard.erase(t.text);
                continue;
            }
        }
        dst.push_back(t);
    }
}

bool Preprocessor::eval_condition(const std::string& arg, const Where& w) {
    std::vector<Token> raw, expanded;
    tokenize_line(arg, w, raw);
    // defined(X) and defined X are answered before expansion.
    std::vector<Token> pre;
    // Expanding first would replace the name being asked about: with X defined as 5, defined(X)
    // would turn into defined(5).
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].kind == TokenKind::Ident && raw[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < raw.size() && raw[j].text == "(";
            if (paren) ++j;
            if (j >= raw.size() || raw[j].kind != TokenKind::Ident) fail(w, "defined without a name");
            Token t;
            t.kind = TokenKind::Number;
            t.value = macros_.count(raw[j].text) ? 1 : 0;
            t.where = w;
            pre.push_back(t);
            // Leaves i on the last token consumed, the name or the token after it when there was a
            // parenthesis; the loop's ++i then steps past it.
            i = paren ? j + 1 : j;
            continue;
        }
        pre.push_back(raw[i]);
    }
    std::set<std::string> guard;
    expand(pre, expanded, guard, w);
    for (auto& t : expanded)
        if (t.kind == TokenKind::Ident)
            t = Token{TokenKind::Number, "0", 0, w}; // unknown names are 0, as in C
    Token end;
    end.where = w;
    expanded.push_back(end);
    size_t pos = 0;
    long long v = evaluate(expanded, pos);
    // pos is where evaluate stopped; unless that is the end token added above, part of the line
    // was left over.
    if (expanded[pos].kind != TokenKind::End) fail(w, "junk after #if expression");
    return v != 0;
}

} // namespace kv::rc
