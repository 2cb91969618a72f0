/*
 * Stress test for reading one published status reply from several threads while another thread
 * derives new replies from it. The main thread first records the serialized status object and
 * status text as the expected results. Four readers then repeat those calls against the same reply
 * and sequence, and an update thread copies the reply into local ones until the readers are done.
 * Every thread reports through one atomic counter, which is checked after all of them have been
 * joined.
 */
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <thread>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/families/k47/K47Family.h"

namespace PrinterLib {
namespace {

using statustest::Fill;

boost::shared_ptr<const StatusReply> StoredReply() {
    const boost::shared_ptr<StatusReply> reply = testutil::K47Family().NewStatusReply();
    // Two warning codes go in here, which is the count the readers check later. The ink record
    // starts with its entry size, 4, followed by six entries holding name, colour, remain and
    // capacity.
    Fill(*reply, {{0x01, {4}},
                  {0x04, {16, 34}},
                  {0x0C, {0x58, 0x02}},
                  {0x0D, {55}},
                  {0x0F, {4, 1,  16, 45, 70, 2,  17,  0,  70, 3,  18,  'g', 70,
                          4, 19, 95, 70, 5,  20, 'n', 70, 6,  21, 'i', 70}},
                  {0x19, statustest::JobName("Poster")},
                  {0x21, {0, 0x10, 0x27}},
                  {0x2E, {0, 0, 0, 0, 0, 0, 0, 40, 38, 1}},
                  {0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 5, 11}},
                  {0x43, {80}},
                  {0x57, {1, 0, 2, 0}}});
    // Parsing has to follow Fill because it reads the 0x3F record that Fill stores.
    reply->ParseMediaRecord();
    reply->SetErrorCodes({3});
    reply->SetInkSlotStates({1, 0, 1, 1, 1, 1});
    picojson::value params(picojson::object{{"MediaName", picojson::value("Film")}});
    reply->SetMechaParam(params);
    return reply;
}

std::string JsonWithoutTime(VerrinSequence& sequence, const StatusReply& reply) {
    picojson::object out;
    sequence.MakeStatusJson(reply, out);
    // The reception time is dropped so that the comparison covers status content only.
    out.erase("utc");
    return picojson::value(out).serialize();
}

// Handlers read the published reply and build its status object while the
// update thread copies it into the next reply and builds that one.
TEST(StatusJsonConcurrencyTest, PublishedReplyIsReadFromManyThreads) {
    const boost::shared_ptr<const StatusReply> stored = StoredReply();
    auto sequence = VerrinSequence::Create(testutil::K47Family(), "");
    ASSERT_TRUE(sequence);
    const std::string expected = JsonWithoutTime(*sequence, *stored);
    const std::string expectedText = stored->GetStatusText();

    std::atomic<int> mismatches{0};
    std::atomic<bool> readersDone{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            // Each handler uses the facade's sequence; MakeStatusJson keeps
            // no state of its own.
            for (int i = 0; i < 200; ++i) {
                // Copying the pointer on each pass also exercises its reference count from several
                // threads at once.
                const boost::shared_ptr<const StatusReply> reply = stored;
                if (JsonWithoutTime(*sequence, *reply) != expected) ++mismatches;
                if (reply->GetStatusText() != expectedText) ++mismatches;
                if (reply->GetWarningCodes().size() != 2) ++mismatches;
                std::vector<InkInfo> inks;
                if (reply->GetInkInfo(inks) != PIOErr::OK) ++mismatches;
            }
        });
    }
    std::thread update([&] {
        // The update thread builds its objects with a sequence of its own, while the four readers
        // share one.
        auto own = VerrinSequence::Create(testutil::K47Family(), "");
        while (!readersDone) {
            StatusReply next(testutil::K47Family().GetStatusRules());
            next.Assign(*stored, 0);
            next.ParseMediaRecord();
            // A fresh copy with its media record parsed again must count as equal to its source.
            if (next.Differs(*stored)) ++mismatches;
            StatusReply offline(testutil::K47Family().GetStatusRules());
            offline.SetAsCopy(*stored, STATUS_CODE_Offline);
            JsonWithoutTime(*own, offline);
        }
    });
    for (std::thread& r : readers) r.join();
    // Set only after the readers have finished, so updates overlap their whole run. It must come
    // before update.join(), since the update loop ends on this flag alone.
    readersDone = true;
    update.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace PrinterLib
