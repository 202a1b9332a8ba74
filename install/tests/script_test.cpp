// The install script reader: preprocessing rules and lookups.
#include "install/script.h"
#include "platform/testing/drive_map.h"
#include "win/kernel.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The loaded block as a string, closing bytes included.
std::string block(LPSCRIPT s) {
    // The size is passed because the block holds zero bytes between its lines; a string built from
    // the pointer alone would end at the first of them.
    return std::string(s, scriptBlockSize(s));
}

// Ties the script to a scope, so it is freed even when an ASSERT leaves the test early. The load
// may give null, which the tests check before they read the block.
struct Loaded {
    LPSCRIPT s;
    explicit Loaded(const std::string& text)
        : s(scriptLoadBytes(reinterpret_cast<const BYTE*>(text.data()), (DWORD)text.size())) {}
    ~Loaded() { scriptFree(s); }
};

// The count 3 is needed: without it the constructor would stop at the leading zero and give an
// empty string.
const std::string END("\0\0\x1A", 3);

// One rule of the loading step: raw file bytes in, whole block out. The label names the rule in
// failure messages.
struct PreCase {
    const char* what;
    std::string input;
    std::string loaded;
};
// googletest finds this by argument lookup and prints the label instead of dumping the struct with
// its zero bytes.
void PrintTo(const PreCase& c, std::ostream* os) {
    *os << c.what;
}

class Preprocess : public ::testing::TestWithParam<PreCase> {};

TEST_P(Preprocess, GivesTheLoadedForm) {
    Loaded l(GetParam().input);
    ASSERT_NE(l.s, nullptr);
    EXPECT_EQ(block(l.s), GetParam().loaded) << GetParam().what;
}

using namespace std::string_literals;
// The s suffix keeps the zeros inside a literal, which a plain char pointer would cut off. In the
// first case both CR LF pairs are line ends: the one after [A] becomes a single zero, the last one
// disappears, and END follows. A header after other lines gets an extra zero before it, so a
// section's lines end in an empty string. The literal is split before "b" in the last case because
// \x1Ab would be read as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, Preprocess,
    ::testing::Values(
        PreCase{"last LF dropped", "[A]\r\nx=1\r\n", "[A]\0x=1"s + END},
        PreCase{"last line without LF loses its last byte", "[A]\nx=12", "[A]\0x=1"s + END},
        PreCase{"trailing ctrl-Z dropped", "[A]\nx=1\n\x1A", "[A]\0x=1\0"s + END},
        PreCase{"blanks outside quotes vanish", "[My Group]\nDir = C:\\X Y\n",
                "[MyGroup]\0Dir=C:\\XY"s + END},
        PreCase{"blanks inside quotes kept", "[A]\nk=\"a b\tc\"\n", "[A]\0k=\"a b\tc\""s + END},
        PreCase{"comment after a value", "[A]\nk=v ; note\nj=w\n", "[A]\0k=v\0j=w"s + END},
        PreCase{"comment inside quotes", "[A]\nk=\"a;b\"\nj=w\n", "[A]\0k=\"a\0j=w"s + END},
        PreCase{"comment lines vanish", "; head\n[A]\n; one\nk=v\n  ; two\nj=w\n",
                "\0\0[A]\0k=v\0j=w"s + END},
        PreCase{"blank lines vanish", "[A]\n\n  \r\n\tk=v\n\n\nj=w\n", "[A]\0k=v\0j=w"s + END},
        PreCase{"empty string before later headers", "[A]\nk=v\n[B]\nj=w\n", "[A]\0k=v\0\0[B]\0j=w"s + END},
        PreCase{"quote state ends with the line", "[A]\nk=\"a b\nj = w\n", "[A]\0k=\"a b\0j=w"s + END},
        PreCase{"run of blank lines at the end", "[A]\nk=v\n\n\n  \n", "[A]\0k=v\0"s + END},
        PreCase{"comment as last byte after LF", "[A]\nk=v\n;", "[A]\0k=v"s + END},
        PreCase{"header bracket as last byte after LF", "[A]\nk=v\n[", "[A]\0k=v\0\0"s + END},
        PreCase{"empty file", "", END}, PreCase{"one byte", "x", END},
        PreCase{"zero and ctrl-Z kept inside", "[A]\nk=a\x1A"s + "b\n", "[A]\0k=a\x1A"s + "b"s + END}));

