/*
 * Runs the agent process for one printer: it checks the arguments, starts the workers, takes
 * requests until told to exit and then shuts down in a fixed order. Requests come from ZeroMQ on a
 * thread of their own and as lines on standard input; both go into one parser, which works with a
 * table that gives a handler, a priority and a runner for each command. Shutdown goes from the
 * sources of work to the workers, then to the connections and the messaging context. If a runner
 * does not end in time, the process exits without tearing down what that runner may still use.
 */
#include "agent/AgentMain.h"

#include <unistd.h>

#include <boost/chrono/system_clocks.hpp>
#include <boost/thread/thread.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <string>

#include "PrinterLib/SequenceStop.h"
#include "agent/RequestFuncs.h"
#include "agent/RequestParser.h"
#include "agent/VerrinAgent.h"
#include "agent/VerrinLogFileUpdater.h"
#include "messaging/VerrinConsole.h"
#include "messaging/ZMAgentReceiver.h"
#include "messaging/ZMQContext.h"
#include "messaging/ZMQ_TIMEOUT.h"
#include "printerio/PrinterIOFacade.h"
#include "support/Logger.h"

// main's own lines carry its name, as every other component's carry theirs.
#define MAIN_LOG(...) \
    ::zelko::Logger::GetInstance().Write("main", __LINE__, MakeString(__VA_ARGS__))

namespace {

using Runner = VerrinAgent::Runner;
using Handler = VerrinAgent::Handler;
using Table = Verrin::RequestFuncs<Runner, Handler>;
using Parser = Verrin::RequestParser<VerrinAgent::Message, ZMRequestInfo, Table>;

constexpr int kHigh = Runner::kHighPriority;
constexpr int kNormal = Runner::kNormalPriority;
// ZeroMQ takes a routing id of 1 to 255 bytes.
constexpr std::size_t kMaxIdentityBytes = 255;

// Only write(2) is safe in a signal handler.
void OnSigPipe(int signal) {
    char text[] = "Caught signal SIGPIPE 00\n";
    // 22 and 23 are the places of the two zeros in the text, so a change of the wording must move
    // them. SIGPIPE is 13 on Linux, which writes '1' and '3'. The length leaves out the
    // terminating zero.
    text[22] = static_cast<char>('0' + signal / 10 % 10);
    text[23] = static_cast<char>('0' + signal % 10);
    const ssize_t ignored = ::write(STDOUT_FILENO, text, sizeof text - 1);
    (void)ignored;
}

// The whole line has to match apart from case: "EXIT" ends the agent, while "exit " with a
// trailing space goes on to the parser as a request.
bool IsExitWord(const std::string& line, const std::string& exitWord) {
    if (line.size() != exitWord.size()) return false;
    const std::locale locale;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (std::tolower(line[i], locale) != std::tolower(exitWord[i], locale)) return false;
    }
    return true;
}

