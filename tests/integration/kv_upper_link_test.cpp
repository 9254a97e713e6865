// The KV upper-link driver through the exports against the KV controller simulator, over
// loopback UDP and TCP (protocol 4) and over a pseudo-terminal as a COM port (protocol 11).
// Under Wine the pseudo-terminal is reached through COM20 of the prefix, which points at a
// link in PLCWIRE_WINE_COM_DIR that the simulator makes.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;
using Lines = std::vector<std::string>;

constexpr std::int32_t kR = 0, kB = 1, kMR = 2, kDM = 6, kT = 13, kTC = 14, kTS = 15,
                       kCTHFirst = 20, kCTHSecond = 21, kAT = 25;
constexpr int kCh = 0;
constexpr int kComPort = 20;

enum class Carrier { Udp, Tcp, Pty };

std::string carrierName(const ::testing::TestParamInfo<Carrier>& info) {
    return info.param == Carrier::Udp ? "Udp" : info.param == Carrier::Tcp ? "Tcp" : "Pty";
}

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string joined(const Words& values) {
    std::string out;
    for (std::uint16_t v : values) out += " " + std::to_string(v);
    return out;
}

// Channel 0 opened towards a fresh simulated KV controller on the test's carrier.
class KvSimTest : public ::testing::TestWithParam<Carrier> {
protected:
    void SetUp() override { start(GetParam()); }
    void TearDown() override {
        PLC_Close(kCh);
        if (id_ >= 0) sim_.close(id_);
    }

    // Creates the instance and sets the channel up for it; opens unless told not to.
    void start(Carrier carrier, int timeoutMs = 1000, bool open = true) {
        ASSERT_TRUE(sim_.ok()) << "no simulator control: " << sim_.lastError();
        carrier_ = carrier;
        setPLCVender(kCh, VENDOR_KEYENCE);
        setTimeout(kCh, timeoutMs);
        if (carrier == Carrier::Pty) {
            // Natively the library opens PLCWIRE_COM<n>; under Wine COM<n> of the prefix
            // points at <dir>/com<n>, which the simulator links to its pseudo-terminal.
            const char* wineDir = std::getenv("PLCWIRE_WINE_COM_DIR");
            const std::string link =
                wineDir != nullptr ? std::string(wineDir) + "/com" + std::to_string(kComPort) : "";
            const auto w =
                wordsOf(sim_.command(link.empty() ? "new kv pty" : "new kv pty link " + link));
            ASSERT_TRUE(w.size() == 3 && w[0] == "ok") << sim_.lastError();
            id_ = std::atoi(w[1].c_str());
            if (wineDir == nullptr) {
                static std::string variable;
                variable = "PLCWIRE_COM" + std::to_string(kComPort) + "=" + w[2];
                ::putenv(variable.data());
            }
            setProtocol(kCh, PROTOCOL_KV_UPPER_LINK_SERIAL);
            setCOMPort(kCh, kComPort);
        } else {
            const SimClient::Instance inst = sim_.newInstance("kv", "", carrier == Carrier::Tcp);
            ASSERT_TRUE(inst.valid()) << sim_.lastError();
            id_ = inst.id;
            setProtocol(kCh, PROTOCOL_KV_UPPER_LINK_ETHERNET);
            setIsUDP(kCh, carrier == Carrier::Tcp ? 0 : 1);
            setIPAddress(kCh, "127.0.0.1");
            setPortNumber(kCh, inst.port);
        }
        if (open) {
            ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
        }
    }
    bool serial() const { return carrier_ == Carrier::Pty; }

