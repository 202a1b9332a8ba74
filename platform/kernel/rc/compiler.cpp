// The resource compiler: preprocessor (#define/#include/#if...), tokenizer, parser of the script
// statements and the C++ table writer.
#include "compiler.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace kv::rc {
namespace {

// ---- Errors -------------------------------------------------------------------------------------------
struct Where {
    std::string file;
    int line = 0;
};

struct CompileError {
    std::string message;
};

[[noreturn]] void fail(const Where& w, const std::string& msg) {
    throw CompileError{w.file + ":" + std::to_string(w.line) + ": error: " + msg};
}

std::string dir_of(const std::string& path) {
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

// ---- UTF-8 to code page 1252 --------------------------------------------------------------------------
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int to_cp1252(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return int(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u && u != 0) return 0x80 + i;
    return -1;
}

// ---- Tokens -------------------------------------------------------------------------------------------
enum class Tok { Ident, Number, String, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, punctuation, or the cp1252 bytes of a string
    long long value = 0;
    Where where;
};

struct Macro {
    std::vector<Token> body;
    bool functionLike = false;
};

// Tokenizes one logical line. Strings are decoded (escapes, UTF-8 to cp1252) here.
void tokenize_line(const std::string& line, const Where& w, std::vector<Token>& out) {
    size_t i = 0, n = line.size();
    while (i < n) {
        unsigned char c = (unsigned char)line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        Token t;
        t.where = w;
        if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < n && (std::isalnum((unsigned char)line[j]) || line[j] == '_'))
                ++j;
            t.kind = Tok::Ident;
            t.text = line.substr(i, j - i);
            i = j;
        } else if (std::isdigit(c)) {
            size_t j = i;
            long long v = 0;
            if (c == '0' && j + 1 < n && (line[j + 1] == 'x' || line[j + 1] == 'X')) {
                j += 2;
                size_t start = j;
                while (j < n && std::isxdigit((unsigned char)line[j])) {
                    char d = line[j];
                    v = v * 16 + (std::isdigit((unsigned char)d) ? d - '0' : (std::tolower(d) - 'a' + 10));
                    ++j;
                }
                if (j == start) fail(w, "malformed hexadecimal number");
            } else {
                while (j < n && std::isdigit((unsigned char)line[j]))
                    v = v * 10 + (line[j++] - '0');
            }
            while (j < n && (line[j] == 'L' || line[j] == 'l' || line[j] == 'U' || line[j] == 'u'))
                ++j;
            if (j < n && (std::isalnum((unsigned char)line[j]) || line[j] == '_'))
                fail(w, "malformed number '" + line.substr(i, j - i + 1) + "'");
            t.kind = Tok::Number;
            t.value = v;
            t.text = line.substr(i, j - i);
            i = j;
        } else if (c == '"') {
            ++i;
            std::string s;
            for (;;) {
                if (i >= n) fail(w, "unterminated string");
                unsigned char d = (unsigned char)line[i];
                if (d == '"') {
                    if (i + 1 < n && line[i + 1] == '"') { // "" inside a string is a quote
                        s += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (d == '\\') {
                    if (i + 1 >= n) fail(w, "unterminated string");
                    char e = line[i + 1];
                    i += 2;
                    switch (e) {
                    case 'n': s += '\n'; break;
                    case 't': s += '\t'; break;
                    case 'r': s += '\r'; break;
                    case 'a': s += '\a'; break;
                    case 'b': s += '\b'; break;
                    case 'f': s += '\f'; break;
                    case 'v': s += '\v'; break;
                    case '"': s += '"'; break;
                    case '\'': s += '\''; break;
                    case '\\': s += '\\'; break;
                    case '?': s += '?'; break;
                    case 'x':
                    case 'X': {
                        int v = 0, k = 0;
                        while (k < 2 && i < n && std::isxdigit((unsigned char)line[i])) {
                            char h = line[i++];
                            v = v * 16 +
                                (std::isdigit((unsigned char)h) ? h - '0' : std::tolower(h) - 'a' + 10);
                            ++k;
                        }
                        if (k == 0) fail(w, "\\x without hexadecimal digits");
                        s += char(v); // a raw code page 1252 byte
                        break;
                    }
                    default:
                        if (e >= '0' && e <= '7') {
                            int v = e - '0', k = 1;
                            while (k < 3 && i < n && line[i] >= '0' && line[i] <= '7') {
                                v = v * 8 + (line[i++] - '0');
                                ++k;
                            }
                            if (v > 255) fail(w, "octal escape out of range");
                            s += char(v);
                        } else {
                            fail(w, std::string("unknown escape \\") + e);
                        }
                    }
                    continue;
                }
                // One UTF-8 character into one cp1252 byte.
                char32_t u;
                int len;
                if (d < 0x80)
                    u = d, len = 1;
                else if ((d & 0xE0) == 0xC0)
                    u = d & 0x1F, len = 2;
                else if ((d & 0xF0) == 0xE0)
                    u = d & 0x0F, len = 3;
                else if ((d & 0xF8) == 0xF0)
                    u = d & 0x07, len = 4;
                else
                    fail(w, "invalid UTF-8 in string");
                if (i + len > n) fail(w, "invalid UTF-8 in string");
                for (int k = 1; k < len; ++k) {
                    unsigned char cc = (unsigned char)line[i + k];
                    if ((cc & 0xC0) != 0x80) fail(w, "invalid UTF-8 in string");
                    u = (u << 6) | (cc & 0x3F);
                }
                i += len;
                int b = to_cp1252(u);
                if (b < 0) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
                    fail(w, std::string("character ") + buf + " has no code page 1252 form");
                }
                s += char(b);
            }
            t.kind = Tok::String;
            t.text = s;
        } else {
            static const char* two[] = {"<<", ">>", "&&", "||", "==", "!=", "<=", ">="};
            t.kind = Tok::Punct;
            t.text = std::string(1, char(c));
            for (auto* p : two)
                if (i + 1 < n && line[i] == p[0] && line[i + 1] == p[1]) t.text = p;
            if (std::string("{}(),|&+-*/~!<>=;^%#").find(char(c)) == std::string::npos)
                fail(w, std::string("unexpected character '") + char(c) + "'");
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
}

// ---- Preprocessor -------------------------------------------------------------------------------------
class Preprocessor {
  public:
    Preprocessor(const Options& o, std::vector<std::string>& deps) : opt_(o), deps_(deps) {}

    void define(const std::string& name, const std::string& value) {
        std::vector<Token> body;
        tokenize_line(value, Where{"<command line>", 0}, body);
        macros_[name] = Macro{body, false};
    }

    void run_file(const std::string& path, const Where& from) {
        std::string text;
        if (!read_whole(path, text)) fail(from, "cannot read '" + path + "'");
        deps_.push_back(path);
        run_text(text, path, dir_of(path));
    }

    void include_search(const std::string& name, const std::string& baseDir, const Where& from) {
        std::vector<std::string> tries;
        if (!name.empty() && name[0] == '/')
            tries.push_back(name);
        else {
            tries.push_back(baseDir + "/" + name);
            for (auto& d : opt_.includeDirs)
                tries.push_back(d + "/" + name);
        }
        for (auto& p : tries) {
            std::ifstream f(p);
            if (f) {
                if (onceFiles_.count(p)) return;
                run_file(p, from);
                return;
            }
        }
        fail(from, "cannot find include file '" + name + "'");
    }

    void run_text(const std::string& text, const std::string& name, const std::string& baseDir) {
        // Comments are removed first (they may span lines); line numbers are kept.
        std::string clean;
        clean.reserve(text.size());
        bool inBlock = false, inStr = false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (inBlock) {
                if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                    inBlock = false;
                    ++i;
                    clean += ' ';
                } else if (c == '\n') {
                    clean += '\n';
                }
                continue;
            }
            if (inStr) {
                clean += c;
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                    clean += text[++i];
                else if (c == '"')
                    inStr = false;
                else if (c == '\n')
                    inStr = false; // reported by the tokenizer
                continue;
            }
            if (c == '"') {
                inStr = true;
                clean += c;
            } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
                clean += '\n';
            } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
                inBlock = true;
                ++i;
            } else if (c == ';' && false) {
            } else {
                clean += c;
            }
        }
        std::vector<bool> condStack; // true while the branch is active
        std::vector<bool> taken;     // some branch of this #if was taken
        auto active = [&] {
            for (bool b : condStack)
                if (!b) return false;
            return true;
        };
        std::istringstream in(clean);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            int startLine = lineNo;
            while (!line.empty() && (line.back() == '\\' || (line.back() == '\r' && line.size() > 1 &&
                                                             line[line.size() - 2] == '\\'))) {
                while (line.back() != '\\')
                    line.pop_back();
                line.pop_back();
                std::string next;
                if (!std::getline(in, next)) break;
                ++lineNo;
                line += next;
            }
            Where w{name, startLine};
            size_t p = line.find_first_not_of(" \t\r");
            if (p != std::string::npos && line[p] == '#') {
                std::string rest = line.substr(p + 1);
                size_t q = rest.find_first_not_of(" \t");
                rest = q == std::string::npos ? "" : rest.substr(q);
                size_t e = 0;
                while (e < rest.size() && (std::isalnum((unsigned char)rest[e]) || rest[e] == '_'))
                    ++e;
                std::string dir = rest.substr(0, e);
                std::string arg = rest.substr(e);
                if (dir == "if" || dir == "ifdef" || dir == "ifndef") {
                    bool v = false;
                    if (active()) {
                        if (dir == "if")
                            v = eval_condition(arg, w);
                        else {
                            std::vector<Token> t;
                            tokenize_line(arg, w, t);
                            if (t.empty() || t[0].kind != Tok::Ident) fail(w, "#" + dir + " without a name");
                            v = macros_.count(t[0].text) > 0;
                            if (dir == "ifndef") v = !v;
                        }
                    }
                    condStack.push_back(v);
                    taken.push_back(v);
                } else if (dir == "elif") {
                    if (condStack.empty()) fail(w, "#elif without #if");
                    condStack.pop_back();
                    bool v = false;
                    if (!taken.back() && active()) v = eval_condition(arg, w);
                    condStack.push_back(v);
                    if (v) taken.back() = true;
                } else if (dir == "else") {
                    if (condStack.empty()) fail(w, "#else without #if");
                    condStack.back() = !taken.back();
                    taken.back() = true;
                } else if (dir == "endif") {
                    if (condStack.empty()) fail(w, "#endif without #if");
                    condStack.pop_back();
                    taken.pop_back();
                } else if (!active()) {
                    // skipped
                } else if (dir == "define") {
                    size_t a = arg.find_first_not_of(" \t");
                    if (a == std::string::npos) fail(w, "#define without a name");
                    size_t b = a;
                    while (b < arg.size() && (std::isalnum((unsigned char)arg[b]) || arg[b] == '_'))
                        ++b;
                    if (b == a) fail(w, "#define without a name");
                    std::string mname = arg.substr(a, b - a);
                    Macro m;
                    if (b < arg.size() && arg[b] == '(') {
                        m.functionLike = true; // kept only so that #ifdef sees it
                    } else {
                        tokenize_line(arg.substr(b), w, m.body);
                    }
                    macros_[mname] = std::move(m);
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
                    include_search(arg.substr(a + 1, b - a - 1), baseDir, w);
                } else if (dir == "pragma") {
                    if (arg.find("once") != std::string::npos) onceFiles_.insert(name);
                } else if (dir == "error") {
                    fail(w, "#error" + arg);
                } else if (dir.empty()) {
                    // a lone '#'
                } else {
                    fail(w, "unknown directive #" + dir);
                }
                continue;
            }
            if (!active()) continue;
            std::vector<Token> raw;
            tokenize_line(line, w, raw);
            std::set<std::string> guard;
            expand(raw, out, guard, w);
        }
        if (!condStack.empty()) fail(Where{name, lineNo}, "missing #endif");
    }

    std::vector<Token> out;

  private:
    void expand(const std::vector<Token>& in, std::vector<Token>& dst, std::set<std::string>& guard,
                const Where& w) {
        for (const auto& t : in) {
            if (t.kind == Tok::Ident && !guard.count(t.text)) {
                auto it = macros_.find(t.text);
                if (it != macros_.end()) {
                    if (it->second.functionLike) fail(w, "function-like macro '" + t.text + "' in a script");
                    guard.insert(t.text);
                    std::vector<Token> body = it->second.body;
                    for (auto& b : body)
                        b.where = t.where;
                    expand(body, dst, guard, w);
                    guard.erase(t.text);
                    continue;
                }
            }
            dst.push_back(t);
        }
    }

    bool eval_condition(const std::string& arg, const Where& w);

    const Options& opt_;
    std::vector<std::string>& deps_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> onceFiles_;
};

