/*
 * Checks the parts of VerrinSequence that give a set answer, choose a history mode or open the
 * media ID store. The fixture builds a sequence and a command spec from the same family with an
 * empty model name, and the tests pass both to the operations along with the info and the I/O
 * object. Operations are called through member pointers, so one loop can cover many of them.
 */
#include "PrinterLib/VerrinSequence.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "support/MediaIDStorageReader.h"
#include "support/WorkingPath.h"
#include "tests/families/k47/K47Family.h"

namespace PrinterLib {
namespace {

class VerrinSequenceTest : public ::testing::Test {
protected:
    VerrinSequenceTest()
        : sequence(VerrinSequence::Create(testutil::K47Family(), "")),
          spec(ESCP::EscpCommandSpec::Create(testutil::K47Family(), "")),
          io(zelko::String("no-such-printer")),
          info("SEQ-KEY") {}

    std::unique_ptr<VerrinSequence> sequence;
    std::unique_ptr<ESCP::EscpCommandSpec> spec;
    printerIO::PrinterIOFacade io;
    PrinterInfo info;
    // A valid history request, so the refusals in FixedAnswersTouchNothing are not caused by bad
    // input.
    picojson::object in{{"history", picojson::value("job")}};
};

TEST_F(VerrinSequenceTest, FixedAnswersTouchNothing) {
    struct Case {
        SequenceOperation op;
        PIOErr expected;
    };
    // Tells the two refusals apart: an operation the printer lacks gives PrinterNotSupported, and
    // one without an implementation gives NotImplemented.
    for (const Case& c : {Case{&VerrinSequence::SetMasterPC, PIOErr::PrinterNotSupported},
                          Case{&VerrinSequence::SetMediaUsage, PIOErr::PrinterNotSupported},
                          Case{&VerrinSequence::ChargeInk, PIOErr::PrinterNotSupported},
                          Case{&VerrinSequence::CircurateInk, PIOErr::PrinterNotSupported},
                          Case{&VerrinSequence::NotSupportedOperation, PIOErr::PrinterNotSupported},
                          Case{&VerrinSequence::NotImplementedOperation, PIOErr::NotImplemented}}) {
        // The outer parentheses are required because a call binds tighter than .*, and the pointer
        // is dereferenced first because unique_ptr has no ->* operator.
        EXPECT_EQ(((*sequence).*c.op)(io, info, *spec, in), c.expected);
    }
    struct GatherCase {
        SequenceGatherOperation op;
        PIOErr expected;
    };
    for (const GatherCase& c :
         {GatherCase{&VerrinSequence::GatherReservedInfo, PIOErr::PrinterNotSupported},
          GatherCase{&VerrinSequence::GetJobHistory, PIOErr::OK},
          GatherCase{&VerrinSequence::GetMonitoringHistory, PIOErr::PrinterNotSupported}}) {
        // Starts with one entry, so that both clearing out and adding to it would show. The size
        // and the key are checked together, since a replaced entry would keep the size at 1.
        picojson::object out{{"kept", picojson::value(1.0)}};
        EXPECT_EQ(((*sequence).*c.op)(io, info, *spec, in, out), c.expected);
        EXPECT_EQ(out.size(), 1u);
        EXPECT_EQ(out.count("kept"), 1u);
    }
}

TEST_F(VerrinSequenceTest, HistoryModes) {
    struct Case {
        picojson::object in;
        PIOErr expected;
    };
    // The mode must be a string that matches exactly: "Job" with a capital, the number 1 and a
    // missing key are all bad arguments. "monitoring" is a known mode, so it fails as unsupported
    // instead.
    const Case cases[] = {
        {{{"history", picojson::value("job")}}, PIOErr::OK},
        {{{"history", picojson::value("monitoring")}}, PIOErr::PrinterNotSupported},
        {{{"history", picojson::value("Job")}}, PIOErr::BadArguments},
        {{{"history", picojson::value(1.0)}}, PIOErr::BadArguments},
        {{}, PIOErr::BadArguments},
    };
    for (const Case& c : cases) {
        picojson::object out;
        EXPECT_EQ(sequence->CheckHistoryMode(info, c.in, out), c.expected)
            << picojson::value(c.in).serialize();
        // out stays empty on success too; the answer is in the return code alone.
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(VerrinSequenceTest, MediaIDStoreIsOpenedOnceAndNeedsAKey) {
    PrinterInfo keyless("");
    picojson::object out;
    // The info key names the store's directory. With an empty key the call fails and the sequence
    // stays not ready, yet the next call with a key succeeds.
    EXPECT_EQ(sequence->InitMediaIDStorage(io, keyless, *spec, {}, out), PIOErr::Sequence);
    EXPECT_FALSE(sequence->IsMediaIDStorageReady());

    EXPECT_EQ(sequence->InitMediaIDStorage(io, info, *spec, {}, out), PIOErr::OK);
    EXPECT_TRUE(sequence->IsMediaIDStorageReady());
    // A separate reader opens the store by the same key, so the 51 IDs are known to be on disk and
    // not just in the sequence's memory.
    MediaIDStorageReader reader(zelko::String("SEQ-KEY"));
    ASSERT_TRUE(reader.Init());
    EXPECT_EQ(reader.GetMediaIDs().size(), 51u);

    // Opened once: a second call does not recreate a store that went away.
    const std::string entry = GetWorkingPath() + "library/MediaIDManager/SEQ-KEY";
    ASSERT_TRUE(boost::filesystem::exists(entry));
    boost::filesystem::remove_all(entry);
    // Returns OK without touching the disk, since the sequence is already ready. Code that deletes
    // the store cannot rely on this call to bring it back.
    EXPECT_EQ(sequence->InitMediaIDStorage(io, info, *spec, {}, out), PIOErr::OK);
    EXPECT_FALSE(boost::filesystem::exists(entry));
    EXPECT_EQ(sequence->GetAvailable3LayersMedia(), 1);
}

}  // namespace
}  // namespace PrinterLib
