/*
 * Checks which model names VerrinSequence::Create accepts for the K47 family, and how a created
 * sequence opens its media ID store. The store test runs in a fixed order: a failed attempt
 * without a key, a successful one, a look at the contents through a separate reader, then removal
 * from disk and another call.
 */
#include "PrinterLib/VerrinSequence.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <memory>
#include <string>

#include "support/MediaIDStorageReader.h"
#include "support/WorkingPath.h"
#include "tests/families/k47/K47Family.h"

namespace PrinterLib {
namespace {

TEST(VerrinSequenceCreateTest, FamilyNamesAndTheEmptyNameOnly) {
    for (const char* model :
         {"ZELKO VT-K4700 Series", "ZELKO VT-K4700H Series FpFy", "ZELKO VT-K4700H Series LcLm",
          "ZELKO VT-K4700H Series OrV", "ZELKO VT-D4700 Series", ""}) {
        EXPECT_TRUE(VerrinSequence::Create(testutil::K47Family(), model)) << '"' << model << '"';
    }
    // Near misses: the H name without its variant, a trailing space, lower case, and a model of
    // another family. None of them is trimmed, folded or matched by prefix.
    for (const char* model : {"ZELKO VT-K4700H Series", "ZELKO VT-K4700 Series ",
                              "zelko vt-k4700 series", "ZELKO VT-K2700 Series"}) {
        EXPECT_FALSE(VerrinSequence::Create(testutil::K47Family(), model)) << '"' << model << '"';
    }
}

TEST(VerrinSequenceTest, MediaIDStoreIsOpenedOnceAndNeedsAKey) {
    const std::unique_ptr<VerrinSequence> sequence =
        VerrinSequence::Create(testutil::K47Family(), "");
    const std::unique_ptr<ESCP::EscpCommandSpec> spec =
        ESCP::EscpCommandSpec::Create(testutil::K47Family(), "");
    printerIO::PrinterIOFacade io(zelko::String("no-such-printer"));
    PrinterInfo info("SEQ-KEY");
    PrinterInfo keyless("");
    picojson::object out;
    // The keyless attempt comes first, since a store that was already open would hide the refusal.
    // It also shows that a failure does not block a later call with a key.
    EXPECT_EQ(sequence->InitMediaIDStorage(io, keyless, *spec, {}, out), PIOErr::Sequence);
    EXPECT_FALSE(sequence->IsMediaIDStorageReady());

    EXPECT_EQ(sequence->InitMediaIDStorage(io, info, *spec, {}, out), PIOErr::OK);
    EXPECT_TRUE(sequence->IsMediaIDStorageReady());
    MediaIDStorageReader reader(zelko::String("SEQ-KEY"));
    ASSERT_TRUE(reader.Init());
    EXPECT_EQ(reader.GetMediaIDs().size(), 51u);

    // Opened once: a second call does not recreate a store that went away.
    const std::string entry = GetWorkingPath() + "library/MediaIDManager/SEQ-KEY";
    // Without this check, a wrong path would make the final EXPECT_FALSE pass for no reason.
    ASSERT_TRUE(boost::filesystem::exists(entry));
    boost::filesystem::remove_all(entry);
    EXPECT_EQ(sequence->InitMediaIDStorage(io, info, *spec, {}, out), PIOErr::OK);
    EXPECT_FALSE(boost::filesystem::exists(entry));
    // The sequence still answers after its files are gone.
    EXPECT_EQ(sequence->GetAvailable3LayersMedia(), 1);
}

}  // namespace
}  // namespace PrinterLib
