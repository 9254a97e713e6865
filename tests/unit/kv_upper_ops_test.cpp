// KV upper-link operations against a scripted controller over UDP and over a
// pseudo-terminal: the request lines they send, how they split and group transfers, the
// answers they accept, and what they refuse without sending anything.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "kv_upper_peer.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::int32_t kR = 0, kB = 1, kMR = 2, kDM = 6, kT = 13, kC = 16, kCTH = 19,
                       kCTHFirst = 20, kCTHSecond = 21, kAT = 25;

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

class KvOps : public CoreTest {
protected:
    // Channel 0 over UDP towards the peer, which answers as kvPlainAnswer unless told else.
    void openUdp(int timeoutMs = 1000) {
        peer_ = std::make_unique<KvPeer>();
        plain();
        setPLCVender(0, VENDOR_KEYENCE);
        setProtocol(0, PROTOCOL_KV_UPPER_LINK_ETHERNET);
        setIsUDP(0, 1);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, peer_->port());
        setTimeout(0, timeoutMs);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
    }
    // The peer on the pseudo-terminal of COM 7, not opened yet.
    void serialPeer(int timeoutMs = 1000) {
        peer_ = std::make_unique<KvPeer>(7);
        plain();
        setPLCVender(0, VENDOR_KEYENCE);
        setProtocol(0, PROTOCOL_KV_UPPER_LINK_SERIAL);
        setCOMPort(0, 7);
        setTimeout(0, timeoutMs);
    }
    void openSerial(int timeoutMs = 1000) {
        serialPeer(timeoutMs);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
        peer_->clear();
    }
    void plain() {
        peer_->respond([](const std::string& r, int) { return kvPlainAnswer(r); });
    }
    void always(const std::string& answer) {
        peer_->respond([answer](const std::string&, int) { return answer; });
    }
    Lines frames() { return peer_->frames(); }

    std::unique_ptr<KvPeer> peer_;
};

TEST_F(KvOps, BlockReadLinesAndValues) {
    openUdp();
    struct Case {
        std::int32_t type, start, count;
        const char* line;
        const char* answer;
        std::vector<std::uint16_t> values;
    };
    const Case cases[] = {
        {kDM, 100, 3, "RDS DM100.H 3\r", "0001 0002 FFFF\r\n", {1, 2, 0xFFFF}},
        {kB, 0x1F0, 1, "RDS B1F0.H 1\r", "8001\r\n", {0x8001}},
        {kR, 1000, 2, "RDS R1000.H 2\r", "00FF 0100\r\n", {0x00FF, 0x0100}},
        // Timer and counter records: the contact, or one of the two values.
        {kT, 5, 2, "RDS T5.H 2\r", "1,000A,0064 0,0000,0001\r\n", {1, 0}},
        {kC, 0, 1, "RDS C0.H 1\r", "1,FFFF,0001\r\n", {1}},
        {kCTHFirst, 0, 2, "RDS CTH0.H 2\r", "0,1234,0001 1,5678,0002\r\n", {0x1234, 0x5678}},
        {kCTHSecond, 1, 1, "RDS CTH1.H 1\r", "0,1234,ABCD\r\n", {0xABCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        peer_->clear();
        always(c.answer);
        std::vector<std::uint16_t> got(c.values.size(), 0x5555);
        std::int32_t done = -1;
        ASSERT_EQ(PLC_ReadDeviceBlock(0, c.type, c.start, c.count, got.data(), &done), RESULT_OK);
        EXPECT_EQ(got, c.values);
        EXPECT_EQ(done, c.count);
        EXPECT_EQ(frames(), Lines{c.line});
    }
}

TEST_F(KvOps, ThreeHundredWordsOverSerialAre256Then44) {
    openSerial();
    std::vector<std::uint16_t> values(300);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 300, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 300);
    EXPECT_EQ(frames(), (Lines{"RDS DM0.H 256\r", "RDS DM256.H 44\r"}));

    // The second request fails: the first 256 values stay done.
    peer_->clear();
    peer_->respond([](const std::string& r, int index) {
        return index == 0 ? kvWordRecords(kvRequestCount(r), 7) : std::string("E1\r\n");
    });
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 300, values.data(), &done), 0xE1u);
    EXPECT_EQ(done, 256);
    EXPECT_EQ(values[255], 7 + 255);
    EXPECT_EQ(frames().size(), 2u);
}

