// The FINS operations through the exports, against the FINS controller simulator over
// loopback UDP and TCP and the Host Link controller on a pseudo-terminal: one table of
// cases for every carrier where the behaviour is the same.
#include <gtest/gtest.h>
#include <plcwire.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostlink_port.h"
#include "support/sim_client.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;

constexpr int kChannel = 2;
constexpr int kTimeoutMs = 300;
// The node the simulator assigns over TCP in these tests; over UDP on loopback the local
// node is the last number of 127.0.0.1; Host Link sends SA1 itself (0 here).
constexpr int kTcpNode = 5;
constexpr int kLoopbackNode = 1;

enum class Kind { Udp, Tcp, HostLink };

// A carrier of the FINS operations and the per-request limits it splits at.
struct Carrier {
    const char* name;
    Kind kind;
    bool longForm;  // Host Link: DA1 1 selects the long header (Ethernet always sets DA1 1)
    int readWords, writeWords, readBits, writeBits, records;
    // A word block that takes three requests, and the bits that take two.
    int words, bits;
};

const Carrier kCarriers[] = {
    {"Udp", Kind::Udp, true, 999, 996, 1984, 1984, 167, 2500, 2000},
    {"Tcp", Kind::Tcp, true, 999, 996, 1984, 1984, 167, 2500, 2000},
    {"HostLinkLong", Kind::HostLink, true, 269, 267, 528, 528, 135, 600, 600},
    {"HostLinkShort", Kind::HostLink, false, 269, 267, 528, 528, 135, 600, 600},
};

// Host Link text as the binary FINS frame it carries: the characters after `skip` up to
// the FCS, two per byte. A short header is widened to the ten bytes of the long one
// (zeros for the network fields), so that every carrier's fields lie at one offset.
Bytes fromText(const Bytes& text, std::size_t skip, bool shortForm) {
    Bytes out;
    const std::size_t end = text.size() >= 4 ? text.size() - 4 : 0;  // before FCS, "*" CR
    for (std::size_t i = skip; i + 1 < end; i += 2) {
        const char pair[3] = {static_cast<char>(text[i]), static_cast<char>(text[i + 1]), 0};
        out.push_back(static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16)));
    }
    // Short form: ICF, DA2, SA2, SID -> ICF, RSV, GCT, DNA, DA1, DA2, SNA, SA1, SA2, SID.
    if (shortForm && out.size() >= 4) {
        const Bytes wide = {out[0], 0, 0, 0, 0, out[1], 0, 0, out[2], out[3]};
        out.erase(out.begin(), out.begin() + 4);
        out.insert(out.begin(), wide.begin(), wide.end());
    }
    return out;
}

// The fields of a recorded FINS request.
struct Request {
    Bytes bytes;
    int start;  // where the FINS frame begins
    int sa1() const { return bytes[start + 7]; }
    int command() const { return (bytes[start + 10] << 8) | bytes[start + 11]; }
    int area() const { return bytes[start + 12]; }
    int address() const { return (bytes[start + 13] << 8) | bytes[start + 14]; }
    int bit() const { return bytes[start + 15]; }
    int points() const { return (bytes[start + 16] << 8) | bytes[start + 17]; }
    int items() const { return (static_cast<int>(bytes.size()) - start - 12) / 4; }
};

class FinsOperations : public ::testing::TestWithParam<Carrier> {
protected:
    const Carrier& carrier() const { return GetParam(); }
    bool tcp() const { return carrier().kind == Kind::Tcp; }
    bool hostLink() const { return carrier().kind == Kind::HostLink; }

    void SetUp() override {
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        if (hostLink()) {
            std::string error;
            instance_.id = newHostLinkOnPty(sim_, 0, error);
            ASSERT_TRUE(instance_.valid()) << error;
        } else {
            instance_ = sim_.newInstance("fins", "", tcp());
            ASSERT_TRUE(instance_.valid()) << sim_.lastError();
            ASSERT_TRUE(sim_.set(id(), "node " + std::to_string(kTcpNode)));
        }
        configure(instance_.port);
        ASSERT_EQ(PLC_Open(kChannel), RESULT_OK);
        // The node-address request of the TCP open is not part of what the tests look at.
        sim_.clear(id());
    }

