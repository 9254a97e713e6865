// FA-M3 requests and answers byte for byte: the request frames of both codings, the answer
// lengths each request waits for, and what the answer check makes of an answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fa3/fa3.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

constexpr Fa3Coding kBin{false, 1};
constexpr Fa3Coding kAsc{true, 1};
constexpr std::int32_t kX = 0, kY = 1, kM = 4, kD = 8, kB = 9, kCI = 20;

struct RequestCase {
    const char* what;
    Bytes built;
    Bytes expected;
};

Bytes build(int (*f)(std::uint8_t*, int)) {
    std::uint8_t out[kBufferSize];
    std::memset(out, 0xEE, sizeof out);
    const int n = f(out, kBufferSize);
    return Bytes(out, out + n);
}

TEST(Fa3Frames, EveryCommandInBothCodings) {
    static const std::uint16_t kTwo[2] = {0x1234, 0x0ABC};
    static const Fa3Record kReads[2] = {{kD, 100, 0}, {kB, 5, 0}};
    static const Fa3Record kWrites[2] = {{kD, 100, 0x1234}, {kB, 5, 0x00FF}};
    const RequestCase cases[] = {
        {"binary block read of 3 words at D100",
         build([](std::uint8_t* o, int c) { return fa3BuildBlockRead(o, c, kBin, kD, 100, 3); }),
         {0x11, 0x01, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x64, 0x00, 0x03}},
        {"ASCII block read of 3 words at D100",
         build([](std::uint8_t* o, int c) { return fa3BuildBlockRead(o, c, kAsc, kD, 100, 3); }),
         text("01WRDD100,03\r\n")},
        {"ASCII block write of 2 words at D100", build([](std::uint8_t* o, int c) {
             return fa3BuildBlockWrite(o, c, kAsc, kD, 100, 2, kTwo);
         }),
         text("01WWRD100,02,12340ABC\r\n")},
        {"binary block write of 2 words at D100",
         build([](std::uint8_t* o, int c) {
             return fa3BuildBlockWrite(o, c, kBin, kD, 100, 2, kTwo);
         }),
         {0x12, 0x01, 0x00, 0x0C, 0x00, 0x04, 0x00, 0x00, 0x00, 0x64, 0x00, 0x02, 0x12, 0x34, 0x0A,
          0xBC}},
        {"ASCII set of Y201",
         build([](std::uint8_t* o, int c) { return fa3BuildBitWrite(o, c, kAsc, kY, 201, true); }),
         text("01BWRY201,001,1\r\n")},
        {"binary set of Y201",
         build([](std::uint8_t* o, int c) { return fa3BuildBitWrite(o, c, kBin, kY, 201, true); }),
         {0x02, 0x01, 0x00, 0x09, 0x00, 0x19, 0x00, 0x00, 0x00, 0xC9, 0x00, 0x01, 0x01}},
        {"ASCII reset of M35",
         build([](std::uint8_t* o, int c) { return fa3BuildBitWrite(o, c, kAsc, kM, 35, false); }),
         text("01BWRM35,001,0\r\n")},
        {"ASCII random read of D100 and B5",
         build([](std::uint8_t* o, int c) { return fa3BuildRandomRead(o, c, kAsc, kReads, 2); }),
         text("01WRR02D100,B5\r\n")},
        {"binary random read of D100 and B5",
         build([](std::uint8_t* o, int c) { return fa3BuildRandomRead(o, c, kBin, kReads, 2); }),
         {0x14, 0x01, 0x00, 0x0E, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x64, 0x00, 0x02, 0x00,
          0x00, 0x00, 0x05}},
        {"ASCII random write of D100 and B5",
         build([](std::uint8_t* o, int c) { return fa3BuildRandomWrite(o, c, kAsc, kWrites, 2); }),
         text("01WRW02D100,1234,B5,00FF\r\n")},
        {"binary random write of D100 and B5",
         build([](std::uint8_t* o, int c) { return fa3BuildRandomWrite(o, c, kBin, kWrites, 2); }),
         {0x15, 0x01, 0x00, 0x12, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00,
          0x64, 0x12, 0x34, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0xFF}},
        {"CPU 4, the widest address and a two-letter name", build([](std::uint8_t* o, int c) {
             return fa3BuildBlockRead(o, c, {true, 4}, kCI, 2147483647, 64);
         }),
         text("04WRDCI2147483647,64\r\n")},
        {"binary CPU 3 and the widest address",
         build([](std::uint8_t* o, int c) {
             return fa3BuildBlockRead(o, c, {false, 3}, kX, 2147483647, 64);
         }),
         {0x11, 0x03, 0x00, 0x08, 0x00, 0x18, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x40}},
    };
    for (const RequestCase& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.what;
    }
}