TEST_F(KvOps, StrayBytesAheadOfAnAnswerGiveBadResponseAndNoValues) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "udp");
        PLC_Close(0);
        if (serial) {
            openSerial();
        } else {
            openUdp();
        }
        // The second request's answer comes after the tail of something else.
        peer_->respond([](const std::string& r, int index) {
            const std::string records = kvWordRecords(kvRequestCount(r), 7);
            return index == 0 ? records : "0000 00" + records;
        });
        std::vector<std::uint16_t> values(300, 0x5555);
        std::int32_t done = -1;
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 300, values.data(), &done),
                  serial ? RESULT_BAD_RESPONSE : RESULT_OK);
        if (serial) {
            EXPECT_EQ(done, 256);
            EXPECT_EQ(values[255], 7 + 255);
            EXPECT_EQ(values[256], 0x5555) << "nothing is taken from the bad answer";
        }
        std::uint16_t v[2] = {0x5555, 0x5555};
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 2, v, &done), RESULT_BAD_RESPONSE);
        EXPECT_EQ(v[0], 0x5555);
        EXPECT_EQ(done, 0);
    }
}

TEST_F(KvOps, RelayBlocksAdvanceByWholeChannels) {
    openUdp();
    std::vector<std::uint16_t> values(1001);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kR, 0, 1001, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 1001);
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kB, 0, 1001, values.data(), &done), RESULT_OK);
    EXPECT_EQ(frames(), (Lines{"RDS R0.H 1000\r", "RDS R100000.H 1\r", "RDS B0.H 1000\r",
                               "RDS B3E80.H 1\r"}));

    peer_->clear();
    ASSERT_EQ(PLC_WriteDeviceBlock(0, kMR, 15, 1001, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 1001);
    const Lines sent = frames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].substr(0, 19), "WRS MR15.H 1000 000");
    EXPECT_EQ(sent[1], "WRS MR100015.H 1 0000\r");
}

TEST_F(KvOps, ThousandValuesInOneRequestEachWay) {
    char pattern[] = "/tmp/kv_log_XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    setLogFolderForTest(folder.c_str());
    openUdp();
    setIsLogging(0, 1);
    std::vector<std::uint16_t> values(1000);
    for (int i = 0; i < 1000; ++i) values[i] = static_cast<std::uint16_t>(0xF000 + i);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(0, kDM, 0, 1000, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 1000);
    ASSERT_EQ(frames().size(), 1u);
    const std::string line = frames()[0];
    EXPECT_EQ(line.size(), 15u + 5000u);
    EXPECT_EQ(line.substr(line.size() - 6), " F3E7\r");

    peer_->respond([](const std::string& r, int) { return kvWordRecords(kvRequestCount(r), 9); });
    std::vector<std::uint16_t> back(1000);
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 1000, back.data(), &done), RESULT_OK);
    EXPECT_EQ(back[999], 9 + 999);
    EXPECT_EQ(frames().back(), "RDS DM0.H 1000\r");
    setIsLogging(0, 0);

    // The frame log holds the whole request and the whole answer.
    std::string log;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (std::string(e->d_name).rfind("CN0_", 0) != 0) continue;
            const std::string path = folder + "/" + e->d_name;
            std::ifstream in(path);
            log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            std::remove(path.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
    EXPECT_NE(log.find("(5015byte)"), std::string::npos);
    EXPECT_NE(log.find("(5001byte)"), std::string::npos);
}

