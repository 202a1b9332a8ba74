// The resource compiler on small scripts: what it accepts, what it writes, and where it refuses.
#include "kernel/rc/compiler.h"
#include "kernel/rc/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// With KV_SOURCE_DIR unset the root falls back to ".", so the headers are then found only when the
// tests run from the top of the source tree.
kv::rc::Options options() {
    kv::rc::Options o;
    o.module_name = "TEST";
    const char* src = std::getenv("KV_SOURCE_DIR");
    std::string root = src ? src : ".";
    o.include_dirs = {root + "/platform/include"};
    // These are read ahead of each script, which is how the scripts below can use names such as
    // WS_POPUP or VK_F1 without an #include of their own. They also count as dependencies of the
    // result.
    o.pre_includes = {"win/styles.h", "win/keys.h"};
    return o;
}

// Gives each test a folder of its own for headers, images and output. The process id and the test
// name are both part of the folder's name, so tests running side by side in several processes do
// not meet in the same place.
class Rc : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kvrc_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Binary mode keeps line ends and UTF-8 bytes exactly as given. The stream is a temporary that
    // closes at the end of the statement, so the file is complete before anything compiles it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The script itself stays in memory: "t.rc" is only the name that error messages carry, while
    // dir_ is where its includes and images are looked up.
    kv::rc::Result compile(const std::string& text) {
        return kv::rc::compile_text(text, "t.rc", dir_, options());
    }
    std::filesystem::path dir_;
};

TEST_F(Rc, MalformedScriptsReportTheLine) {
    struct {
        const char* script;
        int line;
        const char* what;
    } cases[] = {
        {"STRINGTABLE\n{\n 1, \"a\"\n 2 \"unterminated\n}\n", 4, "unterminated string"},
        {"STRINGTABLE { 1, \"a\"\n 1, \"b\" }\n", 2, "defined twice"},
        {"\n\n1 DIALOG 0, 0, 10\nBEGIN END\n", 4, "',' expected"},
        {"1 DIALOG 0,0,10,10\nBEGIN\n  FOOBAR \"x\", 1, 0, 0, 1, 1\nEND\n", 3, "unknown control"},
        {"1 DIALOG 0,0,10,10\nSTYLE WS_POPUP | NO_SUCH_STYLE\nBEGIN END\n", 2,
         "unknown name 'NO_SUCH_STYLE'"},
        {"1 MENU\nBEGIN\n POPUP \"&File\"\n BEGIN\n  ITEM \"x\", 1\n END\nEND\n", 5, "POPUP or MENUITEM"},
        {"1 MENU\nBEGIN\n MENUITEM \"x\", 1\n", 3, "menu not closed"},
        {"1 ACCELERATORS\nBEGIN\n \"ab\", 5\nEND\n", 3, "one character"},
        {"1 ACCELERATORS\nBEGIN\n \"a\", 5, CONTROL\nEND\n", 3, "need VIRTKEY"},
        {"1 BITMAP \"missing.png\"\n", 1, "cannot open image"},
        {"2 BITMAP \"not.png\"\n", 1, "not a readable PNG"},
        {"#include \"nothere.h\"\n", 1, "cannot find include file"},
        {"#ifdef X\n", 1, "missing #endif"},
        {"\n#endif\n", 2, "#endif without #if"},
        {"STRINGTABLE { 1, \"\\q\" }\n", 1, "unknown escape"},
        {"STRINGTABLE {\n 1, \"\xE2\x82\xAC ok\"\n 2, \"\xE4\xB8\xAD\"\n}\n", 3, "no code page 1252 form"},
        {"STRINGTABLE { 70000, \"x\" }\n", 1, "out of range"},
        {"1 FROB \"x\"\n", 1, "unknown resource type"},
        {"1 DIALOG 0,0,10,10\nBEGIN\n", 2, "dialog not closed"},
        {"STRINGTABLE { 1, \"a\" } @\n", 1, "unexpected character"},
        {"STRINGTABLE { 0x, \"a\" }\n", 1, "malformed hexadecimal"},
        // a comment keeps the lines it spans; one left open must not swallow the rest of the script
        {"/* one\n two */\nSTRINGTABLE { 1, oops }\n", 3, "string expected, found 'oops'"},
        {"STRINGTABLE { 1, \"a\" }\n/* open\nSTRINGTABLE { 2, \"b\" }\n", 2, "unterminated comment"},
        {"STRINGTABLE { 1, \"a\" }\n}\n", 2, "resource statement expected, found '}'"},
        {"STRINGTABLE { 1, \"a\" }\nFROB\n", 2, "resource type expected after the name, found end of file"},
        {"\"#70000\" MENU { }\n", 1, "resource number out of range"},
        {"\"#99999999999\" MENU { }\n", 1, "resource number out of range"},
        {"#if 1\n#else\n#endif\n#else\n", 4, "#else without #if"},
        {"\n#elif 1\n", 2, "#elif without #if"},
        {"#if 1 2\n#endif\n", 1, "junk after #if expression"},
        {"STRINGTABLE { 4 / (2 - 2), \"a\" }\n", 1, "division by zero"},
        {"#define F(x) x\nSTRINGTABLE { F, \"a\" }\n", 2, "function-like macro 'F'"},
    };
    // This file exists but holds no image, so its case gets past opening and fails in decoding,
    // unlike missing.png, which is never written.
    write("not.png", "this is text");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = compile(c.script);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("t.rc:" + std::to_string(c.line) + ": error: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.what), std::string::npos) << r.error;
    }
}

