/*
 * Checks the kv_ time functions against expected values written as UTC calendar fields and
 * converted by the host's timegm, which applies no zone. Each test that depends on a zone first
 * calls the fixture's set_tz, which changes the TZ variable and has the library load it; after
 * each test TearDown removes TZ and reloads, so no zone carries over. The conversion tests
 * concentrate on the hours around the daylight saving changes, where one local hour is skipped and
 * another occurs twice. The rest cover rejected TZ strings, packed DOS words and out-of-range
 * fields.
 */
#include "win/timelib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Takes the month as 1-12 and the full year. timegm ignores TZ, so expected values stay the same
// whichever zone a test has set.
long utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
    return static_cast<long>(::timegm(&t));
}

class TimeLib : public ::testing::Test {
  protected:
    void set_tz(const char* tz) {
        if (tz)
            ::setenv("TZ", tz, 1);
        else
            ::unsetenv("TZ");
        // The library keeps its parsed rule between calls, so without this reload the conversions
        // would go on using the previous zone.
        kv_tzset();
    }
    void TearDown() override {
        ::unsetenv("TZ");
        kv_tzset();
    }
};

struct Case {
    const char* tz;
    int y, mo, d, h, mi, s; // local
    // The same moment in UTC, followed by the tm_isdst value that kv_mktime must store.
    int uy, umo, ud, uh, umi, us;
    int dst;
};

TEST_F(TimeLib, LocalToUtcUnderTheRule) {
    const Case cases[] = {
        // EST5EDT around the start of daylight saving (first Sunday of April 1994 = April 3).
        {"EST5EDT", 1994, 4, 3, 1, 59, 58, 1994, 4, 3, 6, 59, 58, 0},
        {"EST5EDT", 1994, 4, 3, 3, 0, 0, 1994, 4, 3, 7, 0, 0, 1},
        {"EST5EDT", 1994, 4, 3, 2, 30, 0, 1994, 4, 3, 6, 30, 0, 1}, // the skipped hour counts as daylight
        {"EST5EDT", 1994, 4, 2, 12, 0, 0, 1994, 4, 2, 17, 0, 0, 0},
        // ... and around its end (last Sunday of October 1994 = October 30).
        {"EST5EDT", 1994, 10, 30, 0, 59, 58, 1994, 10, 30, 4, 59, 58, 1},
        {"EST5EDT", 1994, 10, 30, 1, 0, 0, 1994, 10, 30, 6, 0, 0, 0}, // the repeated hour: standard
        {"EST5EDT", 1994, 10, 30, 2, 0, 0, 1994, 10, 30, 7, 0, 0, 0},
        {"EST5EDT", 1994, 10, 29, 23, 0, 0, 1994, 10, 30, 3, 0, 0, 1},
        {"EST5EDT", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"EST5EDT", 1994, 1, 15, 12, 0, 0, 1994, 1, 15, 17, 0, 0, 0},
        // The era's rule every year: March 2010 is still standard time.
        {"EST5EDT", 2010, 3, 20, 12, 0, 0, 2010, 3, 20, 17, 0, 0, 0},
        {"EST5EDT", 2010, 11, 2, 12, 0, 0, 2010, 11, 2, 17, 0, 0, 0},
        // Other zones of the three-letter form.
        {"PST8PDT", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 19, 0, 0, 1},
        {"PST8PDT", 1994, 1, 15, 12, 0, 0, 1994, 1, 15, 20, 0, 0, 0},
        {"CET-1", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 11, 0, 0, 0},
        {"EST+5EDT", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"GMT0", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 12, 0, 0, 0},
        {"JST-9", 1994, 1, 1, 5, 0, 0, 1993, 12, 31, 20, 0, 0, 0},
        // TZ absent or unusable: EST5EDT.
        {nullptr, 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"Europe/Berlin", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"CET-1CEST", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"EST", 1994, 1, 15, 12, 0, 0, 1994, 1, 15, 17, 0, 0, 0},
        {"ES5EDT", 1994, 1, 15, 12, 0, 0, 1994, 1, 15, 17, 0, 0, 0},
        {"EST5EDT4", 1994, 7, 1, 12, 0, 0, 1994, 7, 1, 16, 0, 0, 1},
        {"EST99", 1994, 1, 15, 12, 0, 0, 1994, 1, 15, 17, 0, 0, 0},
    };
    for (const Case& k : cases) {
        // A null tz needs the substitute text because std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(std::string(k.tz ? k.tz : "(unset)") + " " + std::to_string(k.mo) + "/" +
                     std::to_string(k.d) + " " + std::to_string(k.h) + ":" + std::to_string(k.mi));
        set_tz(k.tz);
        struct tm t {};
        t.tm_year = k.y - 1900, t.tm_mon = k.mo - 1, t.tm_mday = k.d, t.tm_hour = k.h, t.tm_min = k.mi,
        t.tm_sec = k.s, t.tm_isdst = -1;
        EXPECT_EQ(kv_mktime(&t), utc(k.uy, k.umo, k.ud, k.uh, k.umi, k.us));
        // Valid only after the kv_mktime call above, which replaces the -1 with its own decision.
        EXPECT_EQ(t.tm_isdst, k.dst);
    }
}

