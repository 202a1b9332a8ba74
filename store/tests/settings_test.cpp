// The settings store: loading, the WIN.INI association, the order of the writes, the extension rule.
#include "store/settings.h"
#include "store_fixture.h"
#include "engine/program_records.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>

namespace {

using store_fixture::Config;

// Each test starts from a fresh settings record and its own configuration directory, puts INI text
// there, calls the load or save functions and then checks either g_settings or the lines of the
// files. The record is a global that load_settings also uses as the defaults of its reads, so a
// value left from an earlier load would change the next result. The parameterised DefaultAlgorithm
// suite derives from this fixture and gets the same set-up for each value, while the extension
// rule is tested without it.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override { g_settings = SettingsRecord{}; }
    void TearDown() override { g_settings = SettingsRecord{}; }
    Config config;
};

TEST_F(Settings, EmptyFileGivesTheDefaults) {
    config.write("KORVAN30.INI", "");
    // Values the record held before do not survive a key-less file only as defaults of the read: the
    // record's own values are those defaults.
    load_settings();
    const SettingsRecord& s = g_settings;
    EXPECT_EQ(s.PBW, 1);
    EXPECT_EQ(s.PBO, 1);
    EXPECT_EQ(s.FWE, 1);
    EXPECT_EQ(s.RED, 1);
    EXPECT_EQ(s.CDR, 1);
    EXPECT_EQ(s.HVE, 1);
    EXPECT_EQ(s.IMR, 1);
    EXPECT_EQ(s.DNW, 0);
    EXPECT_EQ(s.UND, 0);
    EXPECT_EQ(s.NDW, 0);
    EXPECT_EQ(s.NDC, 0);
    EXPECT_EQ(s.DEA, 3);
    EXPECT_STREQ(s.EXT, "KV3");
}

struct LoadCase {
    const char* what;
    const char* file;
    // A pointer to member lets one table check different fields. Rows about the extension name DEA
    // with 3, so they also show that DEA keeps its default.
    std::int16_t SettingsRecord::*field;
    int value;
    const char* ext;
};

TEST_F(Settings, ValuesFromTheFile) {
    // A key that is present but unusable differs from a missing one: IMR=yes gives 0 although the
    // default is 1, and EXT= gives an empty string, not KV3. The lower-case row shows that section
    // and key match in either case.
    const LoadCase cases[] = {
        {"DEA out of range is kept", "[KORVAN30]\nDEA=7\n", &SettingsRecord::DEA, 7, "KV3"},
        {"long extension cut", "[KORVAN30]\nEXT=ABCD\n", &SettingsRecord::DEA, 3, "ABC"},
        {"invalid extension used as it is", "[KORVAN30]\nEXT=.KV\n", &SettingsRecord::DEA, 3, ".KV"},
        {"flag off", "[korvan30]\npbw=0\n", &SettingsRecord::PBW, 0, "KV3"},
        {"flag on", "[KORVAN30]\nNDC=1\n", &SettingsRecord::NDC, 1, "KV3"},
        {"not a number", "[KORVAN30]\nIMR=yes\n", &SettingsRecord::IMR, 0, "KV3"},
        {"other section", "[OTHER]\nUND=1\n", &SettingsRecord::UND, 0, "KV3"},
        {"empty extension", "[KORVAN30]\nEXT=\n", &SettingsRecord::DEA, 3, ""},
    };
    for (const auto& c : cases) {
        // Without this reset the DEA=7 of the first row would become the default for the second,
        // which expects 3.
        g_settings = SettingsRecord{};
        config.write("KORVAN30.INI", c.file);
        load_settings();
        EXPECT_EQ(g_settings.*c.field, c.value) << c.what;
        EXPECT_STREQ(g_settings.EXT, c.ext) << c.what;
    }
}

TEST_F(Settings, AssociationIsWrittenOnce) {
    load_settings();
    auto win = config.lines("WIN.INI");
    // This must be an ASSERT: lines() returns nothing when WIN.INI does not exist, and the next
    // checks index into the result.
    ASSERT_EQ(win.size(), 2u);
    EXPECT_EQ(strcasecmp(win[0].c_str(), "[EXTENSIONS]"), 0) << win[0];
    EXPECT_EQ(win[1], "KV3=C:\\KORVAN\\KORVAN30.EXE ^.KV3");
}

