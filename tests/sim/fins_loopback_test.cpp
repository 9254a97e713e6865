// The FINS engine behind the simulator's real UDP and TCP transports on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/server.h"
#include "fins/fins_engine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Command 01 01 follows the ten-byte header, then area 82, word 0x0064 = 100, bit 0 and a count of
// 2: the two words that startFins writes. The destination is node 1 and the source node 5.
const Bytes kRead = {0x80, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00,
                     0x07, 0x01, 0x01, 0x82, 0x00, 0x64, 0x00, 0x00, 0x02};
// Source and destination have changed places, the service ID 07 comes back, and the end code 00 00
// stands before the words, which travel high byte first.
const Bytes kReadAnswer = {0xC0, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00,
                           0x07, 0x01, 0x01, 0x00, 0x00, 0x12, 0x34, 0xAB, 0xCD};
// The length field counts what follows it: 8 bytes of command and error code plus the 18 bytes of
// kRead make 26. It must change with the size of kRead.
const Bytes kTcpHead = {'F', 'I', 'N', 'S', 0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0, 0};
const Bytes kTcpAnswerHead = {'F', 'I', 'N', 'S', 0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0, 0};
const Bytes kNodeRequest = {'F', 'I', 'N', 'S', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Length 16 covers command, error code and two node numbers: 10 for the client, which asked with
// 0, and 1 for the server.
const Bytes kNodeAnswer = {'F', 'I', 'N', 'S', 0, 0, 0, 16, 0, 0, 0, 1,
                           0,   0,   0,   0,   0, 0, 0, 10, 0, 0, 0, 1};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Socket {
public:
    Socket(int type, std::uint16_t port) : fd_(::socket(AF_INET, type, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a datagram socket connect only fixes the peer, so connected() does not prove there
        // that a server is listening.
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    bool send(const Bytes& b) { return ::send(fd_, b.data(), b.size(), 0) == ssize_t(b.size()); }
    // Up to n bytes: everything that arrives within a generous wait.
    Bytes receive(std::size_t n) {
        Bytes got;
        while (got.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            // The 5 seconds apply to each wait, not to the whole call. A timeout, a closed
            // connection or an error ends the loop with the bytes received so far.
            if (::poll(&p, 1, 5000) != 1) break;
            std::uint8_t buf[4096];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

std::unique_ptr<sim::Instance> startFins(sim::TransportKind kind) {
    std::string error;
    std::unique_ptr<sim::Instance> instance =
        sim::Instance::start(sim::makeFinsEngine(kind == sim::TransportKind::Tcp), kind, 0, error);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void; the
    // tests assert on the returned pointer themselves.
    EXPECT_TRUE(instance) << error;
    if (instance) {
        EXPECT_EQ(instance->control({"write", "D", "100", "0x1234", "0xABCD"}), "ok");
    }
    return instance;
}

TEST(FinsLoopback, UdpDatagramIsOneRequest) {
    std::unique_ptr<sim::Instance> instance = startFins(sim::TransportKind::Udp);
    ASSERT_TRUE(instance);
    Socket s(SOCK_DGRAM, instance->port());
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(s.send(kRead));
    EXPECT_EQ(s.receive(kReadAnswer.size()), kReadAnswer);
}

TEST(FinsLoopback, TcpStreamIsCutIntoFrames) {
    std::unique_ptr<sim::Instance> instance = startFins(sim::TransportKind::Tcp);
    ASSERT_TRUE(instance);
    Socket s(SOCK_STREAM, instance->port());
    ASSERT_TRUE(s.connected());
    const Bytes frame = cat({kTcpHead, kRead});
    const Bytes answer = cat({kTcpAnswerHead, kReadAnswer});
    // The node-address request and a FINS frame in one piece, then a frame in two pieces.
    ASSERT_TRUE(s.send(cat({kNodeRequest, frame})));
    EXPECT_EQ(s.receive(kNodeAnswer.size() + answer.size()), cat({kNodeAnswer, answer}));
    // The cut at byte 10 lies inside the 16-byte head, just past the length field. TCP may still
    // deliver both pieces together, and either way one answer is due.
    ASSERT_TRUE(s.send(Bytes(frame.begin(), frame.begin() + 10)));
    ASSERT_TRUE(s.send(Bytes(frame.begin() + 10, frame.end())));
    EXPECT_EQ(s.receive(answer.size()), answer);
    // The node request and two reads make three; the frame sent in two pieces counts once, and
    // answers are not counted.
    EXPECT_EQ(instance->frames().size(), 3u);
}

}  // namespace
