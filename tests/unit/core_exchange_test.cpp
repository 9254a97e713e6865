// The one exchange over both transports: a loopback UDP peer for a socket row and a
// pseudo-terminal for a serial row, with a toy answer layout (a 16-bit end code, then data).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/exchange.h"
#include "core/transport.h"
#include "core_fixture.h"
#include "test_peers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNotification = 0xEE;  // the toy controller's "closing" answer

// The toy answer: end code high and low byte, then data; 0xEE first is a notification that
// the controller ends the session.
ResultCode toyCheck(int ch, int count, Answer* out) {
    const std::uint8_t* a = g_state[ch].receiveBuffer;
    if (count < 2) return RESULT_BAD_RESPONSE;
    if (a[0] == kNotification) return RESULT_CONNECTION_CLOSED;
    out->endCode = static_cast<std::uint16_t>((a[0] << 8) | a[1]);
    if (count > 2) {
        out->dataOffset = 2;
        out->dataLength = count - 2;
    }
    return RESULT_OK;
}

const DriverOps kNoOps = {};
const DriverRow kRows[] = {
    {VENDOR_YOKOGAWA, PROTOCOL_FA3_ETHERNET, Transport::Socket, &kNoOps, nullptr},
    {VENDOR_OMRON, PROTOCOL_FINS_HOST_LINK, Transport::Serial, &kNoOps, nullptr}};

class Exchange : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        setDriverTableForTest(kRows, 2);
    }
    // Puts a request of three bytes in sendBuffer.
    static void request() {
        const std::uint8_t r[] = {0x10, 0x20, 0x30};
        std::memcpy(g_state[0].sendBuffer, r, sizeof r);
    }
};

class SocketExchange : public Exchange {
protected:
    void SetUp() override {
        Exchange::SetUp();
        setPLCVender(0, VENDOR_YOKOGAWA);
        setProtocol(0, PROTOCOL_FA3_ETHERNET);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, peer_.port());
        setTimeout(0, 300);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
    }
    // Runs one exchange while the peer answers its request with `answer` (nothing when
    // empty); the request the peer saw goes to `seen`.
    ResultCode run(const ExchangeSpec& spec, const Bytes& answer, Answer* out,
                   Bytes* seen = nullptr) {
        std::thread peer([&] {
            const Bytes got = peer_.receive(2000);
            if (seen != nullptr) *seen = got;
            if (!answer.empty()) peer_.reply(answer);
        });
        request();
        const ResultCode r = exchange(0, spec, out);
        peer.join();
        return r;
    }
    UdpPeer peer_;
};

ExchangeSpec toySpec(int full, int dataWanted) {
    return ExchangeSpec{.requestLength = 3,
                        .end = fullOrRangeRule(full, 2, 2),
                        .check = toyCheck,
                        .dataWanted = dataWanted,
                        .budgetMs = g_config[0].Timeout};
}

