// kvrc [-I dir]... [-D NAME[=VALUE]]... [-m MODULE] [-d depfile] -o out.cpp script.rc
// kvrc [-I dir]... --icon NAME --size N -o out.png script.rc   (an icon for the desktop's icon theme)
#include "compiler.h"

#ifndef KV_RC_PLATFORM_INCLUDE
#error "KV_RC_PLATFORM_INCLUDE must name platform/include (set by the build)"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// Turns the command line into Options and then does one of two jobs: compiles a script into a C++
// source, with a dependency file on request, or exports one of its icons as a PNG. The job is
// chosen only after all arguments are read, so --icon and --size may stand anywhere. The exit
// status is 2 for a wrong command line, 1 for a job that failed and 0 for success.
static int usage() {
    std::fprintf(
        stderr,
        "usage: kvrc [-I dir]... [-D NAME[=VALUE]]... [-m MODULE] [-d depfile] -o out.cpp script.rc\n"
        "       kvrc [-I dir]... --icon NAME --size N -o out.png script.rc\n");
    return 2;
}

// Writes only when the text changed, so that an unchanged script does not rebuild its program.
static bool write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return true;
    }
    // The new text goes to a neighbouring file that then takes the place of path by rename, which
    // on POSIX replaces the old file in one step. The stream's block ends before that, so it is
    // closed by then.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text)) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int main(int argc, char** argv) {
    kv::rc::Options opt;
    std::string out, dep, script, icon;
    int icon_size = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the value joined to a two-character option ("-Iinc" gives "inc") or else the next
        // argument, moving i past it. False means the option came last with nothing after it.
        auto value = [&](std::string& dst) {
            if (a.size() > 2)
                dst = a.substr(2);
            else if (i + 1 < argc)
                dst = argv[++i];
            else
                return false;
            return true;
        };
        std::string v;
        if (a.rfind("-I", 0) == 0) {
            if (!value(v)) return usage();
            opt.include_dirs.push_back(v);
        } else if (a.rfind("-D", 0) == 0) {
            if (!value(v)) return usage();
            auto eq = v.find('=');
            // Split at the first '=' only, so "A=B=C" defines A as "B=C"; a bare name becomes 1.
            opt.defines.push_back(eq == std::string::npos
                                      ? std::make_pair(v, std::string("1"))
                                      : std::make_pair(v.substr(0, eq), v.substr(eq + 1)));
        } else if (a.rfind("-m", 0) == 0) {
            if (!value(opt.module_name)) return usage();
        } else if (a.rfind("-d", 0) == 0) {
            if (!value(dep)) return usage();
        } else if (a.rfind("-o", 0) == 0) {
            if (!value(out)) return usage();
        } else if (a == "--icon" && i + 1 < argc) {
            icon = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, which the range check refuses, so an
            // icon_size of 0 later on can only mean that --size was not given.
            icon_size = std::atoi(argv[++i]);
            if (icon_size < 1 || icon_size > 1024) return usage();
        } else if (!a.empty() && a[0] == '-') {
            // Also reached by --icon or --size as the last argument, since their branches require
            // a value to follow.
            return usage();
        } else {
            if (!script.empty()) return usage();
            script = a;
        }
    }
    if (script.empty() || out.empty()) return usage();
    opt.include_dirs.push_back(KV_RC_PLATFORM_INCLUDE); // the style and key names, after the caller's -I
    opt.pre_includes = {"win/styles.h", "win/keys.h"};
    // Either option selects the icon job, but it needs both.
    if (!icon.empty() || icon_size) {
        std::string error;
        if (icon.empty() || !icon_size) return usage();
        if (!kv::rc::export_icon(script, opt, icon, icon_size, out, error)) {
            std::fprintf(stderr, "kvrc: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    auto r = kv::rc::compile_file(script, opt);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
    }
    if (!write_if_changed(out, r.cpp)) {
        std::fprintf(stderr, "kvrc: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!dep.empty()) {
        std::string d = out + ":";
        for (auto& f : r.dependencies) {
            d += " ";
            for (char c : f) {
                if (c == ' ') d += '\\';
                d += c;
            }
        }
        d += "\n";
        std::ofstream df(dep, std::ios::trunc);
        df << d;
    }
    return 0;
}
