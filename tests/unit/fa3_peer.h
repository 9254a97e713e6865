// A scripted FA-M3 controller on a loopback UDP socket: it records each request and sends
// back what the test's responder returns for it, each piece as one datagram.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "fa3/fa3.h"
#include "test_peers.h"

using Fa3Bytes = std::vector<std::uint8_t>;

inline Fa3Bytes fa3Text(const std::string& s) {
    return Fa3Bytes(s.begin(), s.end());
}
inline std::string fa3Str(const Fa3Bytes& b) {
    return std::string(b.begin(), b.end());
}

class Fa3Peer {
public:
    struct Reply {
        std::vector<Fa3Bytes> pieces;  // none: the controller stays silent
        int pauseMs = 0;               // before each piece
    };
    using Responder = std::function<Reply(const Fa3Bytes& request, int index)>;

    Fa3Peer() {
        thread_ = std::thread([this] { run(); });
    }
    ~Fa3Peer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return socket_.port(); }
    void respond(Responder r) {
        std::lock_guard<std::mutex> lock(mutex_);
        responder_ = std::move(r);
    }
    // Every request gets the same answer.
    void answer(const Fa3Bytes& bytes) {
        respond([bytes](const Fa3Bytes&, int) { return Reply{{bytes}}; });
    }
    std::vector<Fa3Bytes> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    std::vector<std::string> textFrames() {
        std::vector<std::string> out;
        for (const Fa3Bytes& f : frames()) out.push_back(fa3Str(f));
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.clear();
    }

private:
    void run() {
        while (!stop_) {
            const Fa3Bytes request = socket_.receive(20);
            if (request.empty()) continue;
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                frames_.push_back(request);
                if (responder_) reply = responder_(request, static_cast<int>(frames_.size()) - 1);
            }
            for (const Fa3Bytes& piece : reply.pieces) {
                if (reply.pauseMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
                }
                socket_.reply(piece);
            }
        }
    }

    UdpPeer socket_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Responder responder_;
    std::vector<Fa3Bytes> frames_;
    std::thread thread_;
};

// Channel 0 opened as an FA-M3 channel over UDP towards a scripted peer.
class Fa3PeerTest : public CoreTest {
protected:
    void open(bool ascii, int timeoutMs = 1000) {
        ascii_ = ascii;
        setPLCVender(0, VENDOR_YOKOGAWA);
        setProtocol(0, PROTOCOL_FA3_ETHERNET);
        setIsAscii(0, ascii ? 1 : 0);
        setIsUDP(0, 1);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, peer_.port());
        setTimeout(0, timeoutMs);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
    }
    bool ascii_ = false;
    Fa3Peer peer_;
};
