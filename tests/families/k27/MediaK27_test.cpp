// The K27 media reads against a simulated K27 (tests/sim/k27_media.py):
// ten banks, and printer data that does not decode is never cached.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

// Joins the simulated printer to the sequence calls under test, so that a test can change the
// printer's data with Media() and then call Gather(), Set() or Defaults() on the same printer and
// cache. The constructor stores an idle status, which Gather() hands on through GetStatusReply().
class K27MediaPrinter : public simtest::SimulatedPrinter {
public:
    K27MediaPrinter() : SimulatedPrinter({"k27_printer", "k27_status", "k27_media"}) {
        StoreStatus(simtest::StatusBlock(simtest::kIdle));
    }

    // Takes the extra members as bare JSON text without braces and puts a comma before them when
    // there are some: "k27_media" alone gives {"cmd":"k27_media"}. It returns the simulator's
    // answer.
    picojson::object Media(const std::string& cmd, const std::string& members = "") {
        return sim.Command(R"({"cmd":")" + cmd + "\"" + (members.empty() ? "" : ",") + members +
                           "}");
    }
    PIOErr Gather(picojson::object& out) {
        return sequence->GatherMediaInfo(*io, info.GetStatusReply().get(), info, *spec, out);
    }
    // The text must be a JSON object, because the parsed value is read as one without a check.
    PIOErr Set(const std::string& request) {
        picojson::value in;
        picojson::parse(in, request);
        return sequence->SetMedia(*io, info, *spec, in.get<picojson::object>());
    }
    // The argument is the JSON value itself, so [3] becomes {"baseMedia":[3]}, and "all" must
    // bring its own quotes.
    PIOErr Defaults(const std::string& numbers, picojson::object& out) {
        picojson::value in;
        picojson::parse(in, R"({"baseMedia":)" + numbers + "}");
        return sequence->GetDefaultMediaInfoCache(*io, info, *spec, in.get<picojson::object>(),
                                                  out);
    }
};

TEST(MediaK27Test, FirstGatherReadsTenBanksWithUnsignedMediaIDs) {
    K27MediaPrinter printer;
    // Item 24h is the four-byte MediaID. Read as signed, ffffffff would be -1; the cache must hold
    // 4294967295.
    printer.Media("k27_media_bank", R"("bank":10,"items":{"24":"ffffffff"},"change":0)");
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    EXPECT_EQ(out["media"].get<picojson::array>().size(), 10u);
    const picojson::object cache = printer.info.GetObject("mediaParam");
    ASSERT_EQ(cache.size(), 10u);
    EXPECT_EQ(cache.at("10").get("MediaID").get<double>(), 4294967295.0);
    EXPECT_EQ(cache.at("3").get("DryTimeforPage").get<double>(), 300);
    EXPECT_EQ(cache.at("3").get("MediaName").get<std::string>(), "Bank 03");
}

// Each fault is a reply that must not be taken for the printer's data.
struct UndecodableCase {
    // The name labels a failure; the command and members go to Media() as they are and set up the
    // fault.
    const char* name;
    const char* command;
    const char* members;
};

TEST(MediaK27Test, UndecodablePrinterDataIsAnErrorAndNothingIsCached) {
    // Item 05h holds a two-byte number, so the single byte 2c is too short for it. Bank 4 is
    // neither the first nor the last of the ten, so its faults also check that banks which read
    // well are not kept on their own.
    const UndecodableCase cases[] = {
        {"short list", "k27_media_list", R"("length":9)"},
        {"unreadable list", "k27_media_fault", R"("op":"media_info","kind":"malformed")"},
        {"another bank", "k27_media_fault", R"("op":"read_parameters","kind":"wrong_bank")"},
        {"item shorter than its value", "k27_media_bank", R"("bank":4,"items":{"05":"2c"})"},
        {"missing item", "k27_media_bank", R"("bank":4,"remove":["4a"])"},
        {"empty backup", "k27_media_fault", R"("op":"read_backup","kind":"empty","skip":2)"},
    };
    // Each case gets a new printer, so the cache starts empty and no fault carries over from the
    // case before.
    for (const UndecodableCase& c : cases) {
        K27MediaPrinter printer;
        printer.Media(c.command, c.members);
        picojson::object out;
        EXPECT_EQ(printer.Gather(out), PIOErr::PrinterReply) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_TRUE(printer.info.GetObject("mediaParam").empty()) << c.name;
        EXPECT_TRUE(printer.info.GetArray("media_changed_info").empty()) << c.name;
    }
}

