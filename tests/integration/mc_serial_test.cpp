// The MC serial driver through the exports against the MC serial controller simulator on a
// pseudo-terminal: every frame kind in every format it serves, the split limits, the bit and
// random operations, the refusals, and each answer fault with the channel working after it.
// Under Wine the simulator links its terminal where the prefix's COM20 points.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sim_client.h"

namespace {

using Words = std::vector<std::uint16_t>;

constexpr std::int32_t kSM = 0, kSD = 1, kX = 2, kM = 4, kV = 7, kD = 9, kW = 10, kTS = 11,
                       kTC = 12, kSS = 14, kSC = 15, kCS = 17, kCC = 18;
constexpr int kCh = 0;
constexpr int kCom = 20;

struct SerialCase {
    const char* frame;  // as the simulator names it
    int protocol;
    int format;
};

std::string caseName(const ::testing::TestParamInfo<SerialCase>& info) {
    return std::string("F") + info.param.frame + "Format" + std::to_string(info.param.format);
}

bool oneC(const SerialCase& c) {
    return c.protocol == PROTOCOL_MC_1C;
}

// Channel 0 opened on COM20 towards a fresh simulated controller on a pseudo-terminal.
class McSerialSimTest : public ::testing::Test {
protected:
    void start(const SerialCase& c, int timeoutMs = 1000, int ascii = -1) {
        c_ = c;
        ASSERT_TRUE(sim_.ok()) << "no simulator control: " << sim_.lastError();
        std::string line =
            std::string("new mc-serial ") + c.frame + " " + std::to_string(c.format) + " pty";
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
        setPLCVender(kCh, VENDOR_MITSUBISHI);
        setProtocol(kCh, c.protocol);
        setMCFormat(kCh, c.format);
        setIsAscii(kCh, ascii >= 0 ? ascii : (c.format == 5 ? 0 : 1));
        setCOMPort(kCh, kCom);
        setTimeout(kCh, timeoutMs);
        setAccessStnType(kCh, 0);
        setNoSumCheckFlag(kCh, 0);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
        // The open frame is served first: wait until it is in the record.
        for (int i = 0; i < 100 && frameCount() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sim_.clear(id_);
    }
    void TearDown() override {
        PLC_Close(kCh);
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
    // Words of the device in the simulator's memory.
    Words mem(const char* device, std::uint32_t address, int count) {
        return sim_.memRead(id_, device, address, count);
    }

    SerialCase c_{};
    SimClient sim_;
    int id_ = -1;
};

class McSerialRoundTrip : public McSerialSimTest, public ::testing::WithParamInterface<SerialCase> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(McSerialRoundTrip, BlockWriteAndReadAcrossTheSplitLimits) {
    Words words(70);
    for (int k = 0; k < 70; ++k) words[k] = static_cast<std::uint16_t>(0x1000 + 3 * k);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kD, 100, 70, words.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 70);
    EXPECT_EQ(mem("D", 100, 70), words);
    // 1C writes 64 words of a word device per request.
    EXPECT_EQ(frameCount(), oneC(c_) ? 2u : 1u);

    Words more(30, 0x5A5A);
    ASSERT_TRUE(sim_.memWrite(id_, "D", 170, more));
    sim_.clear(id_);
    Words back(100);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 100, 100, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(Words(back.begin(), back.begin() + 70), words);
    EXPECT_EQ(Words(back.begin() + 70, back.end()), more);
    EXPECT_EQ(frameCount(), oneC(c_) ? 2u : 1u);  // 64 and 36 on 1C

    // A bit device: 1C reads 32 words (512 bits) and writes 10 per request.
    Words bits(40);
    for (int k = 0; k < 40; ++k) bits[k] = static_cast<std::uint16_t>(0xA500 + k);
    sim_.clear(id_);
    ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kM, 0, 40, bits.data(), &done), RESULT_OK);
    EXPECT_EQ(frameCount(), oneC(c_) ? 4u : 1u);
    sim_.clear(id_);
    Words bitsBack(40);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kM, 0, 40, bitsBack.data(), &done), RESULT_OK);
    EXPECT_EQ(bitsBack, bits);
    EXPECT_EQ(frameCount(), oneC(c_) ? 2u : 1u);
}

