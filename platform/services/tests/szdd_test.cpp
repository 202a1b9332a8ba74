// SZDD: our compressor against libmspack's expander and msexpand as an independent peer; damaged
// files; GetExpandedName on a drive.
#include "testing/drive_fixture.h"
#include "win/lzexpand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// One parameter of the round-trip suite. name ends up in the gtest name, so it must be unique and
// hold just letters, digits or underscores. make is a plain function pointer, so the lambdas below
// can capture nothing, and the data is built when a test runs.
struct Input {
    const char* name;
    Bytes (*make)();
};

Bytes from(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// The standard fixes the sequence of mt19937, so a seed gives the same bytes on each run and
// platform. alphabet is the number of distinct values and must be positive: 4 gives bytes 0 to 3,
// 256 the full range. A small alphabet makes repeats likely, 256 makes them rare.
Bytes random_bytes(std::size_t n, unsigned seed, int alphabet) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<std::uint8_t>(rng() % alphabet);
    return b;
}

const Input kInputs[] = {
    {"Empty", [] { return Bytes{}; }},
    {"OneByte", [] { return from("A"); }},
    {"ShortText", [] { return from("Hello, Korvan!\r\n"); }},
    // Blanks at the start are matched against the ring's initial blanks.
    {"LeadingBlanks", [] { return from(std::string(5000, ' ') + "end"); }},
    {"BlanksThenText", [] { return from("  x" + std::string(40, ' ') + "y"); }},
    // Overlapping matches (distance 1 and 3) and runs longer than one match.
    {"RunOfZeros", [] { return Bytes(70000, 0); }},
    {"Period3", [] {
         // 9000 bytes in all. After the first "abc" the rest can be copied from three bytes back,
         // so a match runs on into bytes that it has itself just produced.
         std::string s;
         for (int i = 0; i < 3000; i++) s += "abc";
         return from(s);
     }},
    // Repeats just inside and just beyond the ring's reach.
    {"RepeatAt4095", [] {
         // The first 100 bytes come again after 4095 random ones, so the copy lies exactly 4095
         // bytes behind. Random data around it leaves hardly any other match to find.
         Bytes b = random_bytes(4095, 7, 256);
         Bytes r = b;
         r.insert(r.end(), b.begin(), b.begin() + 100);
         return r;
     }},
    {"RepeatAt4096", [] {
         // One byte further back than the case above. In a ring of 4096 positions a distance of
         // 4096 is the same place as distance 0, so a match reported here would point at the bytes
         // being written.
         Bytes b = random_bytes(4096, 8, 256);
         Bytes r = b;
         r.insert(r.end(), b.begin(), b.begin() + 100);
         return r;
     }},
    {"RandomBinary", [] { return random_bytes(50000, 1, 256); }},
    {"SmallAlphabet", [] { return random_bytes(200000, 2, 4); }},
};

class SzddRoundTrip : public ::testing::TestWithParam<Input> {};

TEST_P(SzddRoundTrip, LibmspackGivesTheDataBack) {
    Bytes data = GetParam().make();
    Bytes packed, back;
    ASSERT_TRUE(kv::szdd::compress(data.data(), data.size(), 'E', packed));
    char missing = 0;
    std::uint32_t length = 0;
    // The header is checked before the data, so a wrong length or character shows up as such and
    // not as a failed expansion.
    ASSERT_TRUE(kv::szdd::read_header(packed.data(), packed.size(), &missing, &length));
    EXPECT_EQ(missing, 'E');
    EXPECT_EQ(length, data.size());
    ASSERT_EQ(kv::szdd::expand(packed.data(), packed.size(), back), kv::szdd::ExpandResult::ok);
    // Compared with == inside EXPECT_TRUE so that a failure does not print the buffers.
    EXPECT_TRUE(back == data);
}

// msexpand (mscompress) is a second expander, written apart from libmspack.
TEST_P(SzddRoundTrip, MsexpandGivesTheDataBack) {
    if (!std::filesystem::exists("/usr/bin/msexpand")) GTEST_SKIP() << "msexpand is not installed";
    Bytes data = GetParam().make();
    Bytes packed;
    ASSERT_TRUE(kv::szdd::compress(data.data(), data.size(), 'E', packed));
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/kv_szdd_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string in = std::string(dir) + "/in.ex_", out = std::string(dir) + "/out";
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete before the shell opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), packed.size());
    std::string cmd = "/usr/bin/msexpand < '" + in + "' > '" + out + "' 2>/dev/null";
    int status = std::system(cmd.c_str());
    std::ifstream f(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Output is already in memory, so the folder goes before the assertions below, which would
    // leave it behind when they fail.
    std::filesystem::remove_all(dir);
    // system returns a wait status, not an exit code, so a run ended by a signal has to be told
    // apart from a normal exit with 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(back == data) << "msexpand gave " << back.size() << " bytes for " << data.size();
}

// The generator puts the input's name in place of an index, as in
// Inputs/SzddRoundTrip.LibmspackGivesTheDataBack/Period3.
INSTANTIATE_TEST_SUITE_P(Inputs, SzddRoundTrip, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Szdd, CompressesRepetitiveText) {
    std::string s;
    for (int i = 0; i < 500; i++) s += "KORVAN30 encrypts files. ";
    Bytes packed;
    ASSERT_TRUE(kv::szdd::compress(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), 0, packed));
    // The text is 500 times 25 bytes, 12500 in all, so the packed form has to stay below 2500
    // bytes.
    EXPECT_LT(packed.size(), s.size() / 5);
}

