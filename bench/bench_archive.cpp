// bench-links: kv_engine_testing after:ciphra
// Archive jobs on one 64 MiB file against their peers: encrypt and decrypt through run_archive_job with
// each algorithm, openssl's DES-ECB and DES-EDE3-ECB on the same file, and cp as the I/O floor. Peak
// memory of an encrypt job is measured in a child process for a 16 MiB and a 1 GiB file.
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "engine/testing/engine_fixture.h"
#include "win/dos.h"
#include "win/kernel.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

static EngineFixture* fixture;
static std::string root;
static const long long SIZE = 64ll << 20;

static void make_file(const std::string& path, long long size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    std::uint32_t s = 12345;
    for (auto& c : block)
        c = (char)((s = s * 1103515245u + 12345u) >> 16);
    for (long long at = 0; at < size; at += (long long)block.size())
        f.write(block.data(), (std::streamsize)block.size());
}

static void set_up() {
    if (fixture) return;
    const char* base = std::getenv("KV_BENCH_DIR"); // a real disk by default, not a tmpfs
    fixture = new EngineFixture("D", base ? base : "/var/tmp", KV_BIN_DIR);
    root = fixture->drives.root();
    fs::create_directories(root + "/d/SRC");
    make_file(root + "/d/SRC/BIG.BIN", SIZE);
}

static JobRequest prepare_job(Algorithm alg, LONG size) {
    reset_engine_state();
    g_settings.IMR = 0;
    g_settings.PBO = 0; // the decrypt benchmark writes over its earlier output
    std::strcpy(g_keys.des1, "benchpw");
    std::strcpy(g_keys.des2, "benchpw");
    std::strcpy(g_keys.des3, "benchpw");
    JobRequest job;
    lstrcpyn(job.archive_path, "D:\\ARC.KV3", sizeof job.archive_path);
    job.algorithm = alg;
    job.total = size;
    job.keys = &g_keys;
    job.temp = TempDriveRecord{4, 4, 0x7FFFFFFF, 0x7FFFFFFF};
    job.target_free = 0x7FFFFFFF;
    return job;
}

static int encrypt_file(Algorithm alg, const char* name, LONG size) {
    static const char* names[1];
    static LONG sizes[1];
    names[0] = name;
    sizes[0] = size;
    JobRequest job = prepare_job(alg, size);
    job.names = names;
    job.sizes = sizes;
    job.count = 1;
    _chdrive(4);
    _chdir("D:\\SRC");
    return run_archive_job('A', job);
}

static void BM_Encrypt(benchmark::State& st) {
    set_up();
    Algorithm alg = (Algorithm)st.range(0);
    for (auto _ : st)
        if (encrypt_file(alg, "BIG.BIN", (LONG)SIZE) != 0) st.SkipWithError("job failed");
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}

static void BM_Decrypt(benchmark::State& st) {
    set_up();
    Algorithm alg = (Algorithm)st.range(0);
    encrypt_file(alg, "BIG.BIN", (LONG)SIZE);
    fs::create_directories(root + "/d/OUT");
    static const char* names[1] = {"BIG.BIN"};
    static LONG sizes[1] = {(LONG)SIZE};
    for (auto _ : st) {
        JobRequest job = prepare_job(alg, (LONG)SIZE);
        job.names = names;
        job.sizes = sizes;
        job.count = 1;
        lstrcpyn(job.output_dir, "D:\\OUT", sizeof job.output_dir);
        _chdir("D:\\OUT");
        if (run_archive_job('X', job) != 0) st.SkipWithError("job failed");
    }
    std::error_code ec;
    if ((long long)fs::file_size(root + "/d/OUT/BIG.BIN", ec) != SIZE) st.SkipWithError("no plain file");
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}

static void run_shell(benchmark::State& st, const std::string& cmd) {
    set_up();
    for (auto _ : st)
        if (std::system(cmd.c_str()) != 0) st.SkipWithError(cmd.c_str());
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}

static void BM_OpenSslDesEcb(benchmark::State& st) {
    set_up();
    run_shell(st, "openssl enc -des-ecb -provider legacy -provider default -K 62656e6368707700 -in " + root +
                      "/d/SRC/BIG.BIN -out " + root + "/d/SSL.BIN");
}
static void BM_OpenSslDesEde3Ecb(benchmark::State& st) {
    set_up();
    run_shell(st, "openssl enc -des-ede3-ecb -provider legacy -provider default -K "
                  "62656e63687077000000000000000000000000000000000000 -in " +
                      root + "/d/SRC/BIG.BIN -out " + root + "/d/SSL.BIN 2>/dev/null");
}
static void BM_Cp(benchmark::State& st) {
    set_up();
    run_shell(st, "cp " + root + "/d/SRC/BIG.BIN " + root + "/d/CP.BIN");
}

// Peak resident memory of a whole encrypt job in a child process.
static long peak_kib(long long size) {
    set_up();
    std::string name = size == (16ll << 20) ? "M16.BIN" : "G1.BIN";
    if (!fs::exists(root + "/d/SRC/" + name)) make_file(root + "/d/SRC/" + name, size);
    pid_t pid = fork();
    if (pid == 0) _exit(encrypt_file(ALG_DES1, name.c_str(), (LONG)size) == 0 ? 0 : 1);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ru.ru_maxrss : -1;
}

static void BM_PeakMemory(benchmark::State& st) {
    long long size = st.range(0) << 20;
    long kib = 0;
    for (auto _ : st)
        kib = peak_kib(size);
    st.counters["peak_KiB"] = (double)kib;
}

BENCHMARK(BM_Encrypt)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decrypt)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSslDesEcb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSslDesEde3Ecb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakMemory)->Arg(16)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete fixture; // removes its drives
    return 0;
}
