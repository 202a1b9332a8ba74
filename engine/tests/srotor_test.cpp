/*
 * Tests the S-Rotor cipher from the single step up through the 1024-byte block and the filler
 * generator to whole files. The file tests write the input to disk, run the cipher on raw handles
 * and read the result back, and the caller's key buffer is changed in place, so the state it is
 * left in is checked as closely as the output. The last fixture runs the same transform with and
 * without a worker thread and requires equal bytes, key, report count and stopping point.
 */
#include "test_support.h"
#include "engine/srotor.h"
#include "engine/srotor_turn.h"
#include "win/kernel.h"
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

class SRotor : public EngineTest {
  protected:
    // Encrypts D:\P.BIN into D:\C.BIN with the key buffer as it stands; returns the data.
    Bytes encrypt_file(const Bytes& plain, char* key) {
        write_file("D:\\P.BIN", plain);
        HFILE in = _lopen("D:\\P.BIN", OF_READ), out = _lcreat("D:\\C.BIN", 0);
        LONG rem = (LONG)plain.size(), done = 0;
        EXPECT_EQ(srotor_encrypt(in, out, key, (LONG)plain.size(), Progress{(LONG)plain.size(), &rem, &done}),
                  CIPHER_DONE);
        _lclose(in);
        _lclose(out);
        // Progress counts plain bytes only: for 129 bytes the output holds 260, yet done ends at
        // 129.
        EXPECT_EQ(done, (LONG)plain.size());
        return read_file("D:\\C.BIN");
    }
    // Here the count passed in and the progress both cover the stored data, length prefix and
    // filler included, while the file that comes out has the plain length. The key must be in the
    // state it had when this data was encrypted.
    Bytes decrypt_data(const Bytes& data, char* key) {
        write_file("D:\\C.BIN", data);
        HFILE in = _lopen("D:\\C.BIN", OF_READ), out = _lcreat("D:\\Q.BIN", 0);
        LONG rem = (LONG)data.size(), done = 0;
        EXPECT_EQ(srotor_decrypt(in, out, key, (LONG)data.size(), Progress{(LONG)data.size(), &rem, &done}),
                  CIPHER_DONE);
        _lclose(in);
        _lclose(out);
        EXPECT_EQ(done, (LONG)data.size());
        return read_file("D:\\Q.BIN");
    }
};

// With one key byte the neighbour added to it is the byte itself, so it doubles: 0x60, 0xC0, 0x80,
// then 0x00, which is replaced by 1, then 2, 4, 8. Without that replacement the key would stay
// zero and the data would pass through unchanged.
TEST(SRotorStep, OneCharacterKeyDoubles) {
    BYTE k[2] = {0x60, 0};
    SRotorKey key{k, 1, 0};
    BYTE expect_key = 0x60;
    for (int i = 0; i < 6; i++) {
        BYTE x = 0x11;
        BYTE before = k[0];
        srotor_step(&x, &key);
        EXPECT_EQ(x, (BYTE)(0x11 ^ before));
        expect_key = (BYTE)(expect_key * 2);
        if (expect_key == 0) expect_key = 1;
        EXPECT_EQ(k[0], expect_key);
        EXPECT_EQ(key.p, 0);
    }
}

TEST(SRotorStep, PositionMixesKeyZeroTimesP) {
    BYTE k[3] = {3, 5, 7};
    SRotorKey key{k, 3, 2};
    BYTE x = 0;
    srotor_step(&x, &key);
    // The mask is the key byte at p, xored with key byte 0 times p. At position 0 the product
    // vanishes, which is why the test above sees the plain key byte.
    EXPECT_EQ(x, (BYTE)(7 ^ (3 * 2)));
    EXPECT_EQ(k[2], 10); // adds the current k[0]
    EXPECT_EQ(key.p, 0);
    // Each step adds the following key byte, wrapping round at the end. Here 0xFF + 0x01 overflows
    // to 0, and the zero rule turns it into 1.
    BYTE k2[2] = {0xFF, 0x01};
    SRotorKey key2{k2, 2, 0};
    srotor_step(&x, &key2);
    EXPECT_EQ(k2[0], 1); // would be 0
}

