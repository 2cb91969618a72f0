// bench-links: messaging
// GetStatus round trips through the real VerrinAgent program, against a bare
// ZeroMQ program of the same socket pattern (request REQ socket announcing
// itself and acknowledging, one reply REQ socket, a PUB socket) that does no
// work, interleaved request by request in one run. The bench plays the
// management program; it needs nsrun's namespaces (fixed ports and paths):
//
//   tests/e2e/nsrun build/bench/bench/agent_request_bench \
//       build/bench/families/k47/VerrinAgent-K47 \
//       [requests per case] [burst requests] [core]
//
// run from the source tree (it takes the simulator and the database writer
// from tests/sim). Cases: GetStatus with "cache": true to an agent whose
// printer has no printers row, the same to an agent monitoring a simulated
// LAN printer (its reply carries the status object and it publishes
// NotifyStatus; the bare program then publishes one event as well), an
// unknown request type, and the first case by placement: an agent whose
// threads may run on every core this bench may use beside one started on a
// single core (the last of them, or the core given), each against a bare
// program placed alike, all four interleaved. The bench does the pinning: a
// program started from a thread pinned to one core inherits that mask, and
// so do all the threads it makes. Per case: p50/p99 round trip (request out
// to reply in), agent/bare ratios, CPU and context switches per request of
// each process (all its threads, from /proc), and the agents' RSS before and
// after a burst of back-to-back GetStatus.
//
// As the bare program it is started by itself: agent_request_bench --bare
// IDENTITY [--publish]; it ends when its standard input closes.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <zmq.hpp>

#include "messaging/ZMAgentReceiver.h"
#include "messaging/ZMQEndpoints.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kWorkingDir[] = "/usr/local/share/Zelko/Corvane/";
const char kPython[] = "/usr/bin/python3";
const char kSimAddress[] = "127.0.0.5";
const char kSimSerial[] = "SIM0000001";
const char kSimModel[] = "ZELKO VT-K4700 Series";
const char kPlainName[] = "Bench Plain";
const char kMonitoredName[] = "Bench Monitored";
const char kPinnedName[] = "Bench Pinned";
const char kReplyAnswer[] = "{}";
// What the agent waits for a reply's answer, and its receive poll.
constexpr int kReplyWaitMilliseconds = 500;
constexpr int kReceivePollMilliseconds = 2500;
constexpr int kWarmUp = 300;
constexpr int kDefaultRequests = 5000;
constexpr int kDefaultBurst = 20000;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "agent_request_bench: %s\n", what.c_str());
    std::exit(1);
}

void SendFrames(zmq::socket_t& socket, const std::vector<std::string>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto flags = i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none;
        (void)socket.send(zmq::buffer(frames[i]), flags);
    }
}

std::vector<std::string> ReceiveFrames(zmq::socket_t& socket) {
    std::vector<std::string> frames;
    for (bool more = true; more;) {
        zmq::message_t frame;
        (void)socket.recv(frame);
        frames.push_back(frame.to_string());
        more = frame.more();
    }
    return frames;
}

// ---- the bare program ----

