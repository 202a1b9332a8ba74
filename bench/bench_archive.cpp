// bench-links: kv_engine_testing after:ciphra
// Archive jobs on one 64 MiB file against their peers, in one run: encrypt and decrypt through
// run_archive_job and through kv3 with each algorithm, `openssl enc` with -des-ecb and -des-ede3-ecb (and -d) on the
// same file, and a durable copy (dd conv=fsync, the floor of a job that flushes its archive) and cp. DES I
// and DES III encryption also run with the block-cipher library held to its portable and its AVX2
// many-block code, S-Rotor with each keystream variant. Each is timed by the wall clock, best of three;
// the summary sets every algorithm and direction against the durable copy and against openssl (DES III
// against -des-ede3-ecb, the others against -des-ecb) and says which goals this machine meets. Peak
// memory of an encrypt job is measured in a child process for a 16 MiB and a 1 GiB file.
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "engine/srotor.h"
#include "engine/srotor_turn.h"
#include "engine/testing/engine_fixture.h"
#include "win/ciphra.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Null until the first set_up call creates it, then shared by the later benchmarks, so the drives
// and the 64 MiB input are built once. main deletes it after the summary. If a filter let no
// benchmark run, it is still null, and deleting null does nothing.
static EngineFixture* fixture;
// Host directory that holds the fixture's drives: D:\SRC in a job is root + "/d/SRC" to the shell
// commands. Empty until set_up has run.
static std::string root;
// 67,108,864 bytes, which fits a 32-bit LONG, so the casts to LONG keep the value.
static const long long SIZE = 64ll << 20;

// Writes whole 1 MiB blocks, so a size that is no multiple of 1 MiB is rounded up; the sizes used
// here are all multiples. An older file of that name is replaced.
static void make_file(const std::string& path, long long size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    std::uint32_t s = 12345;
    // A linear congruential generator that wraps modulo 2^32. Bits 16 to 23 are taken because the
    // low bits of such a generator repeat after short periods. The seed is fixed, so every run
    // gets the same input: the first state is 3554416254, which gives the byte 0xDC.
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
    reset_program_records();
    g_settings.IMR = 0;
    g_settings.PBO = 0; // the decrypt benchmark writes over its earlier output
    std::strcpy(g_keys.des1, "benchpw");
    std::strcpy(g_keys.des2, "benchpw");
    std::strcpy(g_keys.des3, "benchpw");
    JobRequest job;
    lstrcpyn(job.archive_path, "D:\\ARC.KV3", sizeof job.archive_path);
    job.algorithm = alg;
    job.total = size;
    job.keys = g_keys;
    job.settings = g_settings;
    job.temp = TempDriveRecord{4, 4, 0x7FFFFFFF, 0x7FFFFFFF};
    job.target_free = 0x7FFFFFFF;
    return job;
}

// Runs one whole encrypt job on a file in D:\SRC and returns the job's result, where callers take
// 0 as success. The arrays are static because the request only points at them; each call
// overwrites them, so two jobs cannot be prepared side by side. Every call writes the same
// archive, D:\ARC.KV3.
static int encrypt_file(Algorithm alg, const char* name, LONG size) {
    static const char* names[1];
    static LONG sizes[1];
    names[0] = name;
    sizes[0] = size;
    JobRequest job = prepare_job(alg, size);
    job.names = names;
    job.sizes = sizes;
    job.count = 1;
    // _chdrive counts from A: as 1, so 4 is D:. The bare file name in the request depends on this
    // drive and directory.
    _chdrive(4);
    _chdir("D:\\SRC");
    return run_archive_job('A', job);
}

// Takes the algorithm as a parameter and not from the state, because the S-Rotor benchmarks use
// range 0 for the direction.
static void encrypt_runs(benchmark::State& st, Algorithm alg) {
    set_up();
    for (auto _ : st)
        if (encrypt_file(alg, "BIG.BIN", (LONG)SIZE) != 0) st.SkipWithError("job failed");
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}

static void BM_Encrypt(benchmark::State& st) {
    encrypt_runs(st, (Algorithm)st.range(0));
}

