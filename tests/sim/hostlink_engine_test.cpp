/*
 * Sends FINS requests to the Host Link engine as text frames and compares the answers character
 * for character, mostly by calling the engine directly and at the end over a loopback TCP socket.
 * Requests and expected answers come from the same helpers: a header builder gives the front of
 * the frame, the test adds parameters or data, and the framing helper appends the FCS and end
 * mark. Memory and faults are set through control lines, which act on the same engine state that
 * the frames use. Order matters within a test: seed memory and arm faults first, because requests
 * change the one and use up the other.
 */
#include "fins/hostlink_engine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/control.h"
#include "common/families.h"
#include "common/text.h"
#include "sim_bytes.h"

namespace {

// XORs the characters and prints the result as two upper-case hexadecimal digits. For "@00FA14"
// the zeros cancel, 40 ^ 46 ^ 41 gives 47, and 31 ^ 34 changes that to 42. The cast to unsigned
// char keeps x within 0xFF; a sign-extended character would set higher bits and overflow the two
// digits that buf has room for.
std::string fcsOf(const std::string& frame) {
    unsigned x = 0;
    for (char c : frame) x ^= static_cast<unsigned char>(c);
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", x);
    return buf;
}

// A frame with its FCS and "*" CR.
std::string framed(const std::string& frame) {
    // The FCS covers everything from "@" up to the character before it, but not the "*" CR.
    // "@00FA14" becomes "@00FA1442*" CR.
    return frame + fcsOf(frame) + "*\r";
}

// Short-form header (unit 00, wait 0, DA2 00, SA2 00, SID 00) and command code.
std::string shortHead(const std::string& command) {
    // After "@00FA" come nine digits: one for the wait and two each for ICF, DA2, SA2 and SID. The
    // command code therefore starts at character 14, counted from 0.
    return "@00FA000000000" + command;
}
// Long-form header: DNA 01, DA1 02, DA2 00, SNA 00, SA1 05, SA2 00, SID 00.
std::string longHead(const std::string& command) {
    // Between the wait digit and DNA stand ICF 80, a 00 byte and GCT 07. ICF 80 is what marks the
    // long form here, where the short form has 00.
    return "@00FA080000701020000050000" + command;
}
// The answers' headers to those two, with source and destination swapped.
std::string shortAnswerHead(const std::string& command) {
    // An answer has two characters after "FA" where the request has its single wait digit, so this
    // header is one character longer than the request's. ICF is 40.
    return "@00FA0040000000" + command;
}
// The request's DNA 01, DA1 02 and SNA 00, SA1 05 come back as 00 05 in the destination and 01 02
// in the source. ICF is C0 and GCT stays 07.
std::string longAnswerHead(const std::string& command) {
    return "@00FA00C0000700050001020000" + command;
}

// GoogleTest builds a new fixture object for each test, so memory contents and armed faults do not
// carry over from one test to the next.
class HostLinkEngineTest : public ::testing::Test {
protected:
    // Unit 0 matches the "@00" that the header helpers write; with another unit number the engine
    // would leave those frames unanswered.
    std::unique_ptr<sim::Engine> engine = sim::makeHostLinkEngine(0);

