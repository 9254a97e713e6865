// FA-M3 operations against a scripted loopback controller: the requests they send, how they
// split transfers, which arguments they refuse without sending, and what they make of
// error, malformed and missing answers.
#include <gtest/gtest.h>

#include <chrono>

#include "fa3_peer.h"

namespace {

constexpr std::int32_t kX = 0, kY = 1, kM = 4, kD = 8, kB = 9;

// Words requested by a block read (ASCII: the two digits before CR LF; binary: bytes 10-11).
int wordsAsked(const Fa3Bytes& request, bool ascii) {
    if (ascii) {
        const std::size_t n = request.size();
        return (request[n - 4] - '0') * 10 + (request[n - 3] - '0');
    }
    return (request[10] << 8) | request[11];
}

// A positive answer to `request` carrying `words`.
Fa3Bytes okAnswer(const Fa3Bytes& request, bool ascii, const std::vector<std::uint16_t>& words) {
    Fa3Bytes a;
    if (ascii) {
        std::string t = "11OK";
        char hex[5];
        for (std::uint16_t w : words) {
            std::snprintf(hex, sizeof hex, "%04X", w);
            t += hex;
        }
        return fa3Text(t + "\r\n");
    }
    const int n = static_cast<int>(words.size()) * 2;
    a = {static_cast<std::uint8_t>(request[0] + 0x80), 0x00, static_cast<std::uint8_t>(n >> 8),
         static_cast<std::uint8_t>(n)};
    for (std::uint16_t w : words) {
        a.push_back(static_cast<std::uint8_t>(w >> 8));
        a.push_back(static_cast<std::uint8_t>(w));
    }
    return a;
}

class Fa3Requests : public Fa3PeerTest,
                    public ::testing::WithParamInterface<bool> {  // ASCII?
protected:
    // Block reads answered with words 0x100 * request index + k; writes with no data.
    void answerReads() {
        const bool ascii = ascii_;
        peer_.respond([ascii](const Fa3Bytes& request, int index) {
            const bool read = ascii ? fa3Str(request).substr(2, 3) == "WRD" : request[0] == 0x11;
            std::vector<std::uint16_t> words;
            if (read) {
                for (int k = 0; k < wordsAsked(request, ascii); ++k) {
                    words.push_back(static_cast<std::uint16_t>(0x100 * index + k));
                }
            }
            return Fa3Peer::Reply{{okAnswer(request, ascii, words)}};
        });
    }
};

TEST_P(Fa3Requests, BlockReadOfThreeWordsAtD100) {
    open(GetParam());
    answerReads();
    std::uint16_t v[3] = {};
    std::int32_t done = -1;
    ASSERT_EQ(fa3ReadDeviceBlock(0, kD, 100, 3, v, &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(v[0], 0x0000);
    EXPECT_EQ(v[2], 0x0002);
    const Fa3Bytes expected =
        GetParam() ? fa3Text("01WRDD100,03\r\n") : Fa3Bytes{0x11, 0x01, 0x00, 0x08, 0x00, 0x04,
                                                            0x00, 0x00, 0x00, 0x64, 0x00, 0x03};
    EXPECT_EQ(peer_.frames(), std::vector<Fa3Bytes>{expected});
}

TEST_P(Fa3Requests, HundredWordsTravelAs64And36) {
    open(GetParam());
    answerReads();
    std::uint16_t v[100] = {};
    std::int32_t done = -1;
    ASSERT_EQ(fa3ReadDeviceBlock(0, kD, 1000, 100, v, &done), RESULT_OK);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(v[63], 63);
    EXPECT_EQ(v[64], 0x100);
    EXPECT_EQ(v[99], 0x100 + 35);
    // A bit device moves 16 bits per word: the second request starts 64 words = 1024 bits on.
    ASSERT_EQ(fa3WriteDeviceBlock(0, kM, 1, 100, v, &done), RESULT_OK);
    EXPECT_EQ(done, 100);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 4u);
    if (GetParam()) {
        EXPECT_EQ(fa3Str(frames[0]), "01WRDD1000,64\r\n");
        EXPECT_EQ(fa3Str(frames[1]), "01WRDD1064,36\r\n");
        EXPECT_EQ(fa3Str(frames[2]).substr(0, 14), "01WWRM1,64,000");
        EXPECT_EQ(fa3Str(frames[3]).substr(0, 17), "01WWRM1025,36,010");
        EXPECT_EQ(frames[3].size(), 16 + 36 * 4u);
    } else {
        EXPECT_EQ(Fa3Bytes(frames[1].begin() + 4, frames[1].end()),
                  (Fa3Bytes{0x00, 0x04, 0x00, 0x00, 0x04, 0x28, 0x00, 0x24}));
        EXPECT_EQ(
            Fa3Bytes(frames[3].begin(), frames[3].begin() + 12),
            (Fa3Bytes{0x12, 0x01, 0x00, 0x50, 0x00, 0x0D, 0x00, 0x00, 0x04, 0x01, 0x00, 0x24}));
        EXPECT_EQ(frames[3].size(), 12 + 36 * 2u);
    }
}

TEST_P(Fa3Requests, SetBitOnY201) {
    open(GetParam());
    answerReads();
    ASSERT_EQ(fa3SetBitDevice(0, kY, 201, 9), RESULT_OK);
    const Fa3Bytes expected = GetParam() ? fa3Text("01BWRY201,001,1\r\n")
                                         : Fa3Bytes{0x02, 0x01, 0x00, 0x09, 0x00, 0x19, 0x00,
                                                    0x00, 0x00, 0xC9, 0x00, 0x01, 0x01};
    EXPECT_EQ(peer_.frames(), std::vector<Fa3Bytes>{expected});
}

TEST_P(Fa3Requests, WordBitsAreReadChangedAndWrittenBack) {
    open(GetParam());
    const bool ascii = GetParam();
    peer_.respond([ascii](const Fa3Bytes& request, int) {
        const bool read = ascii ? fa3Str(request).substr(2, 3) == "WRD" : request[0] == 0x11;
        return Fa3Peer::Reply{
            {okAnswer(request, ascii,
                      read ? std::vector<std::uint16_t>{0x8001} : std::vector<std::uint16_t>{})}};
    });
    ASSERT_EQ(fa3SetBitDevice(0, kD, 100, 3), RESULT_OK);
    ASSERT_EQ(fa3ResetBitDevice(0, kD, 100, 15), RESULT_OK);
    ASSERT_EQ(fa3ReverseBitDevice(0, kD, 100, 16), RESULT_OK);  // bit 16 AND 15 = bit 0
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 6u);
    if (ascii) {
        EXPECT_EQ(fa3Str(frames[0]), "01WRDD100,01\r\n");
        EXPECT_EQ(fa3Str(frames[1]), "01WWRD100,01,8009\r\n");
        EXPECT_EQ(fa3Str(frames[3]), "01WWRD100,01,0001\r\n");
        EXPECT_EQ(fa3Str(frames[5]), "01WWRD100,01,8000\r\n");
    } else {
        EXPECT_EQ(frames[1], (Fa3Bytes{0x12, 0x01, 0x00, 0x0A, 0x00, 0x04, 0x00, 0x00, 0x00, 0x64,
                                       0x00, 0x01, 0x80, 0x09}));
    }
}

TEST_P(Fa3Requests, ReverseOfM35GoesThroughTheWordAtM32) {
    open(GetParam());
    const bool ascii = GetParam();
    // M32's word has bit 3 (M35) on: the reverse resets M35.
    peer_.respond([ascii](const Fa3Bytes& request, int) {
        const bool read = ascii ? fa3Str(request).substr(2, 3) == "WRD" : request[0] == 0x11;
        return Fa3Peer::Reply{
            {okAnswer(request, ascii,
                      read ? std::vector<std::uint16_t>{0x0008} : std::vector<std::uint16_t>{})}};
    });
    ASSERT_EQ(fa3ReverseBitDevice(0, kM, 35, 0), RESULT_OK);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 2u);
    if (ascii) {
        EXPECT_EQ(fa3Str(frames[0]), "01WRDM32,01\r\n");
        EXPECT_EQ(fa3Str(frames[1]), "01BWRM35,001,0\r\n");
    } else {
        EXPECT_EQ(frames[0], (Fa3Bytes{0x11, 0x01, 0x00, 0x08, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x20,
                                       0x00, 0x01}));
        EXPECT_EQ(frames[1], (Fa3Bytes{0x02, 0x01, 0x00, 0x09, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x23,
                                       0x00, 0x01, 0x00}));
    }
}

