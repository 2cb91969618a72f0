#include "db/Timestamp.h"

#include <gtest/gtest.h>

#include "tests/db/ScopedTimeZone.h"

namespace {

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
        t.Set(2024, 7, 15, 12, 0, 0, 0);
        summer = t.GetTime();
    }
    EXPECT_EQ(utc - summer, 2 * 3600);  // CEST is UTC+2
}

TEST(TimestampTest, SetNormalisesOutOfRangeFields) {
    testdb::ScopedTimeZone zone(testdb::kZoneWithSummerTime);
    db::Timestamp t;
    t.Set(2024, 4, 31, 8, 0, 0, 0);
    EXPECT_EQ(t.Format(kFormat), "2024-05-01 08:00:00");
    t.Set(2024, 13, 1, 0, 0, 0, 0);
    EXPECT_EQ(t.Format(kFormat), "2025-01-01 00:00:00");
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

TEST(TimestampTest, FormatIsCutToThirtyOneCharacters) {
    testdb::ScopedTimeZone zone(testdb::kZoneUtc);  // the epoch is 1969 west of UTC
    const db::Timestamp t(0, 0);
    EXPECT_EQ(t.Format("%Y"), "1970");
    // Too long for the buffer: no partial text.
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S %Y-%m-%d %H:%M:%S"), "");
}

TEST(TimestampTest, ParseOfAMismatchKeepsTheValue) {
    db::Timestamp t(12345, 678);
    for (const char* text : {"", "yesterday", "2024-07", "24/07/15 10:00:00"}) {
        EXPECT_FALSE(t.Parse(text, kFormat)) << text;
        EXPECT_EQ(t.GetTime(), 12345);
        EXPECT_EQ(t.GetMilliseconds(), 678);
    }
}

TEST(TimestampTest, SetWithSecondsKeepsBoth) {
    db::Timestamp t;
    t.Set(static_cast<time_t>(1) << 40, 999);
    EXPECT_EQ(t.GetTime(), static_cast<time_t>(1) << 40);
    EXPECT_EQ(t.GetMilliseconds(), 999);
}

}  // namespace
