// The programs' own time library (their C run-time's time functions), independent of the host's time
// zone database: local time is UTC minus the offset that TZ gives.
//
// TZ has the form NNN[+|-]h[h][DDD]: three letters naming the standard zone, the hours west of UTC
// (negative: east), an optional three-letter daylight zone. When TZ is absent or not of that form the
// rule is EST5EDT. With a daylight zone, daylight saving (one hour) runs from the first Sunday of April,
// 02:00 local standard time, to the last Sunday of October, 02:00 local daylight time, every year.
#pragma once
#include "win/types.h"
#include <ctime>

struct kv_tz_rule {
    char std_name[4];
    char dst_name[4];  // empty when the zone has no daylight saving
    long west_seconds; // seconds west of UTC (EST: 18000)
};

// Reads TZ again (call after changing it); kv_mktime and kv_localtime read it on first use.
void kv_tzset(void);
// Parses a TZ text; returns 1 when it is of the accepted form (rule filled), else 0 (rule = EST5EDT).
int kv_tz_parse(const char* tz, kv_tz_rule* rule);
const kv_tz_rule* kv_tz_current(void);

// Local broken-down time (tm_year since 1900, tm_mon 0-11) -> seconds since 1970-01-01 00:00:00 UTC.
// Out-of-range fields are normalised first; tm_wday, tm_yday and tm_isdst are filled in. A local time that
// occurs twice (the last hour of daylight saving) is taken as standard time; one that does not exist
// (the skipped hour in April) is taken as daylight time.
long kv_mktime(struct tm* local);
// Seconds since 1970 -> local broken-down time under the rule. Returns out.
struct tm* kv_localtime(long t, struct tm* out);
// Seconds since 1970 -> UTC broken-down time. Returns out.
struct tm* kv_gmtime(long t, struct tm* out);
// 1 when the local time lies in daylight saving under the current rule.
int kv_isindst(const struct tm* local);

// DOS date and time words (local) <-> seconds since 1970 under the rule.
long kv_dos_to_unix(WORD date, WORD time);
void kv_unix_to_dos(long t, WORD* date, WORD* time);
// The same with the host's local time (as the DOS layer dates files).
long kv_dos_to_unix_host(WORD date, WORD time);
void kv_unix_to_dos_host(long t, WORD* date, WORD* time);
