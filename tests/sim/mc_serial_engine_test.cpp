// The simulated MELSEC controller on a serial line, byte for byte: requests as the library
// puts them on the line and the answers a controller gives, in every frame kind and format.
#include "mc/mc_serial_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/families.h"
#include "common/text.h"
#include "sim_bytes.h"

namespace {

using sim::McSerialFrame;

// Frames are written as text with their control bytes as escapes; binary frames as
// hexadecimal followed by their two sum check characters.
Bytes bin(const std::string& hexBytes, const std::string& sum) {
    Bytes b = hex(hexBytes);
    b.insert(b.end(), sum.begin(), sum.end());
    return b;
}

std::string show(const Bytes& b) {
    std::string out;
    for (std::uint8_t c : b) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "<" + sim::toHex(&c, 1) + ">";
        }
    }
    return out;
}

const Bytes kOpenAscii = text("\x0C");
const Bytes kOpenLine = text("\x0C\r\n");
const Bytes kOpenBinary = bin("10 02 00 00 F8 00 00 FF FF 03 00 00 15 16 00 00 10 03", "24");

struct Serial {
    Serial(McSerialFrame frame, int format, bool sum = true) : engine(frame, format, sum) {
        // Every channel writes its opening frame first.
        ask(format == 5 ? kOpenBinary : format == 4 ? kOpenLine : kOpenAscii);
        engine.control({"fired", "clear"});
    }
    Bytes ask(const Bytes& request) { return engine.answer(request.data(), request.size()); }
    std::string set(const std::vector<std::string>& words) { return engine.control(words); }

    sim::McSerialEngine engine;
};

struct Case {
    const char* name;
    McSerialFrame frame;
    int format;
    bool sum;
    std::vector<std::vector<std::string>> setup;
    Bytes request;
    Bytes answer;  // empty: no answer
    std::vector<std::string> read = {};
    std::string readReply = "";
};

const std::vector<std::string> kD100Values = {"write", "D", "100", "1", "2", "3"};

