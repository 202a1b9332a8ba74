#include "test_support.h"
#include "engine/file_ops.h"
#include "engine/wipe.h"
#include "platform/testing/mounts.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

class Wipe : public EngineTest {
  protected:
    // Returns the job's result, which these tests expect to be 0 even when a file could not be
    // opened; g_state.errors tells of the failure. Sizes given by the caller need one entry for
    // each name, because the count is taken from the names.
    int wipe(const std::vector<std::string>& names, std::vector<LONG> sizes = {}) {
        // Static because g_job still points at them after the return.
        static std::vector<std::string> keep;
        static std::vector<const char*> ptrs;
        static std::vector<LONG> sz;
        keep = names;
        ptrs.clear();
        for (auto& n : keep)
            ptrs.push_back(n.c_str());
        sz = sizes;
        // No sizes means the real ones are measured, with 0 for a missing file. That differs from
        // {0}, which lists one file with a length of zero.
        if (sz.empty())
            for (auto& n : keep)
                sz.push_back(std::max<LONG>(file_size(n.c_str()), 0));
        g_job.total = 0;
        for (LONG s : sz)
            g_job.total += s;
        g_state.stop = false;
        g_job.names = ptrs.data();
        g_job.sizes = sz.data();
        g_job.count = (WORD)keep.size();
        return run_wipe_job(filled_request());
    }
};

TEST_F(Wipe, PiecesReportsAndNoNameLeft) {
    write_file("D:\\W\\BIG.BIN", pattern_bytes(40000));
    std::vector<LONG> file_done;
    // Reads the running figure at each report; the five arguments of the callback are not
    // recorded.
    g_rec.on_report = [&] { file_done.push_back(g_state.done); };
    EXPECT_EQ(wipe({"D:\\W\\BIG.BIN"}), 0);
    // 40000 bytes go in pieces of 16384: two full ones and a last one of 7232, with one report
    // after each.
    EXPECT_EQ(file_done, (std::vector<LONG>{16384, 32768, 40000}));
    EXPECT_TRUE(list_dir("D:\\W").empty());
    EXPECT_FALSE(g_state.errors);
}

TEST_F(Wipe, PresentLengthAndZero) {
    // A file that grew after it was listed is overwritten to its present end: watch the file at the
    // job's last report, just before its rename.
    write_file("D:\\W\\A.BIN", Bytes(30000, 0xAA));
    write_file("D:\\W\\Z.BIN", Bytes(100, 0xBB));
    Bytes seen;
    g_rec.on_report = [&] { seen = read_file("D:\\W\\A.BIN"); };
    EXPECT_EQ(wipe({"D:\\W\\A.BIN"}, {20000}), 0);
    ASSERT_EQ(seen.size(), 30000u);
    EXPECT_EQ(seen, Bytes(30000, 0));
    EXPECT_EQ(g_state.done, 20000); // the job's counters stay those of the listed sizes
    g_rec.reports = 0;
    EXPECT_EQ(wipe({"D:\\W\\Z.BIN"}, {0}), 0);
    EXPECT_EQ(g_rec.reports, 1);
    EXPECT_TRUE(list_dir("D:\\W").empty());
}

TEST_F(Wipe, ReadOnlyQuestionWithAll) {
    for (const char* n : {"D:\\W\\R1", "D:\\W\\R2", "D:\\W\\R3"}) {
        write_text(n, "protected");
        _dos_setfileattr(n, _A_RDONLY);
    }
    g_rec.question_answers = {1, 2}; // No for R1, All for R2 and after
    EXPECT_EQ(wipe({"D:\\W\\R1", "D:\\W\\R2", "D:\\W\\R3"}), 0);
    // Three protected files but two questions: All, given for R2, covers R3 as well. R1 was
    // refused and keeps its name and its data, and the job still returns 0.
    ASSERT_EQ(g_rec.questions.size(), 2u);
    EXPECT_EQ(g_rec.questions[0], "D:\\W\\R1 is write protected. Delete even so ?");
    EXPECT_EQ(list_dir("D:\\W"), std::vector<std::string>{"R1"});
    EXPECT_EQ(read_file("D:\\W\\R1"), Bytes({'p', 'r', 'o', 't', 'e', 'c', 't', 'e', 'd'}));
}

