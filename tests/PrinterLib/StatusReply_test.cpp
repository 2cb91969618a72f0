/*
 * Checks how StatusReply turns a raw status block into values and how replies are copied and
 * compared. Blocks are built from id and data records and handed to SetReply, which either takes
 * the block or leaves the reply as it was. Getters decode the records, while setters add values
 * that the block does not carry, such as error codes, ink slot states and mechanical parameters.
 * The media record is decoded by a separate ParseMediaRecord call after SetReply, and until then
 * the current bank is -1.
 */
#include "PrinterLib/StatusReply.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ImplementationError.h"
#include "tests/PrinterLib/StatusReplyBlock.h"

namespace PrinterLib {
namespace {

using statustest::Block;
using statustest::Body;
using statustest::Bytes;
using statustest::Cat;
using statustest::Fill;
using statustest::JobName;
using statustest::PlaceholderJobName;
using statustest::Rec;
using statustest::Text;

TEST(StatusReplyTest, HeaderIsSkippedOnlyWhenAllTenBytesMatch) {
    const Bytes body = Body({{0x01, {4}}});
    StatusReply withHeader;
    const Bytes block = Block(body);
    ASSERT_TRUE(withHeader.SetReply(block.data(), static_cast<int>(block.size()), 0));
    EXPECT_EQ(withHeader.GetStatusCode(), 4);
    // The body is one record of id, length and one data byte. Neither the header nor the two
    // length bytes count.
    EXPECT_EQ(withHeader.GetBodySize(), 3);

    StatusReply plain;
    const Bytes noHeader = Block(body, false);
    ASSERT_TRUE(plain.SetReply(noHeader.data(), static_cast<int>(noHeader.size()), 0));
    EXPECT_EQ(plain.GetStatusCode(), 4);

    // "ST3": no header, so "@B" is read as a length far beyond the block.
    Bytes wrong = block;
    // Index 7 is the digit 2 of the header text.
    wrong[7] = '3';
    StatusReply rejected;
    // Read as a length with the low byte first, 0x40 and 0x42 give 0x4240, or 16960, while the
    // block has 15 bytes.
    EXPECT_FALSE(rejected.SetReply(wrong.data(), static_cast<int>(wrong.size()), 0));
    EXPECT_FALSE(rejected.HasReply());
}

TEST(StatusReplyTest, ZeroLengthBodyIsNoReply) {
    const Bytes block = Block({});
    StatusReply reply;
    // SetReply takes the block and stores its read result, yet HasReply stays false. A true result
    // here does not mean that there are records to read.
    ASSERT_TRUE(reply.SetReply(block.data(), static_cast<int>(block.size()), 0));
    EXPECT_FALSE(reply.HasReply());
    EXPECT_FALSE(reply.IsOnline());
    EXPECT_EQ(reply.GetReadResult(), 0);
}

// Read result -5 is passed with each bad block. It must not be stored either, so a rejected call
// changes nothing at all.
TEST(StatusReplyTest, RejectedBlockLeavesReplyAndItsRecordsAsTheyWere) {
    StatusReply reply;
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x04, {16}}}, 0));
    const Bytes longer = {0x09, 0x00, 0x01, 0x01, 0x02};  // says 9, holds 3
    EXPECT_FALSE(reply.SetReply(longer.data(), static_cast<int>(longer.size()), -5));
    EXPECT_FALSE(reply.SetReply(nullptr, 10, -5));
    const Bytes oneByte = {0x00};
    EXPECT_FALSE(reply.SetReply(oneByte.data(), 1, -5));
    EXPECT_EQ(reply.GetReadResult(), 0);
    EXPECT_EQ(reply.GetStatusCode(), 4);
    // The warning codes must survive together with the body they came from.
    EXPECT_EQ(reply.GetWarningCodes(), std::vector<int>{16});
}

