// The simulated KV upper-link controller: answer lines byte for byte, relay and record
// numbering, memory round trips, the protocol faults and the robustness of its parser.
#include "kv/kv_engine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/control.h"
#include "common/families.h"
#include "common/text.h"

namespace {

// Checks a simulated controller from two sides: request bytes go through ask() and come back as
// answer text, while control lines go through ctl() to set or inspect memory and faults. What one
// side writes, the other side reads back, so an error in addressing or number format shows up as a
// mismatch. Memory, the armed fault and the list of fired faults live in the engine, so the order
// of calls within a test matters. The last test leaves the fixture aside and repeats a short
// exchange over a real TCP connection made by sim::Controller.
class KvEngineTest : public ::testing::Test {
protected:
    // The answer to a request given as its exact bytes, as text.
    std::string ask(const std::string& request) {
        // An exact-size heap copy, so that a read past the request is caught by ASan.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[request.size() + 1]);
        std::copy(request.begin(), request.end(), bytes.get());
        const std::vector<std::uint8_t> out = engine.answer(bytes.get(), request.size());
        return std::string(out.begin(), out.end());
    }
    std::string ctl(const std::string& line) { return engine.control(sim::splitWords(line)); }
    // ASSERT_EQ needs a function that returns void. When it fails it leaves seed() alone, and the
    // calling test goes on with the memory unseeded.
    void seed(const std::string& line) { ASSERT_EQ(ctl(line), "ok") << line; }