// In simple deletion a missing file is passed over without a box or an error, unlike in a wipe,
// where it sets the error flag.
TEST_F(Wipe, SimpleDeleteAsksAndSkipsMissing) {
    g_settings.DNW = 1;
    write_text("D:\\W\\RO", "x");
    _dos_setfileattr("D:\\W\\RO", _A_RDONLY);
    g_rec.question_answers = {0};
    EXPECT_EQ(wipe({"D:\\W\\MISSING", "D:\\W\\RO"}, {5, 1}), 0);
    EXPECT_EQ(g_rec.questions.size(), 1u);
    EXPECT_TRUE(g_rec.infos.empty());
    EXPECT_FALSE(exists("D:\\W\\RO"));
    EXPECT_FALSE(g_state.errors);
}

TEST_F(Wipe, WriteProtectedTarget) {
    // Q: is not mapped: its free space cannot be had.
    EXPECT_EQ(wipe({"Q:\\A.TXT"}, {10}), 0);
    // The refusal shows in a single box and in the error flag, not in the returned value.
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Cannot remove files from a write-protected target !");
    EXPECT_TRUE(g_state.errors);
}

// The drive is mapped but D:\W was never created, so the failure is that of the file and not of
// the target.
TEST_F(Wipe, FileThatCannotBeOpenedSetsErrors) {
    EXPECT_EQ(wipe({"D:\\W\\NOPE.TXT"}, {10}), 0);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Cannot open the file D:\\W\\NOPE.TXT");
    EXPECT_TRUE(g_state.errors);
}

// Only the trees the job wiped from lose their empty directories.
TEST_F(Wipe, RemovesOnlyEmptiedTrees) {
    write_text("D:\\SRC\\T\\S1\\F1", "1");
    write_text("D:\\SRC\\T\\S2\\F2", "2");
    write_text("D:\\SRC\\T\\F0", "0");
    write_text("D:\\SRC\\KEEP\\F3", "3");
    std::filesystem::create_directories(host("D:\\SRC\\T\\S1\\EMPTY"));
    std::filesystem::create_directories(host("D:\\SRC\\UNRELATED\\EMPTY")); // not the job's
    _chdrive(4);
    _chdir("D:\\SRC");
    // Each test here that expects directories to go sets both this flag and RED.
    g_job.selection_list = true;
    g_settings.RED = 1;
    EXPECT_EQ(wipe({"D:\\SRC\\T\\S1\\F1", "D:\\SRC\\T\\S2\\F2", "D:\\SRC\\T\\F0"}), 0);
    // T goes although S1 held an empty directory, because every file in the tree was on the list.
    EXPECT_FALSE(exists("D:\\SRC\\T"));
    EXPECT_TRUE(exists("D:\\SRC\\KEEP\\F3"));
    EXPECT_TRUE(exists("D:\\SRC\\UNRELATED\\EMPTY"));
}

// A wiped tree that held an empty directory from before goes completely; a sibling tree stays.
TEST_F(Wipe, EmptyDirectoriesFromBeforeGoWithTheirTree) {
    write_text("D:\\SRC\\T\\S1\\F1", "1");
    std::filesystem::create_directories(host("D:\\SRC\\T\\OLD\\DEEPER"));
    // T2 begins with the name of T, so comparing the paths as bare prefixes would take it as well.
    std::filesystem::create_directories(host("D:\\SRC\\T2\\EMPTY"));
    _chdir("D:\\SRC");
    g_job.selection_list = true;
    g_settings.RED = 1;
    EXPECT_EQ(wipe({"D:\\SRC\\T\\S1\\F1"}), 0);
    EXPECT_FALSE(exists("D:\\SRC\\T"));
    EXPECT_TRUE(exists("D:\\SRC\\T2\\EMPTY"));
    // The parent of the wiped tree is also the current directory, and it stays.
    EXPECT_TRUE(exists("D:\\SRC"));
}