// Encrypts once outside the timed loop, because D:\ARC.KV3 may be absent or hold the output of
// another algorithm. Each timed pass then builds a fresh request, which also resets the engine
// state left by the pass before.
static void decrypt_runs(benchmark::State& st, Algorithm alg) {
    set_up();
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
    // Catches a job that reported success without leaving a file of full length. For a missing
    // file, file_size returns its maximum value, which becomes -1 here and so differs from SIZE.
    if ((long long)fs::file_size(root + "/d/OUT/BIG.BIN", ec) != SIZE) st.SkipWithError("no plain file");
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}
static void BM_Decrypt(benchmark::State& st) {
    decrypt_runs(st, (Algorithm)st.range(0));
}

// S-Rotor with its rotor on the job thread alone, for the gain of turning it ahead on a worker.
static void BM_SRotorOneThread(benchmark::State& st) {
    // The threshold is raised to 2^31 - 1, far above the 64 MiB of the job, so no work is turned
    // ahead. Range 0 gives the direction: 1 encrypts, 0 decrypts.
    const long before = srotor_set_ahead_from(0x7FFFFFFF);
    if (st.range(0))
        encrypt_runs(st, ALG_SROTOR);
    else
        decrypt_runs(st, ALG_SROTOR);
    // The threshold outlives this benchmark; left raised, it would slow the S-Rotor runs that
    // follow.
    srotor_set_ahead_from(before);
}

// S-Rotor with its keystream held to the column rotor (range 1 = SROTOR_WIDE_NONE), to the AVX-512 one
// (SROTOR_WIDE_AVX512) or to the AVX2 one (SROTOR_WIDE_AVX2); range 0 encrypt 1, decrypt 0.
static void BM_SRotorVariant(benchmark::State& st) {
    if (srotor_keystream_variant((int)st.range(1)) < 0) {
        st.SkipWithError("the machine cannot run that variant");
        return;
    }
    if (st.range(0))
        encrypt_runs(st, ALG_SROTOR);
    else
        decrypt_runs(st, ALG_SROTOR);
    // The choice outlives the benchmark as well, so it goes back to automatic for later S-Rotor
    // jobs.
    srotor_keystream_variant(SROTOR_WIDE_AUTO);
}

// The keystream alone, in memory, for the 64 MiB with the jobs' 7-byte key, as the worker makes it: 256
// blocks at a time (range: the variant).
static void BM_SRotorKeystream(benchmark::State& st) {
    const int variant = (int)st.range(0);
    if (srotor_keystream_variant(variant) < 0) {
        st.SkipWithError("the machine cannot run that variant");
        return;
    }
    static BYTE ks[256][1024];
    static BYTE keys[256][8];
    for (auto _ : st) {
        BYTE k[8] = {'b', 'e', 'n', 'c', 'h', 'p', 'w', 0};
        SRotorKey key{k, 7, 0};
        for (long long done = 0; done < SIZE; done += 256 * 128) {
            if (srotor_keystream((BYTE*)ks, keys, 256, k, 7, &key.p)) continue;
            for (auto& b : ks) {
                std::memset(b, 0, 128);
                srotor_block(b, &key);
            }
        }
        benchmark::DoNotOptimize(ks);
    }
    srotor_keystream_variant(SROTOR_WIDE_AUTO);
}

// Times a shell command, including the start of the shell and its programs. A nonzero exit status
// marks the run as failed, and BestReporter then leaves it out. The rate counts the plain 64 MiB,
// whatever the size of the output.
static void run_shell(benchmark::State& st, const std::string& cmd) {
    set_up();
    for (auto _ : st)
        if (std::system(cmd.c_str()) != 0) st.SkipWithError(cmd.c_str());
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}

// The archive jobs' key "benchpw" as openssl's hex keys.
static const char* const SSL_DES = "-des-ecb -K 62656e6368707700";
// Triple DES takes 24 key bytes, three 8-byte keys in a row; the first equals the single-DES key
// above.
static const char* const SSL_DES3 = "-des-ede3-ecb -K 62656e636870770000000000000000000000000000000000";

