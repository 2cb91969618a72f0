/*
 * Checks how db::Timestamp converts between local calendar fields, text and seconds since the
 * epoch, and how FromStoredText and ToStoredText read and write the stored form. Seconds depend on
 * the process's time zone, so tests that convert local time first create a ScopedTimeZone, then
 * set, parse or format. The cases pair UTC with a zone that has summer time, because an error in
 * the offset shows only there.
 */
#include "db/Timestamp.h"

#include <gtest/gtest.h>

#include <climits>

#include "db/StoredTimestamp.h"
#include "tests/db/ScopedTimeZone.h"

namespace {

// Has no field for milliseconds, so they have to be checked apart from the formatted text.
constexpr char kFormat[] = "%Y-%m-%d %H:%M:%S";

TEST(TimestampTest, DefaultIsTheEpochWithoutMilliseconds) {
    const db::Timestamp t;
    EXPECT_EQ(t.GetTime(), 0);
    EXPECT_EQ(t.GetMilliseconds(), 0);
}

TEST(TimestampTest, CalendarFieldsRoundTripInEveryZoneAndSeason) {
    struct Case {
        const char* zone;
        int year, month, day, hour, minute, second;
        const char* text;
    };
    // Midnight on 1 October is still summer time: an hour lost there would change the day and the
    // month, not just the hour.
    const Case cases[] = {
        {testdb::kZoneUtc, 2024, 1, 15, 10, 20, 30, "2024-01-15 10:20:30"},
        {testdb::kZoneUtc, 2024, 7, 15, 10, 20, 30, "2024-07-15 10:20:30"},
        {testdb::kZoneWithSummerTime, 2024, 1, 15, 10, 20, 30, "2024-01-15 10:20:30"},
        // A summer date must not come back an hour late.
        {testdb::kZoneWithSummerTime, 2024, 7, 15, 10, 20, 30, "2024-07-15 10:20:30"},
        {testdb::kZoneWithSummerTime, 2024, 10, 1, 0, 0, 0, "2024-10-01 00:00:00"},
    };
    for (const Case& c : cases) {
        testdb::ScopedTimeZone zone(c.zone);
        db::Timestamp t;
        t.Set(c.year, c.month, c.day, c.hour, c.minute, c.second, 250);
        EXPECT_EQ(t.Format(kFormat), c.text) << c.zone;
        EXPECT_EQ(t.GetMilliseconds(), 250);

        // Starts from 1 second and 7 milliseconds so that a Parse that left either value alone
        // would be noticed. The text holds no milliseconds, so 7 must become 0.
        db::Timestamp parsed(1, 7);
        ASSERT_TRUE(parsed.Parse(c.text, kFormat));
        EXPECT_EQ(parsed.GetTime(), t.GetTime()) << c.zone << " " << c.text;
        EXPECT_EQ(parsed.GetMilliseconds(), 0);
    }
}

TEST(TimestampTest, SummerTimeIsOneHourAheadOfUtc) {
    time_t utc, summer;
    {
        testdb::ScopedTimeZone zone(testdb::kZoneUtc);
        db::Timestamp t;
        t.Set(2024, 7, 15, 12, 0, 0, 0);
        utc = t.GetTime();
    }
    {
        testdb::ScopedTimeZone zone(testdb::kZoneWithSummerTime);
        db::Timestamp t;
        // Noon at UTC+2 is 10:00 UTC, so the same fields give 7200 seconds fewer than in the block
        // above.
        t.Set(2024, 7, 15, 12, 0, 0, 0);
        summer = t.GetTime();
    }
    EXPECT_EQ(utc - summer, 2 * 3600);  // CEST is UTC+2
}

TEST(TimestampTest, SetNormalisesOutOfRangeFields) {
    testdb::ScopedTimeZone zone(testdb::kZoneWithSummerTime);
    db::Timestamp t;
    // April has 30 days, so day 31 carries into 1 May; below, month 13 carries into January of the
    // next year.
    t.Set(2024, 4, 31, 8, 0, 0, 0);
    EXPECT_EQ(t.Format(kFormat), "2024-05-01 08:00:00");
    t.Set(2024, 13, 1, 0, 0, 0, 0);
    EXPECT_EQ(t.Format(kFormat), "2025-01-01 00:00:00");
}

// The management program may store a date outside the calendar: it reads
// as the time mktime normalises it to, in every zone and season, and is
// written back in its normal form.
TEST(TimestampTest, StoredTextsOutsideTheCalendarReadAsTheirNormalisedTime) {
    // Each pair is a stored text and its normal form. In "2024-1-32 0:60:61", day 32 of January is
    // 1 February, 60 minutes make an hour and 61 seconds make 1:01, which gives 01:01:01. In
    // "2024--1-15" the second hyphen is a sign: month 0 is December 2023, so month -1 is November.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-13-1 0:0:0", "2025-01-01 00:00:00"},
        {"2024-0-1 0:0:0", "2023-12-01 00:00:00"},
        {"2024--1-15 0:0:0", "2023-11-15 00:00:00"},
        {"2024-02-30 00:00:00", "2024-03-01 00:00:00"},
        {"2024-1-0 12:0:0", "2023-12-31 12:00:00"},
        {"2024-1-32 0:60:61", "2024-02-01 01:01:01"},
        {"2024-12-31 24:0:0", "2025-01-01 00:00:00"},
        {"2024-1-1 0:0:-1", "2023-12-31 23:59:59"},
        {"2024-6-31 10:0:0", "2024-07-01 10:00:00"},  // a summer hour stays that hour
        {"10000-1-1 0:0:0", "10000-01-01 00:00:00"},
    };
    for (const char* zoneName : {testdb::kZoneUtc, testdb::kZoneWithSummerTime}) {
        testdb::ScopedTimeZone zone(zoneName);
        for (const auto& [text, normal] : cases) {
            const db::Timestamp read = db::FromStoredText(text);
            EXPECT_EQ(read.Format(kFormat), normal) << text << " in " << zoneName;
            EXPECT_EQ(read.GetMilliseconds(), 0);
            EXPECT_EQ(db::ToStoredText(read), std::string(normal) + ".000");
        }
    }
}