// Named trees bound the removal: each may go itself, nothing above or beside it does, wherever the
// current directory is.
TEST_F(Wipe, NamedTreesBoundTheRemoval) {
    write_text("D:\\A\\B\\T\\S\\F1", "1");
    std::filesystem::create_directories(host("D:\\A\\B\\T\\EMPTY"));
    std::filesystem::create_directories(host("D:\\A\\B\\SIBLING"));
    // The current directory lies outside the named tree, so the bound can come only from
    // g_job.trees.
    _chdir("D:\\SRC");
    // Static, since g_job holds the bare pointer.
    static const char* trees[] = {"D:\\A\\B\\T"};
    g_job.trees = trees;
    g_job.tree_count = 1;
    g_job.selection_list = true;
    g_settings.RED = 1;
    EXPECT_EQ(wipe({"D:\\A\\B\\T\\S\\F1"}), 0);
    EXPECT_FALSE(exists("D:\\A\\B\\T"));
    EXPECT_TRUE(exists("D:\\A\\B\\SIBLING"));
    // Takes the list out of the global job again, so that no later job is bound by it.
    g_job.trees = nullptr;
    g_job.tree_count = 0;
}

// A symbolic link in the list loses only itself: the file it leads to keeps its data, its name and
// its mode, wiped or deleted.
TEST_F(Wipe, LinkGoesButNotWhatItLeadsTo) {
    // The first round wipes, the second one deletes simply.
    for (int dnw = 0; dnw < 2; dnw++) {
        SCOPED_TRACE(dnw ? "simple delete" : "wipe");
        // Lies beside the directories of the drives, so the job can get at it only through the
        // link.
        std::string outside = root + "/outside.txt";
        std::filesystem::remove(outside);
        { std::ofstream(outside) << "keep me"; }
        // The target is read-only: if the job went by the target's mode instead of the link's, it
        // would ask a question, and none is expected below.
        std::filesystem::permissions(outside, std::filesystem::perms::owner_read);
        std::filesystem::create_directories(host("D:\\W"));
        ASSERT_EQ(::symlink(outside.c_str(), (host("D:\\W") + "/LNK").c_str()), 0);
        g_settings.DNW = dnw;
        // The second round has to count its own messages alone.
        g_rec = Recorder{};
        // 7 is the length of "keep me", so a wipe through the link would zero all of it.
        EXPECT_EQ(wipe({"D:\\W\\LNK"}, {7}), 0);
        // Looks at the link itself; exists() would follow it and answer for the target.
        EXPECT_FALSE(std::filesystem::is_symlink(host("D:\\W") + "/LNK"));
        Bytes kept = read_file_host(outside);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
        EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms::owner_read);
        EXPECT_TRUE(g_rec.questions.empty());
        EXPECT_TRUE(g_rec.infos.empty());
        EXPECT_FALSE(g_state.errors);
        std::filesystem::permissions(outside, std::filesystem::perms::owner_all);
    }
}

// Removing empty directories never follows a link to a directory elsewhere.
TEST_F(Wipe, EmptyDirectoriesAreNotRemovedThroughLinks) {
    std::filesystem::create_directories(root + "/elsewhere/EMPTY");
    write_text("D:\\SRC\\T\\F1", "1");
    // LD stays in T after F1 is gone. A removal that went down through it would find EMPTY and
    // take it away.
    ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (host("D:\\SRC\\T") + "/LD").c_str()), 0);
    _chdir("D:\\SRC");
    g_job.selection_list = true;
    g_settings.RED = 1;
    EXPECT_EQ(wipe({"D:\\SRC\\T\\F1"}), 0);
    EXPECT_TRUE(std::filesystem::exists(root + "/elsewhere/EMPTY"));
    EXPECT_TRUE(std::filesystem::is_symlink(host("D:\\SRC\\T") + "/LD")); // not the job's to remove
}