TEST_F(KvOps, FourByteErrorAnswersGiveTheirCode) {
    openUdp();
    const PlcDeviceEntry list[2] = {{kDM, 0, 0}, {kR, 100, 0}};
    std::uint16_t v[2] = {1, 2};
    std::int32_t done = -1;
    struct Case {
        const char* answer;
        ResultCode result;
    };
    for (const Case& c :
         {Case{"E1\r\n", 0xE1}, Case{"E0\r\n", 0xE0}, Case{"00\r\n", RESULT_BAD_RESPONSE},
          Case{"??\r\n", RESULT_BAD_RESPONSE}}) {
        SCOPED_TRACE(c.answer);
        always(c.answer);
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 1, v, &done), c.result);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kT, 0, 1, v, &done), c.result);
        EXPECT_EQ(PLC_WriteDeviceBlock(0, kDM, 0, 2, v, &done), c.result);
        EXPECT_EQ(PLC_SetBitDevice(0, kMR, 5, 0), c.result);
        EXPECT_EQ(PLC_ResetBitDevice(0, kDM, 5, 3), c.result);
        EXPECT_EQ(PLC_ReverseBitDevice(0, kB, 5, 0), c.result);
        EXPECT_EQ(PLC_ReadDeviceRandom(0, list, 2, v, &done), c.result);
        EXPECT_EQ(PLC_WriteDeviceRandom(0, list, 2, v, &done), c.result);
    }
    // Replies of other lengths to writes.
    for (const char* answer : {"O\r\n", "OK \r\n", "OKOK\r\n"}) {
        always(answer);
        EXPECT_EQ(PLC_WriteDeviceBlock(0, kDM, 0, 1, v, &done), RESULT_SHORT_RESPONSE) << answer;
        EXPECT_EQ(PLC_SetBitDevice(0, kR, 0, 0), RESULT_SHORT_RESPONSE) << answer;
    }
    // A read answer with fewer records than asked.
    always("0001 0002\r\n");
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 3, v, &done), RESULT_SHORT_RESPONSE);
    EXPECT_EQ(done, 0);
}

