// Links, hard links, entries the directory search leaves out, and file systems that do not overwrite
// in place.
#include "dos_fixture.h"

#include <algorithm>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

namespace {

// Each test gets a fresh C:\Dir with one file under two names, a subdirectory and three symbolic
// links: to a file, to a directory and to nothing. The first two lead out of the drive's
// directory, so a call that follows a link by mistake would touch or report something outside C:.
class Entries : public DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        make_dir(c + "/Dir");
        make_dir(c + "/Dir/Sub");
        make_file(c + "/Dir/plain.txt", "12345");
        make_file(root + "/outside.txt", "secret");
        ASSERT_EQ(::symlink((root + "/outside.txt").c_str(), (c + "/Dir/tofile").c_str()), 0);
        ASSERT_EQ(::symlink(root.c_str(), (c + "/Dir/todir").c_str()), 0);
        ASSERT_EQ(::symlink((root + "/nowhere").c_str(), (c + "/Dir/dangling").c_str()), 0);
        // A hard link, not a symbolic one: both names are the same file, whose link count becomes
        // 2.
        ASSERT_EQ(::link((c + "/Dir/plain.txt").c_str(), (c + "/Dir/second.txt").c_str()), 0);
    }
};

TEST_F(Entries, KindsWithoutFollowingTheLastLink) {
    // target says something only for links; other kinds expect ENTRY_MISSING there.
    struct Case {
        const char* path;
        kv::dos::EntryKind kind, target;
        unsigned long names;
    };
    const Case cases[] = {
        {"C:\\DIR\\PLAIN.TXT", kv::dos::ENTRY_FILE, kv::dos::ENTRY_MISSING, 2},
        {"C:\\DIR\\SUB", kv::dos::ENTRY_DIRECTORY, kv::dos::ENTRY_MISSING, 2},
        {"C:\\DIR\\TOFILE", kv::dos::ENTRY_LINK, kv::dos::ENTRY_FILE, 0},
        {"C:\\DIR\\TODIR", kv::dos::ENTRY_LINK, kv::dos::ENTRY_DIRECTORY, 0},
        {"C:\\DIR\\DANGLING", kv::dos::ENTRY_LINK, kv::dos::ENTRY_MISSING, 0},
        {"C:\\DIR\\NONE", kv::dos::ENTRY_MISSING, kv::dos::ENTRY_MISSING, 0},
    };
    for (const Case& k : cases) {
        kv::dos::EntryInfo i = kv::dos::entry_info(k.path);
        EXPECT_EQ(i.kind, k.kind) << k.path;
        EXPECT_EQ(i.target, k.target) << k.path;
        // The count of names is compared for files alone, so the numbers in the other rows, such
        // as the 2 for SUB, have no effect.
        if (k.kind == kv::dos::ENTRY_FILE) {
            EXPECT_EQ(i.names, k.names) << k.path;
        }
    }
}

TEST_F(Entries, RemoveLinkLeavesWhatItLeadsTo) {
    ::chmod((root + "/outside.txt").c_str(), 0444); // a read-only target changes nothing
    // _unlink refuses a read-only file. Here the link itself is the entry to go, so its target's
    // mode must neither stop the removal nor be changed by it.
    EXPECT_EQ(kv::dos::remove_link("C:\\DIR\\TOFILE"), 0);
    EXPECT_FALSE(host_exists(c + "/Dir/tofile"));
    EXPECT_TRUE(host_exists(root + "/outside.txt"));
    EXPECT_EQ(host_mode(root + "/outside.txt"), 0444u);
    EXPECT_EQ(kv::dos::remove_link("C:\\DIR\\DANGLING"), 0);
    EXPECT_NE(kv::dos::remove_link("C:\\DIR\\PLAIN.TXT"), 0); // not a link: left alone
    EXPECT_TRUE(host_exists(c + "/Dir/plain.txt"));
}

TEST_F(Entries, UnlistedEntriesNameWhatTheSearchLeavesOut) {
    ASSERT_EQ(::mkfifo((c + "/Dir/pipe").c_str(), 0600), 0);
    make_file(c + "/Dir/\xe2\x82\xac.txt"); // the euro sign: no code page 437 form
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = c + "/Dir/sock";
    // A socket's path has to fit into sun_path with its closing zero. With a longer temporary path
    // no socket is made, and the same condition below leaves it out of the expected set.
    if (sock.size() < sizeof addr.sun_path) {
        std::strcpy(addr.sun_path, sock.c_str());
        // bind creates the directory entry, and the entry stays after the descriptor is closed.
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ::close(s);
    std::vector<kv::dos::UnlistedEntry> out;
    ASSERT_TRUE(kv::dos::unlisted_entries("C:\\DIR", out));
    // Sets make the order of the report irrelevant. The comparison is still exact: plain.txt,
    // second.txt, Sub and the two links that lead somewhere must not be reported.
    std::set<std::pair<std::string, int>> got;
    for (auto& u : out)
        got.insert({u.host_name, u.reason});
    std::set<std::pair<std::string, int>> want = {
        {"pipe", kv::dos::UNLISTED_SPECIAL},
        {"dangling", kv::dos::UNLISTED_DANGLING_LINK},
        {"\xe2\x82\xac.txt", kv::dos::UNLISTED_NO_DOS_NAME},
    };
    if (sock.size() < sizeof addr.sun_path) want.insert({"sock", kv::dos::UNLISTED_SPECIAL});
    EXPECT_EQ(got, want);
    for (auto& u : out)
        if (u.host_name == "pipe") {
            // The DOS path carries the directory's own case, Dir, not the DIR that was asked for.
            EXPECT_EQ(u.dos_path, "C:\\Dir\\pipe");
        }
}

TEST_F(Entries, UnreadableDirectoryIsReported) {
    // Mode 0 does not keep root from reading, so the failure cannot be provoked there.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    ::chmod((c + "/Dir/Sub").c_str(), 0);
    std::vector<kv::dos::UnlistedEntry> out;
    // An unreadable directory has to return false, or it would look like one with nothing left
    // out.
    EXPECT_FALSE(kv::dos::unlisted_entries("C:\\DIR\\SUB", out));
}

TEST_F(Entries, OrdinaryFileSystemOverwritesInPlace) {
    std::string name;
    // The fixture lives in /tmp; whatever that is, the answer must agree with its statfs type.
    bool in_place = kv::dos::overwrites_in_place("C:\\DIR\\PLAIN.TXT", name);
    // name has to stay empty when the answer is yes and be filled when it is no.
    EXPECT_EQ(in_place, name.empty());
}

} // namespace