// A file with other names: the Warning box asks first; "No" leaves every name's data as it was,
// "Yes" wipes (and the other name then shows zeros).
TEST_F(Wipe, HardLinkAsksFirst) {
    write_text("D:\\W\\A.TXT", "shared data");
    ASSERT_EQ(::link(host("D:\\W\\A.TXT").c_str(), (host("D:\\W") + "/B.TXT").c_str()), 0);
    // No for the one box this job shows.
    g_rec.warning_answers = {0};
    EXPECT_EQ(wipe({"D:\\W\\A.TXT"}), 0);
    ASSERT_EQ(g_rec.warnings.size(), 1u);
    EXPECT_EQ(g_rec.warnings[0], "D:\\W\\A.TXT has other names (hard links); wiping it zeroes all of them. "
                                 "Wipe even so ?");
    EXPECT_TRUE(exists("D:\\W\\A.TXT"));
    EXPECT_EQ(read_file("D:\\W\\B.TXT"), Bytes({'s', 'h', 'a', 'r', 'e', 'd', ' ', 'd', 'a', 't', 'a'}));

    g_rec.warning_answers = {1};
    EXPECT_EQ(wipe({"D:\\W\\A.TXT"}), 0);
    // The recorder was not cleared, so this is the first warning plus one more.
    EXPECT_EQ(g_rec.warnings.size(), 2u);
    EXPECT_FALSE(exists("D:\\W\\A.TXT"));
    // B.TXT names the same data, so it now shows zeros for all 11 bytes of "shared data".
    EXPECT_EQ(read_file("D:\\W\\B.TXT"), Bytes(11, 0));
    // A file with one name is wiped without a question.
    write_text("D:\\W\\C.TXT", "single");
    EXPECT_EQ(wipe({"D:\\W\\C.TXT"}), 0);
    // Still two: C.TXT added no warning.
    EXPECT_EQ(g_rec.warnings.size(), 2u);
}

// On a file system that does not overwrite in place the wipe goes on, and says so once as a notice.
TEST_F(Wipe, CopyOnWriteFileSystemIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for an overlay mount";
    std::string ov = root + "/ov";
    for (const char* d : {"/l", "/u", "/w", "/m"})
        std::filesystem::create_directories(ov + d);
    OverlayMount overlay(ov + "/l", ov + "/u", ov + "/w", ov + "/m");
    if (!overlay.mounted()) GTEST_SKIP() << "overlay mount failed";
    // G: leads to the mounted overlay, so the job works through it and not on the directories
    // below.
    engine->drives.add_drive('G', ov + "/m");
    { std::ofstream(ov + "/m/ONE.TXT") << "one"; }
    { std::ofstream(ov + "/m/TWO.TXT") << "two"; }
    EXPECT_EQ(wipe({"G:\\ONE.TXT", "G:\\TWO.TXT"}), 0);
    EXPECT_FALSE(std::filesystem::exists(ov + "/m/ONE.TXT"));
    EXPECT_FALSE(std::filesystem::exists(ov + "/m/TWO.TXT"));
    // Two files on the same file system give one notice, and it names the first.
    ASSERT_EQ(g_rec.notices.size(), 1u);
    EXPECT_EQ(g_rec.notices[0], "The old data may survive: no overwriting in place on overlay for G:\\ONE.TXT");
    EXPECT_TRUE(g_rec.infos.empty());
}

