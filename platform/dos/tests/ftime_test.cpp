/*
 * Checks that a file's date and time, packed into two 16-bit DOS words, read back from an open
 * handle as they were set. The first test creates C:\T.DAT and later reopens it to compare the
 * directory entry, so its steps depend on their order. The second passes handles that are not
 * open.
 */
#include "dos_fixture.h"

namespace {

class FileTime : public DosFixture {};

WORD dos_date(int y, int m, int d) {
    // The year counts from 1980 above four month bits and five day bits: 15 March 1994 gives 7168
    // | 96 | 15 = 7279.
    return static_cast<WORD>(((y - 1980) << 9) | (m << 5) | d);
}
WORD dos_time(int h, int m, int s) {
    // Seconds are halved to fit five bits, so an odd second falls to the even one below: 10:20:30
    // gives 20480 | 640 | 15 = 21135.
    return static_cast<WORD>((h << 11) | (m << 5) | (s / 2));
}

TEST_F(FileTime, SetAndGetRoundTripInTwoSecondSteps) {
    struct {
        WORD date, time;   // set
        WORD rdate, rtime; // read back
    } cases[] = {
        {dos_date(1994, 3, 15), dos_time(10, 20, 30), dos_date(1994, 3, 15), dos_time(10, 20, 30)},
        {dos_date(2000, 2, 29), dos_time(23, 59, 58), dos_date(2000, 2, 29), dos_time(23, 59, 58)},
        {dos_date(1980, 1, 1), dos_time(0, 0, 0), dos_date(1980, 1, 1), dos_time(0, 0, 0)},
        {dos_date(2037, 12, 31), dos_time(12, 0, 2), dos_date(2037, 12, 31), dos_time(12, 0, 2)},
        {dos_date(1994, 7, 4), dos_time(3, 4, 6), dos_date(1994, 7, 4), dos_time(3, 4, 6)},
        // All fields 0 (the wipe clears them): the earliest time DOS can show.
        {0, 0, dos_date(1980, 1, 1), dos_time(0, 0, 0)},
    };
    HFILE h = _lcreat("C:\\T.DAT", 0);
    ASSERT_NE(h, HFILE_ERROR);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.date);
        ASSERT_EQ(_dos_setftime(h, k.date, k.time), 0u);
        unsigned d = 0, t = 0;
        ASSERT_EQ(_dos_getftime(h, &d, &t), 0u);
        EXPECT_EQ(d, k.rdate);
        EXPECT_EQ(t, k.rtime);
    }
    _lclose(h);
    // A date set through the handle survives the close and shows in the directory.
    h = _lopen("C:\\T.DAT", OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    ASSERT_EQ(_dos_setftime(h, dos_date(1994, 3, 15), dos_time(10, 20, 30)), 0u);
    _lclose(h);
    find_t f;
    ASSERT_EQ(_dos_findfirst("C:\\T.DAT", 0, &f), 0u);
    EXPECT_EQ(f.wr_date, dos_date(1994, 3, 15));
    EXPECT_EQ(f.wr_time, dos_time(10, 20, 30));
}

TEST_F(FileTime, HandleNotOpenIsRefused) {
    unsigned d, t;
    EXPECT_EQ(_dos_getftime(12345, &d, &t), static_cast<unsigned>(DOSERR_INVALID_HANDLE));
    EXPECT_EQ(_dos_setftime(0, 0, 0), static_cast<unsigned>(DOSERR_INVALID_HANDLE));
}

} // namespace