const Case kCases[] = {
    // Block read of three words at D100 in every frame kind and format.
    {"1C format 1 read",
     McSerialFrame::C1,
     1,
     true,
     {kD100Values},
     text("\x05"
          "00FFQR0D0001000387"),
     text("\x02"
          "00FF000100020003"
          "\x03"
          "35")},
    {"1C format 2 read",
     McSerialFrame::C1,
     2,
     true,
     {kD100Values},
     text("\x05"
          "0000FFQR0D00010003E7"),
     text("\x02"
          "0000FF000100020003"
          "\x03"
          "95")},
    {"1C format 3 read",
     McSerialFrame::C1,
     3,
     true,
     {kD100Values},
     text("\x02"
          "00FFQR0D00010003"
          "\x03"
          "8A"),
     text("\x02"
          "00FF000100020003"
          "\x03"
          "35")},
    {"1C format 4 read",
     McSerialFrame::C1,
     4,
     true,
     {kD100Values},
     text("\x05"
          "00FFQR0D0001000387"
          "\r\n"),
     text("\x02"
          "00FF000100020003"
          "\x03"
          "35"
          "\r\n")},
    {"2C format 1 read",
     McSerialFrame::C2,
     1,
     true,
     {kD100Values},
     text("\x05"
          "FB00002D*0001000003CC"),
     text("\x02"
          "FB0000000100020003"
          "\x03"
          "91")},
    {"3C format 1 read",
     McSerialFrame::C3,
     1,
     true,
     {kD100Values},
     text("\x05"
          "F90000FF0004010000D*000100000302"),
     text("\x02"
          "F90000FF00000100020003"
          "\x03"
          "74")},
    {"4C format 1 read",
     McSerialFrame::C4,
     1,
     true,
     {kD100Values},
     text("\x05"
          "F80000FF03FF000004010000D*000100000350"),
     text("\x02"
          "F80000FF03FF0000000100020003"
          "\x03"
          "C2")},
    {"4C format 3 read",
     McSerialFrame::C4,
     3,
     true,
     {kD100Values},
     text("\x02"
          "F80000FF03FF000004010000D*0001000003"
          "\x03"
          "53"),
     text("\x02"
          "F80000FF03FF0000QACK000100020003"
          "\x03"
          "E2")},
    {"4C format 4 read",
     McSerialFrame::C4,
     4,
     true,
     {kD100Values},
     text("\x05"
          "F80000FF03FF000004010000D*000100000350"
          "\r\n"),
     text("\x02"
          "F80000FF03FF0000000100020003"
          "\x03"
          "C2"
          "\r\n")},
    {"4C format 5 read",
     McSerialFrame::C4,
     5,
     true,
     {kD100Values},
     bin("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 64 00 00 A8 03 00 10 03", "1F"),
     bin("10 02 12 00 F8 00 00 FF FF 03 00 00 FF FF 00 00 01 00 02 00 03 00 10 03", "0F")},
    {"4C format 5 read with DLE in address and data",
     McSerialFrame::C4,
     5,
     true,
     {{"write", "D", "16", "0x10"}},
     bin("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 10 10 00 00 A8 03 00 10 03", "CB"),
     bin("10 02 12 00 F8 00 00 FF FF 03 00 00 FF FF 00 00 10 10 00 00 00 00 00 10 03", "19")},
    {"2C random read of D100 and W1A",
     McSerialFrame::C2,
     1,
     true,
     {{"write", "D", "100", "0x1234"}, {"write", "W", "1A", "0xABCD"}},
     text("\x05"
          "FB000050200D*000100W*00001A81"),
     text("\x02"
          "FB00001234ABCD"
          "\x03"
          "1F")},
    {"4C format 4 random read of D100 and W1A",
     McSerialFrame::C4,
     4,
     true,
     {{"write", "D", "100", "0x1234"}, {"write", "W", "1A", "0xABCD"}},
     text("\x05"
          "F80000FF03FF0000040300000200D*000100W*00001A04"
          "\r\n"),
     text("\x02"
          "F80000FF03FF00001234ABCD"
          "\x03"
          "50"
          "\r\n")},
    {"1C bit read of M100 x3",
     McSerialFrame::C1,
     1,
     true,
     {{"writebits", "M", "100", "1", "0", "1"}},
     text("\x05"
          "00FFJR0M0001000389"),
     text("\x02"
          "00FF101"
          "\x03"
          "81")},

    // Writes: positive answers without data, and the memory they leave.
    {"1C set M100 with JW",
     McSerialFrame::C1,
     1,
     true,
     {},
     text("\x05"
          "00FFJW0M000100011BD"),
     text("\x06"
          "00FF"),
     {"readbits", "M", "99", "3"},
     "ok 0 1 0"},
    {"1C set M100 with BW",
     McSerialFrame::C1,
     1,
     true,
     {},
     text("\x05"
          "00FFBW0M010001155"),
     text("\x06"
          "00FF"),
     {"readbits", "M", "100", "1"},
     "ok 1"},
    {"1C format 3 write answered GG",
     McSerialFrame::C1,
     3,
     true,
     {},
     text("\x02"
          "00FFWW0D0100010005"
          "\x03"
          "F8"),
     text("\x02"
          "00FFGG"
          "\x03"
          "7D"),
     {"read", "D", "100", "1"},
     "ok 5"},
    {"1C format 2 answer echoes block number 3A",
     McSerialFrame::C1,
     2,
     true,
     {},
     text("\x05"
          "3A00FFWW0D010001000569"),
     text("\x06"
          "3A00FF"),
     {"read", "D", "100", "1"},
     "ok 5"},
    {"2C format 3 write answered QACK",
     McSerialFrame::C2,
     3,
     true,
     {},
     text("\x02"
          "FB00004D*00010000010007"
          "\x03"
          "96"),
     text("\x02"
          "FB0000QACK"
          "\x03"
          "6B"),
     {"read", "D", "100", "1"},
     "ok 7"},
    {"4C format 4 block write",
     McSerialFrame::C4,
     4,
     true,
     {},
     text("\x05"
          "F80000FF03FF000014010000D*00010000021234ABCD24"
          "\r\n"),
     text("\x06"
          "F80000FF03FF0000"
          "\r\n"),
     {"read", "D", "100", "2"},
     "ok 4660 43981"},
    {"4C format 4 block write without sum check",
     McSerialFrame::C4,
     4,
     false,
     {},
     text("\x05"
          "F80000FF03FF000014010000D*00010000021234ABCD"
          "\r\n"),
     text("\x06"
          "F80000FF03FF0000"
          "\r\n"),
     {"read", "D", "100", "2"},
     "ok 4660 43981"},
    {"4C random write of a word and a double word",
     McSerialFrame::C4,
     1,
     true,
     {},
     text("\x05"
          "F80000FF03FF0000140200000101D*0001001234D*00020089ABCDEFB1"),
     text("\x06"
          "F80000FF03FF0000"),
     {"read", "D", "200", "2"},
     "ok 52719 35243"},
    {"binary block write",
     McSerialFrame::C4,
     5,
     true,
     {},
     bin("10 02 16 00 F8 00 00 FF FF 03 00 00 01 14 00 00 64 00 00 A8 02 00 34 12 CD AB 10 03",
         "F0"),
     bin("10 02 0C 00 F8 00 00 FF FF 03 00 00 FF FF 00 00 10 03", "03"),
     {"read", "D", "100", "2"},
     "ok 4660 43981"},
    {"binary set M100",
     McSerialFrame::C4,
     5,
     true,
     {},
     bin("10 02 13 00 F8 00 00 FF FF 03 00 00 01 14 01 00 64 00 00 90 01 00 10 10 10 03", "27"),
     bin("10 02 0C 00 F8 00 00 FF FF 03 00 00 FF FF 00 00 10 03", "03"),
     {"readbits", "M", "100", "1"},
     "ok 1"},

    // Refusals.
    {"1C device without 1C name",
     McSerialFrame::C1,
     1,
     true,
     {},
     text("\x05"
          "00FFQR0V0001000399"),
     text("\x15"
          "00FF06")},
    {"1C read above 64 words",
     McSerialFrame::C1,
     1,
     true,
     {},
     text("\x05"
          "00FFQR0D0001004189"),
     text("\x15"
          "00FF06")},
    {"1C sum check differs",
     McSerialFrame::C1,
     1,
     true,
     {},
     text("\x05"
          "00FFQR0D0001000388"),
     text("\x15"
          "00FF02")},
    {"1C format 3 refusal NN",
     McSerialFrame::C1,
     3,
     true,
     {},
     text("\x02"
          "00FFQR0V00010003"
          "\x03"
          "9C"),
     text("\x02"
          "00FFNN06"
          "\x03"
          "F1")},
    {"4C format 3 refusal QNAK",
     McSerialFrame::C4,
     3,
     true,
     {},
     text("\x02"
          "F80000FF03FF000004010000Q*0001000003"
          "\x03"
          "60"),
     text("\x02"
          "F80000FF03FF0000QNAKC056"
          "\x03"
          "85")},
    {"binary unknown device code",
     McSerialFrame::C4,
     5,
     true,
     {},
     bin("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 64 00 00 00 03 00 10 03", "77"),
     bin("10 02 0C 00 F8 00 00 FF FF 03 00 00 FF FF 56 C0 10 03", "19")},
    {"binary length field one too long",
     McSerialFrame::C4,
     5,
     true,
     {},
     bin("10 02 13 00 F8 00 00 FF FF 03 00 00 01 04 00 00 64 00 00 A8 03 00 10 03", "20"),
     bin("10 02 0C 00 F8 00 00 FF FF 03 00 00 FF FF 61 C0 10 03", "24")},

    // Frames that get no answer at all.
    {"2C frame ID of 4C",
     McSerialFrame::C2,
     1,
     true,
     {},
     text("\x05"
          "F80000FF03FF000004010000D*000100000350"),
     {}},
    {"format 1 frame on a format 3 line",
     McSerialFrame::C1,
     3,
     true,
     {},
     text("\x05"
          "00FFQR0D0001000387"),
     {}},
};