TEST_P(McSerialRoundTrip, BitOperationsOnBitAndWordDevices) {
    ASSERT_TRUE(sim_.memWrite(id_, "M", 96, {0x0000}));
    ASSERT_EQ(PLC_SetBitDevice(kCh, kM, 100, 0), RESULT_OK);
    EXPECT_EQ(mem("M", 96, 1), Words{0x0010});
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kM, 101, 0), RESULT_OK);
    EXPECT_EQ(mem("M", 96, 1), Words{0x0030});
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kM, 100, 0), RESULT_OK);
    EXPECT_EQ(mem("M", 96, 1), Words{0x0020});

    // Word devices: bit (number AND 15) of the word, read and written back.
    ASSERT_TRUE(sim_.memWrite(id_, "D", 200, {0x8001}));
    ASSERT_EQ(PLC_SetBitDevice(kCh, kD, 200, 18), RESULT_OK);
    EXPECT_EQ(mem("D", 200, 1), Words{0x8005});
    ASSERT_EQ(PLC_ReverseBitDevice(kCh, kD, 200, 15), RESULT_OK);
    ASSERT_EQ(PLC_ResetBitDevice(kCh, kD, 200, 0), RESULT_OK);
    EXPECT_EQ(mem("D", 200, 1), Words{0x0004});
}

TEST_P(McSerialRoundTrip, RandomWriteAndRead) {
    const PlcDeviceEntry points[4] = {{kD, 300, 0}, {kD, 301, 0}, {kW, 0x1A, 0}, {kM, 16, 0}};
    const Words values = {0x1111, 0x2222, 0x3333, 0x4444};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceRandom(kCh, points, 4, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(mem("D", 300, 2), (Words{0x1111, 0x2222}));
    EXPECT_EQ(mem("W", 0x1A, 1), Words{0x3333});
    EXPECT_EQ(mem("M", 16, 1), Words{0x4444});

    sim_.clear(id_);
    Words back(4);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, points, 4, back.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(back, values);
    // 1C reads runs of neighbours as blocks: D300 x2, W1A, M16.
    EXPECT_EQ(frameCount(), oneC(c_) ? 3u : 1u);
}

const SerialCase kAllCases[] = {
    {"1c", PROTOCOL_MC_1C, 1}, {"1c", PROTOCOL_MC_1C, 2}, {"1c", PROTOCOL_MC_1C, 3},
    {"1c", PROTOCOL_MC_1C, 4}, {"2c", PROTOCOL_MC_2C, 1}, {"2c", PROTOCOL_MC_2C, 2},
    {"2c", PROTOCOL_MC_2C, 3}, {"2c", PROTOCOL_MC_2C, 4}, {"3c", PROTOCOL_MC_3C, 1},
    {"3c", PROTOCOL_MC_3C, 2}, {"3c", PROTOCOL_MC_3C, 3}, {"3c", PROTOCOL_MC_3C, 4},
    {"4c", PROTOCOL_MC_4C, 1}, {"4c", PROTOCOL_MC_4C, 2}, {"4c", PROTOCOL_MC_4C, 3},
    {"4c", PROTOCOL_MC_4C, 4}, {"4c", PROTOCOL_MC_4C, 5},
};
INSTANTIATE_TEST_SUITE_P(EveryFrameAndFormat, McSerialRoundTrip, ::testing::ValuesIn(kAllCases),
                         caseName);

class McSerialLimits : public McSerialSimTest {};

TEST_F(McSerialLimits, AccessStationTypeSetsThe4CSplits) {
    start({"4c", PROTOCOL_MC_4C, 4});
    static std::uint16_t v[1000];
    std::int32_t done = 0;
    setAccessStnType(kCh, 1);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1000, v, &done), RESULT_OK);
    EXPECT_EQ(frameCount(), 3u);  // 480, 480, 40
    static PlcDeviceEntry points[200];
    for (int k = 0; k < 200; ++k) points[k] = {kD, 2 * k, 0};
    sim_.clear(id_);
    ASSERT_EQ(PLC_ReadDeviceRandom(kCh, points, 200, v, &done), RESULT_OK);
    EXPECT_EQ(frameCount(), 3u);  // 96, 96, 8
    setAccessStnType(kCh, 2);
    sim_.clear(id_);
    ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kM, 0, 40, v, &done), RESULT_OK);
    EXPECT_EQ(frameCount(), 2u);  // 32, 8
    sim_.clear(id_);
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, points, 2, v, &done), RESULT_BAD_STATION_TYPE);
    EXPECT_EQ(frameCount(), 0u);
}

