// KV controllers through 3E and 4E MC frames, through the exports against the simulator's KV
// personality over loopback UDP and TCP, ASCII and binary: every offered operation lands on
// the KV device it names, and the simulator's faults give the MC exchange's codes.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;

// Device type codes as the exports take them. Their order matters below: every code up to kCR is a
// relay type, while 5 and 27 are absent here because the tests use them as types that must be
// refused.
constexpr std::int32_t kR = 0, kB = 1, kMR = 2, kLR = 3, kCR = 4, kDM = 6, kEM = 7, kFM = 8,
                       kZF = 9, kW = 10, kT = 13, kTC = 14, kC = 16, kCC = 17, kCM = 26;
constexpr int kCh = 1;

// One combination of frame, encoding and carrier. `frame` configures the simulator and `protocol`
// the library, so the two must name the same frame or the ends will not understand each other.
struct KvMcCase {
    const char* frame;  // as the simulator names it
    int protocol;
    bool ascii;
    bool tcp;
};

// Builds the test's name suffix, e.g. {"3e", PROTOCOL_MC_3E, true, false} gives "3eAsciiUdp".
// gtest needs these to be unique and free of punctuation.
std::string caseName(const ::testing::TestParamInfo<KvMcCase>& info) {
    return std::string(info.param.frame) + (info.param.ascii ? "Ascii" : "Binary") +
           (info.param.tcp ? "Tcp" : "Udp");
}

// Has no parameter of its own, so that suites with different parameter types can share it. A
// derived SetUp must call start().
class KvMcSimTest : public ::testing::Test {
protected:
    // A failed ASSERT only leaves this function, but as it runs within SetUp, gtest then skips the
    // test body.
    void start(const KvMcCase& c, int timeoutMs = 1000) {
        ASSERT_TRUE(sim_.ok()) << "no simulator control: " << sim_.lastError();
        inst_ = sim_.newInstance("kv-mc", std::string(c.frame) + (c.ascii ? " ascii" : " binary"),
                                 c.tcp);
        ASSERT_TRUE(inst_.valid()) << sim_.lastError();
        setPLCVender(kCh, VENDOR_KEYENCE);
        setProtocol(kCh, c.protocol);
        setIsAscii(kCh, c.ascii ? 1 : 0);
        setIsUDP(kCh, c.tcp ? 0 : 1);
        setIPAddress(kCh, "127.0.0.1");
        setPortNumber(kCh, inst_.port);
        setTimeout(kCh, timeoutMs);
        // Read only by the MC driver: the KV driver's limits do not depend on it.
        setAccessStnType(kCh, 2);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    }
    // gtest runs this even when SetUp failed, hence the check for a valid instance. The station
    // type belongs to the channel, not to the fixture, so it is put back for later users of the
    // channel.
    void TearDown() override {
        PLC_Close(kCh);
        setAccessStnType(kCh, 0);
        if (inst_.valid()) sim_.close(inst_.id);
    }
    // Requests the simulator has received since its creation or the last clear(). Its own control
    // commands, such as memRead, are not counted.
    std::size_t frameCount() { return sim_.frames(inst_.id).size(); }

    SimClient sim_;
    SimClient::Instance inst_;
};

class KvMcRoundTrip : public KvMcSimTest, public ::testing::WithParamInterface<KvMcCase> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(KvMcRoundTrip, WordDevicesLandOnTheirKvNames) {
    // The relay, timer and counter numbers are multiples of 16, so each block starts on a word
    // boundary. FM starts at 32767 so that its second word lies at 32768, beyond a signed 16-bit
    // number.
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
        // The first word carries the type code, 0x1206 for DM, so a value that landed on another
        // device of the list does not match.
        const Words words = {static_cast<std::uint16_t>(0x1200 + c.type), 0xABCD};
        std::int32_t done = -1;
        ASSERT_EQ(PLC_WriteDeviceBlock(kCh, c.type, c.number, 2, words.data(), &done), RESULT_OK)
            << c.name;
        EXPECT_EQ(done, 2);
        // A word of a bit device holds 16 of them: the second word starts 16 numbers on.
        const bool bits = c.type <= kCR || c.type == kT || c.type == kC;
        // Each word is looked up by its own number instead of as a pair: DM100 and DM101, but MR16
        // and MR32.
        EXPECT_EQ(sim_.memRead(inst_.id, c.name, static_cast<std::uint32_t>(c.number), 1),
                  Words{words[0]})
            << c.name;
        EXPECT_EQ(sim_.memRead(inst_.id, c.name,
                               static_cast<std::uint32_t>(c.number + (bits ? 16 : 1)), 1),
                  Words{words[1]})
            << c.name;

