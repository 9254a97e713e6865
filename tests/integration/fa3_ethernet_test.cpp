// The FA-M3 driver through the exports against the FA-M3 controller simulator, over
// loopback UDP and TCP in ASCII and binary commands.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;
using Texts = std::vector<std::string>;

constexpr std::int32_t kX = 0, kY = 1, kM = 4, kL = 7, kD = 8, kB = 9, kR = 11, kW = 14;
constexpr int kCh = 3;

struct Fa3Case {
    bool ascii;
    bool tcp;
};

std::string caseName(const ::testing::TestParamInfo<Fa3Case>& info) {
    return std::string(info.param.ascii ? "Ascii" : "Binary") + (info.param.tcp ? "Tcp" : "Udp");
}

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Channel 3 opened towards a fresh simulated controller of the case's coding and carrier.
class Fa3Sim : public ::testing::TestWithParam<Fa3Case> {
protected:
    void SetUp() override { start(1000); }
    void start(int timeoutMs) {
        ASSERT_TRUE(sim_.ok()) << "no simulator control: " << sim_.lastError();
        inst_ = sim_.newInstance("fa3", ascii() ? "ascii" : "binary", GetParam().tcp);
        ASSERT_TRUE(inst_.valid()) << sim_.lastError();
        setPLCVender(kCh, VENDOR_YOKOGAWA);
        setProtocol(kCh, PROTOCOL_FA3_ETHERNET);
        setIsAscii(kCh, ascii() ? 1 : 0);
        setIsUDP(kCh, GetParam().tcp ? 0 : 1);
        setIPAddress(kCh, "127.0.0.1");
        setPortNumber(kCh, inst_.port);
        setTimeout(kCh, timeoutMs);
        setCPUNumber(kCh, 1);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    }
    void TearDown() override {
        PLC_Close(kCh);
        if (inst_.valid()) sim_.close(inst_.id);
    }
    bool ascii() const { return GetParam().ascii; }
    std::size_t frameCount() { return sim_.frames(inst_.id).size(); }
    Texts bits(const std::string& device, int address, int count) {
        Texts out;
        EXPECT_TRUE(sim_.mem(
            inst_.id,
            "readbits " + device + " " + std::to_string(address) + " " + std::to_string(count),
            &out));
        return out;
    }

    SimClient sim_;
    SimClient::Instance inst_;
};

using Fa3RoundTrip = Fa3Sim;

TEST_P(Fa3RoundTrip, BlockWriteAndRead) {
    const Words words = {0x1234, 0xABCD, 0x0001};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kD, 100, 3, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 3), words);

    ASSERT_TRUE(sim_.memWrite(inst_.id, "R", 7, {0xFFFF, 0x8000}));
    Words back(3);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 3, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, words);
    EXPECT_EQ(done, 3);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kR, 7, 2, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0xFFFF);
    EXPECT_EQ(back[1], 0x8000);
}

TEST_P(Fa3RoundTrip, HundredWordsOfWordAndBitDevicesAcrossTwoRequests) {
    Words pattern(100);
    for (int k = 0; k < 100; ++k) pattern[k] = static_cast<std::uint16_t>(k * 0x0101 + 0x8001);
    // Word device: 64 words at W10, then 36 at W74.
    ASSERT_TRUE(sim_.memWrite(inst_.id, "W", 10, pattern));
    sim_.clear(inst_.id);
    Words back(100);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kW, 10, 100, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(back, pattern);
    EXPECT_EQ(frameCount(), 2u);
    // Bit device: value k is L1+16k to L1+16k+15, so the second request starts at L1025.
    std::int32_t written = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kL, 1, 100, pattern.data(), &written), RESULT_OK);
    EXPECT_EQ(written, 100);
    EXPECT_EQ(sim_.memRead(inst_.id, "L", 1, 100), pattern);
    EXPECT_EQ(bits("L", 1 + 16 * 64, 2), (Texts{"1", "0"}));  // bit 0 and 1 of value 64
    std::fill(back.begin(), back.end(), 0);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kL, 1, 100, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, pattern);
}

