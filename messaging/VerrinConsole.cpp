/*
 * Keeps the process's two outbound consoles in shared pointers and ties each to the ZeroMQ agent
 * that sends its values. Start fills the pointers, the getters hand out counted copies, Stop ends
 * the consoles but leaves the pointers set, and Release empties them. A Start after Stop therefore
 * makes new consoles only when Release ran in between.
 */
#include "messaging/VerrinConsole.h"

#include <boost/make_shared.hpp>

#include "messaging/ZMAgentPublisher.h"
#include "messaging/ZMAgentReplier.h"
#include "messaging/ZMQContext.h"
#include "support/Logger.h"

namespace Verrin {
namespace {

// Changed only by Start and Release; read with atomic loads.
boost::shared_ptr<VerrinConsole::Publisher> publisherConsole;
boost::shared_ptr<VerrinConsole::Replier> replierConsole;

boost::shared_ptr<VerrinConsole::Publisher> MakePublisherConsole() {
    // The byte-vector handler is empty, so a value queued here as bytes is discarded; events go
    // out as text.
    return boost::make_shared<VerrinConsole::Publisher>(
        [](std::string&& text, std::string&& topic) {
            ZMAgentPublisher::agent_publish(text, topic);
        },
        [](std::vector<char>&&, std::string&&) {}, [] { ZMAgentPublisher::Quit(); });
}

boost::shared_ptr<VerrinConsole::Replier> MakeReplierConsole() {
    return boost::make_shared<VerrinConsole::Replier>(
        [](std::string&& text, ZMRequestInfo&& info) { ZMAgentReplier::Reply(text, info); },
        [](std::vector<char>&& bytes, ZMRequestInfo&& info) { ZMAgentReplier::Reply(bytes, info); },
        [] { ZMAgentReplier::Quit(); });
}

}  // namespace

void VerrinConsole::Start(const std::string& name) {
    // Load and store are separate steps, so Start must run on one thread at a time, or two
    // consoles could be made.
    if (!boost::atomic_load(&publisherConsole)) {
        auto console = MakePublisherConsole();
        boost::atomic_store(&publisherConsole, console);
        console->Start();
    }
    if (!boost::atomic_load(&replierConsole)) {
        auto console = MakeReplierConsole();
        boost::atomic_store(&replierConsole, console);
        console->Start();
    }
    ZLOG("Verrin Current 0MQ version is ", GetZMQVersionString());
}

boost::shared_ptr<VerrinConsole::Publisher> VerrinConsole::GetPublisher() {
    return boost::atomic_load(&publisherConsole);
}

boost::shared_ptr<VerrinConsole::Replier> VerrinConsole::GetReplier() {
    return boost::atomic_load(&replierConsole);
}

void VerrinConsole::Stop() {
    // The local pointer keeps the console alive until End returns, even if Release empties the
    // global meanwhile.
    if (auto replier = GetReplier()) replier->End();
    if (auto publisher = GetPublisher()) publisher->End();
}

void VerrinConsole::Release() {
    boost::atomic_store(&replierConsole, boost::shared_ptr<Replier>());
    boost::atomic_store(&publisherConsole, boost::shared_ptr<Publisher>());
}

}  // namespace Verrin
