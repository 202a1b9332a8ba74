// fuzz-links: kv_base
// Profile files come from the user's disk and may hold anything: reads must stay inside the buffers
// they are given, and a write followed by a read must give back what was written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "win/kernel.h"

namespace {

std::string profile_path;

void setup_once() {
    if (!profile_path.empty()) return;
    char dir[] = "/tmp/kv-fuzz-profile-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    setenv("KV_CONFIG_DIR", dir, 1);
    setenv("KV_WINDOWS_DIR", dir, 1);
    kv_reset_platform();
    profile_path = std::string(dir) + "/FUZZ.INI";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    setup_once();
    FILE* f = std::fopen(profile_path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    char buf[64];
    char big[4096];
    // Section and key lists, plain reads with small and large buffers.
    GetPrivateProfileString(nullptr, nullptr, "", big, sizeof big, "FUZZ.INI");
    GetPrivateProfileString("KORVAN30", nullptr, "", big, sizeof big, "FUZZ.INI");
    GetPrivateProfileString("KORVAN30", "EXT", "KV3", buf, 4, "FUZZ.INI");
    if (std::strlen(buf) > 3) std::abort();
    GetPrivateProfileString("KORVAN30", "DUK", "", buf, 1, "FUZZ.INI");
    if (buf[0] != 0) std::abort();
    GetPrivateProfileInt("KORVAN30", "DEA", 3, "FUZZ.INI");

    // Take the first section and key the file itself names, so writes land among the fuzzed lines.
    std::string section = "KORVAN30";
    int n = GetPrivateProfileString(nullptr, nullptr, "", big, sizeof big, "FUZZ.INI");
    if (n > 0 && big[0]) section = big;
    if (!WritePrivateProfileString(section.c_str(), "PBO", "1", "FUZZ.INI")) return 0;
    GetPrivateProfileString(section.c_str(), "PBO", "", buf, sizeof buf, "FUZZ.INI");
    if (std::strcmp(buf, "1") != 0) std::abort();
    if (GetPrivateProfileInt(section.c_str(), "PBO", 7, "FUZZ.INI") != 1) std::abort();
    return 0;
}
