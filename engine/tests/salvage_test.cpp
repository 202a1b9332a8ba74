// Salvage of damaged archives: what can be read and checks is saved byte for byte, everything else is
// named (a member by its name, a damaged stretch by its bytes), the new archive tests clean and
// extracts, and the damaged archive is never written.
#include "test_support.h"
#include "engine/salvage.h"
#include "win/kernel.h"
#include <cstring>
#include <filesystem>

namespace {

struct Told {
    SalvageKind kind;
    std::string name;
    long long from, to;
};

void keep_note(const SalvageNote& n, void* context) {
    static_cast<std::vector<Told>*>(context)->push_back({n.kind, n.name ? n.name : "", n.from, n.to});
}

class Salvage : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(host("E:\\OUT"));
        write_text("D:\\SRC\\A.TXT", "plain text of a");
        write_file("D:\\SRC\\B.BIN", pattern_bytes(3000, 7));
        write_text("D:\\SRC\\C.TXT", "sea sea sea");
    }
    Bytes make_archive(Algorithm alg) {
        set_passwords("secret", "secret", "secret");
        EXPECT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "B.BIN", "C.TXT"}, alg), 0);
        set_passwords("secret", "secret", "secret");
        g_state = JobState{};
        return read_file("D:\\ARC.KV3");
    }
    int salvage(const std::string& from, const std::string& to) {
        told.clear();
        g_state = JobState{};
        g_rec = Recorder{};
        return run_salvage_job(from.c_str(), to.c_str(), keep_note, &told, &result);
    }
    std::vector<std::string> told_as(SalvageKind kind) const {
        std::vector<std::string> names;
        for (const Told& t : told)
            if (t.kind == kind) names.push_back(t.name);
        return names;
    }
    std::vector<Told> told;
    SalvageResult result;
};

// Where each member starts, by its own header size byte and packed size.
std::vector<std::size_t> members_of(const Bytes& b) {
    std::vector<std::size_t> at;
    for (std::size_t p = 0; p < b.size() && b[p] != 0; p += member_length(b, p))
        at.push_back(p);
    return at;
}

struct Case {
    const char* what;
    void (*edit)(Bytes& b, const std::vector<std::size_t>& at);
    std::vector<int> saved;        // indexes of the members that must be saved
    std::vector<std::string> lost; // names said not to be saved, with the kind below
    SalvageKind lost_kind;
    int skipped;        // damaged stretches named
    long long skip_from, skip_to; // the first one's bytes, -1: not checked; relative: see resolve()
    int status;
    int warned; // S-Rotor: the saved member (index among the saved) named for its broken key chain
};

const Case CASES[] = {
    {"intact", [](Bytes&, const std::vector<std::size_t>&) {}, {0, 1, 2}, {}, SALVAGE_SAVED, 0, -1, -1, 0, -1},
    {"cut short in the last member's data",
     [](Bytes& b, const std::vector<std::size_t>& at) { b.resize(at[2] + 40); },
     {0, 1}, {"C.TXT"}, SALVAGE_CUT_SHORT, 0, -1, -1, 1, -1},
    {"cut short in a header",
     [](Bytes& b, const std::vector<std::size_t>& at) { b.resize(at[1] + 10); },
     {0}, {}, SALVAGE_SAVED, 1, 1, -2, 1, -1},
    {"damaged header checksum",
     [](Bytes& b, const std::vector<std::size_t>& at) { b[at[1] + 1] ^= 0x40; },
     {0, 2}, {}, SALVAGE_SAVED, 1, 1, 2, 1, 1},
    {"header size byte zeroed, as if the archive ended there",
     [](Bytes& b, const std::vector<std::size_t>& at) { b[at[1]] = 0; },
     {0, 2}, {}, SALVAGE_SAVED, 1, 1, 2, 1, 1},
    {"damaged packed size", [](Bytes& b, const std::vector<std::size_t>& at) { b[at[1] + 7] ^= 0x10; },
     {0, 2}, {}, SALVAGE_SAVED, 1, 1, 2, 1, 1},
    {"damaged data", [](Bytes& b, const std::vector<std::size_t>& at) { b[at[1] + 500] ^= 0x01; },
     {0, 2}, {"B.BIN"}, SALVAGE_CRC_WRONG, 0, -1, -1, 1, 1},
    {"unknown method tag",
     [](Bytes& b, const std::vector<std::size_t>& at) {
         std::memcpy(&b[at[1] + at_header(HDR_METHOD)], "-lh5-", 5);
         fix_header_checksum(b, at[1]);
     },
     {0, 2}, {"B.BIN"}, SALVAGE_UNKNOWN_METHOD, 0, -1, -1, 1, 1},
    {"garbage between members, with a method tag in it",
     [](Bytes& b, const std::vector<std::size_t>& at) {
         Bytes junk = pattern_bytes(300, 3);
         std::memcpy(&junk[100], "\x20\x11-DES-", 7); // a tag without a header that checks
         b.insert(b.begin() + (long)at[1], junk.begin(), junk.end());
     },
     {0, 1, 2}, {}, SALVAGE_SAVED, 1, 1, -3, 1, 1},
    {"missing end marker", [](Bytes& b, const std::vector<std::size_t>&) { b.pop_back(); }, {0, 1, 2}, {},
     SALVAGE_SAVED, 0, -1, -1, 0, -1},
    {"bytes behind the end marker",
     [](Bytes& b, const std::vector<std::size_t>&) {
         Bytes junk = pattern_bytes(50, 9);
         b.insert(b.end(), junk.begin(), junk.end());
     },
     {0, 1, 2}, {}, SALVAGE_SAVED, 1, -1, -1, 1, -1},
};

