// The simulator stays a faithful controller for the library whatever other clients send it:
// noise, every prefix of a valid request, valid requests with huge numbers in their length
// fields, hundreds of connections at once, and a client that pipelines requests and never
// reads. After each (and during the last two) a read through the library gets its answer
// in time. On a serial line the other client is a second opener of the line, whose bytes
// the controller reads in front of the library's request: with no connections to keep them
// apart, the controller may take the tail of the junk for the start of the library's next
// request and answer that one with an error or not at all, but the read after it is right.
// PLCWIRE_SIM_CONNECTIONS sets the connections held at once (100 unless set) and
// PLCWIRE_SIM_ROBUSTNESS_LONG=1 pipelines 20000 requests instead of 2000
// (scripts/long-checks.sh simulator).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "hard_rows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kCh = 6;
constexpr int kReadBudgetMs = 1500;     // well below the Timeout of 3000: a stalled sim shows
constexpr int kSerialTimeoutMs = 1000;  // a serial line has only the library's request to serve

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

// A connection (or a connected datagram socket) to the instance; -1 when it fails. A
// `receiveBuffer` above 0 bounds the socket's receive buffer (and so the window it offers).
int dial(bool tcp, int port, bool blocking = true, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (!blocking) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `bytes` on a connection of its own, waits briefly for whatever comes back, closes.
void sendAlone(bool tcp, int port, const Bytes& bytes) {
    const int fd = dial(tcp, port);
    ASSERT_GE(fd, 0);
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2) > 0) {
        std::uint8_t sink[4096];
        (void)::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    }
    ::close(fd);
}

class SimulatorRobustness : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        const Row& r = GetParam();
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        std::string ptyPath;
        inst_ = newRowInstance(sim_, r, &ptyPath);
        ASSERT_TRUE(inst_.valid()) << sim_.lastError();
        configureChannel(kCh, r, inst_.port, r.serial ? kSerialTimeoutMs : 3000);
        if (r.serial) {
            ::setenv(("PLCWIRE_COM" + std::to_string(kSerialComPort)).c_str(), ptyPath.c_str(), 1);
        }
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
        if (r.serial) {
            line_ = ::open(ptyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            ASSERT_GE(line_, 0);
        }
        ASSERT_TRUE(writeWords(sim_, inst_.id, r, 100, {0x4321}));
        sim_.clear(inst_.id);
        expectReadInTime("before");
        const auto frames = sim_.frames(inst_.id);
        ASSERT_FALSE(frames.empty());
        request_ = frames.back();
    }
    void TearDown() override {
        PLC_Close(kCh);
        if (line_ >= 0) ::close(line_);
        if (inst_.valid()) sim_.close(inst_.id);
    }
    // Sends `bytes` as another client: on a connection of its own, or on the serial line,
    // and takes whatever comes back soon.
    void sendAlone(const Bytes& bytes) {
        if (line_ < 0) {
            ::sendAlone(tcp(), inst_.port, bytes);
            return;
        }
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(line_, bytes.data() + at, bytes.size() - at);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else {
                pollfd p{line_, POLLOUT, 0};
                ASSERT_EQ(::poll(&p, 1, 2000), 1) << "the line takes no more bytes";
            }
        }
        pollfd p{line_, POLLIN, 0};
        std::uint8_t sink[4096];
        while (::poll(&p, 1, 2) > 0 && ::read(line_, sink, sizeof sink) > 0) {
        }
    }
    void expectReadInTime(const char* when) {
        std::uint16_t v = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, GetParam().wordDevice, 100, 1, &v, nullptr), RESULT_OK)
            << when;
        EXPECT_EQ(v, 0x4321) << when;
        EXPECT_LT(msSince(started), kReadBudgetMs) << when;
    }
    // After another client's junk: on a serial line, once the line is quiet, one read that
    // may fail but ends within its Timeout; then a read in time.
    void expectServing(const char* when) {
        if (line_ >= 0) {
            pollfd p{line_, POLLIN, 0};
            std::uint8_t sink[4096];
            const auto quiet = std::chrono::steady_clock::now();
            while (::poll(&p, 1, 100) > 0 && ::read(line_, sink, sizeof sink) > 0 &&
                   msSince(quiet) < 3000) {
            }
            std::uint16_t v = 0;
            const auto started = std::chrono::steady_clock::now();
            (void)PLC_ReadDeviceBlock(kCh, GetParam().wordDevice, 100, 1, &v, nullptr);
            EXPECT_LT(msSince(started), kSerialTimeoutMs + 1000) << when;
        }
        expectReadInTime(when);
    }
    bool tcp() const { return GetParam().tcp; }

    SimClient sim_;
    SimClient::Instance inst_;
    Bytes request_;  // the library's read of D100 as the simulator received it
    int line_ = -1;  // a serial row: the test's own opening of the simulator's line
};