    void TearDown() override {
        PLC_Close(kChannel);
        if (instance_.valid()) sim_.close(id());
    }

    void configure(int port) {
        setPLCVender(kChannel, VENDOR_OMRON);
        if (hostLink()) {
            setProtocol(kChannel, PROTOCOL_FINS_HOST_LINK);
            setCOMPort(kChannel, kHostLinkCom);
            setBaudRate(kChannel, 115200);
            setUnitNumber(kChannel, 0);
            setResponseWaitTime(kChannel, 0);
        } else {
            setProtocol(kChannel, PROTOCOL_FINS_ETHERNET);
            setIsUDP(kChannel, tcp() ? 0 : 1);
            setIPAddress(kChannel, "127.0.0.1");
            setPortNumber(kChannel, port);
            setBindAdapter(kChannel, "");
            setBindPort(kChannel, 0);
        }
        setTimeout(kChannel, kTimeoutMs);
        setGCT(kChannel, 2);
        setDNA(kChannel, 0);
        setDA1(kChannel, carrier().longForm ? 1 : 0);
        setDA2(kChannel, 0);
        setSNA(kChannel, 0);
        setSA1(kChannel, 0);
        setSA2(kChannel, 0);
    }

    int id() const { return instance_.id; }
    int node() const {
        if (hostLink()) return 0;
        return tcp() ? kTcpNode : kLoopbackNode;
    }

    // A recorded request as binary FINS: Host Link text after "@", the unit, "FA" and the
    // wait digit; over TCP the FINS frame starts after the FINS/TCP header.
    std::vector<Request> requests() {
        std::vector<Request> out;
        for (Bytes& b : sim_.frames(id())) {
            if (hostLink()) b = fromText(b, 6, !carrier().longForm);
            const int start = tcp() ? 16 : 0;
            EXPECT_GE(static_cast<int>(b.size()), start + 12);
            out.push_back(Request{std::move(b), start});
        }
        return out;
    }

    // The answers sent back, as binary FINS from the ICF on (over TCP after its header).
    std::vector<Bytes> answers() {
        std::vector<Bytes> out = sim_.answers(id());
        if (hostLink()) {
            for (Bytes& b : out) b = fromText(b, 7, !carrier().longForm);
        }
        return out;
    }
    int answerStart() const { return tcp() ? 16 : 0; }

    // The transport faults the simulator applied, one word per request ("faults <id>").
    std::string faultsApplied() { return sim_.command("faults " + std::to_string(id())); }

    void set(const std::string& words) { ASSERT_TRUE(sim_.set(id(), words)) << sim_.lastError(); }

    SimClient sim_;
    SimClient::Instance instance_;
};

INSTANTIATE_TEST_SUITE_P(Carriers, FinsOperations, ::testing::ValuesIn(kCarriers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FinsOperations, BlockReadOf10WordsOfType106At100) {
    Words seeded;
    for (std::uint16_t i = 0; i < 10; ++i) seeded.push_back(static_cast<std::uint16_t>(0x1100 + i));
    ASSERT_TRUE(sim_.memWrite(id(), "D", 100, seeded));

    Words values(10, 0);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 100, 10, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 10);
    EXPECT_EQ(values, seeded);

    Bytes expected = {0x80, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00,
                      0x00, 0x01, 0x01, 0x82, 0x00, 0x64, 0x00, 0x00, 0x0A};
    expected[7] = static_cast<std::uint8_t>(node());
    if (hostLink()) {
        // GCT is always 07 in the long header; the short one has no network fields.
        const std::string text = carrier().longForm
                                     ? "@00FA080000700010000000000010182006400000A00*\r"
                                     : "@00FA000000000010182006400000A0E*\r";
        expected.assign(text.begin(), text.end());
    }
    if (tcp()) {
        const Bytes tcpHeader = {'F', 'I', 'N', 'S', 0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0, 0};
        expected.insert(expected.begin(), tcpHeader.begin(), tcpHeader.end());
    }
    const auto frames = sim_.frames(id());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], expected);
}