// The low 16 bits of 65544 are 8. Those 8 bytes hold no LF, so the last is lost like that of any
// unfinished last line, and 7 remain. Had the full size counted, [A] and k=v would show up in the
// block.
TEST(ScriptLoad, OnlyTheLow16BitsOfTheSizeCount) {
    std::string text = "[A]\nk=v\n";
    std::string big(65536, 'x');
    big += text; // 65536 + 8 bytes: the size counts as 8, so only the first 7 x are read
    Loaded l(big);
    ASSERT_NE(l.s, nullptr);
    EXPECT_EQ(block(l.s), "xxxxxxx"s + END);
}

// Shared by the ScriptTest cases, which rely on its order: [Install] has no lines before [Gruppe],
// DIR stands before Directory, and [My Group] comes last so that its lines end with the block.
// Adding a line to a section changes the counts and line indexes expected below.
const char* SCRIPT = "[Daten]\n"
                     "Dir = C:\\KORVAN ; default\n"
                     "[Platz]\n"
                     "min=1200000\n"
                     "[Install]\n"
                     "[Gruppe]\n"
                     "Korvan,1\n"
                     "[Disketten]\n"
                     "1=\"A:\\\",Disk 1\n"
                     "2=A:\\,\"Disk 2\"\n"
                     "[Fenster]\n"
                     "Titel=\"Korvan Setup\"\n"
                     "[Werte]\n"
                     "DIR=x\n"
                     "Directory=y\n"
                     "Pair=a,b\n"
                     "Quoted=\"q,r\"\n"
                     "Eq=\"a=b\"\n"
                     "[My Group]\n"
                     "Korvan 3,KORVAN30.EXE,KORVAN30.EXE,0\n"
                     "Help,\"KORVAN3U.HLP\"\n";