// ---- Expressions --------------------------------------------------------------------------------------
class Expr {
  public:
    Expr(const std::vector<Token>& t, size_t& pos) : t_(t), p_(pos) {}
    long long parse() { return bin(0); }

  private:
    const Token& cur() { return t_[p_]; }
    bool is(const char* s) { return cur().kind == Tok::Punct && cur().text == s; }
    int prec(const std::string& op) {
        static const std::map<std::string, int> m = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
        auto it = m.find(op);
        return it == m.end() ? -1 : it->second;
    }
    long long bin(int minPrec) {
        long long l = unary();
        for (;;) {
            if (cur().kind != Tok::Punct) return l;
            std::string op = cur().text;
            int pr = prec(op);
            if (pr < 0 || pr <= minPrec - 1 || pr < minPrec) return l;
            ++p_;
            long long r = bin(pr + 1);
            if (op == "|")
                l |= r;
            else if (op == "&")
                l &= r;
            else if (op == "^")
                l ^= r;
            else if (op == "+")
                l += r;
            else if (op == "-")
                l -= r;
            else if (op == "*")
                l *= r;
            else if (op == "/" || op == "%") {
                if (r == 0) fail(cur().where, "division by zero");
                l = op == "/" ? l / r : l % r;
            } else if (op == "<<")
                l <<= r;
            else if (op == ">>")
                l >>= r;
            else if (op == "&&")
                l = l && r;
            else if (op == "||")
                l = l || r;
            else if (op == "==")
                l = l == r;
            else if (op == "!=")
                l = l != r;
            else if (op == "<")
                l = l < r;
            else if (op == ">")
                l = l > r;
            else if (op == "<=")
                l = l <= r;
            else if (op == ">=")
                l = l >= r;
        }
    }
    long long unary() {
        const Token& t = cur();
        if (t.kind == Tok::Punct) {
            if (t.text == "-") return ++p_, -unary();
            if (t.text == "+") return ++p_, unary();
            if (t.text == "~") return ++p_, ~unary();
            if (t.text == "!") return ++p_, !unary();
            if (t.text == "(") {
                ++p_;
                long long v = bin(0);
                if (!is(")")) fail(cur().where, "')' expected");
                ++p_;
                return v;
            }
        }
        if (t.kind == Tok::Number) return ++p_, t.value;
        if (t.kind == Tok::Ident) fail(t.where, "unknown name '" + t.text + "' in a number");
        fail(t.where, t.kind == Tok::End ? "number expected at end of input" : "number expected");
    }
    const std::vector<Token>& t_;
    size_t& p_;
};

