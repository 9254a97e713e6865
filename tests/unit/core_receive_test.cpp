// The socket and serial receives on a scripted peer and a fake clock (no sleeping), the end
// rules, and the hardened socket receive of MC and FINS on real loopback sockets.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/bit_ops.h"
#include "core/receive.h"
#include "core_fixture.h"
#include "fins/ethernet.h"
#include "fins/frame.h"
#include "mc/mc.h"
#include "test_peers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// What the scripted socket does at a moment: bring bytes, turn readable with a receive that
// gives `recvResult` (0 or -1) instead, or fail the wait. A `repeat` event stays in force.
struct SocketEvent {
    int atMs;
    Bytes bytes;
    int recvResult = 1;
    bool waitFails = false;
    bool repeat = false;
};

// A socket and a clock that only move when the receive waits: a wait that finds an event
// due moves the clock to it, one that does not moves it by the whole wait. A readable wait
// costs 1 ms, as a real call does, so that a loop that keeps finding the socket readable
// still spends its budget.
class FakeSocket {
public:
    explicit FakeSocket(std::vector<SocketEvent> events) : events_(std::move(events)) {}
    SocketSeam seam() { return SocketSeam{waitReadable, recv, tick, this}; }
    std::uint32_t now = 0;
    int waits = 0;
    int longestWait = 0;

private:
    static FakeSocket& self(void* c) { return *static_cast<FakeSocket*>(c); }
    static int waitReadable(void* c, int waitMs) {
        FakeSocket& f = self(c);
        ++f.waits;
        f.longestWait = std::max(f.longestWait, waitMs);
        if (f.next_ < f.events_.size()) {
            const SocketEvent& e = f.events_[f.next_];
            const auto at = static_cast<std::uint32_t>(e.atMs);
            if (at <= f.now + static_cast<std::uint32_t>(waitMs)) {
                f.now = std::max(f.now, at) + 1;
                return e.waitFails ? -1 : 1;
            }
        }
        f.now += static_cast<std::uint32_t>(waitMs);
        return 0;
    }
    static int recv(void* c, std::uint8_t* buffer, int length) {
        FakeSocket& f = self(c);
        if (f.next_ >= f.events_.size()) return -1;
        const SocketEvent& e = f.events_[f.next_];
        if (e.recvResult != 1) {
            if (!e.repeat) ++f.next_;
            return e.recvResult;
        }
        const int n = std::min(length, static_cast<int>(e.bytes.size()));
        std::memcpy(buffer, e.bytes.data(), static_cast<std::size_t>(n));
        ++f.next_;
        return n;
    }
    static std::uint32_t tick(void* c) { return self(c).now; }
    std::vector<SocketEvent> events_;
    std::size_t next_ = 0;
};

// How each family ends the wait for a read of five words: MC 3E binary (full answer or a
// 20-byte error answer) and FINS over UDP and TCP (full answer, an answer without data, or
// a bare FINS/TCP header).
struct Family {
    const char* name;
    EndRule rule;
    int full;
    int errorLength;
    bool stream;
};

std::vector<Family> families() {
    const McCoding mc3E{McFrame::k3E, false};
    int minimum = 0;
    int maximum = 0;
    mcErrorAnswerRange(mc3E, &minimum, &maximum);
    const int mcFull = mcAnswerHeaderLength(mc3E) + mcWordDataSize(mc3E, 5);
    const int finsUdpShort = finsHeaderLength(false) + kFinsEndCodeSize;
    const int finsTcpShort = finsHeaderLength(true) + kFinsEndCodeSize;
    return {
        {"MC 3E over TCP", fullOrRangeRule(mcFull, minimum, maximum), mcFull, minimum, true},
        {"MC 3E over UDP", fullOrRangeRule(mcFull, minimum, maximum), mcFull, minimum, false},
        {"FINS over UDP", fullOrLengthsRule(finsUdpShort + 10, finsUdpShort, kFinsTcpHeaderSize),
         finsUdpShort + 10, finsUdpShort, false},
        {"FINS over TCP", fullOrLengthsRule(finsTcpShort + 10, finsTcpShort, kFinsTcpHeaderSize),
         finsTcpShort + 10, finsTcpShort, true},
    };
}