TEST(StatusReplyTest, RecordIndexTakesTheLastOccurrenceAndDropsAnOverrunningRecord) {
    StatusReply reply;
    Bytes body = Body({{0x01, {2}}, {0x02, {9}}, {0x01, {4}}});
    body.insert(body.end(), {0x0C, 0x05, 0x58});  // claims 5 data bytes, has 1
    const Bytes block = Block(body);
    ASSERT_TRUE(reply.SetReply(block.data(), static_cast<int>(block.size()), 0));
    // Record 01h occurs twice, with 2 and then 4, and the later one counts. The overrunning record
    // at the end does not harm those before it.
    EXPECT_EQ(reply.GetStatusCode(), 4);
    EXPECT_EQ(reply.GetErrorCode(), 9);
    // Record 0Ch was dropped, so the cleaning time is the 0 that a missing record gives.
    EXPECT_EQ(reply.GetCleaningTime(), 0);

    // A lone trailing id byte is no record.
    Bytes trailing = Body({{0x13, {3}}});
    trailing.push_back(0x01);
    const Bytes block2 = Block(trailing);
    ASSERT_TRUE(reply.SetReply(block2.data(), static_cast<int>(block2.size()), 0));
    EXPECT_EQ(reply.GetCancelCode(), 3);
    // The reply is reused, so Offline also shows that the status 4 of the first block is gone from
    // the index.
    EXPECT_EQ(reply.GetStatusCode(), STATUS_CODE_Offline);
}

TEST(StatusReplyTest, StatusAndErrorCodes) {
    struct Case {
        const char* name;
        std::vector<Rec> records;
        int readResult;
        int status;
        int error;
    };
    // A missing or empty record gives Offline for either code. A read result of PrinterOffline
    // overrides the status record but not the error record, which still gives 3. The byte is
    // unsigned, so 255 stays 255 and does not become -1.
    const std::vector<Case> cases = {
        {"idle", {{0x01, {4}}, {0x02, {0}}}, 0, 4, 0},
        {"no records", {{0x13, {1}}}, 0, STATUS_CODE_Offline, STATUS_CODE_Offline},
        {"empty records", {{0x01, {}}, {0x02, {}}}, 0, STATUS_CODE_Offline, STATUS_CODE_Offline},
        {"offline copy",
         {{0x01, {4}}, {0x02, {3}}},
         PIOErr::PrinterOffline,
         STATUS_CODE_Offline,
         3},
        {"code 255", {{0x01, {255}}}, 0, 255, STATUS_CODE_Offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, c.records, c.readResult));
        EXPECT_EQ(reply.GetStatusCode(), c.status);
        EXPECT_EQ(reply.GetErrorCode(), c.error);
    }
    StatusReply empty;
    EXPECT_EQ(empty.GetStatusCode(), STATUS_CODE_Offline);
    EXPECT_EQ(empty.GetErrorCode(), STATUS_CODE_Offline);
    EXPECT_FALSE(empty.IsOnline());
}

TEST(StatusReplyTest, SerialNumberFromItsRecordOrTheOtherOne) {
    struct Case {
        const char* name;
        std::vector<Rec> records;
        PIOErr result;
        std::string serial;
    };
    // Record 40h is preferred wherever it stands in the body, as the first row lists it after 1Fh.
    // Record 1Fh steps in when 40h is missing or empty, and the call fails only when neither has
    // text.
    const std::vector<Case> cases = {
        {"primary", {{0x1F, Text("ALT")}, {0x40, Text("SN1")}}, PIOErr::OK, "SN1"},
        {"stops at zero", {{0x40, Cat(Text("AB"), {0, 'C'})}}, PIOErr::OK, "AB"},
        {"empty primary", {{0x40, {}}, {0x1F, Text("ALT")}}, PIOErr::OK, "ALT"},
        {"only other", {{0x1F, Text("ALT")}}, PIOErr::OK, "ALT"},
        {"none", {{0x01, {4}}}, PIOErr::PrinterReply, ""},
        {"both empty", {{0x40, {}}, {0x1F, {}}}, PIOErr::PrinterReply, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, c.records));
        std::string serial = "old";
        EXPECT_EQ(reply.GetSerialNumber(serial), c.result);
        EXPECT_EQ(serial, c.serial);
    }
    StatusReply empty;
    std::string serial = "old";
    EXPECT_EQ(empty.GetSerialNumber(serial), PIOErr::PrinterReply);
    EXPECT_TRUE(serial.empty());
}