bool Preprocessor::eval_condition(const std::string& arg, const Where& w) {
    std::vector<Token> raw, exp;
    tokenize_line(arg, w, raw);
    // defined(X) / defined X before expansion
    std::vector<Token> pre;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].kind == Tok::Ident && raw[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < raw.size() && raw[j].text == "(";
            if (paren) ++j;
            if (j >= raw.size() || raw[j].kind != Tok::Ident) fail(w, "defined without a name");
            Token t;
            t.kind = Tok::Number;
            t.value = macros_.count(raw[j].text) ? 1 : 0;
            t.where = w;
            pre.push_back(t);
            i = paren ? j + 1 : j;
            continue;
        }
        pre.push_back(raw[i]);
    }
    std::set<std::string> guard;
    expand(pre, exp, guard, w);
    for (auto& t : exp)
        if (t.kind == Tok::Ident) t = Token{Tok::Number, "0", 0, w}; // unknown names are 0, as in C
    Token end;
    end.where = w;
    exp.push_back(end);
    size_t pos = 0;
    long long v = Expr(exp, pos).parse();
    if (exp[pos].kind != Tok::End) fail(w, "junk after #if expression");
    return v != 0;
}

// ---- Resource model -----------------------------------------------------------------------------------
struct Name {
    bool isNumber = true;
    int id = 0;
    std::string name;
    std::string key() const { return isNumber ? "#" + std::to_string(id) : name; }
};

