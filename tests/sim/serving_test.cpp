// An instance under load: clients that pipeline and never read, answers held back by a
// fault, many connects at once, and a record that keeps only the latest requests.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/control.h"
#include "common/text.h"
#include "sim_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Asks for two words from D100 in 21 bytes. The last two bytes are the count, low byte first: 02
// 00 is 2 here, as C0 03 is 960 in the long read below.
const Bytes kRead = hex("50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 02 00");
// The tests use only the length of this answer, 15 bytes. They count what arrives and do not
// compare the contents.
const Bytes kReadAnswer = hex("D0 00 00 FF FF 03 00 06 00 00 00 00 00 00 00");
// 960 words from D100: answers far larger than the socket buffers hold, for 20,000 of them.
const Bytes kReadMany = hex("50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 C0 03");
// The same read at D200, to tell requests apart in the record.
const Bytes kReadD200 = hex("50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 C8 00 00 A8 02 00");

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// On UDP the connect only fixes the peer, so that send and recv work without an address. A
// non-blocking TCP connect may still be under way on return, and the caller must poll for POLLOUT
// before relying on it. The caller owns the descriptor, which is why the tests wrap the call in
// track().
int connectTo(bool tcp, int port, bool nonBlocking = false) {
    int fd = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (nonBlocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    EXPECT_TRUE(r == 0 || (nonBlocking && errno == EINPROGRESS)) << std::strerror(errno);
    return fd;
}

// Sends a request and waits for its whole answer; the milliseconds it took, or -1.
long exchangeMs(int fd, const Bytes& request, std::size_t answerSize, int waitMs) {
    auto start = Clock::now();
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; otherwise
    // SIGPIPE would end the whole test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        return -1;
    }
    std::size_t got = 0;
    std::uint8_t buf[4096];
    // TCP may deliver the answer in pieces, so bytes are added up until the expected size is
    // reached. Each poll gets only what is left of waitMs: after 1200 of 5000 ms the next wait is
    // at most 3800 ms, and a trickling answer cannot stretch the limit.
    while (got < answerSize) {
        pollfd p{fd, POLLIN, 0};
        long left = waitMs - msSince(start);
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) return -1;
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return -1;
        got += static_cast<std::size_t>(r);
    }
    return msSince(start);
}

// Runs the controller inside the test process and gives it command lines directly, with no control
// connection. id_ and port_ belong to the instance made by the latest create(), so a test that
// creates two in turn addresses the second from then on.
class ServingTest : public ::testing::Test {
protected:
    void create(const std::string& transport) {
        std::vector<std::string> w =
            sim::splitWords(controller_.execute("new mc 3e binary " + transport));
        // The reply has the form "ok <id> <port>". The id stays text because it is only pasted
        // into later commands.
        ASSERT_EQ(w.size(), 3u);
        ASSERT_EQ(w[0], "ok");
        id_ = w[1];
        port_ = std::stoi(w[2]);
    }
    std::string run(const std::string& line) { return controller_.execute(line); }
    // Also runs after a failed ASSERT has left the test early, so tracked descriptors are closed
    // on that path too. A test must not close a tracked descriptor itself, or it would be closed
    // twice.
    void TearDown() override {
        for (int fd : fds_) ::close(fd);
    }
    int track(int fd) {
        fds_.push_back(fd);
        return fd;
    }

    sim::Controller controller_;
    std::string id_;
    int port_ = 0;
    std::vector<int> fds_;
};