TEST_P(Fa3RoundTrip, BitOperationsOnBitAndWordDevices) {
    ASSERT_EQ(PLC_SetBitDevice(kCh, kY, 201, 0), RESULT_OK);
    EXPECT_EQ(bits("Y", 200, 3), (Texts{"0", "1", "0"}));
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kY, 201, 0), RESULT_OK);
    EXPECT_EQ(bits("Y", 201, 1), (Texts{"0"}));

    // M35 is bit 3 of the word at M32; the reverse reads that word first.
    ASSERT_TRUE(sim_.mem(inst_.id, "writebits M 32 0 0 0 1 1"));
    sim_.clear(inst_.id);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kM, 35, 0), RESULT_OK);
    EXPECT_EQ(bits("M", 35, 2), (Texts{"0", "1"}));
    EXPECT_EQ(frameCount(), 2u);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kM, 35, 0), RESULT_OK);
    EXPECT_EQ(bits("M", 35, 1), (Texts{"1"}));
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kM, 5, 0), RESULT_OK);
    EXPECT_EQ(bits("M", 4, 3), (Texts{"0", "1", "0"}));

    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 100, {0x8001}));
    ASSERT_EQ(PLC_SetBitDevice(kCh, kD, 100, 3), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 1), Words{0x8009});
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kD, 100, 15), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 1), Words{0x0009});
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kD, 100, 16), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 1), Words{0x0008});
}

TEST_P(Fa3RoundTrip, RandomWriteAndReadAcrossTwoRequests) {
    // 40 records of D, B and X (the random write writes inputs too): 32, then 8.
    std::vector<PlcDeviceEntry> list;
    Words values;
    for (int i = 0; i < 40; ++i) {
        const std::int32_t type = i % 3 == 0 ? kD : (i % 3 == 1 ? kB : kX);
        list.push_back({type, 1 + 16 * i, 0});
        values.push_back(static_cast<std::uint16_t>(0x1111 * (i % 15) + i));
    }
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, list.data(), 40, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 40);
    EXPECT_EQ(sim_.memRead(inst_.id, "X", 1 + 16 * 2, 1), Words{values[2]});
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 1 + 16 * 39, 1), Words{values[39]});
    sim_.clear(inst_.id);
    Words back(40);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, list.data(), 40, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, values);
    EXPECT_EQ(done, 40);
    EXPECT_EQ(frameCount(), 2u);
}

TEST_P(Fa3RoundTrip, RefusalsSendNothing) {
    sim_.clear(inst_.id);
    Words v(4);
    std::int32_t done = -1;
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1, v.data(), &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_WriteDeviceBlock(kCh, kX, 1, 1, v.data(), &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kX, 1, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ResetBitDevice(kCh, kY, 0, 0), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, 21, 1, 1, v.data(), &done), RESULT_BAD_DEVICE);
    const PlcDeviceEntry bad[1] = {{-1, 1, 0}};
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, bad, 1, v.data(), &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_WriteDeviceRandom(kCh, bad, 1, nullptr, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadBuffer(kCh, 0, 0, 0, 1, v.data(), &done), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(kCh, 0, 0, 0, 1, v.data(), &done), RESULT_NOT_SUPPORTED);
    char name[17];
    std::uint16_t code = 0;
    EXPECT_EQ(PLC_GetCpuType(kCh, name, &code), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(frameCount(), 0u);
}

TEST_P(Fa3RoundTrip, ControllerRefusalComesBackAsItsCode) {
    // The simulator has no device past the end of its memory and no word at address 0 of a
    // random record: it answers error 4 (address).
    const PlcDeviceEntry zero[1] = {{kD, 0, 0}};
    Words v(1);
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, zero, 1, v.data(), nullptr), 0x0004u);
}

const Fa3Case kAllCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};

INSTANTIATE_TEST_SUITE_P(BothCodings, Fa3RoundTrip, ::testing::ValuesIn(kAllCases), caseName);

// Each fault of the simulator against a one-word read of D100, which holds 0x1234: the
// operation's code within the Timeout, and a correct read right after it.
struct FaultCase {
    const char* what;
    bool ascii;           // the coding it applies to
    const char* command;  // "set <id> ..." (protocol) or "fault <id> ..." (transport)
    bool transport;
    std::uint32_t expected;
    const char* fired;  // what the simulator's record shows for it
};

