// mkdisks: builds the distribution disks as directories from the install script.
//
//   mkdisks --script korvan30.inf --out DIR [--file NAME=HOST]... [--plain DISK:NAME=HOST]...
//
// Every file entry of the copy section's file lists ("<disk>:<name>") goes into the directory that
// [Disketten] names for its disk (a relative path such as .\DISK1, below DIR). An entry whose name ends
// in '_' is the SZDD-compressed form of the --file whose name matches it but for the last character,
// which the header records so that the installer gets the name back; any other entry is copied as it
// is from its --file. Entries that are filtered out ('*' names) are skipped. --plain puts a file onto a
// disk as it is, outside the script's lists (the installer itself, the script, a read-me).
// An entry without a --file is left off with a warning (exit status 2, or 0 with --allow-missing, for
// a tree that does not build every program yet).
#include "install/script.h"
#include "win/lzexpand.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool read_file(const fs::path& p, std::vector<std::uint8_t>& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool write_file(const fs::path& p, const std::vector<std::uint8_t>& data) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

// The directory of a disk below the output: only relative disk paths can be built.
bool disk_dir(LPSCRIPT s, char disk, const fs::path& out, fs::path& dir) {
    char key[2] = {disk, 0}, path[SCRIPT_BUF];
    LPCSTR line = scriptFindSection(s, "Disketten");
    for (; line; line = scriptNextLine(line)) {
        char k[SCRIPT_BUF];
        if (scriptGetField(line, 0, k, sizeof k) && upper(k) == upper(key)) break;
    }
    if (!line || !scriptGetField(line, 1, path, sizeof path)) return false;
    std::string rel = path;
    while (rel.size() >= 2 && rel[0] == '.' && (rel[1] == '\\' || rel[1] == '/'))
        rel.erase(0, 2);
    if (rel.empty() || rel == "." || rel.find(':') != std::string::npos || rel[0] == '\\' || rel[0] == '/' ||
        rel.find("..") != std::string::npos)
        return false;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    dir = out / rel;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string script_path, out_dir;
    std::map<std::string, fs::path> files; // upper-case name -> host file
    std::map<std::string, std::string> names; // upper-case name -> name as given
    struct Plain {
        char disk;
        std::string name;
        fs::path host;
    };
    std::vector<Plain> plain;
    bool allow_missing = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--script" && i + 1 < argc) {
            script_path = v;
            ++i;
        } else if (a == "--out" && i + 1 < argc) {
            out_dir = v;
            ++i;
        } else if (a == "--file" && i + 1 < argc && v.find('=') != std::string::npos) {
            std::string name = v.substr(0, v.find('='));
            files[upper(name)] = v.substr(v.find('=') + 1);
            names[upper(name)] = name;
            ++i;
        } else if (a == "--allow-missing") {
            allow_missing = true;
        } else if (a == "--plain" && i + 1 < argc && v.size() > 2 && v[1] == ':' &&
                   v.find('=') != std::string::npos) {
            plain.push_back({v[0], v.substr(2, v.find('=') - 2), v.substr(v.find('=') + 1)});
            ++i;
        } else {
            std::fprintf(stderr, "usage: mkdisks --script FILE --out DIR [--file NAME=HOST]... "
                                 "[--plain DISK:NAME=HOST]...\n");
            return 1;
        }
    }
    std::vector<std::uint8_t> text;
    if (script_path.empty() || out_dir.empty() || !read_file(script_path, text)) {
        std::fprintf(stderr, "mkdisks: cannot read the install script %s\n", script_path.c_str());
        return 1;
    }
    LPSCRIPT s = scriptLoadBytes(text.data(), static_cast<DWORD>(text.size()));
    if (!s) return 1;
    fs::path out = out_dir;
    std::error_code ec;
    int status = 0;

    // Start from empty disks so that nothing of an earlier build stays behind.
    for (char d = '1'; d <= '9'; d++) {
        fs::path dir;
        if (disk_dir(s, d, out, dir)) fs::remove_all(dir, ec);
    }

    auto put = [&](char disk, const std::string& name, const std::vector<std::uint8_t>& data) {
        fs::path dir;
        if (!disk_dir(s, disk, out, dir)) {
            std::fprintf(stderr, "mkdisks: disk %c has no relative directory in [Disketten]\n", disk);
            return false;
        }
        fs::create_directories(dir, ec);
        if (!write_file(dir / name, data)) {
            std::fprintf(stderr, "mkdisks: cannot write %s\n", (dir / name).c_str());
            return false;
        }
        return true;
    };

    for (LPCSTR copy = scriptFindSection(s, "Install"); copy; copy = scriptNextLine(copy)) {
        char source[SCRIPT_BUF];
        if (!scriptGetField(copy, 1, source, sizeof source)) continue;
        std::vector<std::string> entries;
        if (source[0] == '#') {
            for (LPCSTR l = scriptFindSection(s, source + 1); l; l = scriptNextLine(l)) {
                char e[SCRIPT_BUF];
                if (scriptGetField(l, 1, e, sizeof e)) entries.emplace_back(e);
            }
        } else {
            entries.emplace_back(source);
        }
        for (const std::string& e : entries) {
            char disk = e.size() > 1 && e[1] == ':' ? e[0] : '1';
            std::string name = e.size() > 1 && e[1] == ':' ? e.substr(2) : e;
            if (name.empty() || name[0] == '*') continue;
            std::string key = upper(name);
            bool packed = key.back() == '_';
            auto it = files.end();
            char missing = 0;
            if (packed) {
                for (auto f = files.begin(); f != files.end(); ++f) {
                    if (f->first.size() == key.size() && f->first.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0) {
                        it = f;
                        missing = names[f->first].back();
                        break;
                    }
                }
            } else {
                it = files.find(key);
            }
            std::vector<std::uint8_t> data, compressed;
            if (it == files.end() || !read_file(it->second, data)) {
                std::fprintf(stderr, "mkdisks: warning: no file for %s, left off disk %c\n", name.c_str(), disk);
                status = 2;
                continue;
            }
            if (packed) {
                if (!kv::szdd::compress(data.data(), data.size(), missing, compressed)) {
                    std::fprintf(stderr, "mkdisks: %s is larger than a packed file can be (%zu MiB)\n",
                                 it->second.c_str(), kv::szdd::MAX_FILE >> 20);
                    return 1;
                }
                if (!put(disk, name, compressed)) return 1;
            } else if (!put(disk, name, data)) {
                return 1;
            }
        }
    }
    for (const Plain& p : plain) {
        std::vector<std::uint8_t> data;
        if (!read_file(p.host, data)) {
            std::fprintf(stderr, "mkdisks: cannot read %s\n", p.host.c_str());
            return 1;
        }
        if (!put(p.disk, p.name, data)) return 1;
        // The installer and tools stay runnable on the disk.
        fs::path dir;
        disk_dir(s, p.disk, out, dir);
        std::error_code pe;
        fs::permissions(dir / p.name, fs::status(p.host).permissions(), fs::perm_options::replace, pe);
    }
    scriptFree(s);
    return allow_missing ? 0 : status;
}
