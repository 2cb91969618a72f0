#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "messaging/Console.h"
#include "messaging/ZMRequestInfo.h"

namespace Verrin {

// The two process-wide outbound consoles: events (tagged with their topic)
// leave through ZMAgentPublisher, replies (tagged with their routing
// record) through ZMAgentReplier, each from its console's worker.
//
// Start runs at start-up and Stop and Release at shutdown; Stop and Release
// must run before the process exits.
class VerrinConsole {
public:
    using Publisher = Console<std::string>;
    using Replier = Console<ZMRequestInfo>;

    VerrinConsole() = delete;

    // Makes and starts the consoles that do not exist yet, then logs the
    // ZeroMQ version. The name does not affect the consoles.
    static void Start(const std::string& name);
    // The consoles; empty before Start and after Release, when a value is
    // dropped without a word. Safe on any thread.
    static boost::shared_ptr<Publisher> GetPublisher();
    static boost::shared_ptr<Replier> GetReplier();
    // Ends the replier console (its worker joined, then the reply sockets
    // closed), then the publisher console (the same for the event socket).
    // Replies and events still waiting are dropped. Throws zmq::error_t when
    // the publisher, made only now, cannot be made.
    static void Stop();
    // Drops the replier console, then the publisher console; a console whose
    // last holder goes is destroyed on that thread.
    static void Release();
};

}  // namespace Verrin
