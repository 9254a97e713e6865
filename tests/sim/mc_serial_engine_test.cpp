// The simulated MELSEC controller on a serial line, byte for byte: requests as the library
// puts them on the line and the answers a controller gives, in every frame kind and format.
#include "mc/mc_serial_engine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/families.h"
#include "common/server.h"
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

// Text with control bytes named in angle brackets: "<STX>00FF0001<ETX>35".
Bytes line(const std::string& s) {
    static const std::pair<const char*, std::uint8_t> kNames[] = {
        {"NUL", 0x00}, {"STX", 0x02}, {"ETX", 0x03}, {"ENQ", 0x05}, {"ACK", 0x06},
        {"LF", 0x0A},  {"FF", 0x0C},  {"CR", 0x0D},  {"DLE", 0x10}, {"NAK", 0x15}};
    Bytes out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t close = s.find('>', i);
        bool named = false;
        if (s[i] == '<' && close != std::string::npos) {
            for (const auto& [name, value] : kNames) {
                if (s.compare(i + 1, close - i - 1, name) == 0) {
                    out.push_back(value);
                    i = close;
                    named = true;
                    break;
                }
            }
        }
        EXPECT_TRUE(named || s[i] != '<') << s;
        if (!named) out.push_back(static_cast<std::uint8_t>(s[i]));
    }
    return out;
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

