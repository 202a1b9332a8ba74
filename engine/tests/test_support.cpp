#include "test_support.h"
#include "display/headless/headless.h"
#include "engine/file_ops.h"
#include "win/ciphra.h"
#include "win/dos.h"
#include "win/kernel.h"
#include "win/timelib.h"
#include "engine/program_records.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;
Recorder g_rec;

static void rec_information() {
    g_rec.infos.push_back(g_message);
}
// Answers are taken from the front of the queue, one for each box. The codes run opposite to those
// of rec_question: here 1 is yes, there 0 is yes, so the two defaults differ in number but both
// agree to go on.
static int rec_warning() {
    g_rec.warnings.push_back(g_message);
    if (g_rec.warning_answers.empty()) return 1;
    int a = g_rec.warning_answers.front();
    g_rec.warning_answers.pop_front();
    return a;
}
static void rec_notice() {
    g_rec.notices.push_back(g_message);
}
static int rec_question() {
    g_rec.questions.push_back(g_message);
    if (g_rec.question_answers.empty()) return 0;
    int a = g_rec.question_answers.front();
    g_rec.question_answers.pop_front();
    return a;
}
static void rec_line(const char* line) {
    g_rec.lines.push_back(line);
}
static void rec_progress(const ProgressFigures& f) {
    g_rec.reports++;
    g_rec.last = f;
    // The hook runs after the count and figures are stored, so it sees the present report in
    // g_rec; it is called inside the running job and can change files or request a stop at that
    // point.
    if (g_rec.on_report) g_rec.on_report();
}
static void rec_pump() {
    if (g_rec.on_pump) g_rec.on_pump();
}

bool ciphra_available() {
    return bind_block_cipher();
}

// Only a repeat of the latest name is dropped: A, A, B, A is recorded as A, B, A.
static void rec_current_file(const char* oem_name) {
    if (g_rec.files.empty() || g_rec.files.back() != oem_name) g_rec.files.push_back(oem_name);
}

// The member's algorithm becomes the current one, as korvan30's status dialog makes it.
static void rec_member_algorithm(Algorithm a) {
    set_current_algorithm(a);
}

void EngineTest::SetUp() {
    // The zone must be in the environment before kv_tzset reads it, so that local file times do
    // not depend on the host's setting.
    setenv("TZ", "EST5EDT", 1);
    unsetenv("TEMP");
    unsetenv("TMP");
    kv_tzset();
    engine = std::make_unique<EngineFixture>("DE");
    root = engine->drives.root();
    // The directory has to exist before _chdir can make it current below.
    fs::create_directories(root + "/d/SRC");
    kv::display::headless::set_ms(123456);
    _chdrive(4);
    _chdir("D:\\SRC");

    // These records are globals and outlive a test; assigning fresh ones drops answers, hooks and
    // callbacks left by the previous test.
    g_rec = Recorder{};
    g_presenter = Presenter{};
    g_presenter.information = rec_information;
    g_presenter.warning = rec_warning;
    g_presenter.question = rec_question;
    g_presenter.list_line = rec_line;
    g_presenter.progress = rec_progress;
    g_presenter.pump = rec_pump;
    g_presenter.notice = rec_notice;
    g_presenter.member_algorithm = rec_member_algorithm;
    g_presenter.current_file = rec_current_file;
    g_temp_drives = TempDriveRecord{4, 5, 100000000, 100000000};
    set_passwords("secret", "secret", "secret");
}

void EngineTest::TearDown() {
    engine.reset();
}

std::string EngineTest::host(const std::string& dos_path) const {
    return engine->drives.host(dos_path);
}