struct Control {
    std::string cls, text;
    int id = -1;
    unsigned long style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    unsigned long style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, cls, menu, font;
    int fontSize = 0;
    std::vector<Control> controls;
};

struct MenuItem {
    std::string text;
    int id = 0;
    int flags = 0;
    std::vector<MenuItem> children;
};

struct Accel {
    int flags = 0, key = 0, cmd = 0;
};

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

enum ResType { kBitmap = 2, kIcon = 3, kMenu = 4, kDialog = 5, kAccel = 9 };

struct Resource {
    ResType type;
    Name name;
    Where where;
    Dialog dialog;
    std::vector<MenuItem> menu;
    std::vector<Accel> accels;
    Image image;
};

// ---- PNG reading --------------------------------------------------------------------------------------
bool read_png(const std::string& path, Image& img, std::string& err) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        err = "cannot open image '" + path + "'";
        return false;
    }
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&pi, f)) {
        std::fclose(f);
        err = "'" + path + "' is not a readable PNG image";
        return false;
    }
    pi.format = PNG_FORMAT_RGBA;
    img.w = int(pi.width);
    img.h = int(pi.height);
    img.rgba.assign(PNG_IMAGE_SIZE(pi), 0);
    bool ok = png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr) != 0;
    std::fclose(f);
    png_image_free(&pi);
    if (!ok) err = "'" + path + "' could not be decoded";
    return ok;
}

// ---- Parser -------------------------------------------------------------------------------------------
class Parser {
  public:
    Parser(std::vector<Token>& t, const std::string& baseDir, std::vector<std::string>& deps)
        : t_(t), baseDir_(baseDir), deps_(deps) {
        Token end;
        end.where = t_.empty() ? Where{"<script>", 1} : t_.back().where;
        t_.push_back(end);
    }

    void parse() {
        while (cur().kind != Tok::End)
            statement();
    }

    std::map<int, std::pair<std::string, Where>> strings;
    std::vector<Resource> resources;

  private:
    const Token& cur() { return t_[p_]; }
    const Token& peek(int k = 1) { return t_[std::min(p_ + k, t_.size() - 1)]; }
    bool isPunct(const char* s) { return cur().kind == Tok::Punct && cur().text == s; }
    bool isWord(const char* s) { return cur().kind == Tok::Ident && upper(cur().text) == s; }
    bool isOpen() { return isPunct("{") || isWord("BEGIN"); }
    bool isClose() { return isPunct("}") || isWord("END"); }
    void expectOpen() {
        if (!isOpen()) fail(cur().where, "'{' or BEGIN expected" + got());
        ++p_;
    }
    std::string got() {
        if (cur().kind == Tok::End) return ", found end of file";
        return ", found '" + (cur().kind == Tok::String ? "\"" + cur().text + "\"" : cur().text) + "'";
    }
    void comma() {
        if (isPunct(",")) ++p_;
    }
    void needComma() {
        if (!isPunct(",")) fail(cur().where, "',' expected" + got());
        ++p_;
    }
    bool startsNumber() {
        return cur().kind == Tok::Number ||
               (cur().kind == Tok::Punct && (cur().text == "(" || cur().text == "-" || cur().text == "~" ||
                                             cur().text == "+" || cur().text == "!"));
    }
    long long number() {
        if (!startsNumber()) {
            if (cur().kind == Tok::Ident) fail(cur().where, "unknown name '" + cur().text + "'");
            fail(cur().where, "number expected" + got());
        }
        return Expr(t_, p_).parse();
    }
    std::string string() {
        if (cur().kind != Tok::String) fail(cur().where, "string expected" + got());
        std::string s = cur().text;
        ++p_;
        while (cur().kind == Tok::String)
            s += t_[p_++].text; // adjacent literals join
        return s;
    }
    // A style: terms joined by '|', each term a number expression or NOT term (bits to clear).
    void style(unsigned long& set, unsigned long& clear) {
        for (;;) {
            if (isWord("NOT")) {
                ++p_;
                clear |= (unsigned long)unaryTerm();
            } else {
                set |= (unsigned long)unaryTerm();
            }
            if (isPunct("|")) {
                ++p_;
                continue;
            }
            break;
        }
    }
    long long unaryTerm() {
        // one operand of the '|' chain; allows '+' and '&' inside parentheses only
        if (!startsNumber()) {
            if (cur().kind == Tok::Ident) fail(cur().where, "unknown name '" + cur().text + "'");
            fail(cur().where, "style expected" + got());
        }
        if (isPunct("(")) return Expr(t_, p_).parse();
        // a number possibly followed by arithmetic other than '|'
        long long v;
        if (isPunct("~")) {
            ++p_;
            v = ~unaryTerm();
        } else if (isPunct("-")) {
            ++p_;
            v = -unaryTerm();
        } else {
            v = cur().value;
            ++p_;
        }
        while (isPunct("+") || isPunct("&")) {
            bool add = cur().text == "+";
            ++p_;
            long long r = unaryTerm();
            v = add ? v + r : (v & r);
        }
        return v;
    }