TEST_P(Fa3Requests, ReverseBelowM16GoesThroughTheWordAtM1) {
    open(GetParam());
    const bool ascii = GetParam();
    // The word at M1 holds M1 to M16; M5 is its bit 4, off here.
    peer_.respond([ascii](const Fa3Bytes& request, int) {
        const bool read = ascii ? fa3Str(request).substr(2, 3) == "WRD" : request[0] == 0x11;
        return Fa3Peer::Reply{
            {okAnswer(request, ascii,
                      read ? std::vector<std::uint16_t>{0xFFEF} : std::vector<std::uint16_t>{})}};
    });
    ASSERT_EQ(fa3ReverseBitDevice(0, kM, 5, 0), RESULT_OK);
    if (ascii) {
        EXPECT_EQ(peer_.textFrames(),
                  (std::vector<std::string>{"01WRDM1,01\r\n", "01BWRM5,001,1\r\n"}));
    } else {
        EXPECT_EQ(peer_.frames().at(0)[9], 1);
        EXPECT_EQ(peer_.frames().at(1)[12], 1);
    }
}

TEST_P(Fa3Requests, RefusedArgumentsSendNothing) {
    open(GetParam());
    answerReads();
    std::uint16_t v[128] = {};
    std::int32_t done = -1;
    const PlcDeviceEntry list[2] = {{kD, 1, 0}, {kD, 2, 0}};
    const PlcDeviceEntry badType[2] = {{kD, 1, 0}, {21, 2, 0}};
    const PlcDeviceEntry negative[1] = {{kD, -5, 0}};
    const struct {
        const char* what;
        ResultCode got;
        ResultCode expected;
    } cases[] = {
        {"read at 0", fa3ReadDeviceBlock(0, kD, 0, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"read at -1", fa3ReadDeviceBlock(0, kD, -1, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"read of 0 words", fa3ReadDeviceBlock(0, kD, 1, 0, v, &done), RESULT_BAD_ARGUMENT},
        {"read into null", fa3ReadDeviceBlock(0, kD, 1, 1, nullptr, &done), RESULT_BAD_ARGUMENT},
        {"read of type 21", fa3ReadDeviceBlock(0, 21, 1, 1, v, &done), RESULT_BAD_DEVICE},
        {"read of type -1", fa3ReadDeviceBlock(0, -1, 1, 1, v, &done), RESULT_BAD_DEVICE},
        {"read past the last address", fa3ReadDeviceBlock(0, kD, 0x7FFFFFC0, 128, v, &done),
         RESULT_BAD_ARGUMENT},
        {"bit read past the last address", fa3ReadDeviceBlock(0, kM, 0x7FFFFC01, 65, v, &done),
         RESULT_BAD_ARGUMENT},
        {"write at 0", fa3WriteDeviceBlock(0, kD, 0, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"write of X", fa3WriteDeviceBlock(0, kX, 1, 1, v, &done), RESULT_BAD_DEVICE},
        {"set X", fa3SetBitDevice(0, kX, 1, 0), RESULT_BAD_DEVICE},
        {"reset X", fa3ResetBitDevice(0, kX, 1, 0), RESULT_BAD_DEVICE},
        {"set at 0", fa3SetBitDevice(0, kY, 0, 0), RESULT_BAD_ARGUMENT},
        {"reset at 0", fa3ResetBitDevice(0, kY, 0, 0), RESULT_BAD_ARGUMENT},
        {"reverse at 0", fa3ReverseBitDevice(0, kY, 0, 0), RESULT_BAD_ARGUMENT},
        {"word bit at 0", fa3SetBitDevice(0, kD, 0, 3), RESULT_BAD_ARGUMENT},
        {"word bit of type 21", fa3SetBitDevice(0, 21, 1, 3), RESULT_BAD_DEVICE},
        {"bit of type -7", fa3ReverseBitDevice(0, -7, 1, 3), RESULT_BAD_DEVICE},
        {"random read of null", fa3ReadDeviceRandom(0, nullptr, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"random read into null", fa3ReadDeviceRandom(0, list, 1, nullptr, &done),
         RESULT_BAD_ARGUMENT},
        {"random write of 0", fa3WriteDeviceRandom(0, list, 0, v, &done), RESULT_BAD_ARGUMENT},
        {"random write of -3", fa3WriteDeviceRandom(0, list, -3, v, &done), RESULT_BAD_ARGUMENT},
        {"random read of type 21", fa3ReadDeviceRandom(0, badType, 2, v, &done), RESULT_BAD_DEVICE},
        {"random write at -5", fa3WriteDeviceRandom(0, negative, 1, v, &done), RESULT_BAD_ARGUMENT},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(peer_.frames().empty());
    // The random write writes X like any other device.
    const PlcDeviceEntry input[1] = {{kX, 201, 0}};
    EXPECT_EQ(fa3WriteDeviceRandom(0, input, 1, v, &done), RESULT_OK);
    EXPECT_EQ(peer_.frames().size(), 1u);
}

TEST_P(Fa3Requests, RandomReadOf40RecordsTravelsAs32And8) {
    open(GetParam());
    const bool ascii = GetParam();
    peer_.respond([ascii](const Fa3Bytes& request, int index) {
        const int n =
            ascii ? (request[5] - '0') * 10 + (request[6] - '0') : (request[4] << 8) | request[5];
        std::vector<std::uint16_t> words;
        for (int k = 0; k < n; ++k) words.push_back(static_cast<std::uint16_t>(0x100 * index + k));
        return Fa3Peer::Reply{{okAnswer(request, ascii, words)}};
    });
    PlcDeviceEntry list[40];
    for (int i = 0; i < 40; ++i) list[i] = {i % 2 == 0 ? kD : kB, 10 + i, 0};
    std::uint16_t v[40] = {};
    std::int32_t done = -1;
    ASSERT_EQ(fa3ReadDeviceRandom(0, list, 40, v, &done), RESULT_OK);
    EXPECT_EQ(done, 40);
    EXPECT_EQ(v[31], 31);
    EXPECT_EQ(v[32], 0x100);
    EXPECT_EQ(v[39], 0x107);
    const auto frames = peer_.frames();
    ASSERT_EQ(frames.size(), 2u);
    if (ascii) {
        EXPECT_EQ(fa3Str(frames[1]), "01WRR08D42,B43,D44,B45,D46,B47,D48,B49\r\n");
    } else {
        EXPECT_EQ(frames[0].size(), 6 + 6 * 32u);
        EXPECT_EQ(Fa3Bytes(frames[1].begin(), frames[1].begin() + 12),
                  (Fa3Bytes{0x14, 0x01, 0x00, 0x32, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 42}));
    }
}

TEST_P(Fa3Requests, ControllerErrorsAreReturnedAndNeverCountAsSuccess) {
    open(GetParam());
    const bool ascii = GetParam();
    std::uint16_t v[3] = {0xEEEE, 0xEEEE, 0xEEEE};
    std::int32_t done = -1;
    const struct {
        Fa3Bytes answer;
        ResultCode expected;
    } asciiCases[] =
        {
            {fa3Text("11ER03\r\n"), 0x0003},
            {fa3Text("11ER0312\r\n"), 0x0312},
            {fa3Text("11ER00\r\n"), RESULT_BAD_RESPONSE},
            {fa3Text("12OK000100020003\r\n"), RESULT_BAD_RESPONSE},  // CPU 2 answers CPU 1
            {fa3Text("11OK0001\r\n"), RESULT_SHORT_RESPONSE},        // one word of three
        },
      binaryCases[] = {
          {{0x91, 0x05, 0x00, 0x00}, 0x0005},
          {{0x91, 0x05, 0x00, 0x02, 0x12, 0x34}, 0x0512},
          {{0x91, 0x00, 0x00, 0x06, 0x00, 0x01}, RESULT_SHORT_RESPONSE},  // length field lies
          {{0x92, 0x00, 0x00, 0x06, 0, 1, 0, 2, 0, 3}, RESULT_BAD_RESPONSE},
      };
    const auto& cases = ascii ? asciiCases : binaryCases;
    const std::size_t count = ascii ? std::size(asciiCases) : std::size(binaryCases);
    for (std::size_t i = 0; i < count; ++i) {
        peer_.answer(cases[i].answer);
        EXPECT_EQ(fa3ReadDeviceBlock(0, kD, 100, 3, v, &done), cases[i].expected)
            << fa3Str(cases[i].answer);
        EXPECT_EQ(done, 0);
    }
    EXPECT_EQ(v[0], 0xEEEE);
}

TEST_P(Fa3Requests, SecondRequestFailingKeepsTheFirst) {
    open(GetParam());
    const bool ascii = GetParam();
    peer_.respond([ascii](const Fa3Bytes& request, int index) {
        if (index == 1)
            return Fa3Peer::Reply{
                {ascii ? fa3Text("11ER0405\r\n") : Fa3Bytes{0x91, 0x04, 0x00, 0x01, 0x05}}};
        return Fa3Peer::Reply{{okAnswer(request, ascii, std::vector<std::uint16_t>(64, 0x1234))}};
    });
    std::uint16_t v[100] = {};
    std::int32_t done = -1;
    EXPECT_EQ(fa3ReadDeviceBlock(0, kD, 1, 100, v, &done), 0x0405u);
    EXPECT_EQ(done, 64);
    EXPECT_EQ(v[63], 0x1234);
    EXPECT_EQ(v[64], 0);
}

TEST_P(Fa3Requests, CpuNumberIsTakenAtEachOperation) {
    open(GetParam());
    setCPUNumber(0, 3);
    const bool ascii = GetParam();
    peer_.answer(ascii ? fa3Text("13OK\r\n") : Fa3Bytes{0x92, 0x00, 0x00, 0x00});
    const std::uint16_t w = 7;
    ASSERT_EQ(fa3WriteDeviceBlock(0, kD, 5, 1, &w, nullptr), RESULT_OK);
    EXPECT_EQ(peer_.frames().at(0)[ascii ? 1 : 1], ascii ? '3' : 3);
    // The answer of CPU 3 is no answer to CPU 1.
    setCPUNumber(0, 1);
    EXPECT_EQ(fa3WriteDeviceBlock(0, kD, 5, 1, &w, nullptr),
              ascii ? RESULT_BAD_RESPONSE : RESULT_OK);
}

INSTANTIATE_TEST_SUITE_P(BothCodings, Fa3Requests, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Ascii" : "Binary");
                         });

// The answer wait, over UDP with the binary and ASCII lengths.
class Fa3Receive : public Fa3PeerTest {};

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

TEST_F(Fa3Receive, SilenceAndPartialAnswers) {
    open(false, 300);
    std::uint16_t v[3];
    peer_.respond([](const Fa3Bytes&, int) { return Fa3Peer::Reply{}; });
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fa3ReadDeviceBlock(0, kD, 1, 3, v, nullptr), RESULT_NO_RESPONSE);
    EXPECT_GE(msSince(started), 250);
    EXPECT_LT(msSince(started), 3000);
    // Eight of ten bytes: neither the whole answer nor an error answer's length.
    peer_.answer({0x91, 0x00, 0x00, 0x06, 0, 1, 0, 2});
    EXPECT_EQ(fa3ReadDeviceBlock(0, kD, 1, 3, v, nullptr), RESULT_SHORT_RESPONSE);
    // An answer in two datagrams, the first of an error answer's length.
    peer_.respond([](const Fa3Bytes&, int) {
        return Fa3Peer::Reply{{{0x91, 0x00, 0x00, 0x06}, {0, 1, 0, 2, 0, 3}}, 1};
    });
    ASSERT_EQ(fa3ReadDeviceBlock(0, kD, 1, 3, v, nullptr), RESULT_OK);
    EXPECT_EQ(v[2], 3);
}

TEST_F(Fa3Receive, AsciiRandomReadTakesAnErrorAnswerOnlyAtTheTimeout) {
    open(true, 400);
    peer_.answer(fa3Text("11ER03\r\n"));
    const PlcDeviceEntry list[1] = {{kD, 1, 0}};
    std::uint16_t v[1];
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fa3ReadDeviceRandom(0, list, 1, v, nullptr), 0x0003u);
    EXPECT_GE(msSince(started), 350);
    // A block read takes the same answer at once.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(fa3ReadDeviceBlock(0, kD, 1, 1, v, nullptr), 0x0003u);
    EXPECT_LT(msSince(again), 300);
}

TEST_F(Fa3Receive, LateAnswerIsNotTakenForTheNextOne) {
    open(false, 200);
    peer_.respond([](const Fa3Bytes& request, int index) {
        const std::uint8_t v = index == 0 ? 0x11 : 0x22;
        (void)request;
        return Fa3Peer::Reply{{{0x91, 0x00, 0x00, 0x02, 0x00, v}}, index == 0 ? 400 : 0};
    });
    std::uint16_t v = 0;
    EXPECT_EQ(fa3ReadDeviceBlock(0, kD, 1, 1, &v, nullptr), RESULT_NO_RESPONSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(fa3ReadDeviceBlock(0, kD, 2, 1, &v, nullptr), RESULT_OK);
    EXPECT_EQ(v, 0x22);
}

}  // namespace
