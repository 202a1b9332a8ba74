#include "test_support.h"
#include "engine/srotor.h"
#include "win/kernel.h"
#include <cstring>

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
        EXPECT_EQ(done, (LONG)plain.size());
        return read_file("D:\\C.BIN");
    }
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
    EXPECT_EQ(x, (BYTE)(7 ^ (3 * 2)));
    EXPECT_EQ(k[2], 10); // adds the current k[0]
    EXPECT_EQ(key.p, 0);
    BYTE k2[2] = {0xFF, 0x01};
    SRotorKey key2{k2, 2, 0};
    srotor_step(&x, &key2);
    EXPECT_EQ(k2[0], 1); // would be 0
}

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
            char k3[9] = "\x01\x7f\xff\x80\x02\xfe\x40\xc0", k4[9];
            k3[L] = 0;
            std::memcpy(k4, k3, 9);
            SRotorKey s3{(BYTE*)k3, L, p0}, s4{(BYTE*)k4, L, p0};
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
    srotor_seed(0x12345);
    // state 0x2345 -> 0x2345 * 22695477 + 1
    std::uint32_t s = 0x2345;
    for (int i = 0; i < 4; i++) {
        s = s * 22695477u + 1u;
        EXPECT_EQ(srotor_draw(), (int)((s >> 16) & 0x7FFF));
    }
}

TEST_F(SRotor, SizesAndRoundTrip) {
    struct {
        std::size_t n;
        std::size_t data;
    } cases[] = {{1, 132}, {127, 132}, {128, 132}, {129, 260}, {2177, 4 + 128 * 18}, {5000, 4 + 128 * 40}};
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
    EXPECT_NE(first, second);
    char fresh[9] = "abc";
    EXPECT_EQ(encrypt_file(plain, fresh), first); // a new job with the same password
    char dk[9] = "abc";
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
