// The install script reader on arbitrary bytes: loading from memory and from a file must give the same
// block, and no lookup may read outside the block or write outside the buffer it is given.
// fuzz-links: kv_install_script kv_test_drives
#include "install/script.h"
#include "platform/testing/drive_map.h"
#include "win/kernel.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path g_drive;

void exercise_line(LPCSTR line) {
    // Buffers of several sizes, each followed by a fence that must stay untouched.
    for (UINT size : {1u, 2u, 7u, (UINT)SCRIPT_BUF}) {
        std::vector<char> buf(size + 8, 'F');
        for (int n = 0; n <= 6; n++) {
            scriptGetField(line, n, buf.data(), size);
            for (UINT i = size; i < size + 8; i++)
                if (buf[i] != 'F') std::abort();
        }
        char key[SCRIPT_BUF];
        if (scriptGetField(line, 0, key, sizeof key)) {
            scriptGetValue(line, key, buf.data(), size);
            for (UINT i = size; i < size + 8; i++)
                if (buf[i] != 'F') std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static DriveMap drives("C"); // lives as long as the fuzzer
    g_drive = drives.drive('C');
    setenv("KV_DOS_PATH", "", 1);
    kv_reset_platform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    LPSCRIPT s = scriptLoadBytes(data, (DWORD)size);
    if (!s) return 0;
    UINT used = scriptBlockSize(s);
    if (used < 3 || (BYTE)s[used - 1] != 0x1A || s[used - 2] != 0 || s[used - 3] != 0) std::abort();

    // The same bytes through a file and the 1024-byte read buffer.
    {
        std::ofstream(g_drive / "fuzz.inf", std::ios::binary).write((const char*)data, (std::streamsize)size);
        LPSCRIPT f = scriptLoad("C:\\FUZZ.INF");
        if (!f || scriptBlockSize(f) != used || std::memcmp(f, s, used) != 0) std::abort();
        scriptFree(f);
    }

    // Every header names a section to look up; every line is taken apart.
    std::vector<std::string> names;
    for (UINT i = 0; i < used; i += (UINT)std::strlen(s + i) + 1) {
        if (s[i] == '[') {
            const char* end = std::strchr(s + i, ']');
            names.emplace_back(s + i + 1, end ? (size_t)(end - s - i - 1) : std::strlen(s + i + 1));
        }
    }
    names.emplace_back("");
    if (size > 4) names.emplace_back((const char*)data, 4);
    for (const std::string& name : names) {
        if (name.find('\0') != std::string::npos) continue;
        LPCSTR line = scriptFindSection(s, name.c_str());
        int count = scriptCountLines(line);
        int seen = 0;
        for (LPCSTR l = line; l; l = scriptNextLine(l)) {
            if (l < s || l >= s + used) std::abort();
            exercise_line(l);
            char key[SCRIPT_BUF], value[SCRIPT_BUF];
            if (scriptGetField(l, 0, key, sizeof key)) {
                std::string dotted = name + "." + key;
                scriptLookupDotted(dotted.c_str(), value, sizeof value);
                scriptLookup(s, name.c_str(), key, value, sizeof value);
            }
            seen++;
        }
        if (seen != count) std::abort();
    }
    scriptFree(s);
    return 0;
}