int RunBare(const std::string& identity, bool publish) {
    zmq::context_t context(1);
    zmq::socket_t in(context, zmq::socket_type::req);
    zmq::socket_t out(context, zmq::socket_type::req);
    zmq::socket_t events(context, zmq::socket_type::pub);
    for (zmq::socket_t* s : {&in, &out}) {
        s->set(zmq::sockopt::routing_id, identity);
        s->set(zmq::sockopt::linger, 0);
    }
    events.set(zmq::sockopt::linger, 0);
    in.connect(zmq_endpoint::ConnectAddress(zmq_endpoint::kRequestPort));
    out.connect(zmq_endpoint::ConnectAddress(zmq_endpoint::kReplyPort));
    if (publish) events.connect(zmq_endpoint::ConnectAddress(zmq_endpoint::kEventPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendFrames(in, {"", "", ZMAgentReceiver::kReadyText});
    const std::string reply =
        R"({"reply":{"args":{},"id":"-","printerID":{"name":"bare","serial":""},"result":0,)"
        R"("type":"GetStatus"}})";
    int sequence = 0;
    for (;;) {
        zmq::pollitem_t items[] = {{in.handle(), 0, ZMQ_POLLIN, 0},
                                   {nullptr, STDIN_FILENO, ZMQ_POLLIN, 0}};
        zmq::poll(items, 2, std::chrono::milliseconds(kReceivePollMilliseconds));
        if (items[1].revents) return 0;  // standard input closed
        if (!(items[0].revents & ZMQ_POLLIN)) continue;
        std::vector<std::string> request = ReceiveFrames(in);
        if (request.size() != ZMAgentReceiver::kRequestFrames) Fail("bare: a malformed request");
        SendFrames(in, {request[0], request[1], ZMAgentReceiver::kAckText});
        if (publish) {
            SendFrames(events, {"NotifyStatus_" + identity, identity, std::to_string(sequence++),
                                request[2]});
        }
        SendFrames(out, {request[0], request[1], reply});
        zmq::pollitem_t answer[] = {{out.handle(), 0, ZMQ_POLLIN, 0}};
        if (zmq::poll(answer, 1, std::chrono::milliseconds(kReplyWaitMilliseconds)) > 0) {
            ReceiveFrames(out);
        }
    }
}

// ---- child processes ----

struct Child {
    pid_t pid = -1;
    int input = -1;   // its standard input; closing it ends the child
    int output = -1;  // its standard output when captured
};

Child Spawn(const std::vector<std::string>& argv, bool captureOutput) {
    int in[2], out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0) Fail("pipe");
    if (captureOutput && pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        Fail("cannot start " + argv[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    child.input = in[1];
    if (captureOutput) {
        close(out[1]);
        child.output = out[0];
    }
    return child;
}

// Spawn with every thread of the child on one core: the child inherits the
// affinity of the thread that starts it.
Child SpawnOn(int core, const std::vector<std::string>& argv) {
    cpu_set_t saved, one;
    if (sched_getaffinity(0, sizeof saved, &saved) != 0) Fail("sched_getaffinity");
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        Fail("cannot pin to core " + std::to_string(core));
    Child child = Spawn(argv, false);
    if (sched_setaffinity(0, sizeof saved, &saved) != 0) Fail("sched_setaffinity");
    return child;
}

// The last core this process may run on.
int LastAllowedCore() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) Fail("sched_getaffinity");
    for (int core = CPU_SETSIZE - 1; core >= 0; --core) {
        if (CPU_ISSET(core, &set)) return core;
    }
    Fail("no core to run on");
}

// Closes its input and waits for it; kills it (this bench's own child) when
// it does not end within 30 s.
void Finish(Child& child) {
    if (child.pid < 0) return;
    close(child.input);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
}

void RunToEnd(const std::vector<std::string>& argv) {
    Child child = Spawn(argv, false);
    close(child.input);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(argv[0] + " failed");
}

std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// ---- /proc ----

struct Usage {
    double cpuMicroseconds = 0;
    long voluntary = 0;
    long involuntary = 0;
    long rssKb = 0;
};

long StatusField(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
            line[name.size()] == ':') {
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
    }
    return 0;
}

// Summed over every thread living now.
Usage ReadUsage(pid_t pid) {
    Usage usage;
    const std::string base = "/proc/" + std::to_string(pid);
    usage.rssKb = StatusField(base + "/status", "VmRSS");
    DIR* tasks = opendir((base + "/task").c_str());
    if (tasks == nullptr) return usage;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = base + "/task/" + entry->d_name;
        std::ifstream schedstat(task + "/schedstat");
        double ns = 0;
        schedstat >> ns;
        usage.cpuMicroseconds += ns / 1000;
        usage.voluntary += StatusField(task + "/status", "voluntary_ctxt_switches");
        usage.involuntary += StatusField(task + "/status", "nonvoluntary_ctxt_switches");
    }
    closedir(tasks);
    return usage;
}

// The cores allowed to each thread of pid, as /proc lists them, joined when
// they differ between threads.
std::string AllowedCores(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    std::vector<std::string> lists;
    DIR* tasks = opendir(base.c_str());
    if (tasks == nullptr) return "?";
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(base + "/" + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            const std::string key = "Cpus_allowed_list:";
            if (line.compare(0, key.size(), key) == 0) {
                lists.push_back(line.substr(line.find_first_not_of(" \t", key.size())));
            }
        }
    }
    closedir(tasks);
    std::sort(lists.begin(), lists.end());
    const std::size_t threads = lists.size();
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::string joined;
    for (const std::string& l : lists) joined += (joined.empty() ? "" : " / ") + l;
    return joined + " (" + std::to_string(threads) + " threads)";
}

