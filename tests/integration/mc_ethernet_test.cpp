// The MC Ethernet driver through the exports against the MC controller simulator, over
// loopback UDP and TCP in 1E, 3E and 4E frames, ASCII and binary.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;

// Device type numbers as the exports take them. On 1E the tests see kL and kSD refused, and kTS
// can be read as a word but takes no bit write.
constexpr std::int32_t kSM = 0, kSD = 1, kX = 2, kM = 4, kL = 5, kD = 9, kTS = 11, kR = 26;
constexpr int kCh = 0;

// The frame name configures the simulator and the protocol number configures the driver, so both
// have to describe the same frame in each row.
struct McCase {
    const char* frame;  // as the simulator names it
    int protocol;
    bool ascii;
    bool tcp;
};

// Builds the test name suffix, for example "1eBinaryUdp" for the first row. GoogleTest accepts
// only letters, digits and underscores here and needs the names unique within a suite.
std::string caseName(const ::testing::TestParamInfo<McCase>& info) {
    return std::string(info.param.frame) + (info.param.ascii ? "Ascii" : "Binary") +
           (info.param.tcp ? "Tcp" : "Udp");
}

// Whole milliseconds, rounded down, on the steady clock, so that a change of the system time
// cannot disturb the timing checks.
long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Channel 0 opened towards a fresh simulated controller of the case's frame and code.
class McSimTest : public ::testing::Test {
protected:
    // Runs from SetUp: a failed ASSERT leaves only this function, but GoogleTest then skips the
    // test body and still calls TearDown.
    void start(const McCase& c, int timeoutMs = 1000) {
        c_ = c;
        ASSERT_TRUE(sim_.ok()) << "no simulator control: " << sim_.lastError();
        // The simulator has to exist before the channel is opened, because it supplies the port
        // number and over TCP must be there to accept the connection.
        inst_ = sim_.newMc(c.frame, c.ascii ? "ascii" : "binary", c.tcp);
        ASSERT_TRUE(inst_.valid()) << sim_.lastError();
        setPLCVender(kCh, VENDOR_MITSUBISHI);
        setProtocol(kCh, c.protocol);
        setIsAscii(kCh, c.ascii ? 1 : 0);
        setIsUDP(kCh, c.tcp ? 0 : 1);
        setIPAddress(kCh, "127.0.0.1");
        setPortNumber(kCh, inst_.port);
        setTimeout(kCh, timeoutMs);
        // The tests share channel 0, so the station type is put back to 0 for each of them; some
        // calls are refused or split differently under other values.
        setAccessStnType(kCh, 0);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    }
    // Also runs after a start that failed halfway, hence the check for a valid instance. The
    // driver lets go of its end before the simulated controller is closed.
    void TearDown() override {
        PLC_Close(kCh);
        if (inst_.valid()) sim_.close(inst_.id);
    }
    bool is1E() const { return c_.protocol == PROTOCOL_MC_1E; }
    // Requests the simulator has recorded since the last clear. Tests clear it after their
    // preparation, so that the number covers only the calls under test.
    std::size_t frameCount() { return sim_.frames(inst_.id).size(); }

    McCase c_{};
    SimClient sim_;
    SimClient::Instance inst_;
};

class McRoundTrip : public McSimTest, public ::testing::WithParamInterface<McCase> {
protected:
    void SetUp() override { start(GetParam()); }
};

// Each direction is checked against the simulator's own memory, so that a mistake made alike in
// writing and reading, such as swapped bytes, cannot cancel itself out.
TEST_P(McRoundTrip, BlockWriteAndRead) {
    const Words words = {0x1234, 0xABCD, 0x0001};
    // Starts at a value no successful call can report, so a count that was never stored shows up.
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kD, 100, 3, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 3), words);

    ASSERT_TRUE(sim_.memWrite(inst_.id, "M", 16, {0xA5A5}));
    ASSERT_TRUE(sim_.memWrite(inst_.id, "R", 7, {0xFFFF, 0x8000}));
    Words back(3);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 3, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, words);
    EXPECT_EQ(done, 3);
    // One point of a bit device is a word of 16 bits: this reads M16 to M31 at once.
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kM, 16, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0xA5A5);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kR, 7, 2, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0xFFFF);
    EXPECT_EQ(back[1], 0x8000);
}