TEST_F(KvOps, RefusedRequestsSendNothing) {
    openUdp();
    std::uint16_t v[4] = {};
    std::int32_t done = -1;
    const PlcDeviceEntry badThird[3] = {{kDM, 0, 0}, {kR, 0, 0}, {kR, 1016, 0}};
    const PlcDeviceEntry withAT[2] = {{kDM, 0, 0}, {kAT, 0, 0}};
    const PlcDeviceEntry negative[2] = {{kDM, 0, 0}, {kDM, -1, 0}};
    const PlcDeviceEntry badType[2] = {{kDM, 0, 0}, {28, 0, 0}};
    struct Case {
        const char* what;
        ResultCode got, expected;
    };
    const Case cases[] = {
        {"set T", PLC_SetBitDevice(0, kT, 0, 0), RESULT_BAD_DEVICE},
        {"reset C", PLC_ResetBitDevice(0, kC, 3, 0), RESULT_BAD_DEVICE},
        {"reverse T", PLC_ReverseBitDevice(0, kT, 5, 0), RESULT_BAD_DEVICE},
        {"set CTH contact", PLC_SetBitDevice(0, kCTH, 0, 0), RESULT_BAD_DEVICE},
        {"write AT", PLC_WriteDeviceBlock(0, kAT, 0, 1, v, &done), RESULT_BAD_DEVICE},
        {"set bit of AT", PLC_SetBitDevice(0, kAT, 0, 1), RESULT_BAD_DEVICE},
        {"reverse bit of AT", PLC_ReverseBitDevice(0, kAT, 0, 1), RESULT_BAD_DEVICE},
        {"read type 28", PLC_ReadDeviceBlock(0, 28, 0, 1, v, &done), RESULT_BAD_DEVICE},
        {"read type -1", PLC_ReadDeviceBlock(0, -1, 0, 1, v, &done), RESULT_BAD_DEVICE},
        {"set type 28", PLC_SetBitDevice(0, 28, 0, 0), RESULT_BAD_DEVICE},
        {"read R1016", PLC_ReadDeviceBlock(0, kR, 1016, 1, v, &done), RESULT_BAD_DEVICE},
        {"read R16", PLC_ReadDeviceBlock(0, kR, 16, 1, v, &done), RESULT_BAD_DEVICE},
        {"write MR1099", PLC_WriteDeviceBlock(0, kMR, 1099, 1, v, &done), RESULT_BAD_DEVICE},
        {"set R1016", PLC_SetBitDevice(0, kR, 1016, 0), RESULT_BAD_DEVICE},
        {"reverse R1016", PLC_ReverseBitDevice(0, kR, 1016, 0), RESULT_BAD_DEVICE},
        {"random read R1016", PLC_ReadDeviceRandom(0, badThird, 3, v, &done), RESULT_BAD_DEVICE},
        {"random write R1016", PLC_WriteDeviceRandom(0, badThird, 3, v, &done), RESULT_BAD_DEVICE},
        {"random write AT", PLC_WriteDeviceRandom(0, withAT, 2, v, &done), RESULT_BAD_DEVICE},
        {"random read type 28", PLC_ReadDeviceRandom(0, badType, 2, v, &done), RESULT_BAD_DEVICE},
        {"random read DM-1", PLC_ReadDeviceRandom(0, negative, 2, v, &done), RESULT_BAD_ARGUMENT},
        {"read null", PLC_ReadDeviceBlock(0, kDM, 0, 1, nullptr, &done), RESULT_BAD_ARGUMENT},
        {"write null", PLC_WriteDeviceBlock(0, kDM, 0, 1, nullptr, &done), RESULT_BAD_ARGUMENT},
        {"read DM-1", PLC_ReadDeviceBlock(0, kDM, -1, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"read count 0", PLC_ReadDeviceBlock(0, kDM, 0, 0, v, &done), RESULT_BAD_ARGUMENT},
        {"write count -5", PLC_WriteDeviceBlock(0, kDM, 0, -5, v, &done), RESULT_BAD_ARGUMENT},
        {"set DM-1", PLC_SetBitDevice(0, kDM, -1, 0), RESULT_BAD_ARGUMENT},
        {"set R-100", PLC_SetBitDevice(0, kR, -100, 0), RESULT_BAD_ARGUMENT},
        {"random null list", PLC_ReadDeviceRandom(0, nullptr, 1, v, &done), RESULT_BAD_ARGUMENT},
        {"random null values", PLC_WriteDeviceRandom(0, withAT, 1, nullptr, &done),
         RESULT_BAD_ARGUMENT},
        {"random count 0", PLC_ReadDeviceRandom(0, withAT, 0, v, &done), RESULT_BAD_ARGUMENT},
        // Runs whose last value would lie past the largest number.
        {"read past the last number", PLC_ReadDeviceBlock(0, kDM, 2147483647, 2, v, &done),
         RESULT_BAD_ARGUMENT},
        {"relays past the last number", PLC_ReadDeviceBlock(0, kR, 2147483600, 2, v, &done),
         RESULT_BAD_ARGUMENT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(done, 0);
    EXPECT_EQ(frames(), Lines{});
}

TEST_F(KvOps, BitOfAWordIsReadChangedAndWrittenBack) {
    openUdp();
    peer_->respond([](const std::string& r, int) {
        if (r.rfind("RDS CTH", 0) == 0) return std::string("1,8001,0000\r\n");
        return r.rfind("RDS", 0) == 0 ? std::string("8001\r\n") : std::string("OK\r\n");
    });
    ASSERT_EQ(PLC_SetBitDevice(0, kDM, 10, 17), RESULT_OK);  // bit 17 is bit 1
    ASSERT_EQ(PLC_ResetBitDevice(0, kDM, 10, 15), RESULT_OK);
    ASSERT_EQ(PLC_ReverseBitDevice(0, kDM, 10, 0), RESULT_OK);
    ASSERT_EQ(PLC_SetBitDevice(0, kCTHFirst, 1, 2), RESULT_OK);
    EXPECT_EQ(frames(), (Lines{"RDS DM10.H 1\r", "WRS DM10.H 1 8003\r", "RDS DM10.H 1\r",
                               "WRS DM10.H 1 0001\r", "RDS DM10.H 1\r", "WRS DM10.H 1 8000\r",
                               "RDS CTH1.H 1\r", "WRS CTH1.H 1 8005\r"}));
}

TEST_F(KvOps, RelayBitsAreWrittenAndInvertedInTheirChannel) {
    openUdp();
    std::uint16_t channelWord = 0x0008;  // R1003 on
    peer_->respond([&channelWord](const std::string& r, int) {
        return r.rfind("RDS", 0) == 0 ? kvWordRecords(1, channelWord) : std::string("OK\r\n");
    });
    ASSERT_EQ(PLC_SetBitDevice(0, kMR, 100, 7), RESULT_OK);
    ASSERT_EQ(PLC_ResetBitDevice(0, kB, 0x1F0, 0), RESULT_OK);
    ASSERT_EQ(PLC_ReverseBitDevice(0, kR, 1003, 9), RESULT_OK);
    channelWord = 0xFFF7;  // R1003 off
    ASSERT_EQ(PLC_ReverseBitDevice(0, kR, 1003, 0), RESULT_OK);
    channelWord = 0x8000;  // B1FF on
    ASSERT_EQ(PLC_ReverseBitDevice(0, kB, 0x1FF, 0), RESULT_OK);
    EXPECT_EQ(frames(),
              (Lines{"WR MR100 1\r", "WR B1F0 0\r", "RDS R1000.H 1\r", "WR R1003 0\r",
                     "RDS R1000.H 1\r", "WR R1003 1\r", "RDS B1F0.H 1\r", "WR B1FF 0\r"}));
}

TEST_F(KvOps, RandomReadGroupsNeighbouringRecords) {
    openUdp();
    // Each read answers values 0x100 × its index + position.
    peer_->respond([](const std::string& r, int index) {
        return kvWordRecords(kvRequestCount(r), 0x100u * static_cast<unsigned>(index));
    });
    const PlcDeviceEntry list[5] = {
        {kDM, 100, 0}, {kDM, 101, 0}, {kDM, 103, 0}, {kR, 0, 0}, {kR, 100, 0}};
    std::uint16_t v[5] = {};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceRandom(0, list, 5, v, &done), RESULT_OK);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(frames(), (Lines{"RDS DM100.H 2\r", "RDS DM103.H 1\r", "RDS R0.H 2\r"}));
    EXPECT_EQ(std::vector<std::uint16_t>(v, v + 5),
              (std::vector<std::uint16_t>{0x000, 0x001, 0x100, 0x200, 0x201}));

    // Hexadecimal relays are 16 apart; timers and counters one record per number; R16 is
    // no neighbour of R0 (it names no relay), nor T16 of T0.
    struct Case {
        std::vector<PlcDeviceEntry> list;
        Lines lines;
    };
    const Case cases[] = {
        {{{kB, 0, 0}, {kB, 0x10, 0}, {kB, 0x30, 0}}, {"RDS B0.H 2\r", "RDS B30.H 1\r"}},
        {{{kT, 0, 0}, {kT, 1, 0}, {kT, 16, 0}}, {"RDS T0.H 2\r", "RDS T16.H 1\r"}},
        {{{kR, 1, 0}, {kR, 101, 0}, {kMR, 201, 0}}, {"RDS R1.H 2\r", "RDS MR201.H 1\r"}},
        {{{kDM, 5, 0}, {kDM, 4, 0}}, {"RDS DM5.H 1\r", "RDS DM4.H 1\r"}},
    };
    peer_->respond([](const std::string& r, int) {
        const bool record = r.rfind("RDS T", 0) == 0;
        std::string a;
        for (int k = 0; k < kvRequestCount(r); ++k) a += record ? "1,0000,0000 " : "0000 ";
        a.back() = '\r';
        return a + "\n";
    });
    for (const Case& c : cases) {
        peer_->clear();
        std::vector<std::uint16_t> got(c.list.size());
        ASSERT_EQ(PLC_ReadDeviceRandom(0, c.list.data(), static_cast<std::int32_t>(c.list.size()),
                                       got.data(), &done),
                  RESULT_OK);
        EXPECT_EQ(frames(), c.lines);
    }
}

TEST_F(KvOps, RandomWriteIsOneSingleValueWritePerRecord) {
    openUdp();
    const PlcDeviceEntry list[3] = {{kDM, 5, 0}, {kR, 1000, 0}, {kB, 0x20, 0}};
    const std::uint16_t v[3] = {1, 2, 0xABCD};
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceRandom(0, list, 3, v, &done), RESULT_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(frames(),
              (Lines{"WRS DM5.H 1 0001\r", "WRS R1000.H 1 0002\r", "WRS B20.H 1 ABCD\r"}));

    peer_->respond([](const std::string&, int index) {
        return index == 4 ? std::string("E4\r\n") : std::string("OK\r\n");
    });
    EXPECT_EQ(PLC_WriteDeviceRandom(0, list, 3, v, &done), 0xE4u);
    EXPECT_EQ(done, 1);
}

TEST_F(KvOps, SerialLinkStartAndEnd) {
    serialPeer();
    ASSERT_EQ(PLC_Open(0), RESULT_OK);
    std::uint16_t v = 0;
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 1, &v, nullptr), RESULT_OK);
    PLC_Close(0);
    EXPECT_EQ(frames(), (Lines{"CR\r", "RDS DM0.H 1\r", "CQ\r"}));

    // A refused start closes the channel again, which ends the link.
    peer_->clear();
    always("E1\r\n");
    EXPECT_EQ(PLC_Open(0), 0xE1u);
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(frames(), (Lines{"CR\r", "CQ\r"}));

    // Over Ethernet neither is sent.
    PLC_Close(0);
    openUdp();
    PLC_Close(0);
    EXPECT_EQ(frames(), Lines{});
}