TEST_F(Rc, ErrorsInIncludedFilesNameThatFile) {
    // The unbalanced body of B is no error in the header, because a macro's text is parsed as an
    // expression only when a script uses it.
    write("ids.h", "#pragma once\n#define A 1\n#define B (A +\n");
    auto r = compile("#include \"ids.h\"\nSTRINGTABLE { B, \"x\" }\n");
    ASSERT_FALSE(r.ok);
    // the expression from the header fails where it is used
    EXPECT_NE(r.error.find("t.rc:2"), std::string::npos) << r.error;

    struct {
        const char* header;
        const char* text;
        const char* error; // expected in the message, naming the header and its line
    } cases[] = {
        {"bad.h", "\n\n#frobnicate\n", "bad.h:3: error: unknown directive #frobnicate"},
        {"nested.h", "#define X 1\n#include \"gone.h\"\n",
         "nested.h:2: error: cannot find include file 'gone.h'"},
        {"text.h", "#define X 1\n#define S \"open\n", "text.h:2: error: unterminated string"},
        {"comment.h", "#define X 1\n\n/* never closed\n#define Y 2\n",
         "comment.h:3: error: unterminated comment"},
        {"cond.h", "#ifdef X\n#define Y 2\n", "cond.h:2: error: missing #endif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        write(c.header, c.text);
        r = compile(std::string("STRINGTABLE { 1, \"a\" }\n#include \"") + c.header + "\"\n");
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        // The including script must not appear anywhere in the message, not even as a note on
        // where the include came from.
        EXPECT_EQ(r.error.find("t.rc:"), std::string::npos) << r.error;
    }
}

// Each generated entry is the id, the length in bytes after conversion, and the text as a C++
// literal. The comma after the id may be left out, as entry 122 shows, and spelling mistakes in
// the text pass through unchanged.
TEST_F(Rc, StringsEscapesAndCodePage) {
    auto r = compile("STRINGTABLE\nBEGIN\n"
                     "  16, \"Unkonwn archiv format\"\n"
                     "  122 \"line\\n two\\ttab \\\"q\\\" \\\\ \\101\\x42 \"\"dq\"\"\"\n"
                     "  3, \"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93\"\n"
                     "  4, \"joined \" \"text\"\n"
                     "END\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.cpp.find("{16, 21, \"Unkonwn archiv format\"}"), std::string::npos);
    // The length counts converted bytes, not characters of the script: \n, \t, \101 and the
    // doubled quote are one byte each, which gives 27. The output uses three-digit octal escapes
    // because these end after the third digit, whereas a hexadecimal escape would absorb any hex
    // digits in the text that follows.
    EXPECT_NE(r.cpp.find("{122, 27, \"line\\012 two\\011tab \\042q\\042 \\134 AB \\042dq\\042\"}"),
              std::string::npos)
        << r.cpp;
    // Each accented letter or sign takes two or three bytes in UTF-8 but one in code page 1252:
    // the e acute becomes 0xE9 (\351), the euro sign 0x80 (\200) and the dash 0x96 (\226), so the
    // length is 8.
    EXPECT_NE(r.cpp.find("{3, 8, \"caf\\351 \\200 \\226\"}"), std::string::npos) << r.cpp;
    EXPECT_NE(r.cpp.find("{4, 11, \"joined text\"}"), std::string::npos);
    EXPECT_NE(r.cpp.find("kv_rc_module_TEST"), std::string::npos);
}

TEST_F(Rc, PreprocessorDefinesIncludesAndConditions) {
    // Covers a trailing comment inside a definition, a macro built from another one (100 + 2 =
    // 102) and a definition continued over a backslash, which must still yield 7.
    write("ids.h", "// ids\n#pragma once\n#define BASE 100 /* base */\n#define ID_TWO (BASE + 2)\n"
                   "#define LONG_ONE \\\n   7\n");
    // Both conditionals have a branch that must be skipped, and the final #ifdef proves that
    // #undef took effect: if BASE survived, #error would make the compile fail.
    auto r = compile("#include \"ids.h\"\n#include \"ids.h\"\n"
                     "#if defined(BASE) && BASE > 50\nSTRINGTABLE { ID_TWO, \"two\" }\n#else\n"
                     "STRINGTABLE { 1, \"wrong\" }\n#endif\n"
                     "#ifndef BASE\nSTRINGTABLE { 2, \"wrong\" }\n#elif 1\n"
                     "STRINGTABLE { LONG_ONE, \"seven\" }\n#endif\n"
                     "#undef BASE\n#ifdef BASE\n#error still defined\n#endif\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.cpp.find("{102, 3, \"two\"}"), std::string::npos);
    EXPECT_NE(r.cpp.find("{7, 5, \"seven\"}"), std::string::npos);
    EXPECT_EQ(r.cpp.find("wrong"), std::string::npos);
    ASSERT_GE(r.dependencies.size(), 3u); // the pre-included headers and ids.h
}

// Each control starts from the default style of its kind, then the script's flags are added and
// those after NOT taken away. The expected numbers therefore show defaults the script never
// mentions.
TEST_F(Rc, DialogStylesDefaultsAndNot) {
    auto r =
        compile("5 DIALOG 1, 2, 30, 40\nSTYLE WS_POPUP | NOT WS_VISIBLE\nCAPTION \"C\"\nCLASS \"BorDlg\"\n"
                "FONT 8, \"Helv\"\nBEGIN\n"
                "  LTEXT \"a\", 10, 1, 1, 5, 5, NOT WS_GROUP\n"
                "  CONTROL \"b\", 11, \"BorBtn\", BS_DEFPUSHBUTTON | WS_TABSTOP, 1, 2, 3, 4, WS_EX_TOPMOST\n"
                "  EDITTEXT 12, 1, 1, 5, 5, ES_PASSWORD | NOT WS_BORDER\n"
                "END\nNamed DIALOG 0,0,1,1 BEGIN END\n");
    ASSERT_TRUE(r.ok) << r.error;
    // LTEXT brings WS_CHILD, WS_VISIBLE and WS_GROUP, that is 0x50020000; NOT WS_GROUP clears
    // 0x20000 and leaves 0x50000000.
    EXPECT_NE(r.cpp.find("{\"STATIC\", \"a\", 10, 0x50000000u, 0x0u, 1, 1, 5, 5}"), std::string::npos)
        << r.cpp;
    // CONTROL also gets WS_CHILD and WS_VISIBLE (0x50000000) on top of the written WS_TABSTOP
    // (0x10000) and BS_DEFPUSHBUTTON (1). The optional last value is the extended style, here 0x8.
    EXPECT_NE(r.cpp.find("{\"BorBtn\", \"b\", 11, 0x50010001u, 0x8u, 1, 2, 3, 4}"), std::string::npos);
    // An edit field has WS_TABSTOP and WS_BORDER by default. Only the border is removed, so
    // 0x10000 remains beside ES_PASSWORD (0x20).
    EXPECT_NE(r.cpp.find("{\"EDIT\", \"\", 12, 0x50010020u, 0x0u, 1, 1, 5, 5}"), std::string::npos);
    // WS_POPUP | WS_CAPTION | DS_SETFONT
    EXPECT_NE(r.cpp.find("= {0x80c00040u, 0x0u, 1, 2, 30, 40, \"C\", \"BorDlg\", \"\", \"Helv\", 8, 3,"),
              std::string::npos);
    // A named resource has number 0 and its name in upper case, whatever the case in the script.
    EXPECT_NE(r.cpp.find("{5, 0, \"NAMED\", &"), std::string::npos);
}

// A menu item is written as text, id, flags, number of children and pointer to them; an
// accelerator as flags, key and command.
TEST_F(Rc, MenusAndAccelerators) {
    auto r =
        compile("M MENU\nBEGIN\n POPUP \"&File\"\n BEGIN\n  MENUITEM \"&Open\\tF3\", 7, GRAYED, CHECKED\n"
                "  MENUITEM SEPARATOR\n END\n MENUITEM \"&Help\", 9, HELP\nEND\n"
                "A ACCELERATORS\nBEGIN\n VK_F1, 900, VIRTKEY\n \"x\", 5, VIRTKEY, SHIFT, CONTROL\n"
                " \"^C\", 6\n 65, 7, ASCII, ALT\nEND\n");
    ASSERT_TRUE(r.ok) << r.error;
    // GRAYED (1) and CHECKED (8) combine to 0x9.
    EXPECT_NE(r.cpp.find("{\"&Open\\011F3\", 7, 0x9, 0, nullptr}"), std::string::npos) << r.cpp;
    EXPECT_NE(r.cpp.find("{\"\", 0, 0x800, 0, nullptr}"), std::string::npos);
    // A popup has no command id of its own, so 0 stands there; the 2 counts the item and the
    // separator inside it.
    EXPECT_NE(r.cpp.find("{\"&File\", 0, 0x10, 2, menu_items_"), std::string::npos);
    EXPECT_NE(r.cpp.find("{\"&Help\", 9, 0x4000, 0, nullptr}"), std::string::npos);
    EXPECT_NE(r.cpp.find("{0x1, 112, 900}"), std::string::npos);
    // The flags add up as VIRTKEY 1, SHIFT 4 and CONTROL 8, which is 0xd.
    EXPECT_NE(r.cpp.find("{0xd, 88, 5}"), std::string::npos); // 'x' as a virtual key is 'X'
    // "^C" stands for the control character itself, code 3, so no CONTROL flag is set.
    EXPECT_NE(r.cpp.find("{0x0, 3, 6}"), std::string::npos);
    EXPECT_NE(r.cpp.find("{0x10, 65, 7}"), std::string::npos);
}

TEST_F(Rc, ImagesBecomeRgbaPixels) {
    // Unlike options(), this test has no fallback: it needs KV_SOURCE_DIR to find a real PNG to
    // copy.
    const char* src = std::getenv("KV_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::filesystem::copy_file(std::string(src) + "/resources/bitmaps/face_ok.png", dir_ / "ok.png");
    auto r = compile("OKFACE BITMAP \"ok.png\"\n9 ICON DISCARDABLE \"ok.png\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.cpp.find("= {16, 16, res_0_pixels};"), std::string::npos) << r.cpp.substr(0, 400);
    // The first number is the resource type, 2 for a bitmap and 3 for an icon. The entry then
    // holds either a name with number 0, or a number with a null name.
    EXPECT_NE(r.cpp.find("{2, 0, \"OKFACE\", &res_0}"), std::string::npos);
    EXPECT_NE(r.cpp.find("{3, 9, nullptr, &res_1}"), std::string::npos);
    // Images are listed like headers, so a build that follows the dependencies runs again when
    // only a picture changes.
    EXPECT_EQ(r.dependencies.back(), (dir_ / "ok.png").string());
}

// The desktop's icon sizes come from the ICON resource: whole multiples keep square pixels, a smaller
// size averages what it covers without letting transparent pixels darken the colour.
TEST_F(Rc, IconsExportAtTheSizesOfAnIconTheme) {
    // Two by two pixels: red and green above, blue and a fully transparent one below. The
    // transparent pixel is stored as black, so any weight given to its colour would show in the
    // averages.
    kv::rc::Image icon;
    icon.width = icon.height = 2;
    icon.rgba = {255, 0, 0, 255, /**/ 0, 255, 0, 255, /**/ 0, 0, 255, 255, /**/ 0, 0, 0, 0};
    std::string error;
    ASSERT_TRUE(kv::rc::write_png((dir_ / "i.png").string(), icon, error)) << error;
    write("t.rc", "APP ICON \"i.png\"\n");
    // At size 1 the colour is weighted by opacity: each channel is 255 / 3 = 85, while the alpha
    // is 3 * 255 / 4, rounded to 191. A plain mean over four pixels would give a darker 64. At
    // size 3 the middle column covers equal parts of red and green, hence 128 for each.
    struct {
        int size;
        int x, y;
        std::vector<unsigned char> rgba;
    } cases[] = {
        {4, 0, 0, {255, 0, 0, 255}}, {4, 1, 1, {255, 0, 0, 255}}, {4, 2, 1, {0, 255, 0, 255}},
        {4, 1, 2, {0, 0, 255, 255}}, {4, 3, 3, {0, 0, 0, 0}},
        // one pixel: the mean of three opaque colours, three quarters opaque
        {1, 0, 0, {85, 85, 85, 191}},
        // two source pixels onto three: the middle one takes half of each
        {3, 1, 0, {128, 128, 0, 255}}, {3, 2, 0, {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string out = (dir_ / ("app" + std::to_string(c.size) + ".png")).string();
        // The script names the icon APP and the call asks for "app", so the lookup must ignore
        // case.
        ASSERT_TRUE(kv::rc::export_icon((dir_ / "t.rc").string(), options(), "app", c.size, out, error)) << error;
        kv::rc::Image got;
        ASSERT_TRUE(kv::rc::read_png(out, got, error)) << error;
        ASSERT_EQ(got.width, c.size);
        ASSERT_EQ(got.height, c.size);
        // Four bytes per pixel, row by row: for size 4, the pixel at 3,3 starts at byte (3 * 4 +
        // 3) * 4 = 60, the last one of 64. The size checks before this keep the slice inside the
        // buffer.
        std::vector<unsigned char> px(got.rgba.begin() + (c.y * c.size + c.x) * 4,
                                      got.rgba.begin() + (c.y * c.size + c.x) * 4 + 4);
        EXPECT_EQ(px, c.rgba) << c.x << "," << c.y;
    }
    EXPECT_FALSE(kv::rc::export_icon((dir_ / "t.rc").string(), options(), "NONE", 16,
                                     (dir_ / "n.png").string(), error));
    EXPECT_NE(error.find("no ICON resource named NONE"), std::string::npos) << error;
}

// Script strings become code page 1252; an image's file name must still reach the host as UTF-8.
TEST_F(Rc, ImageFileNamesWithAccentsAndBlanks) {
    const char* src = std::getenv("KV_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    // The literal is split because c and e are hexadecimal digits: written in one piece, \xA0
    // would swallow them.
    std::string name = "f\xC3\xA0"
                       "ce \xE2\x82\xAC.png"; // "face" with a grave a, a blank and the euro sign
    std::filesystem::copy_file(std::string(src) + "/resources/bitmaps/face_ok.png", dir_ / name);
    // The same file is named twice, once in UTF-8 and once by code page 1252 escapes, and both
    // must open it. In the second form the script's \x escape has to stop after two digits, or
    // "ce" would be lost.
    auto r = compile("A BITMAP \"" + name + "\"\nB BITMAP \"f\\xE0ce \\200.png\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.cpp.find("= {16, 16, res_1_pixels};"), std::string::npos);
    EXPECT_EQ(r.dependencies.back(), (dir_ / name).string());
    r = compile("\nC BITMAP \"\\x81.png\"\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("t.rc:2: error: image file name has a byte without a character"),
              std::string::npos)
        << r.error;
}

// The command-line tool as the build runs it.
TEST_F(Rc, ToolExitCodesAndOutput) {
    // Programs land in bin/ beside the tests/ folder of this executable (or where KV_BIN_DIR says).
    const char* bin = std::getenv("KV_BIN_DIR");
    // /proc/self/exe resolves to this program; the first parent is its tests folder, the second
    // the folder that also holds bin.
    std::string bin_dir =
        bin ? bin
            : (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
    const char* src = std::getenv("KV_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string tool = bin_dir + "/kvrc";
    ASSERT_TRUE(std::filesystem::exists(tool));
    // ids.h is written next to good.rc and no -I option names that folder, so the tool has to
    // search beside the script as well.
    write("good.rc", "#include \"ids.h\"\nSTRINGTABLE { ID_A, \"a\" }\n");
    write("ids.h", "#define ID_A 4\n");
    std::string base = tool + " -I " + src + "/platform/include -m GOOD ";
    std::string out = (dir_ / "good.cpp").string(), err = (dir_ / "err.txt").string();
    int rc = std::system(
        (base + "-d " + out + ".d -o " + out + " " + (dir_ / "good.rc").string() + " 2>" + err).c_str());
    // std::system returns a wait status rather than the exit code; zero means a normal exit with
    // code 0.
    EXPECT_EQ(rc, 0);
    std::ifstream gen(out);
    std::string text((std::istreambuf_iterator<char>(gen)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("{4, 1, \"a\"}"), std::string::npos);
    std::ifstream dep(out + ".d");
    std::string deps((std::istreambuf_iterator<char>(dep)), std::istreambuf_iterator<char>());
    EXPECT_NE(deps.find("ids.h"), std::string::npos);

    // Every error is a failed build step: exit code 1, no output, "file:line: error: ..." on stderr.
    struct {
        const char* script;
        const char* error;
    } bad[] = {
        {"STRINGTABLE {\n 1, \"a\"\n 2, oops\n}\n", "bad.rc:3: error: string expected, found 'oops'"},
        {"STRINGTABLE {\n 1, \"a\"\n 2, \"open\n}\n", "bad.rc:3: error: unterminated string"},
        {"STRINGTABLE { 1, \"a\" }\n1 VERSIONINFO { }\n",
         "bad.rc:2: error: unknown resource type 'VERSIONINFO'"},
        {"STRINGTABLE { 1, \"a\" }\n}\n", "bad.rc:2: error: resource statement expected, found '}'"},
        {"\n#include \"nothere.h\"\n", "bad.rc:2: error: cannot find include file 'nothere.h'"},
        {"STRINGTABLE { 1, \"a\" }\n/* open\n", "bad.rc:2: error: unterminated comment"},
    };
    std::string bad_out = (dir_ / "bad.cpp").string();
    for (const auto& c : bad) {
        SCOPED_TRACE(c.script);
        write("bad.rc", c.script);
        // The shell truncates the error file on each run, so the text read below belongs to this
        // case alone.
        rc = std::system((base + "-o " + bad_out + " " + (dir_ / "bad.rc").string() + " 2>" + err).c_str());
        // Tells a tool that exited by itself from one ended by a signal, for which WEXITSTATUS
        // would mean nothing.
        EXPECT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 1);
        // All cases share this path, so a file left by one of them would make the later ones fail
        // too.
        EXPECT_FALSE(std::filesystem::exists(bad_out));
        std::ifstream e(err);
        std::string msg((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
        EXPECT_NE(msg.find(c.error), std::string::npos) << msg;
    }
}

} // namespace
