// A stand-in for the agent program that drives the messaging layer end to
// end: it connects to the management program's endpoints with the identity
// given as its argument, answers every request with a reply that echoes the
// request's args, and on request publishes events or broadcasts a notice:
//   {"request": {"type": "PublishEvents", "args": {"count": n}, ...}}
//       n events "NotifyStatus" with args {"n": i}, topic
//       "NotifyStatus_<identity>";
//   {"request": {"type": "Broadcast", "args": {"text": t}, ...}}
//       t as a UDP notice to 255.255.255.255:30559.
// Logs to "driver.log" in the working directory. Ends on end of input or a
// line "exit", shutting down in the agent's order.
#include <boost/thread/thread.hpp>
#include <iostream>
#include <string>

#include "messaging/UDPSender.h"
#include "messaging/VerrinConsole.h"
#include "messaging/VerrinMessageFormat.h"
#include "messaging/ZMAgentPublisher.h"
#include "messaging/ZMAgentReceiver.h"
#include "messaging/ZMQContext.h"
#include "support/Logger.h"
#include "support/WorkingPath.h"

namespace {

constexpr unsigned kNoticePort = 30559;

double Number(const picojson::object& args, const char* key) {
    const auto it = args.find(key);
    return it != args.end() && it->second.is<double>() ? it->second.get<double>() : 0;
}

void PublishEvents(const Verrin::VerrinMessageFormat& request, const std::string& identity) {
    const auto publisher = Verrin::VerrinConsole::GetPublisher();
    if (!publisher) return;
    const int count = static_cast<int>(Number(request.args, "count"));
    for (int i = 0; i < count; ++i) {
        Verrin::VerrinMessageFormat event;
        event.kind = Verrin::VerrinMessageFormat::kEvent;
        event.type = "NotifyStatus";
        event.printer = request.printer;
        event.args["n"] = picojson::value(static_cast<double>(i));
        publisher->PushLine_impl(event.type + "_" + identity, event.ToJson());
    }
}

void Broadcast(const Verrin::VerrinMessageFormat& request) {
    const auto it = request.args.find("text");
    if (it != request.args.end() && it->second.is<std::string>()) {
        UDPSender::Broadcast(it->second.get<std::string>(), kNoticePort);
    }
}

void Serve(const ZMRequestInfo& info, const std::string& text, const std::string& identity) {
    ZLOG("recv: ", Verrin::VerrinMessageFormat::LogText(text));
    Verrin::VerrinMessageFormat request;
    if (!request.Parse(text) || request.kind != Verrin::VerrinMessageFormat::kRequest) return;
    if (request.type == "PublishEvents") PublishEvents(request, identity);
    if (request.type == "Broadcast") Broadcast(request);
    Verrin::VerrinMessageFormat reply;
    reply.MakeReply(request, 0);
    reply.args = request.args;
    if (const auto replier = Verrin::VerrinConsole::GetReplier()) {
        replier->PushLine_impl(info, reply.ToJson());
    }
}

bool IsExit(std::string line) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return line == "exit";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: messaging_driver IDENTITY" << std::endl;
        return 2;
    }
    const std::string identity = argv[1];
    zelko::Logger::GetInstance().Open(GetWorkingPath() + "driver");

    Verrin::VerrinConsole::Start("Agent::");
    ZMAgentPublisher::GetInstance();  // connect early: no event of the run is lost
    ZMAgentReceiver receiver(ToZMQMessage(identity));
    boost::thread receiving([&receiver, &identity] {
        try {
            const ZMQ_RESULT result = receiver.agent_request_receive(
                [&identity](const ZMRequestInfo& info, const std::string& text) {
                    Serve(info, text, identity);
                },
                kReceiveLoopTimeout);
            ZLOG("receive loop ended: ", result);
        } catch (const std::exception& e) {
            ZLOG("request receiver error: ", e.what());
        }
    });

    std::string line;
    while (std::getline(std::cin, line) && !IsExit(line)) {
    }

    receiver.Quit();
    receiving.join();
    Verrin::VerrinConsole::Stop();
    Verrin::VerrinConsole::Release();
    ZLOG("driver end");
    TermZMQContext();
    return 0;
}
