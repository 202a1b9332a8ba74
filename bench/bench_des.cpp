// bench-links: des16 kv_loader pkg:libcrypto after:ciphra
//
// Single, double and triple DES blocks per second for the DES core, for the block-cipher library
// bound by ordinal, and for OpenSSL's DES as the peer, in one run. Double and triple are two and
// three single-DES encryptions in a row with independent keys, for all three.
//
// Each iteration enciphers an 8192-byte buffer in place one 8-byte block per call, as the member
// transforms do with their copy buffer; the library's many-block operation (ordinal 11) does the
// same buffer in one call, once for each instruction set the machine runs. At the end the rates are
// set against OpenSSL's.
#define OPENSSL_SUPPRESS_DEPRECATED // DES_ecb_encrypt is the deprecated single-block interface
#include <openssl/des.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "des/des16.h"
#include "win/ciphra.h"

namespace {

constexpr int BLOCKS = 1024;

const unsigned char bench_key[24] = {0x5d, 0x3e, 0x8b, 0x40, 0xc6, 0xf2, 0xa9, 0x17, 0x01, 0x23, 0x45, 0x67,
                                     0x89, 0xab, 0xcd, 0xef, 0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};

struct Buffer {
    alignas(64) unsigned char bytes[BLOCKS * 8];
    Buffer() {
        for (int i = 0; i < BLOCKS * 8; ++i)
            bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    }
};

template <typename Encrypt> void run_blocks(benchmark::State& state, Encrypt encrypt) {
    Buffer buf;
    for (auto _ : state) {
        for (int b = 0; b < BLOCKS; ++b)
            encrypt(buf.bytes + 8 * b);
        benchmark::DoNotOptimize(buf.bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLOCKS);
    state.SetBytesProcessed(state.iterations() * BLOCKS * 8);
}

// des16
void des16_single(benchmark::State& state) {
    des_set_key(bench_key);
    run_blocks(state, [](unsigned char* p) { des_encrypt_block(p, p); });
}
void des16_double(benchmark::State& state) {
    des_set_key_2(bench_key);
    run_blocks(state, [](unsigned char* p) { des_encrypt_block_2(p, p); });
}
void des16_triple(benchmark::State& state) {
    des_set_key_3(bench_key);
    run_blocks(state, [](unsigned char* p) { des_encrypt_block_3(p, p); });
}

// CIPHRA through the ordinal-bound slots.
bool bind_ciphra(benchmark::State& state) {
    static int result = -1;
    if (result < 0) {
        const char* bin = std::getenv("KV_BIN_DIR");
        const std::string path = std::string(bin ? bin : KV_BIN_DIR) + "/libciphra.so";
        static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
        result = ciphra_bind_imports_from(path.c_str(), all, 9);
    }
    if (result != 0) state.SkipWithError(ciphra_bind_error());
    return result == 0;
}
void ciphra_single(benchmark::State& state) {
    if (!bind_ciphra(state)) return;
    ciphra_set_key_8(bench_key);
    run_blocks(state, [](unsigned char* p) { ciphra_encrypt_8(p, p); });
}
void ciphra_double(benchmark::State& state) {
    if (!bind_ciphra(state)) return;
    ciphra_set_key_16(bench_key);
    run_blocks(state, [](unsigned char* p) { ciphra_encrypt_16(p, p); });
}
void ciphra_triple(benchmark::State& state) {
    if (!bind_ciphra(state)) return;
    ciphra_set_key_24(bench_key);
    run_blocks(state, [](unsigned char* p) { ciphra_encrypt_24(p, p); });
}

// The many-block operation over the whole buffer in one call, with the instruction set `variant`.
void ciphra_many(benchmark::State& state, CIPHRA_SETKEYPROC* set_key, int op) {
    if (!bind_ciphra(state)) return;
    const auto ecb = reinterpret_cast<CIPHRA_ECBPROC>(ciphra_get_proc(CIPHRA_ORD_ECB));
    const auto choose = reinterpret_cast<CIPHRA_ECBVARIANTPROC>(ciphra_get_proc(CIPHRA_ORD_ECB_VARIANT));
    if (!ecb || !choose) {
        state.SkipWithError("the library has no many-block operation");
        return;
    }
    if (choose(static_cast<int>(state.range(0))) < 0) {
        state.SkipWithError("this machine cannot run the variant");
        return;
    }
    (*set_key)(bench_key);
    Buffer buf;
    for (auto _ : state) {
        ecb(op, buf.bytes, buf.bytes, BLOCKS);
        benchmark::DoNotOptimize(buf.bytes);
        benchmark::ClobberMemory();
    }
    choose(CIPHRA_ECB_AUTO);
    state.SetItemsProcessed(state.iterations() * BLOCKS);
    state.SetBytesProcessed(state.iterations() * BLOCKS * 8);
}
void many_single(benchmark::State& state) {
    ciphra_many(state, &ciphra_set_key_8, CIPHRA_ORD_ENCRYPT_8);
}
void many_double(benchmark::State& state) {
    ciphra_many(state, &ciphra_set_key_16, CIPHRA_ORD_ENCRYPT_16);
}
void many_triple(benchmark::State& state) {
    ciphra_many(state, &ciphra_set_key_24, CIPHRA_ORD_ENCRYPT_24);
}
void many_triple_decrypt(benchmark::State& state) {
    ciphra_many(state, &ciphra_set_key_24, CIPHRA_ORD_DECRYPT_24);
}

// OpenSSL
DES_key_schedule openssl_ks[3];
void openssl_keys() {
    for (int i = 0; i < 3; ++i)
        DES_set_key_unchecked(
            reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(bench_key + 8 * i)),
            &openssl_ks[i]);
}
inline void openssl_encrypt(unsigned char* p, DES_key_schedule* ks) {
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(p), reinterpret_cast<DES_cblock*>(p), ks,
                    DES_ENCRYPT);
}
void openssl_single(benchmark::State& state) {
    openssl_keys();
    run_blocks(state, [](unsigned char* p) { openssl_encrypt(p, &openssl_ks[0]); });
}
void openssl_double(benchmark::State& state) {
    openssl_keys();
    run_blocks(state, [](unsigned char* p) {
        openssl_encrypt(p, &openssl_ks[0]);
        openssl_encrypt(p, &openssl_ks[1]);
    });
}
void openssl_triple(benchmark::State& state) {
    openssl_keys();
    run_blocks(state, [](unsigned char* p) {
        openssl_encrypt(p, &openssl_ks[0]);
        openssl_encrypt(p, &openssl_ks[1]);
        openssl_encrypt(p, &openssl_ks[2]);
    });
}