    // GoogleTest builds a new fixture for each test, so memory, faults and the fired list start
    // fresh there and then build up until that test ends.
    sim::KvEngine engine;
};

// Both texts are C strings, so a request holding a NUL byte would be cut when it becomes a
// std::string. Such a request has to be built with an explicit length outside these tables.
struct Exchange {
    const char* request;
    const char* answer;
};

// The suffix picks the format of a word: .H gives four hexadecimal digits, .U five decimal digits,
// .D ten decimal digits from two words. Without a suffix DM answers in decimal and R and B answer
// bit by bit.
TEST_F(KvEngineTest, AnswerLinesForEachSuffixAndDeviceKind) {
    seed("write DM 100 1 2 0xFFFF");
    // A .D value takes the first word as its low half: 1 + 2 * 65536 = 131073, answered as
    // 0000131073.
    seed("write EM 0 1 2");
    // 0x8001 sets bit 0, which is R1000, and bit 15, which is R1015. A bit read of two from R1015
    // therefore continues at R1100, in the next channel, and answers "1 0".
    seed("write R 1000 0x8001");
    seed("writebits B 1F0 1");
    seed("write W 3A 0x1234");
    // The three values are the parts of one record, in answer order. TC5 reads the second (10, or
    // 000A) and TS5 the third (100, or 0064), while T5 answers the three joined by commas.
    seed("record T 5 1 10 100");
    seed("record CTH 1 1 0xBEEF 7");
    seed("write Z 12 0x00AB");
    const Exchange cases[] = {
        {"RDS DM100.H 3\r", "0001 0002 FFFF\r\n"},
        {"RDS DM100.U 3\r", "00001 00002 65535\r\n"},
        {"RDS DM100 1\r", "00001\r\n"},
        {"RDS EM0.D 1\r", "0000131073\r\n"},
        {"RDS R1000.H 1\r", "8001\r\n"},
        {"RDS R1000 2\r", "1 0\r\n"},
        {"RDS R1015 2\r", "1 0\r\n"},
        {"RDS R1000.D 1\r", "0000032769\r\n"},
        {"RDS B1F0.H 1\r", "0001\r\n"},
        {"RDS B1EF 2\r", "0 1\r\n"},
        {"RDS W3A.H 1\r", "1234\r\n"},
        {"RDS Z12.H 1\r", "00AB\r\n"},
        {"RDS T5.H 2\r", "1,000A,0064 0,0000,0000\r\n"},
        {"RDS T5.U 1\r", "1,00010,00100\r\n"},
        {"RDS T5 1\r", "1,00010,00100\r\n"},
        {"RDS TC5.H 1\r", "000A\r\n"},
        {"RDS TS5.H 1\r", "0064\r\n"},
        {"RDS CTH0.H 2\r", "0,0000,0000 1,BEEF,0007\r\n"},
        {"WRS DM100.H 2 0001 00FF\r", "OK\r\n"},
        {"WR MR100 1\r", "OK\r\n"},
        {"CR\r", "CC\r\n"},
        {"CQ\r", "CF\r\n"},
    };
    // The rows share one engine and run in order. The WRS to DM100 has to stay below the DM100
    // reads, since it turns DM101 from 0002 into 00FF.
    for (const Exchange& c : cases) EXPECT_EQ(ask(c.request), c.answer) << c.request;
}

TEST_F(KvEngineTest, WritesLandWhereReadsAndControlFindThem) {
    struct Case {
        const char* write;
        const char* read;
        const char* answer;
    };
    // Values are parsed in the format the suffix names, then stored as words. 4294901761 is
    // 0xFFFF0001, so DM200 gets 0001 and DM201 gets FFFF; the bits 1 0 1 written from MR0 make the
    // word 1 + 4 = 0005. A value written to T, TS, CC or CTC changes one part of its record and
    // leaves the others at zero.
    const Case cases[] = {
        {"WRS DM200.H 2 0001 00FF\r", "RDS DM200.H 2\r", "0001 00FF\r\n"},
        {"WRS DM200.H 1 a\r", "RDS DM200.U 1\r", "00010\r\n"},
        {"WRS DM200.U 1 65535\r", "RDS DM200.H 1\r", "FFFF\r\n"},
        {"WRS DM200.D 1 4294901761\r", "RDS DM200.H 2\r", "0001 FFFF\r\n"},
        {"WR DM200 7\r", "RDS DM200.H 1\r", "0007\r\n"},
        // R1015 is channel 10, bit 15; B1F is channel 1, bit F.
        {"WR R1015 1\r", "RDS R1000.H 1\r", "8000\r\n"},
        {"WR B1F 1\r", "RDS B10.H 1\r", "8000\r\n"},
        {"WRS R1000.H 1 8000\r", "RDS R1015 1\r", "1\r\n"},
        {"WRS MR0 3 1 0 1\r", "RDS MR0.H 1\r", "0005\r\n"},
        // A word from R1008 is R1008 to R1015, then R1100 to R1107.
        {"WRS R1008.H 1 FFFF\r", "RDS R1000.H 2\r", "FF00 00FF\r\n"},
        {"WRS VB0.D 1 65536\r", "RDS VB0.H 2\r", "0000 0001\r\n"},
        {"WRS T3.H 1 0010\r", "RDS T3.H 1\r", "0,0010,0000\r\n"},
        {"WRS TS3.H 1 0020\r", "RDS T3.H 1\r", "0,0000,0020\r\n"},
        {"WRS CC2 1 7\r", "RDS C2.U 1\r", "0,00007,00000\r\n"},
        {"WRS CTC3.H 1 0009\r", "RDS CTC3.H 1\r", "0,0009,0000\r\n"},
    };
    for (const Case& c : cases) {
        // Rows reuse the same addresses, so each needs its own engine. With a shared one, the 0010
        // written to T3 would still be there when the TS3 row expects 0,0000,0020.
        sim::KvEngine fresh;
        auto run = [&](const std::string& r) {
            const auto out =
                fresh.answer(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
            return std::string(out.begin(), out.end());
        };
        EXPECT_EQ(run(c.write), "OK\r\n") << c.write;
        EXPECT_EQ(run(c.read), c.answer) << c.write;
    }

    // The same memory seen through control commands: R1015 is bit 15 of its channel, hence 32768,
    // and the three bits from R1014 are R1014, R1015 and R1100.
    EXPECT_EQ(ask("WR R1015 1\r"), "OK\r\n");
    EXPECT_EQ(ctl("read R 1000 1"), "ok 32768");
    EXPECT_EQ(ctl("readbits R 1014 3"), "ok 0 1 0");
    EXPECT_EQ(ask("WRS TC4.H 1 0003\r"), "OK\r\n");
    EXPECT_EQ(ctl("record T 4"), "ok 0 3 0");
}

TEST_F(KvEngineTest, RefusedRequestsGetTheControllerErrorAndChangeNothing) {
    // Rows that are answered normally mark the last valid address beside the first refused one:
    // DM65533.D covers DM65533 and DM65534 and is answered, while DM65534.D would need one word
    // more and gets E0. A count over the limit for its format, such as 1001 words, 501 double
    // words or 121 timer records, gets E1 instead.
    const Exchange cases[] = {
        // Device errors: no such device, an address naming none, a run past the end.
        {"RDS R1016.H 1\r", "E0\r\n"},
        {"RDS R199915 1\r", "0\r\n"},
        {"RDS R200000 1\r", "E0\r\n"},
        {"RDS R199900.H 2\r", "E0\r\n"},
        {"RDS CR7915 1\r", "0\r\n"},
        {"RDS CR8000 1\r", "E0\r\n"},
        {"RDS DM65534 1\r", "00000\r\n"},
        {"RDS DM65535 1\r", "E0\r\n"},
        {"RDS DM65534.H 2\r", "E0\r\n"},
        {"RDS DM65533.D 1\r", "0000000000\r\n"},
        {"RDS DM65534.D 1\r", "E0\r\n"},
        {"RDS Z0 1\r", "E0\r\n"},
        {"RDS Z1 13\r", "E0\r\n"},
        {"RDS CTH2 1\r", "E0\r\n"},
        {"RDS QQ1 1\r", "E0\r\n"},
        {"RDS DM1X 1\r", "E0\r\n"},
        {"RDS DM 1\r", "E0\r\n"},
        {"RDS DMG 1\r", "E0\r\n"},
        {"WRS DM65534.H 2 0001 0002\r", "E0\r\n"},
        // Command errors: syntax, suffix, count and value.
        {"RDS DM0.X 1\r", "E1\r\n"},
        {"RDS DM0. 1\r", "E1\r\n"},
        {"RDS T0.D 1\r", "E1\r\n"},
        {"RDS DM0.H 0\r", "E1\r\n"},
        {"RDS DM0.H 1001\r", "E1\r\n"},
        {"RDS DM0.D 501\r", "E1\r\n"},
        {"RDS T0.H 121\r", "E1\r\n"},
        {"RDS DM0.H -1\r", "E1\r\n"},
        {"RDS  DM0.H 1\r", "E1\r\n"},
        {"RDS DM0.H 1 \r", "E1\r\n"},
        {"rds dm0.h 1\r", "E1\r\n"},
        {"RDS DM0.H\r", "E1\r\n"},
        {"RD DM0\r", "E1\r\n"},
        {"XYZ\r", "E1\r\n"},
        {"\r", "E1\r\n"},
        {"CR 1\r", "E1\r\n"},
        {"RDS DM0.H 1", "E1\r\n"},
        {"RDS DM0.H 1\rX\r", "E1\r\n"},
        {"RDS DM0.H 1\n\r", "E1\r\n"},
        {"WRS DM0.H 2 0001\r", "E1\r\n"},
        {"WRS DM0.H 1 0001 0002\r", "E1\r\n"},
        {"WRS DM0.H 1 10000\r", "E1\r\n"},
        {"WRS DM0.H 1 XYZ\r", "E1\r\n"},
        {"WRS DM0.U 1 65536\r", "E1\r\n"},
        {"WRS DM0.D 1 4294967296\r", "E1\r\n"},
        {"WRS DM0.H 2 0001 XYZ\r", "E1\r\n"},
        {"WRS R0 1 2\r", "E1\r\n"},
        {"WR R0\r", "E1\r\n"},
        // AT is read-only.
        {"WRS AT0 1 0001\r", "E4\r\n"},
        {"RDS AT0 8\r", "00000 00000 00000 00000 00000 00000 00000 00000\r\n"},
    };
    // One engine serves the whole table, so a write that took effect in spite of its error would
    // still be visible in the DM0 check at the end. For "WRS DM0.H 2 0001 XYZ" this means that the
    // second value must be checked before the first is stored.
    for (const Exchange& c : cases) EXPECT_EQ(ask(c.request), c.answer) << c.request;
    // The length 13 counts 11 characters, the NUL and the carriage return. Without it the string
    // would end at the NUL, and the request would be refused for its missing carriage return
    // instead.
    EXPECT_EQ(ask(std::string("RDS DM0.H 1\0\r", 13)), "E1\r\n");
    // The refused partial write above left DM0 alone.
    EXPECT_EQ(ctl("read DM 0 2"), "ok 0 0");
}

TEST_F(KvEngineTest, ProtocolFaultsShapeTheAnswerAndAreRecordedWhenTheyFire) {
    seed("write DM 100 1 2 0xFFFF");
    struct Case {
        const char* fault;
        const char* request;
        const char* answer;
        // The label the fault leaves in the fired list. It carries the setting with its default
        // filled in, so a plain "short" is recorded as short_1.
        const char* fired;
    };
    // "short" removes characters before the line end, which stays whole. Taking 5 from "0001 0002
    // FFFF" leaves "0001 0002"; taking 9 from "CF" leaves an empty line, and the label still says
    // 9. "nolf" drops the line feed but keeps the carriage return.
    const Case cases[] = {
        {"error E1 once", "WRS DM100.H 1 1234\r", "E1\r\n", "error_E1"},
        {"error ZZ once", "CR\r", "ZZ\r\n", "error_ZZ"},
        {"short once", "RDS DM100.H 3\r", "0001 0002 FFF\r\n", "short_1"},
        {"short 5 once", "RDS DM100.H 3\r", "0001 0002\r\n", "short_5"},
        {"short once", "WR R0 1\r", "O\r\n", "short_1"},
        {"short 9 once", "CQ\r", "\r\n", "short_9"},
        {"nolf once", "RDS DM100.H 1\r", "0001\r", "nolf"},
        {"nolf once", "CR\r", "CC\r", "nolf"},
    };
    for (const Case& c : cases) {
        // The fired list outlives a used-up fault, so it is emptied before each row. Otherwise the
        // "ok 1" expected below would hold for the first row alone.
        ASSERT_EQ(ctl(std::string("fired clear")), "ok");
        ASSERT_EQ(ctl(c.fault), "ok") << c.fault;
        EXPECT_EQ(ask(c.request), c.answer) << c.fault;
        EXPECT_EQ(ctl("fired"), std::string("ok 1 ") + c.fired) << c.fault;
        // "once" is used up: the next answer is the plain one again.
        EXPECT_EQ(ctl("faults"), "ok none") << c.fault;
    }
    // The error answer stood in for the write: DM100 is unchanged.
    EXPECT_EQ(ask("RDS DM100.H 1\r"), "0001\r\n");
    // The plain answer just before this added nothing to the list: the one entry left is that of
    // the last row.
    EXPECT_EQ(ctl("fired"), "ok 1 nolf");
}

TEST_F(KvEngineTest, FloodIsThousandsOfCharactersWithoutALineEnd) {
    // The list is not cleared between the two passes, so both labels are expected together
    // afterwards, the first with the default size of 5000.
    for (const char* setting : {"flood once", "flood 300 once"}) {
        ASSERT_EQ(ctl(setting), "ok");
        const std::string out = ask("RDS DM0.H 1\r");
        EXPECT_EQ(out.size(), std::string(setting) == "flood once" ? 5000u : 300u);
        EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(out.find_first_not_of("0 "), std::string::npos);
    }
    EXPECT_EQ(ctl("fired"), "ok 2 flood_5000 flood_300");
    EXPECT_EQ(ask("RDS DM0.H 1\r"), "0000\r\n");
}

// "times 2" counts down by one per answer, and the fault ends after the second. With no limit
// given, a fault stays in force until "clear" or until another fault replaces it.
TEST_F(KvEngineTest, FaultLimitsCountAnswersAndClearEndsAnUnlimitedFault) {
    ASSERT_EQ(ctl("error E0 times 2"), "ok");
    EXPECT_EQ(ctl("faults"), "ok error E0 times 2");
    EXPECT_EQ(ask("CR\r"), "E0\r\n");
    EXPECT_EQ(ctl("faults"), "ok error E0 times 1");
    EXPECT_EQ(ask("CR\r"), "E0\r\n");
    EXPECT_EQ(ask("CR\r"), "CC\r\n");

    ASSERT_EQ(ctl("nolf"), "ok");
    ASSERT_EQ(ctl("short 2"), "ok");  // replaces the fault in force
    EXPECT_EQ(ctl("faults"), "ok short 2");
    EXPECT_EQ(ask("CR\r"), "\r\n");
    EXPECT_EQ(ask("CQ\r"), "\r\n");
    ASSERT_EQ(ctl("clear"), "ok");
    EXPECT_EQ(ask("CQ\r"), "CF\r\n");
    // One entry stands for each altered answer. The replaced nolf never met a request and so is
    // absent, and "clear" ended the fault without emptying this list.
    EXPECT_EQ(ctl("fired"), "ok 4 error_E0 error_E0 short_2 short_2");
}

TEST_F(KvEngineTest, ControlMemoryRoundTrips) {
    // Two bits from R1015 fall into two channels: bit 15 of the first gives 32768, and bit 0 of
    // the next gives 1.
    seed("writebits R 1015 1 1");
    EXPECT_EQ(ctl("read R 1000 2"), "ok 32768 1");
    seed("write b 1f8 0xFFFF");  // any case for the device, its own radix for the address
    EXPECT_EQ(ctl("readbits B 1F7 3"), "ok 0 1 1");
    // The word written at 1F8 covers B1F8 to B207, so it is split over two aligned words: the
    // upper half of B1F0 (0xFF00, 65280) and the lower half of B200 (0x00FF, 255).
    EXPECT_EQ(ctl("read B 1F0 2"), "ok 65280 255");
    seed("record C 7 1 5 9");
    EXPECT_EQ(ctl("read CC 7 1"), "ok 5");
    EXPECT_EQ(ctl("read CS 7 1"), "ok 9");
    EXPECT_EQ(ctl("readbits C 7 1"), "ok 1");
    // Clearing the bit touches the first part of the record alone; 5 and 9 must survive.
    seed("writebits C 7 0");
    EXPECT_EQ(ctl("record C 7"), "ok 0 5 9");
    // Control commands may set AT, although a WRS request to it is refused with E4.
    seed("write AT 0 3");
    EXPECT_EQ(ask("RDS AT0.H 1\r"), "0003\r\n");
    seed("zero");
    EXPECT_EQ(ctl("read R 1000 2"), "ok 0 0");
    EXPECT_EQ(ctl("record C 7"), "ok 0 0 0");
}

TEST_F(KvEngineTest, UnknownOrMalformedControlCommandsAreErrors) {
    // The rows pin the limits of each command: an error code has exactly two characters, counts
    // start at 1, flood stops short of 1000001, nolf takes no number, and the first value of a
    // record is 0 or 1.
    const char* const bad[] = {
        "",
        "bogus",
        "error",
        "error E",
        "error E12",
        "error E1 x",
        "error E1 times",
        "short 0",
        "short x",
        "flood 0",
        "flood 1000001",
        "nolf 3",
        "nolf times 0",
        "clear now",
        "faults x",
        "fired now",
        "write XX 0 1",
        "write R 1016 1",
        "write DM 65534 1 2",
        "write DM 0 70000",
        "write DM 0",
        "read DM 0",
        "read DM 0 0",
        "read DM 0 1 2",
        "writebits DM 0 1",
        "writebits R 0 2",
        "record DM 0",
        "record T 0 2 0 0",
        "record T 0 1 0",
        "record T 4000",
        "zero x",
        "write Z 0 1",
        "write W G 1",
    };
    for (const char* line : bad) {
        // rfind with position 0 matches at the very start, so this tests a prefix and leaves the
        // wording after "error " open.
        EXPECT_EQ(ctl(line).rfind("error ", 0), 0u) << "'" << line << "'";
    }
    // A refused line must not arm half of itself: "error E1 x" may not leave E1 waiting for the
    // next request.
    EXPECT_EQ(ctl("faults"), "ok none");
}

TEST_F(KvEngineTest, RequestLengthCutsAtTheFirstCarriageReturn) {
    // The length includes the carriage return, and 0 means that no whole request has arrived yet.
    // For "\r\n" it is 1, which leaves the line feed at the front of what follows.
    const struct {
        std::string stream;
        std::size_t length;
    } cases[] = {
        {"RDS DM0.H 1\r", 12}, {"CR\rCQ\r", 3}, {"RDS DM0.H 1", 0}, {"", 0}, {"\r\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.requestLength(reinterpret_cast<const std::uint8_t*>(c.stream.data()),
                                       c.stream.size()),
                  c.length)
            << c.stream;
    }
}

// Every answer is a whole line (or, for an empty request, nothing) whatever the bytes.
TEST_F(KvEngineTest, EveryPrefixAndGarbageGetsALineAndNeverAReadPastTheRequest) {
    const std::string requests[] = {
        "RDS DM100.H 3\r", "WRS DM100.H 2 0001 00FF\r", "WR R1015 1\r",
        "RDS T5.H 2\r",    "WRS EM0.D 1 4294967295\r",  "CQ\r",
    };
    // Each request is cut at every length. Without its closing carriage return it is a command
    // error, however complete it looks, and at full length the answer must not begin with E.
    for (const std::string& r : requests) {
        for (std::size_t n = 0; n <= r.size(); ++n) {
            const std::string out = ask(r.substr(0, n));
            if (n == 0) {
                EXPECT_EQ(out, "");
            } else if (n < r.size()) {
                EXPECT_EQ(out, "E1\r\n") << r.substr(0, n);
            } else {
                EXPECT_NE(out.rfind('E', 0), 0u) << r;
            }
        }
    }
    const std::string alphabet = "RDSWCQTMBZH.UD 0123456789AFx\r\n\x00\xFF";
    std::uint32_t state = 12345;
    auto next = [&] {
        // A fixed start value gives the same lines on every run. The unsigned arithmetic wraps by
        // definition, and the upper half is returned because the low bits of such a generator
        // repeat after short periods.
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        const std::uint32_t len = next() % 24;
        for (std::uint32_t k = 0; k < len; ++k) line.push_back(alphabet[next() % alphabet.size()]);
        if (next() % 2) line.push_back('\r');
        const std::string out = ask(line);
        if (line.empty()) continue;
        // The shortest line is two characters plus CR LF. This has to be an ASSERT, since substr
        // below would throw if fewer than two characters came back.
        ASSERT_GE(out.size(), 4u) << sim::toHex(reinterpret_cast<const std::uint8_t*>(line.data()),
                                                line.size());
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    }
}

TEST(KvFamily, ServedOverTcpThroughTheControlProtocol) {
    sim::Controller controller;
    EXPECT_NE(controller.execute("families").find(" kv"), std::string::npos);
    EXPECT_EQ(controller.execute("new kv 3e udp").rfind("error ", 0), 0u);
    // The reply is "ok", the id used by later commands, and the TCP port to connect to.
    const std::vector<std::string> created = sim::splitWords(controller.execute("new kv tcp"));
    ASSERT_EQ(created.size(), 3u);
    ASSERT_EQ(created[0], "ok");
    const std::string id = created[1];
    EXPECT_EQ(controller.execute("mem " + id + " write DM 100 0x1234"), "ok");

    std::uint32_t port = 0;
    ASSERT_TRUE(sim::parseDecimal(created[2], port));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // Two requests in one segment: two answers, in order.
    const std::string both = "RDS DM100.H 1\rWR MR5 1\r";
    ASSERT_EQ(::send(fd, both.data(), both.size(), 0), static_cast<ssize_t>(both.size()));
    const std::string expected = "1234\r\nOK\r\n";
    std::string got;
    // TCP may deliver the ten expected bytes in several pieces, so reading goes on until they are
    // there. A timeout, an error or a closed connection ends the loop with less, which the
    // comparison below then reports.
    while (got.size() < expected.size()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) break;
        char buf[256];
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(controller.execute("mem " + id + " readbits MR 5 1"), "ok 1");
    // The two requests shared one segment but are listed as separate frames, in hexadecimal and
    // with their carriage returns: 14 bytes and 9 bytes.
    EXPECT_EQ(controller.execute("frames " + id),
              "ok 2 " + sim::toHex(reinterpret_cast<const std::uint8_t*>("RDS DM100.H 1\r"), 14) +
                  " " + sim::toHex(reinterpret_cast<const std::uint8_t*>("WR MR5 1\r"), 9));
    controller.closeAll();
}

}  // namespace
