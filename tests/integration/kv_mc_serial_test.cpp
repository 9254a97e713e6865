// KV controllers through the MC 1C frame, through the exports against the simulator's KV
// personality on a pseudo-terminal (protocol 12 as format 1, 13 with CR LF, with and without
// the sum check): every offered operation lands on the KV device it names, nothing is sent at
// open, and each answer fault gives its code with the channel working after it. Under Wine
// the simulator links its terminal where the prefix's COM21 points.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;

constexpr std::int32_t kR = 0, kB = 1, kMR = 2, kLR = 3, kCR = 4, kDM = 6, kEM = 7, kFM = 8,
                       kZF = 9, kW = 10, kT = 13, kTC = 14, kC = 16, kCC = 17, kCM = 26;
constexpr int kCh = 2;
constexpr int kCom = 21;

struct LineCase {
    int protocol;
    bool noSum;
};

std::string caseName(const ::testing::TestParamInfo<LineCase>& info) {
    return std::string(info.param.protocol == PROTOCOL_KV_MC_SERIAL ? "Protocol12" : "Protocol13") +
           (info.param.noSum ? "NoSum" : "");
}

class KvMcSerialSimTest : public ::testing::Test {
protected:
    void start(const LineCase& c, int timeoutMs = 1000) {
        ASSERT_TRUE(sim_.ok()) << "no simulator control: " << sim_.lastError();
        std::string line = std::string("new kv-mc 1c ") +
                           (c.protocol == PROTOCOL_KV_MC_SERIAL ? "1" : "4") +
                           (c.noSum ? " nosum" : "") + " pty";
        const char* wineDir = std::getenv("PLCWIRE_WINE_COM_DIR");
        if (wineDir != nullptr && *wineDir != '\0') {
            line += " link " + std::string(wineDir) + "/com" + std::to_string(kCom);
        }
        std::istringstream reply(sim_.command(line));
        std::string ok;
        std::string path;
        reply >> ok >> id_ >> path;
        ASSERT_EQ(ok, "ok") << line << ": " << sim_.lastError();
#ifndef _WIN32
        if (wineDir == nullptr || *wineDir == '\0') {
            ::setenv(("PLCWIRE_COM" + std::to_string(kCom)).c_str(), path.c_str(), 1);
        }
#endif
        setPLCVender(kCh, VENDOR_KEYENCE);
        setProtocol(kCh, c.protocol);
        setCOMPort(kCh, kCom);
        setTimeout(kCh, timeoutMs);
        setNoSumCheckFlag(kCh, c.noSum ? 1 : 0);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    }
    void TearDown() override {
        PLC_Close(kCh);
        setNoSumCheckFlag(kCh, 0);
        if (id_ >= 0) sim_.close(id_);
    }
    std::size_t frameCount() {
        return sim_.frames(id_).size();
    }
    bool set(const std::string& words) {
        return sim_.set(id_, words);
    }
    bool fault(const std::string& what) {
        return sim_.fault(id_, what);
    }
    // Waits until no answer of the instance is still under way: one that a fault holds back
    // has started out.
    void awaitAnswersSent() {
        for (int i = 0; i < 500; ++i) {
            if (sim_.command("answers " + std::to_string(id_)).find('?') == std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    SimClient sim_;
    int id_ = -1;
};

class KvMcSerialRoundTrip : public KvMcSerialSimTest,
                            public ::testing::WithParamInterface<LineCase> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(KvMcSerialRoundTrip, NothingIsSentAtOpen) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frameCount(), 0u);
    std::vector<std::string> opened;
    ASSERT_TRUE(sim_.mem(id_, "opened", &opened));
    EXPECT_EQ(opened, std::vector<std::string>{"0"});
}

TEST_P(KvMcSerialRoundTrip, DevicesLandOnTheirKvNames) {
    const struct {
        std::int32_t type;
        const char* name;
        std::int32_t number;
    } cases[] = {
        {kDM, "DM", 100}, {kEM, "EM", 100}, {kFM, "FM", 32767}, {kZF, "ZF", 7},  {kW, "W", 0x1A},
        {kTC, "TC", 3},   {kCC, "CC", 4},   {kCM, "CM", 5},     {kMR, "MR", 16}, {kR, "R", 0x1F0},
        {kB, "B", 0x20},  {kLR, "LR", 32},  {kCR, "CR", 0x10},  {kT, "T", 16},   {kC, "C", 32},
    };
    for (const auto& c : cases) {
        const bool bits = c.type <= kCR || c.type == kT || c.type == kC;
        const Words words = {static_cast<std::uint16_t>(0x1200 + c.type), 0xABCD};
        std::int32_t done = -1;
        ASSERT_EQ(PLC_WriteDeviceBlock(kCh, c.type, c.number, 2, words.data(), &done), RESULT_OK)
            << c.name;
        EXPECT_EQ(done, 2);
        EXPECT_EQ(sim_.memRead(id_, c.name, static_cast<std::uint32_t>(c.number), 1),
                  Words{words[0]})
            << c.name;
        EXPECT_EQ(
            sim_.memRead(id_, c.name, static_cast<std::uint32_t>(c.number + (bits ? 16 : 1)), 1),
            Words{words[1]})
            << c.name;
        ASSERT_TRUE(
            sim_.memWrite(id_, c.name, static_cast<std::uint32_t>(c.number), {0x0F0F, 0x8001}));
        Words back(2);
        ASSERT_EQ(PLC_ReadDeviceBlock(kCh, c.type, c.number, 2, back.data(), &done), RESULT_OK)
            << c.name;
        EXPECT_EQ(back, (Words{0x0F0F, 0x8001})) << c.name;
    }
}

TEST_P(KvMcSerialRoundTrip, BitsOfRelaysAndWords) {
    ASSERT_EQ(PLC_SetBitDevice(kCh, kMR, 5, 0), RESULT_OK);
    std::vector<std::string> bits;
    ASSERT_TRUE(sim_.mem(id_, "readbits MR 5 2", &bits));
    EXPECT_EQ(bits, (std::vector<std::string>{"1", "0"}));
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kMR, 5, 0), RESULT_OK);
    ASSERT_TRUE(sim_.mem(id_, "readbits MR 5 1", &bits));
    EXPECT_EQ(bits, (std::vector<std::string>{"0"}));
    ASSERT_EQ(PLC_SetBitDevice(kCh, kCR, 0x12, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id_, "CR", 0x10, 1), Words{0x0004});

    ASSERT_TRUE(sim_.memWrite(id_, "R", 0x10, {0x8001}));
    sim_.clear(id_);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kR, 0x1F, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id_, "R", 0x10, 1), Words{0x0001});
    EXPECT_EQ(frameCount(), 2u);

    ASSERT_TRUE(sim_.memWrite(id_, "DM", 100, {0x8001}));
    ASSERT_EQ(PLC_SetBitDevice(kCh, kDM, 100, 3), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id_, "DM", 100, 1), Words{0x8009});
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kZF, 7, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id_, "ZF", 7, 1), Words{0x0001});

    sim_.clear(id_);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kT, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReverseBitDevice(kCh, kC, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 0u);
}

