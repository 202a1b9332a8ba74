// Our help-file format (see win/services.h) read into topics; window-free so it tests alone.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kv::services {

// A jump to another topic: text[start, start + length) of its block.
struct HelpLink {
    std::size_t start = 0, length = 0;
    std::uint32_t context = 0;
};

struct HelpBlock {
    bool preformatted = false; // a line kept as written, else a paragraph to wrap
    std::string text;          // as shown: the jumps' markup taken out
    std::vector<HelpLink> links; // in text order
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
    std::uint32_t keywords = 0; // the keyword index topic's context (the Index button)
    bool has_keywords = false;
};

// Parses the text of a help file; lines may end in LF or CR LF. Malformed "@topic" lines (no
// number) are kept as text of the topic before them.
HelpFile parse_help(const std::string& text);

// The viewer's own topics, for the platform's help file on using help ("WINHELP.HLP").
const HelpFile& using_help_file();

} // namespace kv::services