TEST(McSerialEngine, AnswersByteForByte) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Serial s(c.frame, c.format, c.sum);
        for (const auto& cmd : c.setup) ASSERT_EQ(s.set(cmd), "ok");
        EXPECT_EQ(show(s.ask(c.request)), show(c.answer));
        if (!c.read.empty()) {
            EXPECT_EQ(s.set(c.read), c.readReply);
        }
    }
}

// Every request of the table is cut from the line whole: no prefix is taken for a
// request, a following request stays for the next cut, and no prefix makes the engine
// read past what it was given (run under the address sanitizer).
TEST(McSerialEngine, CutsRequestsFromTheLineAndSurvivesEveryPrefix) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Serial s(c.frame, c.format, c.sum);
        const Bytes& r = c.request;
        for (std::size_t k = 1; k < r.size(); ++k) {
            std::size_t len = s.engine.requestLength(r.data(), k);
            EXPECT_TRUE(len == 0 || len == k) << k;
            s.ask(Bytes(r.begin(), r.begin() + static_cast<long>(k)));
        }
        Bytes two = r;
        two.insert(two.end(), r.begin(), r.end());
        if (c.answer.empty()) continue;
        EXPECT_EQ(s.engine.requestLength(r.data(), r.size()), r.size());
        EXPECT_EQ(s.engine.requestLength(two.data(), two.size()), r.size());
    }
}

