// bench-links: messaging
// Request round trips (request, acknowledgement, reply, answer) through the
// agent's receiver, replier console and pooled reply socket, against a bare
// ZeroMQ echo of the same frames in the same run, on loopback.
//
//   request_roundtrip_bench [round trips]
#include <boost/thread/thread.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <zmq.hpp>

#include "messaging/Console.h"
#include "messaging/VerrinMessageFormat.h"
#include "messaging/ZMAgentReceiver.h"
#include "messaging/ZMAgentReplier.h"
#include "messaging/ZMQContext.h"
#include "messaging/ZMQEndpoints.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both REQ sockets of the echo take this as their routing id, and RoundTrip addresses requests to
// it. A ROUTER silently drops a message for an id it doesn't know, which would leave RoundTrip
// blocked.
const char kIdentity[] = "bench-agent";
const char kRequest[] =
    R"({"request":{"type":"GetStatus","device":{"printerID":{"serial":"S1","name":"P1"}},)"
    R"("args":{"history":"job"},"id":"0b0e0c3c-2a3f-4f7e-9d7a-6a1c5b9e8d11"}})";
constexpr int kWarmUp = 100;

// The management program's side: two ROUTER sockets on ephemeral ports.
class Peer {
public:
    explicit Peer(zmq::context_t& context)
        : requests_(context, zmq::socket_type::router),
          replies_(context, zmq::socket_type::router) {
        // The wildcard lets the system pick a free port, so the real address is known only after
        // bind, through last_endpoint. Zero linger keeps unsent frames from holding up the
        // context's shutdown.
        for (zmq::socket_t* s : {&requests_, &replies_}) {
            s->set(zmq::sockopt::linger, 0);
            s->bind("tcp://127.0.0.1:*");
        }
    }
    std::string RequestEndpoint() const { return requests_.get(zmq::sockopt::last_endpoint); }
    std::string ReplyEndpoint() const { return replies_.get(zmq::sockopt::last_endpoint); }

    // Must come before the first RoundTrip: the ROUTER can route to the other side only once that
    // side has connected.
    void WaitAnnouncement() { Receive(requests_); }

    // One round trip: request out, acknowledgement in, reply in, answer out.
    void RoundTrip() {
        // The ROUTER consumes the identity frame for routing and a REQ socket strips the empty
        // delimiter, so the echo reads just e1, e2 and the request text.
        Send(requests_, {kIdentity, "", "e1", "e2", kRequest});
        Receive(requests_);
        // The ROUTER puts the sender's routing id in front of what it receives, so the first frame
        // is the address for the answer.
        const std::string replier = Receive(replies_);
        Send(replies_, {replier, "", "a", "b", "{}"});
    }

    // Seconds per round trip over n of them.
    double Measure(int n) {
        for (int i = 0; i < kWarmUp; ++i) RoundTrip();
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) RoundTrip();
        return std::chrono::duration<double>(Clock::now() - start).count() / n;
    }

private:
    static void Send(zmq::socket_t& socket, std::initializer_list<std::string> frames) {
        // Counts down to mark the last frame: with five frames left becomes 4, 3, 2, 1 and then 0,
        // and only the 0 sends without sndmore.
        std::size_t left = frames.size();
        for (const std::string& frame : frames) {
            (void)socket.send(zmq::buffer(frame),
                              --left ? zmq::send_flags::sndmore : zmq::send_flags::none);
        }
    }
    // Reads one whole message; returns its first frame.
    static std::string Receive(zmq::socket_t& socket) {
        std::string first;
        bool more = true;
        for (bool isFirst = true; more; isFirst = false) {
            zmq::message_t frame;
            (void)socket.recv(frame);
            if (isFirst) first = frame.to_string();
            more = frame.more();
        }
        return first;
    }

    zmq::socket_t requests_;
    zmq::socket_t replies_;
};

