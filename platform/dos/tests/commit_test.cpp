/*
 * Checks committing, measuring and replacing files through DOS handles and paths, comparing some
 * of the results with the host directory c that lies behind C:. A handle comes from _lcreat or
 * _lopen, is passed to the call under test and goes back through _lclose, after which the same
 * number has to be refused.
 */
#include "dos_fixture.h"

#include <unistd.h>

namespace {

class Commit : public DosFixture {};

TEST_F(Commit, OpenHandlesCommitOthersAreRefused) {
    HFILE w = _lcreat("C:\\C.DAT", 0);
    ASSERT_NE(w, HFILE_ERROR);
    ASSERT_EQ(_lwrite(w, "abcdef", 6), 6u);
    EXPECT_EQ(_dos_commit(w), 0u);
    // The data is there for a second handle, and a handle opened for reading commits as well.
    HFILE r = _lopen("C:\\C.DAT", OF_READ);
    ASSERT_NE(r, HFILE_ERROR);
    EXPECT_EQ(_dos_commit(r), 0u);
    char buf[8] = {};
    EXPECT_EQ(_lread(r, buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, "abcdef");
    _lclose(r);
    _lclose(w);
    // w stays a closed number only while nothing is opened between _lclose and this loop. 0 is a
    // live host descriptor, yet KERNEL's file calls did not open it.
    struct {
        int handle;
        const char* what;
    } refused[] = {{w, "closed"}, {0, "standard input"}, {12345, "never opened"}, {-1, "negative"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(_dos_commit(c.handle), static_cast<unsigned>(DOSERR_INVALID_HANDLE));
        EXPECT_EQ(_doserrno, DOSERR_INVALID_HANDLE);
    }
}

TEST_F(Commit, LengthBeyondThirtyTwoBits) {
    HFILE h = _lcreat("C:\\BIG.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    // ftruncate takes the handle as a host descriptor. 3LL << 30 is 3221225472, above the signed
    // 32-bit limit of 2147483647, so a length cut to 32 bits would show.
    ASSERT_EQ(::ftruncate(h, 3LL << 30), 0); // sparse: no disk space taken
    EXPECT_EQ(_filelengthi64(h), 3LL << 30);
    _lclose(h);
    EXPECT_EQ(_filelengthi64(h), -1);
}

TEST_F(Commit, ReplaceTakesThePlaceOfTheOldFile) {
    make_file(c + "/NEW.TMP", "new");
    make_file(c + "/ARC.KV3", "old");
    EXPECT_EQ(_dos_replace("C:\\NEW.TMP", "C:\\ARC.KV3"), 0u);
    EXPECT_FALSE(host_exists(c + "/NEW.TMP"));
    HFILE h = _lopen("C:\\ARC.KV3", OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[8] = {};
    EXPECT_EQ(_lread(h, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "new");
    _lclose(h);
    // A missing source has to fail before the target is touched.
    EXPECT_EQ(_dos_replace("C:\\NONE.TMP", "C:\\ARC.KV3"), static_cast<unsigned>(DOSERR_FILE_NOT_FOUND));
    EXPECT_TRUE(host_exists(c + "/ARC.KV3"));
}

} // namespace
