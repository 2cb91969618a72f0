/*
 * Checks how an exception caught at an outer boundary is turned into a PIOErr and one log line. A
 * shared table lists what is thrown and what must come out; Boundary() throws each entry and hands
 * over to LogCurrentException inside its catch block, and a ScratchLog collects the lines. Program
 * faults and lack of memory have fixed results, while the other kinds take the result that the
 * boundary passes in. The last tests cover a prefix, describing without logging, and the macro
 * that fills in the function name.
 */
#include "support/CaughtException.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <picojson.h>

#include "support/ImplementationError.h"
#include "tests/support/ScratchLog.h"

namespace {

// An empty line means that the message text belongs to a library and only its beginning is
// checked.
struct Case {
    const char* kind;
    std::function<void()> raise;
    PIOErr result;
    std::string line;
};

// A member of the wrong type, read as the handlers read request content.
void ReadTextAsNumber() {
    // picojson raises its type error when a string is asked for as a double.
    picojson::value text("ten");
    text.get<double>();
}

const std::vector<Case>& Cases() {
    // Built on the first call and shared by two tests. The last entry throws a PIOErr itself: it
    // is treated as an unknown object, so its value Timeout does not become the result. A thrown
    // long is logged by its number, 42 as "#42".
    static const std::vector<Case> cases = {
        {"program fault with its place",
         [] { throw zelko::implementation_error("Parameter not found", "GetObj", 186); },
         PIOErr::Fatal, "error: program fault: Parameter not found (GetObj:186)"},
        {"program fault without a place",
         [] { throw zelko::implementation_error("no key for status record"); }, PIOErr::Fatal,
         "error: program fault: no key for status record"},
        {"memory", [] { throw std::bad_alloc(); }, PIOErr::BadMemory, "error: std::bad_alloc"},
        {"JSON type", ReadTextAsNumber, PIOErr::BadArguments, ""},
        {"conversion", [] { std::stoi("x"); }, PIOErr::BadArguments, "error: stoi"},
        {"range", [] { throw std::range_error("wstring_convert::from_bytes"); },
         PIOErr::BadArguments, "error: wstring_convert::from_bytes"},
        {"number", [] { throw 42L; }, PIOErr::BadArguments, "error: #42"},
        {"anything else", [] { throw PIOErr::Timeout; }, PIOErr::BadArguments,
         "unknown error occurred."},
    };
    return cases;
}

PIOErr Boundary(const Case& c, PIOErr otherResult) {
    try {
        c.raise();
    } catch (...) {
        // Has to run inside the handler, since the current exception exists only there.
        return zelko::LogCurrentException("Boundary", 7, otherResult);
    }
    // Reached only when raise() returned normally; without this an entry that throws nothing might
    // go unnoticed.
    ADD_FAILURE() << c.kind << " did not throw";
    return PIOErr::OK;
}

TEST(CaughtExceptionTest, EachKindGivesItsResultAndOneLine) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.kind);
        testutil::ScratchLog log;
        EXPECT_EQ(Boundary(c, PIOErr::BadArguments), c.result);
        const std::vector<std::string> lines = log.MessagesOf("Boundary");
        // An assertion that stops the test, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        if (c.line.empty()) {
            // picojson's own text; only its form is ours.
            EXPECT_EQ(lines[0].rfind("error: ", 0), 0u) << lines[0];
        } else {
            EXPECT_EQ(lines[0], c.line);
        }
    }
}

TEST(CaughtExceptionTest, OnlyFaultsAndMemoryOverrideTheBoundarysOwnResult) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.kind);
        // BadArguments in the table stands for "the boundary's own result", as the first test
        // passes exactly that. With WriteFile passed instead, those entries must give WriteFile,
        // while Fatal and BadMemory stay.
        const bool own = c.result == PIOErr::BadArguments;
        EXPECT_EQ(Boundary(c, PIOErr::WriteFile), own ? PIOErr::WriteFile : c.result);
    }
}

TEST(CaughtExceptionTest, ABoundarysOwnPrefixNamesOnlyTheOtherErrors) {
    struct Prefixed {
        const char* kind;
        std::function<void()> raise;
        std::string line;
    };
    // The prefix replaces "error: " only for the range error; the fault, the memory error and the
    // number keep their usual text.
    const Prefixed cases[] = {
        {"program fault", [] { throw zelko::implementation_error("no key", "Get", 3); },
         "error: program fault: no key (Get:3)"},
        {"memory", [] { throw std::bad_alloc(); }, "error: std::bad_alloc"},
        {"range", [] { throw std::range_error("to_bytes"); }, "start failed: to_bytes"},
        {"number", [] { throw 42L; }, "error: #42"},
    };
    for (const Prefixed& c : cases) {
        SCOPED_TRACE(c.kind);
        testutil::ScratchLog log;
        try {
            c.raise();
        } catch (...) {
            zelko::LogCurrentException("Boundary", 7, PIOErr::BadArguments, "start failed: ");
        }
        EXPECT_EQ(log.MessagesOf("Boundary"), std::vector<std::string>{c.line});
    }
}

TEST(CaughtExceptionTest, DescribeGivesTheSameWithoutLogging) {
    testutil::ScratchLog log;
    // Starts with OK and no text, so both values checked below must come from the description.
    zelko::CaughtException caught{PIOErr::OK, ""};
    try {
        throw zelko::implementation_error("Printer command define error", "Init", 135);
    } catch (...) {
        caught = zelko::DescribeCurrentException();
    }
    EXPECT_EQ(caught.result, PIOErr::Fatal);
    EXPECT_EQ(caught.text, "error: program fault: Printer command define error (Init:135)");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(CaughtExceptionTest, MacroNamesTheCallingFunction) {
    testutil::ScratchLog log;
    const auto operationBoundary = [] {
        try {
            throw std::runtime_error("x");
        } catch (...) {
            return ZLOG_CURRENT_EXCEPTION();
        }
    };
    EXPECT_EQ(operationBoundary(), PIOErr::BadArguments);
    // Inside a lambda the enclosing function is its call operator, hence this name in the log.
    EXPECT_EQ(log.MessagesOf("operator()"), std::vector<std::string>{"error: x"});
}

}  // namespace