// load_settings_record fills the record as load_settings does but does not add the association.
TEST_F(Settings, RecordAloneLeavesWinIniAlone) {
    config.write("KORVAN30.INI", "[KORVAN30]\nDEA=1\n");
    load_settings_record();
    EXPECT_EQ(g_settings.DEA, 1);
    EXPECT_FALSE(std::filesystem::exists(config.windows() / "WIN.INI"));
}

TEST_F(Settings, AssociationNamesTheWholeProgramOrNothing) {
    namespace fs = std::filesystem;
    // windows() is config/windows below the root, so two parents up is the root, and its directory
    // c holds the files of drive C:.
    const fs::path drive_c = config.windows().parent_path().parent_path() / "c";
    const std::string deep = "PROGRAMS\\" + std::string(40, 'K') + "\\" + std::string(40, 'V');
    // The first path has 106 characters: 12 for C:\PROGRAMS\, 40 + 1 + 40 for the two directories
    // and 13 for \KORVAN30.EXE. The second program lies in the root, outside the directory of
    // drive C:, so it has no drive path to write.
    const struct {
        const char* what;
        fs::path program; // host path of the program file
        std::vector<std::string> win_ini;
    } cases[] = {
        {"longer than 80 characters: not cut",
         drive_c / "PROGRAMS" / std::string(40, 'K') / std::string(40, 'V') / "KORVAN30.EXE",
         {"KV3=C:\\" + deep + "\\KORVAN30.EXE ^.KV3"}},
        {"on no drive: no entry", config.windows().parent_path().parent_path() / "KORVAN30.EXE", {}},
    };
    for (const auto& c : cases) {
        fs::create_directories(c.program.parent_path());
        std::ofstream(c.program) << "program";
        setenv("KV_PROGRAM", c.program.c_str(), 1);
        kv_reset_platform();
        // An association that already exists is kept, so the entry from the previous row would
        // otherwise still be there.
        fs::remove(config.windows() / "WIN.INI");
        load_settings();
        auto win = config.lines("WIN.INI");
        if (!win.empty()) win.erase(win.begin()); // the section header
        EXPECT_EQ(win, c.win_ini) << c.what;
    }
}

TEST_F(Settings, ExistingAssociationIsKept) {
    config.write("WIN.INI", "[Extensions]\nkv3=C:\\OTHER\\VIEWER.EXE ^.kv3\ntxt=notepad.exe ^.txt\n");
    config.write("KORVAN30.INI", "[KORVAN30]\nEXT=TXT\n");
    load_settings();
    auto win = config.lines("WIN.INI");
    // Three lines mean that no second KV3 entry was added, although the existing key is in lower
    // case.
    ASSERT_EQ(win.size(), 3u);
    EXPECT_EQ(win[1], "kv3=C:\\OTHER\\VIEWER.EXE ^.kv3");
    EXPECT_EQ(win[2], "txt=notepad.exe ^.txt"); // a changed archive extension is never associated
}

TEST_F(Settings, SaveWritesInItsOrder) {
    g_settings.PBW = 0;
    g_settings.UND = 5; // any non-zero value is written as 1
    g_settings.DEA = 2;
    EXPECT_TRUE(save_settings("TXT"));
    auto ini = config.lines("KORVAN30.INI");
    const std::vector<std::string> expected = {"[KORVAN30]", "DEA=2", "PBW=0", "PBO=1",  "FWE=1",
                                               "RED=1",      "CDR=1", "DNW=0", "UND=1",  "HVE=1",
                                               "NDW=0",      "NDC=0", "IMR=1", "EXT=TXT"};
    // Comparing whole vectors checks the order too, and that no other key is written. Fields not
    // set above appear with the record's defaults.
    EXPECT_EQ(ini, expected);
    // After a restart the extension is TXT again.
    g_settings = SettingsRecord{};
    load_settings();
    EXPECT_STREQ(g_settings.EXT, "TXT");
    EXPECT_EQ(g_settings.DEA, 2);
    EXPECT_EQ(g_settings.UND, 1);
    EXPECT_EQ(g_settings.PBW, 0);
}