    Name name() {
        Name n;
        if (cur().kind == Tok::Ident) {
            n.isNumber = false;
            n.name = upper(cur().text);
            ++p_;
        } else if (cur().kind == Tok::String) {
            n.isNumber = false;
            n.name = upper(cur().text);
            ++p_;
        } else {
            long long v = number();
            if (v < 0 || v > 0xFFFF) fail(cur().where, "resource number out of range");
            n.id = int(v);
        }
        if (!n.isNumber && n.name.empty()) fail(cur().where, "empty resource name");
        if (!n.isNumber && n.name[0] == '#') {
            std::string d = n.name.substr(1);
            if (!d.empty() && std::all_of(d.begin(), d.end(), ::isdigit)) n = Name{true, std::stoi(d), ""};
        }
        return n;
    }

    void skipLoadOptions() {
        static const std::set<std::string> opts = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                                   "MOVEABLE", "DISCARDABLE", "PURE",
                                                   "IMPURE",   "SHARED",      "NONSHARED"};
        while (cur().kind == Tok::Ident && opts.count(upper(cur().text)))
            ++p_;
    }

    void statement() {
        if (isWord("STRINGTABLE")) {
            ++p_;
            skipLoadOptions();
            stringTable();
            return;
        }
        if (cur().kind == Tok::Punct && cur().text == ";") {
            ++p_;
            return;
        }
        Where w = cur().where;
        if (!(cur().kind == Tok::Ident || cur().kind == Tok::String || startsNumber()))
            fail(w, "resource statement expected" + got());
        Name n = name();
        if (cur().kind != Tok::Ident) fail(cur().where, "resource type expected after the name" + got());
        std::string kind = upper(cur().text);
        ++p_;
        Resource r;
        r.name = n;
        r.where = w;
        if (kind == "DIALOG" || kind == "DIALOGEX") {
            r.type = kDialog;
            dialog(r.dialog);
        } else if (kind == "MENU") {
            r.type = kMenu;
            skipLoadOptions();
            expectOpen();
            menuItems(r.menu);
        } else if (kind == "ACCELERATORS") {
            r.type = kAccel;
            skipLoadOptions();
            accelerators(r.accels);
        } else if (kind == "BITMAP" || kind == "ICON") {
            r.type = kind == "BITMAP" ? kBitmap : kIcon;
            skipLoadOptions();
            Where fw = cur().where;
            std::string file = string();
            std::string path = file[0] == '/' ? file : baseDir_ + "/" + file;
            std::string err;
            if (!read_png(path, r.image, err)) fail(fw, err);
            deps_.push_back(path);
        } else {
            fail(w, "unknown resource type '" + kind + "'");
        }
        for (auto& o : resources)
            if (o.type == r.type && o.name.key() == r.name.key())
                fail(w, "resource " + r.name.key() + " defined twice (first on line " +
                            std::to_string(o.where.line) + ")");
        resources.push_back(std::move(r));
    }

    void stringTable() {
        expectOpen();
        while (!isClose()) {
            if (cur().kind == Tok::End) fail(cur().where, "STRINGTABLE not closed");
            Where w = cur().where;
            long long id = number();
            if (id < 0 || id > 0xFFFF) fail(w, "string number out of range");
            comma();
            std::string s = string();
            if (strings.count(int(id)))
                fail(w, "string " + std::to_string(id) + " defined twice (first on line " +
                            std::to_string(strings[int(id)].second.line) + ")");
            if (s.size() > 0xFFFF) fail(w, "string too long");
            strings[int(id)] = {s, w};
        }
        ++p_;
    }

    void dialog(Dialog& d) {
        skipLoadOptions();
        d.x = int(number());
        needComma();
        d.y = int(number());
        needComma();
        d.cx = int(number());
        needComma();
        d.cy = int(number());
        bool haveStyle = false;
        unsigned long set = 0, clear = 0;
        for (;;) {
            if (isWord("STYLE")) {
                ++p_;
                style(set, clear);
                haveStyle = true;
            } else if (isWord("EXSTYLE")) {
                ++p_;
                unsigned long c = 0;
                style(d.exStyle, c);
                d.exStyle &= ~c;
            } else if (isWord("CAPTION")) {
                ++p_;
                d.caption = string();
            } else if (isWord("CLASS")) {
                ++p_;
                if (cur().kind == Tok::Ident)
                    d.cls = t_[p_++].text;
                else
                    d.cls = string();
            } else if (isWord("MENU")) {
                ++p_;
                d.menu = name().key();
            } else if (isWord("FONT")) {
                ++p_;
                d.fontSize = int(number());
                needComma();
                d.font = string();
            } else {
                break;
            }
        }
        d.style =
            haveStyle ? set : (0x80000000UL | 0x00800000UL | 0x00080000UL); // WS_POPUP|WS_BORDER|WS_SYSMENU
        if (!d.caption.empty()) d.style |= 0x00C00000UL;                    // WS_CAPTION
        if (!d.font.empty()) d.style |= 0x40UL;                             // DS_SETFONT
        d.style &= ~clear;
        expectOpen();
        while (!isClose()) {
            if (cur().kind == Tok::End) fail(cur().where, "dialog not closed");
            control(d);
        }
        ++p_;
    }

    struct ShortForm {
        const char* word;
        const char* cls;
        unsigned long style;
        bool hasText;
    };

    void control(Dialog& d) {
        // Default styles of the short forms.
        static const ShortForm forms[] = {
            {"LTEXT", "STATIC", 0x0 | 0x00020000UL, true},
            {"CTEXT", "STATIC", 0x1 | 0x00020000UL, true},
            {"RTEXT", "STATIC", 0x2 | 0x00020000UL, true},
            {"PUSHBUTTON", "BUTTON", 0x0 | 0x00010000UL, true},
            {"DEFPUSHBUTTON", "BUTTON", 0x1 | 0x00010000UL, true},
            {"CHECKBOX", "BUTTON", 0x2 | 0x00010000UL, true},
            {"AUTOCHECKBOX", "BUTTON", 0x3 | 0x00010000UL, true},
            {"STATE3", "BUTTON", 0x5 | 0x00010000UL, true},
            {"AUTO3STATE", "BUTTON", 0x6 | 0x00010000UL, true},
            {"RADIOBUTTON", "BUTTON", 0x4, true},
            {"AUTORADIOBUTTON", "BUTTON", 0x9, true},
            {"GROUPBOX", "BUTTON", 0x7, true},
            {"EDITTEXT", "EDIT", 0x0 | 0x00800000UL | 0x00010000UL, false},
            {"LISTBOX", "LISTBOX", 0x1 | 0x00800000UL | 0x00200000UL, false},
            {"COMBOBOX", "COMBOBOX", 0x1 | 0x00010000UL, false},
            {"SCROLLBAR", "SCROLLBAR", 0x0, false},
        };
        const unsigned long kChildVisible = 0x40000000UL | 0x10000000UL;
        Where w = cur().where;
        if (cur().kind != Tok::Ident) fail(w, "control statement expected" + got());
        std::string word = upper(cur().text);
        ++p_;
        Control c;
        unsigned long set = 0, clear = 0;
        if (word == "CONTROL") {
            c.text = textOrName();
            needComma();
            c.id = int(number());
            needComma();
            if (cur().kind == Tok::Ident)
                c.cls = t_[p_++].text;
            else
                c.cls = string();
            needComma();
            style(set, clear);
            needComma();
            position(c);
            if (isPunct(",")) {
                ++p_;
                unsigned long cl = 0;
                style(c.exStyle, cl);
            }
            c.style = (kChildVisible | set) & ~clear;
            d.controls.push_back(c);
            return;
        }
        if (word == "ICON") {
            c.cls = "STATIC";
            c.text = textOrName();
            needComma();
            c.id = int(number());
            needComma();
            c.x = int(number());
            needComma();
            c.y = int(number());
            if (isPunct(",")) {
                ++p_;
                c.cx = int(number());
                needComma();
                c.cy = int(number());
                if (isPunct(",")) {
                    ++p_;
                    style(set, clear);
                }
            }
            c.style = (kChildVisible | 0x3UL | set) & ~clear;
            d.controls.push_back(c);
            return;
        }
        const ShortForm* f = nullptr;
        for (auto& s : forms)
            if (word == s.word) f = &s;
        if (!f) fail(w, "unknown control '" + word + "'");
        c.cls = f->cls;
        if (f->hasText) {
            c.text = textOrName();
            needComma();
        }
        c.id = int(number());
        needComma();
        position(c);
        if (isPunct(",")) {
            ++p_;
            style(set, clear);
            if (isPunct(",")) {
                ++p_;
                unsigned long cl = 0;
                style(c.exStyle, cl);
            }
        }
        c.style = (kChildVisible | f->style | set) & ~clear;
        d.controls.push_back(c);
    }

    std::string textOrName() {
        if (cur().kind == Tok::String) return string();
        if (cur().kind == Tok::Ident) return upper(t_[p_++].text);
        return "#" + std::to_string(number());
    }

    void position(Control& c) {
        c.x = int(number());
        needComma();
        c.y = int(number());
        needComma();
        c.cx = int(number());
        needComma();
        c.cy = int(number());
    }

    void menuItems(std::vector<MenuItem>& items) {
        while (!isClose()) {
            if (cur().kind == Tok::End) fail(cur().where, "menu not closed");
            Where w = cur().where;
            MenuItem m;
            if (isWord("POPUP")) {
                ++p_;
                m.text = string();
                m.flags = 0x10;
                menuOptions(m.flags);
                expectOpen();
                menuItems(m.children);
            } else if (isWord("MENUITEM")) {
                ++p_;
                if (isWord("SEPARATOR")) {
                    ++p_;
                    m.flags = 0x0800;
                } else {
                    m.text = string();
                    needComma();
                    long long id = number();
                    if (id < 0 || id > 0xFFFF) fail(w, "command number out of range");
                    m.id = int(id);
                    menuOptions(m.flags);
                }
            } else {
                fail(w, "POPUP or MENUITEM expected" + got());
            }
            items.push_back(std::move(m));
        }
        ++p_;
    }

    void menuOptions(int& flags) {
        for (;;) {
            if (isPunct(",")) {
                ++p_;
                continue;
            }
            if (cur().kind != Tok::Ident) return;
            std::string o = upper(cur().text);
            if (o == "GRAYED")
                flags |= 0x0001;
            else if (o == "INACTIVE")
                flags |= 0x0002;
            else if (o == "CHECKED")
                flags |= 0x0008;
            else if (o == "MENUBREAK")
                flags |= 0x0040;
            else if (o == "MENUBARBREAK")
                flags |= 0x0020;
            else if (o == "HELP")
                flags |= 0x4000;
            else
                return;
            ++p_;
        }
    }

    void accelerators(std::vector<Accel>& out) {
        expectOpen();
        while (!isClose()) {
            if (cur().kind == Tok::End) fail(cur().where, "ACCELERATORS not closed");
            Where w = cur().where;
            Accel a;
            std::string keyText;
            bool isText = cur().kind == Tok::String;
            if (isText) {
                keyText = string();
                if (keyText.size() == 2 && keyText[0] == '^') {
                    char k = keyText[1];
                    if (k >= 'a' && k <= 'z') k = char(k - 'a' + 'A');
                    if (k < '@' || k > '_') fail(w, "bad control key \"" + keyText + "\"");
                    a.key = k - '@';
                } else if (keyText.size() == 1) {
                    a.key = (unsigned char)keyText[0];
                } else {
                    fail(w, "accelerator key must be one character or ^X");
                }
            } else {
                a.key = int(number());
            }
            needComma();
            a.cmd = int(number());
            bool virt = false, ascii = false;
            for (;;) {
                if (isPunct(",")) {
                    ++p_;
                    continue;
                }
                if (cur().kind != Tok::Ident) break;
                std::string o = upper(cur().text);
                if (o == "VIRTKEY")
                    virt = true;
                else if (o == "ASCII")
                    ascii = true;
                else if (o == "NOINVERT")
                    a.flags |= 0x02;
                else if (o == "SHIFT")
                    a.flags |= 0x04;
                else if (o == "CONTROL")
                    a.flags |= 0x08;
                else if (o == "ALT")
                    a.flags |= 0x10;
                else
                    break;
                ++p_;
            }
            if (virt && ascii) fail(w, "accelerator both VIRTKEY and ASCII");
            if (virt) {
                a.flags |= 0x01;
                if (isText && a.key >= 'a' && a.key <= 'z') a.key -= 32;
            } else if (a.flags & (0x04 | 0x08)) {
                fail(w, "SHIFT and CONTROL need VIRTKEY");
            }
            out.push_back(a);
        }
        ++p_;
    }

    std::vector<Token>& t_;
    size_t p_ = 0;
    std::string baseDir_;
    std::vector<std::string>& deps_;
};

