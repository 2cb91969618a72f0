#include "messaging/ZMQContext.h"

namespace {

constexpr int kIOThreads = 1;
constexpr int kMaxSockets = 1023;

zmq::context_t MakeContext() {
    zmq::context_t context;
    context.set(zmq::ctxopt::io_threads, kIOThreads);
    context.set(zmq::ctxopt::max_sockets, kMaxSockets);
    return context;
}

}  // namespace

#if defined(__SANITIZE_THREAD__)
// libzmq is not instrumented: its I/O thread takes sockets over through
// lock-free queues and signalling descriptors that ThreadSanitizer cannot
// see, so what it reports inside the library is not a race of ours.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libzmq.so.5\n"
           "race:libzmq.so.5\n";
}
#endif

zmq::context_t& GetZMQContext() {
    // Its destructor is the termination at exit (retried while interrupted).
    static zmq::context_t context = MakeContext();
    return context;
}

void TermZMQContext() { GetZMQContext().close(); }

boost::shared_ptr<zmq::socket_t> CreateZMQSocket(zmq::context_t& context, zmq::socket_type type) {
    return boost::shared_ptr<zmq::socket_t>(new zmq::socket_t(context, type));
}

zmq::message_t ToZMQMessage(const std::string& text) {
    return zmq::message_t(text.data(), text.size());
}

std::string FromZMQMessage(const zmq::message_t& frame) {
    return std::string(static_cast<const char*>(frame.data()), frame.size());
}

std::string GetZMQVersionString() {
    int major = 0, minor = 0, patch = 0;
    zmq_version(&major, &minor, &patch);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}
