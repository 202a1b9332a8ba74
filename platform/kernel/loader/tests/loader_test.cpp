// The module loader: programs start when their library and every imported ordinal are there, and
// refuse to start, saying why, when they are not.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/loader/module_loader.h"
#include "win/ciphra.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "kv-loader-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Runs `program` with `args`; the environment is the test's own minus KV_CIPHRA_PATH and
// LD_LIBRARY_PATH, plus `cipher_path` as KV_CIPHRA_PATH when it is not empty.
RunResult run(const fs::path& program, const std::vector<std::string>& args, const std::string& cipher_path,
              const fs::path& scratch) {
    const fs::path out = scratch / "stdout";
    const fs::path err = scratch / "stderr";
    RunResult r;
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("KV_CIPHRA_PATH");
        unsetenv("LD_LIBRARY_PATH");
        if (!cipher_path.empty()) setenv("KV_CIPHRA_PATH", cipher_path.c_str(), 1);
        const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fo, 1);
        dup2(fe, 2);
        std::vector<char*> argv;
        std::string prog = program.string();
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

const char* const SINGLE_DES_LINE = "3fa40e8a984d4815 4e6f772069732074\n"; // key 0123456789abcdef, "Now is t"

struct StartCase {
    const char* name;
    const char* library; // KV_CIPHRA_PATH; "" = none
    std::vector<std::string> imports;
    int status;
    const char* stdout_text; // exact, when status is 0
    const char* stderr_part; // must appear, when status is not 0
};

} // namespace

TEST(ModuleLoader, ProgramStartsOnlyWithItsLibraryAndEveryImport) {
    const std::string missing = (fs::temp_directory_path() / "kv-no-such-dir" / "libciphra.so").string();
    const std::vector<StartCase> cases = {
        {"real library, single DES",
         KV_CIPHRA_LIBRARY,
         {"10", "9", "8"},
         0,
         "started\n3fa40e8a984d4815 4e6f772069732074\n",
         ""},
        {"real library, order of imports free",
         KV_CIPHRA_LIBRARY,
         {"8", "10", "9"},
         0,
         "started\n3fa40e8a984d4815 4e6f772069732074\n",
         ""},
        {"real library, all nine",
         KV_CIPHRA_LIBRARY,
         {"10", "9", "8", "7", "6", "5", "4", "3", "2"},
         0,
         "started\n3fa40e8a984d4815 4e6f772069732074\n",
         ""},
        {"missing library", missing.c_str(), {"10", "9", "8"}, 1, "", "does not exist"},
        {"ordinal the library lacks",
         KV_STUB_PARTIAL,
         {"10", "9", "8", "7"},
         1,
         "",
         "lacks the imported entry CIPHRA.7"},
        {"ordinal CIPHRA never had", KV_CIPHRA_LIBRARY, {"10", "11"}, 1, "", "no operation at ordinal 11"},
        {"library of another name", KV_STUB_OTHER, {"10"}, 1, "", "is the library CIPHRB, not CIPHRA"},
        {"shared object without entry table", KV_STUB_NOTABLE, {"10"}, 1, "", "has no entry table"},
        // Bound by number: ordinal 9 reaches the stand-in's XOR, whatever its function is called.
        {"stand-in bound by number",
         KV_STUB_PARTIAL,
         {"10", "9", "8"},
         0,
         "started\n4f4c3247e0d8ed9b 4e6f772069732074\n",
         ""},
    };
    TempDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(KV_IMPORT_PROBE, c.imports, c.library, scratch.path());
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.stdout_text);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "") << "the program ran although it must not start";
            EXPECT_NE(r.err.find("kv_import_probe: cannot start: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.stderr_part), std::string::npos) << r.err;
        }
    }
}

// Without any override the library is found beside the program; without it there, the program does
// not start (unless the system's library path happens to hold one).
TEST(ModuleLoader, FindsTheLibraryBesideTheProgram) {
    TempDir dir;
    const fs::path probe = dir.path() / "kv_import_probe";
    fs::copy_file(KV_IMPORT_PROBE, probe);
    fs::permissions(probe, fs::perms::owner_all);
    TempDir scratch;

    void* on_path = dlopen("libciphra.so", RTLD_NOW | RTLD_LOCAL);
    if (on_path) {
        dlclose(on_path);
    } else {
        const RunResult alone = run(probe, {"10", "9", "8"}, "", scratch.path());
        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(alone.out, "");
        EXPECT_NE(alone.err.find("libciphra.so was not found (looked in " + dir.path().string()),
                  std::string::npos)
            << alone.err;
    }

    fs::copy_file(KV_CIPHRA_LIBRARY, dir.path() / "libciphra.so");
    const RunResult beside = run(probe, {"10", "9", "8"}, "", scratch.path());
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out, std::string("started\n") + SINGLE_DES_LINE);
}