TEST_P(FinsOperations, WordBlocksSplitAtTheLimits) {
    const int count = carrier().words;
    Words written(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i] = static_cast<std::uint16_t>(i * 7 + 1);
    }
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kChannel, 106, 1000, count, written.data(), &done), RESULT_OK);
    EXPECT_EQ(done, count);
    auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    // 2500 words: 996, 996, 508 over Ethernet; 600 words: 267, 267, 66 through Host Link.
    const int w = carrier().writeWords;
    const int writeAt[] = {1000, 1000 + w, 1000 + 2 * w}, writePoints[] = {w, w, count - 2 * w};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].command(), 0x0102);
        EXPECT_EQ(sent[i].address(), writeAt[i]);
        EXPECT_EQ(sent[i].points(), writePoints[i]);
        EXPECT_EQ(sent[i].sa1(), node());
    }
    EXPECT_EQ(sim_.memRead(id(), "D", 1000 + count - 1, 1), Words{written.back()});

    sim_.clear(id());
    Words read(static_cast<std::size_t>(count), 0);
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 1000, count, read.data(), &done), RESULT_OK);
    EXPECT_EQ(done, count);
    EXPECT_EQ(read, written);
    sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    // 999, 999, 502 over Ethernet; 269, 269, 62 through Host Link.
    const int r = carrier().readWords;
    const int readAt[] = {1000, 1000 + r, 1000 + 2 * r}, readPoints[] = {r, r, count - 2 * r};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].command(), 0x0101);
        EXPECT_EQ(sent[i].address(), readAt[i]);
        EXPECT_EQ(sent[i].points(), readPoints[i]);
    }
}

TEST_P(FinsOperations, BitBlocksSplitAtWholeWords) {
    // 2000 bits: 1984 and 16 over Ethernet; 600 bits: 528 and 72 through Host Link. The
    // second request starts at bit 0 of the word after limit / 16 words.
    const int count = carrier().bits;
    const int limit = carrier().writeBits;
    Words bits(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (i % 3 == 0) ? 5 : 0;  // any nonzero
    std::int32_t done = -1;
    ASSERT_EQ(PLC_WriteDeviceBlock(kChannel, 6, 200, count, bits.data(), &done), RESULT_OK);
    EXPECT_EQ(done, count);
    auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].area(), 0x02);
    EXPECT_EQ(sent[0].address(), 200);
    EXPECT_EQ(sent[0].points(), limit);
    EXPECT_EQ(sent[1].address(), 200 + limit / 16);
    EXPECT_EQ(sent[1].bit(), 0);
    EXPECT_EQ(sent[1].points(), count - limit);
    // Bits 0, 3, 6, 9, 12, 15 of the first word: 0b1001001001001001.
    EXPECT_EQ(sim_.memRead(id(), "D", 200, 1), Words{0x9249});

    sim_.clear(id());
    Words read(static_cast<std::size_t>(count), 7);
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 6, 200, count, read.data(), &done), RESULT_OK);
    EXPECT_EQ(done, count);
    for (std::size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i], bits[i] != 0 ? 1 : 0) << i;
    }
    sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].points(), carrier().readBits);
    EXPECT_EQ(sent[1].address(), 200 + carrier().readBits / 16);
    EXPECT_EQ(sent[1].points(), count - carrier().readBits);
}

TEST_P(FinsOperations, SharedAreaTypesAddressWithBit15) {
    ASSERT_TRUE(sim_.memWrite(id(), "TC", 0x8010, {0x1234}));
    ASSERT_TRUE(sim_.memWrite(id(), "TC", 0x0010, {0x0001}));
    std::uint16_t value = 0;
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 105, 0x10, 1, &value, nullptr), RESULT_OK);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 5, 0x10, 1, &value, nullptr), RESULT_OK);
    EXPECT_EQ(value, 0);  // bit 0 of TC 0x8010
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 4, 0x10, 1, &value, nullptr), RESULT_OK);
    EXPECT_EQ(value, 1);  // bit 0 of TC 0x0010
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].area(), 0x89);
    EXPECT_EQ(sent[0].address(), 0x8010);
    EXPECT_EQ(sent[1].area(), 0x09);
    EXPECT_EQ(sent[1].address(), 0x8010);
    EXPECT_EQ(sent[2].address(), 0x0010);
}