TEST_F(SocketExchange, AnswersEndCodesAndMissingData) {
    struct Case {
        const char* what;
        Bytes answer;
        int full;
        int dataWanted;
        ReceiveFailureMap map;
        ResultCode expect;
    };
    const Case cases[] = {
        {"data arrive", {0x00, 0x00, 0xAA, 0xBB}, 4, 2, shortOrNoResponse, RESULT_OK},
        {"the controller's end code", {0x00, 0x05}, 4, 2, shortOrNoResponse, 0x0005u},
        {"fewer data than asked for",
         {0x00, 0x00, 0xAA, 0xBB},
         4,
         3,
         shortOrNoResponse,
         RESULT_SHORT_RESPONSE},
        {"nothing", {}, 4, 2, shortOrNoResponse, RESULT_NO_RESPONSE},
        {"a cut answer", {0x00, 0x00, 0xAA}, 5, 2, shortOrNoResponse, RESULT_SHORT_RESPONSE},
        {"a cut answer, the receive's code",
         {0x00, 0x00, 0xAA},
         5,
         2,
         receiveCodeAsIs,
         RESULT_NO_RESPONSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExchangeSpec spec = toySpec(c.full, c.dataWanted);
        spec.mapFailure = c.map;
        Answer answer{};
        Bytes seen;
        const ResultCode r = run(spec, c.answer, &answer, &seen);
        EXPECT_EQ(r, c.expect);
        EXPECT_EQ(seen, (Bytes{0x10, 0x20, 0x30}));
        if (r == RESULT_OK) {
            EXPECT_EQ(answer.dataOffset, 2);
            EXPECT_EQ(g_state[0].receiveBuffer[answer.dataOffset], 0xAA);
        }
        EXPECT_EQ(PLC_IsOpen(0), 1);
    }
}

TEST_F(SocketExchange, ACheckReportingTheConnectionClosedClosesTheChannel) {
    Answer answer{};
    EXPECT_EQ(run(toySpec(2, 0), {kNotification, 0x00}, &answer), RESULT_CONNECTION_CLOSED);
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(g_state[0].socket, kInvalidSocket);
}

TEST_F(SocketExchange, AMalformedAnswerIsTheChecksCode) {
    Answer answer{};
    EXPECT_EQ(run(toySpec(1, 0), {0x00}, &answer), RESULT_BAD_RESPONSE);
}

// ---- the serial row ----

class SerialExchange : public Exchange {
protected:
    void SetUp() override {
        Exchange::SetUp();
        setPLCVender(0, VENDOR_OMRON);
        setProtocol(0, PROTOCOL_FINS_HOST_LINK);
        setCOMPort(0, 9);
        setTimeout(0, 300);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
    }
    // Reads `n` request bytes from the far end of the line.
    Bytes readRequest(std::size_t n) {
        Bytes got;
        while (got.size() < n) {
            pollfd p{port_.master(), POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            std::uint8_t b[64];
            const ssize_t k = ::read(port_.master(), b, sizeof b);
            if (k <= 0) break;
            got.insert(got.end(), b, b + k);
        }
        return got;
    }
    PtyPort port_{9};
};

TEST_F(SerialExchange, RequestOutAnswerInPiecesUntilItsLineEnd) {
    Bytes seen;
    std::thread controller([&] {
        seen = readRequest(3);
        ASSERT_EQ(::write(port_.master(), "\x00\x00", 2), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(::write(port_.master(), "\xAB\r\n", 3), 3);
    });
    request();
    const ExchangeSpec spec{.requestLength = 3,
                            .end = endsWithRule('\r', '\n', 3),
                            .check = toyCheck,
                            .mapFailure = receiveCodeAsIs,
                            .dataWanted = 1,
                            .budgetMs = 2000};
    Answer answer{};
    EXPECT_EQ(exchange(0, spec, &answer), RESULT_OK);
    controller.join();
    EXPECT_EQ(seen, (Bytes{0x10, 0x20, 0x30}));
    EXPECT_EQ(answer.dataOffset, 2);
    EXPECT_EQ(g_state[0].receiveBuffer[2], 0xAB);
}

TEST_F(SerialExchange, NoLineEndWithinTheBudget) {
    for (const ReceiveFailureMap map : {receiveCodeAsIs, shortOrNoResponse}) {
        std::thread controller([&] {
            readRequest(3);
            ASSERT_EQ(::write(port_.master(), "\x00\x00", 2), 2);
        });
        request();
        const ExchangeSpec spec{.requestLength = 3,
                                .end = endsWithRule('\r', '\n', 3),
                                .check = toyCheck,
                                .mapFailure = map,
                                .budgetMs = 200};
        Answer answer{};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange(0, spec, &answer),
                  map == receiveCodeAsIs ? RESULT_NO_RESPONSE : RESULT_SHORT_RESPONSE);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(180));
        controller.join();
    }
}

}  // namespace