// ---- Writer -------------------------------------------------------------------------------------------
std::string cstr(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?')
            o += char(c);
        else {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", c);
            o += b;
        }
    }
    return o + "\"";
}

std::string ident(const std::string& s) {
    std::string o;
    for (char c : s)
        o += std::isalnum((unsigned char)c) ? c : '_';
    return o;
}

class Writer {
  public:
    std::ostringstream o;
    int counter = 0;

    std::string menuItems(const std::vector<MenuItem>& items) {
        std::vector<std::string> childNames;
        for (auto& m : items)
            childNames.push_back(m.children.empty() ? "" : menuItems(m.children));
        std::string nm = "menu_items_" + std::to_string(counter++);
        o << "const RcMenuItem " << nm << "[] = {\n";
        for (size_t i = 0; i < items.size(); ++i) {
            auto& m = items[i];
            o << "    {" << cstr(m.text) << ", " << m.id << ", 0x" << std::hex << m.flags << std::dec << ", "
              << m.children.size() << ", " << (childNames[i].empty() ? "nullptr" : childNames[i]) << "},\n";
        }
        o << "};\n";
        return nm;
    }
};

std::string generate(const Parser& p, const Options& opt) {
    Writer w;
    std::string mod = upper(opt.moduleName.empty() ? std::string("PROGRAM") : opt.moduleName);
    w.o << "// Generated by kvrc from a resource script; do not edit.\n#include \"win/resources.h\"\n\n"
        << "namespace {\n\n";
    if (!p.strings.empty()) {
        w.o << "const RcString strings[] = {\n";
        for (auto& [id, s] : p.strings)
            w.o << "    {" << id << ", " << s.first.size() << ", " << cstr(s.first) << "},\n";
        w.o << "};\n\n";
    }
    std::vector<std::string> dataNames;
    for (auto& r : p.resources) {
        std::string base = "res_" + std::to_string(w.counter++);
        switch (r.type) {
        case kDialog: {
            auto& d = r.dialog;
            if (!d.controls.empty()) {
                w.o << "const RcControl " << base << "_controls[] = {\n";
                for (auto& c : d.controls)
                    w.o << "    {" << cstr(c.cls) << ", " << cstr(c.text) << ", " << c.id << ", 0x"
                        << std::hex << c.style << "u, 0x" << c.exStyle << "u" << std::dec << ", " << c.x
                        << ", " << c.y << ", " << c.cx << ", " << c.cy << "},\n";
                w.o << "};\n";
            }
            w.o << "const RcDialog " << base << " = {0x" << std::hex << d.style << "u, 0x" << d.exStyle << "u"
                << std::dec << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", "
                << cstr(d.caption) << ", " << cstr(d.cls) << ", " << cstr(d.menu) << ", " << cstr(d.font)
                << ", " << d.fontSize << ", " << d.controls.size() << ", "
                << (d.controls.empty() ? "nullptr" : base + "_controls") << "};\n\n";
            break;
        }
        case kMenu: {
            std::string items = r.menu.empty() ? "" : w.menuItems(r.menu);
            w.o << "const RcMenu " << base << " = {" << r.menu.size() << ", "
                << (items.empty() ? "nullptr" : items) << "};\n\n";
            break;
        }
        case kAccel: {
            if (!r.accels.empty()) {
                w.o << "const RcAccel " << base << "_entries[] = {\n";
                for (auto& a : r.accels)
                    w.o << "    {0x" << std::hex << a.flags << std::dec << ", " << a.key << ", " << a.cmd
                        << "},\n";
                w.o << "};\n";
            }
            w.o << "const RcAccelTable " << base << " = {" << r.accels.size() << ", "
                << (r.accels.empty() ? "nullptr" : base + "_entries") << "};\n\n";
            break;
        }
        case kBitmap:
        case kIcon: {
            w.o << "const BYTE " << base << "_pixels[] = {";
            for (size_t i = 0; i < r.image.rgba.size(); ++i) {
                if (i % 24 == 0) w.o << "\n   ";
                w.o << " " << int(r.image.rgba[i]) << ",";
            }
            w.o << "\n};\nconst RcImage " << base << " = {" << r.image.w << ", " << r.image.h << ", " << base
                << "_pixels};\n\n";
            break;
        }
        }
        dataNames.push_back(base);
    }
    if (!p.resources.empty()) {
        w.o << "const RcEntry entries[] = {\n";
        for (size_t i = 0; i < p.resources.size(); ++i) {
            auto& r = p.resources[i];
            w.o << "    {" << int(r.type) << ", " << (r.name.isNumber ? r.name.id : 0) << ", "
                << (r.name.isNumber ? "nullptr" : cstr(r.name.name)) << ", &" << dataNames[i] << "},\n";
        }
        w.o << "};\n\n";
    }
    // The set stays internal to its file: a program that gets the same script twice (through a library
    // and its own call) links without clashes and registers the one set.
    std::string sym = "kv_rc_module_" + ident(mod);
    w.o << "const RcModule " << sym << " = {" << cstr(mod) << ", " << p.strings.size() << ", "
        << (p.strings.empty() ? "nullptr" : "strings") << ", " << p.resources.size() << ", "
        << (p.resources.empty() ? "nullptr" : "entries") << "};\n\n";
    w.o << "struct Registration {\n    Registration() { RcRegisterModule(&" << sym
        << "); }\n} registration;\n\n} // namespace\n";
    return w.o.str();
}

