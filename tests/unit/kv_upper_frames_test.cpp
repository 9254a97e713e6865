// KV upper-link pieces without a channel: the device table, the request lines byte for
// byte, the answer checks and the record values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kv/upper_link.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

const KvDevice& dev(std::int32_t type) {
    return *kvDevice(type);
}

// What a builder writes into a fresh area, as text.
template <typename Build>
std::string line(Build build) {
    std::uint8_t area[kKvAreaSize];
    FrameWriter w = frameWriter(area, kKvAreaSize);
    build(w);
    EXPECT_FALSE(w.overflow);
    return std::string(reinterpret_cast<const char*>(area), static_cast<std::size_t>(w.pos));
}

TEST(KvDeviceTable, MnemonicsNumberingAndMaxima) {
    struct Row {
        std::int32_t type;
        const char* mnemonic;
        bool hex;
        int maxEthernet, maxSerial;
        std::int32_t step;
    };
    const Row rows[] = {
        {0, "R", false, 1000, 256, 100},  {1, "B", true, 1000, 256, 16},
        {2, "MR", false, 1000, 256, 100}, {3, "LR", false, 1000, 256, 100},
        {4, "CR", false, 1000, 256, 100}, {5, "VB", true, 1000, 256, 16},
        {6, "DM", false, 1000, 256, 1},   {10, "W", true, 1000, 256, 1},
        {11, "TM", false, 512, 256, 1},   {12, "Z", false, 12, 12, 1},
        {13, "T", false, 120, 64, 1},     {18, "CS", false, 120, 64, 1},
        {19, "CTH", false, 2, 2, 1},      {21, "CTH", false, 2, 2, 1},
        {22, "CTC", false, 4, 4, 1},      {25, "AT", false, 8, 8, 1},
        {27, "VM", false, 1000, 256, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const KvDevice& d = dev(r.type);
        EXPECT_STREQ(d.mnemonic, r.mnemonic);
        EXPECT_EQ(d.hex, r.hex);
        EXPECT_EQ(kvMaxPoints(d, true), r.maxEthernet);
        EXPECT_EQ(kvMaxPoints(d, false), r.maxSerial);
        EXPECT_EQ(kvValueStep(d), r.step);
        EXPECT_EQ(kvRunStep(r.type), r.step);
    }
    EXPECT_EQ(kvDevice(28), nullptr);
    EXPECT_EQ(kvDevice(-1), nullptr);
    EXPECT_EQ(kvRunStep(-5), 1);
    // Read records and bit operations of the timer and counter family.
    EXPECT_EQ(dev(13).record, KvRecordForm::Contact);
    EXPECT_EQ(dev(20).record, KvRecordForm::FirstValue);
    EXPECT_EQ(dev(24).record, KvRecordForm::SecondValue);
    EXPECT_EQ(dev(14).record, KvRecordForm::Word);
    for (std::int32_t t : {13, 16, 19, 22}) EXPECT_EQ(dev(t).bits, KvBitKind::Refused) << t;
    for (std::int32_t t = 0; t <= 5; ++t) EXPECT_EQ(dev(t).bits, KvBitKind::Relay) << t;
    for (std::int32_t t : {6, 12, 14, 20, 25, 27}) EXPECT_EQ(dev(t).bits, KvBitKind::Word) << t;
    for (std::int32_t t = 0; t < kKvDeviceTypeCount; ++t) EXPECT_EQ(dev(t).writable, t != 25);
}

TEST(KvDeviceTable, RelayNumbersAndTheirChannelWords) {
    struct Row {
        std::int32_t type, number;
        bool names;
        std::int32_t channel, bit;
    };
    const Row rows[] = {
        {0, 0, true, 0, 0},
        {0, 1015, true, 1000, 15},
        {0, 1003, true, 1000, 3},
        {0, 1016, false, 0, 0},
        {0, 16, false, 0, 0},
        {0, 1099, false, 0, 0},
        {0, 199915, true, 199900, 15},
        {2, 1099, false, 0, 0},
        {4, 215, true, 200, 15},
        {1, 0x1F0, true, 0x1F0, 0},
        {1, 0x1FF, true, 0x1F0, 15},
        {5, 0x3E8F, true, 0x3E80, 15},
        {6, 1099, true, 0, 0},
        {13, 16, true, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << ":" << r.number);
        EXPECT_EQ(kvNumberNamesDevice(dev(r.type), r.number), r.names);
        if (r.names && dev(r.type).bits == KvBitKind::Relay) {
            const KvRelayBit at = kvRelayBit(dev(r.type), r.number);
            EXPECT_EQ(at.channelNumber, r.channel);
            EXPECT_EQ(at.bit, r.bit);
        }
    }
    EXPECT_FALSE(kvNumberNamesDevice(dev(6), -1));
    EXPECT_FALSE(kvNumberNamesDevice(dev(1), -16));
}

TEST(KvRequests, LinesAsTheControllerReadsThem) {
    const std::uint16_t two[] = {0x0001, 0x00FF};
    const std::uint16_t one[] = {0xBEEF};
    struct Case {
        std::string got, expected;
    };
    const Case cases[] = {
        {line([](FrameWriter& w) { kvPutReadBlock(w, dev(6), 100, 3); }), "RDS DM100.H 3\r"},
        {line([](FrameWriter& w) { kvPutReadBlock(w, dev(1), 0x1F0, 1); }), "RDS B1F0.H 1\r"},
        {line([](FrameWriter& w) { kvPutReadBlock(w, dev(0), 1000, 2); }), "RDS R1000.H 2\r"},
        {line([](FrameWriter& w) { kvPutReadBlock(w, dev(10), 0xABC, 1000); }),
         "RDS WABC.H 1000\r"},
        {line([](FrameWriter& w) { kvPutReadBlock(w, dev(19), 0, 2); }), "RDS CTH0.H 2\r"},
        {line([](FrameWriter& w) { kvPutReadBlock(w, dev(6), 2147483647, 1); }),
         "RDS DM2147483647.H 1\r"},
        {line([&](FrameWriter& w) { kvPutWriteBlock(w, dev(6), 100, 2, two); }),
         "WRS DM100.H 2 0001 00FF\r"},
        {line([&](FrameWriter& w) { kvPutWriteBlock(w, dev(5), 0xA0, 1, one); }),
         "WRS VBA0.H 1 BEEF\r"},
        {line([](FrameWriter& w) { kvPutWriteBit(w, dev(2), 100, true); }), "WR MR100 1\r"},
        {line([](FrameWriter& w) { kvPutWriteBit(w, dev(1), 0x1F0, false); }), "WR B1F0 0\r"},
        {line([](FrameWriter& w) { kvPutCommand(w, "CR"); }), "CR\r"},
        {line([](FrameWriter& w) { kvPutCommand(w, "CQ"); }), "CQ\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(KvRequests, ThousandValueWriteFitsTheArea) {
    std::vector<std::uint16_t> values(1000, 0xFFFF);
    const std::string got =
        line([&](FrameWriter& w) { kvPutWriteBlock(w, dev(7), 2147483647, 1000, values.data()); });
    EXPECT_EQ(got.size(), std::string("WRS EM2147483647.H 1000\r").size() + 5 * 1000u);
    EXPECT_EQ(got.substr(got.size() - 6), " FFFF\r");

    // A line longer than its area is reported, never cut short and sent.
    std::uint8_t small[16];
    FrameWriter w = frameWriter(small, sizeof small);
    kvPutWriteBlock(w, dev(6), 0, 1000, values.data());
    EXPECT_TRUE(w.overflow);
}

TEST(KvAnswers, TwoCharacterReplies) {
    struct Case {
        std::string answer;
        const char* expected;
        ResultCode result;
    };
    const Case cases[] = {
        {"OK\r\n", "OK", RESULT_OK},
        {"CC\r\n", "CC", RESULT_OK},
        {"CF\r\n", "CF", RESULT_OK},
        {"E1\r\n", "OK", 0xE1},
        {"E0\r\n", "CC", 0xE0},
        {"CC\r\n", "CF", 0xCC},                 // another command's reply is read as its code
        {"E \r\n", "OK", 0xE},                  // the conversion stops at the first non-digit
        {"00\r\n", "OK", RESULT_BAD_RESPONSE},  // reads as 0: no code, never success
        {"ZZ\r\n", "OK", RESULT_BAD_RESPONSE},
        {"-1\r\n", "OK", RESULT_BAD_RESPONSE},
        {"OK\r\r\n", "OK", RESULT_SHORT_RESPONSE},
        {"K\r\n", "OK", RESULT_SHORT_RESPONSE},
        {"OKOK\r\n", "OK", RESULT_SHORT_RESPONSE},
    };
    for (const Case& c : cases) {
        const Bytes a = text(c.answer);
        EXPECT_EQ(kvCheckReply(a.data(), static_cast<int>(a.size()), c.expected), c.result)
            << c.answer;
    }
}

TEST(KvAnswers, ReadRecords) {
    struct Case {
        std::string answer;
        int values;
        KvRecordForm form;
        ResultCode result;
        std::vector<std::uint16_t> decoded;
    };
    const auto W = KvRecordForm::Word;
    const auto Contact = KvRecordForm::Contact;
    const auto Second = KvRecordForm::SecondValue;
    const ResultCode BAD = RESULT_BAD_RESPONSE, SHORT = RESULT_SHORT_RESPONSE;
    const std::string timers = "1,000A,0064 0,FFFF,0001\r\n";
    const Case cases[] = {
        {"0001 0002 FFFF\r\n", 3, W, RESULT_OK, {1, 2, 0xFFFF}},
        {"ABCD\r\n", 1, W, RESULT_OK, {0xABCD}},
        {timers, 2, Contact, RESULT_OK, {1, 0}},
        {timers, 2, KvRecordForm::FirstValue, RESULT_OK, {0x000A, 0xFFFF}},
        {timers, 2, Second, RESULT_OK, {0x0064, 1}},
        {"E1\r\n", 3, W, 0xE1, {}},
        {"E1\r\n", 1, W, 0xE1, {}},
        {"00\r\n", 1, W, BAD, {}},
        // Fewer records than asked.
        {"0001 0002 FFF\r\n", 3, W, SHORT, {}},
        {"0001 0002\r\n", 3, W, SHORT, {}},
        {"1,000A,0064 0,FFFF,000\r\n", 2, Second, SHORT, {}},
        // More than asked: extra records, or stray bytes ahead of the answer (the rest of a
        // flood), whether or not they look like records.
        {"0001 0002 FFFF 1234\r\n", 3, W, BAD, {}},
        {"0000 0101 0202\r\n", 2, W, BAD, {}},
        {"00 0101 0202\r\n", 2, W, BAD, {}},
        {"\r\n0101 0202\r\n", 2, W, BAD, {}},
        {"0 " + timers, 2, Contact, BAD, {}},
        // The right length, but not the records of a ".H" read.
        {"00 00101 0202\r\n", 2, W, BAD, {}},  // stray bytes in place of a record
        {"0101,0202\r\n", 2, W, BAD, {}},      // wrong separator
        {"0101  202\r\n", 2, W, BAD, {}},
        {"0101 0202 \n", 2, W, BAD, {}},  // no CR LF at the end of the count
        {"0101\r\n202\r\n", 2, W, BAD, {}},
        {"abcd\r\n", 1, W, BAD, {}},  // the controller writes upper-case digits
        {"-001\r\n", 1, W, BAD, {}},
        {" 001\r\n", 1, W, BAD, {}},
        {"00010\r\n", 1, W, BAD, {}},  // a ".U" value in place of a ".H" one
        {"X,000A,0064\r\n", 1, Contact, BAD, {}},
        {"1,00010,00100\r\n", 1, Contact, BAD, {}},
        {"1;000A,0064\r\n", 1, Contact, BAD, {}},
        {"1,000A;0064\r\n", 1, Second, BAD, {}},
        {"1,000A,0064,0,FFFF,0001\r\n", 2, Contact, BAD, {}},
        {"1,000a,0064\r\n", 1, Second, BAD, {}},
        {"1,000A,0064\r\n", 1, W, BAD, {}},  // records of another form
        {"0001 0002 0003\r\n", 1, Contact, BAD, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const Bytes a = text(c.answer);
        ASSERT_EQ(kvCheckRecords(a.data(), static_cast<int>(a.size()), c.values, c.form), c.result);
        std::vector<std::uint16_t> decoded(c.decoded.size());
        kvRecordValues(a.data(), static_cast<int>(decoded.size()), c.form, decoded.data());
        EXPECT_EQ(decoded, c.decoded);
    }
}

}  // namespace