TEST(StatusReplyTest, StatusTextFollowsTheCodeJobAndErrors) {
    struct Case {
        const char* name;
        std::vector<Rec> records;
        std::vector<int> errorCodes;
        std::string text;
    };
    // A real job name turns an idle or busy printer into Printing, while the placeholder or a
    // record too short to hold a name counts as no job. Status 0 gives Error, except when the
    // codes are 7 in the list or 1 in record 02h. One other code in the list is enough for Error,
    // as 7 and 3 show, and a filled list outranks the record, as 1 with list 5 shows.
    const std::vector<Case> cases = {
        {"idle", {{0x01, {4}}}, {}, "Ready"},
        {"idle placeholder job", {{0x01, {4}}, {0x19, PlaceholderJobName()}}, {}, "Ready"},
        {"idle real job", {{0x01, {4}}, {0x19, JobName("Poster")}}, {}, "Printing"},
        {"busy job", {{0x01, {2}}, {0x19, JobName("Poster")}}, {}, "Printing"},
        {"wait no job", {{0x01, {3}}}, {}, "Operating"},
        {"error", {{0x01, {0}}}, {}, "Error"},
        {"error list 7", {{0x01, {0}}}, {7}, "Operating"},
        {"error list 7 and 3", {{0x01, {0}}}, {7, 3}, "Error"},
        {"error record 1", {{0x01, {0}}, {0x02, {1}}}, {}, "Operating"},
        {"error record 1 but list 5", {{0x01, {0}}, {0x02, {1}}}, {5}, "Error"},
        {"cleaning", {{0x01, {7}}}, {}, "Operating"},
        {"code 200", {{0x01, {200}}}, {}, "Operating"},
        {"no status record", {{0x13, {0}}}, {}, "Offline"},
        {"job record too short", {{0x01, {4}}, {0x19, {0, 0, 0}}}, {}, "Ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, c.records));
        // The list is set after Fill; an empty one leaves the decision to record 02h.
        reply.SetErrorCodes(c.errorCodes);
        EXPECT_EQ(reply.GetStatusText(), c.text);
    }
}

TEST(StatusReplyTest, StoredTextWinsAndAnOfflineReadStaysOffline) {
    StatusReply stored;
    ASSERT_TRUE(Fill(stored, {{0x01, {4}}}));
    // A stored text outranks what the status code would give, here Ready.
    stored.SetStatusText(StatusTextUpdating);
    EXPECT_EQ(stored.GetStatusText(), "Updating");

    StatusReply unread;
    ASSERT_TRUE(Fill(unread, {{0x01, {4}}}, PIOErr::PrinterOffline));
    // The body says idle, but the read result decides first.
    EXPECT_EQ(unread.GetStatusText(), "Offline");
}

TEST(StatusReplyTest, StatusTextsAreTheReportedOnes) {
    EXPECT_EQ(StatusTextOffline, "Offline");
    EXPECT_EQ(StatusTextError, "Error");
    EXPECT_EQ(StatusTextPrinting, "Printing");
    EXPECT_EQ(StatusTextOperating, "Operating");
    EXPECT_EQ(StatusTextReady, "Ready");
    EXPECT_EQ(StatusTextUpdating, "Updating");
    // The leading underscore is part of the text, so code that compares it must include it.
    EXPECT_EQ(StatusTextWarning, "_Warning");
    EXPECT_EQ(StatusTextSleeping, "Sleeping");
}

// SetAsCopy keeps the records and error codes of the old reply but marks the copy as an offline
// read. The code passed in does not come back from GetStatusCode, which says Offline in each row;
// it shows in the text and in IsOfflineBusy.
TEST(StatusReplyTest, CopyForAnUnreadablePrinter) {
    StatusReply old;
    ASSERT_TRUE(Fill(old, {{0x01, {4}}, {0x13, {6}}}));
    old.SetErrorCodes({12});
    struct Case {
        int code;
        std::string text;
        bool offlineBusy;
    };
    // Idle still gives the text Ready although the status code of the copy is Offline, so callers
    // must not derive one from the other. Of these codes, Busy and InkStirring alone make the copy
    // offline but busy.
    const std::vector<Case> cases = {
        {STATUS_CODE_Busy, "Operating", true},        {STATUS_CODE_Error, "Error", false},
        {STATUS_CODE_Idle, "Ready", false},           {STATUS_CODE_Shutdown, "Offline", false},
        {STATUS_CODE_InkStirring, "Operating", true}, {STATUS_CODE_NWStandby, "Offline", false},
        {STATUS_CODE_Offline, "Offline", false},      {STATUS_CODE_Undefined, "Offline", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StatusReply copy;
        ASSERT_TRUE(copy.SetAsCopy(old, c.code));
        EXPECT_EQ(copy.GetReadResult(), PIOErr::PrinterOffline);
        EXPECT_EQ(copy.GetStatusCode(), STATUS_CODE_Offline);
        EXPECT_EQ(copy.GetStatusText(), c.text);
        EXPECT_EQ(copy.IsOfflineBusy(), c.offlineBusy);
        // Cancel code 6 comes from record 13h of the old reply, which shows that the body was
        // copied.
        EXPECT_EQ(copy.GetCancelCode(), 6);
        EXPECT_EQ(copy.GetErrorCodes(), std::vector<int>{12});
    }
}

TEST(StatusReplyTest, AssignCopiesTheCarriedValuesOnly) {
    StatusReply other;
    ASSERT_TRUE(Fill(
        other, {{0x01, {4}}, {0x04, {34}}, {0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 7, 11}}}));
    // Parsing gives the source a bank, so the -1 expected of the copy below shows that the bank is
    // not carried.
    ASSERT_EQ(other.ParseMediaRecord(), PIOErr::OK);
    other.SetErrorCodes({3});
    other.SetCleaningAux(9);
    other.SetCleaningElapsed(42);
    other.SetNoticeCleaningInfo({1, 2, 3});
    other.SetInkSlotStates({1, 0});
    picojson::value params(picojson::object{{"MediaName", picojson::value("Film")}});
    // SetMechaParam exchanges the values, so params holds the former parameters of other after
    // this call.
    other.SetMechaParam(params);

    StatusReply copy;
    ASSERT_TRUE(copy.Assign(other, 0));
    EXPECT_EQ(copy.GetStatusCode(), 4);
    EXPECT_EQ(copy.GetStatusText(), "Ready");
    EXPECT_EQ(copy.GetErrorCodes(), std::vector<int>{3});
    EXPECT_EQ(copy.GetCleaningAux(), 9);
    EXPECT_EQ(copy.GetInkSlotStates(), (std::vector<int>{1, 0}));
    EXPECT_EQ(copy.GetMediaName(), "Film");
    EXPECT_EQ(copy.GetWarningCodes(), std::vector<int>{34});
    // Not carried: these belong to the read that made the reply.
    EXPECT_EQ(copy.GetCleaningElapsed(), 0);
    EXPECT_TRUE(copy.GetNoticeCleaningInfo().IsZero());
    // The body is copied but not the decoded media record. A copy that needs the bank must call
    // ParseMediaRecord itself.
    EXPECT_EQ(copy.GetCurrentBank(), -1);
    // The source is untouched.
    EXPECT_EQ(other.GetMediaName(), "Film");

    StatusReply moved;
    // These values differ from those in other, so the checks below can tell a value that was taken
    // over from one that was kept.
    moved.SetInkSlotStates({5});
    picojson::value mine(picojson::object{{"MediaName", picojson::value("Mine")}});
    moved.SetMechaParam(mine);
    ASSERT_TRUE(moved.Assign(std::move(other), 0));
    EXPECT_EQ(moved.GetStatusCode(), 4);
    EXPECT_EQ(moved.GetStatusText(), "Ready");
    EXPECT_EQ(moved.GetErrorCodes(), std::vector<int>{3});
    EXPECT_EQ(moved.GetMediaName(), "Film");
    // Unlike the copy above, which took {1, 0} from the source, the moving form leaves the
    // target's own slot states in place.
    EXPECT_EQ(moved.GetInkSlotStates(), std::vector<int>{5});
    // The source gave its body away and got the previous parameters.
    EXPECT_FALSE(other.HasReply());  // NOLINT(bugprone-use-after-move)
    // The source lost its body, so its status falls back to Offline and its warning codes go too.
    EXPECT_EQ(other.GetStatusCode(), STATUS_CODE_Offline);
    EXPECT_TRUE(other.GetWarningCodes().empty());
    // The parameters are exchanged, not copied, so the source now holds what moved had before.
    EXPECT_EQ(other.GetMediaName(), "Mine");
}

TEST(StatusReplyTest, CopyingAnEmptyReplyEmptiesAndKeepsTheReadResult) {
    StatusReply target;
    ASSERT_TRUE(Fill(target, {{0x01, {4}}, {0x04, {20}}}, 0));
    StatusReply empty;
    // Assigning an empty reply counts as success. The read result stays 0: neither the -5 passed
    // here nor the one held by empty is taken.
    ASSERT_TRUE(target.Assign(empty, -5));
    EXPECT_FALSE(target.HasReply());
    EXPECT_EQ(target.GetReadResult(), 0);
    EXPECT_EQ(target.GetStatusCode(), STATUS_CODE_Offline);
    EXPECT_TRUE(target.GetWarningCodes().empty());
}

// The warning list always belongs to the current body. A new body replaces it and does not add to
// it, and a body without record 04h empties it.
TEST(StatusReplyTest, WarningCodesFollowEachNewBody) {
    StatusReply reply;
    ASSERT_TRUE(Fill(reply, {{0x04, {16, 34}}}));
    EXPECT_EQ(reply.GetWarningCodes(), (std::vector<int>{16, 34}));
    ASSERT_TRUE(Fill(reply, {{0x04, {72}}}));
    EXPECT_EQ(reply.GetWarningCodes(), std::vector<int>{72});
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}}));
    EXPECT_TRUE(reply.GetWarningCodes().empty());
}

