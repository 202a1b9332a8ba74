// Jobs on real file systems, damaged archives and runs side by side: nothing lost, nothing written
// outside its place, nothing left behind, no failure reported as success.
#include "test_support.h"
#include "engine/archive_reader.h"
#include "platform/testing/mounts.h"
#include "win/dos.h"
#include "win/host_files.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

class Robust : public EngineTest {
  protected:
    mode_t saved_mask = 0;
    void SetUp() override {
        EngineTest::SetUp();
        saved_mask = umask(022);
        fs::create_directories(host("E:\\OUT"));
    }
    void TearDown() override {
        umask(saved_mask);
        EngineTest::TearDown();
    }
    // A small file system of its own at the (new) DOS directory dir; skips the test where mounting is
    // not permitted.
    std::unique_ptr<TmpfsMount> mount_at(const std::string& dir, const std::string& size) {
        fs::create_directories(host(dir));
        auto m = std::make_unique<TmpfsMount>(host(dir), size);
        if (!m->mounted()) return nullptr;
        return m;
    }
    // Every file name below a host directory, links and all.
    static std::vector<std::string> tree(const std::string& dir) {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            out.push_back(fs::relative(it->path(), dir).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    mode_t mode_of(const std::string& dos_path) const {
        struct stat st {};
        stat(host(dos_path).c_str(), &st);
        return st.st_mode & 07777;
    }
};

#define NEED_MOUNT(m)                                                                                      \
    if (!(m)) GTEST_SKIP() << "mounting a tmpfs is not permitted here"

// ---- the new archive and its temporary files ------------------------------------------------------------

TEST_F(Robust, ArchiveOnAnotherFileSystemBelowTheDrive) {
    auto usb = mount_at("D:\\MNT\\USB", "4m");
    NEED_MOUNT(usb);
    write_file("D:\\SRC\\A.TXT", pattern_bytes(30000));
    write_text("D:\\SRC\\B.TXT", "bee");
    // The new archive is built on the target's own file system (finishing is one rename).
    bool beside = false;
    g_rec.on_report = [&] {
        for (const std::string& d : open_temporary_dirs())
            beside |= d == host("D:\\MNT\\USB");
    };
    ASSERT_EQ(encrypt("D:\\MNT\\USB\\X.KV3", {"A.TXT"}, ALG_DES1), 0);
    EXPECT_TRUE(beside);
    g_rec.on_report = nullptr;
    EXPECT_FALSE(g_state.stop);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    ASSERT_EQ(listing("D:\\MNT\\USB\\X.KV3").size(), 1u);
    // Merging into it: the old members come along, the archive is replaced in one rename.
    ASSERT_EQ(encrypt("D:\\MNT\\USB\\X.KV3", {"B.TXT"}, ALG_DES1, true), 0);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    EXPECT_EQ(listing("D:\\MNT\\USB\\X.KV3").size(), 2u);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_EQ(mode_of("D:\\MNT\\USB\\X.KV3"), 0644u); // what a new file of the user gets
}

TEST_F(Robust, TargetWithoutRoomForTheTemporaryArchiveGetsACopy) {
    // 96 KiB: the finished archive fits, the archive and its working room do not.
    auto usb = mount_at("D:\\MNT\\USB", "96k");
    NEED_MOUNT(usb);
    write_file("D:\\SRC\\A.TXT", pattern_bytes(60000));
    bool beside = false;
    g_rec.on_report = [&] {
        for (const std::string& d : open_temporary_dirs())
            beside |= d == host("D:\\MNT\\USB");
    };
    ASSERT_EQ(encrypt("D:\\MNT\\USB\\X.KV3", {"A.TXT"}, ALG_DES3), 0);
    EXPECT_FALSE(beside); // built on the temporary drive, copied beside the archive at the end
    g_rec.on_report = nullptr;
    EXPECT_FALSE(g_state.stop);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    EXPECT_EQ(listing("D:\\MNT\\USB\\X.KV3").size(), 1u);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_EQ(extract("D:\\MNT\\USB\\X.KV3", {"A.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), pattern_bytes(60000));
}

TEST_F(Robust, ReplacedArchiveKeepsItsMode) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    EXPECT_EQ(mode_of("D:\\ARC.KV3"), 0644u);
    chmod(host("D:\\ARC.KV3").c_str(), 0640);
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1, true), 0);
    EXPECT_EQ(mode_of("D:\\ARC.KV3"), 0640u);
}

// A run killed in the middle of its work leaves no temporary file and the old archive as it was.
TEST_F(Robust, KilledRunLeavesNoTemporaryFiles) {
    write_text("D:\\SRC\\OLD.TXT", "old member");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"OLD.TXT"}, ALG_DES3), 0);
    Bytes before = read_file("D:\\ARC.KV3");
    write_file("D:\\SRC\\BIG", pattern_bytes(400000));
    for (int phase : {0, 1}) { // killed while encrypting, killed while extracting
        pid_t pid = fork();
        if (pid == 0) {
            g_rec.on_report = [] { _exit(9); };
            if (phase == 0)
                encrypt("D:\\ARC.KV3", {"BIG"}, ALG_DES3, true);
            else
                extract("D:\\ARC.KV3", {"OLD.TXT"}, "E:\\OUT");
            _exit(0);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 9) << "phase " << phase;
        EXPECT_TRUE(temp_files().empty()) << temp_files()[0];
        EXPECT_EQ(read_file("D:\\ARC.KV3"), before);
    }
    EXPECT_TRUE(tree(host("E:\\OUT")).empty());
}