const Bytes kOpenAscii = line("<FF>");
const Bytes kOpenLine = line("<FF><CR><LF>");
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
     line("<ENQ>00FFQR0D0001000387"),
     line("<STX>00FF000100020003<ETX>35")},
    {"1C format 2 read",
     McSerialFrame::C1,
     2,
     true,
     {kD100Values},
     line("<ENQ>0000FFQR0D00010003E7"),
     line("<STX>0000FF000100020003<ETX>95")},
    {"1C format 3 read",
     McSerialFrame::C1,
     3,
     true,
     {kD100Values},
     line("<STX>00FFQR0D00010003<ETX>8A"),
     line("<STX>00FF000100020003<ETX>35")},
    {"1C format 4 read",
     McSerialFrame::C1,
     4,
     true,
     {kD100Values},
     line("<ENQ>00FFQR0D0001000387<CR><LF>"),
     line("<STX>00FF000100020003<ETX>35<CR><LF>")},
    {"2C format 1 read",
     McSerialFrame::C2,
     1,
     true,
     {kD100Values},
     line("<ENQ>FB00002D*0001000003CC"),
     line("<STX>FB0000000100020003<ETX>91")},
    {"3C format 1 read",
     McSerialFrame::C3,
     1,
     true,
     {kD100Values},
     line("<ENQ>F90000FF0004010000D*000100000302"),
     line("<STX>F90000FF00000100020003<ETX>74")},
    {"4C format 1 read",
     McSerialFrame::C4,
     1,
     true,
     {kD100Values},
     line("<ENQ>F80000FF03FF000004010000D*000100000350"),
     line("<STX>F80000FF03FF0000000100020003<ETX>C2")},
    {"4C format 3 read",
     McSerialFrame::C4,
     3,
     true,
     {kD100Values},
     line("<STX>F80000FF03FF000004010000D*0001000003<ETX>53"),
     line("<STX>F80000FF03FF0000QACK000100020003<ETX>E2")},
    {"4C format 4 read",
     McSerialFrame::C4,
     4,
     true,
     {kD100Values},
     line("<ENQ>F80000FF03FF000004010000D*000100000350<CR><LF>"),
     line("<STX>F80000FF03FF0000000100020003<ETX>C2<CR><LF>")},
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
     line("<ENQ>FB000050200D*000100W*00001A81"),
     line("<STX>FB00001234ABCD<ETX>1F")},
    {"4C format 4 random read of D100 and W1A",
     McSerialFrame::C4,
     4,
     true,
     {{"write", "D", "100", "0x1234"}, {"write", "W", "1A", "0xABCD"}},
     line("<ENQ>F80000FF03FF0000040300000200D*000100W*00001A04<CR><LF>"),
     line("<STX>F80000FF03FF00001234ABCD<ETX>50<CR><LF>")},
    {"1C bit read of M100 x3",
     McSerialFrame::C1,
     1,
     true,
     {{"writebits", "M", "100", "1", "0", "1"}},
     line("<ENQ>00FFJR0M0001000389"),
     line("<STX>00FF101<ETX>81")},

    // Writes: positive answers without data, and the memory they leave.
    {"1C set M100 with JW",
     McSerialFrame::C1,
     1,
     true,
     {},
     line("<ENQ>00FFJW0M000100011BD"),
     line("<ACK>00FF"),
     {"readbits", "M", "99", "3"},
     "ok 0 1 0"},
    {"1C set M100 with BW",
     McSerialFrame::C1,
     1,
     true,
     {},
     line("<ENQ>00FFBW0M010001155"),
     line("<ACK>00FF"),
     {"readbits", "M", "100", "1"},
     "ok 1"},
    {"1C format 3 write answered GG",
     McSerialFrame::C1,
     3,
     true,
     {},
     line("<STX>00FFWW0D0100010005<ETX>F8"),
     line("<STX>00FFGG<ETX>7D"),
     {"read", "D", "100", "1"},
     "ok 5"},
    {"1C format 2 answer echoes block number 3A",
     McSerialFrame::C1,
     2,
     true,
     {},
     line("<ENQ>3A00FFWW0D010001000569"),
     line("<ACK>3A00FF"),
     {"read", "D", "100", "1"},
     "ok 5"},
    {"2C format 3 write answered QACK",
     McSerialFrame::C2,
     3,
     true,
     {},
     line("<STX>FB00004D*00010000010007<ETX>96"),
     line("<STX>FB0000QACK<ETX>6B"),
     {"read", "D", "100", "1"},
     "ok 7"},
    {"4C format 4 block write",
     McSerialFrame::C4,
     4,
     true,
     {},
     line("<ENQ>F80000FF03FF000014010000D*00010000021234ABCD24<CR><LF>"),
     line("<ACK>F80000FF03FF0000<CR><LF>"),
     {"read", "D", "100", "2"},
     "ok 4660 43981"},
    {"4C format 4 block write without sum check",
     McSerialFrame::C4,
     4,
     false,
     {},
     line("<ENQ>F80000FF03FF000014010000D*00010000021234ABCD<CR><LF>"),
     line("<ACK>F80000FF03FF0000<CR><LF>"),
     {"read", "D", "100", "2"},
     "ok 4660 43981"},
    {"4C random write of a word and a double word",
     McSerialFrame::C4,
     1,
     true,
     {},
     line("<ENQ>F80000FF03FF0000140200000101D*0001001234D*00020089ABCDEFB1"),
     line("<ACK>F80000FF03FF0000"),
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
     line("<ENQ>00FFQR0V0001000399"),
     line("<NAK>00FF06")},
    {"1C read above 64 words",
     McSerialFrame::C1,
     1,
     true,
     {},
     line("<ENQ>00FFQR0D0001004189"),
     line("<NAK>00FF06")},
    {"1C sum check differs",
     McSerialFrame::C1,
     1,
     true,
     {},
     line("<ENQ>00FFQR0D0001000388"),
     line("<NAK>00FF02")},
    {"1C format 3 refusal NN",
     McSerialFrame::C1,
     3,
     true,
     {},
     line("<STX>00FFQR0V00010003<ETX>9C"),
     line("<STX>00FFNN06<ETX>F1")},
    {"4C format 3 refusal QNAK",
     McSerialFrame::C4,
     3,
     true,
     {},
     line("<STX>F80000FF03FF000004010000Q*0001000003<ETX>60"),
     line("<STX>F80000FF03FF0000QNAKC056<ETX>85")},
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
     line("<ENQ>F80000FF03FF000004010000D*000100000350"),
     {}},
    {"format 1 frame on a format 3 line",
     McSerialFrame::C1,
     3,
     true,
     {},
     line("<ENQ>00FFQR0D0001000387"),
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

// Every request of the table is cut from the line whole: no prefix of a served request is
// taken for one, a following request stays for the next cut, and no prefix of any frame
// makes the engine read past what it was given (run under the address sanitizer).
TEST(McSerialEngine, CutsRequestsFromTheLineAndSurvivesEveryPrefix) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Serial s(c.frame, c.format, c.sum);
        const Bytes& r = c.request;
        const bool served = !c.answer.empty();
        for (std::size_t k = 1; k < r.size(); ++k) {
            std::size_t len = s.engine.requestLength(r.data(), k);
            if (served) {
                EXPECT_EQ(len, 0u) << k;
            } else {
                EXPECT_LE(len, k);
            }
            s.ask(Bytes(r.begin(), r.begin() + static_cast<long>(k)));
        }
        if (!served) continue;
        Bytes two = r;
        two.insert(two.end(), r.begin(), r.end());
        EXPECT_EQ(s.engine.requestLength(r.data(), r.size()), r.size());
        EXPECT_EQ(s.engine.requestLength(two.data(), two.size()), r.size());
    }
}

