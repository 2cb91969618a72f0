/*
 * Checks the date and time value type: its text forms, its construction from struct tm and
 * timeval, and its reading of the clock. Expected local times come from localtime_r, so the tests
 * hold in any time zone. The millisecond counts only together with its flag, which is why Make()
 * takes both and the cases vary them separately. Fields are written as they stand, without a range
 * check, up to the extreme values in the last test.
 */
#include "support/DateTime.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <string>
#include <thread>

namespace {

// Sets all eight fields one by one, so a case can also hold combinations that no clock gives, such
// as a millisecond without its flag.
DateTime Make(int year, int month, int day, int hour, int minute, int second, int millisecond,
              bool hasMillisecond) {
    DateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = millisecond;
    t.hasMillisecond = hasMillisecond;
    return t;
}

TEST(DateTimeTest, DefaultIsAllZero) {
    const DateTime t;
    // The year is written without padding, the other fields with at least two digits.
    EXPECT_EQ(t.ToString(), "0-00-00 00:00:00");
    EXPECT_FALSE(t.hasMillisecond);
    EXPECT_EQ(t.millisecond, 0);
}

TEST(DateTimeTest, TextForms) {
    struct Case {
        DateTime time;
        const char* text;
        const char* compact;
    };
    // The millisecond is padded to three digits, 7 as "007". Second 60 passes through unchanged. A
    // year below 1000 is not padded, so the compact form of 987 has 13 characters instead of 14;
    // code that cuts it at fixed positions must not expect such years.
    const Case cases[] = {
        {Make(2026, 1, 2, 3, 4, 5, 0, false), "2026-01-02 03:04:05", "20260102030405"},
        {Make(2026, 1, 2, 3, 4, 5, 7, true), "2026-01-02 03:04:05.007", "20260102030405007"},
        {Make(2026, 1, 2, 3, 4, 5, 67, true), "2026-01-02 03:04:05.067", "20260102030405067"},
        {Make(2026, 1, 2, 3, 4, 5, 0, true), "2026-01-02 03:04:05.000", "20260102030405000"},
        // The millisecond without its flag is not written.
        {Make(2026, 1, 2, 3, 4, 5, 999, false), "2026-01-02 03:04:05", "20260102030405"},
        {Make(1999, 12, 31, 23, 59, 60, 999, true), "1999-12-31 23:59:60.999", "19991231235960999"},
        {Make(987, 1, 1, 0, 0, 0, 0, false), "987-01-01 00:00:00", "9870101000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.ToString(), c.text);
        EXPECT_EQ(c.time.ToCompactString(), c.compact);
        const std::string text = c.text, compact = c.compact;
        // Widening character by character is enough, as these texts are pure ASCII.
        EXPECT_EQ(c.time.ToWString(), std::wstring(text.begin(), text.end()));
        EXPECT_EQ(c.time.ToCompactWString(), std::wstring(compact.begin(), compact.end()));
    }
}

TEST(DateTimeTest, DateStringIgnoresTheTime) {
    for (bool flag : {false, true}) {
        const DateTime t = Make(2026, 1, 2, 3, 4, 5, 67, flag);
        EXPECT_EQ(t.ToDateString('-'), "2026-01-02");
        EXPECT_EQ(t.ToDateString('/'), "2026/01/02");
        EXPECT_EQ(t.ToDateWString(L'-'), L"2026-01-02");
        // A separator outside ASCII, which fits into one wide character.
        EXPECT_EQ(t.ToDateWString(L'\u00b7'), L"2026\u00b701\u00b702");
    }
}

TEST(DateTimeTest, FromStructTm) {
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0: 126 becomes 2026 and month 0 becomes
    // January, written 01.
    tm.tm_year = 126;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    tm.tm_hour = 3;
    tm.tm_min = 4;
    tm.tm_sec = 5;
    const DateTime t(tm);
    EXPECT_EQ(t.ToString(), "2026-01-02 03:04:05");
    EXPECT_EQ(t.millisecond, 0);
    EXPECT_FALSE(t.hasMillisecond);
}

TEST(DateTimeTest, FromTimevalIsLocalTimeWithMilliseconds) {
    const time_t seconds = 1767323045;  // 2026-01-02 03:04:05 UTC
    struct tm local {};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    // Microseconds are cut, not rounded: 999 gives 0, 67890 gives 67, and 999999 stays at 999
    // where rounding would give 1000, too much for three digits.
    const std::pair<long, int> cases[] = {{0, 0}, {999, 0}, {1000, 1}, {67890, 67}, {999999, 999}};
    for (const auto& [microseconds, millisecond] : cases) {
        struct timeval tv {};
        tv.tv_sec = seconds;
        tv.tv_usec = microseconds;
        const DateTime t(tv);
        EXPECT_EQ(t.year, local.tm_year + 1900);
        EXPECT_EQ(t.month, local.tm_mon + 1);
        EXPECT_EQ(t.day, local.tm_mday);
        EXPECT_EQ(t.hour, local.tm_hour);
        EXPECT_EQ(t.minute, local.tm_min);
        EXPECT_EQ(t.second, local.tm_sec);
        EXPECT_EQ(t.millisecond, millisecond) << microseconds;
        EXPECT_TRUE(t.hasMillisecond);
    }
}

// The clock may pass a second boundary between the two readings: they are
// taken again until both land in one second. time() reads the kernel's
// coarse clock, which can trail gettimeofday() by a tick past a boundary, so
// both clocks must show that second around the readings; a retry waits out
// the tick.
TEST(DateTimeTest, NowIsTheLocalTimeAndOnlyNowWithMillisecondsHasMilliseconds) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const time_t before = time(nullptr);
        struct timeval preciseBefore {};
        gettimeofday(&preciseBefore, nullptr);
        const DateTime now = DateTime::Now();
        const DateTime precise = DateTime::NowWithMilliseconds();
        struct timeval preciseAfter {};
        gettimeofday(&preciseAfter, nullptr);
        // All four outer readings must show the same second; then both DateTime values taken
        // between them belong to it as well and can be compared with the one local time below.
        if (time(nullptr) != before || preciseBefore.tv_sec != before ||
            preciseAfter.tv_sec != before) {
            continue;
        }
        struct tm local {};
        localtime_r(&before, &local);
        EXPECT_EQ(now.ToString(), DateTime(local).ToString());
        EXPECT_FALSE(now.hasMillisecond);
        EXPECT_EQ(now.millisecond, 0);
        EXPECT_TRUE(precise.hasMillisecond);
        EXPECT_GE(precise.millisecond, 0);
        EXPECT_LE(precise.millisecond, 999);
        // The first 19 characters are the length of "2026-01-02 03:04:05", so this cuts off the
        // milliseconds.
        EXPECT_EQ(precise.ToString().substr(0, 19), now.ToString());
        // One undisturbed attempt is enough; the failure below is reached only when all ten were
        // skipped.
        return;
    }
    FAIL() << "the clock kept crossing second boundaries";
}

}  // namespace

// Fields are plain ints: any values must give their full text.
TEST(DateTimeTest, ExtremeFieldsAreWrittenInFull) {
    // INT_MIN has 11 characters, so the full text takes 7 * 11 + 6 = 83 and the compact one 77,
    // far more than the usual 23 and 17. A buffer sized for ordinary dates would cut the text or
    // overflow.
    const DateTime t = Make(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, true);
    const std::string m = std::to_string(INT_MIN);
    const std::string text = m + "-" + m + "-" + m + " " + m + ":" + m + ":" + m + "." + m;
    const std::string compact = m + m + m + m + m + m + m;
    const std::string date = m + "-" + m + "-" + m;
    EXPECT_EQ(t.ToString(), text);
    EXPECT_EQ(t.ToWString(), std::wstring(text.begin(), text.end()));
    EXPECT_EQ(t.ToCompactString(), compact);
    EXPECT_EQ(t.ToCompactWString(), std::wstring(compact.begin(), compact.end()));
    EXPECT_EQ(t.ToDateString('-'), date);
    EXPECT_EQ(t.ToDateWString(L'-'), std::wstring(date.begin(), date.end()));
}
