// MC serial requests byte for byte as they go on the line: the five formats of each frame
// kind, the binary frame with its doubled DLEs, the open frames and the sum check; and what a
// line that floods leaves of a read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mc_serial_peer.h"

namespace {

const SerialBytes kEnq{0x05};
const SerialBytes kStx{0x02};
const SerialBytes kEtx{0x03};
const SerialBytes kCrLf{0x0D, 0x0A};

class McSerialFrames : public McSerialPortTest {
protected:
    // The frame one operation writes when no answer is awaited (Timeout 0).
    template <typename Op>
    SerialBytes frameOf(Op op) {
        // With no answer awaited the operation must report RESULT_NO_RESPONSE. A different result
        // is noted without ending the test, so the drain still runs and takes the written bytes
        // off the line.
        EXPECT_EQ(op(), RESULT_NO_RESPONSE);
        return drain();
    }
};

// One port setup and the exact bytes that the same read must put on the line under it.
struct FrameCase {
    int protocol;
    int format;
    SerialBytes expected;
};

TEST_F(McSerialFrames, BlockReadOf3WordsAtD100InEveryFrameAndFormat) {
    // The 1C frame reads as 00, FF, QR, 0, D000100, 03 and the sum check. Its characters add up to
    // 0x387, hence "87". Format 2 puts the block number "00" in front, which adds 0x60 and gives
    // "E7"; format 3 counts ETX as well, so 87 becomes "8A". CR LF in format 4 is not counted. In
    // binary, 100 goes as 0x64 0x00 0x00, then 0xA8 and the count 0x03 0x00, and the length 0x12
    // is the 18 bytes from 0xF8 to that count.
    const FrameCase cases[] = {
        {PROTOCOL_MC_1C, 1, kEnq + "00FFQR0D0001000387"},
        {PROTOCOL_MC_1C, 2, kEnq + "0000FFQR0D00010003E7"},
        {PROTOCOL_MC_1C, 3, kStx + "00FFQR0D00010003" + kEtx + "8A"},
        {PROTOCOL_MC_1C, 4, kEnq + "00FFQR0D0001000387" + kCrLf},
        {PROTOCOL_MC_2C, 1, kEnq + "FB00002D*0001000003CC"},
        {PROTOCOL_MC_3C, 1, kEnq + "F90000FF0004010000D*000100000302"},
        {PROTOCOL_MC_4C, 1, kEnq + "F80000FF03FF000004010000D*000100000350"},
        {PROTOCOL_MC_4C, 3, kStx + "F80000FF03FF000004010000D*0001000003" + kEtx + "53"},
        {PROTOCOL_MC_4C, 4, kEnq + "F80000FF03FF000004010000D*000100000350" + kCrLf},
        {PROTOCOL_MC_4C, 5,
         SerialBytes{0x10, 0x02, 0x12, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00,
                     0x01, 0x04, 0x00, 0x00, 0x64, 0x00, 0x00, 0xA8, 0x03, 0x00, 0x10, 0x03} +
             "1F"},
    };
    for (const FrameCase& c : cases) {
        open(c.protocol, c.format, 1);
        std::uint16_t v[3];
        // Device 9 is D, read from number 100 for 3 words. The array is only there to be passed,
        // since no answer comes to fill it. Comparing hex text makes a mismatch readable.
        EXPECT_EQ(serialHex(frameOf(
                      [&] { return kMcSerialOps.ReadDeviceBlock(0, 9, 100, 3, v, nullptr); })),
                  serialHex(c.expected))
            << "protocol " << c.protocol << " format " << c.format;
        PLC_Close(0);
    }
}

TEST_F(McSerialFrames, OpenFramesAndFormat5LeavesBinary) {
    // The open helper returns what opening the port wrote: a single 0x0C in the ASCII format 1,
    // with CR LF behind it in format 4, and a whole binary frame in format 5.
    EXPECT_EQ(open(PROTOCOL_MC_4C, 1, 1), (SerialBytes{0x0C}));
    PLC_Close(0);
    EXPECT_EQ(open(PROTOCOL_MC_1C, 4, 1), (SerialBytes{0x0C, 0x0D, 0x0A}));
    PLC_Close(0);
    // This frame has a length field of 0 although bytes follow it. They are still in the sum: 0xF8
    // + 0xFF + 0xFF + 0x03 + 0x15 + 0x16 is 0x324, sent as "24".
    EXPECT_EQ(serialHex(open(PROTOCOL_MC_4C, 5, 1)),
              serialHex(SerialBytes{0x10, 0x02, 0x00, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03,
                                    0x00, 0x00, 0x15, 0x16, 0x00, 0x00, 0x10, 0x03} +
                        "24"));
    EXPECT_EQ(getIsAscii(0), 0);
}

TEST_F(McSerialFrames, RequestsOfEachOperation) {
    // D100 and W1A. Numbers of D are written in decimal and those of W in hexadecimal, so the
    // frames below hold D*000100 and W*00001A.
    const PlcDeviceEntry randomPoints[2] = {{9, 100, 0}, {10, 0x1A, 0}};
    const std::uint16_t words[2] = {0x1234, 0xABCD};
    // The operation is a plain function pointer, so its lambda can't capture anything; the points
    // and words come in as arguments, and each case uses those it needs.
    struct Case {
        const char* what;
        int protocol;
        int format;
        int accessStnType;
        ResultCode (*op)(const PlcDeviceEntry*, const std::uint16_t*);
        SerialBytes expected;
    };
    // For 1C, an access station type of 0 gives the command JW with a six-digit number (M000100),
    // and 1 gives BW with four digits (M0100). In the binary frames a data or address byte of 0x10
    // is sent twice but counted once, in the length and in the sum. Setting M100 has the value
    // byte 0x10, a length of 0x13 for 12 + 7 bytes and a sum of 0x427, so "27".
    const Case cases[] = {
        {"1C set M100, first form", PROTOCOL_MC_1C, 1, 0,
         [](const PlcDeviceEntry*, const std::uint16_t*) {
             return kMcSerialOps.SetBitDevice(0, 4, 100, 0);
         },
         kEnq + "00FFJW0M000100011BD"},
        {"1C set M100, second form", PROTOCOL_MC_1C, 1, 1,
         [](const PlcDeviceEntry*, const std::uint16_t*) {
             return kMcSerialOps.SetBitDevice(0, 4, 100, 0);
         },
         kEnq + "00FFBW0M010001155"},
        {"4C random read of D100 and W1A", PROTOCOL_MC_4C, 4, 0,
         [](const PlcDeviceEntry* p, const std::uint16_t*) {
             std::uint16_t v[2];
             return kMcSerialOps.ReadDeviceRandom(0, p, 2, v, nullptr);
         },
         kEnq + "F80000FF03FF0000040300000200D*000100W*00001A04" + kCrLf},
        {"4C block write to D100", PROTOCOL_MC_4C, 4, 0,
         [](const PlcDeviceEntry*, const std::uint16_t* w) {
             return kMcSerialOps.WriteDeviceBlock(0, 9, 100, 2, w, nullptr);
         },
         kEnq + "F80000FF03FF000014010000D*00010000021234ABCD24" + kCrLf},
        {"binary block write to D100", PROTOCOL_MC_4C, 5, 0,
         [](const PlcDeviceEntry*, const std::uint16_t* w) {
             return kMcSerialOps.WriteDeviceBlock(0, 9, 100, 2, w, nullptr);
         },
         SerialBytes{0x10, 0x02, 0x16, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03,
                     0x00, 0x00, 0x01, 0x14, 0x00, 0x00, 0x64, 0x00, 0x00, 0xA8,
                     0x02, 0x00, 0x34, 0x12, 0xCD, 0xAB, 0x10, 0x03} +
             "F0"},
        {"binary set M100", PROTOCOL_MC_4C, 5, 0,
         [](const PlcDeviceEntry*, const std::uint16_t*) {
             return kMcSerialOps.SetBitDevice(0, 4, 100, 0);
         },
         SerialBytes{0x10, 0x02, 0x13, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x01,
                     0x14, 0x01, 0x00, 0x64, 0x00, 0x00, 0x90, 0x01, 0x00, 0x10, 0x10, 0x10, 0x03} +
             "27"},
        {"binary read at D16, its address byte doubled", PROTOCOL_MC_4C, 5, 0,
         [](const PlcDeviceEntry*, const std::uint16_t*) {
             std::uint16_t v[3];
             return kMcSerialOps.ReadDeviceBlock(0, 9, 16, 3, v, nullptr);
         },
         SerialBytes{0x10, 0x02, 0x12, 0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x01,
                     0x04, 0x00, 0x00, 0x10, 0x10, 0x00, 0x00, 0xA8, 0x03, 0x00, 0x10, 0x03} +
             "CB"},
        {"2C block write digit and ASCII fields", PROTOCOL_MC_2C, 1, 0,
         [](const PlcDeviceEntry*, const std::uint16_t* w) {
             return kMcSerialOps.WriteDeviceBlock(0, 2, 0x1F, 1, w, nullptr);
         },
         kEnq + "FB00004X*00001F00011234" + "C0"},
        {"1C random write, second form", PROTOCOL_MC_1C, 1, 1,
         [](const PlcDeviceEntry* p, const std::uint16_t* w) {
             return kMcSerialOps.WriteDeviceRandom(0, p, 2, w, nullptr);
         },
         kEnq + "00FFWT002D0100" + "1234" + "W001A" + "ABCD" + "2B"},
    };
    for (const Case& c : cases) {
        open(c.protocol, c.format, 1);
        setAccessStnType(0, c.accessStnType);
        // The points and words are handed over here, and the frame is taken before the port is
        // closed for the next case.
        EXPECT_EQ(serialHex(frameOf([&] { return c.op(randomPoints, words); })),
                  serialHex(c.expected))
            << c.what;
        PLC_Close(0);
    }
}

TEST_F(McSerialFrames, LineOptions) {
    std::uint16_t v[1];
    // Reads one word at D0. The three requests below differ only through the port's settings.
    const auto read1 = [&] { return kMcSerialOps.ReadDeviceBlock(0, 9, 0, 1, v, nullptr); };
    // Format 4 without the sum check: the data, then CR LF.
    open(PROTOCOL_MC_1C, 4, 1);
    setNoSumCheckFlag(0, 1);
    EXPECT_EQ(frameOf(read1), kEnq + "00FFQR0D00000001" + kCrLf);
    PLC_Close(0);
    // Format 5 without the sum check ends with DLE ETX, the station 16 still doubled.
    open(PROTOCOL_MC_4C, 5, 0);
    // Station 16 is the byte 0x10, the same as DLE, so it is doubled on the line while the length
    // stays 0x12.
    setStnNoC24(0, 16);
    EXPECT_EQ(serialHex(frameOf(read1)),
              serialHex(SerialBytes{0x10, 0x02, 0x12, 0x00, 0xF8, 0x10, 0x10, 0x00, 0xFF,
                                    0xFF, 0x03, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0xA8, 0x01, 0x00, 0x10, 0x03}));
    // The last request expects a sum check and station 00 again.
    setNoSumCheckFlag(0, 0);
    setStnNoC24(0, 0);
    PLC_Close(0);
    // Format 2's block number is the low byte of the frame serial number.
    open(PROTOCOL_MC_1C, 2, 1);
    // Set after the port is open and just before the request. The block number shows as "01" and
    // raises the sum check by one, from E4 to E5.
    g_state[0].frameSerialNumber = 0x0101;
    EXPECT_EQ(frameOf(read1), kEnq + "0100FFQR0D00000001" + "E5");
}

TEST_F(McSerialFrames, SumCheckIsTheLow8BitsOfTheByteSum) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // The second index is exclusive: 0x61 + 0x62 + 0x63 is 0x126, which leaves 0x26. The range 1
    // to 2 holds just the b, and an empty range gives 0.
    EXPECT_EQ(mcSumCheck(abc, 0, 3), 0x26);
    EXPECT_EQ(mcSumCheck(abc, 1, 2), 'b');
    EXPECT_EQ(mcSumCheck(abc, 2, 2), 0);
}

}  // namespace