// Builds the same reply on each call, so a changed one differs from the base only in what the case
// touched. Fill has to come before ParseMediaRecord, which decodes the body.
StatusReply Baseline() {
    StatusReply reply;
    Fill(reply,
         {{0x01, {4}}, {0x0C, {0x10, 0}}, {0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 7, 11}}});
    reply.ParseMediaRecord();
    reply.SetErrorCodes({3});
    reply.SetInkSlotStates({1, 1});
    return reply;
}

// Each case changes one thing on a fresh Baseline. A value added to StatusReply that should count
// as a change needs a row here.
TEST(StatusReplyTest, DiffersOnEachComparedValueAndNotOnTheOthers) {
    struct Case {
        const char* name;
        void (*change)(StatusReply&);
        bool differs;
    };
    const std::vector<Case> cases = {
        {"nothing", [](StatusReply&) {}, false},
        {"text", [](StatusReply& r) { r.SetStatusText(StatusTextUpdating); }, true},
        {"body byte",
         [](StatusReply& r) {
             // Only one byte differs from Baseline: the first of record 0Ch is 0x11 in place of
             // 0x10.
             Fill(r, {{0x01, {4}},
                      {0x0C, {0x11, 0}},
                      {0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 7, 11}}});
         },
         true},
        {"error codes",
         [](StatusReply& r) {
             r.SetErrorCodes({3, 4});
         },
         true},
        {"error code value", [](StatusReply& r) { r.SetErrorCodes({4}); }, true},
        {"aux", [](StatusReply& r) { r.SetCleaningAux(1); }, true},
        {"elapsed", [](StatusReply& r) { r.SetCleaningElapsed(5); }, true},
        {"mecha",
         [](StatusReply& r) {
             picojson::value v(picojson::object{{"MediaName", picojson::value("X")}});
             r.SetMechaParam(v);
         },
         true},
        {"ink slots length",
         [](StatusReply& r) {
             // One slot more, with equal leading values. The next case keeps the length and
             // changes a value, so neither check can stand in for the other.
             r.SetInkSlotStates({1, 1, 1});
         },
         true},
        {"ink slots content",
         [](StatusReply& r) {
             r.SetInkSlotStates({1, 0});
         },
         true},
        {"notice counters",
         [](StatusReply& r) {
             // The counters are left out of the comparison, so new ones alone do not make a reply
             // count as changed.
             r.SetNoticeCleaningInfo({1, 1, 1});
         },
         false},
    };
    const StatusReply base = Baseline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply changed = Baseline();
        c.change(changed);
        // Compare in both directions, since a comparison that walks just one side's lists could
        // miss extra entries on the other.
        EXPECT_EQ(changed.Differs(base), c.differs);
        EXPECT_EQ(base.Differs(changed), c.differs);
        EXPECT_EQ(changed.Equals(base), !c.differs);
    }
}

