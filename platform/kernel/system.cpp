// Module file name, Windows and system directories, version and mode flags, the DOS environment.
#include "dos/paths.h"
#include "win/kernel.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

UINT copy_out(const std::string& s, LPSTR buffer, UINT size) {
    if (!buffer || size == 0) return static_cast<UINT>(s.size() + 1);
    if (s.size() + 1 > size) return static_cast<UINT>(s.size() + 1); // too small: the size it needs
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<UINT>(s.size());
}

// canonical: the path holds no links or dots (the kernel's own name of the program file).
std::string program_host_path(bool& canonical) {
    canonical = false;
    if (const char* p = std::getenv("KV_PROGRAM"); p && *p == '/') return p;
    canonical = true;
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

} // namespace

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string dos;
    bool canonical;
    std::string host = program_host_path(canonical);
    // A canonical path maps by its names alone: resolving its links again would find none.
    if (!(canonical ? kv::dos::canonical_to_dos_path(host, dos) : kv::dos::to_dos_path(host, dos))) {
        buffer[0] = 0;
        return 0;
    }
    // Truncated to the buffer, as the platform did.
    int n = static_cast<int>(dos.size()) < size - 1 ? static_cast<int>(dos.size()) : size - 1;
    std::memcpy(buffer, dos.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

std::string kv::program_host_path() {
    bool canonical;
    return ::program_host_path(canonical);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    std::string dos;
    if (!kv::dos::to_dos_path(kv::windows_dir_host(), dos)) {
        if (buffer && size) buffer[0] = 0;
        return 0;
    }
    return copy_out(dos, buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    kv::windows_dir_host();
    ::mkdir(kv::system_dir_host().c_str(), 0700);
    std::string dos;
    if (!kv::dos::to_dos_path(kv::system_dir_host(), dos)) {
        if (buffer && size) buffer[0] = 0;
        return 0;
    }
    return copy_out(dos, buffer, size);
}

DWORD GetWinFlags(void) {
    return WF_PMODE | WF_ENHANCED | WF_CPU486 | WF_80x87;
}

DWORD GetVersion(void) {
    return 0x06000A03u;
}

LPCSTR GetDOSEnvironment(void) {
    static std::string block;
    block.clear();
    for (char** e = environ; e && *e; ++e) {
        std::string var = *e;
        if (var.rfind("PATH=", 0) == 0) {
            // PATH as DOS programs read it: the directories that lie on drives, separated by ';'.
            std::string dos_path;
            if (const char* dp = std::getenv("KV_DOS_PATH")) {
                dos_path = dp;
            } else {
                std::string h = var.substr(5);
                size_t start = 0;
                while (start <= h.size()) {
                    size_t end = h.find(':', start);
                    std::string d =
                        h.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    std::string dos;
                    if (!d.empty() && kv::dos::to_dos_path(d, dos))
                        dos_path += (dos_path.empty() ? "" : ";") + dos;
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
            }
            var = "PATH=" + dos_path;
        }
        block += var;
        block += '\0';
    }
    block += '\0';
    return block.c_str();
}
