/*
 * Converts between time points and date-time text by its own calendar arithmetic, asking the C
 * library for local offsets. The parsing functions end in Parse, which checks the fields and turns
 * them into seconds by way of DaysFromCivil. Formatting runs the other way: a clamp, a split into
 * days and seconds of the day, then CivilFromDays. Both directions share the year bounds below, so
 * formatted text parses again.
 */
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

constexpr int MIN_YEAR = 1700, MAX_YEAR = 2199;

// Days since 1970-01-01 of a civil date (proleptic Gregorian); no time zone database needed.
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // Years start in March here, so that the leap day comes last: January and February count to
    // the year before.
    y -= m <= 2;
    // Division truncates towards zero, so a negative year is shifted first to round down: -1 gives
    // era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
    // 61, 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out so that 365 divides evenly into years. The last term matters on day
    // 146096 alone, the 29 February that ends an era: without it the year would come out as 400
    // instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

unsigned DaysInMonth(long y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

std::optional<TimePoint> Parse(const std::string& text, char separator, bool allowZ) {
    int y, mo, d, h, mi, s, used = 0;
    char sep = 0;
    // %n is not counted in the result, so 7 means all fields were read; used then tells where the
    // rest of the text begins.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7)
        return std::nullopt;
    if (sep != separator && !(allowZ && (sep == 'T' || sep == ' '))) return std::nullopt;
    std::string rest = text.substr(size_t(used));
    if (!(rest.empty() || (allowZ && rest == "Z"))) return std::nullopt;
    // The month is tested before DaysInMonth runs, which uses it as an array index.
    if (text.size() < 19 || y < MIN_YEAR || y > MAX_YEAR || mo < 1 || mo > 12 || d < 1 || unsigned(d) > DaysInMonth(y, unsigned(mo)) ||
        h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    long days = DaysFromCivil(y, unsigned(mo), unsigned(d));
    auto secs = std::chrono::seconds(days * 86400LL + h * 3600LL + mi * 60LL + s);
    return TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(secs));
}

}  // namespace

std::chrono::seconds SystemClock::LocalOffset() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::seconds(local.tm_gmtoff);
}

std::chrono::seconds LocalOffsetAt(TimePoint t) {
    const std::time_t when = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&when, &local);
    return std::chrono::seconds(local.tm_gmtoff);
}

TimePoint EarliestDateTime() {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(DaysFromCivil(MIN_YEAR, 1, 1) * 86400LL)));
}

TimePoint LatestDateTime() {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(DaysFromCivil(MAX_YEAR + 1, 1, 1) * 86400LL - 1)));
}

TimePoint ClampDateTime(TimePoint t) { return std::clamp(t, EarliestDateTime(), LatestDateTime()); }

// The highest reading is 2199-12-30 23:59:59, so adding the full delay lands exactly on
// LatestDateTime.
TimePoint DateRangeClock::UtcNow() const {
    return std::clamp(_inner.UtcNow(), EarliestDateTime(), LatestDateTime() - LONGEST_STORED_DELAY);
}

std::string FormatDateTime(TimePoint t) {
    t = ClampDateTime(t);
    auto secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    // Rounds down for times before 1970: -1 second gives day -1 and 86399 seconds left, which is
    // 1969-12-31 23:59:59.
    long days = long(secs >= 0 ? secs / 86400 : (secs - 86399) / 86400);
    long rem = long(secs - days * 86400LL);
    long y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld-%02u-%02u %02ld:%02ld:%02ld", y, m, d, rem / 3600, rem / 60 % 60, rem % 60);
    return buf;
}

std::optional<TimePoint> ParseDateTime(const std::string& text) { return Parse(text, ' ', false); }

std::optional<TimePoint> ParseIsoUtc(const std::string& text) { return Parse(text, 'T', true); }

std::optional<TimePoint> ParseIsoWithZone(const std::string& text, bool* outOfRange) {
    if (outOfRange) *outOfRange = false;
    constexpr size_t DATE_TIME = 19;  // "2026-12-23T09:00:00"
    if (text.size() < DATE_TIME || text[10] != 'T') return std::nullopt;
    const std::string zone = text.substr(DATE_TIME);
    std::chrono::seconds offset{0};
    if (zone != "Z") {
        const auto digit = [&](size_t i) { return zone[i] >= '0' && zone[i] <= '9'; };
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !digit(1) || !digit(2) ||
            !digit(4) || !digit(5))
            return std::nullopt;
        const int hours = (zone[1] - '0') * 10 + (zone[2] - '0'), minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = std::chrono::seconds((hours * 60 + minutes) * 60 * (zone[0] == '-' ? -1 : 1));
    }
    const auto local = Parse(text.substr(0, DATE_TIME), 'T', false);
    if (!local) return std::nullopt;
    // The text holds local time, which is UTC plus the offset: 10:00:00+01:00 gives 09:00:00.
    const TimePoint utc = *local - offset;
    // Parse bounded the local time only, and the offset can still carry it over an end:
    // 1700-01-01T00:00:00+01:00 is 23:00 on the last day of 1699.
    if (utc < EarliestDateTime() || utc > LatestDateTime()) {
        if (outOfRange) *outOfRange = true;
        return std::nullopt;
    }
    return utc;
}

std::string FormatIsoUtc(TimePoint t) {
    std::string text = FormatDateTime(t);
    // The clamp keeps the year at four digits, so the space is at index 10.
    text[10] = 'T';
    return text + "Z";
}

}  // namespace platform