// 2C reads 960 words and takes random reads whatever AccessStnType holds; its writes and
// everything 3C sends follow it.
TEST_F(McSerialLimits, AccessStationTypeOn2CAnd3C) {
    const struct {
        SerialCase line;
        std::int32_t accessStnType;
        int words;
        std::size_t reads;
        std::size_t writes;
        std::size_t randomWrites;  // of 25 points
        std::uint32_t randomRead;
    } cases[] = {
        {{"2c", PROTOCOL_MC_2C, 1}, 2, 100, 1, 2, 3, RESULT_OK},
        {{"3c", PROTOCOL_MC_3C, 1}, 2, 100, 2, 2, 3, RESULT_BAD_STATION_TYPE},
        {{"2c", PROTOCOL_MC_2C, 4}, 1, 500, 1, 2, 1, RESULT_OK},
        {{"3c", PROTOCOL_MC_3C, 4}, 1, 500, 2, 2, 1, RESULT_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line.frame) + " AccessStnType " +
                     std::to_string(c.accessStnType));
        start(c.line);
        setAccessStnType(kCh, c.accessStnType);
        Words words(static_cast<std::size_t>(c.words));
        for (int k = 0; k < c.words; ++k) words[k] = static_cast<std::uint16_t>(0x4000 + k);
        std::int32_t done = -1;
        ASSERT_EQ(PLC_WriteDeviceBlock(kCh, kD, 1000, c.words, words.data(), &done), RESULT_OK);
        EXPECT_EQ(frameCount(), c.writes);
        sim_.clear(id_);
        Words back(words.size());
        ASSERT_EQ(PLC_ReadDeviceBlock(kCh, kD, 1000, c.words, back.data(), &done), RESULT_OK);
        EXPECT_EQ(back, words);
        EXPECT_EQ(frameCount(), c.reads);

        PlcDeviceEntry points[25];
        for (int k = 0; k < 25; ++k) points[k] = {kD, 3000 + 2 * k, 0};
        sim_.clear(id_);
        ASSERT_EQ(PLC_WriteDeviceRandom(kCh, points, 25, words.data(), &done), RESULT_OK);
        EXPECT_EQ(done, 25);
        EXPECT_EQ(frameCount(), c.randomWrites);
        sim_.clear(id_);
        EXPECT_EQ(PLC_ReadDeviceRandom(kCh, points, 25, back.data(), &done), c.randomRead);
        EXPECT_EQ(frameCount(), c.randomRead == RESULT_OK ? 1u : 0u);
        if (c.randomRead == RESULT_OK) {
            EXPECT_EQ(Words(back.begin(), back.begin() + 25),
                      Words(words.begin(), words.begin() + 25));
        }
        TearDown();
        id_ = -1;
    }
}

