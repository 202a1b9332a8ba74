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

} // namespace
