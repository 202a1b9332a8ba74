// SZDD expansion through libmspack on hostile input: it must end, stay within its limits, and call a
// result good only when the expanded length is the one the header records. Every good input also
// survives our compressor and expands back to the same bytes.
// fuzz-links: kv_ui
#include "win/lzexpand.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // Half of the runs get a valid header in front, so that the LZSS stream itself is reached.
    std::vector<uint8_t> in(data, data + size);
    if (size > 0 && (data[0] & 1)) {
        static const uint8_t head[] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 'X'};
        std::vector<uint8_t> h(head, head + sizeof head);
        uint32_t claimed = size > 4 ? (uint32_t)(data[1] | data[2] << 8) : 0;
        for (int i = 0; i < 4; i++) h.push_back((uint8_t)(claimed >> (8 * i)));
        in.insert(in.begin(), h.begin(), h.end());
    }
    std::vector<uint8_t> out;
    kv::szdd::ExpandResult r = kv::szdd::expand(in.data(), in.size(), out);
    uint32_t length = 0;
    bool header = kv::szdd::read_header(in.data(), in.size(), nullptr, &length);
    if (r == kv::szdd::ExpandResult::ok) {
        if (!header || out.size() != length) std::abort();
        std::vector<uint8_t> again, back;
        if (!kv::szdd::compress(out.data(), out.size(), 'X', again)) std::abort();
        if (kv::szdd::expand(again.data(), again.size(), back) != kv::szdd::ExpandResult::ok || back != out)
            std::abort();
    }
    if (r == kv::szdd::ExpandResult::not_szdd && header) std::abort();
    if (out.size() > kv::szdd::MAX_FILE) std::abort();
    // Our compressor on the raw bytes must round-trip too.
    std::vector<uint8_t> packed, back;
    if (!kv::szdd::compress(data, size, 0, packed)) std::abort();
    if (kv::szdd::expand(packed.data(), packed.size(), back) != kv::szdd::ExpandResult::ok || back.size() != size ||
        (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