Result run(const std::function<void(Preprocessor&)>& body, const std::string& baseDir, const Options& options,
           std::vector<std::string>& deps) {
    Result r;
    try {
        Preprocessor pp(options, deps);
        for (auto& [k, v] : options.defines)
            pp.define(k, v);
        for (auto& h : options.preIncludes)
            pp.include_search(h, baseDir, Where{"<pre-include>", 0});
        body(pp);
        Parser parser(pp.out, baseDir, deps);
        parser.parse();
        r.cpp = generate(parser, options);
        r.ok = true;
    } catch (const CompileError& e) {
        r.error = e.message;
    }
    return r;
}

} // namespace

Result compile_file(const std::string& scriptPath, const Options& options) {
    std::vector<std::string> deps;
    Result r = run(
        [&](Preprocessor& pp) {
            pp.run_file(scriptPath, Where{scriptPath, 0});
        },
        dir_of(scriptPath), options, deps);
    r.dependencies = deps;
    return r;
}

Result compile_text(const std::string& text, const std::string& displayName, const std::string& baseDir,
                    const Options& options) {
    std::vector<std::string> deps;
    Result r =
        run([&](Preprocessor& pp) { pp.run_text(text, displayName, baseDir); }, baseDir, options, deps);
    r.dependencies = deps;
    return r;
}

} // namespace kv::rc