// Where files cannot be unnamed, the temporary ones say what they are, lie beside the archive or the
// output (or on the temporary drive), are owner-only and go when the job ends; only a killed run leaves
// them.
TEST_F(Robust, NamedTemporariesWhereUnnamedOnesAreNotPossible) {
    struct Unnamed {
        Unnamed() { kv_pending_allow_unnamed(false); }
        ~Unnamed() { kv_pending_allow_unnamed(true); }
    } named;
    write_file("D:\\SRC\\BIG", pattern_bytes(200000));
    std::vector<std::string> seen;
    g_rec.on_report = [&] {
        for (const std::string& t : temp_files()) {
            struct stat st;
            ASSERT_EQ(stat(t.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << t;
            seen.push_back(fs::path(t).filename().string());
        }
    };
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"BIG"}, ALG_DES3), 0);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    ASSERT_EQ(extract("D:\\ARC.KV3", {"BIG"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\BIG"), pattern_bytes(200000));
    EXPECT_EQ(mode_of("D:\\ARC.KV3"), 0644u);
    EXPECT_TRUE(temp_files().empty());
    bool work = false, archive = false, extracting = false;
    for (const std::string& n : seen) {
        work |= n.rfind("~KV3-work-file-", 0) == 0;
        archive |= n.rfind("~KV3-new-archive-", 0) == 0;
        extracting |= n.rfind("~KV3-extracting-", 0) == 0;
    }
    EXPECT_TRUE(archive && extracting);
    EXPECT_FALSE(work); // members go straight into the archive and out of it

    pid_t pid = fork();
    if (pid == 0) {
        g_rec.on_report = [] { _exit(9); };
        encrypt("D:\\ARC.KV3", {"BIG"}, ALG_DES3, true);
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    auto left = temp_files();
    EXPECT_FALSE(left.empty()); // named, so a killed run leaves them (the manual says where)
    for (const std::string& t : left)
        EXPECT_EQ(fs::path(t).filename().string().rfind("~KV3-", 0), 0u) << t;
}

// ---- extraction keeps what it should keep ---------------------------------------------------------------

TEST_F(Robust, FullDiskKeepsTheOldFile) {
    write_file("D:\\SRC\\A.TXT", pattern_bytes(300000));
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    auto out = mount_at("D:\\OUT", "128k");
    NEED_MOUNT(out);
    write_text("D:\\OUT\\A.TXT", "the old contents");
    EXPECT_EQ(extract("D:\\ARC.KV3", {"A.TXT"}, "D:\\OUT"), 1);
    EXPECT_TRUE(g_state.stop);
    ASSERT_FALSE(g_rec.infos.empty());
    EXPECT_EQ(read_file("D:\\OUT\\A.TXT"), Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'c', 'o', 'n', 't',
                                                  'e', 'n', 't', 's'}));
    EXPECT_EQ(tree(host("D:\\OUT")), std::vector<std::string>{"A.TXT"});
}

// A small member (its work file in memory) onto a full disk: the failed write is reported, the run
// fails, and no part of the file is left.
TEST_F(Robust, FullDiskFailsASmallNewFile) {
    write_text("D:\\SRC\\S.TXT", "a small member");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"S.TXT"}, ALG_SROTOR), 0);
    auto out = mount_at("D:\\OUT", "64k");
    NEED_MOUNT(out);
    {
        std::FILE* fill = std::fopen(host("D:\\OUT\\FILL").c_str(), "wb");
        ASSERT_NE(fill, nullptr);
        std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), fill) == block.size() && std::fflush(fill) == 0) {
        }
        std::fclose(fill);
    }
    EXPECT_EQ(extract("D:\\ARC.KV3", {"S.TXT"}, "D:\\OUT"), 1);
    ASSERT_FALSE(g_rec.infos.empty());
    EXPECT_TRUE(g_state.errors || g_state.stop);
    EXPECT_EQ(tree(host("D:\\OUT")), std::vector<std::string>{"FILL"});
}