Bytes filler(int n) {
    return Bytes(static_cast<std::size_t>(n), 0x5A);
}

// Which sockets a case applies to: a receive that brings nothing means a closed
// connection on a stream and nothing at all on a datagram socket.
enum class Carrier { Any, Stream, Datagram };

TEST(SocketReceive, HardenedEndsForEveryFamily) {
    struct Case {
        const char* what;
        int budgetMs;
        // The script, given the family's full and error lengths.
        std::vector<SocketEvent> (*script)(const Family& f);
        Carrier carrier;
        ResultCode code;
        int (*count)(const Family& f);
        std::uint32_t endsByMs;  // the clock when the receive returns, at most
        bool closed;
    };
    const Case cases[] = {
        {"an error-length first piece and the rest within the grace is one answer", 1000,
         [](const Family& f) {
             return std::vector<SocketEvent>{{0, filler(f.errorLength)},
                                             {2, filler(f.full - f.errorLength)}};
         },
         Carrier::Any, RESULT_OK, [](const Family& f) { return f.full; }, 10, false},
        {"an error-length answer alone is taken once the grace passes", 1000,
         [](const Family& f) {
             return std::vector<SocketEvent>{{0, filler(f.errorLength)}};
         },
         Carrier::Any, RESULT_OK, [](const Family& f) { return f.errorLength; }, 10, false},
        {"a cut answer is incomplete when the budget is spent", 300,
         [](const Family&) {
             return std::vector<SocketEvent>{{0, filler(7)}};
         },
         Carrier::Any, RESULT_NO_RESPONSE, [](const Family&) { return 7; }, 300, false},
        {"silence waits the budget and no more", 150,
         [](const Family&) { return std::vector<SocketEvent>{}; }, Carrier::Any, RESULT_NO_RESPONSE,
         [](const Family&) { return 0; }, 150, false},
        {"a zero budget still waits one step", 0,
         [](const Family&) { return std::vector<SocketEvent>{}; }, Carrier::Any, RESULT_NO_RESPONSE,
         [](const Family&) { return 0; }, 100, false},
        {"a reset connection that keeps failing the receive ends the wait at once", 5000,
         [](const Family&) {
             return std::vector<SocketEvent>{{0, filler(7)}, {10, {}, -1, false, true}};
         },
         Carrier::Stream, RESULT_NO_RESPONSE, [](const Family&) { return 7; }, 20, true},
        {"a closed connection after an error answer keeps the answer", 5000,
         [](const Family& f) {
             return std::vector<SocketEvent>{{0, filler(f.errorLength)}, {1, {}, 0}};
         },
         Carrier::Stream, RESULT_OK, [](const Family& f) { return f.errorLength; }, 10, true},
        {"a failed wait ends it", 5000,
         [](const Family&) {
             return std::vector<SocketEvent>{{10, {}, 1, true}};
         },
         Carrier::Any, RESULT_NO_RESPONSE, [](const Family&) { return 0; }, 20, false},
        {"a readable socket with nothing to add ends the grace", 5000,
         [](const Family& f) {
             return std::vector<SocketEvent>{{0, filler(f.errorLength)}, {1, {}, -1, false, true}};
         },
         Carrier::Datagram, RESULT_OK, [](const Family& f) { return f.errorLength; }, 10, false},
        {"a socket readable without data cannot stretch the budget", 300,
         [](const Family&) {
             return std::vector<SocketEvent>{{0, {}, -1, false, true}};
         },
         Carrier::Datagram, RESULT_NO_RESPONSE, [](const Family&) { return 0; }, 301, false},
        {"a full buffer ends the wait incomplete", 10000,
         [](const Family&) {
             return std::vector<SocketEvent>{{0, filler(3000)}, {1, filler(3000)}};
         },
         Carrier::Any, RESULT_NO_RESPONSE, [](const Family&) { return kBufferSize; }, 10, false},
    };
    for (const Family& family : families()) {
        for (const Case& c : cases) {
            if (c.carrier == Carrier::Stream && !family.stream) continue;
            if (c.carrier == Carrier::Datagram && family.stream) continue;
            SCOPED_TRACE(std::string(family.name) + ": " + c.what);
            FakeSocket socket(c.script(family));
            std::vector<std::uint8_t> buffer(kBufferSize);
            const ReceiveResult r = receiveFromSocket(socket.seam(), family.stream, buffer.data(),
                                                      kBufferSize, family.rule, c.budgetMs);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.count, c.count(family));
            EXPECT_EQ(r.closed, c.closed);
            EXPECT_LE(socket.now, c.endsByMs);
            EXPECT_LE(socket.longestWait, kSocketWaitStepMs);
        }
    }
}

