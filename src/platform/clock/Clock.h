#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

using TimePoint = std::chrono::system_clock::time_point;

// UTC and local wall clock behind one interface, so that tests and --now can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint UtcNow() const = 0;
    // Local time = UTC + this offset.
    virtual std::chrono::seconds LocalOffset() const = 0;
    TimePoint LocalNow() const { return UtcNow() + LocalOffset(); }
};

class SystemClock : public Clock {
public:
    TimePoint UtcNow() const override { return std::chrono::system_clock::now(); }
    std::chrono::seconds LocalOffset() const override;
};

// A clock that stands still until advanced: for tests and headless runs.
class FakeClock : public Clock {
public:
    explicit FakeClock(TimePoint start, std::chrono::seconds localOffset = std::chrono::seconds(0))
        : _now(start), _offset(localOffset) {}
    TimePoint UtcNow() const override { return _now; }
    std::chrono::seconds LocalOffset() const override { return _offset; }
    void Set(TimePoint t) { _now = t; }
    void Advance(std::chrono::duration<double> d) {
        _now += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    }

private:
    TimePoint _now;
    std::chrono::seconds _offset;
};

// The offset of the process's time zone (TZ) from UTC at the moment t.
std::chrono::seconds LocalOffsetAt(TimePoint t);

// The one range of date-times the game writes and reads back: 1700-01-01 00:00:00 to
// 2199-12-31 23:59:59 UTC, years the clock's nanoseconds hold (1678…2261) with room for the
// times added to them.
TimePoint EarliestDateTime();
TimePoint LatestDateTime();
// t brought into that range.
TimePoint ClampDateTime(TimePoint t);

// The clock the game acts on: readings of another clock kept within the date range, less at
// its top the longest time the game adds to "now" before storing it (a day, the daily gift),
// so that every time it derives and writes reads back as written. Beyond the range it stands
// still, and a gift due a period after it is never due twice.
class DateRangeClock : public Clock {
public:
    static constexpr std::chrono::hours LONGEST_STORED_DELAY{24};
    explicit DateRangeClock(const Clock& inner) : _inner(inner) {}
    TimePoint UtcNow() const override;
    std::chrono::seconds LocalOffset() const override { return _inner.LocalOffset(); }

private:
    const Clock& _inner;
};

// Date-times as the game stores them: "yyyy-MM-dd HH:mm:ss", UTC, no zone mark,
// the same text under every locale. A time outside the range is written as its nearer end,
// so that what is written is always read back.
std::string FormatDateTime(TimePoint t);
std::optional<TimePoint> ParseDateTime(const std::string& text);
// Command-line form: "2026-12-23T09:00:00Z" (also accepts the stored form and no 'Z').
std::optional<TimePoint> ParseIsoUtc(const std::string& text);
// A time that says its zone: "2026-12-23T09:00:00Z" or "2026-12-23T10:00:00+01:00" (an offset
// of ±hh:mm up to 23:59); nullopt without one, or when the UTC time is outside the range
// (outOfRange, when given, then says which: true for a good time outside the range).
std::optional<TimePoint> ParseIsoWithZone(const std::string& text, bool* outOfRange = nullptr);
// "2026-12-23T09:00:00Z", which ParseIsoUtc and ParseIsoWithZone read back.
std::string FormatIsoUtc(TimePoint t);

}  // namespace platform