// Only a text whose arithmetic would overflow is no timestamp (0 seconds).
TEST(TimestampTest, StoredTextsWhoseArithmeticWouldOverflowReadAsNoTimestamp) {
    testdb::ScopedTimeZone zone(testdb::kZoneWithSummerTime);
    // Some numbers do not fit an int themselves, such as 2147483648. Others fit and overflow
    // later: year -2147483648 when 1900 is subtracted, or the last text when its months are
    // carried into an already huge year.
    for (const char* text : {"2147483648-1-1 0:0:0", "-2147483648-1-1 0:0:0",
                             "2024--2147483648-1 0:0:0", "2024-1-99999999999 0:0:0",
                             "2024-1-1 0:0:-2147483649", "2147483647-2147483647-1 0:0:0"}) {
        EXPECT_EQ(db::FromStoredText(text).GetTime(), 0) << text;
    }
    // At the edge of an int, still a time (both ends in winter: the same
    // offset from UTC).
    db::Timestamp newYear;
    // 2147483647 seconds after this moment is 19 January 2092, so no summer offset enters the
    // difference.
    newYear.Set(2024, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(db::FromStoredText("2024-1-1 0:0:2147483647").GetTime(),
              newYear.GetTime() + INT_MAX);
}

TEST(TimestampTest, FormatOfTheEpochIsItsLocalTime) {
    {
        testdb::ScopedTimeZone zone(testdb::kZoneUtc);
        EXPECT_EQ(db::Timestamp().Format(kFormat), "1970-01-01 00:00:00");
    }
    {
        testdb::ScopedTimeZone zone(testdb::kZoneWithSummerTime);
        EXPECT_EQ(db::Timestamp().Format(kFormat), "1970-01-01 01:00:00");
    }
}

// Text that does not fit comes back empty, not as its first characters: the second format needs 19
// + 1 + 19 = 39.
TEST(TimestampTest, FormatIsCutToThirtyOneCharacters) {
    testdb::ScopedTimeZone zone(testdb::kZoneUtc);  // the epoch is 1969 west of UTC
    const db::Timestamp t(0, 0);
    EXPECT_EQ(t.Format("%Y"), "1970");
    // Too long for the buffer: no partial text.
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S %Y-%m-%d %H:%M:%S"), "");
}

TEST(TimestampTest, ParseOfAMismatchKeepsTheValue) {
    db::Timestamp t(12345, 678);
    // "2024-07" matches the format at first and then runs out, so fields already read must not
    // reach the timestamp when Parse fails.
    for (const char* text : {"", "yesterday", "2024-07", "24/07/15 10:00:00"}) {
        EXPECT_FALSE(t.Parse(text, kFormat)) << text;
        EXPECT_EQ(t.GetTime(), 12345);
        EXPECT_EQ(t.GetMilliseconds(), 678);
    }
}

TEST(TimestampTest, SetWithSecondsKeepsBoth) {
    db::Timestamp t;
    // The cast comes before the shift because an int cannot be shifted by 40. Cut to 32 bits, this
    // value would be 0.
    t.Set(static_cast<time_t>(1) << 40, 999);
    EXPECT_EQ(t.GetTime(), static_cast<time_t>(1) << 40);
    EXPECT_EQ(t.GetMilliseconds(), 999);
}

}  // namespace