// The agent's road: receiver thread, parse, reply made and queued on the
// replier console, sent by its worker through the pooled socket.
double MeasureAgent(zmq::context_t& peerContext, int n) {
    Peer peer(peerContext);
    testing_only::SetZMQEndpointsForTesting(peer.RequestEndpoint(), peer.ReplyEndpoint(), "");
    Verrin::Console<ZMRequestInfo> replier(
        [](std::string&& text, ZMRequestInfo&& info) { ZMAgentReplier::Reply(text, info); },
        nullptr, [] { ZMAgentReplier::Quit(); });
    replier.Start();
    ZMAgentReceiver receiver(ToZMQMessage(kIdentity));
    boost::thread receiving([&] {
        receiver.agent_request_receive(
            [&replier](const ZMRequestInfo& info, const std::string& text) {
                Verrin::VerrinMessageFormat request;
                // A request that fails to parse gets no reply, and the peer would then wait in
                // RoundTrip without end.
                if (!request.Parse(text)) return;
                Verrin::VerrinMessageFormat reply;
                reply.MakeReply(request, 0);
                replier.PushLine_impl(info, reply.ToJson());
            },
            kReceiveLoopTimeout);
    });
    peer.WaitAnnouncement();
    const double seconds = peer.Measure(n);
    // The receive loop has to stop before the join can return, and the console ends last because
    // the receiving callback pushes into it.
    receiver.Quit();
    receiving.join();
    replier.End();
    return seconds;
}

// The same frames with nothing but ZeroMQ: one thread, two REQ sockets.
double MeasureBareEcho(zmq::context_t& peerContext, int n) {
    Peer peer(peerContext);
    zmq::context_t context(1);
    // A REQ socket must alternate sends and receives, so "ready" goes out first, each request
    // arrives as the answer to the previous send, and the acknowledgement is the next send.
    zmq::socket_t in(context, zmq::socket_type::req), out(context, zmq::socket_type::req);
    // The two sockets can share one routing id because each connects to a different ROUTER. The id
    // must be set before connect to take effect.
    for (zmq::socket_t* s : {&in, &out}) {
        s->set(zmq::sockopt::routing_id, kIdentity);
        s->set(zmq::sockopt::linger, 0);
    }
    in.connect(peer.RequestEndpoint());
    out.connect(peer.ReplyEndpoint());
    // Must match the round trips Measure makes, warm-up included: 5000 gives 5100. Fewer would
    // leave the peer waiting, more would block the echo in recv and the join with it.
    const int total = n + kWarmUp;
    boost::thread echo([&] {
        (void)in.send(zmq::str_buffer(""), zmq::send_flags::sndmore);
        (void)in.send(zmq::str_buffer(""), zmq::send_flags::sndmore);
        (void)in.send(zmq::str_buffer("ready"));
        for (int i = 0; i < total; ++i) {
            // The acknowledgement sends copies of e1 and e2, since sending a message_t itself
            // empties it and both are still needed for the reply.
            zmq::message_t e1, e2, text, discard;
            (void)in.recv(e1);
            (void)in.recv(e2);
            (void)in.recv(text);
            (void)in.send(zmq::buffer(e1.to_string_view()), zmq::send_flags::sndmore);
            (void)in.send(zmq::buffer(e2.to_string_view()), zmq::send_flags::sndmore);
            (void)in.send(zmq::str_buffer("{ \"ack\": null }"));
            (void)out.send(e1, zmq::send_flags::sndmore);
            (void)out.send(e2, zmq::send_flags::sndmore);
            (void)out.send(text, zmq::send_flags::none);
            // The whole answer, here a, b and {}, must be read before this REQ socket may send the
            // next reply.
            for (bool more = true; more;) {
                (void)out.recv(discard);
                more = discard.more();
            }
        }
    });
    peer.WaitAnnouncement();
    const double seconds = peer.Measure(n);
    echo.join();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    // atoi gives 0 for text that is no number, so this also catches that and keeps the division by
    // n valid.
    if (n <= 0) {
        std::fprintf(stderr, "usage: request_roundtrip_bench [round trips]\n");
        return 2;
    }
    double agent = 0, bare = 0;
    {
        zmq::context_t peerContext(1);
        bare = MeasureBareEcho(peerContext, n);
        agent = MeasureAgent(peerContext, n);
    }
    std::printf("round trips:      %d\n", n);
    std::printf("bare ZeroMQ echo: %8.1f us per round trip\n", bare * 1e6);
    std::printf("agent messaging:  %8.1f us per round trip\n", agent * 1e6);
    std::printf("ratio agent/bare: %8.2f\n", agent / bare);
    TermZMQContext();
    return 0;
}