TEST(StatusReplyTest, DiffersOnMediaRecordAndBodyPresence) {
    const StatusReply base = Baseline();
    StatusReply otherBank;
    Fill(otherBank,
         {{0x01, {4}}, {0x0C, {0x10, 0}}, {0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 7, 11}}});
    otherBank.SetErrorCodes({3});
    otherBank.SetInkSlotStates({1, 1});
    // Same body, but the media record is not parsed: bank -1.
    EXPECT_TRUE(otherBank.Differs(base));
    ASSERT_EQ(otherBank.ParseMediaRecord(), PIOErr::OK);
    EXPECT_FALSE(otherBank.Differs(base));

    StatusReply empty;
    EXPECT_TRUE(empty.Differs(base));
    EXPECT_TRUE(base.Differs(empty));
    // Two replies without a body are equal, but an empty one differs from a filled one in either
    // direction.
    EXPECT_FALSE(empty.Differs(StatusReply()));
    EXPECT_FALSE(base.Differs(base));
    // The read result takes no part.
    StatusReply offlineRead = Baseline();
    StatusReply copy;
    ASSERT_TRUE(copy.Assign(offlineRead, 7));
    // Assign does not carry the bank, so without this parse the replies would differ for that
    // reason and the check would say nothing about the read result.
    copy.ParseMediaRecord();
    EXPECT_FALSE(copy.Differs(offlineRead));
}

