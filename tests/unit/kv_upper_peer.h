// A scripted KV controller for the upper-link driver tests: on a loopback UDP socket or on
// a pseudo-terminal standing in for a COM port, it records each request line (cut at its
// CR on the serial line) and sends back what the test's responder returns for it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "kv/upper_link.h"
#include "test_peers.h"

class KvPeer {
public:
    // The answer to a request line (CR included); empty: no answer.
    using Responder = std::function<std::string(const std::string& request, int index)>;

    // Over UDP, or over the pseudo-terminal of COM port `comPort`.
    explicit KvPeer(int comPort = 0) {
        if (comPort > 0) {
            pty_ = std::make_unique<PtyPort>(comPort);
        } else {
            udp_ = std::make_unique<UdpPeer>();
        }
        thread_ = std::thread([this] { run(); });
    }
    ~KvPeer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return udp_ ? udp_->port() : 0; }
    // On the pseudo-terminal: bytes sent that wait in the host's input queue.
    int inputQueued() const { return pty_ ? pty_->inputQueued() : 0; }
    void respond(Responder r) {
        std::lock_guard<std::mutex> lock(mutex_);
        responder_ = std::move(r);
    }
    std::vector<std::string> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.clear();
    }

private:
    void run() {
        std::string pending;
        while (!stop_) {
            if (udp_) {
                const std::vector<std::uint8_t> d = udp_->receive(20);
                if (!d.empty()) serve(std::string(d.begin(), d.end()));
                continue;
            }
            pollfd p{pty_->master(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) continue;
            char buffer[16384];
            const ssize_t n = ::read(pty_->master(), buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t cr; (cr = pending.find('\r')) != std::string::npos;) {
                const std::string line = pending.substr(0, cr + 1);
                pending.erase(0, cr + 1);
                serve(line);
            }
        }
    }
    void serve(const std::string& line) {
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(line);
            if (responder_) reply = responder_(line, static_cast<int>(frames_.size()) - 1);
        }
        if (reply.empty()) return;
        if (udp_) {
            udp_->reply(std::vector<std::uint8_t>(reply.begin(), reply.end()));
        } else {
            for (std::size_t at = 0; at < reply.size();) {
                const ssize_t n = ::write(pty_->master(), reply.data() + at, reply.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
        }
    }

    std::unique_ptr<UdpPeer> udp_;
    std::unique_ptr<PtyPort> pty_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Responder responder_;
    std::vector<std::string> frames_;
    std::thread thread_;
};

// `n` word records "0000" ... as a read answer, values from `first` on.
inline std::string kvWordRecords(int n, unsigned first = 0) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int k = 0; k < n; ++k) {
        const unsigned v = (first + static_cast<unsigned>(k)) & 0xFFFF;
        if (k > 0) out += ' ';
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
    }
    return out + "\r\n";
}

// The count at the end of an "RDS <device>.H <count>" line.
inline int kvRequestCount(const std::string& line) {
    const std::size_t space = line.rfind(' ');
    return space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
}

// A controller that answers every read with zeros, every write with "OK" and the link
// start and end with "CC" and "CF".
inline std::string kvPlainAnswer(const std::string& request) {
    if (request.rfind("RDS ", 0) == 0) return kvWordRecords(kvRequestCount(request));
    if (request == "CR\r") return "CC\r\n";
    if (request == "CQ\r") return "CF\r\n";
    return "OK\r\n";
}