TEST_F(Robust, CrcErrorLeavesNoCiphertextUnderThePlainName) {
    write_text("D:\\SRC\\A.TXT", "plain text of a");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    b[27 + 5 + 3] ^= 0x10;
    write_file("D:\\ARC.KV3", b);
    write_text("E:\\OUT\\A.TXT", "kept");
    EXPECT_EQ(extract("D:\\ARC.KV3", {"A.TXT"}, "E:\\OUT"), 1);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "CRC Error in archiv file A.TXT");
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), Bytes({'k', 'e', 'p', 't'}));
    EXPECT_EQ(tree(host("E:\\OUT")), std::vector<std::string>{"A.TXT"});
}

TEST_F(Robust, UnknownMethodLeavesTheExistingFile) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    std::memcpy(b.data() + at_header(HDR_METHOD), "-lh5-", 5);
    fix_header_checksum(b);
    write_file("D:\\ARC.KV3", b);
    write_text("E:\\OUT\\A.TXT", "kept");
    extract("D:\\ARC.KV3", {"A.TXT"}, "E:\\OUT");
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Unkonwn archiv format: A.TXT !");
    EXPECT_TRUE(g_state.errors);
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), Bytes({'k', 'e', 'p', 't'}));
}

// Extraction keeps the directories of one job open for the members that follow; none outlives the job,
// so a directory moved away and made again between two jobs gets the second job's files.
TEST_F(Robust, OutputDirectoriesAreNotKeptBetweenJobs) {
    write_text("D:\\SRC\\DOCS\\A.TXT", "aaa");
    write_text("D:\\SRC\\DOCS\\B.TXT", "bbb");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"DOCS\\A.TXT", "DOCS\\B.TXT"}, ALG_DES1), 0);
    g_settings.CDR = 1;
    g_settings.PBO = 0;
    ASSERT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT", "DOCS\\B.TXT"}, "E:\\OUT"), 0);
    const std::string docs = host("E:\\OUT\\DOCS");
    auto open_below = [&] {
        std::vector<std::string> held;
        for (auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            std::string target = fs::read_symlink(e.path(), ec).string();
            if (!ec && target.rfind(host("E:\\OUT"), 0) == 0) held.push_back(target);
        }
        return held;
    };
    EXPECT_EQ(open_below(), std::vector<std::string>{});
    fs::rename(docs, host("E:\\MOVED"));
    fs::remove(host("E:\\MOVED\\A.TXT"));
    fs::remove(host("E:\\MOVED\\B.TXT"));
    fs::create_directories(docs);
    next_job();
    g_settings.CDR = 1;
    g_settings.PBO = 0;
    ASSERT_EQ(extract("D:\\ARC.KV3", {"DOCS\\A.TXT", "DOCS\\B.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(tree(docs), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_TRUE(tree(host("E:\\MOVED")).empty());
    EXPECT_EQ(read_file("E:\\OUT\\DOCS\\B.TXT"), Bytes({'b', 'b', 'b'}));
}

// A name without extension is stored with its dot when the selection collects it ("NOEXT."); as on
// DOS the dot is no part of the name, so the member takes the place of NOEXT and no "NOEXT." appears.
TEST_F(Robust, TrailingDotsAreNoPartOfAnOutputName) {
    write_text("D:\\SRC\\NOEXT", "new");
    write_text("D:\\SRC\\DOCS\\PLAIN", "doc");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"NOEXT.", "DOCS.\\PLAIN."}, ALG_DES1), 0);
    write_text("E:\\OUT\\NOEXT", "old");
    g_settings.CDR = 1;
    g_settings.PBO = 0;
    ASSERT_EQ(extract("D:\\ARC.KV3", {"NOEXT.", "DOCS.\\PLAIN."}, "E:\\OUT"), 0);
    EXPECT_EQ(tree(host("E:\\OUT")), (std::vector<std::string>{"DOCS", "DOCS/PLAIN", "NOEXT"}));
    EXPECT_EQ(read_file("E:\\OUT\\NOEXT"), Bytes({'n', 'e', 'w'}));
}