TEST(StatusReplyTest, JobName) {
    struct Case {
        const char* name;
        Bytes data;
        PIOErr result;
        std::string job;
        bool has;
    };
    // The name starts after five leading bytes and ends at a zero byte or at the end of the
    // record, so fewer than five bytes is an error. An empty name does not mean that HasJobName is
    // false: it is true for the placeholder with a further byte and for five bytes with no text.
    const std::vector<Case> cases = {
        {"placeholder", PlaceholderJobName(), PIOErr::OK, "", false},
        {"placeholder and more", Cat(PlaceholderJobName(), {'x'}), PIOErr::OK, "", true},
        {"named", JobName("Poster"), PIOErr::OK, "Poster", true},
        {"no zero byte", Cat({1, 2, 3, 4, 5}, Text("Banner")), PIOErr::OK, "Banner", true},
        {"name empty", {9, 9, 9, 9, 9}, PIOErr::OK, "", true},
        {"too short", {0, 0, 0, 0}, PIOErr::PrinterReply, "", false},
        {"empty", {}, PIOErr::PrinterReply, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x19, c.data}}));
        std::string job = "old";
        EXPECT_EQ(reply.GetJobName(job), c.result);
        EXPECT_EQ(job, c.job);
        EXPECT_EQ(reply.HasJobName(), c.has);
        // An empty name equals nothing, not even an empty text, so a reply without a job never
        // matches.
        EXPECT_EQ(reply.JobNameEquals(c.job.c_str()), !c.job.empty());
    }
    StatusReply reply;
    ASSERT_TRUE(Fill(reply, {{0x19, JobName("Poster")}}));
    EXPECT_FALSE(reply.JobNameEquals(nullptr));
    // Neither a shortened nor a lengthened name matches; the whole name has to be equal.
    EXPECT_FALSE(reply.JobNameEquals("Poste"));
    EXPECT_FALSE(reply.JobNameEquals("Posters"));
    std::string job;
    EXPECT_EQ(StatusReply().GetJobName(job), PIOErr::PrinterReply);
}