TEST(McSerialEngine, StreamCutsGarbageOpeningFramesAndRestartedRequests) {
    Serial f1(McSerialFrame::C1, 1);
    Bytes line = text(
        "xy\x05"
        "00FFQR0D0001000387");
    EXPECT_EQ(f1.engine.requestLength(line.data(), line.size()), 2u);
    Bytes restarted = text(
        "\x05"
        "00FFQR0D0\x05"
        "00FFQR0D0001000387");
    EXPECT_EQ(f1.engine.requestLength(restarted.data(), restarted.size()), 10u);
    Bytes open = text(
        "\x0C\x05"
        "00FF");
    EXPECT_EQ(f1.engine.requestLength(open.data(), open.size()), 1u);
    // 1C random write: the count says how many points follow.
    Bytes qt = text(
        "\x05"
        "00FFQT002D0001000001D000200000216");
    EXPECT_EQ(f1.engine.requestLength(qt.data(), qt.size() - 1), 0u);
    EXPECT_EQ(f1.engine.requestLength(qt.data(), qt.size()), qt.size());

    Serial f4(McSerialFrame::C4, 4);
    EXPECT_EQ(f4.engine.requestLength(kOpenLine.data(), 2), 0u);
    EXPECT_EQ(f4.engine.requestLength(kOpenLine.data(), 3), 3u);

    Serial f5(McSerialFrame::C4, 5);
    Bytes noise = hex("00 10 02");
    EXPECT_EQ(f5.engine.requestLength(noise.data(), noise.size()), 1u);
    EXPECT_EQ(f5.engine.requestLength(kOpenBinary.data(), kOpenBinary.size()), kOpenBinary.size());
}

TEST(McSerialEngine, RandomBytesNeverCrashTheParser) {
    std::mt19937 rng(7);
    const std::uint8_t alphabet[] = {0x02, 0x03, 0x05, 0x0C, 0x0D, 0x0A, 0x10, 0x15, '0',
                                     'F',  'B',  '8',  'Q',  'R',  'D',  '*',  0xF8, 0xFF};
    for (int format = 1; format <= 5; ++format) {
        Serial s(format == 5 ? McSerialFrame::C4 : McSerialFrame(format % 4), format);
        for (int i = 0; i < 3000; ++i) {
            Bytes b(rng() % 60);
            for (auto& x : b) x = alphabet[rng() % sizeof alphabet];
            std::size_t len = s.engine.requestLength(b.data(), b.size());
            ASSERT_LE(len, b.size());
            s.ask(b);
        }
    }
}