    // "mem <id> ..." with the reply's words after "ok".
    std::vector<std::string> mem(const std::string& words) {
        std::vector<std::string> reply;
        EXPECT_TRUE(sim_.mem(id_, words, &reply)) << words << ": " << sim_.lastError();
        return reply;
    }
    void memWrite(const std::string& device, const Words& values) {
        mem("write " + device + joined(values));
    }
    std::string memRead(const std::string& placeAndCount) {
        std::string out;
        for (const std::string& w : mem("read " + placeAndCount)) out += " " + w;
        return out;
    }
    // The request lines the instance received, CR included.
    Lines frames() {
        Lines out;
        for (const auto& f : sim_.frames(id_)) out.emplace_back(f.begin(), f.end());
        return out;
    }
    // Waits until no answer of the instance is still under way (a late answer has gone
    // out), so that the library finds it waiting as stale input. The simulator counts an
    // answer as gone once its last piece starts out, and a pseudo-terminal hands written
    // bytes on later still, the more so on a loaded machine: a generous pause after it lets
    // them reach the port's input queue, as bytes still on the way cannot be told from the
    // next request's answer.
    void awaitAnswersSent() {
        for (int i = 0; i < 300; ++i) {
            if (sim_.command("answers " + std::to_string(id_)).find('?') == std::string::npos) {
                break;
            }
            platSleepMs(10);
        }
        platSleepMs(250);
    }

    SimClient sim_;
    int id_ = -1;
    Carrier carrier_ = Carrier::Udp;
};

class KvRoundTrip : public KvSimTest {};

TEST_P(KvRoundTrip, BlockWriteAndRead) {
    const Words words = {0x1234, 0xABCD, 0x0001};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kDM, 100, 3, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(memRead("DM 100 3"), joined(words));
    Words back(3);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 100, 3, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, words);
    EXPECT_EQ(done, 3);

    // Relays: one value is one channel. R1000 is channel 10, B1F0 channel 0x1F.
    memWrite("R 1000", {0x00FF, 0x8001});
    memWrite("B 1F0", {0xA5A5});
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kR, 1000, 2, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0x00FF);
    EXPECT_EQ(back[1], 0x8001);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kB, 0x1F0, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0xA5A5);
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kMR, 1500, 2, words.data(), &done), RESULT_OK);
    EXPECT_EQ(memRead("MR 1500 2"), joined({0x1234, 0xABCD}));

    // Timers and counters: contact, current and set value.
    mem("record T 5 1 10 100");
    mem("record CTH 1 0 1234 5678");
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kT, 4, 2, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 1);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kTC, 5, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 10);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kTS, 5, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 100);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kCTHFirst, 1, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 1234);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kCTHSecond, 1, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 5678);
}

TEST_P(KvRoundTrip, ThousandValuesEachWay) {
    Words pattern(1000);
    for (int k = 0; k < 1000; ++k) pattern[k] = static_cast<std::uint16_t>(k * 7 + 1);
    std::int32_t done = -1;
    sim_.clear(id_);
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kDM, 2000, 1000, pattern.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 1000);
    Words back(1000);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 2000, 1000, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, pattern);
    EXPECT_EQ(memRead("DM 2999 1"), joined({pattern[999]}));
    // One request each way over Ethernet; 256 values a request over the serial line.
    EXPECT_EQ(frames().size(), serial() ? 8u : 2u);
}