TEST_P(KvMcSerialRoundTrip, RandomWriteAndReadAcrossTheLimits) {
    std::vector<PlcDeviceEntry> list;
    Words words;
    for (int k = 0; k < 25; ++k) {
        list.push_back({k % 2 == 0 ? kDM : kEM, 200 + k, 0});
        words.push_back(static_cast<std::uint16_t>(0x3000 + k));
    }
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, list.data(), 25, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 25);
    EXPECT_EQ(frameCount(), 3u);  // 10 + 10 + 5 points
    EXPECT_EQ(sim_.memRead(id_, "EM", 201, 1), Words{0x3001});
    Words back(25);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, list.data(), 25, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 25);
    EXPECT_EQ(back, words);

    // Neighbouring records of one type are read as one block: DM100..102, MR0 and MR16, CM5.
    ASSERT_TRUE(sim_.memWrite(id_, "DM", 100, {1, 2, 3}));
    ASSERT_TRUE(sim_.memWrite(id_, "MR", 0, {4, 5}));
    ASSERT_TRUE(sim_.memWrite(id_, "CM", 5, {6}));
    sim_.clear(id_);
    const PlcDeviceEntry runs[6] = {{kDM, 100, 0}, {kDM, 101, 0}, {kDM, 102, 0},
                                    {kMR, 0, 0},   {kMR, 16, 0},  {kCM, 5, 0}};
    Words six(6);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, runs, 6, six.data(), &done), RESULT_OK);
    EXPECT_EQ(six, (Words{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(frameCount(), 3u);
}

TEST_P(KvMcSerialRoundTrip, BlocksSplitAtTheOneCLimits) {
    Words words(100);
    for (int k = 0; k < 100; ++k) words[k] = static_cast<std::uint16_t>(0x2000 + k);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kEM, 0, 100, words.data(), &done), RESULT_OK);
    Words back(100);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kEM, 0, 100, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, words);
    EXPECT_EQ(frameCount(), 4u);  // 64 + 36 each way
    sim_.clear(id_);
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kMR, 0, 40, words.data(), &done), RESULT_OK);
    EXPECT_EQ(frameCount(), 4u);  // 10 words of relays per write
    EXPECT_EQ(sim_.memRead(id_, "MR", 16 * 39, 1), Words{words[39]});
}

