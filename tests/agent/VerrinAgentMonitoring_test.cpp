#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/VerrinAgent.h"
#include "db/VerrinDBAccessor.h"
#include "support/ImplementationError.h"
#include "tests/PrinterLib/TestFamily.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/support/ScratchLog.h"

namespace {

using Facade = PrinterLib::PrinterLibFacade;
using Message = VerrinAgent::Message;

Message Request(const std::string& type, const std::string& serial) {
    Message request;
    request.kind = Message::kRequest;
    request.type = type;
    request.id = type;
    request.SetPrinterSerial(zelko::String(serial));
    return request;
}

TEST(ConnectionCheckTest, MonitoringNotWantedIsLoggedUnderTheCallbacksName) {
    const std::string name = "Paused Unit Printer";
    const std::string serial = "UNITPAUSED01";
    testdb::ManagementDatabase db;
    SetDBPath(db.Path());
    // Stored without an address (so reached over USB), of a model that may
    // not be monitored on its own, and the management program holds no
    // claim on it: monitoring is not wanted once its first attempt is used.
    db.InsertPrinter(name, serial, testutil::TestFamily::kModel, 1, {}, {});
    testutil::ScratchLog log;
    VerrinAgent::Runner firstRunner;  // never started: no update runs
    {
        VerrinAgent agent(zelko::String(name), zelko::String("unit"), 0);
        // The first check of a printer without status always asks for
        // monitoring; the next run's first check asks the claim.
        EXPECT_EQ(agent.StartPrinter(Request("StartPrinter", serial), {}, &firstRunner),
                  PIOErr::OK);
        EXPECT_EQ(agent.EndPrinter(Request("EndPrinter", serial), {}), PIOErr::OK);
        EXPECT_EQ(agent.StartPrinter(Request("StartPrinter", serial), {}, &firstRunner),
                  PIOErr::OK);
        int flags = 0;
        {
            PrinterLib::LockedFacade facade = Facade::Find(zelko::String(name));
            ASSERT_TRUE(facade);
            flags = facade->GetFlags();
        }
        EXPECT_EQ(flags & (Facade::FlagUsb | Facade::FlagNoAutoMonitoring | Facade::FlagMonitoring),
                  Facade::FlagUsb | Facade::FlagNoAutoMonitoring);
        const std::vector<std::string> lines = log.MessagesOf("operator()");
        ASSERT_FALSE(lines.empty());
        // A later check of the paused run changes nothing and adds no line.
        EXPECT_THAT(lines, ::testing::Each("notify attributes update: " + std::to_string(flags)));
        EXPECT_TRUE(log.MessagesOf("CheckConnection").empty());
        VerrinAgent::Terminate();
    }
}

TEST(MonitoringStartTest, AFailedStartIsAnsweredByTheKindOfItsException) {
    struct Case {
        const char* kind;
        std::function<void()> raise;
        PIOErr result;
        std::string line;
    };
    const Case cases[] = {
        {"program fault",
         [] { throw zelko::implementation_error("no check callback", "Start", 12); }, PIOErr::Fatal,
         "error: program fault: no check callback (Start:12)"},
        {"memory", [] { throw std::bad_alloc(); }, PIOErr::BadMemory, "error: std::bad_alloc"},
        {"content error", [] { throw std::range_error("wstring_convert::to_bytes"); },
         PIOErr::BadArguments, "monitoring start failed: wstring_convert::to_bytes"},
        {"number", [] { throw 7L; }, PIOErr::BadArguments, "error: #7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        testutil::ScratchLog log;
        PIOErr result = PIOErr::OK;
        try {
            c.raise();
        } catch (...) {
            result = VerrinAgent::MonitoringStartFailed();
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log.MessagesOf("StartPrinter"), std::vector<std::string>{c.line});
    }
}

}  // namespace