TEST_P(KvRoundTrip, BitOperations) {
    ASSERT_EQ(PLC_SetBitDevice(kCh, kMR, 105, 0), RESULT_OK);
    EXPECT_EQ(mem("readbits MR 104 3"), (std::vector<std::string>{"0", "1", "0"}));
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kMR, 105, 0), RESULT_OK);
    EXPECT_EQ(mem("readbits MR 105 1"), std::vector<std::string>{"0"});

    // R1003 is bit 3 of channel 10; inverting it reads that channel.
    memWrite("R 1000", {0x8008});
    sim_.clear(id_);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kR, 1003, 0), RESULT_OK);
    EXPECT_EQ(memRead("R 1000 1"), joined({0x8000}));
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kR, 1003, 0), RESULT_OK);
    EXPECT_EQ(memRead("R 1000 1"), joined({0x8008}));
    EXPECT_EQ(frames(),
              (Lines{"RDS R1000.H 1\r", "WR R1003 0\r", "RDS R1000.H 1\r", "WR R1003 1\r"}));
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kB, 0x1FF, 0), RESULT_OK);
    EXPECT_EQ(memRead("B 1F0 1"), joined({0x8000}));

    // Bits of words: read, change, write back; bit 17 is bit 1.
    memWrite("DM 10", {0x8001});
    ASSERT_EQ(PLC_SetBitDevice(kCh, kDM, 10, 17), RESULT_OK);
    EXPECT_EQ(memRead("DM 10 1"), joined({0x8003}));
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kDM, 10, 0), RESULT_OK);
    EXPECT_EQ(memRead("DM 10 1"), joined({0x8002}));
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kDM, 10, 15), RESULT_OK);
    EXPECT_EQ(memRead("DM 10 1"), joined({0x0002}));

    // Refused before anything is sent.
    sim_.clear(id_);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kT, 0, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReverseBitDevice(kCh, kT, 0, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kR, 1016, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_WriteDeviceBlock(kCh, kAT, 0, 1, Words{1}.data(), nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(frames(), Lines{});
}

TEST_P(KvRoundTrip, RandomWriteAndRead) {
    const PlcDeviceEntry list[5] = {
        {kDM, 100, 0}, {kDM, 101, 0}, {kDM, 103, 0}, {kR, 0, 0}, {kR, 100, 0}};
    const Words values = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    std::int32_t done = -1;
    sim_.clear(id_);
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, list, 5, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(frames().size(), 5u);
    EXPECT_EQ(memRead("DM 100 4"), joined({0x1111, 0x2222, 0, 0x3333}));
    EXPECT_EQ(memRead("R 0 2"), joined({0x4444, 0x5555}));

    sim_.clear(id_);
    Words back(5);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, list, 5, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, values);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(frames(), (Lines{"RDS DM100.H 2\r", "RDS DM103.H 1\r", "RDS R0.H 2\r"}));
}

TEST_P(KvRoundTrip, LinkStartAndEndOnlyOnTheSerialLine) {
    PLC_Close(kCh);
    ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    Words v(1);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 1, v.data(), nullptr), RESULT_OK);
    PLC_Close(kCh);
    const Lines sent = frames();
    if (serial()) {
        EXPECT_EQ(sent, (Lines{"CR\r", "CQ\r", "CR\r", "RDS DM0.H 1\r", "CQ\r"}));
        const auto answers = sim_.answers(id_);
        ASSERT_EQ(answers.size(), 5u);
        EXPECT_EQ(std::string(answers[0].begin(), answers[0].end()), "CC\r\n");
        EXPECT_EQ(std::string(answers[4].begin(), answers[4].end()), "CF\r\n");
    } else {
        EXPECT_EQ(sent, Lines{"RDS DM0.H 1\r"});
    }
}

INSTANTIATE_TEST_SUITE_P(Carriers, KvRoundTrip,
                         ::testing::Values(Carrier::Udp, Carrier::Tcp, Carrier::Pty), carrierName);

// Every fault of the simulator, each followed by an operation that must return correct data.
class KvFaults : public KvSimTest {
protected:
    void SetUp() override { start(GetParam(), 500); }
};