// ---- the management program's side ----

class Peer {
public:
    Peer()
        : requests_(context_, zmq::socket_type::router),
          replies_(context_, zmq::socket_type::router),
          events_(context_, zmq::socket_type::sub) {
        requests_.set(zmq::sockopt::router_mandatory, 1);
        replies_.set(zmq::sockopt::router_mandatory, 1);
        events_.set(zmq::sockopt::subscribe, "");
        for (zmq::socket_t* s : {&requests_, &replies_, &events_}) s->set(zmq::sockopt::linger, 0);
        requests_.bind(zmq_endpoint::BindAddress(zmq_endpoint::kRequestPort));
        replies_.bind(zmq_endpoint::BindAddress(zmq_endpoint::kReplyPort));
        events_.bind(zmq_endpoint::BindAddress(zmq_endpoint::kEventPort));
    }

    // Waits for the announcements of every identity.
    void WaitAnnouncements(std::vector<std::string> identities) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!identities.empty()) {
            if (Clock::now() > deadline) Fail("no announcement from " + identities.front());
            zmq::pollitem_t item = {requests_.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, std::chrono::milliseconds(500)) == 0) continue;
            const std::vector<std::string> frames = ReceiveFrames(requests_);
            identities.erase(std::remove(identities.begin(), identities.end(), frames[0]),
                             identities.end());
        }
    }

    // One request: out, acknowledged, replied, the reply answered. Returns
    // the reply's payload; *seconds is from the request out to the reply in.
    std::string RoundTrip(const std::string& identity, const std::string& text, double* seconds) {
        const std::string e1 = "e1-" + std::to_string(++count_);
        const auto start = Clock::now();
        SendFrames(requests_, {identity, "", e1, "e2", text});
        const std::vector<std::string> ack = ReceiveFrames(requests_);
        if (ack.size() != 5 || ack[0] != identity || ack[2] != e1) Fail("unexpected ack");
        std::vector<std::string> reply = ReceiveFrames(replies_);
        const auto end = Clock::now();
        SendFrames(replies_, {reply[0], "", kReplyAnswer});
        if (reply.size() != 5 || reply[0] != identity || reply[2] != e1) {
            Fail("unexpected reply from " + reply[0]);
        }
        if (seconds) *seconds = std::chrono::duration<double>(end - start).count();
        DrainEvents();
        return reply[4];
    }

    int events() const { return events_seen_; }

private:
    void DrainEvents() {
        for (;;) {
            zmq::pollitem_t item = {events_.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, std::chrono::milliseconds(0)) == 0) return;
            ReceiveFrames(events_);
            ++events_seen_;
        }
    }

    zmq::context_t context_{1};
    zmq::socket_t requests_;
    zmq::socket_t replies_;
    zmq::socket_t events_;
    long count_ = 0;
    int events_seen_ = 0;
};

std::string Request(const std::string& type, const std::string& name, const std::string& args) {
    return R"({"request":{"type":")" + type + R"(","device":{"printerID":{"serial":"","name":")" +
           name + R"("}},"args":)" + args + R"(,"id":"bench"}})";
}

int ResultOf(const std::string& reply) {
    const auto at = reply.find("\"result\":");
    return at == std::string::npos ? 1 : std::atoi(reply.c_str() + at + 9);
}

struct Target {
    std::string identity;
    pid_t pid;
    std::string text;
};

struct Figures {
    std::vector<double> seconds;
    Usage before, after;
    double Percentile(int p) const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, sorted.size() * p / 100)] * 1e6;
    }
    double Per(double total) const { return total / seconds.size(); }
    double Cpu() const { return Per(after.cpuMicroseconds - before.cpuMicroseconds); }
    double Voluntary() const {
        return Per(static_cast<double>(after.voluntary - before.voluntary));
    }
    double Involuntary() const {
        return Per(static_cast<double>(after.involuntary - before.involuntary));
    }
};

using Measured = std::vector<std::pair<const Target*, Figures*>>;