TEST(Fa3Frames, ARequestThatDoesNotFitIsNotBuilt) {
    std::uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    const std::uint16_t words[4] = {1, 2, 3, 4};
    // The ASCII write of 4 words takes 29 characters, the binary one 20 bytes.
    EXPECT_EQ(fa3BuildBlockWrite(out, 12, kAsc, kD, 100, 4, words), 0);
    EXPECT_EQ(fa3BuildBlockWrite(out, 12, kBin, kD, 100, 4, words), 0);
    EXPECT_EQ(out[12], 0xEE);
    EXPECT_EQ(fa3BuildBlockRead(out, 12, kBin, kD, 100, 4), 12);
}

TEST(Fa3Answers, LengthsEachRequestWaitsFor) {
    struct Case {
        Fa3Coding coding;
        Fa3Command command;
        int n;
        Fa3AnswerLengths expected;
    };
    const Case cases[] = {
        {kBin, Fa3Command::kBlockRead, 3, {10, 4, 6}},
        {kAsc, Fa3Command::kBlockRead, 3, {18, 8, 10}},
        {kBin, Fa3Command::kBlockWrite, 64, {4, 4, 6}},
        {kAsc, Fa3Command::kBlockWrite, 64, {6, 8, 10}},
        {kBin, Fa3Command::kBitWrite, 1, {4, 4, 6}},
        {kAsc, Fa3Command::kBitWrite, 1, {6, 8, 10}},
        {kBin, Fa3Command::kRandomRead, 32, {68, 4, 6}},
        {kAsc, Fa3Command::kRandomRead, 32, {134, 8, -1}},
        {kBin, Fa3Command::kRandomWrite, 5, {6, 4, 6}},
        {kAsc, Fa3Command::kRandomWrite, 5, {6, 8, 12}},
    };
    for (const Case& c : cases) {
        const Fa3AnswerLengths got = fa3AnswerLengths(c.coding, c.command, c.n);
        EXPECT_EQ(got.full, c.expected.full) << static_cast<int>(c.command) << c.coding.ascii;
        EXPECT_EQ(got.minimum, c.expected.minimum) << static_cast<int>(c.command);
        EXPECT_EQ(got.maximum, c.expected.maximum) << static_cast<int>(c.command);
    }
    // The end rule of the ASCII random read of one record: complete at 10 characters; an
    // 8-character error answer is an answer only when the time is up.
    const EndRule rr = fa3EndRule(kAsc, Fa3Command::kRandomRead, 1);
    const std::uint8_t none[12] = {};
    EXPECT_EQ(judgeEnd(rr, none, 10), EndVerdict::Complete);
    EXPECT_EQ(judgeEnd(rr, none, 8), EndVerdict::Acceptable);
    EXPECT_EQ(judgeEnd(rr, none, 9), EndVerdict::More);
    EXPECT_EQ(judgeEnd(rr, none, 12), EndVerdict::More);
    // A binary block read of 3 words: complete at 10 bytes, an error answer at 4 to 6.
    const EndRule br = fa3EndRule(kBin, Fa3Command::kBlockRead, 3);
    EXPECT_EQ(judgeEnd(br, none, 10), EndVerdict::Complete);
    EXPECT_EQ(judgeEnd(br, none, 4), EndVerdict::Plausible);
    EXPECT_EQ(judgeEnd(br, none, 7), EndVerdict::More);
}

// Requests the answers below answer: a block read and write of CPU 1.
const Bytes kAscRead = text("01WRDD100,03\r\n");
const Bytes kBinRead = {0x11, 0x01, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x64, 0x00, 0x03};
const Bytes kBinWrite = {0x12, 0x01, 0x00, 0x0A, 0x00, 0x04, 0x00,
                         0x00, 0x00, 0x64, 0x00, 0x01, 0x00, 0x07};

struct AnswerCase {
    const char* what;
    bool ascii;
    const Bytes& request;
    Bytes answer;
    ResultCode result;
    std::uint16_t endCode;
    int dataOffset;
    int dataLength;
};