class ScriptTest : public ::testing::Test {
  protected:
    // The default script is global state, so a script left over from an earlier test would keep
    // this one from becoming the default. The first check catches that before tests that pass a
    // null script or use dotted names give confusing results.
    void SetUp() override {
        ASSERT_EQ(scriptDefault(), nullptr);
        s = scriptLoadBytes(reinterpret_cast<const BYTE*>(SCRIPT), (DWORD)std::strlen(SCRIPT));
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override { scriptFree(s); }
    // Starts as null because googletest runs TearDown even when SetUp stops at its first ASSERT.
    LPSCRIPT s = nullptr;
    char out[SCRIPT_BUF];
};

// The default is set by the first load and a later load leaves it alone. The second script is
// freed here since TearDown knows only s.
TEST_F(ScriptTest, FirstLoadBecomesTheDefault) {
    EXPECT_EQ(scriptDefault(), s);
    LPSCRIPT second = scriptLoadBytes(reinterpret_cast<const BYTE*>("[X]\nk=v\n"), 8);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(scriptDefault(), s);
    scriptFree(second);
}

// A section is found by its whole name in any case, and the result points at its first line.
// Comparing pointers shows that both spellings reach the same place in the block.
TEST_F(ScriptTest, SectionsIgnoreCaseAndEmptyOnesAreMissing) {
    EXPECT_NE(scriptFindSection(s, "Daten"), nullptr);
    EXPECT_EQ(scriptFindSection(s, "daten"), scriptFindSection(s, "DATEN"));
    // A null script stands for the default one, which SetUp made s.
    EXPECT_EQ(scriptFindSection(nullptr, "Daten"), scriptFindSection(s, "Daten"));
    EXPECT_EQ(scriptFindSection(s, "Install"), nullptr); // followed directly by [Gruppe]
    // The start of a name is no match for [Daten].
    EXPECT_EQ(scriptFindSection(s, "Dat"), nullptr);
    EXPECT_EQ(scriptFindSection(s, "Nowhere"), nullptr);
    // Loading took the blank out of the header, but the name asked for is compared with its blank,
    // so callers must ask for MyGroup.
    EXPECT_EQ(scriptFindSection(s, "My Group"), nullptr);
    LPCSTR g = scriptFindSection(s, "MyGroup");
    ASSERT_NE(g, nullptr);
    // Every line in the block ends in a zero, so the pointer reads as a C string holding just the
    // first line of the section.
    EXPECT_STREQ(g, "Korvan3,KORVAN30.EXE,KORVAN30.EXE,0");
}

// A section ends at the empty string before the next header, or at the closing bytes of the block
// for the last one. [Werte] therefore counts DIR, Directory, Pair, Quoted and Eq, and stepping on
// from the single line of [Gruppe] gives null. A missing section counts as 0 lines.
TEST_F(ScriptTest, LinesOfASection) {
    LPCSTR w = scriptFindSection(s, "Werte");
    EXPECT_EQ(scriptCountLines(w), 5);
    EXPECT_EQ(scriptCountLines(scriptFindSection(s, "MyGroup")), 2); // the last section
    EXPECT_EQ(scriptCountLines(nullptr), 0);
    LPCSTR l = scriptFindSection(s, "Gruppe");
    EXPECT_STREQ(l, "Korvan,1");
    EXPECT_EQ(scriptNextLine(l), nullptr);
}

struct ValueCase {
    const char* section;
    const char* key;
    // The expected return value: 1 for a hit, 0 when the section or the key is missing. On a miss
    // the value must come back empty.
    int found;
    const char* value;
};

TEST_F(ScriptTest, Values) {
    // Quotes are taken off when the value holds no separator outside them: "q,r" gives q,r. The
    // first disk line has a comma after its closing quote, so it comes back whole, quotes
    // included, for scriptGetField to split.
    const ValueCase cases[] = {
        {"Daten", "Dir", 1, "C:\\KORVAN"},
        {"daten", "DIR", 1, "C:\\KORVAN"},
        {"Platz", "min", 1, "1200000"},
        {"Werte", "Dir", 1, "x"}, // DIR=x, not Directory=y
        {"Werte", "Directory", 1, "y"},
        {"Werte", "Pair", 1, "a,b"},
        {"Werte", "Quoted", 1, "q,r"}, // comma inside quotes: trimmed
        {"Werte", "Eq", 1, "a=b"},
        {"Fenster", "Titel", 1, "Korvan Setup"},
        {"Disketten", "1", 1, "\"A:\\\",Disk1"}, // a separator outside quotes: unchanged
        {"Werte", "Missing", 0, ""},
        {"Nowhere", "Dir", 0, ""},
        {"Install", "x", 0, ""},
    };
    for (const auto& c : cases) {
        // Old text in the buffer shows that a miss really empties it.
        std::strcpy(out, "junk");
        EXPECT_EQ(scriptLookup(s, c.section, c.key, out, sizeof out), c.found) << c.section << "." << c.key;
        EXPECT_STREQ(out, c.value) << c.section << "." << c.key;
    }
}

// These calls take no script and so read the default one, s. The dot parts section from key; a
// name without a dot fails and empties the output just as an unknown key does.
TEST_F(ScriptTest, DottedLookups) {
    EXPECT_EQ(scriptLookupDotted("Fenster.Titel", out, sizeof out), 1);
    EXPECT_STREQ(out, "Korvan Setup");
    EXPECT_EQ(scriptLookupDotted("Daten.Dir", out, sizeof out), 1);
    EXPECT_STREQ(out, "C:\\KORVAN");
    std::strcpy(out, "junk");
    EXPECT_EQ(scriptLookupDotted("FensterTitel", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(scriptLookupDotted("Fenster.Nothing", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // The text stays as it was; the output may be the text itself.
    char text[SCRIPT_BUF] = "Platz.min";
    // The separate buffer is tried first, because the second call overwrites the name "Platz.min"
    // with its value.
    char other[SCRIPT_BUF];
    EXPECT_EQ(scriptLookupDotted(text, other, sizeof other), 1);
    EXPECT_STREQ(text, "Platz.min");
    EXPECT_EQ(scriptLookupDotted(text, text, sizeof text), 1);
    EXPECT_STREQ(text, "1200000");
}

// Field 0 is the key before the equals sign; fields from 1 on are the parts between commas,
// without their quotes. Lines are counted from 0.
struct FieldCase {
    const char* section;
    int line; // index in the section
    int n;
    int found;
    const char* field;
};

TEST_F(ScriptTest, Fields) {
    const FieldCase cases[] = {
        {"Disketten", 0, 0, 1, "1"},
        {"Disketten", 0, 1, 1, "A:\\"},
        {"Disketten", 0, 2, 1, "Disk1"}, // the blank stood outside quotes
        {"Disketten", 0, 3, 0, ""},
        {"Disketten", 1, 1, 1, "A:\\"},
        {"Disketten", 1, 2, 1, "Disk 2"}, // quoted: the blank stays
        {"MyGroup", 0, 1, 1, "Korvan3"},  // no key: field 1 is the first part
        {"MyGroup", 0, 2, 1, "KORVAN30.EXE"},
        {"MyGroup", 0, 4, 1, "0"},
        {"MyGroup", 0, 5, 0, ""},
        {"MyGroup", 1, 2, 1, "KORVAN3U.HLP"},
        {"Werte", 3, 1, 1, "q,r"}, // Quoted="q,r"
        {"Werte", 4, 1, 1, "a=b"}, // Eq="a=b"
    };
    for (const auto& c : cases) {
        LPCSTR l = scriptFindSection(s, c.section);
        for (int i = 0; i < c.line; i++)
            l = scriptNextLine(l);
        // Guards the table itself: a null line would mean that the row names a missing section or
        // a line past its end.
        ASSERT_NE(l, nullptr);
        std::strcpy(out, "junk");
        EXPECT_EQ(scriptGetField(l, c.n, out, sizeof out), c.found)
            << c.section << " " << c.line << " " << c.n;
        EXPECT_STREQ(out, c.field) << c.section << " " << c.line << " " << c.n;
    }
}

// This miss differs from a field past the end of the line: the buffer keeps its old text, so a
// caller must look at the return value.
TEST_F(ScriptTest, FieldZeroOfALineWithoutKeyLeavesTheOutput) {
    LPCSTR l = scriptFindSection(s, "MyGroup");
    std::strcpy(out, "kept");
    EXPECT_EQ(scriptGetField(l, 0, out, sizeof out), 0);
    EXPECT_STREQ(out, "kept");
}

// An equals sign inside quotes does not end a key. Taken as one, it would split "a=b" and shift
// the fields; here field 1 is the whole quoted part and field 2 is c.
TEST_F(ScriptTest, QuotedEqualsIsNoKey) {
    LPSCRIPT t = scriptLoadBytes(reinterpret_cast<const BYTE*>("[A]\n\"a=b\",c\n"), 12);
    LPCSTR l = scriptFindSection(t, "A");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(scriptGetField(l, 1, out, sizeof out), 1);
    EXPECT_STREQ(out, "a=b");
    EXPECT_EQ(scriptGetField(l, 2, out, sizeof out), 1);
    EXPECT_STREQ(out, "c");
    scriptFree(t);
}

// Values and fields longer than the buffer are cut; nothing is written beyond it.
TEST(ScriptLimits, LongValuesAreCutToTheBuffer) {
    // 300 characters must stay above SCRIPT_BUF, or nothing would be cut.
    std::string longv(300, 'v');
    std::string text = "[A]\nk=" + longv + "\nf=" + longv + "," + longv + "\n";
    Loaded l(text);
    ASSERT_NE(l.s, nullptr);
    // The fence follows the buffer directly, as char arrays need no padding between them, so a
    // write past the end changes its F bytes.
    struct {
        char buf[SCRIPT_BUF];
        char fence[16];
    } o;
    std::memset(o.fence, 'F', sizeof o.fence);
    EXPECT_EQ(scriptLookup(l.s, "A", "k", o.buf, sizeof o.buf), 1);
    EXPECT_EQ(std::string(o.buf), std::string(SCRIPT_BUF - 1, 'v'));
    // The comma in f stands outside quotes, so this takes the path that copies the value as it is,
    // which has to respect the size too.
    EXPECT_EQ(scriptLookup(l.s, "A", "f", o.buf, sizeof o.buf), 1); // unchanged copy, cut
    EXPECT_EQ(std::strlen(o.buf), (size_t)SCRIPT_BUF - 1);
    LPCSTR f = scriptNextLine(scriptFindSection(l.s, "A"));
    EXPECT_EQ(scriptGetField(f, 2, o.buf, sizeof o.buf), 1);
    EXPECT_EQ(std::string(o.buf), std::string(SCRIPT_BUF - 1, 'v'));
    // Four bytes leave room for three characters and the closing zero: the key f fits, and field 1
    // is cut to vvv.
    char tiny[4];
    EXPECT_EQ(scriptGetField(f, 0, tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, "f");
    EXPECT_EQ(scriptGetField(f, 1, tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, "vvv");
    // Checked after the last call that writes to the buffer, so it covers them all. The fence has
    // no closing zero, hence the explicit length.
    EXPECT_EQ(std::string(o.fence, sizeof o.fence), std::string(sizeof o.fence, 'F'));
}

// A load that gets no memory returns null and must not leave a default script behind.
TEST(ScriptLimits, NoMemoryMeansNoScript) {
    kv_global_fail_next(1);
    LPSCRIPT s = scriptLoadBytes(reinterpret_cast<const BYTE*>("[A]\nk=v\n"), 8);
    // Switched back before the checks, so that the forced failure does not reach later tests.
    kv_global_fail_next(-1);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(scriptDefault(), nullptr);
}

// Loading from a file: fixtures under a temporary drive C:.
class ScriptFile : public ::testing::Test {
  protected:
    void SetUp() override {
        drives = std::make_unique<DriveMap>("C");
        root = drives->root();
        std::filesystem::create_directories(root / "c" / "inst" / "SYSTEM");
        // No such directory is created, so a search along the path finds nothing unless a test
        // sets its own. The platform is reset after the variable changes, and the empty install
        // directory leaves that fallback out as well.
        setenv("KV_DOS_PATH", "C:\\NOWHERE", 1);
        kv_reset_platform();
        g_installDir[0] = 0;
    }
    void TearDown() override {
        // This is a global and would otherwise send the next test's loads to a directory that is
        // gone.
        g_installDir[0] = 0;
        drives.reset();
    }
    void write(const std::filesystem::path& p, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the test loads it. Binary mode keeps CR LF as given.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::unique_ptr<DriveMap> drives;
    std::filesystem::path root;
};

// The long comment line lies between two sections, and one value is read from each side of it, so
// text lost where one read ends and the next begins would show. The dotted lookup also proves that
// a script loaded from a file becomes the default. The host name is lower case while the script is
// asked for in upper case.
TEST_F(ScriptFile, LoadsTheGivenFile) {
    std::string text = "[Daten]\r\nDir=C:\\KORVAN\r\n";
    text += std::string(3000, ';') + "\r\n[Platz]\r\nmin=5\r\n"; // longer than one read buffer
    write(root / "c" / "korvan30.inf", text);
    LPSCRIPT s = scriptLoad("C:\\KORVAN30.INF");
    ASSERT_NE(s, nullptr);
    char out[SCRIPT_BUF];
    EXPECT_EQ(scriptLookup(s, "Platz", "min", out, sizeof out), 1);
    EXPECT_STREQ(out, "5");
    EXPECT_EQ(scriptLookupDotted("Daten.Dir", out, sizeof out), 1);
    EXPECT_STREQ(out, "C:\\KORVAN");
    scriptFree(s);
}

// The SYSTEM directory below the install directory comes before the install directory itself:
// a.inf exists in both and gives "system", b.inf is found in the second, and c.inf in neither, so
// its load returns null.
TEST_F(ScriptFile, FallsBackToTheInstallDirectory) {
    write(root / "c" / "inst" / "SYSTEM" / "a.inf", "[S]\nk=system\n");
    write(root / "c" / "inst" / "a.inf", "[S]\nk=inst\n");
    write(root / "c" / "inst" / "b.inf", "[S]\nk=inst\n");
    std::strcpy(g_installDir, "C:\\INST");
    char out[SCRIPT_BUF];
    LPSCRIPT a = scriptLoad("a.inf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(scriptLookup(a, "S", "k", out, sizeof out), 1);
    EXPECT_STREQ(out, "system");
    LPSCRIPT b = scriptLoad("b.inf");
    ASSERT_NE(b, nullptr);
    // The script is passed explicitly, since a was loaded first and is still the default.
    EXPECT_EQ(scriptLookup(b, "S", "k", out, sizeof out), 1);
    EXPECT_STREQ(out, "inst");
    EXPECT_EQ(scriptLoad("c.inf"), nullptr);
    scriptFree(b);
    scriptFree(a);
}

TEST_F(ScriptFile, SearchesAlongPath) {
    std::filesystem::create_directories(root / "c" / "bin");
    write(root / "c" / "bin" / "p.inf", "[S]\nk=path\n");
    // The first entry does not exist, so the search has to go on to the second. The reset below is
    // needed for the new value to count, as in SetUp.
    setenv("KV_DOS_PATH", "C:\\NOWHERE;C:\\BIN", 1);
    kv_reset_platform();
    LPSCRIPT s = scriptLoad("p.inf");
    ASSERT_NE(s, nullptr);
    char out[SCRIPT_BUF];
    EXPECT_EQ(scriptLookup(s, "S", "k", out, sizeof out), 1);
    EXPECT_STREQ(out, "path");
    scriptFree(s);
}

} // namespace
