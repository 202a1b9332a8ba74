// Shared fixture of the engine tests: the engine fixture (drives D: and E:, the engine reset, the
// block-cipher library bound) with a recording presenter and the passwords "secret".
#pragma once
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/testing/engine_fixture.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "jobs/job_preparation.h"
#include "engine/settings_record.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstdint>
#include <deque>
#include <sys/types.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Recorder {
    std::vector<std::string> infos;     // texts of Information boxes
    std::vector<std::string> questions; // texts of Question boxes
    std::vector<std::string> warnings;
    std::deque<int> warning_answers; // 1 yes, 0 no; empty: yes
    std::vector<std::string> notices; // texts of notices (no failure)
    std::deque<int> question_answers; // 0 yes, 1 no, 2 all; empty: yes
    std::vector<std::string> lines;   // listing lines
    long reports = 0;
    ProgressFigures last = {};          // the last report's figures
    std::vector<std::string> files;     // the current files the job told, OEM, each change once
    std::function<void()> on_report; // may set g_state.stop
    std::function<void()> on_pump;
};
extern Recorder g_rec;

class EngineTest : public ::testing::Test {
  public:
    static Bytes read_file_host(const std::string& host_path);

  protected:
    std::unique_ptr<EngineFixture> engine;
    std::string root; // host directory of the test
    void SetUp() override;
    void TearDown() override;

    std::string host(const std::string& dos_path) const; // "D:\X\Y" -> host path
    void write_file(const std::string& dos_path, const Bytes& data);
    void write_text(const std::string& dos_path, const std::string& text);
    Bytes read_file(const std::string& dos_path) const;
    bool exists(const std::string& dos_path) const;
    std::vector<std::string> list_dir(const std::string& dos_dir) const; // host names
    // Files whose name begins with "~KV" anywhere below the drives (temporary files left behind).
    std::vector<std::string> temp_files() const;
    // The permissions of the temporary files this process has open below the drives, named or not.
    std::vector<mode_t> open_temporaries() const;
    // The host directories those files lie in.
    std::vector<std::string> open_temporary_dirs() const;
    void set_mtime(const std::string& dos_path, long unix_time);

    // Runs an encrypt job of the given relative names (current directory D:\SRC) into archive.
    int encrypt(const std::string& archive, const std::vector<std::string>& names, Algorithm alg,
                bool merge = false);
    int extract(const std::string& archive, const std::vector<std::string>& names,
                const std::string& out_dir);
    std::vector<std::string> listing(const std::string& archive);
};

// g_job completed as the program's dialogs complete it comes from jobs/job_preparation.h (filled_request).

// Byte positions of a member header as it stands in an archive file: the size and checksum bytes,
// then the header bytes, so that a header field HDR_x lies at at_header(HDR_x).
enum { FILE_HDR_SIZE = 0, FILE_HDR_CHECKSUM = 1 };
constexpr std::size_t at_header(int hdr_offset) {
    return 2 + (std::size_t)hdr_offset;
}
// The header checksum of the member header at `at` in an archive file, over its H bytes.
void fix_header_checksum(Bytes& b, std::size_t at = 0);
// The bytes of the member at `at` in an archive file: its header and its packed data.
std::size_t member_length(const Bytes& b, std::size_t at);

// Readable names for the cases of a parameter table: each case's `what`, letters and digits kept,
// everything else an underscore.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        std::string name;
        for (const char* p = info.param.what; *p; p++)
            name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    }
};

Bytes pattern_bytes(std::size_t n, unsigned seed = 1);
void set_passwords(const char* des1, const char* des2, const char* des3);
std::string hex(const Bytes& b);
bool ciphra_available();