// The zero bytes reach the device: after the wipe the file system image no longer holds the text.
TEST_F(Wipe, ReachesTheDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a loop mount";
    if (std::system("command -v mkfs.ext4 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no mkfs.ext4";
    std::string image = root + "/fs.img", mnt = root + "/mnt";
    std::filesystem::create_directories(mnt);
    // The image is an ordinary file, not a block device, and -F makes mkfs accept it without
    // asking.
    std::string mk = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -F '" + image + "' > /dev/null 2>&1";
    if (std::system(mk.c_str()) != 0) GTEST_SKIP() << "mkfs.ext4 failed";
    LoopMount disk(image, mnt);
    if (!disk.mounted()) GTEST_SKIP() << "loop mount failed";
    engine->drives.add_drive('G', mnt);
    std::string marker;
    // 512 times 20 characters are 10240 bytes, enough to take up several blocks of the file
    // system.
    for (int i = 0; i < 512; i++)
        marker += "KORVAN-PLAIN-SECRET-";
    {
        std::ofstream f(mnt + "/PLAIN.TXT", std::ios::binary);
        f << marker;
    }
    ::sync();
    // Searches the raw image, so text is found even in blocks that no longer belong to any file.
    auto image_holds = [&](const std::string& needle) {
        std::ifstream f(image, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        return all.find(needle) != std::string::npos;
    };
    // Unmounting writes out what the file system still holds in memory, so the image is complete
    // when it is read.
    ASSERT_TRUE(disk.unmount());
    // Shows that the search finds the text while it is there; without this the last check could
    // pass for no reason.
    ASSERT_TRUE(image_holds("KORVAN-PLAIN-SECRET-KORVAN"));
    ASSERT_TRUE(disk.mount());
    kv_reset_platform();

    EXPECT_EQ(wipe({"G:\\PLAIN.TXT"}), 0);
    EXPECT_TRUE(g_rec.infos.empty());
    EXPECT_FALSE(std::filesystem::exists(mnt + "/PLAIN.TXT"));
    ASSERT_TRUE(disk.unmount());
    // The text searched for runs over the join of two copies, so neither the file's name nor a
    // single copy can match it.
    EXPECT_FALSE(image_holds("KORVAN-PLAIN-SECRET-KORVAN"));
}

// A file or link that happens to carry the one-character rename target's name beside the wiped file is
// somebody's: it stays, and the wiped file takes another blank-looking name.
TEST_F(Wipe, RenameTargetOfABystanderIsKept) {
    const std::string blank = "\xC2\xA0"; // OEM 255 on the host
    for (int link = 0; link < 2; link++) {
        SCOPED_TRACE(link ? "a link" : "a file");
        std::filesystem::remove_all(host("D:\\W"));
        write_text("D:\\W\\A.TXT", "wipe me");
        std::string by = host("D:\\W") + "/" + blank;
        std::string outside = root + "/bystander.txt";
        { std::ofstream(outside) << "mine"; }
        if (link)
            ASSERT_EQ(::symlink(outside.c_str(), by.c_str()), 0);
        else
            std::filesystem::copy_file(outside, by);
        g_rec = Recorder{};
        EXPECT_EQ(wipe({"D:\\W\\A.TXT"}, {7}), 0);
        EXPECT_FALSE(g_state.errors);
        EXPECT_TRUE(g_rec.infos.empty());
        EXPECT_EQ(list_dir("D:\\W"), std::vector<std::string>{blank});
        EXPECT_EQ(std::filesystem::is_symlink(by), link == 1);
        Bytes kept = read_file_host(by);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "mine");
    }
}

// Another process swaps a directory of a wiped tree for a link to a directory elsewhere while the job
// runs (here at the first file's report): nothing outside the tree is overwritten or deleted, the
// entries that were behind the swapped directory are named and the job ends with errors.
TEST_F(Wipe, DirectorySwappedForALinkIsNotFollowed) {
    for (int round = 0; round < 4; round++) {
        const int dnw = round % 2;
        const bool by_tree = round < 2; // a named tree (kv3 -r), or the selection's starting directory
        SCOPED_TRACE(std::string(dnw ? "simple delete" : "wipe") + (by_tree ? ", tree" : ", entry root"));
        std::filesystem::remove_all(host("D:\\T"));
        std::filesystem::remove_all(root + "/outside");
        std::filesystem::remove_all(root + "/moved");
        write_file("D:\\T\\A\\F1", pattern_bytes(40000));
        write_text("D:\\T\\B\\F2", "tree");
        std::filesystem::create_directories(root + "/outside");
        { std::ofstream(root + "/outside/F2") << "precious"; }
        static const char* trees[] = {"D:\\T"};
        g_job.trees = by_tree ? trees : nullptr;
        g_job.tree_count = by_tree ? 1 : 0;
        lstrcpyn(g_job.entry_root, by_tree ? "" : "D:\\T\\", sizeof g_job.entry_root);
        g_settings.DNW = dnw;
        g_rec = Recorder{};
        bool swapped = false;
        g_rec.on_report = [&] {
            if (swapped) return;
            swapped = true;
            std::filesystem::rename(host("D:\\T\\B"), root + "/moved");
            std::filesystem::create_directory_symlink(root + "/outside", host("D:\\T") + "/B");
        };
        EXPECT_EQ(wipe({"D:\\T\\A\\F1", "D:\\T\\B\\F2"}, {40000, 4}), 0);
        g_job.trees = nullptr;
        g_job.tree_count = 0;
        g_job.entry_root[0] = 0;
        ASSERT_TRUE(swapped);
        Bytes kept = read_file_host(root + "/outside/F2");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
        EXPECT_EQ(std::filesystem::directory_iterator(root + "/outside")->path().filename(), "F2");
        EXPECT_FALSE(exists("D:\\T\\A\\F1"));
        if (!dnw) {
            EXPECT_TRUE(g_state.errors);
        }
        EXPECT_EQ(g_rec.infos.size(), 1u);
    }
}