TEST_P(KvMcSerialRoundTrip, OperationsNotOfferedSendNothing) {
    Words v(4);
    char name[16];
    std::uint16_t code = 0;
    EXPECT_EQ(PLC_ReadBuffer(kCh, -1, 0, 0, 4, v.data(), nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(kCh, -1, 0, 0, 4, v.data(), nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_GetCpuType(kCh, name, &code), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, 5, 0, 1, v.data(), nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, 27, 0, 1, v.data(), nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kEM, 900000, 1, v.data(), nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lines, KvMcSerialRoundTrip,
                         ::testing::Values(LineCase{PROTOCOL_KV_MC_SERIAL, false},
                                           LineCase{PROTOCOL_KV_MC_SERIAL_CRLF, false},
                                           LineCase{PROTOCOL_KV_MC_SERIAL, true},
                                           LineCase{PROTOCOL_KV_MC_SERIAL_CRLF, true}),
                         caseName);

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Answer faults: each gives what the receive rules give, and the next operation works.
class KvMcSerialFaults : public KvMcSerialSimTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        start({GetParam(), false}, 1500);
        // DM0 and DM1 hold a value and 2; the value is one whose answer's sum check has a
        // letter in it, so that a sum written in lower case differs.
        static const char digits[] = "0123456789ABCDEF";
        for (value_ = 0x0A00;; ++value_) {
            unsigned sum = '0' + '0' + 'F' + 'F' + '0' + '0' + '0' + '2' + 0x03;
            for (int shift = 12; shift >= 0; shift -= 4) sum += digits[(value_ >> shift) & 15];
            if ((sum & 0xF0) >= 0xA0 || (sum & 0x0F) >= 0x0A) break;
        }
        ASSERT_TRUE(sim_.memWrite(id_, "DM", 0, {value_, 0x0002}));
    }
    // Reads DM0 after the fault and checks the result and that it came before `withinMs`;
    // then, once what comes late has come, reads again without it. What comes late is given
    // `settleMs` to reach the port once it has started out: a pseudo-terminal hands bytes on
    // after a delay that a loaded machine stretches, and bytes still on the way cannot be
    // told from the next answer.
    void expectFault(const char* what, std::uint32_t expected, int settleMs = 50,
                     int withinMs = 5000) {
        std::uint16_t v[2] = {};
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 2, v, nullptr), expected) << what;
        EXPECT_LT(msSince(started), withinMs) << what;
        set("clear");
        fault("none");
        awaitAnswersSent();
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        v[0] = v[1] = 0;
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 2, v, nullptr), RESULT_OK) << what << ", after";
        EXPECT_EQ(v[0], value_) << what << ", after";
        EXPECT_EQ(v[1], 0x0002) << what << ", after";
    }
    std::uint16_t value_ = 0;
};

TEST_P(KvMcSerialFaults, GiveTheirCodes) {
    expectFault("NAK end code", (set("endcode 0F once"), 0x0Fu));
    expectFault("silence", (fault("silent once"), RESULT_NO_RESPONSE));
    expectFault("wrong sum check", (set("sumfault wrong once"), RESULT_SHORT_RESPONSE));
    expectFault("lower-case sum check", (set("sumfault lower once"), RESULT_SHORT_RESPONSE));
    expectFault("missing sum check", (set("sumfault missing once"), RESULT_OK));
    expectFault("too few data", (set("fewdata once"), RESULT_SHORT_RESPONSE));
    expectFault("first byte 00", (set("firstbyte 00 once"), RESULT_SHORT_RESPONSE));
    // An answer beginning with DLE is given up once 100 ms have passed, not at the time-out.
    expectFault("first byte DLE", (set("firstbyte 10 once"), RESULT_SHORT_RESPONSE), 50, 1200);
    expectFault("dribbled", (fault("dribble 2 once"), RESULT_OK));
    expectFault("late answer", (fault("late 1800 once"), RESULT_NO_RESPONSE), 250);
}

INSTANTIATE_TEST_SUITE_P(Lines, KvMcSerialFaults,
                         ::testing::Values(PROTOCOL_KV_MC_SERIAL, PROTOCOL_KV_MC_SERIAL_CRLF),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == PROTOCOL_KV_MC_SERIAL ? "Protocol12"
                                                                                    : "Protocol13");
                         });

}  // namespace