TEST_P(FinsOperations, SetResetAndReverseBits) {
    ASSERT_TRUE(sim_.memWrite(id(), "D", 100, {0x0100}));
    ASSERT_EQ(PLC_SetBitDevice(kChannel, 6, 100, 3), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id(), "D", 100, 1), Words{0x0108});
    ASSERT_EQ(PLC_ResetBitDevice(kChannel, 6, 100, 8 + 16), RESULT_OK);  // bit number AND 15
    EXPECT_EQ(sim_.memRead(id(), "D", 100, 1), Words{0x0008});
    ASSERT_EQ(PLC_ReverseBitDevice(kChannel, 6, 100, 3), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id(), "D", 100, 1), Words{0x0000});
    ASSERT_EQ(PLC_ReverseBitDevice(kChannel, 6, 100, 3), RESULT_OK);
    EXPECT_EQ(sim_.memRead(id(), "D", 100, 1), Words{0x0008});

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 6u);
    // The single-bit write: area, address, bit, one point, one data byte.
    const Bytes set(sent[0].bytes.begin() + sent[0].start + 10, sent[0].bytes.end());
    EXPECT_EQ(set, (Bytes{0x01, 0x02, 0x02, 0x00, 0x64, 0x03, 0x00, 0x01, 0x01}));
    EXPECT_EQ(sent[1].bit(), 8);
    EXPECT_EQ(sent[1].bytes.back(), 0);
    // The inversion reads the word twin, then writes the bit.
    EXPECT_EQ(sent[2].command(), 0x0101);
    EXPECT_EQ(sent[2].area(), 0x82);
    EXPECT_EQ(sent[2].points(), 1);
    EXPECT_EQ(sent[3].command(), 0x0102);
    EXPECT_EQ(sent[3].area(), 0x02);
    EXPECT_EQ(sent[3].bytes.back(), 0);
    EXPECT_EQ(sent[5].bytes.back(), 1);
}

TEST_P(FinsOperations, RandomReadOfMixedRecordsSplitsAtTheLimit) {
    Words words(100);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(0xA000 + i);
    ASSERT_TRUE(sim_.memWrite(id(), "D", 0, words));
    ASSERT_TRUE(sim_.memWrite(id(), "CIO", 50, {0x5555}));

    std::vector<PlcDeviceEntry> list;
    Words expected;
    for (int i = 0; i < 200; ++i) {
        if (i % 2 == 0) {
            list.push_back({106, i / 2, 0});
            expected.push_back(words[static_cast<std::size_t>(i / 2)]);
        } else {
            const int bit = (i / 2) % 16;
            list.push_back({0, 50, bit});
            expected.push_back(static_cast<std::uint16_t>((0x5555 >> bit) & 1));
        }
    }
    Words values(200, 0xEEEE);
    std::int32_t done = -1;
    ASSERT_EQ(PLC_ReadDeviceRandom(kChannel, list.data(), 200, values.data(), &done), RESULT_OK);
    EXPECT_EQ(done, 200);
    EXPECT_EQ(values, expected);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command(), 0x0104);
    EXPECT_EQ(sent[0].items(), carrier().records);  // 167 over Ethernet, 135 Host Link
    EXPECT_EQ(sent[1].items(), 200 - carrier().records);
    // The second item is the bit record: CIO bits 0x30, address 50, bit 0.
    const Bytes item(sent[0].bytes.begin() + sent[0].start + 16,
                     sent[0].bytes.begin() + sent[0].start + 20);
    EXPECT_EQ(item, (Bytes{0x30, 0x00, 0x32, 0x00}));
}

