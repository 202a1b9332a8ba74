// Job preparation: the archive rule of the sequences, and the request a job gets from the records.
#include "jobs/job_preparation.h"
#include "engine/messages.h"
#include "engine/program_records.h"
#include "selection/drives.h"
#include "selection/selection_list.h"
#include "engine/presenter.h"
#include "win/dos.h"
#include "engine/testing/engine_fixture.h"
#include "win/kernel.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class JobPreparation : public ::testing::Test {
  protected:
    EngineFixture engine{"D"};
    void SetUp() override { reset_program_records(); }
    void TearDown() override { reset_program_records(); }
    void write(const std::string& rel, const std::string& bytes) {
        std::ofstream(engine.drives.root() + "/d/" + rel, std::ios::binary) << bytes;
    }
};

} // namespace

// An archive makes its first member's algorithm the current one; anything else leaves it.
TEST_F(JobPreparation, IsArchiveTakesTheFirstMembersAlgorithm) {
    struct Case {
        std::string head;
        int expect;
        Algorithm current;
    } cases[] = {
        {std::string("\x1e\x00-DE3-", 7), 1, ALG_DES3},
        {std::string("\x1e\x00-SRT-", 7), 1, ALG_SROTOR},
        {std::string("\x1e\x00-DES-", 7), 1, ALG_DES1},
        {std::string("\x1e\x00-lh5-", 7), 0, ALG_DES2},
        {std::string(), 0, ALG_DES2},
    };
    for (const Case& c : cases) {
        set_current_algorithm(ALG_DES2);
        write("X.KV3", c.head);
        EXPECT_EQ(is_archive("D:\\X.KV3"), c.expect) << c.head;
        EXPECT_EQ(current_algorithm(), c.current) << c.head;
    }
    EXPECT_EQ(is_archive("D:\\NOSUCH.KV3"), -1);
    EXPECT_EQ(current_algorithm(), ALG_DES2);
}

// The request carries the records by value: what the program changes after preparing it does not
// reach the job.
TEST_F(JobPreparation, TheRequestTakesTheRecordsByValue) {
    g_settings.PBO = 0;
    g_settings.CDR = 0;
    std::strcpy(g_keys.des2, "second key");
    g_temp_drives = TempDriveRecord{4, 5, 1000, 2000};
    g_target_free = 12345;
    JobRequest request = filled_request();
    g_settings.PBO = 1;
    std::strcpy(g_keys.des2, "changed");
    g_temp_drives.first_drive = 9;
    EXPECT_EQ(request.settings.PBO, 0);
    EXPECT_EQ(request.settings.CDR, 0);
    EXPECT_STREQ(request.keys.des2, "second key");
    EXPECT_EQ(request.temp.first_drive, 4);
    EXPECT_EQ(request.temp.second_free, 2000);
    EXPECT_EQ(request.target_free, 12345);
}

// A path the request cannot hold whole is refused, not cut into another name.
TEST_F(JobPreparation, PathsLongerThanTheRequestHoldsAreRefused) {
    std::string fits(JOB_PATH_SIZE - 1, 'A'), too_long(JOB_PATH_SIZE, 'A');
    JobInputs in;
    in.archive_path = fits.c_str();
    EXPECT_EQ(prepare_request(in), 0);
    EXPECT_EQ(std::string(g_job.archive_path), fits);
    in.archive_path = too_long.c_str();
    EXPECT_EQ(prepare_request(in), MSG_PATH_TOO_LONG);
    in.archive_path = "D:\\A.KV3";
    in.output_dir = too_long.c_str();
    EXPECT_EQ(prepare_request(in), MSG_PATH_TOO_LONG);
    EXPECT_EQ(std::string(g_job.archive_path), fits); // the request as it was
}

// The target takes a job only when its free KB exceed the job's KB, as the output directory dialog
// and kv3 both decide it.
TEST_F(JobPreparation, TargetRoomComparesKilobytes) {
    static long long free_bytes;
    long long (*before)(int) = g_free_space_query;
    g_free_space_query = [](int) { return free_bytes; };
    _chdrive(4);
    struct {
        LONG free;
        long long job;
        bool usable;
    } cases[] = {{10 * 1024, 9 * 1024, true}, {10 * 1024, 10 * 1024, false}, {10 * 1024, 10 * 1024 - 1, true},
                 {1023, 0, false}};
    for (auto c : cases) {
        free_bytes = c.free;
        TargetRoom room = measure_target(c.job);
        EXPECT_EQ(room.free_kb, c.free / 1024);
        EXPECT_EQ(room.usable, c.usable) << c.free << " " << c.job;
        take_target(room);
        EXPECT_EQ(g_target_free, c.free / 1024 * 1024);
    }
    g_free_space_query = before;
}

// A single file's starting directory is its own directory, wherever the current directory is; one too
// long for the starting directory is refused whole, with message 205.
TEST_F(JobPreparation, SingleFileStartsInItsOwnDirectory) {
    const std::string deep(90, 'L');
    std::filesystem::create_directories(engine.drives.root() + "/d/DATA/" + deep);
    write("DATA/FILE.TXT", "data");
    write("DATA/" + deep + "/F.TXT", "f");
    ASSERT_EQ(_chdir("D:\\"), 0);
    g_selection.total = 4;
    ASSERT_TRUE(make_single_selection("DATA\\FILE.TXT"));
    ASSERT_TRUE(start_in_single_files_directory());
    EXPECT_STREQ(g_selection.start_dir, "D:\\DATA\\");
    EXPECT_STREQ(relative_name(g_selection.first->path), "FILE.TXT");
    static std::string shown;
    shown.clear();
    g_presenter.information = [] { shown = g_message; };
    ASSERT_TRUE(make_single_selection(("D:\\DATA\\" + deep + "\\F.TXT").c_str()));
    EXPECT_FALSE(start_in_single_files_directory());
    g_presenter = Presenter{};
    EXPECT_EQ(shown.rfind("The path is too long for an output file D:\\DATA\\LLL", 0), 0u) << shown;
    EXPECT_STREQ(g_selection.start_dir, "D:\\DATA\\"); // as it was
    free_selection_list();
}
