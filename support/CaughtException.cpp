/*
 * Turns the exception being handled into a result code and a log text by rethrowing it and
 * catching it by type. Two functions sort the same way, one for the code alone and one that also
 * builds the text, so a change to the mapping must be made in both.
 */
#include "support/CaughtException.h"

#include <exception>
#include <new>

#include "support/ImplementationError.h"
#include "support/Logger.h"
#include "support/MakeString.h"

namespace zelko {

namespace {

// The result alone, without building any text.
PIOErr ResultOfCurrentException(PIOErr otherResult) noexcept {
    try {
        // With no exception being handled, a bare throw ends the program through std::terminate.
        throw;
    } catch (const implementation_error&) {
        return PIOErr::Fatal;
    } catch (const std::bad_alloc&) {
        return PIOErr::BadMemory;
    } catch (...) {
        return otherResult;
    }
}

}  // namespace

CaughtException DescribeCurrentException(PIOErr otherResult, const char* otherPrefix) {
    try {
        throw;
    } catch (const implementation_error& e) {
        std::string text = MakeString("error: program fault: ", e.what());
        if (e.GetFunction() != nullptr) {
            text += MakeString(" (", e.GetFunction(), ":", e.GetLine(), ")");
        }
        return {PIOErr::Fatal, std::move(text)};
    } catch (const std::bad_alloc& e) {
        return {PIOErr::BadMemory, MakeString(kErrorPrefix, e.what())};
    } catch (const std::exception& e) {
        // Handlers are tried in order and bad_alloc is itself a std::exception, so this general
        // one has to follow it.
        return {otherResult, MakeString(otherPrefix, e.what())};
    } catch (long number) {
        return {otherResult, MakeString("error: #", number)};
    } catch (...) {
        return {otherResult, "unknown error occurred."};
    }
}

PIOErr LogCurrentException(const char* function, int line, PIOErr otherResult,
                           const char* otherPrefix) noexcept {
    // Settled before any text is built: if describing the exception throws in turn, this result is
    // still returned.
    const PIOErr result = ResultOfCurrentException(otherResult);
    try {
        Logger::GetInstance().Write(function, line,
                                    DescribeCurrentException(otherResult, otherPrefix).text);
    } catch (...) {
        // No memory left for the text: the answer matters more than the line.
    }
    return result;
}

}  // namespace zelko