TEST_F(Settings, InvalidExtensionWritesEverythingElse) {
    config.write("KORVAN30.INI", "[KORVAN30]\nEXT=KV3\n");
    g_settings.NDW = 1;
    // The extension fails on its own: the call returns false and the file keeps EXT=KV3, while the
    // other keys are still written. Record and file then disagree about the extension.
    EXPECT_FALSE(save_settings(".KVX"));
    EXPECT_STREQ(g_settings.EXT, ".KV"); // the first 3 characters stay in the record
    auto ini = config.lines("KORVAN30.INI");
    EXPECT_NE(std::find(ini.begin(), ini.end(), "EXT=KV3"), ini.end());
    EXPECT_NE(std::find(ini.begin(), ini.end(), "NDW=1"), ini.end());
    EXPECT_NE(std::find(ini.begin(), ini.end(), "IMR=1"), ini.end());
    // Without an argument the record's own extension is checked.
    std::strcpy(g_settings.EXT, "ZIP");
    EXPECT_TRUE(save_settings(nullptr));
    ini = config.lines("KORVAN30.INI");
    EXPECT_NE(std::find(ini.begin(), ini.end(), "EXT=ZIP"), ini.end());
}

TEST_F(Settings, WindowPosition) {
    save_window_position(-5, 120);
    auto ini = config.lines("KORVAN30.INI");
    // Only the two position keys are in the file, so saving the position writes none of the
    // settings.
    EXPECT_EQ(ini, (std::vector<std::string>{"[KORVAN30]", "L=-5", "T=120"}));
}

TEST(Extension, Validity) {
    // Valid means at most three characters, each an ASCII letter or digit, and the empty string
    // passes. The last literal is split because B is a hex digit and would otherwise be read as
    // part of the \xC4 escape.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"KV3", true},
                 {"kv3", true},
                 {"TXT", true},
                 {"A", true},
                 {"", true},
                 {"09z", true},
                 {".KV", false},
                 {"K V", false},
                 {"ABCD", false},
                 {"K-3", false},
                 {"\xC4"
                  "B",
                  false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_extension(c.text) != FALSE, c.valid) << c.text;
}

} // namespace

namespace {

struct DeaCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* text;
    Algorithm algorithm;
};
class DefaultAlgorithm : public Settings, public ::testing::WithParamInterface<DeaCase> {};

// Numbers outside 0 to 3 fall back to DES III, as 7 does. The text abc does not: it reads as 0,
// which selects ALG_SROTOR.
TEST_P(DefaultAlgorithm, DeaNamesTheAlgorithmAndAnyOtherValueIsDesIII) {
    config.write("KORVAN30.INI", std::string("[KORVAN30]\nDEA=") + GetParam().text + "\n");
    load_settings_record();
    EXPECT_EQ(default_algorithm(), GetParam().algorithm);
}
INSTANTIATE_TEST_SUITE_P(Values, DefaultAlgorithm,
                         ::testing::Values(DeaCase{"SRotor", "0", ALG_SROTOR}, DeaCase{"DesI", "1", ALG_DES1},
                                           DeaCase{"DesII", "2", ALG_DES2}, DeaCase{"DesIII", "3", ALG_DES3},
                                           DeaCase{"Seven", "7", ALG_DES3}, DeaCase{"Text", "abc", ALG_SROTOR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, ReloadingTheExtensionReadsOnlyExt) {
    config.write("KORVAN30.INI", "[KORVAN30]\nEXT=DAT\nPBW=0\n");
    load_settings_record();
    lstrcpyn(g_settings.EXT, ".X", sizeof g_settings.EXT);
    // The file says PBW=0, so a 1 that survives reload_extension shows the flag was not read
    // again.
    g_settings.PBW = 1;
    config.write("KORVAN30.INI", "[KORVAN30]\nEXT=ABCD\nPBW=0\n");
    reload_extension();
    EXPECT_STREQ(g_settings.EXT, "ABC");
    EXPECT_EQ(g_settings.PBW, 1);
}

TEST_F(Settings, WindowPositionReadsBackNegativeAndDefaultsWhenMissing) {
    config.write("KORVAN30.INI", "");
    EXPECT_EQ(read_window_position("L", 0), 0);
    save_window_position(-12, 340);
    EXPECT_EQ(read_window_position("L", 0), -12);
    EXPECT_EQ(read_window_position("T", 0), 340);
    config.write("KORVAN30.INI", "[KORVAN30]\nL=left\n");
    // Text gives the caller's default here, not 0 as for the flags in the record; a default of 7
    // tells the two apart.
    EXPECT_EQ(read_window_position("L", 7), 7);
}

} // namespace