// A file that takes the output's name while a member is written is replaced whole (or, where nothing
// may be replaced, kept), and nothing of the pending file is left either way.
TEST_F(Robust, FileAppearingWhileAMemberIsWritten) {
    for (int flags : {0, (int)KV_FINISH_NO_REPLACE, (int)KV_FINISH_FLUSH}) {
        SCOPED_TRACE(flags);
        KvPending p;
        ASSERT_EQ(kv_pending_create_below("E:\\OUT", "", "X.TXT", 0, "extracting", &p), 0u);
        ASSERT_EQ(_lwrite(p.file, "new", 3), 3u);
        write_text("E:\\OUT\\X.TXT", "old");
        unsigned e = kv_pending_finish(&p, "X.TXT", flags);
        if (flags & KV_FINISH_NO_REPLACE) {
            EXPECT_EQ(e, (unsigned)DOSERR_FILE_EXISTS);
            EXPECT_EQ(read_file("E:\\OUT\\X.TXT"), Bytes({'o', 'l', 'd'}));
        } else {
            EXPECT_EQ(e, 0u);
            EXPECT_EQ(read_file("E:\\OUT\\X.TXT"), Bytes({'n', 'e', 'w'}));
        }
        EXPECT_EQ(tree(host("E:\\OUT")), std::vector<std::string>{"X.TXT"});
        fs::remove(host("E:\\OUT\\X.TXT"));
    }
}

// Links already in the output directory never take data outside it, with openat2 and without.
class RobustLinks : public Robust, public ::testing::WithParamInterface<bool> {
    void TearDown() override {
        kv_pending_use_openat2(true);
        Robust::TearDown();
    }
};
INSTANTIATE_TEST_SUITE_P(Resolution, RobustLinks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("openat2") : std::string("step_by_step");
                         });