TEST_P(FinsOperations, RandomWriteStopsAtABitRecord) {
    const PlcDeviceEntry list[] = {{106, 10, 0}, {101, 20, 0}, {6, 30, 0}, {106, 40, 0}};
    const std::uint16_t values[] = {11, 22, 33, 44};
    std::int32_t done = -1;
    EXPECT_EQ(PLC_WriteDeviceRandom(kChannel, list, 4, values, &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(sim_.memRead(id(), "D", 10, 1), Words{11});
    EXPECT_EQ(sim_.memRead(id(), "W", 20, 1), Words{22});
    EXPECT_EQ(sim_.memRead(id(), "D", 40, 1), Words{0});

    // A negative address is refused by the block write of its record, after the records
    // before it were written.
    const PlcDeviceEntry negative[] = {{106, 50, 0}, {106, -1, 0}, {106, 60, 0}};
    sim_.clear(id());
    EXPECT_EQ(PLC_WriteDeviceRandom(kChannel, negative, 3, values, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(sim_.memRead(id(), "D", 50, 1), Words{11});
}

TEST_P(FinsOperations, EndCodes) {
    ASSERT_TRUE(sim_.memWrite(id(), "D", 7, {0x4242}));
    struct Case {
        const char* code;
        std::uint32_t result;
    };
    const Case cases[] = {{"0040", RESULT_OK},
                          {"00C0", RESULT_OK},
                          {"1103", 0x00001103},
                          {"0401", 0x00000401},
                          {"11C3", 0x00001103}};
    for (const Case& k : cases) {
        set(std::string("endcode ") + k.code);
        std::uint16_t value = 0;
        std::int32_t done = -1;
        EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 7, 1, &value, &done), k.result) << k.code;
        EXPECT_EQ(done, k.result == RESULT_OK ? 1 : 0) << k.code;
        if (k.result == RESULT_OK) {
            EXPECT_EQ(value, 0x4242) << k.code;
        }
    }
    set("endcode none");
}

TEST_P(FinsOperations, EndCodeStopsASplitTransferPartWay) {
    set("endcode 1103 after 1");
    Words values(1500, 0);
    std::int32_t done = -1;
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 1500, values.data(), &done), 0x00001103u);
    EXPECT_EQ(done, carrier().readWords);
    EXPECT_EQ(requests().size(), 2u);
    set("endcode none");
}

TEST_P(FinsOperations, RefusedArgumentsSendNothing) {
    Words values(4, 0);
    std::int32_t done = -1;
    const PlcDeviceEntry badType[] = {{106, 1, 0}, {33, 1, 0}};
    const PlcDeviceEntry badAddress[] = {{106, 1, 0}, {106, -1, 0}};
    struct Case {
        const char* name;
        std::function<std::uint32_t()> call;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"read type 33",
         [&] { return PLC_ReadDeviceBlock(kChannel, 33, 0, 1, values.data(), &done); },
         RESULT_BAD_DEVICE},
        {"read type 99",
         [&] { return PLC_ReadDeviceBlock(kChannel, 99, 0, 1, values.data(), &done); },
         RESULT_BAD_DEVICE},
        {"read type 133",
         [&] { return PLC_ReadDeviceBlock(kChannel, 133, 0, 1, values.data(), &done); },
         RESULT_BAD_DEVICE},
        {"read negative address",
         [&] { return PLC_ReadDeviceBlock(kChannel, 106, -1, 1, values.data(), &done); },
         RESULT_BAD_ARGUMENT},
        {"read count 0",
         [&] { return PLC_ReadDeviceBlock(kChannel, 106, 0, 0, values.data(), &done); },
         RESULT_BAD_ARGUMENT},
        {"read null values",
         [&] { return PLC_ReadDeviceBlock(kChannel, 106, 0, 1, nullptr, &done); },
         RESULT_BAD_ARGUMENT},
        {"write type 140",
         [&] { return PLC_WriteDeviceBlock(kChannel, 140, 0, 1, values.data(), &done); },
         RESULT_BAD_DEVICE},
        {"set type 4", [&] { return PLC_SetBitDevice(kChannel, 4, 0, 0); }, RESULT_BAD_DEVICE},
        {"set type 5", [&] { return PLC_SetBitDevice(kChannel, 5, 0, 0); }, RESULT_BAD_DEVICE},
        {"reset type 106", [&] { return PLC_ResetBitDevice(kChannel, 106, 0, 0); },
         RESULT_BAD_DEVICE},
        {"set negative address", [&] { return PLC_SetBitDevice(kChannel, 6, -5, 0); },
         RESULT_BAD_ARGUMENT},
        {"reverse type 40", [&] { return PLC_ReverseBitDevice(kChannel, 40, 0, 0); },
         RESULT_BAD_DEVICE},
        {"random read bad type",
         [&] { return PLC_ReadDeviceRandom(kChannel, badType, 2, values.data(), &done); },
         RESULT_BAD_DEVICE},
        {"random read negative address",
         [&] { return PLC_ReadDeviceRandom(kChannel, badAddress, 2, values.data(), &done); },
         RESULT_BAD_ARGUMENT},
        {"random read null list",
         [&] { return PLC_ReadDeviceRandom(kChannel, nullptr, 2, values.data(), &done); },
         RESULT_BAD_ARGUMENT},
        {"random write count 0",
         [&] { return PLC_WriteDeviceRandom(kChannel, badType, 0, values.data(), &done); },
         RESULT_BAD_ARGUMENT},
    };
    for (const Case& k : cases) {
        done = -1;
        EXPECT_EQ(k.call(), k.result) << k.name;
        EXPECT_TRUE(done == -1 || done == 0) << k.name;
    }
    EXPECT_TRUE(sim_.frames(id()).empty());
    EXPECT_EQ(PLC_IsOpen(kChannel), 1);
}