const FaultCase kFaults[] = {
    {"8-character error 03", true, "error 03 8 once", false, 0x0003, "error"},
    {"10-character error", true, "error 0312 10 once", false, 0x0312, "error"},
    {"answer of another CPU", true, "cpu 2 once", false, RESULT_BAD_RESPONSE, "cpu"},
    {"wrong head", true, "header once", false, RESULT_BAD_RESPONSE, "header"},
    {"no CR LF", true, "nocrlf once", false, RESULT_BAD_RESPONSE, "nocrlf"},
    {"too few data", true, "fewdata once", false, RESULT_SHORT_RESPONSE, "fewdata"},
    {"error without detail", false, "error 05 once", false, 0x0005, "error"},
    {"error with detail", false, "error 05 detail 12 once", false, 0x0512, "error"},
    {"wrong head", false, "header once", false, RESULT_BAD_RESPONSE, "header"},
    {"too few data", false, "fewdata once", false, RESULT_SHORT_RESPONSE, "fewdata"},
    {"silence", true, "silent once", true, RESULT_NO_RESPONSE, "silent"},
    {"silence", false, "silent once", true, RESULT_NO_RESPONSE, "silent"},
    {"split answer", true, "split 3 50 once", true, RESULT_OK, "split_3_50"},
    {"split answer", false, "split 3 50 once", true, RESULT_OK, "split_3_50"},
    {"extra bytes", true, "extra 2 once", true, RESULT_SHORT_RESPONSE, "extra_2"},
    {"extra bytes", false, "extra 2 once", true, RESULT_SHORT_RESPONSE, "extra_2"},
    {"cut answer", true, "truncate 2 once", true, RESULT_BAD_RESPONSE, "truncate_2"},
    {"cut answer", false, "truncate 2 once", true, RESULT_SHORT_RESPONSE, "truncate_2"},
    {"garbage", true, "garbage 10 once", true, RESULT_BAD_RESPONSE, "garbage_10"},
};

class Fa3Faults : public Fa3Sim {
protected:
    void SetUp() override { start(kTimeoutMs); }
    static constexpr int kTimeoutMs = 400;
};

TEST_P(Fa3Faults, EachFaultGivesItsCodeAndTheNextReadIsRight) {
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 100, {0x1234}));
    for (const FaultCase& f : kFaults) {
        if (f.ascii != ascii()) continue;
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(sim_.clear(inst_.id));
        ASSERT_TRUE(sim_.set(inst_.id, "clear"));
        const std::string id = std::to_string(inst_.id);
        const std::string reply =
            sim_.command((f.transport ? "fault " : "set ") + id + " " + f.command);
        ASSERT_EQ(reply, "ok") << f.command;
        Words v(1, 0xEEEE);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 1, v.data(), nullptr), f.expected);
        EXPECT_LT(msSince(started), kTimeoutMs + 2000);
        if (f.expected != RESULT_OK) {
            EXPECT_EQ(v[0], 0xEEEE);
        }
        const std::string record =
            sim_.command((f.transport ? "faults " : "set ") + id + (f.transport ? "" : " fired"));
        EXPECT_NE(record.find(f.fired), std::string::npos) << record;
        ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 1, v.data(), nullptr), RESULT_OK);
        EXPECT_EQ(v[0], 0x1234);
    }
}

TEST_P(Fa3Faults, LateAnswerIsNotTakenForTheNextOne) {
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 100, {0x0100}));
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 200, {0x0200}));
    ASSERT_TRUE(sim_.fault(inst_.id, "late 800 once"));
    Words v(1);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 1, v.data(), nullptr), RESULT_NO_RESPONSE);
    // Wait until the late answer has gone out, so that it waits in the socket.
    const auto started = std::chrono::steady_clock::now();
    while (msSince(started) < 5000) {
        const auto answers = sim_.answers(inst_.id);
        if (!answers.empty() && !answers[0].empty()) break;
        platSleepMs(20);
    }
    platSleepMs(50);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 200, 1, v.data(), nullptr), RESULT_OK);
    EXPECT_EQ(v[0], 0x0200);
}

TEST_P(Fa3Faults, LongErrorAnswersOfTheRandomWrite) {
    // The random write takes error answers of 8 to 12 characters; longer ones are no answer.
    const PlcDeviceEntry list[1] = {{kD, 100, 0}};
    const Words value = {0x4321};
    if (ascii()) {
        ASSERT_TRUE(sim_.set(inst_.id, "error 0302 12 once"));
        EXPECT_EQ(PLC_WriteDeviceRandom(kCh, list, 1, value.data(), nullptr), 0x0302u);
        ASSERT_TRUE(sim_.set(inst_.id, "error 0302 13 once"));
        EXPECT_EQ(PLC_WriteDeviceRandom(kCh, list, 1, value.data(), nullptr),
                  RESULT_SHORT_RESPONSE);
    } else {
        ASSERT_TRUE(sim_.set(inst_.id, "error 41 detail 07 once"));
        EXPECT_EQ(PLC_WriteDeviceRandom(kCh, list, 1, value.data(), nullptr), 0x4107u);
    }
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, list, 1, value.data(), nullptr), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 1), value);
}

INSTANTIATE_TEST_SUITE_P(BothCodings, Fa3Faults, ::testing::ValuesIn(kAllCases), caseName);

}  // namespace