// Units count from 1, so unit 1 is the first data byte of record 28h, and bits count from the
// lowest: 0x08 is bit 3. A unit outside the record reads as false, whereas a bit outside 0 to 7 is
// a caller's error and throws.
TEST(StatusReplyTest, PrinterUnitBits) {
    StatusReply reply;
    ASSERT_TRUE(Fill(reply, {{0x28, {0x08}}}));
    EXPECT_TRUE(reply.GetPrinterUnitInfo(1, 3));
    EXPECT_TRUE(reply.IsPWEnabled());
    EXPECT_FALSE(reply.GetPrinterUnitInfo(1, 2));
    EXPECT_FALSE(reply.GetPrinterUnitInfo(0, 3));
    EXPECT_FALSE(reply.GetPrinterUnitInfo(2, 0));
    EXPECT_FALSE(reply.GetPrinterUnitInfo(-1, 0));
    EXPECT_THROW(reply.GetPrinterUnitInfo(1, 8), zelko::implementation_error);
    EXPECT_THROW(reply.GetPrinterUnitInfo(1, -1), zelko::implementation_error);
    // EXPECT_THROW checks only the type, so the call is repeated here to look at the message and
    // the function name.
    try {
        reply.GetPrinterUnitInfo(1, 8);
    } catch (const zelko::implementation_error& e) {
        EXPECT_STREQ(e.what(), "Parameter is invalid");
        EXPECT_STREQ(e.GetFunction(), "GetPrinterUnitInfo");
    }
    EXPECT_FALSE(StatusReply().IsPWEnabled());
}

TEST(StatusReplyTest, SmallValueRecordsWithinTheirBounds) {
    struct Case {
        const char* name;
        std::vector<Rec> records;
        int cleaningTime;
        PIOErr cartResult;
        short cart;
        int cancel;
        PIOErr markResult;
        int home;
        int full;
    };
    // Values are stored low byte first: 0x58, 0x02 is 0x0258, or 600; 0xFE, 0xFF is a signed
    // short, -2; record 57h holds two such pairs, 1 and 0x2710, or 10000. A record even one byte
    // short gives the same results as a missing one, so no half-read value gets out.
    const std::vector<Case> cases = {
        {"whole",
         {{0x0C, {0x58, 0x02}}, {0x0E, {0xFE, 0xFF}}, {0x13, {5}}, {0x57, {1, 0, 0x10, 0x27}}},
         600,
         PIOErr::OK,
         -2,
         5,
         PIOErr::OK,
         1,
         10000},
        {"short",
         {{0x0C, {0x58}}, {0x0E, {0xFE}}, {0x13, {}}, {0x57, {1, 0, 0x10}}},
         0,
         PIOErr::BadArguments,
         0,
         -1,
         PIOErr::PrinterReply,
         0,
         0},
        {"missing", {{0x01, {4}}}, 0, PIOErr::BadArguments, 0, -1, PIOErr::PrinterReply, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, c.records));
        EXPECT_EQ(reply.GetCleaningTime(), c.cleaningTime);
        // The start values 77 and 7 show that the outputs are set to 0 on failure and not left
        // alone.
        short cart = 77;
        EXPECT_EQ(reply.GetReplaceCartInfo(cart), c.cartResult);
        EXPECT_EQ(cart, c.cart);
        EXPECT_EQ(reply.GetCancelCode(), c.cancel);
        int home = 7, full = 7;
        EXPECT_EQ(reply.GetEventMark(home, full), c.markResult);
        EXPECT_EQ(home, c.home);
        EXPECT_EQ(full, c.full);
    }
    StatusReply empty;
    short cart = 77;
    // Without a body the result is Sequence, unlike the BadArguments given when a body lacks the
    // record, so a caller can tell the two apart.
    EXPECT_EQ(empty.GetReplaceCartInfo(cart), PIOErr::Sequence);
    EXPECT_EQ(cart, 0);
    EXPECT_EQ(empty.GetCancelCode(), -1);
    CleaningState state;
    EXPECT_EQ(empty.GetCleaningState(state), PIOErr::Sequence);
}