TEST(Fa3Answers, CheckOfPositiveErrorAndMalformedAnswers) {
    const AnswerCase cases[] = {
        {"ASCII 3 words", true, kAscRead, text("11OK00010002FFFF\r\n"), RESULT_OK, 0, 4, 12},
        {"ASCII write done", true, kAscRead, text("11OK\r\n"), RESULT_OK, 0, 0, 0},
        {"ASCII 8-character error 03", true, kAscRead, text("11ER03\r\n"), RESULT_OK, 3, 0, 0},
        {"ASCII 10-character error", true, kAscRead, text("11ER0312\r\n"), RESULT_OK, 0x0312, 0, 0},
        {"ASCII 12-character error", true, kAscRead, text("11ER0A12FF\r\n"), RESULT_OK, 0x0A12, 0,
         0},
        {"ASCII error code 00", true, kAscRead, text("11ER00\r\n"), RESULT_BAD_RESPONSE, 0, 0, 0},
        {"ASCII error code not hexadecimal", true, kAscRead, text("11ERZZ\r\n"),
         RESULT_BAD_RESPONSE, 0, 0, 0},
        {"ASCII error code cut by CR LF", true, kAscRead, text("11ER3\r\n"), RESULT_OK, 3, 0, 0},
        {"ASCII error without a code", true, kAscRead, text("11ER\r\n"), RESULT_BAD_RESPONSE, 0, 0,
         0},
        {"ASCII answer of CPU 2", true, kAscRead, text("12OK0001\r\n"), RESULT_BAD_RESPONSE, 0, 0,
         0},
        {"ASCII answer without CR LF", true, kAscRead, text("11OK000100"), RESULT_BAD_RESPONSE, 0,
         0, 0},
        {"ASCII answer not starting with 1", true, kAscRead, text("21OK0001\r\n"),
         RESULT_BAD_RESPONSE, 0, 0, 0},
        {"ASCII five characters", true, kAscRead, text("11OK\r"), RESULT_BAD_RESPONSE, 0, 0, 0},
        {"binary 3 words",
         false,
         kBinRead,
         {0x91, 0x00, 0x00, 0x06, 0, 1, 0, 2, 0xFF, 0xFF},
         RESULT_OK,
         0,
         4,
         6},
        {"binary write done", false, kBinWrite, {0x92, 0x00, 0x00, 0x00}, RESULT_OK, 0, 0, 0},
        {"binary error without detail",
         false,
         kBinRead,
         {0x91, 0x05, 0x00, 0x00},
         RESULT_OK,
         5,
         0,
         0},
        {"binary error with detail",
         false,
         kBinRead,
         {0x91, 0x05, 0x00, 0x02, 0x12, 0x34},
         RESULT_OK,
         0x0512,
         0,
         0},
        {"binary error whose detail did not arrive",
         false,
         kBinRead,
         {0x91, 0x05, 0x00, 0x02},
         RESULT_SHORT_RESPONSE,
         0,
         0,
         0},
        {"binary answer to another command",
         false,
         kBinRead,
         {0x92, 0x00, 0x00, 0x00},
         RESULT_BAD_RESPONSE,
         0,
         0,
         0},
        {"binary three bytes", false, kBinWrite, {0x92, 0x00, 0x00}, RESULT_BAD_RESPONSE, 0, 0, 0},
    };
    for (const AnswerCase& c : cases) {
        // A copy in a buffer of exactly its length, so that a read past it is seen by ASan.
        std::vector<std::uint8_t> exact(c.answer);
        Answer a{0xEEEE, -1, -1};
        EXPECT_EQ(fa3CheckAnswer(c.ascii, c.request.data(), exact.data(),
                                 static_cast<int>(exact.size()), &a),
                  c.result)
            << c.what;
        if (c.result != RESULT_OK) continue;
        EXPECT_EQ(a.endCode, c.endCode) << c.what;
        EXPECT_EQ(a.dataOffset, c.dataOffset) << c.what;
        EXPECT_EQ(a.dataLength, c.dataLength) << c.what;
    }
}

TEST(Fa3Answers, DataAreTakenOnlyFromBytesThatArrived) {
    // A length field of 6 with only two data bytes received: a forged or cut answer.
    const std::uint8_t cut[6] = {0x91, 0x00, 0x00, 0x06, 0x12, 0x34};
    Answer a{};
    ASSERT_EQ(fa3CheckAnswer(false, kBinRead.data(), cut, 6, &a), RESULT_OK);
    EXPECT_TRUE(dataArrived(a, 6, fa3DataSize(false, 1), true));
    EXPECT_FALSE(dataArrived(a, 6, fa3DataSize(false, 3), true));
    // The length field names fewer bytes than asked for.
    const std::uint8_t few[8] = {0x91, 0x00, 0x00, 0x02, 0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(fa3CheckAnswer(false, kBinRead.data(), few, 8, &a), RESULT_OK);
    EXPECT_FALSE(dataArrived(a, 8, fa3DataSize(false, 2), true));
    std::uint16_t words[2] = {};
    fa3DataWords(false, few + 4, 2, words);
    EXPECT_EQ(words[1], 0x5678);
    // ASCII: the data are what lies between "11OK" and CR LF.
    const Bytes two = text("11OK1234\r\n");
    ASSERT_EQ(fa3CheckAnswer(true, kAscRead.data(), two.data(), 10, &a), RESULT_OK);
    EXPECT_TRUE(dataArrived(a, 10, fa3DataSize(true, 1), true));
    EXPECT_FALSE(dataArrived(a, 10, fa3DataSize(true, 2), true));
    fa3DataWords(true, two.data() + a.dataOffset, 1, words);
    EXPECT_EQ(words[0], 0x1234);
}

}  // namespace