TEST_F(McSerialLimits, RefusalsSendNothing) {
    start({"1c", PROTOCOL_MC_1C, 4});
    std::uint16_t v[4] = {};
    std::int32_t done = -1;
    char name[20];
    std::uint16_t code = 0;
    // Types without a 1C name, SM among them.
    for (const std::int32_t type : {kSM, kSD, kV, 14, 16, 20, 21, 23, 24, 25, 27, 28, -1}) {
        EXPECT_EQ(PLC_ReadDeviceBlock(kCh, type, 0, 1, v, &done), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_WriteDeviceBlock(kCh, type, 0, 1, v, &done), RESULT_BAD_DEVICE) << type;
    }
    EXPECT_EQ(PLC_SetBitDevice(kCh, kSM, 0, 0), RESULT_BAD_DEVICE);
    const PlcDeviceEntry noName[1] = {{kSM, 0, 0}};
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, noName, 1, v, &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_WriteDeviceRandom(kCh, noName, 1, v, &done), RESULT_BAD_DEVICE);
    // Timer and counter contacts and coils take no bit writes.
    for (const std::int32_t type : {kTS, kTC, kSS, kSC, kCS, kCC}) {
        EXPECT_EQ(PLC_SetBitDevice(kCh, type, 5, 0), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_ResetBitDevice(kCh, type, 5, 0), RESULT_BAD_DEVICE) << type;
    }
    // Arguments.
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 0, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, -1, 1, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1, nullptr, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kM, -1, 0), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceRandom(kCh, nullptr, 1, v, &done), RESULT_BAD_ARGUMENT);
    const PlcDeviceEntry negative[1] = {{kD, -5, 0}};
    EXPECT_EQ(PLC_WriteDeviceRandom(kCh, negative, 1, v, &done), RESULT_BAD_ARGUMENT);
    // Decimal numbers past the field's digits.
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 1000000, 1, v, &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kCS, 100000, 1, v, &done), RESULT_BAD_DEVICE);
    // Buffer memory and the CPU model are not served on a serial line.
    EXPECT_EQ(PLC_ReadBuffer(kCh, 0, 0, 0, 1, v, &done), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(kCh, 0, 0, 0, 1, v, &done), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_GetCpuType(kCh, name, &code), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(frameCount(), 0u);
    EXPECT_EQ(done, 0);

    // Reverse of a timer contact reads its word of 16 before refusing.
    EXPECT_EQ(PLC_ReverseBitDevice(kCh, kTS, 5, 0), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 1u);
}

TEST_F(McSerialLimits, DecimalFieldOf2C3C4C) {
    start({"3c", PROTOCOL_MC_3C, 1});
    std::uint16_t v[1];
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 1000000, 1, v, nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(frameCount(), 0u);
}

// Answer faults: each gives what the receive rules give, and the next operation works.
// One answer fault: a controller switch ("set") or a transport fault ("fault"), the result
// the read that meets it gives, and how long what comes late may take to come.
struct FaultCase {
    const char* what;
    bool transport;
    const char* words;
    std::uint32_t expected;
    int settleMs = 50;
};

class McSerialFaults : public McSerialSimTest {
protected:
    // For each case: arms the fault, reads D0 and D1, checks the result; then, once what
    // comes late has come, reads again without the fault and gets the right words.
    void expectFaults(const FaultCase* cases, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const FaultCase& c = cases[i];
            ASSERT_TRUE(c.transport ? fault(c.words) : set(c.words)) << c.what;
            std::uint16_t v[2] = {};
            EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 2, v, nullptr), c.expected) << c.what;
            set("clear");
            fault("none");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.settleMs));
            v[0] = v[1] = 0;
            EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 2, v, nullptr), RESULT_OK)
                << c.what << ", after";
            EXPECT_EQ(v[0], value_) << c.what << ", after";
            EXPECT_EQ(v[1], 0x0002) << c.what << ", after";
        }
    }
    // D0 and D1 hold a value and 2. In 1C the value is one whose answer's sum check has a
    // letter in it, so that a sum written in lower case differs.
    void prepare() {
        if (c_.protocol == PROTOCOL_MC_1C) {
            static const char digits[] = "0123456789ABCDEF";
            for (value_ = 0x0A00;; ++value_) {
                // "00FF", the value, "0002" and ETX.
                unsigned sum = '0' + '0' + 'F' + 'F' + '0' + '0' + '0' + '2' + 0x03;
                for (int shift = 12; shift >= 0; shift -= 4) sum += digits[(value_ >> shift) & 15];
                if ((sum & 0xF0) >= 0xA0 || (sum & 0x0F) >= 0x0A) break;
            }
        }
        ASSERT_TRUE(sim_.memWrite(id_, "D", 0, {value_, 0x0002}));
    }
    std::uint16_t value_ = 0x0A0B;
};

