#include "test_support.h"
#include "engine/des_transform.h"
#include "display/headless/headless.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include <cstdio>
#include <cstring>

class DesTransform : public EngineTest {
  protected:
    Bytes run(int variant, const Bytes& input, const char* key, int direction, CipherResult expect = CIPHER_DONE) {
        write_file("D:\\IN.BIN", input);
        HFILE in = _lopen("D:\\IN.BIN", OF_READ), out = _lcreat("D:\\OUT.BIN", 0);
        LONG rem = (LONG)input.size(), done = 0;
        const ::Progress progress{(LONG)input.size(), &rem, &done};
        // The transform reads the whole 8, 16 or 24 bytes of a key buffer, as the job's buffers hold them.
        char buffer[25] = {};
        std::strncpy(buffer, key, sizeof buffer - 1);
        EXPECT_EQ(des_transform(variant, in, out, buffer, direction, (LONG)input.size(), progress), expect);
        _lclose(in);
        _lclose(out);
        return read_file("D:\\OUT.BIN");
    }
};

TEST_F(DesTransform, SizesCountByteAndRoundTrip) {
    struct {
        std::size_t n;
        std::size_t data;
        int count;
    } cases[] = {{1, 9, 1}, {7, 9, 7}, {8, 9, 8}, {16, 17, 8}, {17, 25, 1}, {1000, 1001, 8}, {1001, 1009, 1}};
    for (int variant = 1; variant <= 3; variant++) {
        for (auto c : cases) {
            Bytes plain = pattern_bytes(c.n, (unsigned)(c.n + variant));
            Bytes data = run(variant, plain, "password12345678abcdefgh", 1);
            ASSERT_EQ(data.size(), c.data) << variant << " " << c.n;
            EXPECT_EQ(data.back(), c.count) << variant << " " << c.n;
            EXPECT_EQ(run(variant, data, "password12345678abcdefgh", 0), plain) << variant << " " << c.n;
        }
    }
}

TEST_F(DesTransform, ElectronicCodeBookAndKeyPadding) {
    Bytes plain(16, 'A');
    char padded[25] = {};
    std::strcpy(padded, "pw");
    char dirty[25];
    std::memset(dirty, 'x', sizeof dirty);
    std::memset(dirty, 0, 24);
    std::strcpy(dirty, "pw");
    Bytes a = run(1, plain, padded, 1);
    EXPECT_EQ(0, std::memcmp(a.data(), a.data() + 8, 8));
    EXPECT_EQ(run(1, plain, dirty, 1), a);
}

TEST_F(DesTransform, EmptyInputDecryptsToEmpty) {
    for (int v = 1; v <= 3; v++) {
        Bytes data = run(v, {}, "key", 1);
        EXPECT_TRUE(data.empty());
        EXPECT_TRUE(run(v, data, "key", 0).empty());
    }
}

// A damaged count byte never makes the decryption write more than the held block, and the transform
// reports the member as damaged.
TEST_F(DesTransform, DamagedCountByte) {
    Bytes plain = pattern_bytes(20);
    Bytes good = run(1, plain, "key", 1);
    for (int c : {0, 9, 200, 255}) {
        Bytes bad = good;
        bad.back() = (BYTE)c;
        Bytes out = run(1, bad, "key", 0, CIPHER_DAMAGED);
        EXPECT_LE(out.size(), 16u) << c;
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(plain.begin(), plain.begin() + out.size())) << c;
    }
    Bytes missing(good.begin(), good.end() - 1); // no count byte at all
    run(1, missing, "key", 0, CIPHER_DAMAGED);
    Bytes lone = {5}; // a count byte without a block
    EXPECT_TRUE(run(1, lone, "key", 0, CIPHER_DAMAGED).empty());
}

TEST_F(DesTransform, FillerComesFromTheClock) {
    Bytes plain = pattern_bytes(3);
    kv::display::headless::set_ms(5000 + 370);
    Bytes a = run(1, plain, "key", 1);
    Bytes b = run(1, plain, "key", 1);
    EXPECT_EQ(a, b);
    kv::display::headless::set_ms(5000 + 480);
    EXPECT_NE(run(1, plain, "key", 1), a);
    // Decrypting the block shows the filler: low 8 bits of 480.
    ciphra_set_key_8((const unsigned char*)"key\0\0\0\0\0");
    Bytes cipher = run(1, plain, "key", 1);
    Bytes blk(cipher.begin(), cipher.begin() + 8);
    ciphra_decrypt_8(blk.data(), blk.data());
    for (int i = 3; i < 8; i++)
        EXPECT_EQ(blk[i], (BYTE)(480 & 0xFF));
}

