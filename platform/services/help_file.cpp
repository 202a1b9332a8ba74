// Reading help files: "@topic <n> <title>" starts a topic, "@index <n>" names the index topic,
// "@keywords <n>" the keyword index, paragraphs are separated by blank lines, lines starting with
// two blanks are kept as written, "{text|n}" is a jump to topic n.
#include "services/help_file.h"
#include <cctype>
#include <cstdlib>

namespace kv::services {
namespace {

// Turns the text of a help file into topics made of wrapped paragraphs and lines kept as written.
// parse_help walks the text once, line by line; parse_number and trim pick the directive lines
// apart, and text goes into the topic opened last. using_help_file feeds a built-in text through
// the same parser, so its topics come out in the same form as those of a file.
bool parse_number(const std::string& s, std::size_t& pos, std::uint32_t& out) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    std::size_t start = pos;
    std::uint64_t v = 0;
    // Stopping after ten digits keeps v far below the 64-bit limit, so the range test below sees
    // the true value. An eleventh digit is left at pos and fails the test for a following blank.
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 10)
        v = v * 10 + std::uint64_t(s[pos++] - '0');
    if (pos == start || v > 0xFFFFFFFFull || (pos < s.size() && s[pos] != ' ' && s[pos] != '\t'))
        return false;
    out = std::uint32_t(v);
    return true;
}

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// Appends one line of a block's text, taking "{text|n}" out as a jump; "{{" is a literal '{', and a
// '{' that starts no jump is kept as it is.
void append_text(HelpBlock& b, const std::string& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '{') {
            b.text += line[i++];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '{') {
            b.text += '{';
            i += 2;
            continue;
        }
        std::size_t bar = line.find('|', i + 1), close = line.find('}', i + 1);
        std::size_t pos = bar + 1;
        std::uint32_t ctx = 0;
        if (bar != std::string::npos && close != std::string::npos && bar < close && bar > i + 1 &&
            line.find('{', i + 1) > bar) {
            std::string number = line.substr(pos, close - pos);
            std::size_t at = 0;
            if (parse_number(number, at, ctx) && at == number.size() && number[0] != ' ') {
                std::string shown = line.substr(i + 1, bar - i - 1);
                b.links.push_back(HelpLink{b.text.size(), shown.size(), ctx});
                b.text += shown;
                i = close + 1;
                continue;
            }
        }
        b.text += line[i++];
    }
}

} // namespace

HelpFile parse_help(const std::string& text) {
    HelpFile file;
    HelpTopic* cur = nullptr;
    bool in_paragraph = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() + 1 : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("@topic", 0) == 0) {
            std::size_t pos = 6;
            std::uint32_t ctx;
            if (parse_number(line, pos, ctx)) {
                HelpTopic& t = file.topics[ctx]; // a repeated number: the later topic wins
                t = HelpTopic{};
                t.context = ctx;
                t.title = trim(line.substr(pos));
                file.order.push_back(ctx);
                cur = &t;
                in_paragraph = false;
                continue;
            }
        } else if (line.rfind("@index", 0) == 0) {
            std::size_t pos = 6;
            std::uint32_t ctx;
            if (parse_number(line, pos, ctx)) {
                file.index = ctx;
                file.has_index = true;
                continue;
            }
        } else if (line.rfind("@keywords", 0) == 0) {
            std::size_t pos = 9;
            std::uint32_t ctx;
            if (parse_number(line, pos, ctx)) {
                file.keywords = ctx;
                file.has_keywords = true;
                continue;
            }
        }
        if (!cur) continue; // before the first topic: comments and anything else
        if (line.rfind("@@", 0) == 0) line.erase(0, 1);
        if (trim(line).empty()) {
            in_paragraph = false;
        } else if (line.rfind("  ", 0) == 0) {
            cur->blocks.push_back(HelpBlock{true, {}, {}});
            append_text(cur->blocks.back(), line.substr(2));
            in_paragraph = false;
        } else if (in_paragraph) {
            cur->blocks.back().text += ' ';
            append_text(cur->blocks.back(), trim(line));
        } else {
            cur->blocks.push_back(HelpBlock{false, {}, {}});
            append_text(cur->blocks.back(), trim(line));
            in_paragraph = true;
        }
    }
    if (!file.has_index && !file.order.empty()) file.index = file.order.front();
    return file;
}

const HelpFile& using_help_file() {
    static const HelpFile file =
        parse_help("@index 1\n"
                   "@topic 1 Using Help\n"
                   "The help window shows one topic of a program's help file at a time. A program opens it\n"
                   "on the topic that belongs to what you are doing, or on its contents.\n"
                   "\n"
                   "Green, underlined words are jumps: click one to show the topic it names. The buttons\n"
                   "above the topic: Contents lists every topic of the file, Index shows its keywords\n"
                   "(when the file has a keyword index), Back goes to the topic shown before. The scroll\n"
                   "bar on the right moves through a topic longer than the window; so does the mouse wheel.\n"
                   "\n"
                   "Keys:\n"
                   "  Up, Down            scroll by one line\n"
                   "  Page Up, Page Down  scroll by one window\n"
                   "  Home, End           go to the start or the end of the topic\n"
                   "  Backspace, Alt+B    go back to the topic shown before\n"
                   "  C, Alt+C            show the contents\n"
                   "  I, Alt+I            show the keyword index\n"
                   "  Escape              close the help window\n");
    return file;
}

} // namespace kv::services