TEST(McSerialEngine, StreamCutsGarbageOpeningFramesAndRestartedRequests) {
    Serial f1(McSerialFrame::C1, 1);
    Bytes noisy = line("xy<ENQ>00FFQR0D0001000387");
    EXPECT_EQ(f1.engine.requestLength(noisy.data(), noisy.size()), 2u);
    Bytes restarted = line("<ENQ>00FFQR0D0<ENQ>00FFQR0D0001000387");
    EXPECT_EQ(f1.engine.requestLength(restarted.data(), restarted.size()), 10u);
    Bytes open = line("<FF><ENQ>00FF");
    EXPECT_EQ(f1.engine.requestLength(open.data(), open.size()), 1u);
    // 1C random write: the count says how many points follow.
    Bytes qt = line("<ENQ>00FFQT002D0001000001D000200000216");
    EXPECT_EQ(f1.engine.requestLength(qt.data(), qt.size() - 1), 0u);
    EXPECT_EQ(f1.engine.requestLength(qt.data(), qt.size()), qt.size());

    // A write count too large for any request is not waited for.
    Serial f3(McSerialFrame::C3, 1, false);
    Bytes huge = line("<ENQ>F90000FF0014010000D*000100FFFF");
    EXPECT_EQ(f3.engine.requestLength(huge.data(), huge.size()), huge.size());
    EXPECT_EQ(show(f3.ask(huge)), show(line("<NAK>F90000FF00C051")));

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
    Bytes read = line("<ENQ>00FFQR0D0001000387");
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

const Bytes kRead1C = line("<ENQ>00FFQR0D0001000387");
const Bytes kRead4C = line("<ENQ>F80000FF03FF000004010000D*000100000350");
const Bytes kRead4C3 = line("<STX>F80000FF03FF000004010000D*0001000003<ETX>53");
const Bytes kReadBinary =
    bin("10 02 12 00 F8 00 00 FF FF 03 00 00 01 04 00 00 64 00 00 A8 03 00 10 03", "1F");
const Bytes kWrite1C = line("<ENQ>00FFBW0M010001155");

const FaultCase kFaults[] = {
    {"1C end code",
     McSerialFrame::C1,
     1,
     {"endcode", "0F", "once"},
     kRead1C,
     line("<NAK>00FF0F"),
     "endcode"},
    {"4C format 3 end code",
     McSerialFrame::C4,
     3,
     {"endcode", "0123", "once"},
     kRead4C3,
     line("<STX>F80000FF03FF0000QNAK0123<ETX>6D"),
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
     line("<STX>00FF000100020003<ETX>36"),
     "sum_wrong"},
    {"lower-case sum check",
     McSerialFrame::C4,
     1,
     {"sumfault", "lower", "once"},
     kRead4C,
     line("<STX>F80000FF03FF0000000100020003<ETX>c2"),
     "sum_lower"},
    {"missing sum check",
     McSerialFrame::C4,
     1,
     {"sumfault", "missing", "once"},
     kRead4C,
     line("<STX>F80000FF03FF0000000100020003<ETX>"),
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
     line("<NUL>00FF000100020003<ETX>35"),
     "firstbyte"},
    {"first byte DLE",
     McSerialFrame::C1,
     1,
     {"firstbyte", "10", "once"},
     kRead1C,
     line("<DLE>00FF000100020003<ETX>35"),
     "firstbyte"},
    {"wrong frame ID",
     McSerialFrame::C4,
     1,
     {"frameid", "once"},
     kRead4C,
     line("<STX>FA0000FF03FF0000000100020003<ETX>CB"),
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
     line("<STX>00FF00010002<ETX>72"),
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
    EXPECT_EQ(show(s.ask(kWrite1C)), show(line("<ACK>00FF")));
    EXPECT_EQ(s.set({"faults"}),
              "ok endcode=off fewdata=1 frameid=off sumfault=1:wrong firstbyte=off sumcheck=on");
    EXPECT_EQ(show(s.ask(kRead1C)), show(line("<STX>00FF00000000<ETX>70")));
    EXPECT_EQ(s.set({"fired"}), "ok 2 none fewdata+sum_wrong");
    EXPECT_EQ(s.set({"endcode", "0F"}), "ok");
    s.ask(kRead1C);
    s.ask(kRead1C);
    EXPECT_EQ(s.set({"clear"}), "ok");
    EXPECT_EQ(show(s.ask(kWrite1C)), show(line("<ACK>00FF")));
    EXPECT_EQ(s.set({"readbits", "M", "100", "1"}), "ok 1");
}

// A test that wants the sum check a poll after the ETX splits the answer there.
TEST(McSerialEngine, SumAtTellsWhereTheSumCheckBegins) {
    Serial f4(McSerialFrame::C4, 4);
    EXPECT_EQ(f4.set({"sumat"}), "ok -");
    f4.ask(line("<ENQ>F80000FF03FF000004010000D*000100000350<CR><LF>"));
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
    Bytes request = line("<STX>00FFQR0D00010003<ETX>");
    EXPECT_EQ(s.engine.requestLength(request.data(), request.size()), request.size());
    EXPECT_EQ(show(s.ask(request)), show(line("<STX>00FF000100020003<ETX>")));
    // A request with a sum check on a line without: the request ends at its ETX and the
    // two characters after it are cut as noise, not answered.
    Bytes withSum = line("<STX>00FFQR0D00010003<ETX>8A");
    EXPECT_EQ(s.engine.requestLength(withSum.data(), withSum.size()), withSum.size() - 2);
    EXPECT_TRUE(s.ask(line("8A")).empty());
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

// A stream client of an instance on 127.0.0.1.
class Client {
public:
    explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    bool send(const Bytes& b) { return ::send(fd_, b.data(), b.size(), 0) == ssize_t(b.size()); }
    // Up to n bytes, each piece as it arrived.
    std::vector<Bytes> receive(std::size_t n) {
        std::vector<Bytes> pieces;
        std::size_t got = 0;
        while (got < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) break;
            std::uint8_t buf[256];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) break;
            pieces.emplace_back(buf, buf + r);
            got += static_cast<std::size_t>(r);
        }
        return pieces;
    }

private:
    int fd_;
    bool connected_ = false;
};

// Behind a stream transport: the opening frame and a request in one piece, then an answer
// whose sum check comes apart from its ETX, as the split transport fault sends it.
TEST(McSerialLoopback, OpeningFrameRequestAndSumCheckAPollLater) {
    std::string error;
    auto instance =
        sim::Instance::start(std::make_unique<sim::McSerialEngine>(McSerialFrame::C1, 1, true),
                             sim::TransportKind::Tcp, 0, error);
    ASSERT_TRUE(instance) << error;
    ASSERT_EQ(instance->control(kD100Values), "ok");
    const Bytes answer = line("<STX>00FF000100020003<ETX>35");
    Client c(instance->port());
    ASSERT_TRUE(c.connected());
    Bytes first = kOpenAscii;
    first.insert(first.end(), kRead1C.begin(), kRead1C.end());
    ASSERT_TRUE(c.send(first));
    auto pieces = c.receive(answer.size());
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(show(pieces[0]), show(answer));

    ASSERT_EQ(instance->control({"sumat"}), "ok 18");
    sim::Fault split;
    ASSERT_EQ(sim::parseFault({"split", "18", "300", "once"}, 0, split), "");
    instance->setFault(split);
    ASSERT_TRUE(c.send(kRead1C));
    pieces = c.receive(answer.size());
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(show(pieces[0]), show(Bytes(answer.begin(), answer.end() - 2)));
    EXPECT_EQ(show(pieces[1]), "35");
    EXPECT_EQ(instance->control({"fired"}), "ok 3 open none none");
    EXPECT_EQ(instance->frames().size(), 3u);
}

}  // namespace
