// The Host Link driver on a pseudo-terminal whose far end plays a controller from a
// script: answers no simulator sends (a forged huge data part, more than a receive buffer,
// a flood without "*" CR).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core_fixture.h"
#include "test_peers.h"

namespace {

constexpr int kCom = 7;

std::string withFcs(const std::string& body) {
    unsigned x = 0;
    for (char c : body) x ^= static_cast<unsigned char>(c);
    char fcs[3];
    std::snprintf(fcs, sizeof fcs, "%02X", x);
    return body + fcs + "*\r";
}

// Reads one request (up to CR) from the master side, then writes `answer`.
class ScriptedController {
public:
    ScriptedController(int master, std::string answer)
        : master_(master), answer_(std::move(answer)), thread_([this] { run(); }) {}
    ~ScriptedController() { thread_.join(); }
    const std::string& request() const { return request_; }

private:
    void run() {
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0) return;
            char c;
            if (::read(master_, &c, 1) != 1) return;
            request_ += c;
            if (c == '\r') break;
        }
        std::size_t sent = 0;
        while (sent < answer_.size()) {
            const ssize_t n = ::write(master_, answer_.data() + sent, answer_.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    int master_;
    std::string answer_;
    std::string request_;
    std::thread thread_;
};

class HostLinkLine : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        setPLCVender(0, VENDOR_OMRON);
        setProtocol(0, PROTOCOL_FINS_HOST_LINK);
        setCOMPort(0, kCom);
        setTimeout(0, 2000);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
    }
    PtyPort port_{kCom};
};

const std::string kReadHeader =
    "@00FA0040000000"
    "0101"
    "0000";

TEST_F(HostLinkLine, ForgedHugeDataPartGivesOnlyTheWordsAsked) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += "1234";  // 4000 characters: 1000 words
    const std::string answer = withFcs(kReadHeader + data);
    ASSERT_LT(answer.size(), static_cast<std::size_t>(kBufferSize));
    std::uint16_t values[3] = {0, 0, 0xEEEE};
    std::int32_t done = -1;
    {
        ScriptedController controller(port_.master(), answer);
        EXPECT_EQ(PLC_ReadDeviceBlock(0, 106, 0, 2, values, &done), RESULT_OK);
    }
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(values[1], 0x1234);
    EXPECT_EQ(values[2], 0xEEEE);
    EXPECT_EQ(done, 2);
}

TEST_F(HostLinkLine, AnswersThatNeverEndWithinTheBufferGiveNoResponse) {
    struct Case {
        const char* what;
        std::string answer;
        bool beforeTimeout;  // the full buffer ends the wait at once
    };
    std::string longer = kReadHeader;
    while (longer.size() < 5000) longer += "0000";
    const Case cases[] = {
        {"a well-formed frame longer than the receive buffer", withFcs(longer), true},
        {"a flood without terminator", std::string(6000, 'A'), true},
        {"characters that stop without terminator", kReadHeader + "0001", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::uint16_t value = 0;
        const auto started = std::chrono::steady_clock::now();
        {
            ScriptedController controller(port_.master(), k.answer);
            EXPECT_EQ(PLC_ReadDeviceBlock(0, 106, 0, 1, &value, nullptr), RESULT_NO_RESPONSE);
        }
        const auto took = std::chrono::steady_clock::now() - started;
        if (k.beforeTimeout) {
            EXPECT_LT(took, std::chrono::milliseconds(1500));
        } else {
            EXPECT_GE(took, std::chrono::milliseconds(1900));
        }
        // What is left of it waits in the port: the next request discards it first.
    }
}

}  // namespace
