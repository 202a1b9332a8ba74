// A program's icon read from a hostile file: it must end, never read outside the file, and give only
// icons whose pixels the file holds. Half of the runs wrap the input as the .kvicons section of a
// well-formed ELF file, so that the icon records themselves are reached.
// fuzz-links: kv_ui
#include "services/exe_icon.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<uint8_t> as_elf(const uint8_t* data, size_t size) {
    const char names[] = "\0.shstrtab\0.kvicons";
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    eh.e_shstrndx = 1;
    size_t names_at = sizeof eh, data_at = names_at + sizeof names, sh_at = data_at + size;
    eh.e_shoff = sh_at;
    Elf64_Shdr sh[3]{};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = names_at;
    sh[1].sh_size = sizeof names;
    sh[2].sh_name = 11;
    sh[2].sh_type = SHT_PROGBITS;
    sh[2].sh_offset = data_at;
    sh[2].sh_size = size;
    std::vector<uint8_t> out(sh_at + sizeof sh);
    std::memcpy(out.data(), &eh, sizeof eh);
    std::memcpy(out.data() + names_at, names, sizeof names);
    if (size) std::memcpy(out.data() + data_at, data, size);
    std::memcpy(out.data() + sh_at, sh, sizeof sh);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    std::vector<uint8_t> file = (data[0] & 1) ? as_elf(data + 1, size - 1) : std::vector<uint8_t>(data, data + size);
    static int fd = memfd_create("exe", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, file.data(), file.size(), 0) != (ssize_t)file.size()) return 0;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (int index : {0, 1, 7}) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (kv::services::read_exe_icon(path, index, w, h, rgba)) {
            if (w <= 0 || h <= 0 || rgba.size() != (size_t)w * h * 4 || rgba.size() > file.size()) std::abort();
        }
    }
    return 0;
}