    std::string ask(const std::string& request) { return ask(*engine, request); }
    // Static and given its engine, so that table-driven tests can ask a fresh engine per row in
    // place of the fixture's. An empty string means the engine stayed silent.
    static std::string ask(sim::Engine& e, const std::string& request) {
        const Bytes a =
            e.answer(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
        return std::string(a.begin(), a.end());
    }
    std::string ctl(const std::string& line) { return engine->control(sim::splitWords(line)); }

    // D100..D109 = 0x0101 * (i + 1).
    void seedD100() {
        // ASSERT_EQ returns only from this helper. If the write were refused, the calling test
        // would be marked as failed but would still run on.
        ASSERT_EQ(ctl("write D 100 257 514 771 1028 1285 1542 1799 2056 2313 2570"), "ok");
    }
};

// The words of seedD100 as answer text, four digits each: 257 is 0101 and 2570 is 0A0A, 40
// characters in all.
const char kTenWords[] = "0101020203030404050506060707080809090A0A";

TEST_F(HostLinkEngineTest, AnswersWorkedExchangesCharacterForCharacter) {
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
    };
    // The first request carries its FCS as a literal, which checks the engine against a value that
    // fcsOf did not compute. In the multiple read each item comes back as its area code and value:
    // D101 is 0x0202, hence 820202, and bit 8 of 0x0101 is 1, hence 0201.
    const Case cases[] = {
        {"short block read of 10 words at D100 (FCS 0E)", "@00FA000000000010182006400000A0E*\r",
         framed(shortAnswerHead("0101") + "0000" + kTenWords)},
        {"long block read of 10 words at D100", framed(longHead("0101") + "82006400000A"),
         framed(longAnswerHead("0101") + "0000" + kTenWords)},
        {"block read of 3 bits from D100 bit 7 (bits 7..9 of 0x0101)",
         framed(shortHead("0101") + "020064070003"),
         framed(shortAnswerHead("0101") + "0000" + "000100")},
        {"block write of FFFE and 8000 at D200", framed(shortHead("0102") + "8200C8000002FFFE8000"),
         framed(shortAnswerHead("0102") + "0000")},
        {"single-bit write of 1 to CIO 10 bit 3", framed(shortHead("0102") + "30000A03000101"),
         framed(shortAnswerHead("0102") + "0000")},
        {"multiple read of D101 (word) and D100 bit 8 (bit)",
         framed(longHead("0104") + "8200650002006408"),
         framed(longAnswerHead("0104") + "0000" + "820202" + "0201")},
        {"DA2, SA2 and SID come back swapped and echoed", framed("@00FA0000304070101820064000001"),
         framed("@00FA0040040307"
                "0101"
                "0000"
                "0101")},
    };
    // Each row gets its own seeded engine, so the rows that write D200 or CIO 10 cannot affect
    // another row, and rows can be added or reordered freely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<sim::Engine> e = sim::makeHostLinkEngine(0);
        ASSERT_EQ(e->control(sim::splitWords(
                      "write D 100 257 514 771 1028 1285 1542 1799 2056 2313 2570")),
                  "ok");
        EXPECT_EQ(ask(*e, c.request), c.answer);
    }
}

TEST_F(HostLinkEngineTest, EndCodeAndDataSitAtFixedCharacters) {
    seedD100();
    const std::string s = ask(framed(shortHead("0101") + "82006400000A"));
    const std::string l = ask(framed(longHead("0101") + "82006400000A"));
    // Counted from 0, the short answer has ICF at 7, DA2 at 9, SA2 at 11, SID at 13, the command
    // at 15, the end code at 19 and data from 23. The long header has six more bytes, so its end
    // code and data sit 12 characters later, at 31 and 35.
    EXPECT_EQ(s.substr(7, 2), "40");
    EXPECT_EQ(s.substr(19, 4), "0000");
    EXPECT_EQ(s.substr(23, 40), kTenWords);
    EXPECT_EQ(l.substr(7, 2), "C0");
    EXPECT_EQ(l.substr(11, 2), "07");
    EXPECT_EQ(l.substr(31, 4), "0000");
    EXPECT_EQ(l.substr(35, 40), kTenWords);
}