void EngineTest::write_file(const std::string& dos_path, const Bytes& data) {
    fs::create_directories(fs::path(host(dos_path)).parent_path());
    std::error_code ec; // archives are written read-only: a test that rewrites one makes it writable
    // Adding the bit leaves the other permissions alone, and the error code keeps a refused change
    // from throwing.
    if (fs::exists(host(dos_path), ec))
        fs::permissions(host(dos_path), fs::perms::owner_write, fs::perm_options::add, ec);
    std::ofstream f(host(dos_path), std::ios::binary | std::ios::trunc);
    f.write((const char*)data.data(), (std::streamsize)data.size());
}

void EngineTest::write_text(const std::string& dos_path, const std::string& text) {
    write_file(dos_path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty, so use exists() where absent and empty must be told
// apart.
Bytes EngineTest::read_file(const std::string& dos_path) const {
    std::ifstream f(host(dos_path), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool EngineTest::exists(const std::string& dos_path) const {
    return fs::exists(host(dos_path));
}

std::vector<std::string> EngineTest::list_dir(const std::string& dos_dir) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(host(dos_dir), ec))
        out.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the whole list. A
    // missing directory gives an empty list through the error code.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> EngineTest::temp_files() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root, ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind("~KV", 0) == 0 || n.rfind("~kv", 0) == 0) out.push_back(e.path().string());
    }
    return out;
}

// Finds files through this process's descriptors, because an unnamed or already deleted temporary
// cannot be found by walking the directories. A file open on two descriptors is listed twice.
static std::vector<std::pair<std::string, mode_t>> open_temporary_files(const std::string& root) {
    std::vector<std::pair<std::string, mode_t>> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        std::string target = fs::read_symlink(e.path(), lec).string();
        if (lec || target.rfind(root, 0) != 0) continue;
        std::string name = fs::path(target).filename().string();
        // An unnamed file shows as "#inode (deleted)" in its directory.
        bool unnamed = name.size() > 10 && name[0] == '#' && target.find(" (deleted)") != std::string::npos;
        if (!unnamed && name.rfind("~KV", 0) != 0) continue;
        struct stat st;
        // stat through the descriptor's link reaches the open file even when its name is gone. The
        // mask drops the file type and keeps the permission bits.
        if (stat(e.path().c_str(), &st) == 0)
            out.emplace_back(fs::path(target).parent_path().string(), st.st_mode & 07777);
    }
    return out;
}

std::vector<mode_t> EngineTest::open_temporaries() const {
    std::vector<mode_t> out;
    for (auto& [dir, mode] : open_temporary_files(root))
        out.push_back(mode);
    return out;
}

std::vector<std::string> EngineTest::open_temporary_dirs() const {
    std::vector<std::string> out;
    for (auto& [dir, mode] : open_temporary_files(root))
        out.push_back(dir);
    return out;
}

void EngineTest::set_mtime(const std::string& dos_path, long unix_time) {
    struct utimbuf t {
        unix_time, unix_time
    };
    utime(host(dos_path).c_str(), &t);
}

// The pointers borrow from the strings, so the vector passed in must outlive the result and stay
// unchanged.
static std::vector<const char*> c_names(const std::vector<std::string>& names) {
    std::vector<const char*> v;
    for (auto& n : names)
        v.push_back(n.c_str());
    return v;
}

int EngineTest::encrypt(const std::string& archive, const std::vector<std::string>& names, Algorithm alg,
                        bool merge) {
    _chdrive(4);
    _chdir("D:\\SRC");
    // g_job keeps bare pointers into these vectors after the return, hence static storage; the
    // next call replaces the contents.
    static std::vector<std::string> keep;
    static std::vector<const char*> ptrs;
    static std::vector<LONG> sizes;
    keep = names;
    ptrs = c_names(keep);
    sizes.clear();
    LONG total = 0;
    for (auto& n : names) {
        LONG s = file_size(("D:\\SRC\\" + n).c_str());
        // A file whose size cannot be had still gets an entry, counted as 1 byte, so names and
        // sizes stay parallel.
        sizes.push_back(s < 0 ? 1 : s);
        total = (LONG)((DWORD)total + (DWORD)sizes.back()); // the job total wraps as the program's does
    }
    lstrcpyn(g_job.archive_path, archive.c_str(), sizeof g_job.archive_path);
    g_job.names = ptrs.data();
    g_job.sizes = sizes.data();
    g_job.count = (WORD)names.size();
    g_job.total = total;
    g_job.algorithm = alg;
    g_job.merge = merge;
    g_state.stop = false;
    return run_archive_job('A', filled_request());
}

