/*
 * Runs LANCommunication against a simulated printer on loopback addresses. A test sets answers or
 * faults on the simulator, calls the handle, and then checks both the returned code and the
 * requests or jobs the simulator recorded. Raw records carry a ready-made tunnelled request, while
 * a remote block that is not raw goes out as a print job after a status probe. The rediscovery
 * tests redirect the search to loopback, so that a handle whose stored address gives no answer can
 * look for its printer by identity.
 */
#include "printerio/pelok/LANCommunication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printerio/pelok/LanEndpoints.h"
#include "printerio/pelok/SnmpTunnel.h"
#include "tests/printerio/pelok/LanRecord.h"
#include "tests/printerio/pelok/PrinterSimProcess.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using simtest::PrinterSimProcess;

_tagPIF_PRINTER_ LanRecord(const std::string& address, const std::string& identity = "") {
    _tagPIF_PRINTER_ r = testutil::LanRecord(address, identity);
    r.vendorId = 5;  // not taken over by a LAN handle
    SetPifText(r.serialNumber, "X");
    return r;
}

// The sim's default status block.
Bytes SimStatus() {
    const std::string serial = "SIM0000001";
    Bytes body = {0x01, 0x01, 0x04, 0x02,
                  0x01, 0x00, 0x40, static_cast<std::uint8_t>(serial.size())};
    body.insert(body.end(), serial.begin(), serial.end());
    Bytes block = simtest::Bytes("@BDC ST2\r\n");
    // The count covers the body only, low byte first: 8 fixed bytes plus 10 of serial number make
    // 18. With the 10 characters of heading and the two count bytes, the block is 30 bytes long.
    block.push_back(static_cast<std::uint8_t>(body.size()));
    block.push_back(0);
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// size is kept apart from bytes because it has a meaning on failure too: the tests expect the
// needed size after a buffer error and 0 after the other failures.
struct Status {
    PIF_ERR result;
    Bytes bytes;
    std::int32_t size;
};

Status ReadStatus(LANCommunication& lan, std::int32_t offered = 1024) {
    // The buffer holds 1024 bytes whatever size is offered, so offered must not exceed that. After
    // a failure bytes is empty; after a success it is cut to the size the handle reported.
    Bytes buffer(1024, 0xEE);
    std::int32_t size = offered;
    const PIF_ERR r = lan.GetStatus(&size, buffer.data());
    buffer.resize(r == PIF_OK ? static_cast<std::size_t>(size) : 0);
    return {r, buffer, size};
}

class LANCommunicationTest : public ::testing::Test {
protected:
    // Open returns the handle itself on success, hence the comparison with its address. A failed
    // assertion here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(&lan_, lan_.Open(&record_)); }

    // The printer's jobs once its first one is complete (or after about
    // three seconds without that).
    picojson::array JobsOnceComplete() {
        picojson::array jobs = sim_.Jobs();
        // The emptiness check has to come before jobs[0] is read. Only the first job is looked at,
        // and on a timeout the last list is returned as it is, so callers check its size
        // themselves.
        for (int i = 0; i < 300 && (jobs.empty() || !jobs[0].get("complete").get<bool>()); ++i) {
            ::usleep(10000);
            jobs = sim_.Jobs();
        }
        return jobs;
    }

    // Declared before the handle, so the simulator is constructed first and destroyed after the
    // handle is gone.
    PrinterSimProcess sim_;
    _tagPIF_PRINTER_ record_ = LanRecord("127.0.0.1");
    LANCommunication lan_;
};

TEST_F(LANCommunicationTest, StatusIsTheValueOfTheStatusObject) {
    const Status s = ReadStatus(lan_);
    ASSERT_EQ(PIF_OK, s.result);
    EXPECT_EQ(SimStatus(), s.bytes);
    const picojson::array requests = sim_.Requests("status");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(1, requests[0].get("requestId").get<double>());  // a new handle's first id
    EXPECT_EQ(0, lan_.GetDeviceInfo().vendorId);
    EXPECT_EQ("", lan_.GetDeviceInfo().serialNumber);
}

TEST_F(LANCommunicationTest, SmallBufferGetsTheSizeAndNothing) {
    Bytes buffer(8, 0xEE);
    // The status block is 30 bytes and 8 are offered: the call fails, size becomes 30 so the
    // caller can try again, and the 0xEE filling shows that no partial block was written.
    std::int32_t size = 8;
    EXPECT_EQ(PIF_ERR_BUFFER, lan_.GetStatus(&size, buffer.data()));
    EXPECT_EQ(static_cast<std::int32_t>(SimStatus().size()), size);
    EXPECT_EQ(Bytes(8, 0xEE), buffer);
}

TEST_F(LANCommunicationTest, RequestIdsRunFromOneTo126) {
    LANCommunication fresh;
    // Ids 0 and 127 are not handed out: after 126 the count returns to 1. The handle need not be
    // open for this.
    for (int i = 1; i <= 126; ++i) ASSERT_EQ(i, fresh.NextRequestId());
    EXPECT_EQ(1, fresh.NextRequestId());
}

// What the handle makes of a printer that answers badly. Without identity
// there is no rediscovery, so a missing answer fails at once.
TEST_F(LANCommunicationTest, BadStatusAnswersFail) {
    struct Case {
        const char* kind;
        int delayMs;
        PIF_ERR expected;
    };
    const Case cases[] = {
        {"malformed", 0, PIF_ERR_BER_LENGTH},  // its first length octet is 0x85
        {"truncated", 0, PIF_ERR_COMMUNICATION},
        {"nosuch", 0, PIF_ERR_DEVICE},  // refused: no empty success, yet it answered
        {"wrong_id", 0, PIF_ERR_COMMUNICATION},
        {"foreign", 0, PIF_ERR_COMMUNICATION},
        {"drop", 0, PIF_ERR_COMMUNICATION},
        {"late", 800, PIF_ERR_COMMUNICATION},
        {"late", 100, PIF_OK},  // a fifth of the 500 ms wait: a busy machine's delays stay inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.delayMs));
        sim_.Fault("status", c.kind, c.delayMs, 1);
        const Status s = ReadStatus(lan_);
        // A printer that refuses the object gives PIF_ERR_DEVICE, while one whose usable answer
        // never comes gives PIF_ERR_COMMUNICATION. The block probe further down depends on this
        // difference.
        EXPECT_EQ(c.expected, s.result);
        if (c.expected != PIF_OK) {
            EXPECT_EQ(0, s.size);
        }
        ::usleep(c.delayMs * 1000);  // let a late answer arrive before the next case
    }
}

// A late answer to an earlier request is not taken for the next one's.
TEST_F(LANCommunicationTest, LateAnswerOfAnEarlierRequestIsNotTaken) {
    sim_.Fault("status", "late", 700, 1);
    EXPECT_EQ(PIF_ERR_COMMUNICATION, ReadStatus(lan_).result);  // gave up after 500 ms
    // The old answer is due 200 ms after the first query gave up. A status value unlike the
    // default one shows which of the two answers was taken.
    const Bytes newer = {0x00, 0x03, 0x01, 0x01, 0x02};
    sim_.Set("status", newer);
    const Status s = ReadStatus(lan_);  // the old answer arrives during this wait
    ASSERT_EQ(PIF_OK, s.result);
    EXPECT_EQ(newer, s.bytes);
}

TEST_F(LANCommunicationTest, ClosedHandleAndBadArguments) {
    std::int32_t size = 16;
    Bytes buffer(16);
    EXPECT_EQ(PIF_ERR_PARAMETER, lan_.GetStatus(nullptr, buffer.data()));
    lan_.Close();
    EXPECT_FALSE(lan_.IsOpen());
    EXPECT_EQ(PIF_ERR_NOT_OPEN, lan_.GetStatus(&size, buffer.data()));
    // The record is one an open handle could send, so PIF_ERR_NOT_OPEN comes from the closed
    // handle and not from a bad argument.
    PelokSendRecord r;
    r.raw = true;
    const Bytes data = {1};
    r.data = data.data();
    r.length = 1;
    EXPECT_EQ(PIF_ERR_NOT_OPEN, lan_.Send(&r));
    // Opened again: a new socket, the request ids go on.
    ASSERT_EQ(&lan_, lan_.Open(&record_));
    EXPECT_EQ(PIF_OK, ReadStatus(lan_).result);
}

TEST(LANCommunicationOpenTest, RecordsWithoutAWayToThePrinterAreRefused) {
    LANCommunication lan;
    EXPECT_EQ(nullptr, lan.Open(nullptr));
    const _tagPIF_PRINTER_ empty = LanRecord("", "");
    EXPECT_EQ(nullptr, lan.Open(&empty));
    // No simulator runs in this test, so an identity without an address is enough for Open, and no
    // printer has to answer yet.
    const _tagPIF_PRINTER_ byIdentity = LanRecord("", "SIM0000001");
    EXPECT_EQ(&lan, lan.Open(&byIdentity));
}

// A D4 command through the tunnel: the raw exchange gives the whole
// datagram; the extractor finds the table's reply in it.
TEST_F(LANCommunicationTest, TunnelledCommandGetsItsAnswer) {
    const Bytes command = {'v', 'i', 0x01, 0x00, 0x00};
    const Bytes answer = simtest::Bytes("@BDC PS\r\nvi:00:1.23;\x0c");
    // The simulator is told which answer belongs to this exact command. The command is then
    // wrapped for sending, and the same command is needed again to pick its answer out of the
    // reply datagram.
    sim_.SetD4(command, answer);
    Bytes request;
    ASSERT_EQ(
        1, BuildSnmpCommandRequest(SnmpTunnel::D4Command, command.data(), command.size(), request));
    Bytes reply(1024);
    PelokSendRecord r;
    r.mode = PelokSendMode::kD4;
    r.raw = true;
    r.data = request.data();
    r.length = static_cast<std::int32_t>(request.size());
    r.reply = reply.data();
    // replySize works both ways: the room in the buffer going in, the length of the datagram
    // coming out, which the parser below needs.
    r.replySize = 1024;
    r.timeoutMs = 1000;
    ASSERT_EQ(PIF_OK, lan_.Send(&r));
    Bytes out;
    ASSERT_EQ(1, ParseSnmpCommandReply(SnmpTunnel::D4Command, command.data(), command.size(),
                                       reply.data(), static_cast<std::size_t>(r.replySize), out));
    EXPECT_EQ(answer, out);
}

TEST_F(LANCommunicationTest, RawExchangeTakesOnlyItsOwnAnswer) {
    const Bytes command = {'d', 'i', 0x01, 0x00, 0x01};
    Bytes request;
    BuildSnmpCommandRequest(SnmpTunnel::D4Command, command.data(), command.size(), request);
    Bytes reply(1024);
    PelokSendRecord r;
    r.raw = true;
    r.data = request.data();
    r.length = static_cast<std::int32_t>(request.size());
    r.reply = reply.data();

    struct Case {
        const char* kind;
        PIF_ERR expected;
    };
    for (const Case& c : {Case{"wrong_id", PIF_ERR_TIMEOUT}, Case{"foreign", PIF_ERR_TIMEOUT},
                          Case{"drop", PIF_ERR_TIMEOUT}}) {
        sim_.Fault("d4", c.kind, 0, 1);
        // Each failed exchange leaves replySize at 0, so it has to be set again on every pass. The
        // same faults that give PIF_ERR_COMMUNICATION for a status query give PIF_ERR_TIMEOUT
        // here.
        r.replySize = 1024;
        r.timeoutMs = 300;
        EXPECT_EQ(c.expected, lan_.Send(&r)) << c.kind;
        EXPECT_EQ(0, r.replySize) << c.kind;
    }
    r.replySize = 10;  // too small for the answer
    r.timeoutMs = 1000;
    EXPECT_EQ(PIF_ERR_BUFFER, lan_.Send(&r));
    EXPECT_GT(r.replySize, 10);
}

// A message sent without a reply wanted is a success once sent.
TEST_F(LANCommunicationTest, RawSendWithoutReplySucceeds) {
    const Bytes command = {'d', 'i', 0x01, 0x00, 0x01};
    Bytes request;
    BuildSnmpCommandRequest(SnmpTunnel::D4Command, command.data(), command.size(), request);
    PelokSendRecord r;
    // raw decides the route, not the mode: even with kRemote the message arrives as a tunnelled
    // request and not as a job.
    r.mode = PelokSendMode::kRemote;
    r.raw = true;
    r.data = request.data();
    r.length = static_cast<std::int32_t>(request.size());
    r.timeoutMs = PelokSendRecord::kNoReply;
    EXPECT_EQ(PIF_OK, lan_.Send(&r));
    EXPECT_EQ(0, r.replySize);
    // Send does not wait for the printer, so the request may reach the simulator a little after
    // the call returns; hence the waiting form.
    EXPECT_EQ(1u, sim_.WaitForRequests("d4", 1).size());
}

TEST_F(LANCommunicationTest, RecordsThatDoNotHoldTogetherAreRefused) {
    const Bytes data = {1, 2};
    Bytes reply(16);
    struct Case {
        const char* name;
        PelokSendRecord r;
    };
    // The base record is filled in consistently, and each case copies it and spoils one thing, so
    // a refusal can be traced to that one field or combination.
    PelokSendRecord base;
    base.data = data.data();
    base.length = 2;
    base.reply = reply.data();
    base.replySize = 16;
    std::vector<Case> cases;
    PelokSendRecord r = base;
    r.raw = true;
    r.timeoutMs = -5;
    cases.push_back({"raw with a negative wait", r});
    r = base;
    r.mode = PelokSendMode::kD4;  // not raw
    cases.push_back({"D4 command not tunnelled", r});
    r = base;
    r.raw = true;
    r.length = -1;
    cases.push_back({"negative length", r});
    r = base;
    r.raw = true;
    r.reply = nullptr;
    cases.push_back({"reply size without buffer", r});
    for (Case& c : cases) EXPECT_EQ(PIF_ERR_PARAMETER, lan_.Send(&c.r)) << c.name;
    // Nothing reached the printer, so the records are refused before any traffic and not after a
    // failed exchange.
    EXPECT_TRUE(sim_.Requests().empty());
}

TEST_F(LANCommunicationTest, RemoteBlockGoesAsAnLpdJobAfterAProbe) {
    const Bytes block = simtest::Bytes("JX\x02\x00\x01\x02");
    Bytes reply(1024);
    PelokSendRecord r;
    r.mode = PelokSendMode::kRemote;
    r.data = block.data();
    r.length = static_cast<std::int32_t>(block.size());
    r.reply = reply.data();
    r.replySize = 1024;
    r.timeoutMs = 1000;
    ASSERT_EQ(PIF_OK, lan_.Send(&r));
    EXPECT_EQ(0, r.replySize);  // no reply is read for a block
    // The single status request is the probe that precedes the job.
    EXPECT_EQ(1u, sim_.Requests("status").size());
    const picojson::array jobs = JobsOnceComplete();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ("P1", jobs[0].get("queue").get<std::string>());
    // The simulator gives the block as hex text, so the sent bytes are converted the same way
    // before they are compared.
    EXPECT_EQ(snmptest::Hex(block), jobs[0].get("block").get<std::string>());
}

// A printer that refuses the status object is there all the same: its
// block goes as a job.
TEST_F(LANCommunicationTest, RefusedProbeStillSendsTheBlock) {
    sim_.Fault("status", "nosuch");
    const Bytes block = {'J', 'X'};
    PelokSendRecord r;
    r.mode = PelokSendMode::kRemote;
    r.data = block.data();
    r.length = 2;
    ASSERT_EQ(PIF_OK, lan_.Send(&r));
    // One request only: a refusal counts as an answer, so the probe is not repeated.
    EXPECT_EQ(1u, sim_.Requests("status").size());
    const picojson::array jobs = JobsOnceComplete();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(snmptest::Hex(block), jobs[0].get("block").get<std::string>());
}

TEST_F(LANCommunicationTest, UnansweredProbeSendsNoJob) {
    sim_.Fault("status", "drop");
    const Bytes block = {'J', 'X'};
    PelokSendRecord r;
    r.mode = PelokSendMode::kRemote;
    r.data = block.data();
    r.length = 2;
    EXPECT_EQ(PIF_ERR_COMMUNICATION, lan_.Send(&r));
    ::usleep(100000);
    // The pause gives a job sent by mistake time to show up; checking at once could pass too
    // early.
    EXPECT_TRUE(sim_.Jobs().empty());
}

TEST_F(LANCommunicationTest, RefusedJobFails) {
    // The status object still answers here, so the probe succeeds and the error comes from the job
    // itself.
    sim_.Fault("lpd", "refuse", 0, -1, 1);
    const Bytes block = {'J', 'X'};
    PelokSendRecord r;
    r.mode = PelokSendMode::kRemote;
    r.data = block.data();
    r.length = 2;
    EXPECT_EQ(PIF_ERR_COMMUNICATION, lan_.Send(&r));
}

// The search's "broadcast" goes to the simulator's loopback address here.
class LANRediscoverTest : public ::testing::Test {
protected:
    // The targets belong to no handle, so they must be set before a search starts and replaced in
    // TearDown, or they would carry over into later tests.
    void SetUp() override { testing_only::SetBroadcastTargetsForTesting("127.0.0.1", "::1"); }
    void TearDown() override { testing_only::SetBroadcastTargetsForTesting("", ""); }
};

TEST_F(LANRediscoverTest, MovedPrinterIsFoundByItsIdentity) {
    PrinterSimProcess sim;
    const _tagPIF_PRINTER_ moved = LanRecord("127.0.0.2", "SIM0000001");
    LANCommunication lan;
    ASSERT_EQ(&lan, lan.Open(&moved));
    const Status s = ReadStatus(lan);
    ASSERT_EQ(PIF_OK, s.result);
    EXPECT_EQ(SimStatus(), s.bytes);
    EXPECT_EQ("127.0.0.1", lan.GetDeviceInfo().address);
}

TEST_F(LANRediscoverTest, OtherIdentityIsNotThePrinter) {
    PrinterSimProcess sim;
    const _tagPIF_PRINTER_ moved = LanRecord("127.0.0.2", "SOMEONE-ELSE");
    LANCommunication lan;
    ASSERT_EQ(&lan, lan.Open(&moved));
    EXPECT_EQ(PIF_ERR_COMMUNICATION, ReadStatus(lan).result);
    // The search does reach a printer, but with another identity, so the stored address must stay
    // as it was.
    EXPECT_EQ("127.0.0.2", lan.GetDeviceInfo().address);
}

// The identity value ends at its first NUL, as the stored record's field
// does: a NUL-padded identity is the stored printer's.
TEST_F(LANRediscoverTest, NulPaddedIdentityIsFoundAgain) {
    PrinterSimProcess sim;
    Bytes padded = simtest::Bytes("SIM0000001");
    // Ten characters are padded to 32 bytes, so comparing the full value with the stored ten
    // characters would miss the printer.
    padded.resize(32, 0x00);
    sim.Set("identity", padded);
    const _tagPIF_PRINTER_ moved = LanRecord("127.0.0.2", "SIM0000001");
    LANCommunication lan;
    ASSERT_EQ(&lan, lan.Open(&moved));
    EXPECT_EQ(PIF_OK, ReadStatus(lan).result);
    EXPECT_EQ("127.0.0.1", lan.GetDeviceInfo().address);
}

// Found again but still not answering: the status query starts over once.
TEST_F(LANRediscoverTest, StatusQueryStartsOverOnlyOnce) {
    PrinterSimProcess sim;
    // Only the status object is silent; the identity can still be found, which is what allows the
    // second attempt.
    sim.Fault("status", "drop");
    const _tagPIF_PRINTER_ record = LanRecord("127.0.0.1", "SIM0000001");
    LANCommunication lan;
    ASSERT_EQ(&lan, lan.Open(&record));
    EXPECT_EQ(PIF_ERR_COMMUNICATION, ReadStatus(lan).result);
    // One request before the search and one after it. Without this limit, a printer that is found
    // but stays silent would keep the query going round.
    EXPECT_EQ(2u, sim.Requests("status").size());
}

}  // namespace