TEST_P(McRoundTrip, BitOperationsOnBitAndWordDevices) {
    ASSERT_EQ(PLC_SetBitDevice(kCh, kM, 5, 0), RESULT_OK);
    std::vector<std::string> bits;
    // Reads M5 and its neighbour M6, which must stay 0: the write has to touch a single bit and
    // not the whole word.
    ASSERT_TRUE(sim_.mem(inst_.id, "readbits M 5 2", &bits));
    EXPECT_EQ(bits, (std::vector<std::string>{"1", "0"}));
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kM, 5, 0), RESULT_OK);
    ASSERT_TRUE(sim_.mem(inst_.id, "readbits M 5 1", &bits));
    EXPECT_EQ(bits, (std::vector<std::string>{"0"}));

    // X1F is bit 15 of the word at X10; inverting it reads that word first.
    ASSERT_TRUE(sim_.memWrite(inst_.id, "X", 0x10, {0x8001}));
    sim_.clear(inst_.id);
    // 0x8001 with bit 15 inverted is 0x0001, and the second inversion below restores 0x8001. Bit 0
    // stays set throughout, which shows that the other bits survive.
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kX, 0x1F, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "X", 0x10, 1), Words{0x0001});
    // One frame for the word read and one for the bit write.
    EXPECT_EQ(frameCount(), 2u);
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kX, 0x1F, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "X", 0x10, 1), Words{0x8001});

    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 10, {0x8001}));
    // Only the low four bits of the bit number count: 17 AND 15 is 1, so 0x8001 becomes 0x8003.
    // The next two steps clear bit 0, giving 0x8002, and invert bit 15, giving 0x0002.
    ASSERT_EQ(PLC_SetBitDevice(kCh, kD, 10, 17), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 10, 1), Words{0x8003});
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kD, 10, 0), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 10, 1), Words{0x8002});
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kD, 10, 15), RESULT_OK);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 10, 1), Words{0x0002});
}

