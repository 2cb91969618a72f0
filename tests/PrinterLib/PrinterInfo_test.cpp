/*
 * Checks the record kept for each printer: fixed string positions, a store of named JSON members
 * and a swappable status record. Setters change one part at a time, GetValue copies the strings,
 * and Reset returns the record to the state it had when made, keeping only its key. The registry
 * hands out one shared record per key, and the last two tests read a record while another thread
 * writes to it.
 */
#include "PrinterLib/PrinterInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

namespace PrinterLib {
namespace {

TEST(PrinterInfoTest, NewRecordHoldsOnlyItsKeyAndAnEmptyStatus) {
    PrinterInfo info("K");
    const PrinterInfoValue value = info.GetValue();
    EXPECT_EQ(value[0].ToUtf8(), "K");
    for (int i = 1; i < PrinterInfoValue::Count; ++i) EXPECT_TRUE(value[i].empty()) << i;
    // Members that were never set read as zero or as an empty object or array, so a caller cannot
    // tell "absent" from "zero" by the value.
    EXPECT_EQ(info.GetNumber("longterminfo_date"), 0);
    EXPECT_TRUE(info.GetObject("mediaParam").empty());
    EXPECT_TRUE(info.GetArray("media_changed_info").empty());
    // A new record already has a status object, so readers need no null check until somebody
    // stores a null one.
    ASSERT_TRUE(info.GetStatusReply());
    EXPECT_FALSE(info.GetStatusReply()->HasReply());
    EXPECT_EQ(info.GetStatusReply()->GetStatusText(), "Offline");
}

TEST(PrinterInfoTest, SettersLandInTheirPositions) {
    PrinterInfo info("K");
    info.SetModelName(zelko::String("M"));
    info.SetIPAddress(zelko::String("127.0.0.5"));
    info.SetRegionID(zelko::String("R"));
    info.SetFirmVersion(zelko::String("F"));
    // Position 0 is the key, and the four setters fill 1, 2, 4 and 7. Code that reads by index
    // depends on these numbers.
    const PrinterInfoValue value = info.GetValue();
    EXPECT_EQ(value[1].ToUtf8(), "M");
    EXPECT_EQ(value[2].ToUtf8(), "127.0.0.5");
    EXPECT_EQ(value[4].ToUtf8(), "R");
    EXPECT_EQ(value[7].ToUtf8(), "F");
    for (int i : {3, 5, 6, 8}) EXPECT_TRUE(value[i].empty()) << i;
}

TEST(PrinterInfoTest, StoreMembersAnswerOnlyForTheirOwnType) {
    PrinterInfo info("K");
    info.SetValue("mediaParam", picojson::object{{"1", picojson::value(2.0)}});
    info.SetValue("longterminfo_date", 12.0);
    // A getter of the wrong type answers as if the member were absent; it neither converts nor
    // throws.
    EXPECT_EQ(info.GetNumber("mediaParam"), 0);
    EXPECT_TRUE(info.GetObject("longterminfo_date").empty());
    EXPECT_EQ(info.GetObject("mediaParam").size(), 1u);

    info.SetValue("mediaUpdateDate", std::string("2024"));
    // Storing under an existing name replaces the member together with its type, here text by a
    // number.
    info.SetValue("mediaUpdateDate", 1.0);
    EXPECT_EQ(info.GetNumber("mediaUpdateDate"), 1);
}

TEST(PrinterInfoTest, NonFiniteNumberThrowsAndKeepsThePreviousMember) {
    PrinterInfo info("K");
    info.SetValue("longterminfo_date", 5.0);
    // JSON has no form for these values, and picojson throws when a value is made from one, which
    // has to happen before the old member is touched.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(info.SetValue("longterminfo_date", bad), std::overflow_error);
        EXPECT_EQ(info.GetNumber("longterminfo_date"), 5);
    }
    // The lock was released on the way out.
    info.SetValue("longterminfo_date", 6.0);
    EXPECT_EQ(info.GetNumber("longterminfo_date"), 6);
}

TEST(PrinterInfoTest, ResetKeepsOnlyTheKey) {
    PrinterInfo info("K");
    info.SetModelName(zelko::String("M"));
    info.SetFirmVersion(zelko::String("F"));
    info.SetValue("longterminfo_date", 5.0);
    boost::shared_ptr<StatusReply> reply(new StatusReply());
    reply->SetStatusText("Updating");
    info.SetStatusReply(reply);
    info.Reset();
    const PrinterInfoValue value = info.GetValue();
    EXPECT_EQ(value[0].ToUtf8(), "K");
    for (int i = 1; i < PrinterInfoValue::Count; ++i) EXPECT_TRUE(value[i].empty()) << i;
    EXPECT_EQ(info.GetNumber("longterminfo_date"), 0);
    // Reset puts a fresh status record in place, not a null pointer, so this call needs no check.
    EXPECT_EQ(info.GetStatusReply()->GetStatusText(), "Offline");
}

TEST(PrinterInfoTest, JsonFindersRefuseOtherTypes) {
    picojson::object o;
    SetJsonValue(o, "n", 3.0);
    SetJsonValue(o, "s", "text");
    // The finders return a pointer into the object, or null when the name is absent or holds
    // another type. The pointer is good only as long as the member is.
    ASSERT_NE(FindJsonNumber(o, "n"), nullptr);
    EXPECT_EQ(*FindJsonNumber(o, "n"), 3);
    EXPECT_EQ(FindJsonNumber(o, "s"), nullptr);
    EXPECT_EQ(FindJsonString(o, "n"), nullptr);
    EXPECT_EQ(FindJsonString(o, "missing"), nullptr);
    ASSERT_NE(FindJsonString(o, "s"), nullptr);
    EXPECT_EQ(*FindJsonString(o, "s"), "text");
    EXPECT_THROW(SetJsonValue(o, "n", std::nan("")), std::overflow_error);
    EXPECT_EQ(*FindJsonNumber(o, "n"), 3);
    // A failed set under a new name must not leave an empty entry behind either.
    EXPECT_THROW(SetJsonValue(o, "new", std::nan("")), std::overflow_error);
    EXPECT_EQ(o.count("new"), 0u);
}

TEST(PrinterInfoRegistryTest, SameKeySameRecordAndCaseMatters) {
    const auto a = PrinterInfoRegistry.Get("RegistryKey", std::string("RegistryKey"));
    const auto b = PrinterInfoRegistry.Get("RegistryKey", std::string("RegistryKey"));
    const auto c = PrinterInfoRegistry.Get("registrykey", std::string("registrykey"));
    ASSERT_TRUE(a && c);
    // Compares the pointers: both callers share one record, so a change made through one is seen
    // through the other.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(PrinterInfoConcurrencyTest, ValueCopyNeverMixesAString) {
    PrinterInfo info("K");
    // The two strings differ in letter and in length, so a copy made of parts of both would equal
    // neither.
    const zelko::String longA(std::string(200, 'a'));
    const zelko::String longB(std::string(300, 'b'));
    // Set before the writer starts, so the model name is never empty in the loop. The address is
    // first set by the writer, which is why the check below also allows an empty one.
    info.SetModelName(longA);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i) {
            info.SetModelName(i % 2 ? longA : longB);
            info.SetIPAddress(i % 2 ? longB : longA);
        }
        stop = true;
    });
    while (!stop) {
        // Each string is checked by itself, because the two setters are separate calls and a copy
        // may fall between them.
        const PrinterInfoValue value = info.GetValue();
        EXPECT_TRUE(value[1] == longA || value[1] == longB);
        EXPECT_TRUE(value[2].empty() || value[2] == longA || value[2] == longB);
    }
    writer.join();
}

// The update stores new records while handlers read the latest one; a
// reader always gets a whole record: old, new, or the empty one a reset puts in place.
TEST(PrinterInfoConcurrencyTest, StatusRecordIsSwappedWhileRead) {
    PrinterInfo info("K");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i) {
            // A new record is filled before it is stored and is not changed afterwards, so readers
            // need no lock for its contents.
            auto reply = boost::shared_ptr<StatusReply>(new StatusReply());
            reply->SetStatusText(i % 2 ? "Updating" : "Idle");
            info.SetStatusReply(reply);
            if (i % 500 == 0) info.Reset();
        }
        stop = true;
    });
    while (!stop) {
        // The reader's own shared pointer keeps this record alive even if the writer replaces it
        // before the text is read.
        const boost::shared_ptr<const StatusReply> reply = info.GetStatusReply();
        ASSERT_TRUE(reply);
        const std::string text = reply->GetStatusText();
        EXPECT_TRUE(text == "Updating" || text == "Idle" || text == "Offline") << text;
    }
    writer.join();
}

}  // namespace
}  // namespace PrinterLib
