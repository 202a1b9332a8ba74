// Command-line parsing for kv3. Options may stand before or after the command word and the operands;
// "--" ends the options. Options that do not belong to the command are refused, so that a typing
// mistake never runs a job the user did not mean.
#include "cli/kv3_args.h"
#include "engine/algorithm_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Which command each option belongs to, as a bit set over Kv3Command.
constexpr unsigned bit(Kv3Command c) {
    // The command's value is the shift count, so every Kv3Command has to stay below the number of
    // bits in unsigned.
    return 1u << c;
}
// A new command has to join this set too, or --quiet is refused for it. --help does not depend on
// the set, as it is answered before the sets are tested.
constexpr unsigned ALL =
    bit(KV3_ADD) | bit(KV3_LIST) | bit(KV3_TEST) | bit(KV3_EXTRACT) | bit(KV3_WIPE) | bit(KV3_SALVAGE);
constexpr unsigned CRYPT = bit(KV3_ADD) | bit(KV3_EXTRACT);
constexpr unsigned ASKING = bit(KV3_ADD) | bit(KV3_EXTRACT) | bit(KV3_WIPE);

struct OptionInfo {
    const char* long_name; // without "--"
    char short_name;       // 0 when none
    bool takes_value;
    // Tested once the command is known; an option whose set lacks the command ends the parse with
    // an error.
    unsigned commands;
};

// The parser acts on long_name, so a new row also needs its branch in the second pass of
// parse_kv3_args; without one the option is accepted and has no effect. The usage text is separate
// and is kept in step by hand.
const OptionInfo OPTIONS[] = {
    {"help", 'h', false, ALL},
    {"quiet", 'q', false, ALL},
    {"yes", 'y', false, ASKING},
    {"no", 'n', false, ASKING},
    {"password-file", 0, true, CRYPT},
    {"password-fd", 0, true, CRYPT},
    {"default-password", 0, false, CRYPT},
    {"method", 'm', true, bit(KV3_ADD)},
    {"replace", 0, false, bit(KV3_ADD)},
    {"recursive", 'r', false, bit(KV3_ADD) | bit(KV3_WIPE)},
    {"directory", 'C', true, bit(KV3_ADD)},
    {"output", 'o', true, bit(KV3_EXTRACT)},
    {"flat", 0, false, bit(KV3_EXTRACT)},
    {"stdout", 'O', false, bit(KV3_EXTRACT)},
    {"delete", 0, false, bit(KV3_WIPE)},
    {"remove-empty-dirs", 0, false, bit(KV3_WIPE)},
};

// One option as met on the command line, held until the command is known. option points into
// OPTIONS, which lives as long as the program.
struct Given {
    const OptionInfo* option;
    std::string value;
    std::string spelled; // as the user wrote it, for messages
};

const OptionInfo* find_long(const std::string& name) {
    for (const OptionInfo& o : OPTIONS)
        if (name == o.long_name) return &o;
    return nullptr;
}

// Rows without a short form hold 0, which c never equals here: it comes from a std::string built
// from a C string, and that ends before the first zero byte.
const OptionInfo* find_short(char c) {
    for (const OptionInfo& o : OPTIONS)
        if (o.short_name == c) return &o;
    return nullptr;
}

// The match is exact and case-sensitive. Every other word, the empty one included, gives KV3_NONE,
// which the parser refuses.
Kv3Command command_from_word(const std::string& w) {
    if (w == "a") return KV3_ADD;
    if (w == "l") return KV3_LIST;
    if (w == "t") return KV3_TEST;
    if (w == "x") return KV3_EXTRACT;
    if (w == "wipe") return KV3_WIPE;
    if (w == "salvage") return KV3_SALVAGE;
    return KV3_NONE;
}

// The inverse of command_from_word, used in messages; the words in both must agree.
const char* command_word(Kv3Command c) {
    switch (c) {
    case KV3_ADD: return "a";
    case KV3_LIST: return "l";
    case KV3_TEST: return "t";
    case KV3_EXTRACT: return "x";
    case KV3_WIPE: return "wipe";
    case KV3_SALVAGE: return "salvage";
    default: return "";
    }
}

int fail(std::string& error, const std::string& text) {
    error = text;
    return KV3_EXIT_USAGE;
}

} // namespace

int algorithm_from_name(const std::string& name) {
    return algorithm_of_option(name.c_str());
}

// The cast turns a negative number into a very large one, so a single comparison rejects both ends
// of the range: -1 becomes 4294967295 and gives "?".
const char* algorithm_name(int algorithm) {
    return (unsigned)algorithm < ALGORITHM_COUNT ? ALGORITHMS[algorithm].option : "?";
}