int EngineTest::extract(const std::string& archive, const std::vector<std::string>& names,
                        const std::string& out_dir) {
    static std::vector<std::string> keep;
    static std::vector<const char*> ptrs;
    static std::vector<LONG> sizes;
    keep = names;
    ptrs = c_names(keep);
    sizes.assign(names.size(), 100);
    // Drives are numbered from 1 for A, so "E:\\OUT" gives 'E' - 'A' + 1 = 5. The letter must be
    // upper case.
    _chdrive(out_dir[0] - 'A' + 1);
    _chdir(out_dir.c_str());
    lstrcpyn(g_job.output_dir, out_dir.c_str(), sizeof g_job.output_dir);
    g_job.total = 100 * (LONG)names.size();
    lstrcpyn(g_job.archive_path, archive.c_str(), sizeof g_job.archive_path);
    g_job.names = ptrs.data();
    g_job.sizes = sizes.data();
    g_job.count = (WORD)names.size();
    g_state.stop = false;
    return run_archive_job('X', filled_request());
}

std::vector<std::string> EngineTest::listing(const std::string& archive) {
    g_rec.lines.clear();
    // The archive and the empty name list go into a copy of the request, so g_job keeps the values
    // of the last job.
    JobRequest job = filled_request();
    lstrcpyn(job.archive_path, archive.c_str(), sizeof job.archive_path);
    job.names = nullptr;
    job.count = 0;
    run_archive_job('L', job);
    return g_rec.lines;
}

// The size byte at `at` tells how many bytes after the first two are summed; with size 32 at
// offset 0 these are bytes 2 to 33. Only the low byte is stored, so a sum of 0x1A5 becomes 0xA5.
// Call it after changing a header field.
void fix_header_checksum(Bytes& b, std::size_t at) {
    unsigned sum = 0;
    for (std::size_t i = at + at_header(0); i < at + at_header(0) + b[at + FILE_HDR_SIZE] && i < b.size(); i++)
        sum += b[i];
    b[at + FILE_HDR_CHECKSUM] = (BYTE)sum;
}

std::size_t member_length(const Bytes& b, std::size_t at) {
    return at_header(HDR_FIXED + b[at + at_header(HDR_NAMELEN)]) + get_le(b.data() + at, (int)at_header(HDR_PACKED), 4);
}

// The same seed gives the same bytes, and a shorter result is the beginning of a longer one. Bits
// 16 to 23 are taken because the low bits of such a generator repeat quickly. Seed 0 starts with s
// = 1, and the first byte is 0xC6.
Bytes pattern_bytes(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::uint32_t s = seed * 2654435761u + 1;
    for (auto& x : b) {
        s = s * 1103515245u + 12345u;
        x = (std::uint8_t)(s >> 16);
    }
    return b;
}

void set_passwords(const char* des1, const char* des2, const char* des3) {
    // Clearing first removes the tail of longer earlier passwords. strncpy then copies at most 8,
    // 16 or 24 characters and adds no terminator when a password fills its limit.
    g_keys = KeyBuffers{};
    std::strncpy(g_keys.des1, des1, 8);
    std::strncpy(g_keys.des2, des2, 16);
    std::strncpy(g_keys.des3, des3, 24);
}

std::string hex(const Bytes& b) {
    std::string s;
    char t[3];
    for (auto x : b) {
        std::snprintf(t, sizeof t, "%02x", x);
        s += t;
    }
    return s;
}

Bytes EngineTest::read_file_host(const std::string& host_path) {
    std::ifstream f(host_path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