// The opening frame is recorded and never answered; requests before it are still served.
TEST(McSerialEngine, OpeningFrameIsRecordedNotAnswered) {
    sim::McSerialEngine f1(McSerialFrame::C1, 1, true);
    Bytes read = text(
        "\x05"
        "00FFQR0D0001000387");
    EXPECT_FALSE(f1.answer(read.data(), read.size()).empty());
    EXPECT_TRUE(f1.answer(kOpenAscii.data(), kOpenAscii.size()).empty());
    EXPECT_FALSE(f1.answer(read.data(), read.size()).empty());
    EXPECT_EQ(f1.control({"fired"}), "ok 3 noopen open none");
    EXPECT_EQ(f1.control({"opened"}), "ok 1");

    sim::McSerialEngine f4(McSerialFrame::C4, 4, true);
    EXPECT_TRUE(f4.answer(kOpenAscii.data(), 1).empty());
    EXPECT_TRUE(f4.answer(kOpenLine.data(), kOpenLine.size()).empty());
    EXPECT_EQ(f4.control({"fired"}), "ok 2 badopen open");

    sim::McSerialEngine f5(McSerialFrame::C4, 5, true);
    Bytes badSum = kOpenBinary;
    badSum.back() = '5';
    EXPECT_TRUE(f5.answer(badSum.data(), badSum.size()).empty());
    EXPECT_TRUE(f5.answer(kOpenBinary.data(), kOpenBinary.size()).empty());
    EXPECT_EQ(f5.control({"fired"}), "ok 2 badopen open");
    EXPECT_EQ(f5.control({"opened"}), "ok 1");
}

struct FaultCase {
    const char* name;
    McSerialFrame frame;
    int format;
    std::vector<std::string> fault;
    Bytes request;
    Bytes answer;       // the first answer, with the fault
    const char* fired;  // its record entry
};

const Bytes kRead1C = text(
    "\x05"
    "00FFQR0D0001000387");
const Bytes kRead4C = text(
    "\x05"
    "F80000FF03FF000004010000D*000100000350");
const Bytes kRead4C3 = text(
    "\x02"
    "F80000FF03FF000004010000D*0001000003"
    "\x03"
    "53");
const Bytes kReadBinary =
    bin("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 64 00 00 A8 03 00 10 03", "1F");
const Bytes kWrite1C = text(
    "\x05"
    "00FFBW0M010001155");