// Works in two passes because the command may follow its options. The first sorts the words into
// given and operands, knowing only whether an option exists and takes a value; the second tests
// each option against the command and fills args. Returns 0, or KV3_EXIT_USAGE with the reason in
// error; args may then be partly filled and should not be used.
int parse_kv3_args(int argc, const char* const* argv, Kv3Args& args, std::string& error) {
    args = Kv3Args{};
    std::vector<Given> given;
    std::vector<std::string> operands;
    bool options_done = false;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" and an empty word are shorter than two characters and so count as operands,
        // as does everything after "--".
        if (options_done || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        if (a[1] == '-') {
            std::string name = a.substr(2), value;
            bool has_value = false;
            // Only the first '=' separates, so --output=a=b gives the value a=b. has_value tells
            // --output= (an empty value, refused in the second pass) from --output, which takes
            // the next word.
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                has_value = true;
            }
            const OptionInfo* o = find_long(name);
            if (!o) return fail(error, "unknown option --" + name);
            if (o->takes_value && !has_value) {
                if (i + 1 >= argc) return fail(error, "option --" + name + " needs a value");
                // The next word is taken whatever it looks like, even with a leading '-'; the
                // increment keeps the loop from reading it again as an option or operand.
                value = argv[++i];
            } else if (!o->takes_value && has_value) {
                return fail(error, "option --" + name + " takes no value");
            }
            given.push_back({o, value, "--" + name});
            continue;
        }
        // Short options, flags may be bundled (-rq); a value follows directly or as the next word.
        for (size_t k = 1; k < a.size(); ++k) {
            const OptionInfo* o = find_short(a[k]);
            std::string spelled = std::string("-") + a[k];
            if (!o) return fail(error, "unknown option " + spelled);
            if (!o->takes_value) {
                given.push_back({o, "", spelled});
                continue;
            }
            std::string value;
            if (k + 1 < a.size()) {
                // The rest of the word is the value, with no '=' removed: -rCdir is -r and then -C
                // with dir, while -C=dir would name the directory "=dir".
                value = a.substr(k + 1);
            } else {
                if (i + 1 >= argc) return fail(error, "option " + spelled + " needs a value");
                value = argv[++i];
            }
            given.push_back({o, value, spelled});
            // The value has used up the word, so its letters must not be read as further flags.
            break;
        }
    }

    // Help comes before the command is looked at, so "kv3 -h" works alone and "kv3 x -h" needs no
    // archive. An unknown option or a missing value has already failed by now.
    for (const Given& g : given)
        if (std::strcmp(g.option->long_name, "help") == 0) {
            args.help = true;
            return 0;
        }

    if (operands.empty()) return fail(error, "no command given (a, l, t, x, wipe or salvage)");
    args.command = command_from_word(operands.front());
    if (args.command == KV3_NONE) return fail(error, "unknown command '" + operands.front() + "'");
    // From here on operands holds just the command's own arguments, which the counts below rely
    // on.
    operands.erase(operands.begin());

    // Counts occurrences, not kinds: --password-fd=3 --password-fd=4 makes 2 and is refused as
    // well.
    int password_sources = 0;
    for (const Given& g : given) {
        // For x, --replace carries only the bit of KV3_ADD, so the AND gives 0 and the option is
        // refused.
        if (!(g.option->commands & bit(args.command)))
            return fail(error,
                        "option " + g.spelled + " does not apply to '" + command_word(args.command) + "'");
        std::string name = g.option->long_name;
        if (name == "quiet")
            args.quiet = true;
        else if (name == "yes" || name == "no") {
            Kv3Answer a = name == "yes" ? KV3_YES_ALL : KV3_NO;
            // KV3_ASK means that neither option has come yet; a repeated -y is harmless, -y with
            // -n is an error in either order.
            if (args.answer != KV3_ASK && args.answer != a)
                return fail(error, "-y and -n exclude each other");
            args.answer = a;
        } else if (name == "password-file") {
            if (g.value.empty()) return fail(error, "option --password-file needs a file name");
            args.password_file = g.value;
            ++password_sources;
        } else if (name == "password-fd") {
            // strtol sets errno on overflow but does not clear it on success, so an older error
            // would otherwise look like a bad number.
            errno = 0;
            char* end = nullptr;
            long fd = std::strtol(g.value.c_str(), &end, 10);
            // The empty value needs its own test, since strtol then leaves end at the closing
            // zero, just as after a good number. "3x" leaves end at x and fails. The upper limit,
            // 1048576, also keeps the cast to int exact.
            if (g.value.empty() || *end || errno || fd < 0 || fd > 1 << 20)
                return fail(error, "option --password-fd needs a file descriptor number");
            args.password_fd = static_cast<int>(fd);
            ++password_sources;
        } else if (name == "default-password") {
            args.default_password = true;
            ++password_sources;
        } else if (name == "method") {
            args.algorithm = algorithm_from_name(g.value);
            if (args.algorithm < 0)
                return fail(error, "unknown method '" + g.value + "' (srotor, des, des2, des3)");
        } else if (name == "replace")
            args.replace = true;
        else if (name == "recursive")
            args.recurse = true;
        else if (name == "directory") {
            if (g.value.empty()) return fail(error, "option -C needs a directory");
            args.start_dir = g.value;
        } else if (name == "output") {
            if (g.value.empty()) return fail(error, "option -o needs a directory");
            args.output_dir = g.value;
        } else if (name == "flat")
            args.flat = true;
        else if (name == "stdout")
            args.to_stdout = true;
        else if (name == "delete")
            args.simple_delete = true;
        else if (name == "remove-empty-dirs")
            args.remove_empty_dirs = true;
    }
    // Tested after the loop, when all options are in, so the order in which they were given makes
    // no difference.
    if (args.to_stdout && (!args.output_dir.empty() || args.flat))
        return fail(error, "-O writes no files: it takes neither -o nor --flat");
    if (password_sources > 1)
        return fail(error, "give at most one of --password-file, --password-fd and --default-password");

    switch (args.command) {
    case KV3_ADD:
        // Two operands are the archive and one name; the command word is no longer among them.
        if (operands.size() < 2)
            return fail(error, "'a' needs an archive and at least one file or directory");
        break;
    case KV3_LIST:
    case KV3_TEST:
        if (operands.size() != 1)
            return fail(error, std::string("'") + command_word(args.command) + "' needs exactly one archive");
        break;
    case KV3_EXTRACT:
        // The archive alone is enough: files then stays empty, which stands for all members.
        if (operands.empty()) return fail(error, "'x' needs an archive");
        break;
    case KV3_WIPE:
        if (operands.empty()) return fail(error, "'wipe' needs at least one file or directory");
        break;
    case KV3_SALVAGE:
        if (operands.size() != 2) return fail(error, "'salvage' needs the damaged archive and a new archive");
        break;
    default: break;
    }
    // wipe has no archive, so all its operands are files. For the others the first is taken off:
    // salvage ends with the damaged archive in archive and the new one as the only entry of files.
    if (args.command != KV3_WIPE) {
        args.archive = operands.front();
        operands.erase(operands.begin());
    }
    // One empty name refuses the whole command, so "wipe '' b" does not go on to wipe b.
    for (const std::string& o : operands)
        if (o.empty()) return fail(error, "an empty name is not a file");
    args.files = operands;
    return 0;
}