TEST_P(RobustLinks, LinksInTheOutputDirectoryAreNotFollowed) {
    kv_pending_use_openat2(GetParam());
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\DOCS\\B.TXT", "bbb");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "DOCS\\B.TXT"}, ALG_DES1), 0);
    std::string outside = root + "/outside";
    fs::create_directories(outside);
    write_text("D:\\VICTIM.TXT", "victim");
    symlink(host("D:\\VICTIM.TXT").c_str(), host("E:\\OUT\\A.TXT").c_str());
    symlink(outside.c_str(), host("E:\\OUT\\DOCS").c_str());
    g_settings.CDR = 1;
    g_settings.PBO = 0;
    extract("D:\\ARC.KV3", {"A.TXT", "DOCS\\B.TXT"}, "E:\\OUT");
    EXPECT_EQ(read_file("D:\\VICTIM.TXT"), Bytes({'v', 'i', 'c', 't', 'i', 'm'}));
    EXPECT_TRUE(tree(outside).empty());
    ASSERT_EQ(g_rec.infos.size(), 2u);
    EXPECT_EQ(g_rec.infos[0], "Cannot create the file A.TXT");
    EXPECT_EQ(g_rec.infos[1], "Cannot create the file DOCS\\B.TXT");
    EXPECT_TRUE(g_state.errors);
    struct stat st;
    ASSERT_EQ(lstat(host("E:\\OUT\\A.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // the link itself is left alone
}

// A directory below the starting directory swapped for a link to a directory elsewhere while the job
// runs (at the first member's report) is not read through: the file behind it is named and left out.
TEST_F(Robust, DirectorySwappedForALinkIsNotReadThrough) {
    write_file("D:\\SRC\\T\\A\\F1", pattern_bytes(100000));
    write_text("D:\\SRC\\T\\B\\F2", "tree");
    fs::create_directories(root + "/outside");
    { std::ofstream(root + "/outside/F2") << "secret from elsewhere"; }
    bool swapped = false;
    g_rec.on_report = [&] {
        if (swapped) return;
        swapped = true;
        fs::rename(host("D:\\SRC\\T\\B"), root + "/moved");
        fs::create_directory_symlink(root + "/outside", host("D:\\SRC\\T") + "/B");
    };
    EXPECT_EQ(encrypt("D:\\ARC.KV3", {"T\\A\\F1", "T\\B\\F2"}, ALG_DES1), 0);
    ASSERT_TRUE(swapped);
    auto lines = listing("D:\\ARC.KV3");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("T\\A\\F1", 0), 0u) << lines[0];
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Cannot open the file T\\B\\F2");
}

// The same swap at the very moment the walk to an entry is about to enter the directory (the step
// hook), with openat2 and without: the walk refuses the link.
std::string g_swap_dir, g_swap_to, g_swap_moved;
void swap_at_step(const char* host_path) {
    if (g_swap_dir.empty() || g_swap_dir != host_path) return;
    fs::rename(g_swap_dir, g_swap_moved);
    fs::create_directory_symlink(g_swap_to, g_swap_dir);
    g_swap_dir.clear();
}
TEST_P(RobustLinks, DirectorySwappedAtTheStepIsRefused) {
    kv_pending_use_openat2(GetParam());
    write_text("D:\\SRC\\T\\B\\F2", "tree");
    fs::create_directories(root + "/outside");
    { std::ofstream(root + "/outside/F2") << "secret from elsewhere"; }
    g_swap_dir = host("D:\\SRC\\T\\B");
    g_swap_to = root + "/outside";
    g_swap_moved = root + "/moved";
    kv_set_step_hook(swap_at_step);
    encrypt("D:\\ARC.KV3", {"T\\B\\F2"}, ALG_DES1);
    kv_set_step_hook(nullptr);
    EXPECT_TRUE(g_swap_dir.empty()); // the hook swapped
    EXPECT_FALSE(exists("D:\\ARC.KV3"));
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Cannot open the file T\\B\\F2");
}

// ---- damaged archives -----------------------------------------------------------------------------------

TEST_F(Robust, HeaderCutAfterTheFirstMemberFailsTheRun) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\B.TXT", "bbb");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "B.TXT"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    std::size_t second = member_length(b, 0);
    b.resize(second + 12); // inside the second header
    write_file("D:\\ARC.KV3", b);

    EXPECT_EQ(listing("D:\\ARC.KV3").size(), 1u);
    EXPECT_TRUE(g_state.errors);

    next_job();
    g_rec.infos.clear();
    JobRequest job = filled_request();
    lstrcpyn(job.archive_path, "D:\\ARC.KV3", sizeof job.archive_path);
    run_archive_job('T', job);
    EXPECT_EQ(g_state.processed, 2);
    EXPECT_EQ(g_state.damaged, 1);
    EXPECT_TRUE(g_state.errors);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Invalid file header: D:\\ARC.KV3 !");
}

// A header longer than its fields (padding the reader accepts) is written back as the writer writes
// headers, with its checksum made again, so every member behind it stays reachable.
TEST_F(Robust, MergingPaddedHeadersKeepsEveryMember) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\B.TXT", "bbb");
    write_text("D:\\SRC\\C.TXT", "ccc");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "B.TXT"}, ALG_DES1), 0);
    // The fixture: three padding bytes after the name's fields in the first header.
    Bytes b = read_file("D:\\ARC.KV3");
    std::size_t h = b[0];
    b.insert(b.begin() + 2 + (long)h, {0x11, 0x22, 0x33});
    // The CRC and the fields after it move to the end of the longer header.
    std::size_t n = b[at_header(HDR_NAMELEN)];
    Bytes tail(b.begin() + (long)at_header(HDR_NAME + (int)n), b.begin() + (long)(2 + h));
    std::fill(b.begin() + (long)at_header(HDR_NAME + (int)n), b.begin() + (long)(2 + h + 3), 0);
    std::copy(tail.begin(), tail.end(), b.begin() + (long)(2 + h + 3 - tail.size()));
    b[0] = (BYTE)(h + 3);
    fix_header_checksum(b);
    write_file("D:\\ARC.KV3", b);
    ASSERT_EQ(listing("D:\\ARC.KV3").size(), 2u);
    ASSERT_TRUE(g_rec.infos.empty());

    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"C.TXT"}, ALG_DES1, true), 0);
    auto lines = listing("D:\\ARC.KV3");
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    ASSERT_EQ(lines.size(), 3u);
    g_settings.PBO = 0;
    EXPECT_EQ(extract("D:\\ARC.KV3", {"C.TXT", "A.TXT", "B.TXT"}, "E:\\OUT"), 0);
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), Bytes({'a', 'a', 'a'}));
    EXPECT_EQ(read_file("E:\\OUT\\B.TXT"), Bytes({'b', 'b', 'b'}));
}