TEST_P(KvFaults, EachFaultGivesItsCodeWithinTimeout) {
    memWrite("DM 0", {0x0101, 0x0202});
    struct Case {
        const char* command;  // "set ..." (the engine's answer faults) or "fault ..."
        std::uint32_t result;
        const char* record;  // what the simulator records when it fires
    };
    const Case cases[] = {
        {"set error E1 once", 0xE1, "error_E1"},
        {"set error 00 once", RESULT_BAD_RESPONSE, "error_00"},
        {"fault silent once", RESULT_NO_RESPONSE, "silent"},
        {"fault late 900 once", RESULT_NO_RESPONSE, "late_900"},
        {"set short once", RESULT_SHORT_RESPONSE, "short_1"},
        {"fault split 4 150 once", RESULT_OK, "split_4_150"},
        {"fault dribble 5 once", RESULT_OK, "dribble_5"},
        {"set nolf once", RESULT_NO_RESPONSE, "nolf"},
        {"set flood once", RESULT_NO_RESPONSE, "flood_5000"},
        {"set flood 20000 once", RESULT_NO_RESPONSE, "flood_20000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A flood beyond the answer area ends the wait at once. On a serial line the rest
        // of it trickles in behind, as the pseudo-terminal makes room, for longer than any
        // discard of stale input can tell: a read meanwhile finds stray digits ahead of its
        // answer.
        const bool trickles = serial() && std::string(c.command) == "set flood 20000 once";
        const std::vector<std::string> w = wordsOf(c.command);
        std::string rest;
        for (std::size_t i = 1; i < w.size(); ++i) rest += (i > 1 ? " " : "") + w[i];
        ASSERT_TRUE(w[0] == "set" ? sim_.set(id_, rest) : sim_.fault(id_, rest))
            << sim_.lastError();
        Words v(2, 0xEEEE);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 2, v.data(), nullptr), c.result);
        EXPECT_LT(msSince(started), 500 + 1500);
        if (c.result == RESULT_OK) {
            EXPECT_EQ(v, (Words{0x0101, 0x0202}));
        }
        const std::string fired = sim_.command("set " + std::to_string(id_) + " fired") + " " +
                                  sim_.command("faults " + std::to_string(id_));
        EXPECT_NE(fired.find(c.record), std::string::npos) << fired;

        // The next operation returns correct data: a late answer or the rest of a flood
        // waits as stale input and is discarded first.
        awaitAnswersSent();
        sim_.command("set " + std::to_string(id_) + " fired clear");
        sim_.clear(id_);
        // While the rest of a flood trickles in, a read gives a clear code and never values
        // taken from the flood; once the line is quiet, correct data.
        Words next(2);
        std::uint32_t r = RESULT_OK;
        for (int attempt = 0; attempt < (trickles ? 10 : 1); ++attempt) {
            next.assign(2, 0xEEEE);
            r = PLC_ReadDeviceBlock(kCh, kDM, 0, 2, next.data(), nullptr);
            if (r == RESULT_OK) break;
            EXPECT_TRUE(r == RESULT_BAD_RESPONSE || r == RESULT_NO_RESPONSE) << r;
            EXPECT_EQ(next, (Words{0xEEEE, 0xEEEE}));
        }
        ASSERT_EQ(r, RESULT_OK);
        EXPECT_EQ(next, (Words{0x0101, 0x0202}));
    }
}

INSTANTIATE_TEST_SUITE_P(Carriers, KvFaults,
                         ::testing::Values(Carrier::Udp, Carrier::Tcp, Carrier::Pty), carrierName);

// Opening the serial link with nobody answering.
class KvSerialOpen : public KvSimTest {
protected:
    void SetUp() override {}
};

TEST_P(KvSerialOpen, SilentControllerGivesNoResponseAndTheChannelStaysClosed) {
    start(GetParam(), 400, false);
    ASSERT_TRUE(sim_.fault(id_, "silent"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(PLC_Open(kCh), RESULT_NO_RESPONSE);
    const long long ms = msSince(started);
    EXPECT_GE(ms, 390);
    EXPECT_LT(ms, 400 + 200 + 1500);
    EXPECT_EQ(PLC_IsOpen(kCh), 0);
    EXPECT_EQ(frames(), (Lines{"CR\r", "CQ\r"}));
    EXPECT_EQ(getIsAvailableCOM(kComPort), 1) << "the port is free again";
}

INSTANTIATE_TEST_SUITE_P(Serial, KvSerialOpen, ::testing::Values(Carrier::Pty), carrierName);

}  // namespace