const FaultCase kFaults[] = {
    {"1C end code",
     McSerialFrame::C1,
     1,
     {"endcode", "0F", "once"},
     kRead1C,
     text("\x15"
          "00FF0F"),
     "endcode"},
    {"4C format 3 end code",
     McSerialFrame::C4,
     3,
     {"endcode", "0123", "once"},
     kRead4C3,
     text("\x02"
          "F80000FF03FF0000QNAK0123"
          "\x03"
          "6D"),
     "endcode"},
    {"binary end code",
     McSerialFrame::C4,
     5,
     {"endcode", "C059", "once"},
     kReadBinary,
     bin("10 02 0C 00 F8 00 00 FF FF 03 00 00 FF FF 59 C0 10 03", "1C"),
     "endcode"},
    {"wrong sum check",
     McSerialFrame::C1,
     1,
     {"sumfault", "wrong", "once"},
     kRead1C,
     text("\x02"
          "00FF000100020003"
          "\x03"
          "36"),
     "sum_wrong"},
    {"lower-case sum check",
     McSerialFrame::C4,
     1,
     {"sumfault", "lower", "once"},
     kRead4C,
     text("\x02"
          "F80000FF03FF0000000100020003"
          "\x03"
          "c2"),
     "sum_lower"},
    {"missing sum check",
     McSerialFrame::C4,
     1,
     {"sumfault", "missing", "once"},
     kRead4C,
     text("\x02"
          "F80000FF03FF0000000100020003"
          "\x03"),
     "sum_missing"},
    {"binary missing sum check",
     McSerialFrame::C4,
     5,
     {"sumfault", "missing", "once"},
     kReadBinary,
     hex("10 02 12 00 F8 00 00 FF FF 03 00 00 FF FF 00 00 01 00 02 00 03 00 10 03"),
     "sum_missing"},
    {"first byte 00",
     McSerialFrame::C1,
     1,
     {"firstbyte", "00", "once"},
     kRead1C,
     text(std::string(1, '\0') + "00FF000100020003"
                                 "\x03"
                                 "35"),
     "firstbyte"},
    {"first byte DLE",
     McSerialFrame::C1,
     1,
     {"firstbyte", "10", "once"},
     kRead1C,
     text("\x10"
          "00FF000100020003"
          "\x03"
          "35"),
     "firstbyte"},
    {"wrong frame ID",
     McSerialFrame::C4,
     1,
     {"frameid", "once"},
     kRead4C,
     text("\x02"
          "FA0000FF03FF0000000100020003"
          "\x03"
          "CB"),
     "frameid"},
    {"binary wrong frame ID",
     McSerialFrame::C4,
     5,
     {"frameid", "once"},
     kReadBinary,
     bin("10 02 12 00 F9 00 00 FF FF 03 00 00 FF FF 00 00 01 00 02 00 03 00 10 03", "10"),
     "frameid"},
    {"one word too few",
     McSerialFrame::C1,
     1,
     {"fewdata", "once"},
     kRead1C,
     text("\x02"
          "00FF00010002"
          "\x03"
          "72"),
     "fewdata"},
    // The length field 0x10 goes on the line doubled.
    {"binary one word too few",
     McSerialFrame::C4,
     5,
     {"fewdata", "once"},
     kReadBinary,
     bin("10 02 10 10 00 F8 00 00 FF FF 03 00 00 FF FF 00 00 01 00 02 00 10 03", "0A"),
     "fewdata"},
};

TEST(McSerialEngine, FaultsFireOnceAndAreRecorded) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        Serial s(c.frame, c.format);
        ASSERT_EQ(s.set(kD100Values), "ok");
        Bytes clean = s.ask(c.request);
        ASSERT_EQ(s.set(c.fault), "ok");
        EXPECT_EQ(show(s.ask(c.request)), show(c.answer));
        EXPECT_EQ(show(s.ask(c.request)), show(clean));
        EXPECT_EQ(s.set({"fired"}), std::string("ok 3 none ") + c.fired + " none");
    }
}

// A fault waits for an answer it can act on: a sum check fault passes over ACK answers,
// which carry none, and fewdata over answers without data.
TEST(McSerialEngine, FaultsWaitForAnAnswerTheyActOn) {
    Serial s(McSerialFrame::C1, 1);
    ASSERT_EQ(s.set({"sumfault", "wrong", "once"}), "ok");
    ASSERT_EQ(s.set({"fewdata", "once"}), "ok");
    EXPECT_EQ(show(s.ask(kWrite1C)), show(text("\x06"
                                               "00FF")));
    EXPECT_EQ(s.set({"faults"}),
              "ok endcode=off fewdata=1 frameid=off sumfault=1:wrong firstbyte=off sumcheck=on");
    EXPECT_EQ(show(s.ask(kRead1C)), show(text("\x02"
                                              "00FF00000000"
                                              "\x03"
                                              "70")));
    EXPECT_EQ(s.set({"fired"}), "ok 2 none fewdata+sum_wrong");
    EXPECT_EQ(s.set({"endcode", "0F"}), "ok");
    s.ask(kRead1C);
    s.ask(kRead1C);
    EXPECT_EQ(s.set({"clear"}), "ok");
    EXPECT_EQ(show(s.ask(kWrite1C)), show(text("\x06"
                                               "00FF")));
    EXPECT_EQ(s.set({"readbits", "M", "100", "1"}), "ok 1");
}