TEST(SocketReceive, WaitsAreClampedToWhatIsLeftOfTheBudget) {
    FakeSocket socket({});
    std::vector<std::uint8_t> buffer(kBufferSize);
    const ReceiveResult r = receiveFromSocket(socket.seam(), false, buffer.data(), kBufferSize,
                                              fullOrRangeRule(21, 20, 20), 250);
    EXPECT_EQ(r.code, RESULT_NO_RESPONSE);
    EXPECT_EQ(socket.now, 250u);
    EXPECT_EQ(socket.waits, 3);  // 100, 100, 50
}

TEST(EndRules, VerdictsByCount) {
    const Bytes line = text("0001 0002\r\n");
    const Bytes frame = text("@00FA0040000000000000D6*\r");
    struct Case {
        const char* what;
        EndRule rule;
        const Bytes* bytes;
        int count;
        EndVerdict expect;
    };
    const Bytes none;
    const Case cases[] = {
        {"full length", fullOrRangeRule(21, 20, 20), &none, 21, EndVerdict::Complete},
        {"error length", fullOrRangeRule(21, 20, 20), &none, 20, EndVerdict::Plausible},
        {"between", fullOrRangeRule(30, 2, 4), &none, 3, EndVerdict::Plausible},
        {"past the range", fullOrRangeRule(30, 2, 4), &none, 5, EndVerdict::More},
        {"nothing yet", fullOrRangeRule(30, 2, 4), &none, 0, EndVerdict::More},
        // An empty range still takes its ends once the budget is spent, never at once.
        {"empty range, minimum", fullOrRangeRule(38, 8, -1), &none, 8, EndVerdict::Acceptable},
        {"empty range, other", fullOrRangeRule(38, 8, -1), &none, 9, EndVerdict::More},
        {"short length", fullOrLengthsRule(34, 14, 16), &none, 14, EndVerdict::Plausible},
        {"bare header", fullOrLengthsRule(34, 14, 16), &none, 16, EndVerdict::Plausible},
        {"between lengths", fullOrLengthsRule(34, 14, 16), &none, 15, EndVerdict::More},
        {"lengths, full", fullOrLengthsRule(34, 14, 16), &none, 34, EndVerdict::Complete},
        {"line ended", endsWithRule('\r', '\n', 3), &line, 11, EndVerdict::Complete},
        {"line half ended", endsWithRule('\r', '\n', 3), &line, 10, EndVerdict::More},
        {"line end alone is too short", endsWithRule('\r', '\n', 3), &line, 2, EndVerdict::More},
        {"text frame ended", endsWithRule('*', '\r', 4), &frame, 25, EndVerdict::Complete},
        {"text frame cut", endsWithRule('*', '\r', 4), &frame, 24, EndVerdict::More},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Judged on exactly the bytes counted, so a read past them is caught by ASan.
        Bytes exact(c.bytes->begin(),
                    c.bytes->begin() + std::min<std::size_t>(c.bytes->size(), c.count));
        if (exact.size() < static_cast<std::size_t>(c.count)) exact.resize(c.count);
        EXPECT_EQ(judgeEnd(c.rule, exact.data(), c.count), c.expect);
    }
}

