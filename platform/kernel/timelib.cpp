// The programs' time library: local time under the TZ rule (not the host's zone database).
#include "win/timelib.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// kv_tz_current hands out a pointer to this object, so a later kv_tzset changes what its holders
// see.
kv_tz_rule g_rule;
bool g_rule_loaded = false;

const kv_tz_rule kEst5Edt = {"EST", "EDT", 5 * 3600};

// Days since 1970-01-01, using years that begin on 1 March so that a leap day comes last. For
// 1970-01-01, y becomes 1969, era 4, yoe 369 and doy 306; doe is then 135080, and 4 * 146097 +
// 135080 - 719468 gives 0.
long long days_from_civil(long long y, unsigned m, unsigned d) { // m 1-12
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * n + 2) / 5 yields the days before the n-th month counted from March: 0, 31, 61 and so
    // on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of days_from_civil, with the same March-based years.
void civil_from_days(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing. Day 1460, the last of the first four
    // years, becomes 1459 and stays in year 3 instead of spilling into year 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Rounds towards minus infinity, where C++ division rounds towards zero. In breakdown, t = -1 thus
// gives day -1 and second 86399, that is 23:59:59 on 31 December 1969.
long long floor_div(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Broken-down time of a count of seconds (no zone applied).
void breakdown(long long t, struct tm* out) {
    long long days = floor_div(t, 86400);
    long long secs = t - days * 86400;
    long long y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    std::memset(out, 0, sizeof *out);
    out->tm_year = static_cast<int>(y - 1900);
    out->tm_mon = static_cast<int>(m - 1);
    out->tm_mday = static_cast<int>(d);
    out->tm_hour = static_cast<int>(secs / 3600);
    out->tm_min = static_cast<int>(secs / 60 % 60);
    out->tm_sec = static_cast<int>(secs % 60);
    long long w = (days + 4) % 7; // 1970-01-01 was a Thursday
    // The remainder is negative for early dates: day -5 gives -1, corrected to 6, a Saturday.
    out->tm_wday = static_cast<int>(w < 0 ? w + 7 : w);
    out->tm_yday = static_cast<int>(days - days_from_civil(y, 1, 1));
}

int weekday(long long y, unsigned m, unsigned d) {
    long long w = (days_from_civil(y, m, d) + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Day of month of the first Sunday of April and of the last Sunday of October.
unsigned april_start(long long y) {
    // 1 April 1994 was a Friday (5), giving 1 + 2 = 3. The outer % 7 keeps the result at 1 when
    // the month opens on a Sunday.
    return 1 + static_cast<unsigned>((7 - weekday(y, 4, 1)) % 7);
}
unsigned october_end(long long y) {
    // 31 October 1994 was a Monday (1), giving 30.
    return 31 - static_cast<unsigned>(weekday(y, 10, 31));
}

const kv_tz_rule& rule() {
    // Loads TZ on first use, so callers need not call kv_tzset unless TZ changes later.
    if (!g_rule_loaded) kv_tzset();
    return g_rule;
}

// Seconds of a local time counted as if it were UTC.
long long local_seconds(const struct tm* t) {
    long long y = 1900LL + t->tm_year;
    long long mon = t->tm_mon;
    // Carries months outside 0-11 into the year: 13 becomes month 1 of the next year, -1 month 11
    // of the previous one. days_from_civil needs a month of 1-12.
    y += floor_div(mon, 12);
    mon -= floor_div(mon, 12) * 12;
    long long days = days_from_civil(y, static_cast<unsigned>(mon + 1), 1) + t->tm_mday - 1;
    return days * 86400 + t->tm_hour * 3600LL + t->tm_min * 60LL + t->tm_sec;
}

// Expects normalised fields, since it compares month, day and hour directly. kv_mktime runs
// breakdown first; kv_isindst passes its caller's fields as they are.
bool in_dst_local(const struct tm* t) {
    int mon = t->tm_mon + 1;
    long long y = 1900LL + t->tm_year;
    if (mon < 4 || mon > 10) return false;
    if (mon > 4 && mon < 10) return true;
    if (mon == 4) {
        int first = static_cast<int>(april_start(y));
        return t->tm_mday > first || (t->tm_mday == first && t->tm_hour >= 2);
    }
    int last = static_cast<int>(october_end(y));
    // The hour from 01:00 occurs twice on this day; stopping at 1 reads it as standard time.
    return t->tm_mday < last || (t->tm_mday == last && t->tm_hour < 1);
}

bool dos_fields_valid(WORD date, WORD time, int& y, int& mo, int& d, int& h, int& mi, int& s) {
    y = 1980 + (date >> 9);
    mo = (date >> 5) & 15;
    d = date & 31;
    h = time >> 11;
    mi = (time >> 5) & 63;
    s = (time & 31) * 2;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month test must come before the kDays lookup, which would otherwise index outside the
    // table. Doubled seconds can reach 62, hence the check on s.
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(mo == 2 && d == 29 && !leap);
}

void to_dos_words(const struct tm& t, WORD* date, WORD* time) {
    int y = t.tm_year + 1900;
    if (y < 1980) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    // The year field has seven bits, so 1980 + 127 is the last year that fits; later dates are
    // held at its final two seconds.
    if (y > 2107) {
        *date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<WORD>(((y - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    *time = static_cast<WORD>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

} // namespace

// Accepts three letters, an optional sign, one or two digits and optionally three more letters.
// The default goes into out first, so every return of 0 still leaves a usable rule.
int kv_tz_parse(const char* tz, kv_tz_rule* out) {
    *out = kEst5Edt;
    if (!tz) return 0;
    const char* p = tz;
    kv_tz_rule r{};
    for (int i = 0; i < 3; ++i, ++p) {
        // The terminating null is not a letter, so a short string ends here before anything past
        // it is read.
        if (!std::isalpha(static_cast<unsigned char>(*p))) return 0;
        r.std_name[i] = *p;
    }
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    int hours = *p++ - '0';
    if (std::isdigit(static_cast<unsigned char>(*p))) hours = hours * 10 + (*p++ - '0');
    // Rejects values such as EST99.
    if (hours > 24) return 0;
    r.west_seconds = sign * hours * 3600L;
    if (*p) {
        for (int i = 0; i < 3; ++i, ++p) {
            if (!std::isalpha(static_cast<unsigned char>(*p))) return 0;
            r.dst_name[i] = *p;
        }
        if (*p) return 0;
    }
    *out = r;
    return 1;
}

void kv_tzset(void) {
    kv_tz_parse(std::getenv("TZ"), &g_rule);
    g_rule_loaded = true;
}

const kv_tz_rule* kv_tz_current(void) {
    return &rule();
}

int kv_isindst(const struct tm* local) {
    return rule().dst_name[0] && in_dst_local(local) ? 1 : 0;
}

// Ignores the tm_isdst passed in and decides by the rule. Under EST5EDT, noon on 1 July 1994 is
// moved 5 hours forward and 1 back, giving 16:00 UTC.
long kv_mktime(struct tm* local) {
    long long ls = local_seconds(local);
    breakdown(ls, local); // normalise the fields
    int dst = kv_isindst(local);
    local->tm_isdst = dst;
    return static_cast<long>(ls + rule().west_seconds - (dst ? 3600 : 0));
}

struct tm* kv_gmtime(long t, struct tm* out) {
    breakdown(t, out);
    out->tm_isdst = 0;
    return out;
}

struct tm* kv_localtime(long t, struct tm* out) {
    const kv_tz_rule& r = rule();
    // Standard time runs without jumps, so both changes can be tested against this one count, and
    // the repeated hour stays unambiguous.
    long long std_local = static_cast<long long>(t) - r.west_seconds;
    breakdown(std_local, out);
    out->tm_isdst = 0;
    if (r.dst_name[0]) {
        long long y = 1900LL + out->tm_year;
        // Daylight saving from 02:00 standard time to 02:00 daylight time (01:00 standard).
        long long start = days_from_civil(y, 4, april_start(y)) * 86400 + 2 * 3600;
        long long end = days_from_civil(y, 10, october_end(y)) * 86400 + 1 * 3600;
        if (std_local >= start && std_local < end) {
            // Broken down anew because the added hour can move the date: 23:30 standard becomes
            // 00:30 the next day.
            breakdown(std_local + 3600, out);
            out->tm_isdst = 1;
        }
    }
    return out;
}

long kv_dos_to_unix(WORD date, WORD time) {
    int y, mo, d, h, mi, s;
    struct tm t {};
    if (dos_fields_valid(date, time, y, mo, d, h, mi, s)) {
        t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
    } else {
        t.tm_year = 80, t.tm_mon = 0, t.tm_mday = 1;
    }
    return kv_mktime(&t);
}

void kv_unix_to_dos(long t, WORD* date, WORD* time) {
    struct tm b;
    kv_localtime(t, &b);
    to_dos_words(b, date, time);
}

long kv_dos_to_unix_host(WORD date, WORD time) {
    int y, mo, d, h, mi, s;
    struct tm t {};
    if (dos_fields_valid(date, time, y, mo, d, h, mi, s)) {
        t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
    } else {
        t.tm_year = 80, t.tm_mon = 0, t.tm_mday = 1;
    }
    // Leaves the daylight saving decision to the host's mktime, which applies the host's zone
    // handling instead of g_rule.
    t.tm_isdst = -1;
    return static_cast<long>(::mktime(&t));
}

void kv_unix_to_dos_host(long t, WORD* date, WORD* time) {
    time_t tt = t;
    struct tm b;
    // localtime_r returns null when the year does not fit in struct tm; the earliest DOS date is
    // stored then.
    if (!::localtime_r(&tt, &b)) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    to_dos_words(b, date, time);
}