namespace {

// A line that floods: the wait ends when the receive buffer is full, not at the time-out, no
// value is taken from the flood, and its rest is discarded before the next request.
class McSerialFlood : public McSerialPortTest {};

TEST_F(McSerialFlood, FullBufferEndsTheWaitAndTheRestIsDiscarded) {
    open(PROTOCOL_MC_4C, 4, 1, 3000);
    // Neither answer holds this value, so it shows whether the failed read touched the array.
    std::uint16_t v[2] = {0xAAAA, 0xAAAA};
    ResultCode result = RESULT_OK;
    const auto read = [&] { result = kMcSerialOps.ReadDeviceBlock(0, 9, 0, 2, v, nullptr); };

    const auto started = std::chrono::steady_clock::now();
    // The read blocks until its answer comes, so it runs on a thread of its own while the test
    // plays the other end of the line. The result is looked at only after the join, as both
    // threads share it.
    std::thread flooded(read);
    // Waits for the request to arrive first. Bytes sent earlier could be discarded as left over
    // from before the request.
    EXPECT_FALSE(drain(1000).empty());
    // There is no ETX among the 5000 characters, so no end rule can be met and only the full
    // buffer can stop the wait.
    answer(kStx + std::string(5000, '0').c_str());
    flooded.join();
    EXPECT_EQ(result, RESULT_SHORT_RESPONSE);
    // The time-out is 3000 ms, so finishing within 2500 ms shows that the wait did not run to its
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    EXPECT_EQ(v[0], 0xAAAA);
    EXPECT_EQ(v[1], 0xAAAA);

    SerialBytes good = kStx + "F80000FF03FF0000" + "12340005" + kEtx;
    unsigned sum = 0;
    // Starts at 1 to leave out STX and includes ETX. The total is 0x50B, so the sum check is "0B",
    // and the format needs its leading zero.
    for (std::size_t i = 1; i < good.size(); ++i) sum += good[i];
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
    good = good + digits + kCrLf;
    // The second read succeeds only if nothing of the flood is left, as stray zeros in front of
    // STX would spoil the start of the answer.
    std::thread next(read);
    EXPECT_FALSE(drain(1000).empty());
    answer(good);
    next.join();
    EXPECT_EQ(result, RESULT_OK);
    EXPECT_EQ(v[0], 0x1234);
    EXPECT_EQ(v[1], 0x0005);
}

}  // namespace