        // Values other than those just written, put in behind the library's back, so the read is
        // checked independently of the write.
        ASSERT_TRUE(sim_.memWrite(inst_.id, c.name, static_cast<std::uint32_t>(c.number),
                                  {0x0F0F, 0x8001}));
        Words back(2);
        ASSERT_EQ(PLC_ReadDeviceBlock(kCh, c.type, c.number, 2, back.data(), &done), RESULT_OK)
            << c.name;
        EXPECT_EQ(back, (Words{0x0F0F, 0x8001})) << c.name;
    }
}

TEST_P(KvMcRoundTrip, BitsOfRelaysAndWords) {
    // Reading two bits back also shows that the neighbour MR6 stayed clear.
    ASSERT_EQ(PLC_SetBitDevice(kCh, kMR, 5, 0), RESULT_OK);
    std::vector<std::string> bits;
    ASSERT_TRUE(sim_.mem(inst_.id, "readbits MR 5 2", &bits));
    EXPECT_EQ(bits, (std::vector<std::string>{"1", "0"}));
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kMR, 5, 0), RESULT_OK);
    ASSERT_TRUE(sim_.mem(inst_.id, "readbits MR 5 1", &bits));
    EXPECT_EQ(bits, (std::vector<std::string>{"0"}));
    // CR1A is bit 10 of the word at CR10 (0x1A - 0x10), hence 0x0400.
    ASSERT_EQ(PLC_SetBitDevice(kCh, kCR, 0x1A, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "CR", 0x10, 1), Words{0x0400});

    // R1F is bit 15 of the word at R10; inverting reads that word, then writes the bit.
    ASSERT_TRUE(sim_.memWrite(inst_.id, "R", 0x10, {0x8001}));
    // Without this the requests made above would be counted with the two of the inversion.
    sim_.clear(inst_.id);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kR, 0x1F, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "R", 0x10, 1), Words{0x0001});
    EXPECT_EQ(frameCount(), 2u);

    // For word devices the last argument picks the bit: 0x8001 with bit 3 set is 0x8009, and
    // inverting bit 15 leaves 0x0009. Bit 0 surviving also shows that the reset of EM10 did not
    // reach DM10.
    ASSERT_TRUE(sim_.memWrite(inst_.id, "DM", 10, {0x8001}));
    ASSERT_EQ(PLC_SetBitDevice(kCh, kDM, 10, 3), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "DM", 10, 1), Words{0x8009});
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kEM, 10, 0), RESULT_OK);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kDM, 10, 15), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "DM", 10, 1), Words{0x0009});

    // Timer and counter contacts: refused before anything is sent.
    sim_.clear(inst_.id);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kT, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReverseBitDevice(kCh, kC, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 0u);
}

TEST_P(KvMcRoundTrip, RandomWriteAndRead) {
    // An entry of a relay type stands for a whole word: MR32 with the value 0x0003 turns on MR32
    // and MR33.
    const PlcDeviceEntry list[4] = {{kDM, 100, 0}, {kEM, 7, 0}, {kMR, 32, 0}, {kZF, 0x10, 0}};
    const Words words = {0x1111, 0x2222, 0x0003, 0x4444};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, list, 4, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(sim_.memRead(inst_.id, "EM", 7, 1), Words{0x2222});
    EXPECT_EQ(sim_.memRead(inst_.id, "ZF", 0x10, 1), Words{0x4444});
    Words back(4);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, list, 4, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(back, words);
    // One request for each direction, whatever the mix of types.
    EXPECT_EQ(frameCount(), 2u);
}