// ---- serial ----

struct SerialEvent {
    int atMs;
    Bytes bytes;
};

// A COM port and a clock that move only when the receive waits or sleeps.
class FakeSerial {
public:
    explicit FakeSerial(std::vector<SerialEvent> events) : events_(std::move(events)) {}
    // The receive reads after each wait in one step (readWaiting), as the real port does;
    // with `stepMs`, it waits and reads in one call (readWithin) that gives up after at most
    // one step, as a port whose waiting reads have a time-out of their own.
    SerialSeam seam() {
        return SerialSeam{bytesWaiting, read, waitInput,   sleepMs,
                          tick,         this, readWaiting, stepMs > 0 ? readWithin : nullptr};
    }
    int stepMs = 0;
    std::uint32_t now = 0;
    int polls = 0;
    int waits = 0;
    int sleeps = 0;
    int shortestWait = 1 << 30;
    int readFailsAt = -1;     // the poll whose read fails
    bool cannotTell = false;  // the queue size cannot be read

private:
    static FakeSerial& self(void* c) { return *static_cast<FakeSerial*>(c); }
    void deliver() {
        while (next_ < events_.size() && static_cast<std::uint32_t>(events_[next_].atMs) <= now) {
            queue_.insert(queue_.end(), events_[next_].bytes.begin(), events_[next_].bytes.end());
            ++next_;
        }
    }
    static int bytesWaiting(void* c) {
        FakeSerial& f = self(c);
        ++f.polls;
        if (f.cannotTell) return -1;
        f.deliver();
        return static_cast<int>(f.queue_.size());
    }
    static int read(void* c, std::uint8_t* buffer, int length) {
        FakeSerial& f = self(c);
        if (f.polls - 1 == f.readFailsAt) return -1;
        const int n = std::min(length, static_cast<int>(f.queue_.size()));
        std::memcpy(buffer, f.queue_.data(), static_cast<std::size_t>(n));
        f.queue_.erase(f.queue_.begin(), f.queue_.begin() + n);
        return n;
    }
    static int readWaiting(void* c, std::uint8_t* buffer, int length) {
        const int waiting = bytesWaiting(c);
        return waiting <= 0 ? waiting : read(c, buffer, std::min(waiting, length));
    }
    static int readWithin(void* c, std::uint8_t* buffer, int length, int waitMs) {
        if (waitMs > 0) waitInput(c, std::min(waitMs, self(c).stepMs));
        return readWaiting(c, buffer, length);
    }
    static void waitInput(void* c, int waitMs) {
        FakeSerial& f = self(c);
        ++f.waits;
        f.shortestWait = std::min(f.shortestWait, waitMs);
        const std::uint32_t until = f.now + static_cast<std::uint32_t>(waitMs);
        if (f.next_ < f.events_.size() &&
            static_cast<std::uint32_t>(f.events_[f.next_].atMs) <= until) {
            f.now = std::max(f.now, static_cast<std::uint32_t>(f.events_[f.next_].atMs));
        } else {
            f.now = until;
        }
    }
    static void sleepMs(void* c, int ms) {
        FakeSerial& f = self(c);
        ++f.sleeps;
        f.now += static_cast<std::uint32_t>(ms);
    }
    static std::uint32_t tick(void* c) { return self(c).now; }
    std::vector<SerialEvent> events_;
    std::size_t next_ = 0;
    Bytes queue_;
};

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;

// An answer from STX to ETX whose two check characters may follow: Plausible at a trailing
// ETX, Complete when ETX is third from last.
EndVerdict etxThenCheck(const EndRule&, const std::uint8_t* b, int r) {
    if (r < 5 || b[0] != kStx) return EndVerdict::More;
    if (b[r - 1] == kEtx) return EndVerdict::Plausible;
    return b[r - 3] == kEtx ? EndVerdict::Complete : EndVerdict::More;
}
const EndRule kEtxRule{etxThenCheck, 0, 0, 0, 0};