// Single DES sits in OpenSSL's legacy provider. Naming any provider stops the automatic loading of
// the default one, so both are named. With -K no salt header is written, but enc pads by default:
// the 67,108,864 plain bytes become 67,108,872.
static std::string openssl(const char* cipher, bool decrypt, const std::string& in, const std::string& out) {
    return std::string("openssl enc ") + cipher + (decrypt ? " -d" : "") + " -provider legacy -provider default -in " +
           in + " -out " + out + " 2>/dev/null";
}
static void BM_OpenSslDesEcb(benchmark::State& st) {
    // Needed although run_shell calls set_up too: the command is put together from root before
    // run_shell is entered.
    set_up();
    run_shell(st, openssl(SSL_DES, false, root + "/d/SRC/BIG.BIN", root + "/d/SSL.BIN"));
}
static void BM_OpenSslDesEcbDecrypt(benchmark::State& st) {
    set_up();
    // The input for decryption is made outside the timed loop, under a name of its own, because
    // both openssl encrypt benchmarks write SSL.BIN.
    if (std::system(openssl(SSL_DES, false, root + "/d/SRC/BIG.BIN", root + "/d/SSL1.BIN").c_str()) != 0)
        st.SkipWithError("openssl failed");
    run_shell(st, openssl(SSL_DES, true, root + "/d/SSL1.BIN", root + "/d/SSL.OUT"));
}
static void BM_OpenSslDesEde3Ecb(benchmark::State& st) {
    set_up();
    run_shell(st, openssl(SSL_DES3, false, root + "/d/SRC/BIG.BIN", root + "/d/SSL.BIN"));
}
static void BM_OpenSslDesEde3EcbDecrypt(benchmark::State& st) {
    set_up();
    if (std::system(openssl(SSL_DES3, false, root + "/d/SRC/BIG.BIN", root + "/d/SSL3.BIN").c_str()) != 0)
        st.SkipWithError("openssl failed");
    run_shell(st, openssl(SSL_DES3, true, root + "/d/SSL3.BIN", root + "/d/SSL.OUT"));
}

// The same jobs through kv3, a process each, on the same file.
static const char* const KV3_METHODS[4] = {"srotor", "des", "des2", "des3"};
static std::string kv3(const std::string& args) {
    set_up();
    static bool ready = false;
    if (!ready) {
        fs::create_directories(root + "/kv3config");
        std::ofstream(root + "/d/PW.TXT") << "benchpw\n";
        ready = true;
    }
    // kv3 maps the host paths it is given itself: no drive map of the fixture.
    return "cd '" + root + "/d/SRC' && env -u KV_DRIVES_INI KV_CONFIG_DIR='" + root + "/kv3config' '" KV_BIN_DIR
           "/kv3' " + args + " > /dev/null 2>&1";
}
static std::string kv3_encrypt(int alg) {
    return kv3(std::string("a -q --replace -m ") + KV3_METHODS[alg] + " --password-file=../PW.TXT ../K" +
               std::to_string(alg) + ".KV3 BIG.BIN");
}
static void BM_Kv3Encrypt(benchmark::State& st) {
    run_shell(st, kv3_encrypt((int)st.range(0)));
}
// DES I encryption through kv3 on a terminal (a pseudo-terminal from script), with its progress line
// (range 1) and quiet (0), for what drawing the line costs.
static void BM_Kv3EncryptProgress(benchmark::State& st) {
    std::string cmd = kv3_encrypt(1);
    const std::string quiet = " -q ";
    if (st.range(0)) cmd.replace(cmd.find(quiet), quiet.size(), " ");
    cmd.replace(cmd.rfind(" > /dev/null 2>&1"), std::string::npos, "");
    std::string quoted;
    for (char c : cmd)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    run_shell(st, "script -qec '" + quoted + "' /dev/null > /dev/null 2>&1");
}

static void BM_Kv3Decrypt(benchmark::State& st) {
    const int alg = (int)st.range(0);
    if (std::system(kv3_encrypt(alg).c_str()) != 0) st.SkipWithError("kv3 a failed");
    fs::create_directories(root + "/d/KOUT");
    run_shell(st, kv3("x -q -y -o ../KOUT --password-file=../PW.TXT ../K" + std::to_string(alg) + ".KV3"));
}

// An encrypt job with the library's many-block operation held to one instruction set (range 1).
static void BM_EncryptVariant(benchmark::State& st) {
    set_up();
    const auto choose = reinterpret_cast<CIPHRA_ECBVARIANTPROC>(ciphra_get_proc(CIPHRA_ORD_ECB_VARIANT));
    if (!choose || choose((int)st.range(1)) < 0) {
        st.SkipWithError("the library cannot run that variant here");
        return;
    }
    Algorithm alg = (Algorithm)st.range(0);
    for (auto _ : st)
        if (encrypt_file(alg, "BIG.BIN", (LONG)SIZE) != 0) st.SkipWithError("job failed");
    choose(CIPHRA_ECB_AUTO);
    st.SetBytesProcessed((int64_t)st.iterations() * SIZE);
}
static void BM_Cp(benchmark::State& st) {
    set_up();
    run_shell(st, "cp " + root + "/d/SRC/BIG.BIN " + root + "/d/CP.BIN");
}
// A copy that has reached the device before it ends: the floor of a job that flushes what it writes.
static void BM_DurableCopy(benchmark::State& st) {
    set_up();
    run_shell(st, "dd if=" + root + "/d/SRC/BIG.BIN of=" + root + "/d/DD.BIN bs=1M conv=fsync status=none");
}