// A test that wants the sum check a poll after the ETX splits the answer there.
TEST(McSerialEngine, SumAtTellsWhereTheSumCheckBegins) {
    Serial f4(McSerialFrame::C4, 4);
    EXPECT_EQ(f4.set({"sumat"}), "ok -");
    f4.ask(
        text("\x05"
             "F80000FF03FF000004010000D*000100000350"
             "\r\n"));
    EXPECT_EQ(f4.set({"sumat"}), "ok 30");
    Serial f5(McSerialFrame::C4, 5);
    ASSERT_EQ(f5.set({"write", "D", "16", "0x10"}), "ok");
    f5.ask(bin("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 10 10 00 00 A8 03 00 10 03", "CB"));
    EXPECT_EQ(f5.set({"sumat"}), "ok 25");  // after the doubled DLE and DLE ETX
}

TEST(McSerialEngine, SumCheckModeSwitchesRequestsAndAnswers) {
    Serial s(McSerialFrame::C1, 3);
    ASSERT_EQ(s.set({"sumcheck", "off"}), "ok");
    ASSERT_EQ(s.set(kD100Values), "ok");
    Bytes request = text(
        "\x02"
        "00FFQR0D00010003"
        "\x03");
    EXPECT_EQ(s.engine.requestLength(request.data(), request.size()), request.size());
    EXPECT_EQ(show(s.ask(request)), show(text("\x02"
                                              "00FF000100020003"
                                              "\x03")));
    // A request with a sum check on a line without: the request ends at its ETX and the
    // two characters after it are cut as noise, not answered.
    Bytes withSum = text(
        "\x02"
        "00FFQR0D00010003"
        "\x03"
        "8A");
    EXPECT_EQ(s.engine.requestLength(withSum.data(), withSum.size()), withSum.size() - 2);
    EXPECT_TRUE(s.ask(text("8A")).empty());
    // Back on: the line waits for the sum check after the ETX.
    ASSERT_EQ(s.set({"sumcheck", "on"}), "ok");
    EXPECT_EQ(s.engine.requestLength(request.data(), request.size()), 0u);
    EXPECT_EQ(s.set({"fired"}), "ok 2 none garbage");
}

TEST(McSerialEngine, ControlRefusesWhatItDoesNotKnow) {
    const std::vector<std::vector<std::string>> bad1C = {
        {"bogus"},
        {"endcode"},
        {"endcode", "100"},
        {"endcode", "0"},
        {"endcode", "0F", "twice"},
        {"sumfault", "odd"},
        {"sumcheck", "maybe"},
        {"frameid"},
        {"firstbyte", "100"},
        {"fewdata", "0"},
        {"fired", "x"},
        {"opened", "1"},
        {"read", "D", "100"},
        {"writebits", "D", "0", "1"},
        {"write", "D", "100", "65536"},
        {"read", "Q", "0", "1"},
        {"bufread", "0", "0", "1"},
    };
    Serial c1(McSerialFrame::C1, 1);
    for (const auto& w : bad1C) {
        EXPECT_EQ(c1.set(w).rfind("error ", 0), 0u) << sim::joinWords(w);
    }
    Serial c5(McSerialFrame::C4, 5);
    EXPECT_EQ(c5.set({"frameid", "F8F8"}).rfind("error ", 0), 0u);
    EXPECT_EQ(c5.set({"frameid", "F7", "times", "2"}), "ok");
}

TEST(McSerialEngine, FamilyOptions) {
    struct Option {
        std::vector<std::string> words;
        bool ok;
    };
    const Option options[] = {
        {{"1c", "1"}, true},         {{"2c", "4", "nosum"}, true},
        {{"4c", "5"}, true},         {{"3c", "5"}, false},
        {{"4c", "6"}, false},        {{"5c", "1"}, false},
        {{"1c", "1", "sum"}, false}, {{"1c"}, false},
        {{"1c", "12"}, false},
    };
    for (const auto& o : options) {
        std::string error;
        auto engine = sim::makeFamilyEngine("mc-serial", o.words, sim::TransportKind::Tcp, error);
        EXPECT_EQ(engine != nullptr, o.ok) << sim::joinWords(o.words) << ": " << error;
    }
    EXPECT_NE(sim::familyNames().find("mc-serial"), std::string::npos);
}

}  // namespace