// The cleaning state joins two sources: the time comes from record 0Ch, while aux and the elapsed
// seconds come from the setters.
TEST(StatusReplyTest, CleaningStateAndCounters) {
    StatusReply reply;
    ASSERT_TRUE(Fill(reply, {{0x0C, {0x58, 0x02}}}));
    reply.SetCleaningAux(3);
    reply.SetCleaningElapsed(42);
    CleaningState state;
    ASSERT_EQ(reply.GetCleaningState(state), PIOErr::OK);
    EXPECT_EQ(state.cleaningTime, 600);
    EXPECT_EQ(state.aux, 3);
    EXPECT_EQ(state.elapsedSeconds, 42);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the seconds would come
    // back negative if they passed through an int.
    reply.SetNoticeCleaningInfo({4000000000u, 2, 3});
    EXPECT_EQ(reply.GetNoticeCleaningInfo().seconds, 4000000000u);
    EXPECT_EQ(reply.GetNoticeCleaningInfo().pages, 3u);
}

TEST(StatusReplyTest, MechanicalParametersAndMediaName) {
    StatusReply reply;
    EXPECT_TRUE(reply.GetMechaParam().is<picojson::null>());
    EXPECT_EQ(reply.GetMediaName(), "");
    picojson::value value(picojson::object{{"MediaName", picojson::value(5.0)}});
    // The argument has to be a variable, because the call writes the former value back into it.
    reply.SetMechaParam(value);
    EXPECT_TRUE(value.is<picojson::null>());  // exchanged with the stored null
    EXPECT_EQ(reply.GetMediaName(), "");      // not a string
    picojson::value named(picojson::object{{"MediaName", picojson::value("Canvas")}});
    reply.SetMechaParam(named);
    EXPECT_EQ(reply.GetMediaName(), "Canvas");
    // The text itself would be a fitting name, but the name is only looked up as a member of an
    // object.
    picojson::value text("Canvas");
    reply.SetMechaParam(text);
    EXPECT_EQ(reply.GetMediaName(), "");  // not an object
}

TEST(StatusReplyTest, StatusCodeNames) {
    struct Case {
        int code;
        const char* name;
    };
    // Codes on either side of the named range, -1 and 20, give the text assert. The function thus
    // returns a printable string for a value cast from an unknown number too.
    const std::vector<Case> cases = {
        {0, "STATUS_CODE::Error"},
        {1, "STATUS_CODE::SelfPrinting"},
        {4, "STATUS_CODE::Idle"},
        {15, "STATUS_CODE::Initializing"},
        {19, "STATUS_CODE::NWStandby"},
        {STATUS_CODE_Offline, "STATUS_CODE::Offline"},
        {STATUS_CODE_Undefined, "STATUS_CODE::Undefined"},
        {-1, "assert"},
        {20, "assert"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetStatusCodeName(static_cast<STATUS_CODE>(c.code)), c.name);
    }
    std::ostringstream os;
    // The stream operator prints the same name as GetStatusCodeName, not the number.
    os << STATUS_CODE_Busy;
    EXPECT_EQ(os.str(), "STATUS_CODE::Busy");
}

// Maps a status code to an index, with 13 for codes that have no index of their own. Codes 0 to 5
// keep their value, then the gaps close up: 8 becomes 7, 13 becomes 9 and 17 becomes 12. Index 6
// is not the result of any code.
TEST(StatusReplyTest, TranslateStatusIndex) {
    const StatusReply reply;
    const int expected[] = {0, 1, 2, 3, 4, 5, 13, 13, 7, 8, 13, 13, 13, 9, 13, 10, 11, 12};
    for (unsigned i = 0; i < 18; ++i) EXPECT_EQ(reply.TranslateStatusIndex(i), expected[i]) << i;
    EXPECT_EQ(reply.TranslateStatusIndex(18), 13);
    // This is what -1 becomes as an unsigned value, so a negative code ends at 13 as well.
    EXPECT_EQ(reply.TranslateStatusIndex(0xFFFFFFFFu), 13);
}

}  // namespace
}  // namespace PrinterLib