TEST_F(HostLinkEngineTest, MemoryRoundTripsAndTwinAreas) {
    // The answer is dropped on purpose: the effect is checked through the control line below,
    // which reaches the memory without a frame. FFFE is 65534 and 8000 is 32768.
    ask(framed(shortHead("0102") + "8200C8000002FFFE8000"));
    EXPECT_EQ(ctl("read D 200 2"), "ok 65534 32768");
    // Bits 15 of CIO 10 and 0..1 of CIO 11: a run of bits goes on into the next word.
    ask(framed(shortHead("0102") + "30000A0F0003010101"));
    // Bit 15 alone makes CIO 10 equal to 32768, and bits 0 and 1 make CIO 11 equal to 3.
    EXPECT_EQ(ctl("read CIO 10 2"), "ok 32768 3");
    // Word twin and bit area of the timer/counter memory at 0x8010 (bit 15 of the address).
    ASSERT_EQ(ctl("write TC 0x8010 0x0004"), "ok");
    // Three bits from bit 0 of 0x0004 are 0, 0 and 1, one byte each in the answer.
    EXPECT_EQ(ask(framed(shortHead("0101") + "098010000003")),
              framed(shortAnswerHead("0101") + "0000" + "000001"));
    // Address 0x0010 must still be 0. If bit 15 of the address were dropped, the write to 0x8010
    // would have landed here.
    EXPECT_EQ(ctl("read TC 0x0010 1"), "ok 0");
    // The area is given by its code 02 here, not by a name. Bit 5 of word 300 (0x012C) is then
    // read back through the word area 82 as 0x0020.
    ASSERT_EQ(ctl("writebits 02 300 5 1"), "ok");
    EXPECT_EQ(ask(framed(shortHead("0101") + "82012C000001")),
              framed(shortAnswerHead("0101") + "0000" + "0020"));
    // The control line's bit run crosses the word boundary in the same way as the frame did: bit
    // 15 of CIO 10, then bits 0 and 1 of CIO 11.
    EXPECT_EQ(ctl("readbits 30 10 15 3"), "ok 1 1 1");
}

// The unit is fixed when the engine is made. It is echoed in the answer, and nothing was written
// before, so the ten words read as 40 zeros.
TEST_F(HostLinkEngineTest, UnitNumberAddressesTheController) {
    std::unique_ptr<sim::Engine> unit5 = sim::makeHostLinkEngine(5);
    const std::string forUnit5 = framed("@05FA000000000010182006400000A");
    const std::string answer = ask(*unit5, forUnit5);
    EXPECT_EQ(answer.substr(0, 5), "@05FA");
    EXPECT_EQ(answer, framed("@05FA0040000000"
                             "0101"
                             "0000" +
                             std::string(40, '0')));
    // A request for another unit is not this controller's: it stays silent.
    EXPECT_EQ(ask(*unit5, framed("@00FA000000000010182006400000A")), "");
    EXPECT_EQ(ask(*unit5, framed("@31FA000000000010182006400000A")), "");
}

// Three outcomes are kept apart. A line that is not a frame for this unit gets silence, a frame
// with a bad FCS or form gets a short Host Link error, and a well-formed frame with a bad FINS
// request gets a normal answer header and an end code.
TEST_F(HostLinkEngineTest, MalformedRequestsGetHostLinkErrorsOrNoAnswer) {
    const std::string good = shortHead("0101") + "82006400000A";
    struct Case {
        const char* name;
        std::string request;
        std::string answer;  // "" for no answer
    };
    // The correct FCS of the good frame is 0E, so 00 is wrong, and 0e is refused as well because
    // lower-case digits do not count. The rows expecting 14 go through framed(): without a correct
    // FCS they would get 13 and never show the fault they are meant for.
    const Case cases[] = {
        {"wrong FCS", good + "00*\r", framed("@00FA13")},
        {"lower-case FCS digits", "@00FA000000000010182006400000A0e*\r", framed("@00FA13")},
        {"FCS not hexadecimal", good + "G0*\r", framed("@00FA13")},
        {"header code other than FA", framed("@00RD00000001"), framed("@00IC")},
        {"short form with ICF 40", framed("@00FA040000000010182006400000A"), framed("@00FA14")},
        {"long form with GCT 02", framed("@00FA080000201020000050000010182006400000A"),
         framed("@00FA14")},
        {"long form cut inside the header", framed("@00FA08000070102000005"), framed("@00FA14")},
        {"header without command code", framed("@00FA000000000"), framed("@00FA14")},
        {"odd number of hexadecimal digits", framed(good + "0"), framed("@00FA14")},
        {"lower-case parameters", framed(shortHead("0101") + "82006400000a"), framed("@00FA14")},
        {"wait digit not hexadecimal", framed("@00FAG00000000010182006400000A"), framed("@00FA14")},
        {"no @", framed(good).substr(1), ""},
        {"noise before @", "X" + framed(good), ""},
        {"no * before CR", good + fcsOf(good) + "\r", ""},
        {"no CR", good + fcsOf(good) + "*", ""},
        {"unit not decimal", framed("@0AFA000000000010182006400000A"), ""},
        {"too short to hold an FCS", "@00*\r", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.request), c.answer);
    }
    // FINS-level faults of a well-formed frame come back as FINS end codes.
    EXPECT_EQ(ask(framed(shortHead("0101") + "77006400000A")),
              framed(shortAnswerHead("0101") + "1101"));
    // An unknown command code is echoed in the answer header just like a known one; only the end
    // code tells them apart.
    EXPECT_EQ(ask(framed(shortHead("0909"))), framed(shortAnswerHead("0909") + "0401"));
}