// After 100 ms with more than four bytes, the first must be a start code.
StartVerdict startCode(const std::uint8_t* b, int r) {
    if (r <= 4) return StartVerdict::Undecided;
    return b[0] == kStx || b[0] == kAck ? StartVerdict::Passed : StartVerdict::Failed;
}
const SerialReceiveRules kStartRules{.startCheck = startCode, .startCheckAfterMs = 100};

Bytes stxAnswer() {
    return Bytes{kStx, 'A', 'B', 'C', kEtx};
}

TEST(SerialReceive, EndsByRuleGraceStartCheckAndBudget) {
    struct Case {
        const char* what;
        std::vector<SerialEvent> events;
        const EndRule* rule;
        const SerialReceiveRules* rules;
        int budgetMs;
        int capacity;
        ResultCode code;
        int count;
        int sleeps;
        std::uint32_t endsAtMs;
    };
    const EndRule crlf = endsWithRule('\r', '\n', 3);
    const EndRule emptyRange = fullOrRangeRule(38, 8, -1);
    const Case cases[] = {
        {"check characters after the one grace sleep complete the answer",
         {{0, stxAnswer()}, {2, text("7F")}},
         &kEtxRule,
         nullptr,
         1000,
         kBufferSize,
         RESULT_OK,
         7,
         1,
         3},
        {"a trailing ETX still last after the grace sleep is the answer",
         {{0, stxAnswer()}},
         &kEtxRule,
         nullptr,
         1000,
         kBufferSize,
         RESULT_OK,
         5,
         1,
         3},
        {"a line arriving in pieces ends at its CR LF",
         {{0, text("00")}, {50, text("01\r")}, {80, text("\n")}},
         &crlf,
         nullptr,
         1000,
         kBufferSize,
         RESULT_OK,
         6,
         0,
         80},
        {"silence ends at the budget",
         {},
         &crlf,
         nullptr,
         500,
         kBufferSize,
         RESULT_NO_RESPONSE,
         0,
         0,
         500},
        {"a zero budget reads nothing",
         {{0, text("OK\r\n")}},
         &crlf,
         nullptr,
         0,
         kBufferSize,
         RESULT_NO_RESPONSE,
         0,
         0,
         0},
        {"a bad first byte fails at the start check",
         {{0, Bytes{0, 0, 0, 0, 0}}},
         &crlf,
         &kStartRules,
         1000,
         kBufferSize,
         RESULT_BAD_RESPONSE,
         5,
         0,
         100},
        {"four bytes do not trigger the start check",
         {{0, Bytes{0, 0, 0, 0}}},
         &crlf,
         &kStartRules,
         1000,
         kBufferSize,
         RESULT_NO_RESPONSE,
         4,
         0,
         1000},
        {"a start code passes the start check",
         {{0, Bytes{kAck, 0, 0, 0, 0}}},
         &crlf,
         &kStartRules,
         1000,
         kBufferSize,
         RESULT_NO_RESPONSE,
         5,
         0,
         1000},
        {"a full buffer ends the receive",
         {{0, filler(20)}},
         &crlf,
         nullptr,
         1000,
         16,
         RESULT_NO_RESPONSE,
         16,
         0,
         0},
        {"an empty range takes its minimum when the budget is spent",
         {{0, filler(8)}},
         &emptyRange,
         nullptr,
         300,
         kBufferSize,
         RESULT_OK,
         8,
         0,
         300},
    };
    // The same endings whether the port waits and reads in two calls or in one that may
    // give up early (in steps of 100 ms, or of 30 ms, shorter than the start check's time).
    for (const int step : {0, 100, 30})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(step == 0 ? "wait, then read"
                                   : "wait and read in one, step " + std::to_string(step));
            FakeSerial port(c.events);
            port.stepMs = step;
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.capacity));
            const ReceiveResult r = receiveFromSerial(port.seam(), buffer.data(), c.capacity,
                                                      *c.rule, c.rules, c.budgetMs);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.count, c.count);
            EXPECT_EQ(port.sleeps, c.sleeps);
            EXPECT_EQ(port.now, c.endsAtMs);
            // Every wait for input is a real wait, and the loop polls once per wake-up.
            EXPECT_GE(port.shortestWait, 1);
            EXPECT_LE(port.polls, port.waits + port.sleeps + 1);
            if (c.budgetMs == 0) {
                EXPECT_EQ(port.polls, 0);
            }
        }
}