// Peak resident memory of a whole encrypt job in a child process.
static long peak_kib(long long size) {
    set_up();
    // Only two sizes are told apart: 16 MiB is M16.BIN, anything else G1.BIN. Another size would
    // need its own name, or it would reuse the 1 GiB file.
    std::string name = size == (16ll << 20) ? "M16.BIN" : "G1.BIN";
    if (!fs::exists(root + "/d/SRC/" + name)) make_file(root + "/d/SRC/" + name, size);
    pid_t pid = fork();
    // _exit ends the child without running exit handlers or flushing the stdio buffers copied from
    // the parent, which could otherwise print twice.
    if (pid == 0) _exit(encrypt_file(ALG_DES1, name.c_str(), (LONG)size) == 0 ? 0 : 1);
    int status = 0;
    struct rusage ru {};
    // wait4 reports the usage of this one child. getrusage for children would give the largest of
    // all those waited for, including the shell commands.
    wait4(pid, &status, 0, &ru);
    // On Linux ru_maxrss is in KiB. The exit status is read only after a normal exit; a killed
    // child or a failed job gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ru.ru_maxrss : -1;
}

static void BM_PeakMemory(benchmark::State& st) {
    long long size = st.range(0) << 20;
    long kib = 0;
    for (auto _ : st)
        kib = peak_kib(size);
    st.counters["peak_KiB"] = (double)kib;
}

// Algorithm 0 S-Rotor, 1 DES I, 2 DES II, 3 DES III. One iteration a repetition, three repetitions, by
// the wall clock (the openssl and cp ones run in child processes).
#define KV_TIMED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()
KV_TIMED(BM_Encrypt)->DenseRange(0, 3);
KV_TIMED(BM_Decrypt)->DenseRange(0, 3);
KV_TIMED(BM_SRotorOneThread)->Arg(1)->Arg(0);
KV_TIMED(BM_SRotorVariant)->ArgsProduct({{1, 0}, {SROTOR_WIDE_NONE, SROTOR_WIDE_AVX512, SROTOR_WIDE_AVX2}});
KV_TIMED(BM_SRotorKeystream)->Arg(SROTOR_WIDE_NONE)->Arg(SROTOR_WIDE_AVX512)->Arg(SROTOR_WIDE_AVX2);
KV_TIMED(BM_OpenSslDesEcb);
KV_TIMED(BM_OpenSslDesEcbDecrypt);
KV_TIMED(BM_OpenSslDesEde3Ecb);
KV_TIMED(BM_OpenSslDesEde3EcbDecrypt);
KV_TIMED(BM_Cp);
KV_TIMED(BM_DurableCopy);
KV_TIMED(BM_Kv3Encrypt)->DenseRange(0, 3);
KV_TIMED(BM_Kv3Decrypt)->DenseRange(0, 3);
// A difference of a percent needs more runs than the others to show through the noise.
KV_TIMED(BM_Kv3EncryptProgress)->Arg(0)->Arg(1)->Repetitions(9);
KV_TIMED(BM_EncryptVariant)->ArgsProduct({{1, 3}, {CIPHRA_ECB_PORTABLE, CIPHRA_ECB_AVX2}});
BENCHMARK(BM_PeakMemory)->Arg(16)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the best wall time of each benchmark's repetitions, and the peak memory figures.
class BestReporter : public benchmark::ConsoleReporter {
  public:
    explicit BestReporter(OutputOptions options) : ConsoleReporter(options) {}
    std::map<std::string, double> best_seconds;
    std::map<std::string, double> peak_kib;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Repetitions also produce aggregate rows such as the mean and the standard deviation;
            // a small deviation would pass for the best time. Failed runs are dropped too, and the
            // iteration test guards the division below.
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
            // Built from function and arguments only, as in "BM_Encrypt/3"; the full name also
            // carries the iteration and repetition settings, which the summary's lookups lack.
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            const double s = r.real_accumulated_time / (double)r.iterations;
            auto it = best_seconds.find(name);
            if (it == best_seconds.end() || s < it->second) best_seconds[name] = s;
            const auto kib = r.counters.find("peak_KiB");
            if (kib != r.counters.end()) peak_kib[name] = kib->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // MB/s (10^6 bytes a second) on the 64 MiB file, 0 when the benchmark did not run.
    double rate(const std::string& name) const {
        const auto it = best_seconds.find(name);
        // For example, a best time of 0.5 s gives 67,108,864 / 0.5 / 10^6 = 134.2 MB/s.
        return it == best_seconds.end() || it->second <= 0 ? 0.0 : (double)SIZE / it->second / 1e6;
    }
};