// Only the first 128 bytes of the 1024-byte buffer carry data. The two buffers differ from byte
// 128 on, and neither the data nor the key may show it.
TEST(SRotorBlock, ScratchAreaDoesNotMatter) {
    BYTE a[1024], b[1024];
    for (int i = 0; i < 1024; i++) {
        a[i] = (BYTE)i;
        b[i] = i < 128 ? (BYTE)i : (BYTE)(i * 7 + 3);
    }
    char k1[9] = "pass", k2[9] = "pass";
    SRotorKey s1{(BYTE*)k1, 4, 1}, s2{(BYTE*)k2, 4, 1};
    srotor_block(a, &s1);
    srotor_block(b, &s2);
    EXPECT_EQ(0, std::memcmp(a, b, 128));
    EXPECT_STREQ(k1, k2);
    // The grid is 1024 single steps walked column by column, for every key length and start.
    for (int L = 1; L <= 8; L++) {
        for (int p0 = 0; p0 < L; p0++) {
            BYTE c[1024], d[1024];
            for (int i = 0; i < 1024; i++)
                c[i] = d[i] = (BYTE)(i * 13 + L);
            // These bytes reach the overflow cases: from position 4 with a length of 6 or more,
            // the first step adds 0xFE to 0x02, gets 0 and must store 1.
            char k3[9] = "\x01\x7f\xff\x80\x02\xfe\x40\xc0", k4[9];
            k3[L] = 0;
            std::memcpy(k4, k3, 9);
            SRotorKey s3{(BYTE*)k3, L, p0}, s4{(BYTE*)k4, L, p0};
            // Several rounds let key and position carry over. 1024 is not a multiple of 3, 5, 6 or
            // 7, so for those lengths the next block starts at another position.
            for (int round = 0; round < 3; round++) {
                for (int j = 0; j < 32; j++)
                    for (int r = 0; r < 32; r++)
                        srotor_step(&c[32 * r + j], &s3);
                srotor_block(d, &s4);
            }
            EXPECT_EQ(0, std::memcmp(c, d, 128)) << L << " " << p0;
            EXPECT_EQ(0, std::memcmp(k3, k4, 9)) << L << " " << p0;
            EXPECT_EQ(s3.p, s4.p);
        }
    }
}

TEST(SRotorFiller, Generator) {
    // Only the low 16 bits of the seed count, so the leading 1 is dropped.
    srotor_seed(0x12345);
    // state 0x2345 -> 0x2345 * 22695477 + 1
    std::uint32_t s = 0x2345;
    for (int i = 0; i < 4; i++) {
        s = s * 22695477u + 1u;
        // A draw is bits 16 to 30 of the new state, 0 to 32767. The first one here is 13832.
        EXPECT_EQ(srotor_draw(), (int)((s >> 16) & 0x7FFF));
    }
}

TEST_F(SRotor, SizesAndRoundTrip) {
    struct {
        std::size_t n;
        std::size_t data;
    } cases[] = {{1, 132}, {127, 132}, {128, 132}, {129, 260}, {2177, 4 + 128 * 18}, {5000, 4 + 128 * 40}};
    // The data is a four-byte length, low byte first, then whole blocks of 128: 129 bytes need two
    // blocks, 4 + 256 = 260. The stored length is what lets decryption drop the filler again.
    for (auto c : cases) {
        Bytes plain = pattern_bytes(c.n, (unsigned)c.n);
        char key[9] = "Sesam";
        Bytes data = encrypt_file(plain, key);
        ASSERT_EQ(data.size(), c.data) << c.n;
        EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24, (int)c.n);
        char key2[9] = "Sesam";
        EXPECT_EQ(decrypt_data(data, key2), plain) << c.n;
        EXPECT_STREQ(key, key2); // both directions turn the rotor alike
    }
}