// A member with an extended header in front of its data keeps it when it is copied into a merge.
TEST_F(Robust, MergingKeepsAnExtendedHeader) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\C.TXT", "ccc");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    Bytes b = read_file("D:\\ARC.KV3");
    int n = b[at_header(HDR_NAMELEN)];
    Bytes ext = {0x40, 1, 2, 3, 4, 0, 0}; // type, four bytes, next size 0
    b.insert(b.begin() + (long)at_header(HDR_FIXED + n), ext.begin(), ext.end());
    put_le(b.data() + at_header(0), HDR_NAME + n + 3, 7, 2);
    DWORD packed = get_le(b.data() + at_header(0), HDR_PACKED, 4) + 7;
    put_le(b.data() + at_header(0), HDR_PACKED, packed, 4);
    put_le(b.data() + at_header(0), HDR_ORIGINAL, packed, 4);
    fix_header_checksum(b);
    write_file("D:\\ARC.KV3", b);
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"C.TXT"}, ALG_DES1, true), 0);
    Bytes merged = read_file("D:\\ARC.KV3");
    std::size_t second = member_length(merged, 0);
    EXPECT_EQ(Bytes(merged.begin() + (long)second, merged.begin() + (long)(second + member_length(merged, second))),
              Bytes(b.begin(), b.begin() + (long)member_length(b, 0)));
    g_settings.PBO = 0;
    EXPECT_EQ(extract("D:\\ARC.KV3", {"C.TXT", "A.TXT"}, "E:\\OUT"), 0);
    EXPECT_TRUE(g_rec.infos.empty()) << g_rec.infos[0];
    EXPECT_EQ(read_file("E:\\OUT\\A.TXT"), Bytes({'a', 'a', 'a'}));
}

// ---- two updates at once --------------------------------------------------------------------------------

// The second update of an archive that another process is updating fails at once with its own message
// and changes nothing; the first one's members all arrive.
TEST_F(Robust, SecondUpdateOfALockedArchiveFails) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\B.TXT", "bbb");
    write_file("D:\\SRC\\BIG", pattern_bytes(200000));
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        bool told = false;
        g_rec.on_report = [&] {
            if (told) return;
            told = true;
            char c = 1;
            (void)!write(to_parent[1], &c, 1);
            (void)!read(to_child[0], &c, 1); // until the other run has tried
        };
        int r = encrypt("D:\\ARC.KV3", {"BIG"}, ALG_DES1, true);
        _exit(r == 0 && !g_state.stop && g_rec.infos.empty() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    int r = encrypt("D:\\ARC.KV3", {"B.TXT"}, ALG_DES1, true);
    (void)!write(to_child[1], &c, 1);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "The archive is being updated by another run: D:\\ARC.KV3");
    EXPECT_TRUE(g_state.errors);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    auto lines = listing("D:\\ARC.KV3");
    ASSERT_EQ(lines.size(), 2u); // BIG and A.TXT
    EXPECT_TRUE(temp_files().empty());
}