TEST_P(KvMcRoundTrip, OperationsNotOfferedSendNothing) {
    Words v(4);
    char name[16];
    std::uint16_t code = 0;
    EXPECT_EQ(PLC_ReadBuffer(kCh, -1, 0, 0, 4, v.data(), nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(kCh, -1, 0, 0, 4, v.data(), nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_GetCpuType(kCh, name, &code), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, 5, 0, 1, v.data(), nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, 27, 0, 1, v.data(), nullptr), RESULT_BAD_DEVICE);
    // There was no clear() since the channel was opened, so this also shows that opening sends no
    // frame.
    EXPECT_EQ(frameCount(), 0u);
}

const KvMcCase kAllCases[] = {
    {"3e", PROTOCOL_MC_3E, false, false}, {"3e", PROTOCOL_MC_3E, true, false},
    {"3e", PROTOCOL_MC_3E, false, true},  {"3e", PROTOCOL_MC_3E, true, true},
    {"4e", PROTOCOL_MC_4E, false, false}, {"4e", PROTOCOL_MC_4E, true, false},
    {"4e", PROTOCOL_MC_4E, false, true},  {"4e", PROTOCOL_MC_4E, true, true},
};

INSTANTIATE_TEST_SUITE_P(AllFrames, KvMcRoundTrip, ::testing::ValuesIn(kAllCases), caseName);

// Uses the steady clock, so a change of the system time cannot upset the measured wait.
long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Splitting and the simulator's faults, on 3E binary over UDP and TCP.
class KvMcExchange : public KvMcSimTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter chooses TCP. The lower time limit in the fault test depends on the 500 ms
    // given here.
    void SetUp() override { start({"3e", PROTOCOL_MC_3E, false, GetParam()}, 500); }
};

TEST_P(KvMcExchange, ThousandWordsOfEMTravelAs960And40) {
    Words pattern(1000);
    // The values run from 1 to 6994 without repeating, so a part that is swapped, shifted or read
    // twice shows up.
    for (int k = 0; k < 1000; ++k) pattern[k] = static_cast<std::uint16_t>(k * 7 + 1);
    for (int at = 0; at < 1000; at += 100) {
        ASSERT_TRUE(sim_.memWrite(inst_.id, "EM", static_cast<std::uint32_t>(at),
                                  Words(pattern.begin() + at, pattern.begin() + at + 100)));
    }
    Words back(1000);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kEM, 0, 1000, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(back, pattern);
    // EM0 to EM959 in the first request, EM960 to EM999 in the second.
    EXPECT_EQ(frameCount(), 2u);
}

TEST_P(KvMcExchange, FaultsGiveTheExchangeCodes) {
    Words v(5);
    // Each fault is armed for one answer, so exactly one operation must follow each arming. The
    // controller's end code comes back unchanged as the result.
    ASSERT_TRUE(sim_.set(inst_.id, "endcode C056 once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 5, v.data(), nullptr), 0x0000C056u);
    ASSERT_TRUE(sim_.set(inst_.id, "subheader once"));
    EXPECT_EQ(PLC_WriteDeviceBlock(kCh, kDM, 0, 5, v.data(), nullptr), RESULT_BAD_RESPONSE);
    ASSERT_TRUE(sim_.set(inst_.id, "fewdata once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 5, v.data(), nullptr), RESULT_SHORT_RESPONSE);
    ASSERT_TRUE(sim_.fault(inst_.id, "truncate 5 once"));
    EXPECT_EQ(PLC_SetBitDevice(kCh, kMR, 0, 0), RESULT_SHORT_RESPONSE);
    ASSERT_TRUE(sim_.fault(inst_.id, "silent once"));
    const auto started = std::chrono::steady_clock::now();
    // The temporary vector lives until the call has returned, so the pointer stays valid
    // throughout.
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, std::vector<PlcDeviceEntry>{{kDM, 1, 0}}.data(), 1,
                                   v.data(), nullptr),
              RESULT_NO_RESPONSE);
    const long long ms = msSince(started);
    // The lower limit shows that the time-out was really waited for, with some slack below 500 ms;
    // the upper one leaves room for a loaded machine.
    EXPECT_GE(ms, 400);
    EXPECT_LT(ms, 5000);
    // The channel stays usable after each of them.
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kDM, 0, 5, v.data(), nullptr), RESULT_OK);
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, KvMcExchange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Tcp" : "Udp");
                         });

}  // namespace