// Percent-decodes a command-line argument; false when it is not UTF-8.
bool DecodeArgument(const char* text, zelko::String& out) {
    try {
        out = zelko::String::FromUrlEncoded(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Turns a member function into a handler. The agent is captured by reference, so it must outlive
// every table and runner that holds the result.
Handler Bind(VerrinAgent& agent,
             PIOErr (VerrinAgent::*handler)(VerrinAgent::Message&&, ZMRequestInfo&&)) {
    return [&agent, handler](VerrinAgent::Message&& m, ZMRequestInfo&& r) {
        return (agent.*handler)(std::move(m), std::move(r));
    };
}

// Gives each command its handler, priority and runner. GetStatus and GetAttributes go to the
// second runner, so they need not wait behind work queued on the first. StartPrinter has its own
// lambda because it also takes the runner, which Bind cannot pass.
Table MakeCommandTable(const std::string& exitWord, VerrinAgent& agent, Runner& first,
                       Runner& second) {
    Runner* runner1 = &first;
    Handler startPrinter = [&agent, runner1](VerrinAgent::Message&& m, ZMRequestInfo&& r) {
        return agent.StartPrinter(std::move(m), std::move(r), runner1);
    };
    using A = VerrinAgent;
    // The entries hold pointers to the runners, which must therefore outlive the table. The exit
    // word has an empty handler, and some commands share one: SetMediaRemain uses that of
    // SetMedia, and S-Command is Command at high priority.
    return Table{
        {exitWord, {Handler(), kHigh, &first}},
        {"StartPrinter", {startPrinter, kHigh, &first}},
        {"EndPrinter", {Bind(agent, &A::EndPrinter), kHigh, &first}},
        {"SetMasterPC", {Bind(agent, &A::SetMasterPC), kNormal, &first}},
        {"SetPrinterFriendlyName", {Bind(agent, &A::SetPrinterFriendlyName), kNormal, &first}},
        {"SetCurrentMedia", {Bind(agent, &A::SetCurrentMedia), kNormal, &first}},
        {"SetMedia", {Bind(agent, &A::SetMedia), kNormal, &first}},
        {"SetMediaRemain", {Bind(agent, &A::SetMedia), kNormal, &first}},
        {"SetMediaUsage", {Bind(agent, &A::SetMediaUsage), kNormal, &first}},
        {"SetMediaFeed", {Bind(agent, &A::SetMediaFeed), kNormal, &first}},
        {"SetTime", {Bind(agent, &A::SetTime), kNormal, &first}},
        {"GetDefaultMediaInfo", {Bind(agent, &A::GetDefaultMediaInfo), kNormal, &first}},
        {"GetMediaInfo", {Bind(agent, &A::GetMediaInfo), kNormal, &first}},
        {"GetMediaInfoISV", {Bind(agent, &A::GetMediaInfoISV), kNormal, &first}},
        {"GetStatus", {Bind(agent, &A::GetStatus), kNormal, &second}},
        {"GetHistoryInfo", {Bind(agent, &A::GetHistoryInfo), kNormal, &first}},
        {"GetAttributes", {Bind(agent, &A::GetAttributes), kNormal, &second}},
        {"GetAvailable3LayersMedia", {Bind(agent, &A::GetAvailable3LayersMedia), kNormal, &first}},
        {"ChargeInk", {Bind(agent, &A::ChargeInk), kNormal, &first}},
        {"CleanNozzle", {Bind(agent, &A::CleanNozzle), kNormal, &first}},
        {"CircurateInk", {Bind(agent, &A::CircurateInk), kNormal, &first}},
        {"CheckNozzle", {Bind(agent, &A::CheckNozzle), kNormal, &first}},
        {"PreheatHeater", {Bind(agent, &A::PreheatHeater), kNormal, &first}},
        {"GatherStatusSheet", {Bind(agent, &A::GatherStatusSheet), kNormal, &first}},
        {"GatherPrinterInfo", {Bind(agent, &A::GatherPrinterInfo), kNormal, &first}},
        {"Command", {Bind(agent, &A::Command), kNormal, &first}},
        {"S-Command", {Bind(agent, &A::Command), kHigh, &first}},
        {"bad_command", {Bind(agent, &A::BadCommand), kHigh, &first}},
        {"timeout", {Bind(agent, &A::Timeout), kHigh, &first}},
    };
}

// A runner still running past its limit may use the monitors, the facades,
// the consoles and every static object: none of them is torn down, and the
// process ends without returning from main, so no destructor runs under it.
[[noreturn]] void EndWithRunnerLeft(boost::thread& receiving) {
    MAIN_LOG("a request runner did not end within ", VerrinAgent::Runner::kJoinSeconds,
             " s; ending the process with it");
    // The receiver has been told to quit before this call, so the join can end. The flush below is
    // needed because _exit does not write out buffered streams.
    receiving.join();
    MAIN_LOG("VerrinAgent end");
    std::cout.flush();
    ::_exit(EXIT_SUCCESS);
}

}  // namespace

int AgentMain(int argc, char** argv, const PrinterLib::Family& family) {
    const std::string exitWord = "exit";
    // The default action of SIGPIPE ends the process; with a handler set, a write to a closed pipe
    // fails with an error and the agent goes on.
    std::signal(SIGPIPE, OnSigPipe);
    if (argc <= 2) {
        MAIN_LOG("VerrinAgent needs printer name and attributes");
        return -1;
    }
    zelko::String name;
    zelko::String identity;
    // Text that does not begin with a number gives 0, so a malformed flags argument is not
    // refused.
    const int flags = static_cast<int>(std::strtoll(argv[2], nullptr, 10));
    if (!DecodeArgument(argv[1], name) || (argc > 3 && !DecodeArgument(argv[3], identity))) {
        std::cerr << "VerrinAgent: the printer name and the identity must be UTF-8" << std::endl;
        return -1;
    }
    // The name stands in just when the third argument is absent. One that is given but empty stays
    // empty and is refused below.
    if (argc == 3) identity = name;
    const std::string identityText = identity.ToUtf8();
    // The limit counts bytes and not characters: 86 characters of three bytes each make 258 and
    // are refused.
    if (identityText.empty() || identityText.size() > kMaxIdentityBytes) {
        std::cerr << "VerrinAgent: the identity must be 1 to " << kMaxIdentityBytes
                  << " bytes of UTF-8" << std::endl;
        return -1;
    }

    Verrin::VerrinLogFileUpdater logUpdater{zelko::String(name)};
    if (!name.empty() && !identity.empty()) {
        MAIN_LOG("VerrinAgent ", name, " accept request in ", identity);
    }
    PrinterLib::PrinterLibFacade::UseFamily(family);
    VerrinAgent::Initialize();
    VerrinAgent agent(name, identity, flags);
    Verrin::VerrinConsole::Start("Agent::");
    MAIN_LOG("VerrinAgent start");

    Runner first;
    first.Start();
    Runner second;
    second.Start();
    const Table table = MakeCommandTable(exitWord, agent, first, second);
    Parser parser;
    parser.Start(table);

    ZMAgentReceiver receiver(ToZMQMessage(identityText));
    const auto onRequest = [&parser](const ZMRequestInfo& routing, const std::string& text) {
        parser.Push(routing, text);
        ZLOG("recv: ", VerrinAgent::Message::LogText(text));
    };
    // An exception that left the thread function would end the process, so both handlers are
    // needed. The lambda refers to locals of this function, and the thread has to be joined before
    // they go out of scope.
    boost::thread receiving([&receiver, &onRequest, &name] {
        try {
            receiver.agent_request_receive(onRequest, kReceiveLoopTimeout);
        } catch (const std::exception& e) {
            ZLOG("printer ", name.ToUtf8(), " request receiver error: ", e.what());
        } catch (...) {
        }
    });

    std::string line;
    // The loop also ends when standard input is closed, so the agent shuts down then just as it
    // does on the exit word.
    while (std::getline(std::cin, line)) {
        if (IsExitWord(line, exitWord)) {
            MAIN_LOG("exit");
            break;
        }
        if (!line.empty()) parser.PushLine(line);
    }

    MAIN_LOG("VerrinAgent quiting...");
    // The sources stop first: receiver, then parser, and the runners after them, so no new request
    // reaches a runner that has been stopped.
    receiver.Quit();
    parser.Stop();
    parser.Join();
    second.Stop();
    first.Stop();
    // A runner busy with a printer ends after the exchange in progress.
    PrinterLib::StopSequences();
    // One point in time serves both joins, so together they wait at most kJoinSeconds and not
    // twice that.
    const auto limit =
        boost::chrono::steady_clock::now() + boost::chrono::seconds(Runner::kJoinSeconds);
    const bool secondEnded = second.Join(limit);
    // The second runner's result is kept and tested last, so the first runner is joined even when
    // the second has run out of time.
    if (!(first.Join(limit) && secondEnded)) EndWithRunnerLeft(receiving);
    VerrinAgent::Terminate();
    // No runner, monitor or facade holds a connection any more.
    printerIO::PrinterIOFacade::Terminate();
    Verrin::VerrinConsole::Stop();
    Verrin::VerrinConsole::Release();
    // Joined before the ZeroMQ context is ended, as the receiving thread may still be in its
    // receive loop until here.
    receiving.join();
    MAIN_LOG("VerrinAgent end");
    TermZMQContext();
    return 0;
}