// A bank object of "reset" alone initialises the bank (its number with the
// high bit) and writes nothing else; the bank is back to its first data.
TEST(MediaK27Test, ResetOnlyBankSendsItsInitialisationAlone) {
    using Command = std::vector<std::uint8_t>;
    // The last byte is 80h plus the bank: 82h, 83h and 8Ah for banks 2, 3 and 10. In the second
    // request key "10" sorts before "3" as text, yet bank 3 must be sent first, so the order is by
    // number. "version" is no bank and sends nothing, and "yes" and 1 count as a reset just as
    // true does.
    const struct {
        const char* request;
        std::vector<Command> sent;
        const char* bank2PlatenGap;  // changed to 09 before the request
    } cases[] = {
        {R"({"2": {"reset": true}})", {{'e', 'x', 0x07, 0, 0, 0, 0, 0, 0x1E, 0x00, 0x82}}, "02"},
        {R"({"version": 1, "10": {"reset": "yes"}, "3": {"reset": 1}})",
         {{'e', 'x', 0x07, 0, 0, 0, 0, 0, 0x1E, 0x00, 0x83},
          {'e', 'x', 0x07, 0, 0, 0, 0, 0, 0x1E, 0x00, 0x8A}},
         "09"},
    };
    for (const auto& c : cases) {
        K27MediaPrinter printer;
        // Moving bank 2 off its first value makes the reset visible: 02 comes back where bank 2 is
        // reset, and 09 stays where other banks are.
        printer.Media("k27_media_bank", R"("bank":2,"items":{"03":"09"})");
        ASSERT_EQ(printer.Set(c.request), PIOErr::OK) << c.request;
        EXPECT_EQ(printer.D4Commands(), c.sent) << c.request;
        const picojson::value banks = printer.Media("k27_media")["banks"];
        EXPECT_EQ(banks.get("2").get("items").get("03").to_str(), c.bank2PlatenGap) << c.request;
    }

    // A refused initialisation ends the request before anything else.
    K27MediaPrinter printer;
    printer.Media("k27_media_fault", R"("op":"initialize","kind":"na")");
    EXPECT_EQ(printer.Set(R"({"2": {"reset": true}, "3": {"reset": true}})"),
              PIOErr::PrinterReply);
    // One command means bank 3 was not tried after bank 2 was refused.
    EXPECT_EQ(printer.D4Commands().size(), 1u);
    EXPECT_TRUE(printer.log.Has("SetMedia", "error media init ReplyResult NA"))
        << printer.log.Text();
}

TEST(MediaK27Test, DefaultsOfAllAreOneTwoAndFourAndABadBlockIsNotCached) {
    K27MediaPrinter printer;
    picojson::object out;
    ASSERT_EQ(printer.Defaults(R"("all")", out), PIOErr::OK);
    // "all" stands for the family's base media 1, 2 and 4, so the object has three entries, keyed
    // by number.
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(out.at("4").get("BaseMedia").get<double>(), 4);
    EXPECT_EQ(out.at("4").get("DryTimeforPage").get<double>(), 16);

    // The defaults of another base medium are not the asked one's.
    printer.Media("k27_media_fault", R"("op":"default_media","kind":"wrong_bank")");
    picojson::object other;
    // Medium 3 is not among those "all" covers, so it is not in the cache yet and this call has to
    // ask the printer.
    EXPECT_EQ(printer.Defaults("[3]", other), PIOErr::PrinterReply);
    EXPECT_EQ(printer.info.GetObject("baseMedia").count("3"), 0u);

    // 26 bytes (the block's form still fits) without items 13h and 4Ah:
    // unreadable.
    printer.Media("k27_media_default", R"("number":3,"remove":["13","4a"],"items":{"30":"0102"})");
    picojson::object more;
    // Dropping two three-byte items and adding one of four bytes takes the block from 28 to 26.
    // The command's reply form accepts that length, so it is the decoding of the items that has to
    // refuse it.
    EXPECT_EQ(printer.Defaults("[3]", more), PIOErr::PrinterReply);
    EXPECT_EQ(printer.info.GetObject("baseMedia").count("3"), 0u);

    // A number must be a JSON number that fits a byte, and the word "all" is matched in lower
    // case. These are errors of the request, so they give BadArguments and not PrinterReply.
    for (const char* bad : {R"(["3"])", "[256]", "[-1]", R"("ALL")"}) {
        picojson::object none;
        EXPECT_EQ(printer.Defaults(bad, none), PIOErr::BadArguments) << bad;
    }
}

}  // namespace
}  // namespace PrinterLib
