/*
 * Starts a simulated printer as a child process and lets a test steer it and ask what it has
 * received. The constructor forks, connects two pipes to the child's standard input and output and
 * waits for a READY line with the chosen ports. The helpers that steer or query the child go
 * through Command, which writes one JSON line and reads one back, so calls must not overlap. The
 * destructor resets the shared port setting if this object made it, then ends the child.
 */
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "printerio/pelok/LanEndpoints.h"
#include "tests/printerio/pelok/SnmpCodec.h"

namespace simtest {

// The printer simulator of tests/sim/printer_sim.py, run as a child process
// on a loopback address and free ports, driven by JSON lines on its
// standard input. Points the LAN side's ports at it while it lives (one
// simulator's ports at a time).
class PrinterSimProcess {
public:
    explicit PrinterSimProcess(const std::string& address = "127.0.0.1",
                               std::vector<std::string> extra = {}, bool usePorts = true)
        : address_(address) {
        int in[2], out[2];
        // On failure pid_ stays -1, so the destructor has no child to stop.
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::string script = snmptest::CodecScript();
        // The simulator lies beside the codec script; 13 is the length of the name replaced,
        // searched from the end so that directory names do not matter.
        script.replace(script.rfind("snmp_codec.py"), 13, "printer_sim.py");
        std::vector<std::string> args = {"/usr/bin/python3", script, "--address",  address,
                                         "--snmp-port",      "0",    "--lpd-port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent's copies of the child's pipe ends are closed by now, so a child that dies
        // early gives ReadLine an end of file instead of a 60 second wait.
        toSim_ = in[1];
        fromSim_ = out[0];
        // Its imports alone take seconds on a busy machine.
        const std::string ready = ReadLine(60000);
        picojson::value v;
        if (ready.rfind("READY ", 0) == 0 && picojson::parse(v, ready.substr(6)).empty()) {
            snmpPort_ = static_cast<std::uint16_t>(v.get("snmp_port").get<double>());
            lpdPort_ = static_cast<std::uint16_t>(v.get("lpd_port").get<double>());
            // A missing key yields a null value, so the type is checked first, and ippPort_ stays
            // 0 when no port is reported.
            if (v.get("ipp_port").is<double>()) {
                ippPort_ = static_cast<std::uint16_t>(v.get("ipp_port").get<double>());
            }
        }
        // A fatal assertion cannot be used in a constructor, so this one records the failure and
        // the construction goes on with port 0.
        EXPECT_NE(0, snmpPort_) << "simulator did not start: " << ready;
        usesPorts_ = usePorts;
        if (usePorts) testing_only::SetPrinterPortsForTesting(snmpPort_, lpdPort_, ippPort_);
    }
    // A copy would stop the same child and close the same pipe ends a second time.
    PrinterSimProcess(const PrinterSimProcess&) = delete;
    PrinterSimProcess& operator=(const PrinterSimProcess&) = delete;
    ~PrinterSimProcess() {
        if (usesPorts_) testing_only::SetPrinterPortsForTesting(0, 0, 0);
        if (pid_ > 0) {
            Command("{\"cmd\":\"quit\"}");
            ::close(toSim_);
            ::close(fromSim_);
            // Gives the child 500 waits of 10 ms, about 5 seconds, to leave by itself before it is
            // killed; both ways reap it, so no zombie is left.
            for (int i = 0; i < 500; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
                ::usleep(10000);
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& Address() const { return address_; }
    std::uint16_t SnmpPort() const { return snmpPort_; }
    std::uint16_t LpdPort() const { return lpdPort_; }

    // One command; its JSON answer.
    picojson::object Command(const std::string& json) {
        const std::string line = json + "\n";
        if (::write(toSim_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        picojson::value v;
        // A time-out, broken JSON or an answer that is no object all give an empty object.
        if (!picojson::parse(v, ReadLine(10000)).empty() || !v.is<picojson::object>()) return {};
        return v.get<picojson::object>();
    }
    void Fault(const std::string& target, const std::string& kind, int delayMs = 0, int count = -1,
               int step = 1) {
        std::string json = "{\"cmd\":\"fault\",\"target\":\"" + target + "\",\"kind\":\"" + kind +
                           "\",\"delay_ms\":" + std::to_string(delayMs) +
                           ",\"step\":" + std::to_string(step);
        // A negative count is left out of the command, which leaves the number to the simulator.
        if (count >= 0) json += ",\"count\":" + std::to_string(count);
        Command(json + "}");
    }
    void Set(const std::string& field, const std::vector<std::uint8_t>& value) {
        Command("{\"cmd\":\"set\",\"field\":\"" + field + "\",\"value\":\"" + snmptest::Hex(value) +
                "\"}");
    }
    void SetD4(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& reply) {
        Command("{\"cmd\":\"d4\",\"request\":\"" + snmptest::Hex(request) + "\",\"reply\":\"" +
                snmptest::Hex(reply) + "\"}");
    }
    picojson::array Requests() {
        // A failed command has no such key, and get then fails picojson's type check rather than
        // returning an empty list; IppJobs and Jobs behave alike.
        return Command("{\"cmd\":\"requests\"}")["requests"].get<picojson::array>();
    }
    picojson::array IppJobs() {
        return Command("{\"cmd\":\"ipp_jobs\"}")["jobs"].get<picojson::array>();
    }
    picojson::array Jobs() { return Command("{\"cmd\":\"jobs\"}")["jobs"].get<picojson::array>(); }
    // The requests for one target ("status", "d4", ...).
    picojson::array Requests(const std::string& target) {
        picojson::array out;
        for (const picojson::value& r : Requests()) {
            if (r.get("target").is<std::string>() && r.get("target").get<std::string>() == target) {
                out.push_back(r);
            }
        }
        return out;
    }

    // The requests for one target once at least `count` of them have arrived, or what arrived
    // within `timeoutMs`. A message sent without waiting for an answer may still be on its way.
    picojson::array WaitForRequests(const std::string& target, std::size_t count,
                                    int timeoutMs = 5000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Asked once before the clock is looked at, so even a zero time-out gives what has
        // arrived. The caller must check the size, which may be below count.
        picojson::array found = Requests(target);
        while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            found = Requests(target);
        }
        return found;
    }

private:
    std::string ReadLine(int timeoutMs) {
        std::string line;
        char c;
        while (true) {
            // The time limit starts anew for each byte, so it bounds a pause and not the whole
            // line. What was read before a time-out or end of file is returned.
            pollfd p{fromSim_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0 || ::read(fromSim_, &c, 1) != 1) break;
            if (c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    std::string address_;
    pid_t pid_ = -1;
    int toSim_ = -1;
    int fromSim_ = -1;
    std::uint16_t snmpPort_ = 0;
    std::uint16_t lpdPort_ = 0;
    std::uint16_t ippPort_ = 0;
    bool usesPorts_ = false;
};

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace simtest