TEST_P(McRoundTrip, BitRefusals) {
    sim_.clear(inst_.id);
    // Set and reset need no earlier read, so an unsuitable type is refused with nothing sent.
    EXPECT_EQ(PLC_SetBitDevice(kCh, kTS, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ResetBitDevice(kCh, 30, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 0u);
    // Inverting TS5 reads the word at TS0 before the bit write is refused.
    EXPECT_EQ(PLC_ReverseBitDevice(kCh, kTS, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 1u);
}

TEST_P(McRoundTrip, RandomWriteAndRead) {
    // Word and bit devices are mixed, and the neighbours D100 and D101 stand at opposite ends, so
    // the values must follow the order of the list and not that of the addresses.
    const PlcDeviceEntry list[4] = {{kD, 100, 0}, {kX, 0x20, 0}, {kM, 16, 0}, {kD, 101, 0}};
    const Words values = {0x1111, 0x2222, 0x3333, 0x4444};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, list, 4, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(sim_.memRead(inst_.id, "D", 100, 2), (Words{0x1111, 0x4444}));
    EXPECT_EQ(sim_.memRead(inst_.id, "X", 0x20, 1), Words{0x2222});
    EXPECT_EQ(sim_.memRead(inst_.id, "M", 16, 1), Words{0x3333});

    Words back(4);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, list, 4, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, values);
    EXPECT_EQ(done, 4);
}

TEST_P(McRoundTrip, BufferMemory) {
    const Words words = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
    std::int32_t done = -1;
    // The driver counts the buffer address in words and the simulator in bytes: with selector -1,
    // word 0x10 lies at byte 0x20, where the next check looks.
    ASSERT_EQ(PLC_WriteBuffer(kCh, -1, 3, 0x10, 4, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 4);
    std::vector<std::string> stored;
    ASSERT_TRUE(sim_.mem(inst_.id, "bufread 3 0x20 4", &stored));
    // The simulator replies in decimal: 4660 is 0x1234 and 57072 is 0xDEF0.
    EXPECT_EQ(stored, (std::vector<std::string>{"4660", "22136", "39612", "57072"}));
    Words back(4);
    ASSERT_EQ(PLC_ReadBuffer(kCh, -1, 3, 0x10, 4, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, words);

    // Selector 14 puts the buffer at byte 0x3C: word 2 lies at byte 0x40.
    ASSERT_TRUE(sim_.mem(inst_.id, "bufwrite 3 0x40 0xBEEF"));
    ASSERT_EQ(PLC_ReadBuffer(kCh, 14, 3, 2, 1, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[0], 0xBEEF);
}

TEST_P(McRoundTrip, CpuModel) {
    ASSERT_TRUE(sim_.set(inst_.id, "cpu SIMCPU-01 0267"));
    sim_.clear(inst_.id);
    char name[17] = {};
    // A guard behind the 16 characters of the name: the driver pads with spaces and must not write
    // a terminating zero or anything else past them.
    name[16] = '#';
    std::uint16_t code = 0;
    // 1E refuses the model request locally, without a frame.
    if (is1E()) {
        EXPECT_EQ(PLC_GetCpuType(kCh, name, &code), RESULT_NOT_SUPPORTED);
        EXPECT_EQ(frameCount(), 0u);
        return;
    }
    ASSERT_EQ(PLC_GetCpuType(kCh, name, &code), RESULT_OK);
    EXPECT_EQ(std::string(name, 16), "SIMCPU-01       ");
    EXPECT_EQ(name[16], '#');
    EXPECT_EQ(code, 0x0267);
    code = 0;
    // The name may be null as long as the code is wanted; with both null the call is refused, as
    // BadArgumentsSendNothing checks. The code was zeroed so that this call has to fill it itself.
    ASSERT_EQ(PLC_GetCpuType(kCh, nullptr, &code), RESULT_OK);
    EXPECT_EQ(code, 0x0267);
}

TEST_P(McRoundTrip, BadArgumentsSendNothing) {
    sim_.clear(inst_.id);
    Words v(4);
    std::int32_t done = -1;
    const PlcDeviceEntry list[1] = {{kD, 0, 0}};
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1, nullptr, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, -1, 1, v.data(), &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_WriteDeviceBlock(kCh, kD, 0, 0, v.data(), &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, 28, 0, 1, v.data(), &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, nullptr, 1, v.data(), &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_WriteDeviceRandom(kCh, list, 0, v.data(), &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadBuffer(kCh, 90, 0, 0, 1, v.data(), &done), RESULT_BAD_MODULE);
    EXPECT_EQ(PLC_GetCpuType(kCh, nullptr, nullptr), RESULT_BAD_ARGUMENT);
    // Types and selectors that 1E refuses. Selector 31 gives a bad device here, whereas selector
    // 90 above is a bad module on all frames.
    if (is1E()) {
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kL, 0, 1, v.data(), &done), RESULT_BAD_DEVICE);
        EXPECT_EQ(PLC_SetBitDevice(kCh, kL, 0, 0), RESULT_BAD_DEVICE);
        EXPECT_EQ(PLC_ReadBuffer(kCh, 31, 0, 0, 1, v.data(), &done), RESULT_BAD_DEVICE);
        const PlcDeviceEntry noCode[1] = {{kSD, 0, 0}};
        EXPECT_EQ(PLC_WriteDeviceRandom(kCh, noCode, 1, v.data(), &done), RESULT_BAD_DEVICE);
    } else {
        // Station type 2 rules out random reads on 3E and 4E. It is set back at once so that the
        // remaining checks run under type 0.
        setAccessStnType(kCh, 2);
        EXPECT_EQ(PLC_ReadDeviceRandom(kCh, list, 1, v.data(), &done), RESULT_BAD_STATION_TYPE);
        setAccessStnType(kCh, 0);
    }
    // A negative number in a random record would address device 0xFFFFFF.
    const PlcDeviceEntry negative[2] = {{kD, 5, 0}, {kSM, -1, 0}};
    // The valid D5 record comes first and still must not go out: the whole list is checked before
    // a frame is sent.
    EXPECT_EQ(PLC_WriteDeviceRandom(kCh, negative, 2, v.data(), &done),
              is1E() ? RESULT_BAD_DEVICE : RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 0);
    // Covers all calls since the clear at the top, so a single frame from one of them fails the
    // test.
    EXPECT_EQ(frameCount(), 0u);
}

// The order matters: the 1E suite below picks its rows by index, 0 and 1 for UDP, 6 and 7 for TCP.
const McCase kAllCases[] = {
    {"1e", PROTOCOL_MC_1E, false, false}, {"1e", PROTOCOL_MC_1E, true, false},
    {"3e", PROTOCOL_MC_3E, false, false}, {"3e", PROTOCOL_MC_3E, true, false},
    {"4e", PROTOCOL_MC_4E, false, false}, {"4e", PROTOCOL_MC_4E, true, false},
    {"1e", PROTOCOL_MC_1E, false, true},  {"1e", PROTOCOL_MC_1E, true, true},
    {"3e", PROTOCOL_MC_3E, false, true},  {"3e", PROTOCOL_MC_3E, true, true},
    {"4e", PROTOCOL_MC_4E, false, true},  {"4e", PROTOCOL_MC_4E, true, true},
};

INSTANTIATE_TEST_SUITE_P(AllFrames, McRoundTrip, ::testing::ValuesIn(kAllCases), caseName);

// 1E has no random read: runs of neighbouring records of one type become block reads.
class McRandomRead1E : public McRoundTrip {};

TEST_P(McRandomRead1E, IsGroupedIntoBlockReads) {
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 100, {1, 2, 3, 4}));
    ASSERT_TRUE(sim_.memWrite(inst_.id, "M", 0, {5, 6}));
    sim_.clear(inst_.id);
    // Three runs result: D100 and D101 together, D103 alone because D102 is missing, and M0 with
    // M16, which are neighbours since a bit device advances by 16 per word. D102 holds 3, which
    // must not appear in the result.
    const PlcDeviceEntry list[5] = {
        {kD, 100, 0}, {kD, 101, 0}, {kD, 103, 0}, {kM, 0, 0}, {kM, 16, 0}};
    Words back(5);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, list, 5, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back, (Words{1, 2, 4, 5, 6}));
    EXPECT_EQ(done, 5);
    EXPECT_EQ(frameCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Frame1E, McRandomRead1E,
                         ::testing::Values(kAllCases[0], kAllCases[1], kAllCases[6], kAllCases[7]),
                         caseName);

// Splitting and the answer wait, on 3E binary over UDP and TCP.
class McExchange : public McSimTest, public ::testing::WithParamInterface<bool> {
protected:
    // The timeout of 500 ms is what the silent and late answer tests below build their times on.
    void SetUp() override { start({"3e", PROTOCOL_MC_3E, false, GetParam()}, 500); }
};

TEST_P(McExchange, ThousandWordsTravelAs960And40) {
    Words pattern(1000);
    // All 1000 values differ and the largest, 6994, fits a word, so a lost, repeated or shifted
    // word at the seam between the requests is noticed.
    for (int k = 0; k < 1000; ++k) pattern[k] = static_cast<std::uint16_t>(k * 7 + 1);
    for (int at = 0; at < 1000; at += 100) {
        ASSERT_TRUE(sim_.memWrite(inst_.id, "D", static_cast<std::uint32_t>(at),
                                  Words(pattern.begin() + at, pattern.begin() + at + 100)));
    }
    sim_.clear(inst_.id);
    Words back(1000);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1000, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(back, pattern);
    const auto frames = sim_.frames(inst_.id);
    ASSERT_EQ(frames.size(), 2u);
    // Device field and point count: D0 with 960 words, then D960 with 40.
    EXPECT_EQ(std::vector<std::uint8_t>(frames[0].begin() + 15, frames[0].end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0xA8, 0xC0, 0x03}));
    EXPECT_EQ(std::vector<std::uint8_t>(frames[1].begin() + 15, frames[1].end()),
              (std::vector<std::uint8_t>{0xC0, 0x03, 0x00, 0xA8, 0x28, 0x00}));
}

TEST_P(McExchange, FailureInTheSecondRequestKeepsTheFirst) {
    // The second request would run past the last device number 0xFFFFFF: it is refused
    // before it is sent, and the first request's words stay stored.
    const std::uint32_t start = 0xFFFFFF - 979;
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", start, {0x1111}));
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", start + 959, {0x2222}));
    // The filler shows which words the driver stored: back[960] must still hold it after the
    // refusal.
    Words back(1000, 0xEEEE);
    std::int32_t done = -1;
    const std::uint32_t r =
        PLC_ReadDeviceBlock(kCh, kD, static_cast<std::int32_t>(start), 1000, back.data(), &done);
    EXPECT_EQ(r, RESULT_BAD_ARGUMENT);
    // The count reports the words already read although the call as a whole fails.
    EXPECT_EQ(done, 960);
    EXPECT_EQ(back[0], 0x1111);
    EXPECT_EQ(back[959], 0x2222);
    EXPECT_EQ(back[960], 0xEEEE);
    EXPECT_EQ(frameCount(), 1u);
}

TEST_P(McExchange, AnswerSplitAfterAnErrorLengthCompletesWhole) {
    // A read of five words answers with 21 bytes; the first 20 are an error answer's length.
    // The last byte follows in a send of its own with no pause: a pause of even 1 ms can
    // outlast the 3 ms grace on a loaded machine, and the grace itself is held to its bound by
    // the end-rule tests with their clock.
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 0, {1, 2, 3, 4, 5}));
    // Both lengths share 11 bytes up to the end code: five words add 10, an error answer adds 9. A
    // driver that settled for 20 bytes would lose the last one.
    ASSERT_TRUE(sim_.fault(inst_.id, "split 20 0 once"));
    Words back(5);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 5, back.data(), nullptr), RESULT_OK);
    EXPECT_EQ(back, (Words{1, 2, 3, 4, 5}));
    std::vector<std::string> faults;
    const std::string reply = sim_.command("faults " + std::to_string(inst_.id));
    // Proves that the simulator really split the answer; without it the read would pass on an
    // ordinary answer too.
    EXPECT_NE(reply.find("split_20_0"), std::string::npos) << reply;
}