// Interleaved, so that a drift of the machine's speed touches all three alike.
// The many-block ones carry their instruction set as argument: 1 portable, 2 AVX2, 3 AVX-512.
BENCHMARK(openssl_single);
BENCHMARK(des16_single);
BENCHMARK(ciphra_single);
BENCHMARK(many_single)->DenseRange(1, 3);
BENCHMARK(openssl_double);
BENCHMARK(des16_double);
BENCHMARK(ciphra_double);
BENCHMARK(many_double)->DenseRange(1, 3);
BENCHMARK(openssl_triple);
BENCHMARK(des16_triple);
BENCHMARK(ciphra_triple);
BENCHMARK(many_triple)->DenseRange(1, 3);
BENCHMARK(many_triple_decrypt)->DenseRange(1, 3);

// Key set-up, once per archive member: des16 rebuilds both permutation tables at every set-key.
void des16_set_key_8(benchmark::State& state) {
    for (auto _ : state) {
        des_set_key(bench_key);
        benchmark::ClobberMemory();
    }
}
void ciphra_set_key_8_(benchmark::State& state) {
    if (!bind_ciphra(state)) return;
    for (auto _ : state) {
        ciphra_set_key_8(bench_key);
        benchmark::ClobberMemory();
    }
}
void openssl_set_key_8(benchmark::State& state) {
    for (auto _ : state) {
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(bench_key)),
                              &openssl_ks[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(openssl_set_key_8);
BENCHMARK(des16_set_key_8);
BENCHMARK(ciphra_set_key_8_)->Name("ciphra_set_key_8");

// Keeps each benchmark's block rate for the summary.
class RateReporter : public benchmark::ConsoleReporter {
  public:
    explicit RateReporter(OutputOptions options) : ConsoleReporter(options) {}
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // With repetitions, the median stands for the benchmark.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end() && !r.error_occurred)
                rates[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colours only on a terminal, as the library's own reporter does.
    RateReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto rate = [&](const std::string& n) {
        const auto it = reporter.rates.find(n);
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const double peer = rate("openssl_single");
    if (peer <= 0) return 0;
    std::printf("\nBlocks per second, and against OpenSSL's single-DES rate (%.2f M/s):\n", peer / 1e6);
    for (const char* form : {"single", "double", "triple"}) {
        for (const char* impl : {"openssl", "des16", "ciphra", "many/1", "many/2", "many/3"}) {
            std::string name = std::string(impl) + "_" + form;
            if (impl[4] == '/') name = std::string("many_") + form + "/" + (impl + 5);
            const double r = rate(name);
            if (r > 0)
                std::printf(
                    "  %-16s %8.2f M/s  %5.2fx  (%5.2fx OpenSSL %s)\n", name.c_str(), r / 1e6, r / peer,
                    rate(std::string("openssl_") + form) > 0 ? r / rate(std::string("openssl_") + form) : 0.0,
                    form);
        }
    }
    return 0;
}