// The adjacent literals join into one string of static storage, which the caller must not free.
const char* kv3_usage_text() {
    return "Usage: kv3 COMMAND [OPTION...] ARGUMENTS\n"
           "\n"
           "Commands:\n"
           "  a ARCHIVE FILE|DIR...   encrypt files into ARCHIVE (created, or merged into)\n"
           "  l ARCHIVE               list the members of ARCHIVE\n"
           "  t ARCHIVE               check the CRC of every member, writing nothing\n"
           "  x ARCHIVE [MEMBER...]   decrypt all or the named members\n"
           "  wipe FILE|DIR...        overwrite, rename and delete files\n"
           "  salvage DAMAGED NEW     copy every member of DAMAGED that still reads and whose CRC is\n"
           "                          right into the new archive NEW (no password); name what is lost\n"
           "\n"
           "Options of a:\n"
           "  -m, --method=ALG        srotor, des, des2 or des3 (default: the archive's, else DEA)\n"
           "      --replace           replace an existing archive instead of merging into it\n"
           "  -r, --recursive         recurse into directories\n"
           "  -C, --directory=DIR     starting directory; stored names are relative to it\n"
           "Options of x:\n"
           "  -o, --output=DIR        output directory (default: the current directory)\n"
           "      --flat              drop stored directories (CDR off)\n"
           "  -O, --stdout            write the plain bytes of the members to standard output, one\n"
           "                          after another, and no file (messages go to standard error)\n"
           "Options of wipe:\n"
           "  -r, --recursive         wipe the files of the named directories and below\n"
           "      --delete            simple delete instead of wiping (DNW on)\n"
           "      --remove-empty-dirs remove directories left empty (RED on)\n"
           "Questions (a, x, wipe):\n"
           "  -y, --yes               answer every question with All\n"
           "  -n, --no                answer every question with No\n"
           "Passwords (a, x; asked on the terminal otherwise, twice when encrypting):\n"
           "      --password-file=FILE  read the password from the first line of FILE\n"
           "      --password-fd=N       read the password from the first line of descriptor N\n"
           "      --default-password    use the stored default password of the algorithm\n"
           "General:\n"
           "  -q, --quiet             no progress bar\n"
           "  -h, --help              show this text\n"
           "\n"
           "Exit status: 0 success, 1 errors (salvage: something was lost), 2 stopped, 64 bad usage.\n"
           "bash completes commands, options, methods and the member names of x\n"
           "(share/bash-completion/completions/kv3).\n";
}
