// describe_executable on arbitrary files: one of the four results, a terminated description of plain
// bytes for result 0, and nothing read beyond the file's end (the sanitizer watches the buffers).
// fuzz-links: kv_selection kv_test_drives
#include "selection/file_info.h"
#include "platform/testing/drive_map.h"
#include "win/kernel.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
std::filesystem::path g_drive;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static DriveMap drives("C"); // lives as long as the fuzzer
    g_drive = drives.drive('C');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // Short inputs become the start of an executable whose fields point into the fuzzer's bytes.
    std::string content((const char*)data, size);
    std::ofstream(g_drive / "f.exe", std::ios::binary | std::ios::trunc)
        .write(content.data(), (std::streamsize)content.size());
    char text[256 + 16];
    std::memset(text, 'F', sizeof text);
    int r = describe_executable("C:\\F.EXE", text);
    if (r < 0 || r > 3) std::abort();
    size_t len = strnlen(text, 256);
    if (len == 256) std::abort();
    for (size_t i = 256; i < sizeof text; i++)
        if (text[i] != 'F') std::abort();
    if (r != 0 && len != 0) std::abort();
    if (r == 0) {
        for (size_t i = 0; i < len; i++)
            if ((unsigned char)text[i] < 0x20 || (unsigned char)text[i] > 0x7F) std::abort();
        // The description is a run of bytes of the file.
        if (len && content.find(std::string(text, len)) == std::string::npos) std::abort();
    }
    return 0;
}