// A stand-in beside the program takes precedence over anything on the library path, and a broken file
// there is reported instead of being passed over.
TEST(ModuleLoader, BrokenLibraryBesideTheProgramIsReported) {
    TempDir dir;
    const fs::path probe = dir.path() / "kv_import_probe";
    fs::copy_file(KV_IMPORT_PROBE, probe);
    fs::permissions(probe, fs::perms::owner_all);
    std::ofstream(dir.path() / "libciphra.so") << "not a shared object";
    TempDir scratch;
    const RunResult r = run(probe, {"10"}, "", scratch.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be loaded"), std::string::npos) << r.err;
}

TEST(ModuleLoader, FailedBindLeavesEarlierBindingsInPlace) {
    const int single[] = {10, 9, 8};
    ASSERT_EQ(ciphra_bind_imports_from(KV_CIPHRA_LIBRARY, single, 3), 0) << ciphra_bind_error();
    EXPECT_STREQ(ciphra_bind_error(), "");
    const CIPHRA_BLOCKPROC bound = ciphra_encrypt_8;

    // The stand-in has 10, 9 and 8 but not 7: nothing of it may be bound.
    const int with_seven[] = {10, 9, 8, 7};
    EXPECT_NE(ciphra_bind_imports_from(KV_STUB_PARTIAL, with_seven, 4), 0);
    EXPECT_NE(std::string(ciphra_bind_error()).find("CIPHRA.7"), std::string::npos);
    EXPECT_EQ(ciphra_encrypt_8, bound);

    const unsigned char key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    const unsigned char plain[8] = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't'};
    const unsigned char expected[8] = {0x3f, 0xa4, 0x0e, 0x8a, 0x98, 0x4d, 0x48, 0x15};
    unsigned char out[8];
    ciphra_set_key_8(key);
    ciphra_encrypt_8(plain, out);
    EXPECT_EQ(0, std::memcmp(out, expected, 8));
}

TEST(ModuleLoaderDeathTest, CallingAnOperationNotImportedStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process has bound nothing; DES III was never imported here.
    EXPECT_DEATH(
        {
            unsigned char block[8] = {};
            ciphra_encrypt_24(block, block);
        },
        "CIPHRA.3 was called but is not imported");
}

TEST(ModuleLoader, ProgramDirectoryIsWhereTheTestRuns) {
    const fs::path self = fs::canonical("/proc/self/exe");
    EXPECT_EQ(kv::loader::program_directory(), self.parent_path().string());
    EXPECT_EQ(kv::loader::program_name(), self.filename().string());
}

// Optional ordinals are looked up in the library of the last successful bind, and are null where that
// library has nothing; a failed bind changes nothing.
TEST(ModuleLoader, OptionalOrdinalsComeFromTheLibraryLastBound) {
    const int single[] = {10, 9, 8};
    ASSERT_EQ(ciphra_bind_imports_from(KV_CIPHRA_LIBRARY, single, 3), 0) << ciphra_bind_error();
    const CIPHRA_PROC many = ciphra_get_proc(CIPHRA_ORD_ECB);
    EXPECT_NE(many, nullptr);
    EXPECT_EQ(ciphra_get_proc(CIPHRA_ORD_ENCRYPT_8), reinterpret_cast<CIPHRA_PROC>(ciphra_encrypt_8));
    EXPECT_EQ(ciphra_get_proc(99), nullptr);
    EXPECT_EQ(ciphra_get_proc(0), nullptr);

    const int with_seven[] = {10, 9, 8, 7};
    EXPECT_NE(ciphra_bind_imports_from(KV_STUB_PARTIAL, with_seven, 4), 0);
    EXPECT_EQ(ciphra_get_proc(CIPHRA_ORD_ECB), many);

    // The stand-in binds 10, 9 and 8 but has no ordinal 11.
    ASSERT_EQ(ciphra_bind_imports_from(KV_STUB_PARTIAL, single, 3), 0) << ciphra_bind_error();
    EXPECT_EQ(ciphra_get_proc(CIPHRA_ORD_ECB), nullptr);
    EXPECT_NE(ciphra_get_proc(CIPHRA_ORD_SET_KEY_8), nullptr);
    ASSERT_EQ(ciphra_bind_imports_from(KV_CIPHRA_LIBRARY, single, 3), 0) << ciphra_bind_error();
    EXPECT_EQ(ciphra_get_proc(CIPHRA_ORD_ECB), many);
}
