// A program's icon from its file, for the desktop entries of the Program Manager stand-in.
#include "services/exe_icon.h"
#include "win/resources.h"

#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::services {

namespace {

bool read_at(int fd, std::uint64_t offset, void* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, static_cast<char*>(out) + got, size - got, static_cast<off_t>(offset + got));
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// The bytes of the named section of a 64-bit little-endian ELF file.
bool section(int fd, const char* name, std::vector<std::uint8_t>& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    Elf64_Ehdr eh;
    if (!read_at(fd, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 || eh.e_shstrndx >= eh.e_shnum ||
        eh.e_shoff > size || eh.e_shnum * sizeof(Elf64_Shdr) > size - eh.e_shoff)
        return false;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    if (!read_at(fd, eh.e_shoff, sh.data(), sh.size() * sizeof(Elf64_Shdr))) return false;
    const Elf64_Shdr& names = sh[eh.e_shstrndx];
    if (names.sh_offset > size || names.sh_size > size - names.sh_offset || names.sh_size > (1u << 20)) return false;
    std::vector<char> strtab(names.sh_size + 1, '\0');
    if (!read_at(fd, names.sh_offset, strtab.data(), names.sh_size)) return false;
    for (const Elf64_Shdr& s : sh) {
        if (s.sh_name >= names.sh_size || std::strcmp(strtab.data() + s.sh_name, name) != 0) continue;
        if (s.sh_type == SHT_NOBITS || s.sh_offset > size || s.sh_size > size - s.sh_offset || s.sh_size > (64u << 20))
            return false;
        out.resize(s.sh_size);
        return read_at(fd, s.sh_offset, out.data(), out.size());
    }
    return false;
}

} // namespace

bool read_exe_icon(const std::string& host, int index, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::vector<std::uint8_t> data;
    bool ok = section(fd, KV_ICON_SECTION, data);
    ::close(fd);
    if (!ok || index < 0) return false;
    // The records of the first module in the section; others (a set linked in besides) are passed by.
    std::string module;
    for (std::size_t at = 0; at + 32 <= data.size();) {
        const std::uint8_t* p = data.data() + at;
        if (std::memcmp(p, "KVIC", 4) != 0) {
            at += 4; // alignment between the records of two objects
            continue;
        }
        std::uint32_t number = le32(p + 4), w = le32(p + 8), h = le32(p + 12);
        std::string mod(reinterpret_cast<const char*>(p + 16), strnlen(reinterpret_cast<const char*>(p + 16), 16));
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || std::uint64_t(w) * h * 4 > data.size() - at - 32) return false;
        if (module.empty()) module = mod;
        if (mod == module && number == static_cast<std::uint32_t>(index)) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            rgba.assign(p + 32, p + 32 + std::size_t(w) * h * 4);
            return true;
        }
        at += 32 + std::size_t(w) * h * 4;
    }
    return false;
}

bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * height * 4) return false;
    std::string tmp = path + ".new";
    FILE* f = std::fopen(tmp.c_str(), "wbx");
    if (!f && std::remove(tmp.c_str()) == 0) f = std::fopen(tmp.c_str(), "wbx");
    if (!f) return false;
    volatile bool ok = false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++)
            png_write_row(png, const_cast<png_bytep>(rgba.data() + std::size_t(y) * width * 4));
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    bool written = ok;
    if (std::fclose(f) != 0) written = false;
    if (written && std::rename(tmp.c_str(), path.c_str()) != 0) written = false;
    if (!written) std::remove(tmp.c_str());
    return written;
}

} // namespace kv::services