TEST_F(KvOps, SerialOpenWithoutControllerTimesOutAndCloses) {
    serialPeer(300);
    always("");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PLC_Open(0), RESULT_NO_RESPONSE);
    const long long ms = msSince(start);
    EXPECT_GE(ms, 290);  // the start's Timeout, then at most 200 ms for the end
    EXPECT_LT(ms, 3000);
    EXPECT_EQ(PLC_IsOpen(0), 0);
    EXPECT_EQ(getIsAvailableCOM(7), 1) << "the port is free again";
    EXPECT_EQ(frames(), (Lines{"CR\r", "CQ\r"}));
}

TEST_F(KvOps, FloodWithoutLineEndEndsWhenTheAreaIsFull) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "udp");
        PLC_Close(0);
        if (serial) {
            openSerial(5000);
        } else {
            openUdp(5000);
        }
        constexpr int kFlood = 9000;
        always(std::string(kFlood, '7'));
        std::uint16_t v[2] = {};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 2, v, nullptr), RESULT_NO_RESPONSE);
        EXPECT_LT(msSince(start), 4000);
        // The rest of the flood is stale input for the next request. On the serial line it
        // is first let into the port's input queue: the pseudo-terminal hands written bytes
        // on with a delay that a loaded machine can stretch past any quiet gap, and bytes
        // still on the way cannot be told from an answer.
        if (serial) {
            for (int i = 0; i < 500 && peer_->inputQueued() < kFlood - kKvAreaSize; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_EQ(peer_->inputQueued(), kFlood - kKvAreaSize);
        }
        plain();
        EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 2, v, nullptr), RESULT_OK);
    }
}

}  // namespace