TEST_F(ServingTest, ClientThatPipelinesAndNeverReadsDelaysNoOtherClient) {
    create("tcp");
    // Non-blocking, because this client never reads: once the buffers fill up, a blocking send
    // could hang the test here.
    int flood = track(connectTo(true, port_, true));
    pollfd connected{flood, POLLOUT, 0};
    ASSERT_EQ(::poll(&connected, 1, 3000), 1);
    Bytes burst;
    // One buffer of 20,000 requests of 21 bytes, 420,000 bytes in all. A send that stops in the
    // middle of a frame goes on at the same byte, so the stream stays well formed.
    for (int i = 0; i < 20000; ++i) burst.insert(burst.end(), kReadMany.begin(), kReadMany.end());
    std::size_t sent = 0;
    // Ends when the whole burst is taken or after 3 s, whichever is first. A full socket is the
    // expected state, and the short poll keeps the loop from spinning on it.
    for (auto start = Clock::now(); sent < burst.size() && msSince(start) < 3000;) {
        ssize_t r = ::send(flood, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL);
        if (r > 0) {
            sent += static_cast<std::size_t>(r);
        } else {
            pollfd p{flood, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
    ASSERT_GT(sent, 100 * kRead.size());

    int other = track(connectTo(true, port_));
    // Both checks below are needed: a failed exchange gives -1, which would pass the upper bound
    // alone.
    long ms = exchangeMs(other, kRead, kReadAnswer.size(), 5000);
    EXPECT_GE(ms, 0) << "no answer within 5 s";
    EXPECT_LT(ms, 2000);
}

TEST_F(ServingTest, AnswerHeldBackByAFaultHoldsNoOtherClient) {
    const char* transports[] = {"tcp", "udp"};
    const char* faults[] = {"late 1500 once", "split 3 1500 once"};
    for (const char* transport : transports) {
        create(transport);
        for (const char* fault : faults) {
            SCOPED_TRACE(std::string(transport) + " " + fault);
            int held = track(connectTo(std::string(transport) == "tcp", port_));
            int other = track(connectTo(std::string(transport) == "tcp", port_));
            // The fault is set on the instance, not on a connection, and "once" spends it on one
            // answer. The request on `held` must therefore go out before the one on `other`.
            ASSERT_EQ(run("fault " + id_ + " " + fault), "ok");
            auto start = Clock::now();
            ASSERT_EQ(::send(held, kRead.data(), kRead.size(), 0), ssize_t(kRead.size()));
            ::usleep(50000);  // the held request is served first
            long otherMs = exchangeMs(other, kRead, kReadAnswer.size(), 5000);
            EXPECT_GE(otherMs, 0);
            // Well under the 1500 ms delay, so an answer that had queued behind the held one would
            // fail here.
            EXPECT_LT(otherMs, 1000);
            std::size_t got = 0;
            std::uint8_t buf[64];
            // With "split 3 1500" the 15 bytes come as 3 at once and 12 after the pause, so a
            // single read would not be enough.
            for (pollfd p{held, POLLIN, 0}; got < kReadAnswer.size() && ::poll(&p, 1, 5000) == 1;) {
                ssize_t r = ::recv(held, buf, sizeof buf, 0);
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            EXPECT_EQ(got, kReadAnswer.size());
            EXPECT_GE(msSince(start), 1400);  // the fault did hold its own answer
        }
    }
}

TEST_F(ServingTest, FiveHundredConnectsAtOnceAreAcceptedWithoutRetrying) {
    create("tcp");
    std::vector<int> clients;
    auto start = Clock::now();
    // All the connects are started before any is waited for, so they meet the accept queue
    // together.
    for (int i = 0; i < 500; ++i) clients.push_back(track(connectTo(true, port_, true)));
    // A connect whose SYN was dropped for a full queue is retried after a second.
    std::size_t open = 0;
    std::vector<bool> done(clients.size(), false);
    while (open < clients.size() && msSince(start) < 5000) {
        std::vector<pollfd> fds;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!done[i]) fds.push_back({clients[i], POLLOUT, 0});
        }
        ::poll(fds.data(), fds.size(), 100);
        // `fds` holds only the clients still pending, in client order, so `k` moves on only for
        // those. With client 0 done and 1 and 2 pending, fds[0] is client 1 and fds[1] is client
        // 2. `k` must advance even when an entry is not ready, or later results would go to the
        // wrong client.
        for (std::size_t i = 0, k = 0; i < clients.size(); ++i) {
            if (done[i]) continue;
            if (fds[k++].revents & POLLOUT) {
                done[i] = true;
                ++open;
            }
        }
    }
    EXPECT_EQ(open, clients.size());
    // Below the one second after which a dropped SYN is sent again, so a single retry breaks the
    // bound.
    EXPECT_LT(msSince(start), 900);
    // A finished connect does not yet show that the instance serves the client, so the first and
    // the last one each make a real exchange, in blocking mode again.
    for (int fd : {clients.front(), clients.back()}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
        EXPECT_GE(exchangeMs(fd, kRead, kReadAnswer.size(), 5000), 0);
    }
}

TEST_F(ServingTest, RecordKeepsTheLatestRequestsAndCountsAll) {
    create("udp");
    // The three numbers are the requests counted, the requests kept and the limit.
    EXPECT_EQ(run("record " + id_), "ok 0 0 4096");
    for (const char* bad : {"record ID limit 0", "record ID limit x", "record ID limit",
                            "record ID bogus", "record ID limit 5 more"}) {
        std::string line = bad;
        line.replace(line.find("ID"), 2, id_);
        EXPECT_EQ(run(line).rfind("error ", 0), 0u) << line;
    }
    ASSERT_EQ(run("record " + id_ + " limit 100"), "ok");
    int peer = track(connectTo(false, port_));
    for (int i = 0; i < 250; ++i) {
        // Each answer is awaited before the next request, so the order in the record is known.
        // Only the last request, number 249 from zero, reads D200.
        EXPECT_GE(exchangeMs(peer, i == 249 ? kReadD200 : kRead, kReadAnswer.size(), 3000), 0);
    }
    EXPECT_EQ(run("record " + id_), "ok 250 100 100");
    std::vector<std::string> frames = sim::splitWords(run("frames " + id_));
    // "ok", the number of frames, then 100 frames: 102 words. The first frame kept is request 150,
    // still a D100 read.
    ASSERT_EQ(frames.size(), 102u);
    EXPECT_EQ(frames[1], "100");
    EXPECT_EQ(frames[2], sim::toHex(kRead));
    EXPECT_EQ(frames.back(), sim::toHex(kReadD200));  // the latest is kept
    EXPECT_EQ(sim::splitWords(run("answers " + id_)).size(), 102u);

    ASSERT_EQ(run("record " + id_ + " limit 10"), "ok");  // a lower limit applies at once
    EXPECT_EQ(run("record " + id_), "ok 250 10 10");
    ASSERT_EQ(run("clear " + id_), "ok");
    // Clearing resets the count and the kept requests but leaves the limit at 10.
    EXPECT_EQ(run("record " + id_), "ok 0 0 10");
}

}  // namespace