// n requests to each target, taking turns.
void Interleave(Peer& peer, const Measured& targets, int n) {
    for (int i = 0; i < kWarmUp; ++i) {
        for (const auto& [target, figures] : targets) {
            peer.RoundTrip(target->identity, target->text, nullptr);
        }
    }
    for (const auto& [target, figures] : targets) figures->before = ReadUsage(target->pid);
    for (int i = 0; i < n; ++i) {
        for (const auto& [target, figures] : targets) {
            double s = 0;
            peer.RoundTrip(target->identity, target->text, &s);
            figures->seconds.push_back(s);
        }
    }
    for (const auto& [target, figures] : targets) figures->after = ReadUsage(target->pid);
}

void Print(const std::string& title, const Figures& a, const Figures& b, const char* indent = "") {
    std::printf("%s%s\n", indent, title.c_str());
    std::printf("%s  %-6s %9s %9s %11s %9s %9s\n", indent, "", "p50 us", "p99 us", "CPU us/req",
                "vcsw/req", "ivcsw/req");
    std::printf("%s  %-6s %9.1f %9.1f %11.1f %9.2f %9.2f\n", indent, "agent", a.Percentile(50),
                a.Percentile(99), a.Cpu(), a.Voluntary(), a.Involuntary());
    std::printf("%s  %-6s %9.1f %9.1f %11.1f %9.2f %9.2f\n", indent, "bare", b.Percentile(50),
                b.Percentile(99), b.Cpu(), b.Voluntary(), b.Involuntary());
    std::printf("%s  ratio  %9.2f %9.2f %11.2f %9.2f\n", indent,
                a.Percentile(50) / b.Percentile(50), a.Percentile(99) / b.Percentile(99),
                a.Cpu() / b.Cpu(), a.Voluntary() / b.Voluntary());
}

// An agent whose threads run where the scheduler puts them beside one
// started on a single core, each against the bare program placed alike;
// targets: free agent, free bare, pinned agent, pinned bare.
void PrintPlacement(Peer& peer, const std::vector<const Target*>& targets, int core, int n) {
    std::printf(
        "GetStatus {\"cache\": true}, printer without a row, by placement "
        "(cores allowed: free agent %s; pinned agent %s)\n",
        AllowedCores(targets[0]->pid).c_str(), AllowedCores(targets[2]->pid).c_str());
    Figures freeAgent, freeBare, pinnedAgent, pinnedBare;
    Interleave(peer,
               {{targets[0], &freeAgent},
                {targets[1], &freeBare},
                {targets[2], &pinnedAgent},
                {targets[3], &pinnedBare}},
               n);
    Print("threads free", freeAgent, freeBare, "  ");
    Print("pinned to core " + std::to_string(core), pinnedAgent, pinnedBare, "  ");
    std::printf("  agent pinned/free: p50 %.2f, p99 %.2f\n",
                pinnedAgent.Percentile(50) / freeAgent.Percentile(50),
                pinnedAgent.Percentile(99) / freeAgent.Percentile(99));
}

void Burst(Peer& peer, const Target& agent, int n, const char* title) {
    const Usage before = ReadUsage(agent.pid);
    for (int i = 0; i < n; ++i) peer.RoundTrip(agent.identity, agent.text, nullptr);
    const Usage after = ReadUsage(agent.pid);
    std::printf("RSS %s: %ld kB before, %ld kB after %d GetStatus (%+ld kB)\n", title, before.rssKb,
                after.rssKb, n, after.rssKb - before.rssKb);
}

