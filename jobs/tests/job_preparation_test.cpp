// Job preparation: the archive rule of the sequences, and the request a job gets from the records.
#include "jobs/job_preparation.h"
#include "engine/program_records.h"
#include "engine/testing/engine_fixture.h"
#include "win/kernel.h"
#include <gtest/gtest.h>
#include <cstring>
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
