// The Program Manager stand-in's command parser on arbitrary execute strings, and the desktop-entry
// escapes on what it accepts: the parser either refuses or returns commands whose arguments hold no
// control character, and an escaped value never spans a line.
// fuzz-links: kv_ui
#include "win/dde.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<kv::progman::Command> commands;
    bool ok = kv::progman::parse_commands(text, commands);
    if (!ok && !commands.empty()) std::abort();
    if (ok && commands.empty()) std::abort();
    for (const auto& c : commands) {
        if (c.name.empty()) std::abort();
        for (const std::string& a : c.args) {
            for (unsigned char ch : a)
                if (ch < 0x20 || ch == 0x7F) std::abort();
            std::string v = kv::progman::escape_value(a);
            std::string e = kv::progman::escape_value(kv::progman::quote_exec_arg(a));
            if (v.find('\n') != std::string::npos || e.find('\n') != std::string::npos) std::abort();
            if (!v.empty() && v[0] == ' ') std::abort();
        }
    }
    return 0;
}
