// MC Ethernet operations against a scripted loopback controller: the request bytes they
// send, how they split transfers, and which arguments they refuse without sending.
#include <gtest/gtest.h>

#include "mc_peer.h"

namespace {

constexpr McCoding k1EBin{McFrame::k1E, false};
constexpr McCoding k1EAsc{McFrame::k1E, true};
constexpr McCoding k3EBin{McFrame::k3E, false};
constexpr McCoding k3EAsc{McFrame::k3E, true};
constexpr McCoding k4EBin{McFrame::k4E, false};
constexpr McCoding k4EAsc{McFrame::k4E, true};

// The length field 0x000C counts the 12 bytes after it: two of timer, two of command, two of
// subcommand, and the six bytes of device number, code and count that a test appends. A request
// with a longer or shorter tail needs another length, so this header fits only block reads.
const McBytes kHeader3EBinRead = {0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0C,
                                  0x00, 0x14, 0x00, 0x01, 0x04, 0x00, 0x00};

// The first argument is taken by value, so appending to it leaves a shared constant such as the 3E
// read header unchanged.
McBytes cat(McBytes a, const McBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lets an ASCII frame be compared with a literal and cut with substr, where offsets count
// characters.
std::string str(const McBytes& b) {
    return std::string(b.begin(), b.end());
}

// Each test gets its own peer, so its frame list starts empty. The peer outlives a PLC_Close and a
// new open within one test, so frames from before a reopening stay in the list and the index
// passed to a responder runs on.
class McRequests : public McPeerTest {};

TEST_F(McRequests, BlockReadOfThreeWords) {
    open(k3EBin);
    answerWords(3);
    std::uint16_t v[3] = {};
    // Starts at a value no transfer yields, so the 3 below must have been written by the call.
    std::int32_t done = -1;
    ASSERT_EQ(mcReadDeviceBlock(0, 9, 100, 3, v, &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(v[0], 0x1000);
    EXPECT_EQ(v[2], 0x1002);
    // An ASSERT, because the next line indexes the list and must not run if nothing arrived.
    ASSERT_EQ(peer_.frames().size(), 1u);
    // D100 travels as the number 0x000064 in three bytes, low byte first, then the device code
    // 0xA8 and the count 3 in two bytes.
    EXPECT_EQ(peer_.frames()[0], cat(kHeader3EBinRead, {0x64, 0x00, 0x00, 0xA8, 0x03, 0x00}));
}

TEST_F(McRequests, BlockReadOfThreeWordsInAscii) {
    open(k3EAsc);
    answerWords(3);
    std::uint16_t v[3] = {};
    ASSERT_EQ(mcReadDeviceBlock(0, 9, 100, 3, v, nullptr), RESULT_OK);
    EXPECT_EQ(v[1], 0x1001);
    // In ASCII the length counts characters: 0018 is 24, made of three fields of 4, the device
    // code of 2, the number of 6 and the count of 4. The code now stands before the number, and
    // the D number is decimal.
    EXPECT_EQ(str(peer_.frames().at(0)), "500000FF03FF000018001404010000D*0001000003");
}

// The same two words to D100 in four codings. 1E puts the device number first in binary but the
// code 4420 first in ASCII, writes the number in hexadecimal (64) and has no length field. The 3E
// and 4E lengths grow with the data: 24 + 8 = 32 characters (0020) and 12 + 4 = 16 bytes (0x10).
TEST_F(McRequests, BlockWritesInEveryFrame) {
    const std::uint16_t words[2] = {0x1234, 0xABCD};
    const struct {
        McCoding coding;
        McBytes expected;
    } cases[] = {
        {k1EBin,
         {0x03, 0xFF, 0x14, 0x00, 0x64, 0x00, 0x00, 0x00, 0x20, 0x44, 0x02, 0x00, 0x34, 0x12, 0xCD,
          0xAB}},
        {k1EAsc, mcText("03FF0014442000000064"
                        "0200"
                        "1234ABCD")},
        {k3EAsc, mcText("500000FF03FF00002000141401"
                        "0000D*0001000002"
                        "1234ABCD")},
        {k4EBin,
         {0x54, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x10, 0x00, 0x14, 0x00,
          0x01, 0x14, 0x00, 0x00, 0x64, 0x00, 0x00, 0xA8, 0x02, 0x00, 0x34, 0x12, 0xCD, 0xAB}},
    };
    for (const auto& c : cases) {
        // The channel must be closed before its protocol is set anew, since the setter refuses
        // that on an open channel.
        PLC_Close(0);
        open(c.coding);
        // The peer keeps the frames of the earlier codings, so the check is on one more frame than
        // before, not on one frame in all.
        const std::size_t before = peer_.frames().size();
        // Must follow open(): answerWords copies the coding that open() stored, and would
        // otherwise answer in the previous frame. A positive answer to a write carries no data,
        // hence 0 words.
        answerWords(0);
        std::int32_t done = -1;
        ASSERT_EQ(mcWriteDeviceBlock(0, 9, 100, 2, words, &done), RESULT_OK);
        EXPECT_EQ(done, 2);
        ASSERT_EQ(peer_.frames().size(), before + 1);
        EXPECT_EQ(peer_.frames().back(), c.expected) << str(peer_.frames().back());
    }
}

TEST_F(McRequests, ThousandWordsAreSplitAt960) {
    open(k3EAsc);
    // The answer must hold as many words as that request asks for: 960 for the first and the
    // remaining 40 for the second.
    peer_.respond([](const McBytes& request, int index) {
        return McPeer::Reply{
            {mcPositiveAnswer(k3EAsc, request, mcWordData(k3EAsc, index == 0 ? 960 : 40))}};
    });
    // Static keeps the large array off the stack.
    static std::uint16_t v[1000];
    std::int32_t done = 0;
    ASSERT_EQ(mcReadDeviceBlock(0, 4, 0, 1000, v, &done), RESULT_OK);
    EXPECT_EQ(done, 1000);
    // Each answer's data begin again at 0x1000, so this value at index 960 shows that the second
    // part was stored directly behind the first.
    EXPECT_EQ(v[960], 0x1000);
    // The first 30 characters of a 3E ASCII request run up to the end of the subcommand. What
    // follows is code, number and count: 03C0 is 960 and 0028 is 40.
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 2u);
    // A word of M holds 16 devices: the second request starts at M15360.
    EXPECT_EQ(str(frames[0]).substr(30), "M*00000003C0");
    EXPECT_EQ(str(frames[1]).substr(30), "M*0153600028");
}

TEST_F(McRequests, BitWrites) {
    open(k3EAsc);
    answerWords(0);
    // M is a bit device, so the bit argument 9 has no effect: the request names M5 itself.
    // Subcommand 0001 selects bit units, and the value is a single character, which makes the
    // length 24 + 1 = 25 (0019).
    ASSERT_EQ(mcSetBitDevice(0, 4, 5, 9), RESULT_OK);
    ASSERT_EQ(peer_.frames().size(), 1u);
    EXPECT_EQ(str(peer_.frames()[0]),
              "500000FF03FF00001900141401"
              "0001M*0000050001"
              "1");

    PLC_Close(0);
    open(k1EBin);
    answerWords(0);
    ASSERT_EQ(mcResetBitDevice(0, 3, 0x2A, 0), RESULT_OK);
    // 1E has a command of its own for writing bits, 0x02 in place of 0x03. After the number 0x2A
    // and the code come a count of 1, a zero byte and the value 0 for off.
    EXPECT_EQ(peer_.frames().back(), (McBytes{0x02, 0xFF, 0x14, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x20,
                                              0x59, 0x01, 0x00, 0x00}));
}

// A bit inside a word device has no request of its own here: each call reads the whole word,
// changes one bit and writes the word back, so two calls make four frames.
TEST_F(McRequests, WordBitIsReadChangedAndWrittenBack) {
    open(k3EBin);
    peer_.respond([](const McBytes& request, int index) {
        // Reads and writes alternate; D10 holds 0x8001 at each read.
        const McBytes data = index % 2 == 0 ? McBytes{0x01, 0x80} : McBytes{};
        // The peer does not keep what is written, so the second call starts from 0x8001 again and
        // its result shows no trace of the first.
        return McPeer::Reply{{mcPositiveAnswer(k3EBin, request, data)}};
    });
    ASSERT_EQ(mcSetBitDevice(0, 9, 10, 17), RESULT_OK);
    ASSERT_EQ(mcReverseBitDevice(0, 9, 10, 15), RESULT_OK);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], cat(kHeader3EBinRead, {0x0A, 0x00, 0x00, 0xA8, 0x01, 0x00}));
    // Bit 17 AND 15 = bit 1 set: 0x8003.
    EXPECT_EQ(McBytes(frames[1].end() - 2, frames[1].end()), (McBytes{0x03, 0x80}));
    // Reversing bit 15 of 0x8001 clears it, which leaves 0x0001.
    EXPECT_EQ(McBytes(frames[3].end() - 2, frames[3].end()), (McBytes{0x01, 0x00}));
}

// The current state has to be read before it can be reversed. The read fetches a word, but the
// write that follows addresses the single bit device.
TEST_F(McRequests, ReverseOfABitDeviceReadsTheWordHoldingIt) {
    open(k3EBin);
    peer_.respond([](const McBytes& request, int index) {
        const McBytes data = index == 0 ? McBytes{0x00, 0x80} : McBytes{};  // X1F is on
        return McPeer::Reply{{mcPositiveAnswer(k3EBin, request, data)}};
    });
    ASSERT_EQ(mcReverseBitDevice(0, 2, 0x1F, 0), RESULT_OK);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 2u);
    // The word read starts at the multiple of 16 below the device: X1F lies in the word from X10,
    // as its bit 15.
    EXPECT_EQ(frames[0], cat(kHeader3EBinRead, {0x10, 0x00, 0x00, 0x9C, 0x01, 0x00}));
    // Skipping 11 bytes leaves out the subheader, route, length and timer. The rest is command
    // 0x1401 in bit units for one device at X1F, with the value 0 because X1F was on.
    EXPECT_EQ(McBytes(frames[1].begin() + 11, frames[1].end()),
              (McBytes{0x01, 0x14, 0x01, 0x00, 0x1F, 0x00, 0x00, 0x9C, 0x01, 0x00, 0x00}));
}