TEST_F(DesTransform, ReportPacingPerVariant) {
    // 10 reads of 512 bytes: DES I reports at the 5th and 10th, DES II every 3rd, DES III every 2nd,
    // each plus the final report.
    struct {
        int v;
        long reports;
    } cases[] = {{1, 2 + 1}, {2, 3 + 1}, {3, 5 + 1}};
    for (auto c : cases) {
        g_rec.reports = 0;
        run(c.v, pattern_bytes(5120), "key", 1);
        EXPECT_EQ(g_rec.reports, c.reports) << c.v;
    }
}

// The whole DES path held against an independent implementation: DES I is single DES-ECB, DES II and
// DES III are two and three DES-ECB encryptions in a row under the key's 8-byte parts.
TEST_F(DesTransform, BlocksEqualOpenSsl) {
    if (std::system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl not installed";
    Bytes plain = pattern_bytes(64, 77);
    struct {
        int v;
        const char* key;
    } cases[] = {{1, "K0rvan!!"}, {2, "DoubleKeyDouble!"}, {3, "TripleKeyTripleKeyTriple"}};
    for (auto c : cases) {
        char key[25] = {};
        std::memcpy(key, c.key, 8 * c.v);
        Bytes data = run(c.v, plain, key, 1);
        ASSERT_EQ(data.size(), 65u);
        write_file("D:\\STEP0.BIN", plain);
        for (int part = 0; part < c.v; part++) {
            std::string keyhex = hex(Bytes(key + 8 * part, key + 8 * part + 8));
            std::string cmd = "openssl enc -des-ecb -nopad -provider legacy -provider default -K " + keyhex +
                              " -in " + host("D:\\STEP" + std::to_string(part) + ".BIN") + " -out " +
                              host("D:\\STEP" + std::to_string(part + 1) + ".BIN") + " 2>/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
        Bytes ssl = read_file("D:\\STEP" + std::to_string(c.v) + ".BIN");
        EXPECT_EQ(hex(Bytes(data.begin(), data.begin() + 64)), hex(ssl)) << c.v;
    }
}

// The block-cipher library's many-block operation against block by block: the engine binds it when
// the library has it and goes block by block with a library that has only the nine block operations.
// Both give the same member data, byte for byte, and each decrypts the other's.
class DesTransformPaths : public DesTransform {
  protected:
    static std::string full_library() {
        const char* bin = std::getenv("KV_BIN_DIR");
        return std::string(bin ? bin : ".") + "/libciphra.so";
    }
    static bool bind(const std::string& path) {
        static const int all[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
        return ciphra_bind_imports_from(path.c_str(), all, 9) == 0;
    }
    void TearDown() override {
        EXPECT_TRUE(bind(full_library())) << ciphra_bind_error();
        DesTransform::TearDown();
    }
};

TEST_F(DesTransformPaths, ManyBlockAndBlockByBlockWriteTheSameMember) {
    ASSERT_TRUE(bind(full_library())) << ciphra_bind_error();
    ASSERT_NE(ciphra_get_proc(CIPHRA_ORD_ECB), nullptr);
    // Around a read, a batch of the library and a chunk of the transform.
    const std::size_t sizes[] = {1, 7, 8, 9, 511, 512, 513, 4095, 4097, 65535, 65536, 65537, 65536 * 3 + 100};
    kv::display::headless::set_ms(7000 + 230); // the same filler bytes for both
    const char* key = "Pa55word-of-24-bytes-ok!";
    for (int variant = 1; variant <= 3; variant++) {
        for (std::size_t n : sizes) {
            SCOPED_TRACE("DES " + std::to_string(variant) + ", " + std::to_string(n) + " bytes");
            const Bytes plain = pattern_bytes(n, (unsigned)(n * 3 + variant));
            ASSERT_TRUE(bind(full_library()));
            const Bytes many = run(variant, plain, key, 1);
            ASSERT_TRUE(bind(KV_CIPHRA_BLOCKS_ONLY)) << ciphra_bind_error();
            ASSERT_EQ(ciphra_get_proc(CIPHRA_ORD_ECB), nullptr);
            const Bytes one = run(variant, plain, key, 1);
            EXPECT_EQ(many, one);
            EXPECT_EQ(run(variant, many, key, 0), plain);
            ASSERT_TRUE(bind(full_library()));
            EXPECT_EQ(run(variant, one, key, 0), plain);
        }
    }
}

// Reports keep the pace of the 512-byte reads over many chunks, and a stop at a report leaves the
// output as the reads one by one would have: the reads before it, and when decrypting the last of
// their blocks still held back.
TEST_F(DesTransform, StopAtAReportLeavesTheReadsBeforeIt) {
    const Bytes plain = pattern_bytes(300000, 5);
    const std::size_t reads = (plain.size() + 511) / 512;
    for (int variant = 1; variant <= 3; variant++) {
        SCOPED_TRACE("DES " + std::to_string(variant));
        const long every = variant == 1 ? 5 : variant == 2 ? 3 : 2;
        g_rec.reports = 0;
        const Bytes data = run(variant, plain, "stopkey", 1);
        EXPECT_EQ(g_rec.reports, (long)(reads / every) + 1);
        g_rec.reports = 0;
        EXPECT_EQ(run(variant, data, "stopkey", 0), plain);
        EXPECT_EQ(g_rec.reports, (long)((data.size() + 511) / 512 / every) + 1);

        // Stopped at the 40th report, which comes at read 40 * every, that read not yet written.
        const std::size_t stop_read = 40 * (std::size_t)every;
        g_rec.reports = 0;
        g_rec.on_report = [] {
            if (g_rec.reports == 40) g_state.stop = true;
        };
        const Bytes part = run(variant, plain, "stopkey", 1, CIPHER_STOPPED);
        EXPECT_EQ(part, Bytes(data.begin(), data.begin() + (stop_read - 1) * 512));
        g_state.stop = false;
        g_rec.reports = 0;
        const Bytes plain_part = run(variant, data, "stopkey", 0, CIPHER_STOPPED);
        EXPECT_EQ(plain_part, Bytes(plain.begin(), plain.begin() + (stop_read - 1) * 512 - 8));
        g_state.stop = false;
        g_rec.on_report = nullptr;
    }
}

// Worker threads encipher the chunks of a large member while the job thread reads ahead: the member
// data, the reports (their number and the job's figures at each) and what a stop at a report leaves
// are those of the job thread alone, around the chunks and the ring of chunks read ahead, both ways.
TEST_F(DesTransform, WorkerThreadsGiveTheSameBytesReportsAndStops) {
    struct Workers {
        long from;
        int threads;
        Workers(long f, int t) : from(des_set_workers_from(f)), threads(des_set_worker_threads(t)) {}
        ~Workers() {
            des_set_workers_from(from);
            des_set_worker_threads(threads);
        }
    };
    std::vector<LONG> figures;
    g_rec.on_report = [&] { figures.push_back(g_state.done); };
    kv::display::headless::set_ms(3000 + 610);
    const std::size_t chunk = 262144, ring = 8;
    const char* key = "Workers-of-24-bytes-key!";
    for (std::size_t n : {std::size_t(1), chunk - 3, chunk * ring, chunk * ring + 9, chunk * 13 + 100}) {
        const Bytes plain = pattern_bytes(n, (unsigned)n);
        for (int variant = 1; variant <= 3; variant++) {
            SCOPED_TRACE("DES " + std::to_string(variant) + ", " + std::to_string(n) + " bytes");
            const long every = variant == 1 ? 5 : variant == 2 ? 3 : 2;
            Bytes alone[2], ahead[2];
            std::vector<LONG> alone_figures[2], ahead_figures[2];
            for (int with : {0, 1}) {
                Workers w(with ? 0 : 0x7FFFFFFF, 3);
                figures.clear();
                (with ? ahead : alone)[1] = run(variant, plain, key, 1);
                (with ? ahead_figures : alone_figures)[1] = figures;
                figures.clear();
                (with ? ahead : alone)[0] = run(variant, (with ? ahead : alone)[1], key, 0);
                (with ? ahead_figures : alone_figures)[0] = figures;
            }
            EXPECT_TRUE(ahead[1] == alone[1]);
            EXPECT_TRUE(ahead[0] == plain);
            EXPECT_TRUE(alone[0] == plain);
            EXPECT_EQ(ahead_figures[1], alone_figures[1]);
            EXPECT_EQ(ahead_figures[0], alone_figures[0]);

            // Stopped early (within the first ring of chunks) and late (beyond it).
            const long reports = (long)((n + 511) / 512 / every);
            for (long stop_at : {3L, reports * 2 / 3}) {
                if (stop_at < 1 || stop_at > reports) continue;
                Bytes part[2][2];
                for (int with : {0, 1}) {
                    Workers w(with ? 0 : 0x7FFFFFFF, 3);
                    for (int direction : {1, 0}) {
                        g_rec.reports = 0;
                        g_rec.on_report = [&] {
                            if (g_rec.reports == stop_at) g_state.stop = true;
                        };
                        part[with][direction] =
                            run(variant, direction ? plain : alone[1], key, direction, CIPHER_STOPPED);
                        g_state.stop = false;
                    }
                }
                EXPECT_TRUE(part[1][1] == part[0][1]) << "stopped at report " << stop_at;
                EXPECT_TRUE(part[1][0] == part[0][0]) << "stopped at report " << stop_at;
                EXPECT_FALSE(part[0][1].empty() && stop_at > 1);
            }
            g_rec.on_report = [&] { figures.push_back(g_state.done); };
        }
    }
    g_rec.on_report = nullptr;
}
