/*
 * Checks how the media sequence answers from its cache and when it turns to the simulated printer.
 * A JSON request goes through a fixture helper to the sequence, which queries the base media it
 * has not cached, fills the output object and keeps that answer under "baseMedia" in the printer's
 * info. The tests compare output, commands sent, log and stored cache, so an answer from the cache
 * shows as an empty command list. Bank requests read "mediaParam" and "mediaUpdateDate" from the
 * same info.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrinterLib/VerrinSequence.h"
#include "tests/families/k47/MediaPrinter.h"

namespace PrinterLib {
namespace {

using namespace mediatest;

// picojson objects are maps sorted by key as text, so the result does not depend on the order of
// the request; "10" would come before "2".
std::string Keys(const picojson::object& o) {
    std::string keys;
    for (const auto& member : o) keys += (keys.empty() ? "" : ",") + member.first;
    return keys;
}

class MediaCacheTest : public ::testing::Test {
protected:
    // The default argument lets TEST_F build the fixture without arguments, while a derived
    // fixture can pass another model.
    explicit MediaCacheTest(const std::string& model = simtest::SimulatedPrinter::DefaultModel())
        : printer(model) {}

    // Hands out through without clearing it, so a test that compares keys after an earlier answer
    // clears it first.
    PIOErr Defaults(const std::string& request, picojson::object& out) {
        return printer.sequence->GetDefaultMediaInfoCache(*printer.io, printer.info, *printer.spec,
                                                          Json(request), out);
    }

    // GoogleTest builds a new fixture for each test, so no cache is carried from one test to
    // another.
    MediaPrinter printer;
};

TEST_F(MediaCacheTest, AllBaseMediaAreReadOnceThenServedFromTheCache) {
    picojson::object out;
    ASSERT_EQ(Defaults(R"({"baseMedia": "all"})", out), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), (Commands{DefaultMedia(1), DefaultMedia(2), DefaultMedia(3)}));
    EXPECT_EQ(Keys(out), "1,2,3");
    const picojson::object expected = Json(R"({
        "BaseMedia": 2, "PlatenGap": 2, "DryTime": 1, "Tension": 2, "PaperSuction": 3,
        "RemoveSkew": 0, "AfterHeaterTemperature": 45, "MediaFeedSpeed": 4, "RollSetting": 1,
        "DryFeed": 0, "WindingUpTension": 3, "PressureRollerLoad": 2, "AvoidRubbing": 16,
        "PreventSticking": 1, "CarriageMovement": 0, "ColorShadingReduction": 0,
        "BlankAreaFeed": 1, "PrintMultipleLayers": 0})");
    EXPECT_EQ(picojson::value(out["2"]), picojson::value(expected));
    EXPECT_EQ(picojson::value(printer.info.GetObject("baseMedia")), picojson::value(out));

    // Drops the three queries above, so the empty list below speaks for the second call alone.
    printer.ClearRequests();
    picojson::object again;
    ASSERT_EQ(Defaults(R"({"baseMedia": "all"})", again), PIOErr::OK);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_EQ(picojson::value(again), picojson::value(out));
}

TEST_F(MediaCacheTest, CachedNumbersAreNotReadAndTheCacheBecomesTheLastAnswer) {
    picojson::object out;
    ASSERT_EQ(Defaults(R"({"baseMedia": "all"})", out), PIOErr::OK);
    printer.ClearRequests();

    out.clear();
    ASSERT_EQ(Defaults(R"({"baseMedia": [2]})", out), PIOErr::OK);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_EQ(Keys(out), "2");

    out.clear();
    // Medium 1 is still cached although the last answer held only 2: an answer served wholly from
    // the cache does not replace it. This request has to read 4, so the cache becomes exactly this
    // answer, and 2 and 3 drop out.
    ASSERT_EQ(Defaults(R"({"baseMedia": [4, 1]})", out), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), Commands{DefaultMedia(4)});
    EXPECT_EQ(Keys(out), "1,4");
    EXPECT_EQ(Keys(printer.info.GetObject("baseMedia")), "1,4");

    // A number beyond a byte is the base medium of its low byte, found
    // under the key it was stored with.
    printer.ClearRequests();
    out.clear();
    // 260 is 256 + 4, so it finds key "4" and needs no query.
    ASSERT_EQ(Defaults(R"({"baseMedia": [260]})", out), PIOErr::OK);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_EQ(Keys(out), "4");
}

// One simulator at a time: the D4700 has a fixture of its own.
class D4700MediaCacheTest : public MediaCacheTest {
protected:
    D4700MediaCacheTest() : MediaCacheTest("ZELKO VT-D4700 Series") {}
};

TEST_F(D4700MediaCacheTest, SixBaseMediaWithoutColorShading) {
    picojson::object out;
    ASSERT_EQ(Defaults(R"({"baseMedia": "all"})", out), PIOErr::OK);
    EXPECT_EQ(Keys(out), "1,2,3,4,5,6");
    for (const auto& member : out) {
        EXPECT_EQ(member.second.get<picojson::object>().count("ColorShadingReduction"), 0u);
    }
}

TEST_F(MediaCacheTest, BadBaseMediaRequestsSendNothing) {
    // A missing key, wrong case, a bare number, and lists with a string or a null after a good
    // number. The good first number must not be queried either, so the list is checked before
    // anything is sent.
    for (const char* request : {R"({})", R"({"baseMedia": "ALL"})", R"({"baseMedia": 3})",
                                R"({"baseMedia": [1, "2"]})", R"({"baseMedia": [1, null]})"}) {
        picojson::object out;
        EXPECT_EQ(Defaults(request, out), PIOErr::BadArguments) << request;
        EXPECT_TRUE(out.empty()) << request;
        EXPECT_TRUE(printer.log.Has("GetDefaultMediaInfoCache",
                                    "GetDefaultMediaInfoCache error: PIOErr::BadArguments"));
    }
    picojson::object out;
    // An empty list is a valid request here with an empty answer, whereas the bank request below
    // refuses one.
    EXPECT_EQ(Defaults(R"({"baseMedia": []})", out), PIOErr::OK);
    EXPECT_TRUE(out.empty());
    // Requests are not cleared in this test, so this covers the bad ones above too.
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_EQ(printer.info.Store().count("baseMedia"), 0u);
}

TEST_F(MediaCacheTest, FailedReadKeepsTheCache) {
    picojson::object out;
    ASSERT_EQ(Defaults(R"({"baseMedia": [1]})", out), PIOErr::OK);
    const picojson::value cached(printer.info.GetObject("baseMedia"));
    struct Case {
        const char* kind;
        const char* log;
    };
    // In the last case the printer answers for medium 3 when asked for 2; a null log means that no
    // detail line is checked.
    const Case cases[] = {
        {"na", nullptr},
        {"bare_na", nullptr},
        {"malformed", nullptr},
        {"wrong_bank", "error base media number. send: 2 result: 3"},
    };
    for (const Case& c : cases) {
        printer.Fault("default_media", c.kind);
        out.clear();
        // Medium 1 comes from the cache, so the fault strikes the read of 2, and the half-finished
        // answer must not replace the cache.
        EXPECT_EQ(Defaults(R"({"baseMedia": [1, 2]})", out), PIOErr::PrinterReply) << c.kind;
        EXPECT_TRUE(printer.log.Has("GetDefaultMediaInfoCache",
                                    "GatherDefaultMediaInfo error: PIOErr::PrinterReply"));
        if (c.log) {
            EXPECT_TRUE(printer.log.Has("GatherDefaultMediaInfo", c.log)) << c.kind;
        }
        EXPECT_EQ(picojson::value(printer.info.GetObject("baseMedia")), cached) << c.kind;
    }
}

TEST_F(MediaCacheTest, MissingDefaultItemIsAReplyError) {
    printer.Media("k47_media_default", R"("number":1,"remove":["13"])");
    picojson::object out;
    EXPECT_EQ(Defaults(R"({"baseMedia": [1]})", out), PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("GatherDefaultMediaInfo", "Not found WindingUpTension"));
    EXPECT_EQ(printer.info.Store().count("baseMedia"), 0u);

    // Only the VT-K4700 models need the colour shading item.
    printer.Media("k47_media_default", R"("number":1,"items":{"13":"03"},"remove":["4a"])");
    // Item 13 is given a value again, so only 4a is absent and this error can be told from the
    // first.
    EXPECT_EQ(Defaults(R"({"baseMedia": [1]})", out), PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("GatherDefaultMediaInfo", "Not found ColorShadingReduction"));
}

TEST_F(MediaCacheTest, CacheOnlyFormLeavesUncachedNumbersOut) {
    picojson::object out;
    ASSERT_EQ(Defaults(R"({"baseMedia": [1]})", out), PIOErr::OK);
    printer.ClearRequests();
    picojson::object cached;
    EXPECT_EQ(printer.sequence->GetDefaultMediaInfoFromCache(
                  printer.info, Json(R"({"baseMedia": [1, 9]})"), cached),
              PIOErr::OK);
    // An uncached number is left out and the call still succeeds; the bank request marks such a
    // number with null instead.
    EXPECT_EQ(Keys(cached), "1");
    EXPECT_EQ(printer.sequence->GetDefaultMediaInfoFromCache(printer.info,
                                                             Json(R"({"baseMedia": "x"})"), cached),
              PIOErr::BadArguments);
    EXPECT_TRUE(printer.D4Commands().empty());
}

class CachedMediaInfoTest : public MediaCacheTest {
protected:
    // Passes info but no io or spec, unlike Defaults.
    PIOErr Cached(const std::string& request, picojson::object& out) {
        return printer.sequence->GetCachedMediaInfo(printer.info, Json(request), out);
    }
};

TEST_F(CachedMediaInfoTest, CachedBanksAreServedWithoutThePrinter) {
    picojson::object cache;
    cache["3"] = picojson::value(Json(R"({"No": 3, "MediaName": "three"})"));
    // Fills the cache by hand, keyed by the bank number as text.
    printer.info.SetValue("mediaParam", std::move(cache));
    printer.info.SetValue("mediaUpdateDate", std::string("2026-12-16 01:02:03.004"));

    picojson::object out;
    // 259 is 256 + 3 and falls on key "3" again, so three numbers give two banks; 7 is not cached
    // and becomes null.
    ASSERT_EQ(Cached(R"({"no": [3, 7, 259]})", out), PIOErr::OK);
    EXPECT_EQ(picojson::value(out).serialize(),
              R"({"3":{"MediaName":"three","No":3},"7":null,"utc":"2026-12-16 01:02:03.004",)"
              R"("version":0})");
    EXPECT_TRUE(printer.D4Commands().empty());

    out.clear();
    ASSERT_EQ(Cached(R"({"no": "all"})", out), PIOErr::OK);
    // Fifty banks plus "utc" and "version".
    EXPECT_EQ(out.size(), 52u);
    EXPECT_TRUE(out["50"].is<picojson::null>());
}

TEST_F(CachedMediaInfoTest, BadRequestsBeforeAnEmptyCache) {
    struct Case {
        const char* request;
        PIOErr rc;
    };
    // A well-formed request gets NoData, a malformed one BadArguments, though the cache is empty
    // for both: the request is checked first.
    const Case empty[] = {
        {R"({"no": [1]})", PIOErr::NoData},
        {R"({"no": "all"})", PIOErr::NoData},
        {R"({"no": []})", PIOErr::BadArguments},
        {R"({"no": "ALL"})", PIOErr::BadArguments},
        {R"({"no": 3})", PIOErr::BadArguments},
        {R"({})", PIOErr::BadArguments},
        {R"({"no": [1, "2"]})", PIOErr::BadArguments},
    };
    for (const Case& c : empty) {
        picojson::object out;
        EXPECT_EQ(Cached(c.request, out), c.rc) << c.request;
        EXPECT_TRUE(out.empty()) << c.request;
    }

    // With bank 1 cached, the first element has an answer, so an empty output proves that the
    // whole list is checked before writing.
    printer.info.SetValue("mediaParam", Json(R"({"1": {"No": 1}})"));
    picojson::object out;
    EXPECT_EQ(Cached(R"({"no": [1, [2]]})", out), PIOErr::BadArguments);
    EXPECT_TRUE(out.empty()) << "nothing written before the bad element";
    EXPECT_EQ(Cached(R"({"no": [1]})", out), PIOErr::OK);
    // The member must be there as a string: otherwise out["utc"] would insert a null, on which get
    // fails.
    EXPECT_EQ(out["utc"].get<std::string>(), "") << "no date stored";
}

}  // namespace
}  // namespace PrinterLib