TEST_F(McRequests, RefusalsSendNothing) {
    open(k3EBin);
    answerWords(1);
    std::uint16_t v[4] = {};
    std::int32_t done = 7;
    // The bad type 28 stands last, so a call with count 3 must check the entire list before it
    // sends, while a call with count 2 sees valid entries alone.
    const PlcDeviceEntry three[3] = {{9, 0, 0}, {9, 1, 0}, {28, 2, 0}};
    const PlcDeviceEntry negative[2] = {{9, 0, 0}, {9, -1, 0}};
    // The calls run while the table is being built, in the order of its rows. Some rows break two
    // rules to fix which result wins: type 40 with start -1, and selector 90 with null values,
    // both give RESULT_BAD_ARGUMENT, so arguments are checked before the device type or module.
    const struct {
        const char* what;
        ResultCode result;
        ResultCode expected;
    } cases[] = {
        {"null values", mcReadDeviceBlock(0, 9, 0, 1, nullptr, &done), RESULT_BAD_ARGUMENT},
        {"negative start", mcReadDeviceBlock(0, 9, -1, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"count 0", mcWriteDeviceBlock(0, 9, 0, 0, v, &done), RESULT_BAD_ARGUMENT},
        {"argument before type", mcReadDeviceBlock(0, 40, -1, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"type 28", mcReadDeviceBlock(0, 28, 0, 1, v, &done), RESULT_BAD_DEVICE},
        {"negative type", mcWriteDeviceBlock(0, -1, 0, 1, v, &done), RESULT_BAD_DEVICE},
        {"set TS5", mcSetBitDevice(0, 11, 5, 0), RESULT_BAD_DEVICE},
        {"set type 30", mcSetBitDevice(0, 30, 5, 0), RESULT_BAD_DEVICE},
        {"bit on negative number", mcSetBitDevice(0, 4, -16, 0), RESULT_BAD_ARGUMENT},
        {"random null list", mcReadDeviceRandom(0, nullptr, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"random count 0", mcWriteDeviceRandom(0, three, 0, v, &done), RESULT_BAD_ARGUMENT},
        {"random type 28", mcWriteDeviceRandom(0, three, 3, v, &done), RESULT_BAD_DEVICE},
        {"random negative number", mcReadDeviceRandom(0, negative, 2, v, &done),
         RESULT_BAD_ARGUMENT},
        {"buffer selector 90", mcReadBuffer(0, 90, 0, 0, 1, v, &done), RESULT_BAD_MODULE},
        {"buffer selector -2", mcWriteBuffer(0, -2, 0, 0, 1, v, &done), RESULT_BAD_MODULE},
        {"buffer negative start", mcReadBuffer(0, -1, 0, -1, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"buffer null values", mcWriteBuffer(0, 90, 0, 0, 1, nullptr, &done), RESULT_BAD_ARGUMENT},
        {"cpu both null", mcGetCpuType(0, nullptr, nullptr), RESULT_BAD_ARGUMENT},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // The rows share one counter, so this sees what the last call to write it left there; the
    // starting 7 is gone.
    EXPECT_EQ(done, 0);

    g_mc[0].AccessStnType = 2;
    // Random reads are refused for this station type even though both entries used are valid.
    EXPECT_EQ(mcReadDeviceRandom(0, three, 2, v, &done), RESULT_BAD_STATION_TYPE);
    // Covers the whole test: neither the table nor the station type check let a request out.
    EXPECT_TRUE(peer_.frames().empty());
}

TEST_F(McRequests, RefusalsOn1E) {
    open(k1EBin);
    answerWords(1);
    std::uint16_t v[2] = {};
    char name[16];
    EXPECT_EQ(mcReadDeviceBlock(0, 5, 0, 1, v, nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(mcSetBitDevice(0, 5, 0, 0), RESULT_BAD_DEVICE);
    // A buffer selector that 1E refuses gives RESULT_BAD_DEVICE, where the 3E cases for selectors
    // 90 and -2 give RESULT_BAD_MODULE.
    EXPECT_EQ(mcReadBuffer(0, 31, 0, 0, 1, v, nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(mcGetCpuType(0, name, nullptr), RESULT_NOT_SUPPORTED);
    // With both outputs null the argument error comes before the one for the unsupported frame.
    EXPECT_EQ(mcGetCpuType(0, nullptr, nullptr), RESULT_BAD_ARGUMENT);
    const PlcDeviceEntry noCode[1] = {{1, 0, 0}};
    EXPECT_EQ(mcWriteDeviceRandom(0, noCode, 1, v, nullptr), RESULT_BAD_DEVICE);
    EXPECT_EQ(mcReadDeviceRandom(0, noCode, 1, v, nullptr), RESULT_BAD_DEVICE);
    EXPECT_TRUE(peer_.frames().empty());
}

// The device type is refused for the write alone. The read of the word holding number 5, which
// starts at 0, has gone out by then, so this refusal costs one request, unlike those for setting a
// bit.
TEST_F(McRequests, ReverseOfTS5ReadsTS0BeforeRefusing) {
    open(k3EBin);
    answerWords(1);
    EXPECT_EQ(mcReverseBitDevice(0, 11, 5, 0), RESULT_BAD_DEVICE);
    ASSERT_EQ(peer_.frames().size(), 1u);
    EXPECT_EQ(peer_.frames()[0], cat(kHeader3EBinRead, {0x00, 0x00, 0x00, 0xC1, 0x01, 0x00}));
}

TEST_F(McRequests, AProtocolThatIsNoEthernetFrameIsRefused) {
    open(k3EBin);
    answerWords(1);
    // A record that names no 1E, 3E or 4E frame (the setter refuses it on an open channel).
    g_config[0].Protocol = PROTOCOL_FA3_ETHERNET;
    std::uint16_t v[1] = {};
    const PlcDeviceEntry list[1] = {{9, 0, 0}};
    char name[16];
    // These calls have valid arguments, so no earlier check can hide the result for the missing
    // driver.
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 1, v, nullptr), RESULT_NO_DRIVER);
    EXPECT_EQ(mcSetBitDevice(0, 4, 0, 0), RESULT_NO_DRIVER);
    EXPECT_EQ(mcReadDeviceRandom(0, list, 1, v, nullptr), RESULT_NO_DRIVER);
    EXPECT_EQ(mcWriteDeviceRandom(0, list, 1, v, nullptr), RESULT_NO_DRIVER);
    EXPECT_EQ(mcReadBuffer(0, -1, 0, 0, 1, v, nullptr), RESULT_NO_DRIVER);
    EXPECT_EQ(mcGetCpuType(0, name, nullptr), RESULT_NO_DRIVER);
    EXPECT_TRUE(peer_.frames().empty());
}

TEST_F(McRequests, SixDigitLimitOfDecimalAsciiFields) {
    open(k3EAsc);
    peer_.respond([](const McBytes& request, int) {
        return McPeer::Reply{{mcPositiveAnswer(k3EAsc, request, mcWordData(k3EAsc, 960))}};
    });
    static std::uint16_t v[1000];
    std::int32_t done = 0;
    // The first request starts at D999500; the second would start at D1000460.
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 999500, 1000, v, &done), RESULT_BAD_ARGUMENT);
    // A refusal halfway keeps the count of what was transferred. The limit applies to the start
    // number of a request: the first one runs on to D1000459 but starts at a six-digit number, so
    // it is sent.
    EXPECT_EQ(done, 960);
    EXPECT_EQ(peer_.frames().size(), 1u);
    EXPECT_EQ(mcSetBitDevice(0, 4, 1000000, 0), RESULT_BAD_ARGUMENT);
    // The first entry is valid, but one number of seven digits refuses the list as a whole and the
    // frame count stays at 1.
    const PlcDeviceEntry list[2] = {{9, 5, 0}, {26, 1000000, 0}};
    EXPECT_EQ(mcWriteDeviceRandom(0, list, 2, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(peer_.frames().size(), 1u);
    // Hexadecimal numbering holds any 24-bit number in six digits.
    answerWords(1);
    EXPECT_EQ(mcReadDeviceBlock(0, 27, 0xFFFFFF, 1, v, &done), RESULT_OK);
}

TEST_F(McRequests, SplitReadIsRefusedWhereItWouldPassTheLastDeviceNumber) {
    // Both binary frames carry the device number in three bytes, so 0xFFFFFF is the last one they
    // can name.
    for (const McCoding c : {k3EBin, k4EBin}) {
        PLC_Close(0);
        open(c);
        peer_.respond([c](const McBytes& request, int) {
            return McPeer::Reply{{mcPositiveAnswer(c, request, mcWordData(c, 960))}};
        });
        static std::uint16_t v[1000];
        // The array is static and keeps the first pass's values, so it is filled again for each
        // coding. The pattern shows below that nothing was stored past word 959.
        std::fill(std::begin(v), std::end(v), 0xEEEE);
        std::int32_t done = 0;
        const std::size_t before = peer_.frames().size();
        // 960 words from 0xFFFC40 end at 0xFFFFFF; the next request would start at D0.
        EXPECT_EQ(mcReadDeviceBlock(0, 9, 0xFFFC40, 1000, v, &done), RESULT_BAD_ARGUMENT);
        EXPECT_EQ(done, 960);
        EXPECT_EQ(v[959], 0x1000 + 959);
        EXPECT_EQ(v[960], 0xEEEE);
        ASSERT_EQ(peer_.frames().size(), before + 1);
        // Bit devices: 16 numbers per word, so M0xFFFFF0 holds one word and no more.
        EXPECT_EQ(mcReadDeviceBlock(0, 4, 0xFFFFF0, 2, v, &done), RESULT_BAD_ARGUMENT);
        // 0x1000000 cut to three bytes would be 0, and the write would land on D0.
        EXPECT_EQ(mcWriteDeviceBlock(0, 9, 0x1000000, 1, v, &done), RESULT_BAD_ARGUMENT);
        EXPECT_EQ(mcSetBitDevice(0, 4, 0x1000000, 0), RESULT_BAD_ARGUMENT);
        // Cut to three bytes, 0x1000005 would become 5, the same device as the first entry.
        const PlcDeviceEntry list[2] = {{9, 5, 0}, {9, 0x1000005, 0}};
        EXPECT_EQ(mcWriteDeviceRandom(0, list, 2, v, &done), RESULT_BAD_ARGUMENT);
        EXPECT_EQ(mcReadDeviceRandom(0, list, 2, v, &done), RESULT_BAD_ARGUMENT);
        // Of all the calls in this pass, just the first part of the split read was sent.
        EXPECT_EQ(peer_.frames().size(), before + 1);
    }
}

TEST_F(McRequests, RandomReadLayouts) {
    const PlcDeviceEntry list[2] = {{9, 100, 0}, {2, 0x20, 0}};
    open(k3EBin);
    answerWords(2);
    std::uint16_t v[2] = {};
    std::int32_t done = 0;
    ASSERT_EQ(mcReadDeviceRandom(0, list, 2, v, &done), RESULT_OK);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(v[1], 0x1001);
    // A random read starts its list with two one-byte counts, two words and no double words, and
    // then gives number and code for each device. The length is 6 + 2 + 2 * 4 = 16.
    EXPECT_EQ(peer_.frames().at(0),
              (McBytes{0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x10, 0x00, 0x14, 0x00, 0x03, 0x04,
                       0x00, 0x00, 0x02, 0x00, 0x64, 0x00, 0x00, 0xA8, 0x20, 0x00, 0x00, 0x9C}));

    PLC_Close(0);
    open(k3EAsc);
    answerWords(2);
    ASSERT_EQ(mcReadDeviceRandom(0, list, 2, v, &done), RESULT_OK);
    // The ASCII layout swaps code and number. D is written in decimal (000100) and X in
    // hexadecimal (000020).
    EXPECT_EQ(str(peer_.frames().back()),
              "500000FF03FF00002000140403"
              "0000"
              "0200D*000100X*000020");
}

TEST_F(McRequests, RandomReadOn1EIsMadeOfBlockReads) {
    open(k1EBin);
    peer_.respond([](const McBytes& request, int) {
        // Byte 10 of a binary 1E block read is the word count, after four bytes of header, four of
        // number and two of code. Using it gives every group an answer of the right size.
        return McPeer::Reply{{mcPositiveAnswer(k1EBin, request, mcWordData(k1EBin, request[10]))}};
    });
    // D100 and D101 follow each other and form one read, and D103 leaves a gap and needs its own.
    // M0 and M16 are neighbours too, since a word of M spans 16 numbers, so they become one read
    // of two words.
    const PlcDeviceEntry list[5] = {{9, 100, 0}, {9, 101, 0}, {9, 103, 0}, {4, 0, 0}, {4, 16, 0}};
    std::uint16_t v[5] = {};
    std::int32_t done = 0;
    ASSERT_EQ(mcReadDeviceRandom(0, list, 5, v, &done), RESULT_OK);
    EXPECT_EQ(done, 5);
    // Data restart at 0x1000 in each answer, so each 0x1000 marks the first entry of a group.
    const std::uint16_t expected[5] = {0x1000, 0x1001, 0x1000, 0x1000, 0x1001};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(v[k], expected[k]) << k;
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 3u);
    const McBytes fields[3] = {{0x64, 0x00, 0x00, 0x00, 0x20, 0x44, 0x02, 0x00},
                               {0x67, 0x00, 0x00, 0x00, 0x20, 0x44, 0x01, 0x00},
                               {0x00, 0x00, 0x00, 0x00, 0x20, 0x4D, 0x02, 0x00}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(frames[k], cat({0x01, 0xFF, 0x14, 0x00}, fields[k])) << k;
    }

    // Records of different types never join a group.
    const PlcDeviceEntry mixed[3] = {{9, 100, 0}, {4, 0, 0}, {9, 101, 0}};
    ASSERT_EQ(mcReadDeviceRandom(0, mixed, 3, v, &done), RESULT_OK);
    EXPECT_EQ(peer_.frames().size(), 6u);
}

TEST_F(McRequests, RandomWritesSplitByStationType) {
    open(k4EAsc);
    answerWords(0);
    g_mc[0].AccessStnType = 2;
    PlcDeviceEntry list[25];
    std::uint16_t v[25];
    for (int k = 0; k < 25; ++k) {
        // The even numbers and rising values make each entry recognizable: entry 20 is D40 with
        // 0xA014, which opens the third request after the first two have taken 20 entries.
        list[k] = {9, 2 * k, 0};
        v[k] = static_cast<std::uint16_t>(0xA000 + k);
    }
    std::int32_t done = 0;
    ASSERT_EQ(mcWriteDeviceRandom(0, list, 25, v, &done), RESULT_OK);
    EXPECT_EQ(done, 25);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 3u);
    // 16 + 12 * 5 characters: 0x004C; five words, no double words, then D40 = 0xA014.
    EXPECT_EQ(str(frames[2]).substr(22, 4), "004C");
    // In a 4E ASCII request the length stands at character 22 and the list at 38, after the timer,
    // command and subcommand of four characters each.
    EXPECT_EQ(str(frames[2]).substr(38, 16), "0500D*000040A014");

    PLC_Close(0);
    open(k1EAsc);
    answerWords(0);
    ASSERT_EQ(mcWriteDeviceRandom(0, list, 2, v, &done), RESULT_OK);
    // 1E gives one count for the list, 02, followed by 00. Each record is then the code, an
    // eight-digit hexadecimal number and the value.
    EXPECT_EQ(str(peer_.frames().back()),
              "05FF0014"
              "0200"
              "442000000000A000"
              "442000000002A001");
}

TEST_F(McRequests, BufferAddresses) {
    open(k3EBin);
    answerWords(4);
    std::uint16_t v[128] = {};
    ASSERT_EQ(mcReadBuffer(0, -1, 0x1234, 0x100, 4, v, nullptr), RESULT_OK);
    McBytes f = peer_.frames().back();
    // Buffer requests count in bytes: start 0x100 becomes address 0x200 and four words become 8.
    // The module number 0x1234 closes the request.
    EXPECT_EQ(McBytes(f.begin() + 7, f.end()),
              (McBytes{0x0E, 0x00, 0x14, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x08,
                       0x00, 0x34, 0x12}));
    answerWords(1);
    ASSERT_EQ(mcReadBuffer(0, 14, 0, 2, 1, v, nullptr), RESULT_OK);
    f = peer_.frames().back();
    // The address is the selector's own offset plus twice the start: 0x3C + 2 * 2 = 0x40 for
    // selector 14.
    EXPECT_EQ(McBytes(f.begin() + 15, f.begin() + 19), (McBytes{0x40, 0x00, 0x00, 0x00}));

    PLC_Close(0);
    open(k1EBin);
    answerWords(128);
    ASSERT_EQ(mcReadBuffer(0, 30, 0x1FF, 0, 128, v, nullptr), RESULT_OK);
    // On 1E the address has three bytes and the byte count one, so 128 words, 256 bytes, are sent
    // as 0x00. Of the module number 0x1FF the low byte 0xFF is sent.
    EXPECT_EQ(peer_.frames().back(),
              (McBytes{0x0E, 0xFF, 0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x00}));

    PLC_Close(0);
    open(k1EAsc);
    answerWords(100);
    ASSERT_EQ(mcReadBuffer(0, -1, 3, 0x10, 100, v, nullptr), RESULT_OK);
    // Start 0x10 gives address 000020, and 100 words give 200 bytes, C8.
    EXPECT_EQ(str(peer_.frames().back()),
              "0EFF0014"
              "000020C80300");
}

TEST_F(McRequests, BufferAddressBeyond32BitsIsRefusedNotWrapped) {
    open(k3EBin);
    answerWords(960);
    static std::uint16_t v[1000];
    std::int32_t done = -1;
    // Selector 4 starts at 0x10000: the byte address 0x10000 + 2 * 0x7FFFFFF0 needs 33 bits.
    EXPECT_EQ(mcReadBuffer(0, 4, 0, 0x7FFFFFF0, 1, v, &done), RESULT_BAD_ARGUMENT);
    // A refusal before the first request sets the count to 0, replacing the -1.
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(peer_.frames().empty());
    // The first request ends at 0xFFFFFFFF; the second would start at byte address 2^32.
    const std::int32_t start = 0x7FFFFFFF - 959;
    EXPECT_EQ(mcReadBuffer(0, -1, 0, start, 1000, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 960);
    answerWords(0);
    EXPECT_EQ(mcWriteBuffer(0, -1, 0, start, 1000, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 960);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 2u);
    // The read and the write must both have sent the same first address: 2 * 0x7FFFFC40 =
    // 0xFFFFF880, low byte first.
    for (const McBytes& f : frames) {
        EXPECT_EQ(McBytes(f.begin() + 15, f.begin() + 19), (McBytes{0x80, 0xF8, 0xFF, 0xFF}));
    }
}

TEST_F(McRequests, AsciiBufferWordsTravelLowByteFirst) {
    open(k3EAsc);
    peer_.respond([](const McBytes& request, int) {
        return McPeer::Reply{{mcPositiveAnswer(k3EAsc, request, mcText("3412CDAB"))}};
    });
    std::uint16_t v[2] = {};
    ASSERT_EQ(mcReadBuffer(0, -1, 0, 0, 2, v, nullptr), RESULT_OK);
    // The text 3412 is the low byte 34 followed by the high byte 12. Device words differ: there
    // the value 0x1234 travels as 1234.
    EXPECT_EQ(v[0], 0x1234);
    EXPECT_EQ(v[1], 0xABCD);
    answerWords(0);
    ASSERT_EQ(mcWriteBuffer(0, 0, 5, 1, 2, v, nullptr), RESULT_OK);
    // Selector 0 starts at 0x4000, so start 1 gives address 00004002, followed by 0004 bytes and
    // module 0005. The words just read go back out as the same text they came in as.
    EXPECT_EQ(str(peer_.frames().back()),
              "500000FF03FF00002400141601"
              "0000"
              "0000400200040005"
              "3412CDAB");
}

TEST_F(McRequests, CpuModel) {
    open(k3EBin);
    McBytes data = mcText("SIMCPU-01       ");
    data.push_back(0x67);
    data.push_back(0x02);
    peer_.respond([data](const McBytes& request, int) {
        return McPeer::Reply{{mcPositiveAnswer(k3EBin, request, data)}};
    });
    char name[17] = {};
    // A guard behind the 16 bytes of the name, which would be overwritten by a terminator.
    name[16] = 'x';
    std::uint16_t code = 0;
    ASSERT_EQ(mcGetCpuType(0, name, &code), RESULT_OK);
    EXPECT_EQ(std::string(name, 16), "SIMCPU-01       ");
    EXPECT_EQ(name[16], 'x');  // exactly 16 bytes, no terminator added
    EXPECT_EQ(code, 0x0267);
    EXPECT_EQ(peer_.frames().back(), (McBytes{0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x06, 0x00,
                                              0x14, 0x00, 0x01, 0x01, 0x00, 0x00}));

    PLC_Close(0);
    open(k4EAsc);
    peer_.respond([](const McBytes& request, int) {
        return McPeer::Reply{{mcPositiveAnswer(k4EAsc, request, mcText("SIMCPU-01       0267"))}};
    });
    // Fixes the serial number that the expected 4E request below carries as 0001.
    g_state[0].frameSerialNumber = 1;
    // Cleared so that the value from the binary part cannot satisfy the check.
    code = 0;
    // One of the two outputs may be null. In ASCII the code arrives as 0267, high digits first,
    // while in binary its low byte 0x67 came first.
    ASSERT_EQ(mcGetCpuType(0, nullptr, &code), RESULT_OK);
    EXPECT_EQ(code, 0x0267);
    EXPECT_EQ(str(peer_.frames().back()), "54000001000000FF03FF00000C001401010000");
}

}  // namespace