TEST_F(SRotor, KeyChainsAcrossMembers) {
    Bytes plain = pattern_bytes(300, 9);
    char key[9] = "abc";
    Bytes first = encrypt_file(plain, key);
    Bytes second = encrypt_file(plain, key); // same job: starts where the first left the key
    // Plain text and length are equal, so only the turned key can make the two differ.
    EXPECT_NE(first, second);
    char fresh[9] = "abc";
    EXPECT_EQ(encrypt_file(plain, fresh), first); // a new job with the same password
    char dk[9] = "abc";
    // One buffer goes through both calls, in the order of encryption; the second call relies on
    // the key the first one left.
    EXPECT_EQ(decrypt_data(first, dk), plain);
    EXPECT_EQ(decrypt_data(second, dk), plain);
    char alone[9] = "abc";
    EXPECT_NE(decrypt_data(second, alone), plain); // out of its chain: wrong bytes, no message
    EXPECT_TRUE(g_rec.infos.empty());
}

TEST_F(SRotor, ReportsEverySeventeenthBlockAndAtEnd) {
    char key[9] = "k";
    g_rec.reports = 0;
    encrypt_file(pattern_bytes(128 * 34), key);
    EXPECT_EQ(g_rec.reports, 3); // blocks 17 and 34, then the final report
}

// The rotor turned ahead on a worker thread against the rotor on the job thread: the same data, the
// same key bytes after each member, the same reports, and a stop that leaves the same output and key.
class SRotorAhead : public SRotor {
  protected:
    // The threshold and the report hook outlive a test, so both are put back, or later tests would
    // run with them.
    void TearDown() override {
        srotor_set_ahead_from(saved_from);
        g_rec.on_report = nullptr;
        SRotor::TearDown();
    }
    // The setter returns the previous threshold, which is kept here for TearDown. run() sets its
    // own value each time.
    long saved_from = srotor_set_ahead_from(2048);

    struct Run {
        Bytes out;
        std::string key;
        CipherResult result;
        long reports;
    };
    // One transform of `input` from D:\IN.BIN into D:\OUT.BIN, ahead (on a worker) or not.
    Run run(bool ahead, int direction, const Bytes& input, const std::string& key_text) {
        // The threshold is the size from which the worker is used: 1 takes in even a one-byte
        // input, 0x7FFFFFFF is above every size used here.
        srotor_set_ahead_from(ahead ? 1 : 0x7FFFFFFF);
        write_file("D:\\IN.BIN", input);
        char key[9] = {};
        std::memcpy(key, key_text.data(), key_text.size());
        HFILE in = _lopen("D:\\IN.BIN", OF_READ), out = _lcreat("D:\\OUT.BIN", 0);
        LONG rem = (LONG)input.size(), done = 0;
        g_rec.reports = 0;
        const Progress progress{(LONG)input.size(), &rem, &done};
        const CipherResult r = direction ? srotor_encrypt(in, out, key, (LONG)input.size(), progress)
                                         : srotor_decrypt(in, out, key, (LONG)input.size(), progress);
        _lclose(in);
        _lclose(out);
        // All eight key bytes are compared, so for a short key the zeros behind it must also be
        // unchanged.
        return {read_file("D:\\OUT.BIN"), std::string(key, 8), r, g_rec.reports};
    }
    static std::string random_key(std::mt19937& gen, int length) {
        std::string k;
        // Yields 1 to 255: a zero byte would end the key early.
        for (int i = 0; i < length; i++)
            k += (char)(gen() % 255 + 1);
        return k;
    }
    // Linux lists one directory entry per thread of the process here.
    static int threads_now() {
        return (int)std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                  std::filesystem::directory_iterator());
    }
};