TEST_P(FinsOperations, BufferAndCpuTypeAreNotSupported) {
    std::uint16_t value = 0;
    std::int32_t done = 0;
    EXPECT_EQ(PLC_ReadBuffer(kChannel, 0, 0, 0, 1, &value, &done), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(kChannel, 0, 0, 0, 1, &value, &done), RESULT_NOT_SUPPORTED);
    char name[16];
    EXPECT_EQ(PLC_GetCpuType(kChannel, name, &value), RESULT_NOT_SUPPORTED);
}

TEST_P(FinsOperations, MissingAndShortAnswers) {
    ASSERT_TRUE(sim_.memWrite(id(), "D", 0, {1, 2, 3}));
    Words values(3, 0);
    std::int32_t done = -1;

    ASSERT_TRUE(sim_.fault(id(), "silent once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 3, values.data(), &done), RESULT_NO_RESPONSE);

    set("fewdata");
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 3, values.data(), &done),
              RESULT_SHORT_RESPONSE);
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 1, values.data(), &done),
              RESULT_SHORT_RESPONSE);  // one word lost: just the end code came
    set("fewdata off");

    // More than a receive buffer holds is never taken as an answer, but its first 4096
    // bytes did arrive: a datagram too big for the buffer counts as a short answer too.
    // Through Host Link the frame then never ends with "*" CR: the full buffer ends the
    // wait at once with no answer.
    ASSERT_TRUE(sim_.fault(id(), "extra 5000 once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 3, values.data(), &done),
              hostLink() ? RESULT_NO_RESPONSE : RESULT_SHORT_RESPONSE);
    // On the terminal the rest of the flood is written only once the reader has made room,
    // and a loaded simulator may take a while to do so; nothing of it waits yet when the
    // next request goes at once. Given time to arrive, it is discarded before that request.
    if (hostLink()) platSleepMs(200);

    // An answer in two pieces is put together.
    ASSERT_TRUE(sim_.fault(id(), "split 15 50 once"));
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 3, values.data(), &done), RESULT_OK);
    EXPECT_EQ(values, (Words{1, 2, 3}));
    EXPECT_EQ(PLC_IsOpen(kChannel), 1);
    EXPECT_EQ(faultsApplied(), "ok 5 silent none none extra_5000 split_15_50");
}

TEST_P(FinsOperations, MultipleReadElementOfSize4IsShort) {
    const PlcDeviceEntry list[] = {{106, 0, 0}, {106, 1, 0}};
    Words values(2, 0);
    std::int32_t done = -1;
    set("elem4");
    EXPECT_EQ(PLC_ReadDeviceRandom(kChannel, list, 2, values.data(), &done), RESULT_SHORT_RESPONSE);
    EXPECT_EQ(done, 0);
    const auto sentBack = answers();
    ASSERT_EQ(sentBack.size(), 1u);
    const auto dataAt = static_cast<std::size_t>(answerStart() + 14);
    ASSERT_GT(sentBack[0].size(), dataAt);
    EXPECT_EQ(sentBack[0][dataAt], 0xDC);  // the echoed area code of the first item
    set("elem4 off");
    set("fewdata");
    EXPECT_EQ(PLC_ReadDeviceRandom(kChannel, list, 2, values.data(), &done), RESULT_SHORT_RESPONSE);
    set("fewdata off");
}