TEST(SerialReceive, ReadFailuresKeepWhatArrivedBefore) {
    FakeSerial failing({{0, text("00")}, {10, text("01")}});
    failing.readFailsAt = 1;
    std::uint8_t buffer[64];
    ReceiveResult r = receiveFromSerial(failing.seam(), buffer, sizeof buffer,
                                        endsWithRule('\r', '\n', 3), nullptr, 1000);
    EXPECT_EQ(r.code, RESULT_COM_READ_ERROR);
    EXPECT_EQ(r.count, 2);

    FakeSerial blind({{0, text("OK\r\n")}});
    blind.cannotTell = true;
    r = receiveFromSerial(blind.seam(), buffer, sizeof buffer, endsWithRule('\r', '\n', 3), nullptr,
                          1000);
    EXPECT_EQ(r.code, RESULT_COM_READ_ERROR);
    EXPECT_EQ(r.count, 0);
}

// ---- the channel's receives on real sockets and a pseudo-terminal ----

// A TCP peer that accepts one connection, answers the first `answered` requests with
// `answers`, then resets the connection on the next request.
class ResettingPeer {
public:
    explicit ResettingPeer(std::vector<Bytes> answers) : answers_(std::move(answers)) {
        thread_ = std::thread([this] { run(); });
    }
    ~ResettingPeer() { thread_.join(); }
    int port() const { return listener_.port(); }

private:
    void run() {
        const int fd = ::accept(listener_.fd(), nullptr, nullptr);
        if (fd < 0) return;
        std::uint8_t buffer[4096];
        for (const Bytes& a : answers_) {
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
            ::send(fd, a.data(), a.size(), MSG_NOSIGNAL);
        }
        ::recv(fd, buffer, sizeof buffer, 0);
        linger l{1, 0};  // closing with a zero linger sends a reset
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }
    TcpListener listener_;
    std::vector<Bytes> answers_;
    std::thread thread_;
};

Bytes finsNodeAnswer(std::uint8_t node) {
    Bytes a(kFinsNodeAnswerSize, 0);
    std::memcpy(a.data(), "FINS", 4);
    finsPut32(a.data() + kFinsTcpLengthOffset, kFinsNodeAnswerSize - kFinsTcpLengthExcluded);
    finsPut32(a.data() + kFinsTcpCommandOffset, FINS_TCP_NODE_ANSWER);
    finsPut32(a.data() + kFinsNodeClientOffset, node);
    return a;
}

class ResetConnection : public CoreTest {};

// A controller that resets the TCP connection instead of answering ends the read at once,
// for every family on the one socket receive, long before the time-out.
TEST_F(ResetConnection, EndsTheReadAtOnceForMcAndFins) {
    struct Case {
        const char* family;
        std::int32_t vendor;
        std::int32_t protocol;
        std::vector<Bytes> beforeReset;
        std::int32_t type;
        BlockReadFn read;
    };
    const Case cases[] = {
        {"MC 3E", VENDOR_MITSUBISHI, PROTOCOL_MC_3E, {}, 9, mcReadDeviceBlock},
        {"FINS/TCP",
         VENDOR_OMRON,
         PROTOCOL_FINS_ETHERNET,
         {finsNodeAnswer(5)},
         106,
         finsReadDeviceBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        ResettingPeer peer(c.beforeReset);
        setPLCVender(0, c.vendor);
        setProtocol(0, c.protocol);
        setIsUDP(0, 0);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, peer.port());
        setTimeout(0, 4000);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
        std::uint16_t values[5] = {};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.read(0, c.type, 100, 5, values, nullptr), RESULT_NO_RESPONSE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        PLC_Close(0);
    }
}

}  // namespace