// Run 1 found no archive and asked for its password; meanwhile run 2 created the archive. Run 1 then
// holds the archive's lock and finds it there: it leaves it as it is and says so, rather than replace
// it with its own new one.
TEST_F(Robust, ArchiveCreatedBeforeTheLockIsNotReplaced) {
    write_text("D:\\SRC\\A.TXT", "from run 2");
    write_text("D:\\SRC\\B.TXT", "from run 1");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0); // run 2
    Bytes before = read_file("D:\\ARC.KV3");
    g_rec = Recorder{};
    g_job.new_archive = true; // what run 1 found when it prepared its job
    encrypt("D:\\ARC.KV3", {"B.TXT"}, ALG_DES1);
    g_job.new_archive = false;
    EXPECT_EQ(read_file("D:\\ARC.KV3"), before);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Another run created the archive meanwhile; it was left as it is: D:\\ARC.KV3");
    EXPECT_TRUE(g_state.errors);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_TRUE(open_temporaries().empty());
}

// A symbolic link at the archive path (to an archive, or leading nowhere) is refused with a message
// that says so: the link stays a link and the file it leads to keeps its members.
TEST_F(Robust, ArchivePathThatIsALinkIsRefused) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    write_text("D:\\SRC\\B.TXT", "bbb");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    Bytes before = read_file("D:\\ARC.KV3");
    for (const char* to : {"ARC.KV3", "GONE.KV3"}) {
        SCOPED_TRACE(to);
        fs::remove(host("D:\\LNK.KV3"));
        ASSERT_EQ(symlink(to, host("D:\\LNK.KV3").c_str()), 0);
        for (bool merge : {true, false}) {
            g_rec = Recorder{};
            encrypt("D:\\LNK.KV3", {"B.TXT"}, ALG_DES1, merge);
            EXPECT_TRUE(fs::is_symlink(host("D:\\LNK.KV3")));
            EXPECT_EQ(read_file("D:\\ARC.KV3"), before);
            EXPECT_FALSE(exists("D:\\GONE.KV3"));
            ASSERT_EQ(g_rec.infos.size(), 1u);
            EXPECT_EQ(g_rec.infos[0], "The archive is a symbolic link; name the file it leads to: D:\\LNK.KV3");
            EXPECT_TRUE(g_state.errors);
        }
    }
    EXPECT_TRUE(temp_files().empty());
}

// A run killed between naming a finished file and renaming it over the old one (or while a named
// pending file was written) leaves "~KV3-...TMP" behind; the next job that writes into that directory
// removes it. One that a live run holds (its lock) stays, as does anything not named so.
TEST_F(Robust, LeftoversOfKilledRunsGoWithTheNextJob) {
    write_text("D:\\SRC\\A.TXT", "aaa");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1), 0);
    const std::string dir = host("D:\\");
    for (const char* n : {"~KV3-finishing-0A1B2C.TMP", "~KV3-new-archive-3D4E5F.TMP", "~KV3-live-777777.TMP",
                          "~KV3-notes.txt"})
        std::ofstream(dir + "/" + n) << "left";
    int live = ::open((dir + "/~KV3-live-777777.TMP").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_SH), 0);
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT"}, ALG_DES1, true), 0);
    ::close(live);
    EXPECT_FALSE(fs::exists(dir + "/~KV3-finishing-0A1B2C.TMP"));
    EXPECT_FALSE(fs::exists(dir + "/~KV3-new-archive-3D4E5F.TMP"));
    EXPECT_TRUE(fs::exists(dir + "/~KV3-live-777777.TMP"));
    EXPECT_TRUE(fs::exists(dir + "/~KV3-notes.txt"));
    // The same for an extraction's output directory.
    write_text("E:\\OUT\\~KV3-finishing-111111.TMP", "left");
    g_settings.PBO = 0;
    extract("D:\\ARC.KV3", {"A.TXT"}, "E:\\OUT");
    EXPECT_FALSE(exists("E:\\OUT\\~KV3-finishing-111111.TMP"));
    EXPECT_TRUE(exists("E:\\OUT\\A.TXT"));
}