TEST_P(SimulatorRobustness, NoisePrefixesAndHugeLengthsLeaveItServing) {
    std::mt19937 random(99);
    for (int k = 0; k < 50; ++k) {
        Bytes noise(1 + random() % 600);
        for (auto& b : noise) b = static_cast<std::uint8_t>(random());
        sendAlone(noise);
    }
    expectServing("after noise");
    for (std::size_t n = 1; n < request_.size(); ++n) {
        sendAlone(Bytes(request_.begin(), request_.begin() + n));
    }
    expectServing("after every prefix");
    // Every pair of neighbouring bytes at its largest: each length field of the request is
    // hit, whatever the family's layout.
    for (std::size_t at = 0; at + 1 < request_.size(); ++at) {
        Bytes huge = request_;
        huge[at] = huge[at + 1] = 0xFF;
        sendAlone(huge);
    }
    expectServing("after huge length fields");
}

class SimulatorRobustnessTcp : public SimulatorRobustness {};

TEST_P(SimulatorRobustnessTcp, ManyConnectionsAtOnceAreAcceptedPromptly) {
    const long connections = envNumber("PLCWIRE_SIM_CONNECTIONS", 100);
    rlimit limit;
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < static_cast<rlim_t>(connections + 64)) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(connections + 64));
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> fds;
    const auto started = std::chrono::steady_clock::now();
    for (long k = 0; k < connections; ++k) {
        const int fd = dial(true, inst_.port, false);
        ASSERT_GE(fd, 0) << "connection " << k;
        fds.push_back(fd);
    }
    // Every connect completes (the backlog takes them and the simulator accepts them).
    long connected = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLOUT, 0};
        const long left = 5000 - msSince(started);
        if (::poll(&p, 1, static_cast<int>(std::max(left, 1L))) > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) ++connected;
        }
    }
    const long long connectMs = msSince(started);
    EXPECT_EQ(connected, connections);
    EXPECT_LT(connectMs, 3000);
    // One of them is served as well as the library's own connection.
    (void)::send(fds[fds.size() / 2], request_.data(), request_.size(), MSG_NOSIGNAL);
    pollfd p{fds[fds.size() / 2], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, kReadBudgetMs), 1) << "a connection among many got no answer";
    expectReadInTime("while many connections are held");
    for (int fd : fds) ::close(fd);
    std::printf("simulator %s: %ld connections held at once, all connected in %lld ms\n",
                GetParam().name, connected, connectMs);
}

TEST_P(SimulatorRobustnessTcp, AClientThatNeverReadsStallsOnlyItself) {
    const bool longRun = envNumber("PLCWIRE_SIM_ROBUSTNESS_LONG", 0) != 0;
    // The client pipelines reads of 64 words through a small window, owing it more answer
    // bytes than the connection's buffers hold (loopback lets a send buffer grow to
    // megabytes).
    std::vector<std::uint16_t> words(64);
    sim_.clear(inst_.id);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, GetParam().wordDevice, 100, 64, words.data(), nullptr),
              RESULT_OK);
    const auto frames = sim_.frames(inst_.id);
    const auto answers = sim_.answers(inst_.id);
    ASSERT_EQ(frames.size(), 1u) << "64 words in one request";
    ASSERT_EQ(answers.size(), 1u);
    const Bytes request = frames.back();
    const long requests =
        std::max(longRun ? 20000L : 2000L,
                 static_cast<long>(((longRun ? 64L : 16L) << 20) / answers.back().size()));
    const int fd = dial(true, inst_.port, false, 4096);
    ASSERT_GE(fd, 0);
    pollfd w{fd, POLLOUT, 0};
    ASSERT_EQ(::poll(&w, 1, 2000), 1);
    Bytes pipeline;
    for (long k = 0; k < requests; ++k)
        pipeline.insert(pipeline.end(), request.begin(), request.end());
    std::size_t sent = 0;
    const auto started = std::chrono::steady_clock::now();
    int reads = 0;
    // Push the requests as fast as the connection takes them, never reading, while the
    // library reads through its own connection; long enough for the answers owed to the
    // client to fill its connection, from when on a simulator that waits to send them
    // stalls.
    const long long spanMs = longRun ? 3000 : 1000;
    while (msSince(started) < spanMs || reads < 10) {
        if (sent < pipeline.size()) {
            const ssize_t n = ::send(fd, pipeline.data() + sent, pipeline.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        expectReadInTime("while a client does not read");
        ++reads;
        if (::testing::Test::HasFailure()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf(
        "simulator %s: %zu of %zu pipelined bytes taken from a client that never reads; "
        "%d reads of the library answered meanwhile\n",
        GetParam().name, sent, pipeline.size(), reads);
    ::close(fd);
    expectReadInTime("after the client left");
}

const std::vector<Row>& tcpRows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (const Row& r : allRows()) {
            if (r.tcp) out.push_back(r);
        }
        return out;
    }();
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, SimulatorRobustness, ::testing::ValuesIn(allRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Rows, SimulatorRobustnessTcp, ::testing::ValuesIn(tcpRows()), rowName);

}  // namespace
