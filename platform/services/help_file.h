// Our help-file format (see win/services.h) read into topics; window-free so it tests alone.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kv::services {

struct HelpBlock {
    bool preformatted = false; // a line kept as written, else a paragraph to wrap
    std::string text;
};

struct HelpTopic {
    std::uint32_t context = 0;
    std::string title;
    std::vector<HelpBlock> blocks;
};

struct HelpFile {
    std::map<std::uint32_t, HelpTopic> topics;
    std::vector<std::uint32_t> order; // contexts in file order
    std::uint32_t index = 0;          // the index topic's context
    bool has_index = false;
};

// Parses the text of a help file; lines may end in LF or CR LF. Malformed "@topic" lines (no
// number) are kept as text of the topic before them.
HelpFile parse_help(const std::string& text);

// The viewer's own topics, for the platform's help file on using help ("WINHELP.HLP").
const HelpFile& using_help_file();

} // namespace kv::services