class SalvageCases : public Salvage, public ::testing::WithParamInterface<Case> {};

TEST_P(SalvageCases, SavesWhatChecksAndNamesTheRest) {
    const Case& c = GetParam();
    for (Algorithm alg : {ALG_DES1, ALG_SROTOR}) {
        SCOPED_TRACE(alg);
        std::filesystem::remove(host("D:\\NEW.KV3"));
        const Bytes good = make_archive(alg);
        const std::vector<std::size_t> at = members_of(good);
        ASSERT_EQ(at.size(), 3u);
        Bytes bad = good;
        c.edit(bad, at);
        write_file("D:\\BAD.KV3", bad);

        EXPECT_EQ(salvage("D:\\BAD.KV3", "D:\\NEW.KV3"), c.status);
        EXPECT_EQ(read_file("D:\\BAD.KV3"), bad) << "the damaged archive was written";
        EXPECT_EQ(result.saved, (int)c.saved.size());

        // The new archive: the saved members byte for byte, then the end marker.
        Bytes want;
        std::vector<std::string> names = {"A.TXT", "B.BIN", "C.TXT"}, saved_names;
        for (int i : c.saved) {
            want.insert(want.end(), good.begin() + (long)at[i], good.begin() + (long)(at[i] + member_length(good, at[i])));
            saved_names.push_back(names[i]);
        }
        want.push_back(0);
        EXPECT_EQ(read_file("D:\\NEW.KV3"), want);
        EXPECT_EQ(told_as(SALVAGE_SAVED), saved_names);
        if (!c.lost.empty()) {
            EXPECT_EQ(told_as(c.lost_kind), c.lost);
        }
        EXPECT_EQ(told_as(SALVAGE_SKIPPED).size(), (std::size_t)c.skipped);
        // A skipped stretch starts at a member (1: the second) and ends at one (2: the third), at the
        // end of the file (-2), or 300 bytes on (-3, the garbage).
        for (const Told& t : told)
            if (t.kind == SALVAGE_SKIPPED && c.skip_from >= 0) {
                EXPECT_EQ(t.from, (long long)at[c.skip_from]);
                long long to = c.skip_to == -2 ? (long long)bad.size()
                               : c.skip_to == -3 ? (long long)at[c.skip_from] + 300
                                                 : (long long)at[c.skip_to];
                EXPECT_EQ(t.to, to);
            }
        EXPECT_EQ((int)told_as(SALVAGE_NO_END_MARKER).size(), std::string(c.what) == "missing end marker" ? 1 : 0);

        // What was saved lists as korvan30's decrypt dialog lists it, tests clean and decrypts.
        EXPECT_EQ(listing("D:\\NEW.KV3").size(), c.saved.size());
        EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
        JobRequest job = filled_request();
        lstrcpyn(job.archive_path, "D:\\NEW.KV3", sizeof job.archive_path);
        job.names = nullptr;
        job.count = 0;
        g_state = JobState{};
        run_archive_job('T', job);
        EXPECT_EQ(g_state.damaged, 0);
        EXPECT_FALSE(g_state.errors);
        EXPECT_EQ(g_state.processed, (LONG)c.saved.size());
        // S-Rotor members chain their keys: those saved after a loss decrypt wrong, and are named.
        std::vector<std::string> whole;
        for (std::size_t k = 0; k < c.saved.size(); k++)
            if (alg != ALG_SROTOR || c.saved[k] == (int)k) whole.push_back(saved_names[k]);
        EXPECT_EQ(told_as(SALVAGE_CHAIN_BROKEN), alg == ALG_SROTOR && c.warned >= 0
                                                     ? std::vector<std::string>{saved_names[c.warned]}
                                                     : std::vector<std::string>{});
        if (!saved_names.empty()) {
            std::filesystem::remove_all(host("E:\\OUT"));
            std::filesystem::create_directories(host("E:\\OUT"));
            set_passwords("secret", "secret", "secret");
            g_state = JobState{};
            EXPECT_EQ(extract("D:\\NEW.KV3", saved_names, "E:\\OUT"), 0);
            for (const std::string& n : whole)
                EXPECT_EQ(read_file("E:\\OUT\\" + n), read_file("D:\\SRC\\" + n)) << n;
        }
        EXPECT_TRUE(temp_files().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, SalvageCases, ::testing::ValuesIn(CASES), CaseName());

// The new archive never takes the place of a file: not of another file, not of the damaged archive.
TEST_F(Salvage, NeverWritesOverAFileOrTheDamagedArchive) {
    Bytes good = make_archive(ALG_DES1);
    good[good.size() / 2] ^= 0xFF;
    write_file("D:\\BAD.KV3", good);
    write_text("D:\\THERE.KV3", "keep me");
    EXPECT_EQ(salvage("D:\\BAD.KV3", "D:\\THERE.KV3"), -1);
    EXPECT_EQ(read_file("D:\\THERE.KV3"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(salvage("D:\\BAD.KV3", "D:\\BAD.KV3"), -1);
    EXPECT_EQ(read_file("D:\\BAD.KV3"), good);
    EXPECT_EQ(salvage("D:\\MISSING.KV3", "D:\\NEW.KV3"), -1);
    EXPECT_FALSE(exists("D:\\NEW.KV3"));
    EXPECT_TRUE(temp_files().empty());
}

} // namespace