// Each case spoils its own copy of one good file, so a result comes from that single change.
TEST(Szdd, DamagedFilesAreNotTakenForGood) {
    Bytes data = random_bytes(30000, 3, 16);
    Bytes packed, back;
    ASSERT_TRUE(kv::szdd::compress(data.data(), data.size(), 'E', packed));
    // The header is whole and still promises 30000 bytes, but the data stops halfway.
    Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    EXPECT_EQ(kv::szdd::expand(cut.data(), cut.size(), back), kv::szdd::ExpandResult::damaged);
    Bytes header_only(packed.begin(), packed.begin() + kv::szdd::HEADER_SIZE);
    EXPECT_EQ(kv::szdd::expand(header_only.data(), header_only.size(), back),
              kv::szdd::ExpandResult::damaged);
    Bytes longer = packed;
    // Bytes 10 to 13 hold the length, lowest byte first. 30000 is 0x7530, so flipping the lowest
    // bit claims 30001, one byte more than the data yields.
    longer[10] ^= 1; // the recorded length no longer matches
    EXPECT_EQ(kv::szdd::expand(longer.data(), longer.size(), back), kv::szdd::ExpandResult::damaged);
    // At 34 bytes this is longer than a header, so it is the signature that fails and not the
    // size.
    Bytes plain = from("not compressed at all, long enough");
    EXPECT_EQ(kv::szdd::expand(plain.data(), plain.size(), back), kv::szdd::ExpandResult::not_szdd);
    Bytes huge = packed;
    // The length becomes 0x7F007530. The data does not match it either, so too_large is the answer
    // only if the limit is tested before expanding.
    huge[13] = 0x7F; // 2 GiB claimed
    EXPECT_EQ(kv::szdd::expand(huge.data(), huge.size(), back), kv::szdd::ExpandResult::too_large);
}

class ExpandedName : public DriveFixture {
  protected:
    // Writes a one-byte compressed file at a host path with missing in its header. The content
    // does not matter here, since the tests look at the name alone.
    void compressed(const std::string& host, char missing) {
        Bytes packed;
        const std::uint8_t x[] = {'x'};
        ASSERT_TRUE(kv::szdd::compress(x, 1, missing, packed));
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), packed.size());
    }
};

// The character comes from the file's header, so the files must exist on the drive before
// GetExpandedName is asked. c is the host folder behind C:.
TEST_F(ExpandedName, NamesAsTheHeaderRecordsThem) {
    make_dir(c + "/DISK1");
    compressed(c + "/DISK1/KORVAN30.EX_", 'E');
    compressed(c + "/DISK1/libciphra.s_", 'o');
    compressed(c + "/DISK1/NOCHAR.TX_", 0);
    compressed(c + "/DISK1/NOEXT._", 0);
    // The header records a Q, but the name does not end in an underscore, so there is nothing to
    // replace and the name stays.
    compressed(c + "/DISK1/NOUNDER.EXE", 'Q');
    compressed(c + "/DISK1/SLASH.EX_", '/');
    compressed(c + "/DISK1/BACK.EX_", '\\');
    make_file(c + "/DISK1/PLAIN.EX_", "plain text, not compressed");
    struct Case {
        const char* source;
        const char* expanded;
    } cases[] = {
        {"C:\\DISK1\\KORVAN30.EX_", "C:\\DISK1\\KORVAN30.EXE"},
        {"C:\\DISK1\\libciphra.s_", "C:\\DISK1\\libciphra.so"},
        {"C:\\DISK1\\NOCHAR.TX_", "C:\\DISK1\\NOCHAR.TX"},
        {"C:\\DISK1\\NOEXT._", "C:\\DISK1\\NOEXT"},
        {"C:\\DISK1\\NOUNDER.EXE", "C:\\DISK1\\NOUNDER.EXE"},
        {"C:\\DISK1\\PLAIN.EX_", "C:\\DISK1\\PLAIN.EX_"},
        // A recorded separator cannot turn the name into a directory.
        {"C:\\DISK1\\SLASH.EX_", "C:\\DISK1\\SLASH.EX"},
        {"C:\\DISK1\\BACK.EX_", "C:\\DISK1\\BACK.EX"},
    };
    for (const Case& k : cases) {
        // Filled beforehand so that a call which writes nothing cannot pass.
        char out[128] = "junk";
        EXPECT_EQ(GetExpandedName(k.source, out, sizeof out), TRUE) << k.source;
        EXPECT_STREQ(out, k.expanded);
    }
    // The full name takes 21 characters and a terminator. With 8 bytes the call has to fail and
    // leave an empty string, not a shortened path.
    char small[8] = "junk";
    EXPECT_EQ(GetExpandedName("C:\\DISK1\\KORVAN30.EX_", small, sizeof small), LZERROR_BADVALUE);
    EXPECT_STREQ(small, "");
    char out[128];
    EXPECT_EQ(GetExpandedName("C:\\DISK1\\MISSING.EX_", out, sizeof out), LZERROR_BADINHANDLE);
}

} // namespace
