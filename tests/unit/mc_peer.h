// A scripted controller on a loopback UDP socket for the MC request tests: it records each
// request and sends back what the test's responder returns for it, piece by piece.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "mc/mc.h"
#include "test_peers.h"

using McBytes = std::vector<std::uint8_t>;

inline McBytes mcText(const std::string& s) {
    return McBytes(s.begin(), s.end());
}

// Fills from the right and drops digits that do not fit: 24 at width 4 gives "0018", and an end
// code of 0x0401 at width 2 keeps only "01".
inline std::string mcHex(std::uint32_t v, int width) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 15];
    return s;
}

// A positive answer of the coding to `request`, carrying `data` (bytes or characters).
inline McBytes mcPositiveAnswer(McCoding c, const McBytes& request, const McBytes& data,
                                std::uint16_t endCode = 0) {
    McBytes a;
    const auto n = static_cast<std::uint32_t>(data.size());
    switch (c.frame) {
        case McFrame::k1E:
            if (c.ascii) {
                a = mcText("8");
                a.push_back(request.size() > 1 ? request[1] : '0');
                const McBytes code = mcText(mcHex(endCode, 2));
                a.insert(a.end(), code.begin(), code.end());
            } else {
                a = {static_cast<std::uint8_t>((request.empty() ? 0 : request[0]) + 0x80),
                     static_cast<std::uint8_t>(endCode)};
            }
            break;
        case McFrame::k3E:
        case McFrame::k4E: {
            const bool is4E = c.frame == McFrame::k4E;
            if (c.ascii) {
                a = mcText((is4E ? std::string("D4000001") + "0000" : std::string("D000")) +
                           "00FF03FF00" + mcHex(n + 4, 4) + mcHex(endCode, 4));
            } else {
                a = is4E ? McBytes{0xD4, 0x00, 0x01, 0x00, 0x00, 0x00} : McBytes{0xD0, 0x00};
                const McBytes rest = {0x00,
                                      0xFF,
                                      0xFF,
                                      0x03,
                                      0x00,
                                      static_cast<std::uint8_t>(n + 2),
                                      static_cast<std::uint8_t>((n + 2) >> 8),
                                      static_cast<std::uint8_t>(endCode),
                                      static_cast<std::uint8_t>(endCode >> 8)};
                a.insert(a.end(), rest.begin(), rest.end());
            }
            break;
        }
        default:  // the serial frames have answers of their own
            break;
    }
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// Data of `words` device words 0x1000 + k, as an answer carries them.
inline McBytes mcWordData(McCoding c, int words) {
    McBytes d;
    for (int k = 0; k < words; ++k) {
        // Each word differs, so a shifted or repeated value is noticed. The fifth word, 0x1004,
        // goes out as 04 10 in binary and as "1004" in ASCII.
        const auto v = static_cast<std::uint16_t>(0x1000 + k);
        if (c.ascii) {
            const McBytes t = mcText(mcHex(v, 4));
            d.insert(d.end(), t.begin(), t.end());
        } else {
            d.push_back(static_cast<std::uint8_t>(v));
            d.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return d;
}

class McPeer {
public:
    // The answer to a request as pieces, each sent as one datagram after `pauseMs`.
    struct Reply {
        std::vector<McBytes> pieces;
        int pauseMs = 0;
    };
    using Responder = std::function<Reply(const McBytes& request, int index)>;

    McPeer() {
        thread_ = std::thread([this] { run(); });
    }
    ~McPeer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return socket_.port(); }
    void respond(Responder r) {
        std::lock_guard<std::mutex> lock(mutex_);
        responder_ = std::move(r);
    }
    std::vector<McBytes> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    // For each reply sent so far, the microseconds from the start of its first send to the
    // end of its last: how long the pieces took to go out, pauses and hold-ups included.
    std::vector<long long> replySpansUs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return spansUs_;
    }

private:
    void run() {
        while (!stop_) {
            const McBytes request = socket_.receive(20);
            if (request.empty()) continue;
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                frames_.push_back(request);
                if (responder_) reply = responder_(request, static_cast<int>(frames_.size()) - 1);
            }
            auto first = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
                if (i > 0 || reply.pauseMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
                }
                if (i == 0) first = std::chrono::steady_clock::now();
                socket_.reply(reply.pieces[i]);
            }
            if (!reply.pieces.empty()) {
                const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - first);
                std::lock_guard<std::mutex> lock(mutex_);
                spansUs_.push_back(span.count());
            }
        }
    }

    UdpPeer socket_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Responder responder_;
    std::vector<McBytes> frames_;
    std::vector<long long> spansUs_;
    // Keep this last, so that it is destroyed before the members its function uses.
    std::thread thread_;
};

// Channel 0 opened over UDP towards a scripted peer, in the coding of the test.
class McPeerTest : public CoreTest {
protected:
    // The settings are made before PLC_Open, since the port is known only from the peer. A failed
    // ASSERT_EQ leaves just this helper; the calling test runs on.
    void open(McCoding c, int timeoutMs = 1000) {
        coding_ = c;
        setPLCVender(0, VENDOR_MITSUBISHI);
        setProtocol(0, static_cast<int>(c.frame));
        setIsAscii(0, c.ascii ? 1 : 0);
        setIsUDP(0, 1);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, peer_.port());
        setTimeout(0, timeoutMs);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
    }
    // Every request answered positively with `words` data words.
    void answerWords(int words) {
        // Copied because the responder runs on the peer's thread. Call this after open(), or the
        // answers use the default 3E binary coding.
        const McCoding c = coding_;
        peer_.respond([c, words](const McBytes& request, int) {
            return McPeer::Reply{{mcPositiveAnswer(c, request, mcWordData(c, words))}};
        });
    }
    McCoding coding_{McFrame::k3E, false};
    McPeer peer_;
};
