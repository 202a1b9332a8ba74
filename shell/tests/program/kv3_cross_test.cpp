// korvan30 and kv3 on the same archives: a tree encrypted by one is tested, listed and decrypted by the
// other, with each algorithm; every file comes back byte for byte under its stored name.
#include "program_fixture.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "win/dos.h"
#include "win/user.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sys/wait.h>

using kv::scripted::Script;
namespace fs = std::filesystem;

namespace {

const char TITLE[] = "Korvan for Windows";
const char SELECT[] = "Select Files";
const char PASSWORD[] = "cross check pw";
const int RADIO[4] = {ID_ALG_SROTOR, ID_ALG_DES1, ID_ALG_DES2, ID_ALG_DES3};
const char* const KV3_METHOD[4] = {"srotor", "des", "des2", "des3"};

std::string bytes_of(unsigned seed, size_t n) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = (char)(gen() & 0xFF);
    return s;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs kv3 in a host directory; returns its exit status and what it wrote to standard output.
int kv3(const std::string& dir, const std::string& args, std::string* out = nullptr) {
    const char* bin = std::getenv("KV_BIN_DIR");
    std::string cmd = "cd " + quoted(dir) + " && " + quoted(std::string(bin) + "/kv3") + " -q " + args +
                      " </dev/null 2>>" + quoted(dir + "/kv3.err");
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string algorithm_name(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"SRotor", "DesI", "DesII", "DesIII"};
    return names[info.param];
}

} // namespace

class Kv3Cross : public ProgramTest, public ::testing::WithParamInterface<int> {
  protected:
    // Relative names below C:\WORK\tree and their contents.
    std::map<std::string, std::string> files = {
        {"big.bin", bytes_of(1, 70001)},   {"seven.bin", bytes_of(2, 7)},
        {"eight.bin", bytes_of(3, 8)},     {"with blank/a b.txt", "a name with a blank"},
        {"acc\xc3\xa9/\xc3\xa9t\xc3\xa9.txt", "accents"}, {"sub/deeper/d.txt", bytes_of(4, 513)},
    };
    void make_tree() {
        for (auto& [name, content] : files)
            write_file(c("WORK/tree/" + name), content);
        fs::create_hard_link(c("WORK/tree/big.bin"), c("WORK/tree/hard.bin"));
        files["hard.bin"] = files["big.bin"];
        fs::create_symlink("seven.bin", c("WORK/tree/link.bin"));
        files["link.bin"] = files["seven.bin"];
        write_file(c("WORK/tree/sub/\xe6\x97\xa5.txt"), "no code page 437 form");
        fs::create_directories(c("RESTORE"));
        write_file(c("pw"), std::string(PASSWORD) + "\n");
    }
    void expect_restored(const std::string& dir) {
        for (auto& [name, content] : files) {
            ASSERT_TRUE(exists(dir + "/tree/" + name)) << name;
            EXPECT_TRUE(read_file(dir + "/tree/" + name) == content) << name;
            EXPECT_FALSE(fs::is_symlink(dir + "/tree/" + name)) << name;
        }
    }
};

// korvan30 makes the archive (Select Files, the tree recursively); kv3 tests, lists and decrypts it.
TEST_P(Kv3Cross, Korvan30ArchiveReadByKv3) {
    const int alg = GetParam();
    make_tree();
    _chdir("C:\\WORK");
    Script s;
    s.when(TITLE).click(CM_SELECT_FILES);
    // The directory list of C:\WORK: the drives C, D and E, the parent, then TREE.
    s.when(SELECT).click_line(ID_DIR_LIST, 4);
    std::string left_out;
    s.when(SELECT).click(ID_RECURSIVE).click(ID_UPDATE);
    s.when("Information").call([&](HWND) { left_out = g_message; }).answer(IDOK);
    s.when(SELECT).click(IDOK);
    s.when(TITLE).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("EnCrypt Files").click(ID_MOVE_ALL).click(IDOK);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Encryption Password")
        .click(RADIO[alg])
        .type(ID_PASSWORD, PASSWORD)
        .type(ID_CONFIRMATION, PASSWORD)
        .click(IDOK);
    std::string end_text;
    s.when("Status Information").wait().call([&](HWND dlg) {
        char buf[64] = "";
        GetDlgItemText(dlg, ID_STATUS_TEXT, buf, sizeof buf);
        end_text = buf;
    });
    s.when("Status Information").answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_NE(left_out.find("no DOS (code page 437) form"), std::string::npos) << left_out;
    EXPECT_EQ(end_text, "Successful");
    ASSERT_TRUE(exists(d("OUT.KV3")));
    std::string listing;
    EXPECT_EQ(kv3(c(), "t " + quoted(d("OUT.KV3"))), 0) << read_file(c("kv3.err"));
    EXPECT_EQ(kv3(c(), "l " + quoted(d("OUT.KV3")), &listing), 0);
    for (auto& [name, content] : files) {
        std::string stored = "\t" + std::string("tree\\") + name;
        for (char& ch : stored)
            if (ch == '/') ch = '\\';
        // Stored in OEM: the accents show as their code page 437 bytes, converted back by l.
        EXPECT_NE(listing.find(stored + "\n"), std::string::npos) << stored << " in\n" << listing;
    }
    EXPECT_EQ(kv3(c(), "x " + quoted(d("OUT.KV3")) + " -o RESTORE --password-file pw"), 0)
        << read_file(c("kv3.err"));
    expect_restored(c("RESTORE"));
}

// kv3 makes the archive of the tree; korvan30 lists and decrypts it through the DeCrypt Files dialog.
TEST_P(Kv3Cross, Kv3ArchiveReadByKorvan30) {
    const int alg = GetParam();
    make_tree();
    // Status 1: the name without a DOS form is named and left out; the rest is stored.
    ASSERT_EQ(kv3(c("WORK"), std::string("a ") + quoted(d("OUT.KV3")) + " -r -m " + KV3_METHOD[alg] +
                                 " --password-file ../pw tree"),
              1)
        << read_file(c("WORK/kv3.err"));
    EXPECT_NE(read_file(c("WORK/kv3.err")).find("no DOS (code page 437) form"), std::string::npos);
    int listed = 0;
    std::string end_text;
    Script s;
    s.when(TITLE).double_click_text(ID_DIR_LIST, "[-d-]").click_line(ID_FILE_LIST, 0);
    s.when(TITLE).click(CM_DECRYPT);
    s.when("DeCrypt Files")
        .call([&](HWND dlg) { listed = (int)SendDlgItemMessage(dlg, ID_UPPER_LIST, LB_GETCOUNT, 0, 0); })
        .click(ID_MOVE_ALL)
        .answer(IDOK);
    s.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[-c-]")
        .double_click_text(ID_DIR_LIST, "[RESTORE]")
        .answer(IDOK);
    s.when("Password for Decryption").type(ID_PASSWORD, PASSWORD).click(IDOK);
    s.when("Status Information").wait().call([&](HWND dlg) {
        char buf[64] = "";
        GetDlgItemText(dlg, ID_STATUS_TEXT, buf, sizeof buf);
        end_text = buf;
    });
    s.when("Status Information").answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(listed, (int)files.size());
    EXPECT_EQ(end_text, "Successful");
    expect_restored(c("RESTORE"));
}

INSTANTIATE_TEST_SUITE_P(Algorithms, Kv3Cross, ::testing::Values(0, 1, 2, 3), algorithm_name);
