// The file named on the command line: host paths become DOS paths of the drive map, also when the file
// or its directory is missing, so that the program can say which directory it cannot enter.
#include "program_fixture.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "shell/command_line.h"
#include <filesystem>

using kv::scripted::Script;

TEST_F(ProgramTest, CommandLineHostPathsBecomeDosPaths) {
    write_file(c("DATA/A.TXT"), "a");
    struct Case {
        std::string arg;
        bool ok;
        std::string dos;
    };
    const Case cases[] = {
        {c("DATA/A.TXT"), true, "C:\\DATA\\A.TXT"},
        {c("nodir/x.kv3"), true, "C:\\nodir\\x.kv3"},
        {c("DATA/../nodir/sub/x.kv3"), true, "C:\\nodir\\sub\\x.kv3"},
        {c("DATA/missing.kv3"), true, "C:\\DATA\\missing.kv3"},
        {"D:\\X\\Y.KV3", true, "D:\\X\\Y.KV3"}, // a DOS path already
        {"C:/X/Y.KV3", true, "C:/X/Y.KV3"},     // so is this
        {"BARE.KV3", true, "BARE.KV3"},         // a bare name stays for the current directory
        {root + "/elsewhere/x.kv3", false, ""}, // beside the drives, on none of them
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arg);
        std::string out;
        EXPECT_EQ(command_line_file(k.arg.c_str(), out), k.ok);
        if (k.ok) {
            EXPECT_EQ(out, k.dos);
        }
    }
}

// A host path into a directory that does not exist shows message 119, as its DOS form does, and leaves
// the input field as it was.
TEST_F(ProgramTest, CommandLineHostPathToAMissingDirectoryShowsMessage119) {
    std::string line;
    ASSERT_TRUE(command_line_file(c("nodir/x.kv3").c_str(), line));
    std::string message, input;
    Script s;
    s.when("Information").call([&](HWND) { message = g_message; }).answer(IDOK);
    s.when("Korvan for Windows").call([&](HWND w) { input = control_text(w, ID_NAME_FIELD); }).click(CM_EXIT);
    run(line, s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(message, "Cannot change to the selected directory, abort ...");
    EXPECT_EQ(input, "*.*");
}