TEST_P(McExchange, ControllerErrorsAndMalformedAnswers) {
    Words v(5);
    ASSERT_TRUE(sim_.set(inst_.id, "endcode C059 once"));
    // The controller's end code comes back unchanged as the result of the call.
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 5, v.data(), nullptr), 0x0000C059u);
    // Confirms the error answer length on which the split test above relies.
    ASSERT_EQ(sim_.answers(inst_.id).back().size(), 20u);

    ASSERT_TRUE(sim_.set(inst_.id, "subheader once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 5, v.data(), nullptr), RESULT_BAD_RESPONSE);
    ASSERT_TRUE(sim_.set(inst_.id, "fewdata once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 5, v.data(), nullptr), RESULT_SHORT_RESPONSE);
    ASSERT_TRUE(sim_.fault(inst_.id, "truncate 5 once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 5, v.data(), nullptr), RESULT_SHORT_RESPONSE);
    // The channel stays usable after each of them.
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 5, v.data(), nullptr), RESULT_OK);
}

TEST_P(McExchange, SilenceGivesNoResponseAfterTheTimeout) {
    ASSERT_TRUE(sim_.fault(inst_.id, "silent once"));
    Words v(1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1, v.data(), nullptr), RESULT_NO_RESPONSE);
    const long long ms = msSince(started);
    // The lower bound lies a little under the 500 ms timeout to allow for timer tolerance; the
    // upper one is wide for loaded machines and only catches a wait that does not end.
    EXPECT_GE(ms, 400);
    EXPECT_LT(ms, 5000);
}

TEST_P(McExchange, LateAnswerIsNotTakenForTheNextOne) {
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 100, {0x0100}));
    ASSERT_TRUE(sim_.memWrite(inst_.id, "D", 200, {0x0200}));
    // 800 ms is past the 500 ms timeout, so the first read gives up before its answer is sent.
    ASSERT_TRUE(sim_.fault(inst_.id, "late 800 once"));
    Words v(1);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 1, v.data(), nullptr), RESULT_NO_RESPONSE);
    // Wait until the late answer has gone out, so that it waits in the socket.
    const auto started = std::chrono::steady_clock::now();
    while (msSince(started) < 5000) {
        const auto answers = sim_.answers(inst_.id);
        // The first record stays empty until the late answer is out; the five second limit keeps
        // the loop from running forever.
        if (!answers.empty() && !answers[0].empty()) break;
        platSleepMs(20);
    }
    // Gives the answer time to cross loopback into the driver's socket.
    platSleepMs(50);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 200, 1, v.data(), nullptr), RESULT_OK);
    // A 3E answer carries no serial number, and both answers have the same length, so only
    // discarding old input before the request tells them apart. 0x0100 here would be the late
    // answer for D100.
    EXPECT_EQ(v[0], 0x0200);
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, McExchange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Tcp" : "Udp");
                         });

}  // namespace