TEST_P(FinsOperations, LateAnswerIsNotTakenForTheNextOne) {
    ASSERT_TRUE(sim_.memWrite(id(), "D", 0, {0x0A0A}));
    ASSERT_TRUE(sim_.memWrite(id(), "D", 1, {0x0B0B}));
    ASSERT_TRUE(sim_.fault(id(), "late 500 once"));
    std::uint16_t value = 0;
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 1, &value, nullptr), RESULT_NO_RESPONSE);
    // Wait until the late answer is on its way back.
    for (int i = 0; i < 100; ++i) {
        const auto answers = sim_.answers(id());
        if (!answers.empty() && !answers[0].empty()) break;
        platSleepMs(20);
    }
    platSleepMs(50);
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 1, 1, &value, nullptr), RESULT_OK);
    EXPECT_EQ(value, 0x0B0B);
    EXPECT_EQ(faultsApplied(), "ok 2 late_500 none");
}

// ---- FINS/TCP open and error notification ----

class FinsTcp : public FinsOperations {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        instance_ = sim_.newInstance("fins", "", true);
        ASSERT_TRUE(instance_.valid()) << sim_.lastError();
        configure(instance_.port);
    }
};

INSTANTIATE_TEST_SUITE_P(Tcp, FinsTcp, ::testing::Values(kCarriers[1]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FinsTcp, AssignedNodeIsTheSourceOfEveryFrame) {
    set("node 77");
    ASSERT_EQ(PLC_Open(kChannel), RESULT_OK);
    Words values(1200, 0);
    ASSERT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 1200, values.data(), nullptr), RESULT_OK);
    ASSERT_EQ(PLC_SetBitDevice(kChannel, 6, 0, 0), RESULT_OK);
    const auto frames = sim_.frames(id());
    ASSERT_EQ(frames.size(), 4u);
    const Bytes nodeRequest = {'F', 'I', 'N', 'S', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frames[0], nodeRequest);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        ASSERT_GE(frames[i].size(), 28u);
        EXPECT_EQ(frames[i][16 + 7], 77) << i;
        EXPECT_EQ(frames[i][16 + 4], 1) << i;  // DA1 stays as set
    }
}

TEST_P(FinsTcp, RefusedNodeFailsTheOpen) {
    struct Case {
        const char* setting;
        std::uint32_t result;
    };
    const Case cases[] = {{"node 0", RESULT_BAD_RESPONSE},
                          {"node 255", RESULT_BAD_RESPONSE},
                          {"nodeerror 21", 0x00000021}};
    for (const Case& k : cases) {
        set("clear");
        set(k.setting);
        EXPECT_EQ(PLC_Open(kChannel), k.result) << k.setting;
        EXPECT_EQ(PLC_IsOpen(kChannel), 0) << k.setting;
        std::uint16_t value = 0;
        EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 1, &value, nullptr), RESULT_NOT_OPEN);
    }
    set("clear");
    EXPECT_EQ(PLC_Open(kChannel), RESULT_OK);
}

TEST_P(FinsTcp, NoAnswerToTheNodeRequestFailsTheOpen) {
    ASSERT_TRUE(sim_.fault(id(), "silent once"));
    EXPECT_EQ(PLC_Open(kChannel), RESULT_NO_RESPONSE);
    EXPECT_EQ(PLC_IsOpen(kChannel), 0);
}

TEST_P(FinsTcp, ErrorNotificationClosesTheChannel) {
    ASSERT_EQ(PLC_Open(kChannel), RESULT_OK);
    set("notify");
    Words values(5, 0);
    std::int32_t done = -1;
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 5, values.data(), &done),
              RESULT_CONNECTION_CLOSED);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(PLC_IsOpen(kChannel), 0);
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 5, values.data(), &done), RESULT_NOT_OPEN);
    ASSERT_EQ(PLC_Open(kChannel), RESULT_OK);
    EXPECT_EQ(PLC_ReadDeviceBlock(kChannel, 106, 0, 5, values.data(), &done), RESULT_OK);
}

}  // namespace
