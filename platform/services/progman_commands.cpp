// The Program Manager stand-in's command language and the desktop-entry escapes.
#include "win/dde.h"

namespace kv::progman {

namespace {

// Reads command strings such as [CreateGroup(Tools)][ShowGroup(Tools,1)] into names and argument
// lists, and prepares text for desktop entry files. parse is a single left-to-right scan with one
// index, and parse_commands wraps it so that a caller gets the full list or an empty one.
// quote_exec_arg and escape_value are two layers for a command line: quote each argument first,
// then escape the finished value.
bool is_plain(char c) {
    return c != ',' && c != '(' && c != ')' && c != '[' && c != ']' && c != '"';
}

bool is_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

namespace {
bool parse(const std::string& text, std::vector<Command>& commands) {
    // Refused up front, so no line break or other control character can reach a name or argument.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    std::size_t i = 0, n = text.size();
    auto skip_blanks = [&] {
        while (i < n && text[i] == ' ')
            ++i;
    };
    skip_blanks();
    if (i == n) return false;
    while (i < n) {
        if (text[i] != '[') return false;
        ++i;
        Command cmd;
        while (i < n && is_name(text[i]))
            cmd.name += text[i++];
        if (cmd.name.empty()) return false;
        skip_blanks();
        if (i < n && text[i] == '(') {
            ++i;
            skip_blanks();
            // "()" gives no arguments at all, whereas "(,)" gives two empty ones through the loop
            // below.
            if (i < n && text[i] == ')') {
                ++i;
            } else {
                for (;;) {
                    std::string arg;
                    skip_blanks();
                    if (i < n && text[i] == '"') {
                        ++i;
                        for (;;) {
                            if (i >= n) return false;
                            if (text[i] == '"') {
                                // A doubled quote stands for one quote inside the argument: "a""b"
                                // gives a"b. A single one ends it.
                                if (i + 1 < n && text[i + 1] == '"') {
                                    arg += '"';
                                    i += 2;
                                    continue;
                                }
                                ++i;
                                break;
                            }
                            arg += text[i++];
                        }
                        skip_blanks();
                    } else {
                        while (i < n && is_plain(text[i]))
                            arg += text[i++];
                        // Blanks inside an unquoted argument stay and those at its end go, so (My
                        // App ,x) gives "My App" and "x".
                        while (!arg.empty() && arg.back() == ' ')
                            arg.pop_back();
                    }
                    cmd.args.push_back(arg);
                    if (i >= n) return false;
                    if (text[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (text[i] == ')') {
                        ++i;
                        break;
                    }
                    return false;
                }
            }
        }
        skip_blanks();
        if (i >= n || text[i] != ']') return false;
        ++i;
        skip_blanks();
        commands.push_back(std::move(cmd));
    }
    return true;
}

} // namespace

bool parse_commands(const std::string& text, std::vector<Command>& commands) {
    commands.clear();
    if (parse(text, commands)) return true;
    // Drops the commands read before the error, so half a string is never carried out.
    commands.clear();
    return false;
}

std::string escape_value(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ':
            // Readers skip blanks after the equals sign, so a leading one would be lost unless
            // written as \s. Later blanks are safe as they are.
            out += i == 0 ? "\\s" : " ";
            break;
        default: out += c;
        }
    }
    return out;
}

std::string quote_exec_arg(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        // These four keep a special meaning inside a quoted Exec argument and need a backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        // A percent sign starts a field code in Exec, so a literal one is doubled: 50%.EXE becomes
        // 50%%.EXE.
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

} // namespace kv::progman