static const char* const ALG_NAMES[4] = {"S-Rotor", "DES I", "DES II", "DES III"};

// Which instruction sets this machine offers the wide code.
static std::string instruction_sets() {
    std::string sets;
    const auto add = [&](bool has, const char* f) {
        if (has) sets += std::string(sets.empty() ? "" : " ") + f;
    };
    add(__builtin_cpu_supports("avx2"), "avx2");
    add(__builtin_cpu_supports("avx512f"), "avx512f");
    add(__builtin_cpu_supports("avx512vnni"), "avx512vnni");
    add(__builtin_cpu_supports("avx512vbmi"), "avx512vbmi");
    return sets.empty() ? "neither AVX2 nor AVX-512" : sets;
}

static void print_summary(const BestReporter& r) {
    const double ssl_enc = r.rate("BM_OpenSslDesEcb"), ssl_dec = r.rate("BM_OpenSslDesEcbDecrypt");
    const double ssl3_enc = r.rate("BM_OpenSslDesEde3Ecb"), ssl3_dec = r.rate("BM_OpenSslDesEde3EcbDecrypt");
    const double floor = r.rate("BM_DurableCopy");
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    std::printf("\nArchive jobs on one 64 MiB file, best of three by the wall clock, in MB/s (10^6 bytes/s),\n"
                "on a machine with %s; \"x dd\" is the ratio to a durable copy (dd conv=fsync), \"x ssl\" to\n"
                "openssl enc -des-ecb (DES III: -des-ede3-ecb):\n",
                instruction_sets().c_str());
    std::printf("  %-16s %9s %7s %7s %9s %7s %7s\n", "", "encrypt", "x dd", "x ssl", "decrypt", "x dd", "x ssl");
    // Goals: DES I-III at least 0.67 of the durable copy both ways, S-Rotor at least 4x -des-ecb; in the
    // job and through kv3.
    bool des_goal = true, srotor_goal = true, any_kv3 = false;
    const auto row = [&](const char* label, int a, double enc, double dec) {
        const bool triple = a == 3;
        const double pe = triple ? ssl3_enc : ssl_enc, pd = triple ? ssl3_dec : ssl_dec;
        std::printf("  %-16s %9.1f %6.2fx %6.2fx %9.1f %6.2fx %6.2fx\n", label, enc, ratio(enc, floor), ratio(enc, pe),
                    dec, ratio(dec, floor), ratio(dec, pd));
    };
    for (int kv3 = 0; kv3 < 2; kv3++) {
        if (kv3) std::printf("  through kv3:\n");
        for (int a = 0; a < 4; a++) {
            const std::string n = std::to_string(a);
            const double enc = r.rate((kv3 ? "BM_Kv3Encrypt/" : "BM_Encrypt/") + n);
            const double dec = r.rate((kv3 ? "BM_Kv3Decrypt/" : "BM_Decrypt/") + n);
            if (kv3 && enc == 0 && dec == 0) continue;
            any_kv3 |= kv3 != 0;
            row(ALG_NAMES[a], a, enc, dec);
            if (a == 0)
                srotor_goal = srotor_goal && ratio(enc, ssl_enc) >= 4 && ratio(dec, ssl_dec) >= 4;
            else
                des_goal = des_goal && ratio(enc, floor) >= 0.67 && ratio(dec, floor) >= 0.67;
        }
    }
    std::printf("  S-Rotor held to one keystream variant (column: the portable rotor; at the right the keystream\n  alone in memory, MB/s):\n");
    static const struct {
        int variant;
        const char* name;
    } variants[] = {{SROTOR_WIDE_NONE, "column"}, {SROTOR_WIDE_AVX2, "AVX2"}, {SROTOR_WIDE_AVX512, "AVX-512"}};
    for (const auto& v : variants) {
        const std::string n = std::to_string(v.variant);
        const double e = r.rate("BM_SRotorVariant/1/" + n), d = r.rate("BM_SRotorVariant/0/" + n);
        const double ks = r.rate("BM_SRotorKeystream/" + n);
        if (e > 0 || d > 0 || ks > 0) {
            char label[40];
            std::snprintf(label, sizeof label, "  %s", v.name);
            const double pe = ssl_enc, pd = ssl_dec;
            std::printf("  %-16s %9.1f %6.2fx %6.2fx %9.1f %6.2fx %6.2fx   %.0f\n", label, e, ratio(e, floor),
                        ratio(e, pe), d, ratio(d, floor), ratio(d, pd), ks);
            // Every variant this machine runs wide must reach the goal, not only the widest.
            if (v.variant != SROTOR_WIDE_NONE && (e > 0 || d > 0))
                srotor_goal = srotor_goal && ratio(e, ssl_enc) >= 4 && ratio(d, ssl_dec) >= 4;
        }
    }
    const double one_enc = r.rate("BM_SRotorOneThread/1"), one_dec = r.rate("BM_SRotorOneThread/0");
    if (one_enc > 0 || one_dec > 0) row("  rotor on job", 0, one_enc, one_dec);
    std::printf("  peers:   -des-ecb %.1f / %.1f, -des-ede3-ecb %.1f / %.1f, dd conv=fsync %.1f, cp %.1f\n", ssl_enc,
                ssl_dec, ssl3_enc, ssl3_dec, floor, r.rate("BM_Cp"));
    std::printf("  DES I and DES III encryption with the library held to one instruction set:\n");
    for (int a : {1, 3})
        for (int v : {CIPHRA_ECB_PORTABLE, CIPHRA_ECB_AVX2}) {
            const double e = r.rate("BM_EncryptVariant/" + std::to_string(a) + "/" + std::to_string(v));
            if (e > 0)
                std::printf("    %-8s %-9s %9.1f %6.2fx %6.2fx\n", ALG_NAMES[a], v == CIPHRA_ECB_PORTABLE ? "portable" : "AVX2",
                            e, ratio(e, floor), ratio(e, a == 3 ? ssl3_enc : ssl_enc));
        }
    const bool measured = floor > 0 && ssl_enc > 0;
    const auto verdict = [&](bool met) { return !measured ? "not measured" : met ? "met" : "NOT met"; };
    std::printf("  Goal: DES I-III within 1.5x of the durable copy (>= 0.67), both ways%s: %s\n",
                any_kv3 ? ", job and kv3" : "", verdict(des_goal));
    std::printf("  Goal: S-Rotor at least 4x -des-ecb, both ways, every wide variant%s: %s\n",
                any_kv3 ? ", job and kv3" : "", verdict(srotor_goal));
    const double quiet = r.rate("BM_Kv3EncryptProgress/0"), drawn = r.rate("BM_Kv3EncryptProgress/1");
    if (quiet > 0 && drawn > 0) {
        const double cost = (quiet / drawn - 1) * 100;
        std::printf("  Goal: kv3's progress line at most 1 %% of a job (DES I encrypt on a terminal %.1f MB/s, quiet"
                    " %.1f MB/s: %+.1f %%): %s\n",
                    drawn, quiet, cost, cost <= 1 ? "met" : "NOT met (or within the noise of one run)");
    }
    const auto m16 = r.peak_kib.find("BM_PeakMemory/16"), m1g = r.peak_kib.find("BM_PeakMemory/1024");
    if (m16 != r.peak_kib.end() && m1g != r.peak_kib.end()) {
        const double grow = m16->second > 0 ? m1g->second / m16->second : 0;
        std::printf("  Goal: memory flat (peak of a DES I encrypt job: %.0f KiB for 16 MiB, %.0f KiB for 1 GiB,"
                    " %+.1f %%): %s\n",
                    m16->second, m1g->second, (grow - 1) * 100, grow > 0 && grow <= 1.10 ? "met" : "NOT met");
    }
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so anything left is a mistake and ends
    // the program before any file is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_summary(reporter);
    delete fixture; // removes its drives
    return 0;
}