TEST_F(SRotorAhead, SameBytesAndKeyAsTheJobThreadAlone) {
    std::mt19937 gen(0xa4ead);
    // Around the worker's slots of 512 blocks and its ring of 16 of them.
    const std::size_t slot = 128 * 512;
    const std::size_t sizes[] = {
        1, 127, 128, 129, 4096, slot - 1, slot, slot + 1, 16 * slot + 300, 17 * slot + 5};
    // The worker's keystream with each variant the machine can run.
    for (int variant : {SROTOR_WIDE_NONE, SROTOR_WIDE_AVX512, SROTOR_WIDE_AVX2})
        for (std::size_t n : sizes)
            for (int length : {1, 2, 5, 7, 8}) {
                // A negative result means this machine cannot run the variant, so there is nothing
                // to compare.
                if (srotor_keystream_variant(variant) < 0) continue;
                SCOPED_TRACE("variant " + std::to_string(variant) + " n " + std::to_string(n) + " length " +
                             std::to_string(length));
                const std::string key = random_key(gen, length);
                Bytes plain(n);
                for (auto& b : plain)
                    b = (BYTE)gen();
                const Run alone = run(false, 1, plain, key), ahead = run(true, 1, plain, key);
                ASSERT_EQ(alone.result, CIPHER_DONE);
                ASSERT_EQ(ahead.result, CIPHER_DONE);
                ASSERT_EQ(ahead.out.size(), 4 + (n + 127) / 128 * 128);
                // The filler of the last block comes from the generator seeded by n: the same both ways.
                ASSERT_TRUE(ahead.out == alone.out);
                EXPECT_EQ(ahead.key, alone.key);
                EXPECT_EQ(ahead.reports, alone.reports);
                const Run back_alone = run(false, 0, alone.out, key),
                          back_ahead = run(true, 0, alone.out, key);
                ASSERT_EQ(back_ahead.result, CIPHER_DONE);
                ASSERT_TRUE(back_ahead.out == plain);
                ASSERT_TRUE(back_alone.out == plain);
                EXPECT_EQ(back_ahead.key, alone.key); // decrypting turns the key as encrypting did
                EXPECT_EQ(back_ahead.key, back_alone.key);
                EXPECT_EQ(back_ahead.reports, back_alone.reports);
            }
    // The chosen variant is global too; hand the choice back to the automatic one.
    srotor_keystream_variant(SROTOR_WIDE_AUTO);
}

TEST_F(SRotorAhead, StopMidMemberLeavesWhatTheJobThreadWouldAndNoThread) {
    std::mt19937 gen(0x5709);
    Bytes plain(128 * 512 * 20 + 77); // reports every 17 blocks: about 600 of them
    for (auto& b : plain)
        b = (BYTE)gen();
    const std::string key = "St0p!Me";
    const Bytes data = run(false, 1, plain, key).out;
    // Counted before the first run with a worker, as the baseline for the check after each stop.
    const int threads = threads_now();
    // Reports 30 and 31 come after blocks 510 and 527, on either side of the first slot's end at
    // 512. Report 601 comes after block 10217 of 10241, just short of the end.
    for (long stop_at : {1L, 30L, 31L, 300L, 601L}) {
        for (int direction : {1, 0}) {
            SCOPED_TRACE("stop at report " + std::to_string(stop_at) + " direction " +
                         std::to_string(direction));
            // run() sets the report count to zero, so one hook stops both runs at the same report.
            g_rec.on_report = [stop_at] {
                if (g_rec.reports == stop_at) g_state.stop = true;
            };
            const Bytes& input = direction ? plain : data;
            const Run alone = run(false, direction, input, key);
            // The stop flag stays set after a stopped run; left so, it would carry over into the
            // next one.
            g_state.stop = false;
            const Run ahead = run(true, direction, input, key);
            g_state.stop = false;
            EXPECT_EQ(alone.result, CIPHER_STOPPED);
            EXPECT_EQ(ahead.result, CIPHER_STOPPED);
            EXPECT_TRUE(ahead.out == alone.out) << ahead.out.size() << " vs " << alone.out.size();
            EXPECT_EQ(ahead.key, alone.key); // the key bytes of the blocks done, not of those turned ahead
            // No further report follows the stop, not even the final one.
            EXPECT_EQ(ahead.reports, stop_at);
            EXPECT_EQ(threads_now(), threads) << "the worker outlived its transform";
        }
    }
}