TEST_F(TimeLib, UtcToLocalAcrossTheChanges) {
    set_tz("EST5EDT");
    struct {
        // The two October rows are one second apart in UTC, yet the local clock goes from 01:59:59
        // daylight back to 01:00:00 standard; only tm_isdst tells the two passes through that hour
        // apart.
        long t;
        int h, mi, s, dst;
    } cases[] = {
        {utc(1994, 4, 3, 6, 59, 59), 1, 59, 59, 0},
        {utc(1994, 4, 3, 7, 0, 0), 3, 0, 0, 1},
        {utc(1994, 10, 30, 5, 59, 59), 1, 59, 59, 1},
        {utc(1994, 10, 30, 6, 0, 0), 1, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.t);
        struct tm b;
        kv_localtime(k.t, &b);
        EXPECT_EQ(b.tm_hour, k.h);
        EXPECT_EQ(b.tm_min, k.mi);
        EXPECT_EQ(b.tm_sec, k.s);
        EXPECT_EQ(b.tm_isdst, k.dst);
    }
}

TEST_F(TimeLib, ParseReportsTheRule) {
    // One r serves all three parses, so the checks after "nonsense" prove that a failed parse
    // overwrites the CET values with the EST default.
    kv_tz_rule r;
    EXPECT_EQ(kv_tz_parse("PST8PDT", &r), 1);
    EXPECT_STREQ(r.std_name, "PST");
    EXPECT_STREQ(r.dst_name, "PDT");
    EXPECT_EQ(r.west_seconds, 8 * 3600);
    EXPECT_EQ(kv_tz_parse("CET-1", &r), 1);
    EXPECT_STREQ(r.dst_name, "");
    // Seconds count positive to the west, so a zone one hour east of Greenwich is negative.
    EXPECT_EQ(r.west_seconds, -3600);
    EXPECT_EQ(kv_tz_parse("nonsense", &r), 0);
    EXPECT_STREQ(r.std_name, "EST");
    EXPECT_EQ(r.west_seconds, 5 * 3600);
}

TEST_F(TimeLib, DosWordsRoundTripInTwoSecondSteps) {
    set_tz("EST5EDT");
    // 1994-03-15 10:20:31 local is stored as seconds and comes back as 10:20:30.
    long stamp = utc(1994, 3, 15, 15, 20, 31);
    WORD date, time;
    kv_unix_to_dos(stamp, &date, &time);
    EXPECT_EQ(date, (14 << 9) | (3 << 5) | 15);
    // The low five bits hold seconds divided by two: 31 becomes 15 and reads back as 30, which is
    // why the next check expects stamp - 1.
    EXPECT_EQ(time, (10 << 11) | (20 << 5) | 15);
    EXPECT_EQ(kv_dos_to_unix(date, time), stamp - 1);
    // Across a year in steps that hit every hour and both changes, away from the repeated hour.
    for (long t = utc(1994, 1, 1, 0, 0, 0); t < utc(1995, 1, 1, 0, 0, 0); t += 3600 * 7 + 2) {
        struct tm b;
        kv_localtime(t, &b);
        // In the repeated hour the words cannot say which pass is meant. kv_dos_to_unix takes it
        // as standard time, so a daylight stamp would come back one hour late.
        if (b.tm_mon == 9 && b.tm_mday >= 24 && b.tm_hour == 1) continue;
        kv_unix_to_dos(t, &date, &time);
        EXPECT_EQ(kv_dos_to_unix(date, time), t - (t % 2)) << t;
    }
    // Before 1980 and invalid words.
    kv_unix_to_dos(utc(1975, 6, 1, 0, 0, 0), &date, &time);
    EXPECT_EQ(date, (1 << 5) | 1);
    EXPECT_EQ(time, 0);
    // Month 0 and day 0 are invalid, so the result is midnight on 1 January 1980 local time, 05:00
    // UTC under EST5EDT.
    EXPECT_EQ(kv_dos_to_unix(0, 0), utc(1980, 1, 1, 5, 0, 0));
}

TEST_F(TimeLib, NormalisesFields) {
    // With no offset and no daylight name, the result depends on the field arithmetic alone.
    set_tz("GMT0");
    struct tm t {};
    t.tm_year = 94, t.tm_mon = 13, t.tm_mday = 0, t.tm_hour = 25;
    // Month 13 of 1994 is February 1995, its day 0 is January 31, and hour 25 is 01:00 a day later.
    EXPECT_EQ(kv_mktime(&t), utc(1995, 2, 1, 1, 0, 0));
    EXPECT_EQ(t.tm_year, 95);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 1);
    EXPECT_EQ(t.tm_wday, 3); // a Wednesday
    // tm_yday counts from 0, so 1 February comes after the 31 days of January.
    EXPECT_EQ(t.tm_yday, 31);
    struct tm g;
    kv_gmtime(0, &g);
    EXPECT_EQ(g.tm_year, 70);
    EXPECT_EQ(g.tm_wday, 4);
}

} // namespace
