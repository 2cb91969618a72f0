/*
 * Exercises the reading of media banks against a simulated printer. Gather asks for the media
 * list, compares it with the list kept in printer.info, reads parameters and backup data for banks
 * that differ, and then updates the cache and the stored media IDs. Tests provoke a change or a
 * fault in the simulator, gather, and compare the commands received with what was cached. Most
 * later-run tests call ReadAll first, because an empty cache makes every listed bank count as
 * changed. RefreshMediaInfo builds on the same read and hands the current bank's media to a status
 * reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "support/MakeString.h"
#include "support/MediaIDStorageReader.h"
#include "tests/families/k47/MediaPrinter.h"

namespace PrinterLib {
namespace {

using namespace mediatest;

// Opens a new reader on each call, so the result shows what is stored at that moment. The vector
// is indexed by bank number.
std::vector<std::uint32_t> StoredMediaIDs() {
    MediaIDStorageReader reader(zelko::String(simtest::SimulatedPrinter::kSerial));
    return reader.GetMediaIDs();
}

// GoogleTest builds a new fixture for each test, so every test starts with its own printer and
// nothing gathered.
class MediaInfoTest : public ::testing::Test {
protected:
    // Reads every bank once, as the first update after start does.
    void ReadAll() {
        // A failed ASSERT here leaves only ReadAll, not the calling test. The requests are cleared
        // last so that D4Commands afterwards shows just what the test itself caused.
        picojson::object out;
        ASSERT_EQ(printer.Gather(out), PIOErr::OK);
        printer.ClearRequests();
    }

    MediaPrinter printer;
};

TEST_F(MediaInfoTest, FirstRunReadsEveryBankIntoTheCacheAndTheMediaIDStore) {
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);

    const Commands sent = printer.D4Commands();
    // One list command plus two reads for each of 50 banks: 1 + 50 * 2 = 101. Parameters and
    // backup alternate, so bank 50's reads are at 99 and 100.
    ASSERT_EQ(sent.size(), 101u);
    EXPECT_EQ(sent[0], MediaInfoCommand());
    EXPECT_EQ(sent[1], ReadParameters(1));
    EXPECT_EQ(sent[2], ReadBackup(1));
    EXPECT_EQ(sent[99], ReadParameters(50));
    EXPECT_EQ(sent[100], ReadBackup(50));

    const picojson::array& media = out["media"].get<picojson::array>();
    ASSERT_EQ(media.size(), 50u);
    EXPECT_EQ(media.front().get<double>(), 1);
    EXPECT_EQ(media.back().get<double>(), 50);
    const std::string date = out["utc"].get<std::string>();
    EXPECT_EQ(date.size(), 23u) << date;  // "2026-12-16 00:01:23.456"

    // The cache is keyed by the bank number as decimal text, hence "1" and "50" below.
    const picojson::object cache = printer.info.GetObject("mediaParam");
    EXPECT_EQ(cache.size(), 50u);
    // Bank 1 as the simulator holds it.
    const picojson::object expected = Json(R"({
        "BaseMedia": 1, "PlatenGap": 2, "DryTime": 1, "Tension": 3, "PaperSuction": 4,
        "RemoveSkew": 1, "AfterHeaterTemperature": 40, "MediaFeedSpeed": 5, "RollSetting": 0,
        "DryFeed": 1, "WindingUpTension": 2, "PressureRollerLoad": 1, "AvoidRubbing": 4660,
        "PreventSticking": 0, "MediaName": "Bank 01", "MediaID": 4097, "RegisteredFlag": 1,
        "CarriageMovement": 0, "ColorShadingReduction": 1, "BlankAreaFeed": 0,
        "PrintMultipleLayers": 1, "MediaTable": "AbALAAECAwQFBgcICQoLDA0ODw==", "No": 1})");
    EXPECT_EQ(picojson::value(cache.at("1")), picojson::value(expected));
    EXPECT_EQ(cache.at("50").get("No").get<double>(), 50);

    EXPECT_EQ(printer.info.GetArray("media_changed_info").size(), 50u);
    EXPECT_EQ(printer.info.Store().at("mediaUpdateDate").get<std::string>(), date);
    const std::vector<std::uint32_t> ids = StoredMediaIDs();
    // Slot 0 belongs to no bank, so 50 banks need 51 entries. Bank 50 has 0x1000 + 50 = 0x1032.
    ASSERT_EQ(ids.size(), 51u);
    EXPECT_EQ(ids[1], 0x1001u);
    EXPECT_EQ(ids[50], 0x1032u);
}

TEST_F(MediaInfoTest, UnchangedListSendsOneCommandAndStoresNothing) {
    ReadAll();
    // Held as a copy, so the comparison at the end would notice a date written by the second run.
    const picojson::value date = printer.info.Store().at("mediaUpdateDate");
    picojson::object out;
    EXPECT_EQ(printer.Gather(out), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), Commands{MediaInfoCommand()});
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(printer.info.Store().at("mediaUpdateDate"), date);
}

TEST_F(MediaInfoTest, OnlyTheChangedBankIsReadAndReplacedInCacheAndStore) {
    ReadAll();
    // Bank 6 is kept as a control: it must come through the partial update unchanged.
    const picojson::value bank6 = GetBankMediaParam(printer.info, 6);
    // Bank 7 gets another name and media ID on the printer's panel.
    printer.Media("k47_media_bank", R"("bank":7,"items":{"23":"4e6577","24":"efbeadde"})");

    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(),
              (Commands{MediaInfoCommand(), ReadParameters(7), ReadBackup(7)}));
    EXPECT_EQ(picojson::value(out["media"]).serialize(), "[7]");

    EXPECT_EQ(printer.info.GetObject("mediaParam").size(), 50u);
    EXPECT_EQ(GetBankMediaParam(printer.info, 6), bank6);
    const picojson::value bank7 = GetBankMediaParam(printer.info, 7);
    EXPECT_EQ(bank7.get("MediaName").get<std::string>(), "New");
    // The item's bytes ef be ad de are little-endian, giving 0xDEADBEEF. That is above the largest
    // signed 32-bit value, so the ID has to be treated as unsigned all the way to the JSON number
    // and the store.
    EXPECT_EQ(bank7.get("MediaID").get<double>(), 0xDEADBEEF);
    EXPECT_EQ(StoredMediaIDs()[7], 0xDEADBEEFu);
    EXPECT_EQ(StoredMediaIDs()[6], 0x1006u);
}

TEST_F(MediaInfoTest, MediaNameKeepsInnerBytesAndLosesTrailingWhiteSpace) {
    struct Case {
        const char* hex;
        std::string name;
    };
    // White space is stripped only at the end: "20410d0a0b0c09" keeps its leading space and loses
    // CR, LF, VT, FF and tab. NUL is not white space, so "410000" stays three bytes long, and the
    // expected string needs an explicit length to hold them.
    const Case cases[] = {
        {"41422020", "AB"},
        {"", ""},
        {"410000", std::string("A\0\0", 3)},
        {"20410d0a0b0c09", " A"},
    };
    for (const Case& c : cases) {
        // Setting the item also marks bank 3 as changed, so each pass reads it again. The first
        // pass reads all the banks, as nothing is cached yet.
        printer.Media("k47_media_bank", R"("bank":3,"items":{"23":")" + std::string(c.hex) + "\"}");
        picojson::object out;
        ASSERT_EQ(printer.Gather(out), PIOErr::OK) << c.hex;
        EXPECT_EQ(GetBankMediaParam(printer.info, 3).get("MediaName").get<std::string>(), c.name)
            << c.hex;
    }
}

TEST_F(MediaInfoTest, ColorShadingReductionIsOptional) {
    // Item 4a is ColorShadingReduction. The other banks still have it, so its absence is decided
    // bank by bank and does not fail the read.
    printer.Media("k47_media_bank", R"("bank":2,"remove":["4a"])");
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    const picojson::object bank2 = GetBankMediaParam(printer.info, 2).get<picojson::object>();
    EXPECT_EQ(bank2.count("ColorShadingReduction"), 0u);
    EXPECT_EQ(bank2.count("BlankAreaFeed"), 1u);
    EXPECT_EQ(GetBankMediaParam(printer.info, 1).get("ColorShadingReduction").get<double>(), 1);
}

TEST_F(MediaInfoTest, MissingItemFailsTheRunAndStoresNothing) {
    // Item 24 holds the media ID, which a bank may not lack.
    printer.Media("k47_media_bank", R"("bank":4,"remove":["24"])");
    picojson::object out;
    EXPECT_EQ(printer.Gather(out), PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("GatherChangedMediaInfo", "Not found KmfID"));
    EXPECT_TRUE(
        printer.log.Has("GatherMediaInfo", "GetChangedMediaInfo error: PIOErr::PrinterReply"));
    EXPECT_TRUE(out.empty());
    // Banks 1 to 3 were read in full before the failure, yet they are not stored either: a run is
    // saved as a whole or not at all.
    EXPECT_TRUE(printer.info.Store().empty());
    // Reads stopped at bank 4's parameters.
    EXPECT_EQ(printer.D4Commands().size(), 1u + 3 * 2 + 1);
}

TEST_F(MediaInfoTest, AnswerForAnotherBankIsNotCachedAndTheBankIsReadAgain) {
    ReadAll();
    // Item 03 is PlatenGap, which was 2 in the first read. The value tells old data from new in
    // the checks below.
    printer.Media("k47_media_bank", R"("bank":7,"items":{"03":"09"})");
    printer.Fault("read_parameters", "wrong_bank");
    picojson::object out;
    EXPECT_EQ(printer.Gather(out), PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("GatherChangedMediaInfo", "error bank number. send: 7 result: 8"));
    EXPECT_EQ(GetBankMediaParam(printer.info, 7).get("PlatenGap").get<double>(), 2);
    EXPECT_TRUE(out.empty());

    printer.ClearRequests();
    // The fault applied to one command only, so this read gets the right answer. Bank 7 is still
    // seen as changed because the failed run did not save the new list.
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(),
              (Commands{MediaInfoCommand(), ReadParameters(7), ReadBackup(7)}));
    EXPECT_EQ(GetBankMediaParam(printer.info, 7).get("PlatenGap").get<double>(), 9);
    // The misdirected answer named bank 8, whose cached entry must not have been overwritten by
    // it.
    EXPECT_EQ(GetBankMediaParam(printer.info, 8).get("No").get<double>(), 8);
}

TEST_F(MediaInfoTest, BackupDataForAnotherBankOrNoneFailsTheRead) {
    for (const char* kind : {"wrong_bank", "empty"}) {
        printer.Fault("read_backup", kind);
        picojson::object out;
        EXPECT_EQ(printer.Gather(out), PIOErr::PrinterReply) << kind;
        // The parameters of bank 1 had already arrived, but a bank counts only when its backup
        // data is valid too.
        EXPECT_TRUE(printer.info.Store().empty()) << kind;
    }
    EXPECT_TRUE(printer.log.Has("GatherChangedMediaInfo", "error bank number. send: 1 result: 2"));
}

TEST_F(MediaInfoTest, FailedMediaListLeavesEverythingAsItWas) {
    struct Case {
        const char* kind;
        PIOErr rc;
        const char* log;
    };
    const Case cases[] = {
        {"na", PIOErr::PrinterReply, nullptr},
        {"busy", PIOErr::PrinterReply, nullptr},
        {"empty", PIOErr::PrinterReply, "convert ASCII to binary error"},
        {"drop", PIOErr::Timeout, nullptr},
    };
    for (const Case& c : cases) {
        printer.Fault("media_info", c.kind);
        picojson::object out;
        const PIOErr rc = printer.Gather(out);
        // For a silent printer the exact code is left open. The test asks only for a failure and
        // for a log entry that carries the same code as the one returned.
        if (c.rc == PIOErr::Timeout) {
            EXPECT_NE(rc, PIOErr::OK) << c.kind;
            EXPECT_TRUE(printer.log.Has("GatherMediaInfo", MakeString("ex08011B5D error ", rc)));
        } else {
            EXPECT_EQ(rc, c.rc) << c.kind;
        }
        if (c.log) {
            EXPECT_TRUE(printer.log.Has("GatherMediaInfo", c.log)) << c.kind;
        }
        EXPECT_TRUE(out.empty()) << c.kind;
        EXPECT_TRUE(printer.info.Store().empty()) << c.kind;
    }
    // A silent printer may be sent the list command more than once, so the content is checked and
    // not the number. No bank read may follow a failed list.
    for (const Command& c : printer.D4Commands()) EXPECT_EQ(c, MediaInfoCommand());
}

TEST_F(MediaInfoTest, ShorterListReadsOnlyTheBanksItReaches) {
    ReadAll();
    // Naming a bank without items is enough to mark it as changed. Bank 12 then lies beyond the
    // list of 10, so only bank 3 is read, and the saved list shrinks to 10 entries.
    printer.Media("k47_media_bank", R"("bank":12)");
    printer.Media("k47_media_bank", R"("bank":3)");
    printer.Media("k47_media_list", R"("length":10)");
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    EXPECT_EQ(picojson::value(out["media"]).serialize(), "[3]");
    EXPECT_EQ(printer.info.GetArray("media_changed_info").size(), 10u);
}

TEST_F(MediaInfoTest, ChangedBankReadNeedsNumbersAndNothingForNoBanks) {
    picojson::object out;
    EXPECT_EQ(printer.sequence->GatherChangedMediaInfo(*printer.io, *printer.spec, {}, out),
              PIOErr::OK);
    // The first entry is valid, but all entries are checked before anything is sent, so bank 3 is
    // not read either.
    const picojson::array bad = {picojson::value(3.0), picojson::value("4")};
    EXPECT_EQ(printer.sequence->GatherChangedMediaInfo(*printer.io, *printer.spec, bad, out),
              PIOErr::BadArguments);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(out.empty());

    // A bank asked twice is one member; 259 is bank 3.
    const picojson::array twice = {picojson::value(259.0), picojson::value(3.0)};
    EXPECT_EQ(printer.sequence->GatherChangedMediaInfo(*printer.io, *printer.spec, twice, out),
              PIOErr::OK);
    // The low byte of 259 (0x103) is 3. Duplicates are not merged before reading: both entries
    // cause a pair of reads, and the second result replaces the first under "3".
    EXPECT_EQ(printer.D4Commands(),
              (Commands{ReadParameters(3), ReadBackup(3), ReadParameters(3), ReadBackup(3)}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out["3"].get("No").get<double>(), 3);
}

// A status reply whose media record names bank.
StatusReply ReplyOnBank(std::uint8_t bank) {
    const std::vector<std::uint8_t> block = {0x11, 0x00, 0x01, 0x01, 0x04, 0x3F, 0x0C,
                                             0x00, 0x01, 0x00, 0x00, 0x00, 0x48, 0x3F,
                                             0x00, 0x00, 0x00, bank, 0x00};
    StatusReply reply;
    reply.SetReply(block.data(), static_cast<int>(block.size()), 0);
    // Parsing works on the bytes set just before, so it has to come second. GetCurrentBank depends
    // on its result.
    reply.ParseMediaRecord();
    return reply;
}

TEST_F(MediaInfoTest, RefreshGivesTheCurrentBanksMediaToTheNewReply) {
    StatusReply old = ReplyOnBank(5);
    StatusReply reply = ReplyOnBank(5);
    // Makes sure that the hand-built block really names bank 5 before the rest relies on it.
    ASSERT_EQ(reply.GetCurrentBank(), 5);
    picojson::object out;
    bool changed = false;
    printer.sequence->RefreshMediaInfo(*printer.io, reply, old, printer.info, *printer.spec, out,
                                       changed);
    // The old reply has no media yet, so bank 5's media counts as a change.
    EXPECT_TRUE(changed);
    EXPECT_EQ(out["media"].get<picojson::array>().size(), 50u);
    EXPECT_EQ(reply.GetMechaParam(), GetBankMediaParam(printer.info, 5));

    // The same media as the stored reply's: nothing changes.
    picojson::value same = GetBankMediaParam(printer.info, 5);
    old.SetMechaParam(same);
    StatusReply next = ReplyOnBank(5);
    printer.Media("k47_media_bank", R"("bank":9)");
    out.clear();
    changed = false;
    printer.sequence->RefreshMediaInfo(*printer.io, next, old, printer.info, *printer.spec, out,
                                       changed);
    EXPECT_EQ(picojson::value(out["media"]).serialize(), "[9]");
    // Bank 9 was read, but the flag concerns the current bank only. Bank 5's media equals the old
    // reply's, so the new reply is not given any.
    EXPECT_FALSE(changed);
    EXPECT_TRUE(next.GetMechaParam().is<picojson::null>());

    // A failed read ends the step.
    printer.Fault("media_info", "na");
    // Bank 9 is in the cache by now, so the null result below shows that the failed read ended the
    // step before the lookup.
    StatusReply other = ReplyOnBank(9);
    out.clear();
    printer.sequence->RefreshMediaInfo(*printer.io, other, old, printer.info, *printer.spec, out,
                                       changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(other.GetMechaParam().is<picojson::null>());
}

TEST_F(MediaInfoTest, BankLookupFindsCachedBanksOnly) {
    // With an empty cache even a valid bank number gives null and not an error.
    EXPECT_TRUE(GetBankMediaParam(printer.info, 1).is<picojson::null>());
    ReadAll();
    EXPECT_TRUE(GetBankMediaParam(printer.info, -1).is<picojson::null>());
    // One past the last of the 50 banks.
    EXPECT_TRUE(GetBankMediaParam(printer.info, 51).is<picojson::null>());
    EXPECT_EQ(GetBankMediaParam(printer.info, 50).get("No").get<double>(), 50);
}

}  // namespace
}  // namespace PrinterLib