TEST_F(McSerialFaults, In4CFormat1) {
    start({"4c", PROTOCOL_MC_4C, 1}, 400);
    prepare();
    const FaultCase cases[] = {
        {"NAK end code", false, "endcode 0123 once", 0x0123u},
        {"silence", true, "silent once", RESULT_NO_RESPONSE},
        {"wrong sum check", false, "sumfault wrong once", RESULT_SHORT_RESPONSE},
        {"missing sum check", false, "sumfault missing once", RESULT_OK},
        {"first byte 00", false, "firstbyte 00 once", RESULT_SHORT_RESPONSE},
        {"first byte DLE", false, "firstbyte 10 once", RESULT_SHORT_RESPONSE},
        {"dribbled", true, "dribble 2 once", RESULT_OK},
        {"wrong frame ID", false, "frameid once", RESULT_BAD_RESPONSE},
        {"too few data", false, "fewdata once", RESULT_SHORT_RESPONSE},
        // ETX first (the answer's 26 bytes up to it): the sum check comes after the single
        // grace wait and is not waited for; what comes late is discarded before the next
        // request. Right behind the ETX it is verified.
        {"sum check a poll later", true, "split 26 100 once", RESULT_OK, 150},
        {"sum check right behind", true, "split 26 0 once", RESULT_OK},
        {"late answer", true, "late 700 once", RESULT_NO_RESPONSE, 400},
    };
    expectFaults(cases, std::size(cases));
}

TEST_F(McSerialFaults, In1CFormat4AndBinary) {
    start({"1c", PROTOCOL_MC_1C, 4}, 400);
    prepare();
    const FaultCase oneC[] = {
        {"1C NAK end code", false, "endcode 0F once", 0x0Fu},
        {"lower-case sum check", false, "sumfault lower once", RESULT_SHORT_RESPONSE},
        {"missing sum check", false, "sumfault missing once", RESULT_OK},
        {"late answer", true, "late 700 once", RESULT_NO_RESPONSE, 400},
    };
    expectFaults(oneC, std::size(oneC));
    TearDown();
    id_ = -1;
    start({"4c", PROTOCOL_MC_4C, 5}, 400);
    prepare();
    const FaultCase binary[] = {
        {"binary end code", false, "endcode C059 once", 0xC059u},
        {"binary wrong sum", false, "sumfault wrong once", RESULT_SHORT_RESPONSE},
        {"binary frame ID", false, "frameid once", RESULT_BAD_RESPONSE},
        {"binary dribbled", true, "dribble 1 once", RESULT_OK},
    };
    expectFaults(binary, std::size(binary));
}

TEST_F(McSerialFaults, OneCWithBinaryAnswersAndNoTimeout) {
    start({"1c", PROTOCOL_MC_1C, 1}, 400, 0);
    std::uint16_t v[1];
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1, v, nullptr), RESULT_BAD_RESPONSE);
    EXPECT_EQ(PLC_SetBitDevice(kCh, kM, 0, 0), RESULT_BAD_RESPONSE);
    setTimeout(kCh, 0);
    EXPECT_EQ(PLC_ReadDeviceBlock(kCh, kD, 0, 1, v, nullptr), RESULT_NO_RESPONSE);
}

}  // namespace