// Arms one fault per row and checks the complete answer, so a fault that also disturbs another
// part of the frame is noticed.
TEST_F(HostLinkEngineTest, FaultSwitchesShapeTheAnswer) {
    const std::string readShort = framed(shortHead("0101") + "82006400000A");
    const std::string readLong = framed(longHead("0101") + "82006400000A");
    // The undisturbed answer to the short read without FCS and end mark, from which the rows below
    // derive their expected text.
    const std::string body = shortAnswerHead("0101") + "0000" + kTenWords;
    auto lowerFcs = [](std::string f) {
        for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return f;
    };
    struct Case {
        const char* control;
        std::string request;
        std::string answer;
    };
    // Where the expected text goes through framed(), the FCS must match the altered characters, so
    // that only the intended field is wrong. The "fcs" row inverts the digits instead: 0x43
    // becomes 0xBC. End code 1103 drops the data while 0040 keeps it, and "elem4" replaces only
    // the first item's area code, with DC unless a code is given.
    const Case cases[] = {
        {"fcs", readShort,
         body +
             sim::toHex({static_cast<std::uint8_t>(std::stoi(fcsOf(body), nullptr, 16) ^ 0xFF)}) +
             "*\r"},
        {"noend", readShort, body + fcsOf(body)},
        {"unit", readShort, framed("@01" + body.substr(3))},
        {"icf", readShort, framed("@00FA00C0" + body.substr(9))},
        {"icf", readLong,
         framed("@00FA0040" + longAnswerHead("0101").substr(9) + "0000" + kTenWords)},
        {"facode Z9", readShort, framed("@00FAZ9" + body.substr(7))},
        {"endcode 1103", readShort, framed(shortAnswerHead("0101") + "1103")},
        {"endcode 0040", readShort, framed(shortAnswerHead("0101") + "0040" + kTenWords)},
        {"fewdata", readShort, framed(body.substr(0, body.size() - 4))},
        {"elem4", framed(shortHead("0104") + "8200650002006408"),
         framed(shortAnswerHead("0104") + "0000" + "DC0202" + "0201")},
        {"elem4 89", framed(shortHead("0104") + "0200640882006500"),
         framed(shortAnswerHead("0104") + "0000" + "8901" + "820202")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        std::unique_ptr<sim::Engine> e = sim::makeHostLinkEngine(0);
        e->control(sim::splitWords("write D 100 257 514 771 1028 1285 1542 1799 2056 2313 2570"));
        ASSERT_EQ(e->control(sim::splitWords(c.control)), "ok");
        EXPECT_EQ(ask(*e, c.request), c.answer);
    }
    // Lower-case FCS: the digits are the XOR in lower case and always hold a letter, also
    // when the plain FCS has none (the second character after "FA" then changes).
    // With these answer characters the plain FCS is 43, 40 (no letter), 4B and 2B.
    for (const char* code : {"00", "03", "08", "0X"}) {
        SCOPED_TRACE(code);
        std::unique_ptr<sim::Engine> e = sim::makeHostLinkEngine(0);
        e->control(sim::splitWords("write D 100 257 514 771 1028 1285 1542 1799 2056 2313 2570"));
        ASSERT_EQ(e->control(sim::splitWords(std::string("facode ") + code)), "ok");
        ASSERT_EQ(e->control(sim::splitWords("lowerfcs")), "ok");
        const std::string a = ask(*e, readShort);
        // Guards the subtractions below, which would wrap round on an answer shorter than four
        // characters.
        ASSERT_GE(a.size(), 4u);
        const std::string digits = a.substr(a.size() - 4, 2);
        EXPECT_EQ(digits, lowerFcs(fcsOf(a.substr(0, a.size() - 4))));
        // The lower-case digits can differ from the plain ones only if at least one of them is a
        // letter.
        EXPECT_NE(digits, fcsOf(a.substr(0, a.size() - 4)));
        EXPECT_EQ(a.substr(a.size() - 2), "*\r");
        EXPECT_EQ(a.substr(0, 6), "@00FA" + std::string(1, code[0]));
        const bool plainHasLetter = code[1] == '8' || code[1] == 'X';
        // The code comes back unchanged just when its plain FCS already held a letter, which is so
        // for 4B and 2B.
        EXPECT_EQ(a.substr(5, 2) == code, plainHasLetter);
        // Apart from that one character nothing may move: the text from ICF to the last data digit
        // is the same as in the undisturbed answer. The 11 are the 7 characters before it and the
        // 4 of FCS and end mark.
        EXPECT_EQ(a.substr(7, a.size() - 11), body.substr(7));
    }
}

// A fault that reports a failed write must also leave the write undone. The same request sent
// again, once the fault is used up, stores 7.
TEST_F(HostLinkEngineTest, FatalEndCodeLeavesMemoryAlone) {
    ASSERT_EQ(ctl("endcode 1103 once"), "ok");
    EXPECT_EQ(ask(framed(shortHead("0102") + "8200C80000010007")),
              framed(shortAnswerHead("0102") + "1103"));
    EXPECT_EQ(ctl("read D 200 1"), "ok 0");
    EXPECT_EQ(ask(framed(shortHead("0102") + "8200C80000010007")),
              framed(shortAnswerHead("0102") + "0000"));
    EXPECT_EQ(ctl("read D 200 1"), "ok 7");
}

// Each field of the "faults" line reads name=state:count. The state is off, on for no limit, or
// the number of firings left; the count is how often the fault has fired. A fault that was armed
// but had nothing to act on keeps both numbers.
TEST_F(HostLinkEngineTest, FaultLimitsRunOutAndAreRecordedWhenTheyFire) {
    const std::string read = framed(shortHead("0101") + "82006400000A");
    const std::string write = framed(shortHead("0102") + "8200C80000010007");
    const std::string multi = framed(shortHead("0104") + "82006400");
    EXPECT_EQ(ctl("faults"),
              "ok fcs=off:0 lowerfcs=off:0 noend=off:0 unit=off:0 icf=off:0 endcode=off:0 "
              "fewdata=off:0 elem4=off:0");
    ASSERT_EQ(ctl("fcs once"), "ok");
    // "after 1" lets one answer pass and "times 2" then covers the next two, so the write below is
    // untouched and the two requests after it get 0401.
    ASSERT_EQ(ctl("endcode 0401 after 1 times 2"), "ok");
    ASSERT_EQ(ctl("fewdata"), "ok");
    ASSERT_EQ(ctl("elem4 times 1"), "ok");
    EXPECT_EQ(ctl("faults"),
              "ok fcs=1:0 lowerfcs=off:0 noend=off:0 unit=off:0 icf=off:0 endcode=2:0 "
              "fewdata=on:0 elem4=1:0");
    ask(write);  // fcs fires; the end code skips it; no data for fewdata; not a multiple read
    EXPECT_EQ(ctl("faults"),
              "ok fcs=off:1 lowerfcs=off:0 noend=off:0 unit=off:0 icf=off:0 endcode=2:0 "
              "fewdata=on:0 elem4=1:0");
    // An answer with end code 0401 has no data, so "fewdata" is not counted for it although it is
    // armed.
    EXPECT_EQ(ask(read), framed(shortAnswerHead("0101") + "0401"));
    EXPECT_EQ(ask(multi), framed(shortAnswerHead("0104") + "0401"));
    // fewdata takes the only item, which leaves nothing for elem4 to hit.
    EXPECT_EQ(ask(multi), framed(shortAnswerHead("0104") + "0000"));
    EXPECT_EQ(ctl("faults"),
              "ok fcs=off:1 lowerfcs=off:0 noend=off:0 unit=off:0 icf=off:0 endcode=off:2 "
              "fewdata=on:1 elem4=1:0");
    ASSERT_EQ(ctl("fewdata off"), "ok");
    EXPECT_EQ(ask(read), framed(shortAnswerHead("0101") + "0000" + std::string(40, '0')));
    // Malformed requests do not use faults up.
    ASSERT_EQ(ctl("noend once"), "ok");
    EXPECT_EQ(ask(framed("@00FA14")), framed("@00FA14"));
    // The spaces on both sides make the search match the whole field, so a longer name or count
    // cannot pass for it.
    EXPECT_NE(ctl("faults").find(" noend=1:0 "), std::string::npos);
    ASSERT_EQ(ctl("clear"), "ok");
    // "clear" disarms every fault and also sets the firing counts back to 0.
    EXPECT_EQ(ctl("faults"),
              "ok fcs=off:0 lowerfcs=off:0 noend=off:0 unit=off:0 icf=off:0 endcode=off:0 "
              "fewdata=off:0 elem4=off:0");
}

TEST_F(HostLinkEngineTest, ControlRefusesWhatItDoesNotKnow) {
    // Besides unknown words the list covers the edges: a run of words past address 65535, a value
    // above 16 bits, bit number 16, a bit value of 2, a count of 0, codes with too many or too few
    // characters, and surplus words after a complete line.
    const char* bad[] = {
        "",
        "bogus",
        "notify",
        "node 3",
        "fcs twice",
        "fcs times 0",
        "fcs after",
        "fcs once extra",
        "endcode",
        "endcode XYZ",
        "endcode 10000",
        "elem4 100",
        "facode 0",
        "facode 000",
        "faults now",
        "clear all",
        "write Q 0 1",
        "write D 65536 1",
        "write D 65535 1 2",
        "write D 0 65536",
        "write D 0",
        "read D 0 0",
        "read D 65535 2",
        "writebits D 0 16 1",
        "writebits D 0 0 2",
        "readbits D 0 0",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // rfind with position 0 can match only at the start, so this asks whether the reply begins
        // with "error".
        EXPECT_EQ(ctl(line).rfind("error", 0), 0u) << ctl(line);
    }
}

TEST(HostLinkStream, RequestsAreCutAtCarriageReturn) {
    std::unique_ptr<sim::Engine> e = sim::makeHostLinkEngine(0);
    const std::string one = framed(shortHead("0101") + "82006400000A");
    const std::string two = one + one;
    const auto* p = reinterpret_cast<const std::uint8_t*>(two.data());
    // A length of 0 means that more bytes are needed. Every proper prefix, also the one that lacks
    // just the CR, must give 0.
    for (std::size_t n = 0; n < one.size(); ++n) EXPECT_EQ(e->requestLength(p, n), 0u) << n;
    EXPECT_EQ(e->requestLength(p, one.size()), one.size());
    // With two lines waiting, only the first is measured; the caller takes it off and asks again
    // for the rest.
    EXPECT_EQ(e->requestLength(p, two.size()), one.size());
    // A line that outgrows every request is taken whole rather than held for ever.
    const std::string endless(5000, 'A');
    const auto* q = reinterpret_cast<const std::uint8_t*>(endless.data());
    // The limit lies somewhere between 100 and 5000 characters; the test does not fix its exact
    // value.
    EXPECT_EQ(e->requestLength(q, 100), 0u);
    EXPECT_EQ(e->requestLength(q, endless.size()), endless.size());
    EXPECT_TRUE(e->answer(q, endless.size()).empty());
}

TEST(HostLinkFamily, MadeByNameWithItsUnitOption) {
    std::string error;
    auto unit7 = sim::makeFamilyEngine("hostlink", {"unit", "7"}, sim::TransportKind::Tcp, error);
    ASSERT_NE(unit7, nullptr) << error;
    const std::string request = framed("@07FA000000000010182006400000A");
    const Bytes a =
        unit7->answer(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
    EXPECT_EQ(std::string(a.begin(), a.end()).substr(0, 5), "@07FA");
    // Without options the family is still made, and UDP is accepted as well as TCP.
    EXPECT_NE(sim::makeFamilyEngine("hostlink", {}, sim::TransportKind::Udp, error), nullptr);
    // Refused are a missing number, the number 32, a word that is no number, a surplus word and an
    // option that is not accepted here.
    for (const std::vector<std::string>& opts : std::vector<std::vector<std::string>>{
             {"unit"}, {"unit", "32"}, {"unit", "x"}, {"unit", "1", "2"}, {"pty"}}) {
        EXPECT_EQ(sim::makeFamilyEngine("hostlink", opts, sim::TransportKind::Tcp, error), nullptr);
    }
    EXPECT_NE(sim::familyNames().find("hostlink"), std::string::npos);
}

// One engine takes all the input, so mutated writes may change its memory along the way. That does
// no harm, because only the form of the answers is checked and not their data.
TEST(HostLinkRobustness, PrefixesMutationsAndNoiseNeverBreakTheParser) {
    std::unique_ptr<sim::Engine> e = sim::makeHostLinkEngine(0);
    const std::string requests[] = {
        framed(shortHead("0101") + "82006400000A"),
        framed(longHead("0104") + "8200650002006408"),
        framed(shortHead("0102") + "8200C8000002FFFE8000"),
        framed(shortHead("0102") + "30000A03000101"),
    };
    // Every answer is empty or a whole frame: "@", the unit, a correct FCS, "*" CR.
    auto wellFormed = [](const std::string& a) {
        if (a.empty()) return true;
        // The shortest answer is the "@00IC" error with FCS and end mark, 5 + 2 + 2 = 9
        // characters. The size test comes first so that the subtractions after it cannot wrap.
        return a.size() >= 9 && a.substr(0, 3) == "@00" && a.substr(a.size() - 2) == "*\r" &&
               fcsOf(a.substr(0, a.size() - 4)) == a.substr(a.size() - 4, 2);
    };
    auto answerTo = [&](const std::string& r) {
        const Bytes a = e->answer(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
        return std::string(a.begin(), a.end());
    };
    for (const std::string& r : requests) {
        for (std::size_t n = 0; n < r.size(); ++n) {
            // A cut frame lacks its "*" CR; with a fresh FCS it is a malformed request.
            EXPECT_EQ(answerTo(r.substr(0, n)), "") << n;
            const std::string refit = framed(r.substr(0, n));
            EXPECT_TRUE(wellFormed(answerTo(refit))) << refit;
        }
    }
    // The fixed seed gives the same mutants on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    const std::string alphabet = "@*\r0123456789ABCDEFa";
    for (int i = 0; i < 3000; ++i) {
        std::string r = requests[i % 4];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = rng() % r.size();
            switch (rng() % 3) {
                case 0:
                    r[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    // Near the end fewer characters may be left than asked for; erase then stops
                    // at the end of the string.
                    r.erase(at, 1 + rng() % 8);
                    break;
                default:
                    r.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
            }
            // An erase can empty the string, and the next edit would then take rng() modulo 0.
            if (r.empty()) r = "@";
        }
        // Half the mutants get a correct FCS again, so their bodies reach the FINS parser.
        if (i % 2 == 0 && r.size() > 4) r = framed(r.substr(0, r.size() - 4));
        // The mutant is shown in hexadecimal on failure, since it may hold a CR that would garble
        // the output.
        EXPECT_TRUE(wellFormed(answerTo(r))) << sim::toHex(Bytes(r.begin(), r.end()));
    }
    for (int i = 0; i < 500; ++i) {
        std::string noise(rng() % 80, '\0');
        for (char& c : noise) c = static_cast<char>(rng());
        EXPECT_TRUE(wellFormed(answerTo(noise)));
        // Raw noise hardly ever has a valid start, FCS and end. Wrapped like this, the same bytes
        // get past those checks and reach the header parser.
        EXPECT_TRUE(wellFormed(answerTo(framed("@00FA" + noise))));
    }
}

// The control protocol creates the controller, and a TCP stream carries its lines: two
// requests in one piece and one request in two pieces get three answers in order.
TEST(HostLinkLoopback, ControlledInstanceAnswersAStreamOfLines) {
    sim::Controller controller;
    const std::vector<std::string> created =
        sim::splitWords(controller.execute("new hostlink unit 3 tcp"));
    // The reply has three words: "ok", the instance's id for later commands, and the port to
    // connect to.
    ASSERT_EQ(created.size(), 3u);
    ASSERT_EQ(created[0], "ok");
    const std::string id = created[1];
    std::uint32_t port = 0;
    ASSERT_TRUE(sim::parseDecimal(created[2], port));
    ASSERT_EQ(controller.execute("mem " + id + " write D 100 0x1234"), "ok");
    // Skips one answer and spoils the next one only. This marks the second of the three answers,
    // so a swapped or missing one shows in the comparison.
    ASSERT_EQ(controller.execute("set " + id + " icf after 1 once"), "ok");

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string request = framed(
        "@03FA000000000"
        "0101"
        "820064000001");
    const std::string answer = framed(
        "@03FA0040000000"
        "0101"
        "0000"
        "1234");
    const std::string wrongIcf = framed(
        "@03FA00C0000000"
        "0101"
        "0000"
        "1234");
    // The ASSERT inside leaves only the lambda. After a failed send the test goes on and then
    // fails when the answers are compared.
    auto sendText = [&](const std::string& t) {
        ASSERT_EQ(::send(fd, t.data(), t.size(), 0), static_cast<ssize_t>(t.size()));
    };
    sendText(request + request);
    // The first piece ends inside the header. The pause makes it likely that the server reads it
    // alone and has to keep it until the rest arrives, as TCP itself does not preserve the pieces.
    sendText(request.substr(0, 10));
    ::usleep(50 * 1000);
    sendText(request.substr(10));
    const std::string expected = answer + wrongIcf + answer;
    std::string got;
    // Answers may arrive split or joined, so bytes are gathered until the expected length is
    // reached. Five seconds without data, or a closed connection, ends the loop, and the
    // comparison below then shows what did arrive.
    while (got.size() < expected.size()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) break;
        char buf[512];
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    EXPECT_EQ(got, expected);
    EXPECT_NE(controller.execute("set " + id + " faults").find(" icf=off:1 "), std::string::npos);
    // A unit number that is out of range must also be refused when it comes through the control
    // protocol.
    EXPECT_EQ(controller.execute("new hostlink unit 40 tcp").rfind("error", 0), 0u);
    controller.closeAll();
}

}  // namespace
