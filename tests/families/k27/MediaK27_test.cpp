// The K27 media reads against a simulated K27 (tests/sim/k27_media.py):
// ten banks, and printer data that does not decode is never cached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

class K27MediaPrinter : public simtest::SimulatedPrinter {
public:
    K27MediaPrinter() : SimulatedPrinter({"k27_printer", "k27_status", "k27_media"}) {
        StoreStatus(simtest::StatusBlock(simtest::kIdle));
    }

    picojson::object Media(const std::string& cmd, const std::string& members = "") {
        return sim.Command(R"({"cmd":")" + cmd + "\"" + (members.empty() ? "" : ",") + members +
                           "}");
    }
    PIOErr Gather(picojson::object& out) {
        return sequence->GatherMediaInfo(*io, info.GetStatusReply().get(), info, *spec, out);
    }
    PIOErr Defaults(const std::string& numbers, picojson::object& out) {
        picojson::value in;
        picojson::parse(in, R"({"baseMedia":)" + numbers + "}");
        return sequence->GetDefaultMediaInfoCache(*io, info, *spec, in.get<picojson::object>(),
                                                  out);
    }
};

TEST(MediaK27Test, FirstGatherReadsTenBanksWithUnsignedMediaIDs) {
    K27MediaPrinter printer;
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
    const char* name;
    const char* command;
    const char* members;
};

TEST(MediaK27Test, UndecodablePrinterDataIsAnErrorAndNothingIsCached) {
    const UndecodableCase cases[] = {
        {"short list", "k27_media_list", R"("length":9)"},
        {"unreadable list", "k27_media_fault", R"("op":"media_info","kind":"malformed")"},
        {"another bank", "k27_media_fault", R"("op":"read_parameters","kind":"wrong_bank")"},
        {"item shorter than its value", "k27_media_bank", R"("bank":4,"items":{"05":"2c"})"},
        {"missing item", "k27_media_bank", R"("bank":4,"remove":["4a"])"},
        {"empty backup", "k27_media_fault", R"("op":"read_backup","kind":"empty","skip":2)"},
    };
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

TEST(MediaK27Test, DefaultsOfAllAreOneTwoAndFourAndABadBlockIsNotCached) {
    K27MediaPrinter printer;
    picojson::object out;
    ASSERT_EQ(printer.Defaults(R"("all")", out), PIOErr::OK);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(out.at("4").get("BaseMedia").get<double>(), 4);
    EXPECT_EQ(out.at("4").get("DryTimeforPage").get<double>(), 16);

    // The defaults of another base medium are not the asked one's.
    printer.Media("k27_media_fault", R"("op":"default_media","kind":"wrong_bank")");
    picojson::object other;
    EXPECT_EQ(printer.Defaults("[3]", other), PIOErr::PrinterReply);
    EXPECT_EQ(printer.info.GetObject("baseMedia").count("3"), 0u);

    // 26 bytes (the block's form still fits) without items 13h and 4Ah:
    // unreadable.
    printer.Media("k27_media_default", R"("number":3,"remove":["13","4a"],"items":{"30":"0102"})");
    picojson::object more;
    EXPECT_EQ(printer.Defaults("[3]", more), PIOErr::PrinterReply);
    EXPECT_EQ(printer.info.GetObject("baseMedia").count("3"), 0u);

    for (const char* bad : {R"(["3"])", "[256]", "[-1]", R"("ALL")"}) {
        picojson::object none;
        EXPECT_EQ(printer.Defaults(bad, none), PIOErr::BadArguments) << bad;
    }
}

}  // namespace
}  // namespace PrinterLib
