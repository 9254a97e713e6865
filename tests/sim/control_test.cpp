// The control protocol and the transports behind it: commands and their refusals, and the
// transport faults as a client on 127.0.0.1 sees them and as the record shows them.
#include "common/control.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "sim_bytes.h"

namespace {

// Drives a sim::Controller with text command lines and checks its replies as well as the bytes
// that come back on real sockets. The fixture's create() starts an instance, keeps its id and
// port, and fills the two words that kRead asks for, so kReadAnswer is the expected reply until a
// fault changes it. The usual path is then to arm a fault, send through a Peer, receive, and look
// up the frames, answers or faults record. Receiving first matters, because the answer shows that
// the request has been handled. The pty and control server tests build their own setup instead.
const Bytes kRead = hex("50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 02 00");
// Numbers are low byte first: the length 06 00 covers the end code 00 00 and four data bytes, and
// 34 12 CD AB are the words 0x1234 and 0xABCD that create() stores at D100. Changing either place
// means changing both.
const Bytes kReadAnswer = hex("D0 00 00 FF FF 03 00 06 00 00 00 34 12 CD AB");

class Peer {
public:
    Peer(bool tcp, int port) : fd_(::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a datagram socket connect() just fixes the remote address, so connected() says
        // something about the listener over TCP alone.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Peer() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const Bytes& b) { ASSERT_EQ(::send(fd_, b.data(), b.size(), 0), ssize_t(b.size())); }
    // One receive call's worth of bytes (one datagram over UDP), or nothing within waitMs.
    Bytes receiveOnce(int waitMs) {
        // An empty result stands for a timeout, a closed connection, an error or an empty datagram
        // alike; callers can't tell these apart.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) return {};
        std::uint8_t buf[4096];
        ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
        return r > 0 ? Bytes(buf, buf + r) : Bytes{};
    }
    // Bytes until n have come or nothing more comes within waitMs.
    Bytes receive(std::size_t n, int waitMs = 3000) {
        Bytes got;
        while (got.size() < n) {
            // The wait starts afresh for each piece, and a piece is taken whole, so the result can
            // be longer than n. Comparing its size therefore also catches surplus bytes that came
            // along.
            Bytes part = receiveOnce(waitMs);
            if (part.empty()) break;
            got.insert(got.end(), part.begin(), part.end());
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

class ControlTest : public ::testing::Test {
protected:
    // "new ..." and the id and port of its reply.
    void create(const std::string& line) {
        // The reply must be "ok", the id and a numeric port. A later create() overwrites id_ and
        // port_, so a test with two instances has to copy the first pair.
        std::vector<std::string> w = sim::splitWords(controller_.execute(line));
        ASSERT_EQ(w.size(), 3u) << line;
        ASSERT_EQ(w[0], "ok");
        id_ = w[1];
        port_ = std::stoi(w[2]);
        ASSERT_GT(port_, 0);
        ASSERT_EQ(run("mem " + id_ + " write D 100 0x1234 0xABCD"), "ok");
    }
    std::string run(const std::string& line) { return controller_.execute(line); }

    sim::Controller controller_;
    std::string id_;
    int port_ = 0;
};

TEST_F(ControlTest, UnknownCommandsAndOptionsAreErrors) {
    create("new mc 3e binary udp");
    const std::vector<std::string> bad = {
        "",
        "bogus",
        "PING",
        "ping now",
        "new",
        "new mc",
        "new mc 3e binary",
        "new mc 5e binary udp",
        "new mc 3e text udp",
        "new mc 3e udp",
        "new mc 3e binary udp 70000",
        "new mc 3e binary udp 0 more",
        "new plc udp",
        "fault",
        "fault 99 silent",
        "fault x silent",
        "fault ID lat 5",
        "fault ID late",
        "fault ID late soon",
        "fault ID split 0 10",
        "fault ID silent twice",
        "fault ID silent times 0",
        "fault ID none once",
        "fault ID dribble",
        "new mc 3e binary pty 5000",
        "new mc 3e binary pty link",
        "new mc 3e binary pty link /tmp/a /tmp/b",
        "new mc 3e binary pty link /dev/null",
        "set ID",
        "set ID bogus",
        "set ID endcode",
        "mem ID write Q 0 1",
        "frames ID now",
        "clear ID all",
        "close 99",
    };
    for (std::string line : bad) {
        // Puts the real id in place of ID. The loop ends because the id itself doesn't contain
        // "ID".
        for (std::size_t p; (p = line.find("ID")) != std::string::npos;) line.replace(p, 2, id_);
        EXPECT_EQ(run(line).rfind("error ", 0), 0u) << "'" << line << "' gave " << run(line);
    }
    EXPECT_EQ(run("ping"), "ok pong");
    // After the whole list of refusals there is still just the first instance, with no fault armed
    // and no frame recorded, so a refused line leaves nothing behind.
    EXPECT_EQ(run("list"), "ok " + id_);
    EXPECT_EQ(run("fault " + id_), "ok none");
    EXPECT_EQ(run("frames " + id_), "ok 0");
}

TEST_F(ControlTest, InstancesGetTheirOwnPortsAndClose) {
    create("new mc 1e ascii tcp");
    std::string first = id_;
    int firstPort = port_;
    create("new mc 4e binary udp");
    EXPECT_NE(first, id_);
    EXPECT_NE(firstPort, port_);
    EXPECT_EQ(run("list"), "ok " + first + " " + id_);
    EXPECT_EQ(run("close " + first), "ok");
    EXPECT_EQ(run("close " + first).rfind("error", 0), 0u);
    EXPECT_EQ(run("list"), "ok " + id_);
}

TEST_F(ControlTest, UdpAnswersAndRecordsEveryRequest) {
    create("new mc 3e binary udp");
    Peer peer(false, port_);
    peer.send(kRead);
    // toHex gives two digits per byte with no separators, which the records share and which lets
    // later tests cut expected text at twice the byte count.
    EXPECT_EQ(sim::toHex(peer.receiveOnce(3000)), sim::toHex(kReadAnswer));
    EXPECT_EQ(run("frames " + id_), "ok 1 " + sim::toHex(kRead));
    EXPECT_EQ(run("answers " + id_), "ok 1 " + sim::toHex(kReadAnswer));
    EXPECT_EQ(run("clear " + id_), "ok");
    EXPECT_EQ(run("frames " + id_), "ok 0");
}

TEST_F(ControlTest, NoAnswerMeansNoDatagramAtAll) {
    create("new mc 3e binary udp");
    Peer peer(false, port_);
    Bytes notARequest = kReadAnswer;  // an answer's subheader: the controller stays silent
    peer.send(notARequest);
    peer.send(kRead);
    // No waiting for silence is needed: had the first datagram drawn a reply, even an empty one,
    // it would arrive here ahead of the real answer. The record keeps "-" in its place.
    EXPECT_EQ(sim::toHex(peer.receiveOnce(3000)), sim::toHex(kReadAnswer));
    EXPECT_EQ(run("answers " + id_), "ok 2 - " + sim::toHex(kReadAnswer));
}

TEST_F(ControlTest, SilentOnceThenAnswersAgain) {
    create("new mc 3e binary udp");
    ASSERT_EQ(run("fault " + id_ + " silent once"), "ok");
    // "once" is stored as a count of one and reads back as "times 1"; when it is used up the
    // setting returns to none, as the last check shows.
    EXPECT_EQ(run("fault " + id_), "ok silent times 1");
    Peer peer(false, port_);
    peer.send(kRead);
    EXPECT_TRUE(peer.receiveOnce(300).empty());
    peer.send(kRead);
    EXPECT_EQ(sim::toHex(peer.receiveOnce(3000)), sim::toHex(kReadAnswer));
    EXPECT_EQ(run("answers " + id_), "ok 2 - " + sim::toHex(kReadAnswer));
    EXPECT_EQ(run("faults " + id_), "ok 2 silent none");
    EXPECT_EQ(run("fault " + id_), "ok none");
}

TEST_F(ControlTest, LateAnswerComesAfterItsDelay) {
    create("new mc 3e binary udp");
    ASSERT_EQ(run("fault " + id_ + " late 400 once"), "ok");
    Peer peer(false, port_);
    auto start = std::chrono::steady_clock::now();
    peer.send(kRead);
    Bytes a = peer.receiveOnce(5000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_EQ(sim::toHex(a), sim::toHex(kReadAnswer));
    // The bound is 50 ms below the 400 ms delay to allow for timer granularity. There is no upper
    // bound, so a slow machine doesn't fail the test.
    EXPECT_GE(ms, 350);
    EXPECT_EQ(run("faults " + id_), "ok 1 late_400");
}

TEST_F(ControlTest, AnswerBytesFaultsOverUdp) {
    create("new mc 3e binary udp");
    Peer peer(false, port_);
    struct {
        const char* fault;
        // With a 15-byte answer the sizes are 18, 11 and 7. For garbage the size alone is
        // compared, while extra must append EE bytes and truncate must keep the leading bytes.
        std::size_t size;
    } cases[] = {{"extra 3", kReadAnswer.size() + 3},
                 {"truncate 4", kReadAnswer.size() - 4},
                 {"garbage 7", 7}};
    for (const auto& c : cases) {
        ASSERT_EQ(run("fault " + id_ + " " + c.fault + " once"), "ok");
        peer.send(kRead);
        Bytes a = peer.receiveOnce(3000);
        EXPECT_EQ(a.size(), c.size) << c.fault;
        if (std::string(c.fault).rfind("extra", 0) == 0) {
            EXPECT_EQ(sim::toHex(a), sim::toHex(kReadAnswer) + "EEEEEE");
        }
        if (std::string(c.fault).rfind("truncate", 0) == 0) {
            EXPECT_EQ(sim::toHex(a), sim::toHex(kReadAnswer).substr(0, 2 * c.size));
        }
    }
    EXPECT_EQ(run("faults " + id_), "ok 3 extra_3 truncate_4 garbage_7");
}

TEST_F(ControlTest, SplitAnswerOverUdpIsTwoDatagrams) {
    create("new mc 3e binary udp");
    // Without "once" the fault stays armed. The 15 bytes come as datagrams of 5 and 10, and one
    // receive call can't join two datagrams.
    ASSERT_EQ(run("fault " + id_ + " split 5 100"), "ok");
    Peer peer(false, port_);
    peer.send(kRead);
    Bytes first = peer.receiveOnce(3000);
    Bytes rest = peer.receiveOnce(3000);
    EXPECT_EQ(first.size(), 5u);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(sim::toHex(first), sim::toHex(kReadAnswer));
}

TEST_F(ControlTest, TcpCutsRequestsFromTheStream) {
    create("new mc 3e binary tcp");
    Peer peer(true, port_);
    ASSERT_TRUE(peer.connected());
    // Two requests in one piece, then one request in two pieces.
    Bytes two = kRead;
    two.insert(two.end(), kRead.begin(), kRead.end());
    peer.send(two);
    EXPECT_EQ(peer.receive(2 * kReadAnswer.size()).size(), 2 * kReadAnswer.size());
    // Eight bytes end in the middle of the two-byte length field (0C sent, 00 still to come), so
    // the server must hold the piece without yet knowing how long the request is.
    peer.send(Bytes(kRead.begin(), kRead.begin() + 8));
    EXPECT_TRUE(peer.receiveOnce(200).empty());
    peer.send(Bytes(kRead.begin() + 8, kRead.end()));
    EXPECT_EQ(sim::toHex(peer.receive(kReadAnswer.size())), sim::toHex(kReadAnswer));
    std::string h = sim::toHex(kRead);
    EXPECT_EQ(run("frames " + id_), "ok 3 " + h + " " + h + " " + h);
}

TEST_F(ControlTest, TcpBytesLeftAtCloseAreRecordedUnanswered) {
    create("new mc 3e binary tcp");
    {
        Peer peer(true, port_);
        peer.send(kRead);
        // Taking the answer first leaves nothing unread in the peer's socket; on Linux, closing
        // with unread data sends a reset instead of an orderly end. The block's end then closes
        // the connection with six bytes pending, which are the 12 hex digits expected below.
        EXPECT_EQ(peer.receive(kReadAnswer.size()).size(), kReadAnswer.size());
        peer.send(Bytes(kRead.begin(), kRead.begin() + 6));
    }
    std::string expected = "ok 2 " + sim::toHex(kRead) + " " + sim::toHex(kRead).substr(0, 12);
    std::string got;
    // The server notices the close in its own time, so the record is polled for up to about three
    // seconds (300 tries of 10 ms).
    for (int i = 0; i < 300 && got != expected; ++i) {  // the close reaches it soon
        got = run("frames " + id_);
        if (got != expected) ::usleep(10000);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(run("answers " + id_), "ok 2 " + sim::toHex(kReadAnswer) + " -");
}

TEST_F(ControlTest, TcpSplitAnswerArrivesInTwoPieces) {
    create("new mc 3e binary tcp");
    ASSERT_EQ(run("fault " + id_ + " split 11 300 once"), "ok");
    Peer peer(true, port_);
    peer.send(kRead);
    // The 300 ms gap keeps TCP from merging the pieces into one receive call. Eleven bytes are the
    // 9-byte head and the end code; the four data bytes follow.
    Bytes first = peer.receiveOnce(3000);
    EXPECT_EQ(first.size(), 11u);
    Bytes rest = peer.receive(kReadAnswer.size() - first.size());
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(sim::toHex(first), sim::toHex(kReadAnswer));
}

TEST_F(ControlTest, EngineWordsPassThroughSetAndMem) {
    create("new mc 3e binary udp");
    EXPECT_EQ(run("mem " + id_ + " read D 100 2"), "ok 4660 43981");
    ASSERT_EQ(run("set " + id_ + " endcode C059 once"), "ok");
    Peer peer(false, port_);
    peer.send(kRead);
    Bytes a = peer.receiveOnce(3000);
    // The size is asserted before bytes 9 and 10 are indexed. They hold the end code low byte
    // first: 59 and C0 give 0x59 | 0xC000 = 0xC059.
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a[9] | (a[10] << 8), 0xC059);
}

TEST_F(ControlTest, PtyInstanceAnswersOnItsSlaveAndLinkUntilClosed) {
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/plcwire-pty-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/com20";
    // create() can't be used here: the third word of a pty reply is a device path, which std::stoi
    // would reject.
    std::vector<std::string> w = sim::splitWords(run("new mc 3e binary pty link " + link));
    ASSERT_EQ(w.size(), 3u);
    ASSERT_EQ(w[0], "ok");
    const std::string id = w[1], path = w[2];
    char target[256] = {};
    // readlink writes no terminator, so the zeroed buffer and the size less one supply it.
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), path);
    ASSERT_EQ(run("mem " + id + " write D 100 0x1234 0xABCD"), "ok");

    int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY);  // as a COM port wired to the link
    ASSERT_GE(fd, 0);
    // Raw mode is needed because a terminal's default line handling holds input until a line end
    // and may translate or echo bytes of a binary frame.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    ASSERT_EQ(run("fault " + id + " dribble 5 once"), "ok");
    EXPECT_EQ(run("fault " + id), "ok dribble 5 times 1");
    ASSERT_EQ(::write(fd, kRead.data(), kRead.size()), ssize_t(kRead.size()));
    Bytes got;
    std::uint8_t buf[64];
    for (pollfd p{fd, POLLIN, 0}; got.size() < kReadAnswer.size() && ::poll(&p, 1, 3000) == 1;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r <= 0) break;
        got.insert(got.end(), buf, buf + r);
    }
    ::close(fd);
    EXPECT_EQ(sim::toHex(got), sim::toHex(kReadAnswer));
    EXPECT_EQ(run("frames " + id), "ok 1 " + sim::toHex(kRead));
    EXPECT_EQ(run("faults " + id), "ok 1 dribble_5");

    EXPECT_EQ(run("close " + id), "ok");
    struct stat st {};
    // lstat looks at the link itself; stat would also fail on a leftover link whose target had
    // gone.
    EXPECT_NE(::lstat(link.c_str(), &st), 0);  // the link went with the instance
    ::rmdir(dir);
}

TEST(ControlServer, ServesLinesOverTcpAndStops) {
    sim::Controller controller;
    // Declared after the controller it refers to, so it is destroyed first.
    sim::ControlServer server(controller);
    std::string error;
    ASSERT_TRUE(server.start(0, error)) << error;
    Peer peer(true, server.port());
    ASSERT_TRUE(peer.connected());
    // One line ends in CR LF and one in LF; both are accepted, and the replies end in LF alone.
    std::string lines = "ping\r\nbogus\n";
    peer.send(Bytes(lines.begin(), lines.end()));
    Bytes reply = peer.receive(std::string("ok pong\nerror unknown command 'bogus'\n").size());
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "ok pong\nerror unknown command 'bogus'\n");
    auto start = std::chrono::steady_clock::now();
    // stop() must not wait for the client to hang up, since peer stays open until the test ends.
    server.stop();  // with the connection still open
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
