// The simulated MELSEC controller, byte for byte: requests as the library sends them and
// the answers a controller gives, in every frame and code.
#include "mc/mc_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "sim_bytes.h"

namespace {

// Both sides of the comparison pass through here, so a mismatch prints as readable text for ASCII
// and as hexadecimal for binary.
std::string show(const Bytes& b, bool ascii) {
    return ascii ? std::string(b.begin(), b.end()) : sim::toHex(b);
}

// Rows of kCases fill this by position, so the field order is part of the table's format. Fields
// left off the end take their defaults, and a row that gives memory checks has to spell out
// streamWhole before them.
struct Case {
    // Also becomes part of the test's name, with everything but letters and digits replaced by an
    // underscore. Two names that differ only in punctuation or spaces would therefore collide, and
    // parameter names must be unique.
    const char* name;
    // Sets the layout around the command. A 3E request starts with 50 and is answered with D0; 4E
    // uses 54 and D4 and adds a serial number, so 34 12 in the request returns as 34 12. 1E has no
    // length field, and its answer starts with the command plus 0x80: 01 gives 81.
    sim::McFrame frame;
    // Binary sends numbers low byte first, so 0x1234 is 34 12; ASCII spells them high digit first,
    // as 1234. Buffer memory is the exception in ASCII: its words keep the low byte first and
    // 0x1234 appears as 3412. ASCII length fields count characters, not the bytes these would
    // stand for.
    bool ascii;
    // Fills memory or switches on a fault. The device number is read in the device's own base: D
    // 100 is decimal, while X 21 is hexadecimal and lies one point after X20, so reading the word
    // at X20 gives 02 00. Likewise points M16 to M18 set to 1, 0, 1 read as the word 5.
    std::vector<std::vector<std::string>> setup;  // control commands before the request
    // Spaces only group the characters and are dropped before sending. In the first 3E binary row,
    // 0C 00 is the length 12 of all that follows it: timer, command, subcommand, device number 64
    // 00 00 (100), device code A8 and count 03 00.
    std::string request;                          // hexadecimal (binary) or text (ASCII)
    // Spaces count here when the code is ASCII: the CPU model is padded with them to 16
    // characters. A 3E error answer has length 0B, that is 11: two bytes of end code, five of
    // repeated routing fields and four of command and subcommand.
    std::string answer;                           // "" : no answer at all
    // False skips the length check. The row that uses it declares 0D (13) bytes but carries 12, so
    // its length field does not describe the bytes at hand.
    bool streamWhole = true;                      // requestLength takes the request as it stands
    // Memory afterwards: a read command and its reply.
    std::vector<std::pair<std::vector<std::string>, std::string>> after = {};
};

using sim::McFrame;

// Besides plain reads and writes, the rows pin the limits and which code reports each. Counts of 0
// and of 961 (C1 03) both give C051, a read running past the last device gives C056, and a length
// or data size that does not fit the count gives C061. The fault rows show that an injected fault
// changes the answer consistently: with fewdata, a read of three words returns two and the length
// field says 6, not 8.
const Case kCases[] = {
    // 3E binary
    {"3E binary block read D100 x3",
     McFrame::E3,
     false,
     {{"write", "D", "100", "1", "2", "3"}},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 03 00",
     "D0 00 00 FF FF 03 00 08 00 00 00 01 00 02 00 03 00"},
    {"3E binary block write answer",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 10 00 14 00 01 14 00 00 64 00 00 A8 02 00 34 12 CD AB",
     "D0 00 00 FF FF 03 00 02 00 00 00",
     true,
     {{{"read", "D", "100", "2"}, "ok 4660 43981"}}},
    {"3E binary words of a bit device",
     McFrame::E3,
     false,
     {{"writebits", "M", "16", "1", "0", "1"}},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 10 00 00 90 01 00",
     "D0 00 00 FF FF 03 00 04 00 00 00 05 00"},
    {"3E binary random read D100 X20",
     McFrame::E3,
     false,
     {{"write", "D", "100", "0x1234"}, {"writebits", "X", "21", "1"}},
     "50 00 00 FF FF 03 00 10 00 14 00 03 04 00 00 02 00 64 00 00 A8 20 00 00 9C",
     "D0 00 00 FF FF 03 00 06 00 00 00 34 12 02 00"},
    {"3E binary buffer read at byte 0x200",
     McFrame::E3,
     false,
     {{"bufwrite", "3", "0x200", "0x1234", "0x5678"}},
     "50 00 00 FF FF 03 00 0E 00 14 00 01 06 00 00 00 02 00 00 04 00 03 00",
     "D0 00 00 FF FF 03 00 06 00 00 00 34 12 78 56"},
    {"3E binary CPU model",
     McFrame::E3,
     false,
     {{"cpu", "ABC-CPU", "0263"}},
     "50 00 00 FF FF 03 00 06 00 14 00 01 01 00 00",
     "D0 00 00 FF FF 03 00 14 00 00 00 41 42 43 2D 43 50 55 20 20 20 20 20 20 20 20 20 63 02"},
    {"3E binary unknown command: error block",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 06 00 14 00 99 09 00 00",
     "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 99 09 00 00"},
    {"3E binary end code fault",
     McFrame::E3,
     false,
     {{"endcode", "C059"}},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 03 00",
     "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 01 04 00 00",
     true,
     {{{"faults"}, "ok endcode=on:C059 subheader=off fewdata=off"}}},
    {"3E binary routing fields come back",
     McFrame::E3,
     false,
     {},
     "50 00 12 34 78 01 05 0C 00 14 00 01 04 00 00 00 00 00 A8 01 00",
     "D0 00 12 34 78 01 05 04 00 00 00 00 00"},
    {"3E binary 961 words is too many",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 C1 03",
     "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00"},
    {"3E binary zero words is refused",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 00 00",
     "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00"},
    {"3E binary read past the device's end",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 FF FF FF A8 02 00",
     "D0 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 01 04 00 00"},
    {"3E binary unknown device code",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 77 01 00",
     "D0 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 01 04 00 00"},
    {"3E binary length field larger than the frame",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0D 00 14 00 01 04 00 00 64 00 00 A8 03 00",
     "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 01 04 00 00",
     false},
    {"3E binary write data short of the count",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0E 00 14 00 01 14 00 00 64 00 00 A8 02 00 34 12",
     "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 01 14 00 00",
     true,
     {{{"read", "D", "100", "1"}, "ok 0"}}},
    {"3E binary bit write to a word device",
     McFrame::E3,
     false,
     {},
     "50 00 00 FF FF 03 00 0D 00 14 00 01 14 01 00 64 00 00 A8 01 00 10",
     "D0 00 00 FF FF 03 00 0B 00 5C C0 00 FF FF 03 00 01 14 01 00"},
    {"3E binary wrong subheader gets no answer",
     McFrame::E3,
     false,
     {},
     "54 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 03 00",
     ""},
    {"3E binary too few data",
     McFrame::E3,
     false,
     {{"write", "D", "100", "1", "2", "3"}, {"fewdata"}},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 03 00",
     "D0 00 00 FF FF 03 00 06 00 00 00 01 00 02 00"},
    {"3E binary wrong subheader fault",
     McFrame::E3,
     false,
     {{"subheader"}},
     "50 00 00 FF FF 03 00 10 00 14 00 01 14 00 00 64 00 00 A8 02 00 34 12 CD AB",
     "D4 00 00 FF FF 03 00 02 00 00 00"},
    {"3E binary bit read, two points a byte",
     McFrame::E3,
     false,
     {{"writebits", "M", "0", "1", "0", "1"}},
     "50 00 00 FF FF 03 00 0C 00 14 00 01 04 01 00 00 00 00 90 03 00",
     "D0 00 00 FF FF 03 00 04 00 00 00 10 10"},
    // 4E binary: the serial number comes back, whatever it is
    {"4E binary block read",
     McFrame::E4,
     false,
     {{"write", "D", "100", "0xBEEF"}},
     "54 00 34 12 00 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 01 00",
     "D4 00 34 12 00 00 00 FF FF 03 00 04 00 00 00 EF BE"},
    {"4E binary error block",
     McFrame::E4,
     false,
     {{"endcode", "4031"}},
     "54 00 01 00 00 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 01 00",
     "D4 00 01 00 00 00 00 FF FF 03 00 0B 00 31 40 00 FF FF 03 00 01 04 00 00"},
    // 3E and 4E ASCII
    {"3E ASCII block read D100 x3",
     McFrame::E3,
     true,
     {{"write", "D", "100", "1", "2", "0xABCD"}},
     "500000FF03FF000018001404010000D*0001000003",
     "D00000FF03FF000010000000010002ABCD"},
    {"3E ASCII bit write M5",
     McFrame::E3,
     true,
     {},
     "500000FF03FF000019001414010001M*00000500011",
     "D00000FF03FF0000040000",
     true,
     {{{"readbits", "M", "4", "3"}, "ok 0 1 0"}}},
    {"3E ASCII random read D100 X20",
     McFrame::E3,
     true,
     {{"write", "D", "100", "0x1234"}, {"write", "X", "20", "0x8001"}},
     "500000FF03FF0000200014040300000200D*000100X*000020",
     "D00000FF03FF00000C000012348001"},
    {"3E ASCII buffer words travel low byte first",
     McFrame::E3,
     true,
     {{"bufwrite", "0", "0", "0x1234"}},
     "500000FF03FF00001C0014060100000000000000020000",
     "D00000FF03FF00000800003412"},
    {"3E ASCII hexadecimal-numbered ZR",
     McFrame::E3,
     true,
     {{"write", "ZR", "12345", "7"}},
     "500000FF03FF000018001404010000ZR0123450001",
     "D00000FF03FF00000800000007"},
    {"3E ASCII letter in a decimal device number",
     McFrame::E3,
     true,
     {},
     "500000FF03FF000018001404010000D*00010A0001",
     "D00000FF03FF000016C05000FF03FF0004010000"},
    {"3E ASCII lower-case hexadecimal",
     McFrame::E3,
     true,
     {},
     "500000FF03FF000018001404010000X*00001f0001",
     "D00000FF03FF000016C05000FF03FF0004010000"},
    {"3E ASCII CPU model",
     McFrame::E3,
     true,
     {{"cpu", "ABC", "0263"}},
     "500000FF03FF00000C001401010000",
     "D00000FF03FF0000180000ABC             0263"},
    {"4E ASCII serial number comes back",
     McFrame::E4,
     true,
     {{"write", "D", "0", "0x0102"}},
     "54000001000000FF03FF000018001404010000D*0000000001",
     "D4000001000000FF03FF00000800000102"},
    // 1E binary
    {"1E binary block write D100",
     McFrame::E1,
     false,
     {},
     "03 FF 14 00 64 00 00 00 20 44 02 00 34 12 CD AB",
     "83 00",
     true,
     {{{"read", "D", "100", "2"}, "ok 4660 43981"}}},
    {"1E binary block read D100 x2",
     McFrame::E1,
     false,
     {{"write", "D", "100", "0x1234", "0xABCD"}},
     "01 FF 14 00 64 00 00 00 20 44 02 00",
     "81 00 34 12 CD AB"},
    {"1E binary bit write M5",
     McFrame::E1,
     false,
     {},
     "02 FF 14 00 05 00 00 00 20 4D 01 00 10",
     "82 00",
     true,
     {{{"readbits", "M", "5", "2"}, "ok 1 0"}}},
    {"1E binary random write",
     McFrame::E1,
     false,
     {},
     "05 FF 14 00 02 00 64 00 00 00 20 44 34 12 00 01 00 00 20 57 CD AB",
     "85 00",
     true,
     {{{"read", "D", "100", "1"}, "ok 4660"}, {{"read", "W", "100", "1"}, "ok 43981"}}},
    {"1E binary device without 1E code",
     McFrame::E1,
     false,
     {},
     "01 FF 14 00 00 00 00 00 20 4C 01 00",
     "81 56"},
    {"1E binary unknown command", McFrame::E1, false, {}, "17 FF 14 00", "97 50"},
    {"1E binary completion code fault",
     McFrame::E1,
     false,
     {{"endcode", "50"}},
     "01 FF 14 00 64 00 00 00 20 44 02 00",
     "81 50"},
    {"1E binary abnormal code fault",
     McFrame::E1,
     false,
     {{"endcode", "5B", "10"}},
     "01 FF 14 00 64 00 00 00 20 44 02 00",
     "81 5B 10 00"},
    {"1E binary wrong answer command",
     McFrame::E1,
     false,
     {{"subheader"}},
     "01 FF 14 00 64 00 00 00 20 44 01 00",
     "82 00 00 00"},
    {"1E binary count byte beside a nonzero byte",
     McFrame::E1,
     false,
     {},
     "01 FF 14 00 64 00 00 00 20 44 02 01",
     "81 57"},
    // 1E ASCII
    {"1E ASCII block read D100",
     McFrame::E1,
     true,
     {{"write", "D", "100", "0x12AB"}},
     "01FF001444200000006401 00",
     "810012AB"},
    {"1E ASCII bit read pads an odd count",
     McFrame::E1,
     true,
     {{"writebits", "X", "1F", "1", "0", "1"}},
     "00FF001458200000001F0300",
     "8000101"
     "0"},
    {"1E ASCII abnormal code fault",
     McFrame::E1,
     true,
     {{"endcode", "5B", "10"}},
     "01FF0014442000000064 0100",
     "815B1000"},
    {"1E ASCII bit write M5 off",
     McFrame::E1,
     true,
     {{"writebits", "M", "5", "1"}},
     "02FF00144D20000000050100 00",
     "8200",
     true,
     {{{"readbits", "M", "5", "1"}, "ok 0"}}},
    {"1E ASCII buffer write",
     McFrame::E1,
     true,
     {},
     "0FFF0014 000010 04 0200 34127856",
     "8F00",
     true,
     {{{"bufread", "2", "0x10", "2"}, "ok 4660 22136"}}},
};

// Holds no state: the engine is built in the test body, so memory and faults set by one case
// cannot reach the next.
class McEngineCase : public ::testing::TestWithParam<Case> {};

TEST_P(McEngineCase, AnswersByteForByte) {
    const Case& c = GetParam();
    sim::McEngine engine(c.frame, c.ascii);
    // The reply has to be exactly "ok", so a command that returns values, such as a read, cannot
    // serve as setup. Stopping here keeps a mistyped command from showing up later as a wrong
    // answer.
    for (const auto& words : c.setup) ASSERT_EQ(engine.control(words), "ok") << words[0];
    std::string req;
    for (char ch : std::string(c.request)) {
        // Matters for ASCII only, since the binary branch below converts c.request itself. An
        // ASCII request in the table can therefore not contain a space that is meant to be sent.
        if (ch != ' ') req.push_back(ch);
    }
    Bytes request = c.ascii ? text(req) : hex(c.request);
    // Has to come before the memory checks below, because a write request takes effect here. A
    // refused write is checked the same way: the row with too little data expects D100 still to
    // read 0.
    Bytes answer = engine.answer(request.data(), request.size());
    Bytes expected = c.ascii ? text(c.answer) : hex(c.answer);
    // EXPECT lets the memory and length checks run even when the answer differs, so one run shows
    // whether the request was misread or only answered wrongly.
    EXPECT_EQ(show(answer, c.ascii), show(expected, c.ascii));
    // A stream carries the same request whole, however it was cut.
    for (const auto& [words, reply] : c.after) EXPECT_EQ(engine.control(words), reply);
    // The length has to be right even for requests that are refused or ignored. The 3E row with
    // subheader 54 gets no answer, yet its 21 bytes must be recognised as one request. For 1E the
    // size follows from the command and count: a write of two words is 12 bytes plus 4 of data, 16
    // in all, and the unknown command 17 counts as 4.
    if (c.streamWhole) {
        EXPECT_EQ(engine.requestLength(request.data(), request.size()), request.size());
    }
}

// Makes one test for each row, so a new row in kCases needs no other change. The generator below
// gives it a readable name instead of an index.
INSTANTIATE_TEST_SUITE_P(Frames, McEngineCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold. "device's end" becomes
                                 // device_s_end.
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p
                                                                                             : '_');
                             }
                             return name;
                         });

}  // namespace
