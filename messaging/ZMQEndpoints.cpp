/*
 * Builds the TCP addresses and holds the three that sockets connect to in one mutex-guarded
 * object. The public getters go through Read, which returns a copy, so a later change affects only
 * sockets that ask afterwards. The testing setter writes to the same object under the same lock.
 */
#include "messaging/ZMQEndpoints.h"

#include <mutex>

namespace zmq_endpoint {
namespace {

struct Endpoints {
    std::mutex mutex;  // guards the three texts
    std::string request = ConnectAddress(kRequestPort);
    std::string reply = ConnectAddress(kReplyPort);
    std::string event = ConnectAddress(kEventPort);
};

// Built on first use, which C++ makes safe between threads.
Endpoints& Current() {
    static Endpoints endpoints;
    return endpoints;
}

// The member pointer picks the text; the copy is made before the lock is released.
std::string Read(const std::string Endpoints::*which) {
    Endpoints& endpoints = Current();
    std::lock_guard<std::mutex> lock(endpoints.mutex);
    return endpoints.*which;
}

}  // namespace

std::string ConnectAddress(int port) {
    // Starting from a std::string makes each + a concatenation.
    return std::string(kScheme) + kConnectHost + ":" + std::to_string(port);
}

std::string BindAddress(int port) {
    return std::string(kScheme) + kBindHost + ":" + std::to_string(port);
}

std::vector<std::string> BindAddresses() {
    std::vector<std::string> addresses;
    for (int port : kBoundPorts) addresses.push_back(BindAddress(port));
    return addresses;
}

std::string RequestEndpoint() { return Read(&Endpoints::request); }
std::string ReplyEndpoint() { return Read(&Endpoints::reply); }
std::string EventEndpoint() { return Read(&Endpoints::event); }

}  // namespace zmq_endpoint

namespace testing_only {

void SetZMQEndpointsForTesting(const std::string& request, const std::string& reply,
                               const std::string& event) {
    auto& endpoints = zmq_endpoint::Current();
    std::lock_guard<std::mutex> lock(endpoints.mutex);
    if (!request.empty()) endpoints.request = request;
    if (!reply.empty()) endpoints.reply = reply;
    if (!event.empty()) endpoints.event = event;
}

}  // namespace testing_only