int RunBench(const std::string& self, const std::string& program, int n, int burst, int core) {
    if (access(kWorkingDir, W_OK) != 0 ||
        access((std::string(kWorkingDir) + "database.db").c_str(), F_OK) == 0) {
        Fail("run it through tests/e2e/nsrun (needs an empty working directory)");
    }
    const std::string sim = "tests/sim";
    RunToEnd({kPython, "-c",
              "import sys; sys.path.insert(0, '" + sim +
                  "'); import mgmt_db; p = mgmt_db.create('" + kWorkingDir +
                  "'); mgmt_db.insert_lan_printer(p, '" + kMonitoredName + "', '" + kSimSerial +
                  "', '" + kSimModel + "', '" + kSimAddress + "')"});
    Child printer = Spawn({kPython, sim + "/printer_sim.py", "--address", kSimAddress, "--module",
                           "k47_printer", "--module", "k47_status"},
                          true);
    if (ReadLine(printer.output).compare(0, 5, "READY") != 0) Fail("the simulator did not start");

    Peer peer;
    const auto encode = [](std::string name) {
        for (std::size_t at; (at = name.find(' ')) != std::string::npos;)
            name.replace(at, 1, "%20");
        return name;
    };
    Child plain = Spawn({program, encode(kPlainName), "0", "agent-plain"}, false);
    Child monitored = Spawn({program, encode(kMonitoredName), "0", "agent-monitored"}, false);
    Child bare = Spawn({self, "--bare", "bare-plain"}, false);
    Child barePublishing = Spawn({self, "--bare", "bare-publishing", "--publish"}, false);
    Child pinned = SpawnOn(core, {program, encode(kPinnedName), "0", "agent-pinned"});
    Child barePinned = SpawnOn(core, {self, "--bare", "bare-pinned"});
    peer.WaitAnnouncements({"agent-plain", "agent-monitored", "bare-plain", "bare-publishing",
                            "agent-pinned", "bare-pinned"});

    const std::string cached = R"({"cache":true})";
    const Target plainStatus{"agent-plain", plain.pid, Request("GetStatus", kPlainName, cached)};
    const Target monitoredStatus{"agent-monitored", monitored.pid,
                                 Request("GetStatus", kMonitoredName, cached)};
    const Target unknown{"agent-plain", plain.pid, Request("NoSuchCommand", kPlainName, "{}")};
    const Target bareStatus{"bare-plain", bare.pid, plainStatus.text};
    const Target barePublished{"bare-publishing", barePublishing.pid, monitoredStatus.text};
    const Target pinnedStatus{"agent-pinned", pinned.pid,
                              Request("GetStatus", kPinnedName, cached)};
    const Target barePinnedStatus{"bare-pinned", barePinned.pid, pinnedStatus.text};

    if (ResultOf(peer.RoundTrip("agent-monitored", Request("StartPrinter", kMonitoredName, "{}"),
                                nullptr)) != 0) {
        Fail("StartPrinter failed");
    }
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (ResultOf(peer.RoundTrip(monitoredStatus.identity, monitoredStatus.text, nullptr)) != 0) {
        if (Clock::now() > deadline) Fail("the monitored printer has no status");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // The burst first, after a warm-up only, so that "before" holds no load.
    for (const Target* t : {&plainStatus, &monitoredStatus}) {
        for (int i = 0; i < kWarmUp; ++i) peer.RoundTrip(t->identity, t->text, nullptr);
    }
    Burst(peer, plainStatus, burst, "agent, printer without a row");
    Burst(peer, monitoredStatus, burst, "agent, monitored printer");

    std::printf("requests per case and program: %d, interleaved agent/bare\n", n);
    Figures a, b;
    Interleave(peer, {{&plainStatus, &a}, {&bareStatus, &b}}, n);
    Print("GetStatus {\"cache\": true}, printer without a row", a, b);
    Figures c, d;
    Interleave(peer, {{&monitoredStatus, &c}, {&barePublished, &d}}, n);
    Print("GetStatus {\"cache\": true}, monitored simulated printer (+NotifyStatus)", c, d);
    Figures e, f;
    Interleave(peer, {{&unknown, &e}, {&bareStatus, &f}}, n);
    Print("unknown request type", e, f);
    PrintPlacement(peer, {&plainStatus, &bareStatus, &pinnedStatus, &barePinnedStatus}, core, n);
    std::printf("events received: %d\n", peer.events());

    for (Child* child :
         {&plain, &monitored, &bare, &barePublishing, &pinned, &barePinned, &printer}) {
        Finish(*child);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--bare") == 0) {
        return RunBare(argv[2], argc > 3 && std::strcmp(argv[3], "--publish") == 0);
    }
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: nsrun agent_request_bench VerrinAgent-K47 [requests] [burst] [core]\n");
        return 2;
    }
    const int n = argc > 2 ? std::atoi(argv[2]) : kDefaultRequests;
    const int burst = argc > 3 ? std::atoi(argv[3]) : kDefaultBurst;
    const int core = argc > 4 ? std::atoi(argv[4]) : LastAllowedCore();
    if (n <= 0 || burst < 0) Fail("bad counts");
    if (core < 0 || core >= CPU_SETSIZE) Fail("bad core");
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) Fail("cannot find this program");
    self[length] = '\0';
    return RunBench(self, argv[1], n, burst, core);
}
