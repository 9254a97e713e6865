// Input that waits on a channel before a request, whatever its amount, is never taken for
// the request's answer: unasked answers carrying other values wait in front of a read of
// D2000 (none, one, 64, 65 and thousands of datagrams; megabytes on a stream), a flood
// that never stops fails the request before it goes out, and datagrams from anyone but
// the controller are not its answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "hard_rows.h"
#include "relay.h"

namespace {

constexpr int kCh = 3;
constexpr std::int32_t kAddress = 2000;
constexpr std::uint16_t kStaleValue = 0xBEEF;
constexpr std::uint16_t kTrueValue = 0x1234;

class StaleInput : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        const Row& r = GetParam();
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        std::string ptyPath;
        inst_ = newRowInstance(sim_, r, &ptyPath);
        ASSERT_TRUE(inst_.valid()) << sim_.lastError();
        relay_ = r.serial ? std::make_unique<Relay>(ptyPath, kSerialComPort)
                          : std::make_unique<Relay>(r.tcp, inst_.port);
        configureChannel(kCh, r, relay_->port(), 1000);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
        // The answer to a read of D2000 while it held 0xBEEF: the unasked input of the tests.
        ASSERT_TRUE(writeWords(sim_, inst_.id, r, kAddress, {kStaleValue})) << sim_.lastError();
        ASSERT_EQ(read(), RESULT_OK);
        ASSERT_EQ(value_, kStaleValue);
        stale_ = relay_->lastAnswer();
        ASSERT_FALSE(stale_.empty());
        ASSERT_TRUE(writeWords(sim_, inst_.id, r, kAddress, {kTrueValue}));
        sim_.clear(inst_.id);
    }
    void TearDown() override {
        PLC_Close(kCh);
        relay_.reset();
        if (inst_.valid()) sim_.close(inst_.id);
    }
    std::uint32_t read() {
        value_ = 0;
        return PLC_ReadDeviceBlock(kCh, GetParam().wordDevice, kAddress, 1, &value_, nullptr);
    }
    std::size_t requestsSeen() { return sim_.frames(inst_.id).size(); }

    SimClient sim_;
    SimClient::Instance inst_;
    std::unique_ptr<Relay> relay_;
    Bytes stale_;
    std::uint16_t value_ = 0;
};

TEST_P(StaleInput, WaitingAnswersOfAnyAmountAreReadAway) {
    std::vector<int> amounts = {0, 1, 64, 65, 3000};
    if (GetParam().tcp) {
        // Megabytes on the stream: more than the socket buffers hold, so the rest is still
        // being pushed while the discard runs.
        amounts.push_back(static_cast<int>((4u << 20) / stale_.size()));
    }
    std::size_t requests = 0;
    for (int n : amounts) {
        relay_->inject(stale_, n);
        // Over TCP, let the relay hand over what the socket buffers take before the read.
        const auto started = std::chrono::steady_clock::now();
        while (!relay_->injectedAll() && msSince(started) < 2000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A pseudo-terminal passes what its master was given on to the line a moment
        // later, from a kernel worker that a busy machine can hold back for tens of
        // milliseconds: the input must be waiting on the line before the read starts.
        if (GetParam().serial) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(read(), RESULT_OK) << n << " unasked answers";
        EXPECT_EQ(value_, kTrueValue) << n << " unasked answers";
        EXPECT_EQ(requestsSeen(), ++requests) << n << " unasked answers";
    }
}

TEST_P(StaleInput, EndlessFloodFailsTheRequestBeforeItIsSent) {
    setTimeout(kCh, 300);
    relay_->flood(stale_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read(), RESULT_BAD_RESPONSE);
    const long long ms = msSince(started);
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 300 + 1000);
    EXPECT_EQ(requestsSeen(), 0u) << "nothing may be sent into a flood";
    relay_->stopFlood();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read(), RESULT_OK);
    EXPECT_EQ(value_, kTrueValue);
}

class StaleInputUdp : public StaleInput {};

// Datagrams from another address than the controller's, before and during the request,
// are not its answer: the late answer of the controller is.
TEST_P(StaleInputUdp, DatagramsFromAnotherSenderAreNotTheAnswer) {
    // A known local port for the channel, so that the other sender can aim at it.
    const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t len = sizeof at;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &len);
    ::close(probe);
    PLC_Close(kCh);
    setBindPort(kCh, ntohs(at.sin_port));
    ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    ASSERT_EQ(read(), RESULT_OK);  // the relay learns the channel's new address
    sim_.clear(inst_.id);

    auto sendOthers = [&](int n) {
        for (int k = 0; k < n; ++k) {
            (void)::sendto(other, stale_.data(), stale_.size(), 0,
                           reinterpret_cast<const sockaddr*>(&at), sizeof at);
        }
    };
    sendOthers(100);
    ASSERT_TRUE(sim_.fault(inst_.id, "late 300 once"));
    std::atomic<bool> reading{true};
    std::thread during([&] {
        for (int k = 0; k < 50 && reading; ++k) {
            sendOthers(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(read(), RESULT_OK);
    reading = false;
    during.join();
    EXPECT_EQ(value_, kTrueValue);
    EXPECT_EQ(requestsSeen(), 1u);
    ::close(other);
}

const std::vector<Row>& udpRows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (const Row& r : allRows()) {
            if (!r.tcp && !r.serial) out.push_back(r);
        }
        return out;
    }();
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, StaleInput, ::testing::ValuesIn(allRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Rows, StaleInputUdp, ::testing::ValuesIn(udpRows()), rowName);

}  // namespace
