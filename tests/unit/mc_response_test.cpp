// The MC answer check: subheaders and command echoes, end codes, data offset and length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mc/mc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One byte per character and no closing zero byte, so the size of an ASCII answer is its character
// count: text("8150") gives the 4 bytes 0x38 0x31 0x35 0x30.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// One answer and what the check must make of it. The last three fields are compared for refused
// answers too, so a refusal has to leave the end code, offset and length at 0.
struct CheckCase {
    const char* what;
    McCoding coding;
    Bytes request;
    Bytes answer;
    bool wellFormed;
    std::uint16_t endCode;
    std::uint16_t dataOffset;
    std::int32_t dataLength;
};

// Nine fixed bytes, then the end code low byte first: 0xC059 goes in as 0x59 0xC0. The length
// field 0x0B counts the 2 bytes of the end code and the 9 of the error block, which is why the
// test expects 11 - 2 = 9 data bytes at offset 11.
Bytes errorAnswer3E(std::uint16_t endCode) {
    Bytes a = {0xD0,
               0x00,
               0x00,
               0xFF,
               0xFF,
               0x03,
               0x00,
               0x0B,
               0x00,
               static_cast<std::uint8_t>(endCode),
               static_cast<std::uint8_t>(endCode >> 8)};
    a.resize(20, 0x11);  // the error block, never read
    return a;
}

TEST(McResponse, AnswerChecks) {
    const McCoding bin1E{McFrame::k1E, false};
    const McCoding asc1E{McFrame::k1E, true};
    const McCoding bin3E{McFrame::k3E, false};
    const McCoding asc3E{McFrame::k3E, true};
    const McCoding bin4E{McFrame::k4E, false};
    const McCoding asc4E{McFrame::k4E, true};
    // A 1E answer is held against the first byte of its request: 0x01 must come back as 0x81, and
    // "01" as "81" in ASCII. So 0x82 is refused here.
    const Bytes read1E = {0x01, 0xFF, 0x14, 0x00};
    const Bytes read1EText = text("01FF0014");
    // The 3E and 4E cases share this one request. Their answers are judged by their own subheader,
    // and the 4E answer passes with serial number 0x1234.
    const Bytes any = {0x50, 0x00};

    // In 3E and 4E the data length is the length field less the end code. Binary 4 - 2 gives 2
    // bytes at offset 11, ASCII 8 - 4 gives 4 characters at 22, and a field of 0 gives -4 while
    // still counting as well formed. In 1E the completion code 0x5B hands over to the code behind
    // it (0x10 0x00 is 0x0010). Another non-zero completion code is itself the low byte, so 0x50
    // 0x07 is 0x0750, and 0xF0 alone widens to 0xFFF0.
    const CheckCase cases[] = {
        {"3E write answer",
         bin3E,
         any,
         {0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00},
         true,
         0,
         0,
         0},
        {"3E read answer",
         bin3E,
         any,
         {0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x34, 0x12},
         true,
         0,
         11,
         2},
        {"3E error answer C059", bin3E, any, errorAnswer3E(0xC059), true, 0xC059, 11, 9},
        {"3E wrong subheader",
         bin3E,
         any,
         {0xD4, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00},
         false,
         0,
         0,
         0},
        {"3E shorter than its header",
         bin3E,
         any,
         {0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x02, 0x00, 0x00},
         false,
         0,
         0,
         0},
        {"4E answer with another serial number",
         bin4E,
         any,
         {0xD4, 0x00, 0x34, 0x12, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00,
          0x0A, 0x00},
         true,
         0,
         15,
         2},
        {"3E ASCII read answer", asc3E, any, text("D00000FF03FF00000800001234"), true, 0, 22, 4},
        {"3E ASCII error answer", asc3E, any,
         text(std::string("D00000FF03FF000016C051") + "0000FF03FF00040100"), true, 0xC051, 22, 18},
        {"3E ASCII answer beginning D400", asc3E, any, text("D40000FF03FF0000040000"), false, 0, 0,
         0},
        {"3E ASCII answer of 21 characters", asc3E, any, text("D00000FF03FF000004000"), false, 0, 0,
         0},
        {"4E ASCII answer", asc4E, any, text("D4000001000000FF03FF00000800001234"), true, 0, 30, 4},
        {"3E ASCII length below its end code", asc3E, any, text("D00000FF03FF0000000000"), true, 0,
         0, -4},
        {"1E normal answer with data", bin1E, read1E, {0x81, 0x00, 0x34, 0x12}, true, 0, 2, 2},
        {"1E abnormal code", bin1E, read1E, {0x81, 0x5B, 0x10, 0x00}, true, 0x0010, 0, 0},
        {"1E completion code alone", bin1E, read1E, {0x81, 0x50}, true, 0x0050, 0, 0},
        {"1E completion code widened as signed", bin1E, read1E, {0x81, 0xF0}, true, 0xFFF0, 0, 0},
        {"1E completion code and one more byte",
         bin1E,
         read1E,
         {0x81, 0x50, 0x07},
         true,
         0x0750,
         0,
         0},
        {"1E wrong command echo", bin1E, read1E, {0x82, 0x00}, false, 0, 0, 0},
        {"1E ASCII normal", asc1E, read1EText, text("81001234"), true, 0, 4, 4},
        {"1E ASCII abnormal code", asc1E, read1EText, text("815B1000"), true, 0x1000, 0, 0},
        {"1E ASCII completion code alone", asc1E, read1EText, text("8150"), true, 0x0050, 0, 0},
        {"1E ASCII cut abnormal answer", asc1E, read1EText, text("815B1"), true, 0x5B1, 0, 0},
        {"1E ASCII wrong echo", asc1E, read1EText, text("8200"), false, 0, 0, 0},
        {"1E ASCII not an answer", asc1E, read1EText, text("0100"), false, 0, 0, 0},
    };
    for (const CheckCase& c : cases) {
        // None of these starting values is expected in a case, so a field that the check leaves
        // unwritten shows up as a mismatch, also when the answer is refused.
        Answer a{0xFFFF, 0xFFFF, 12345};
        const bool ok = mcCheckAnswer(c.coding, c.answer.data(), static_cast<int>(c.answer.size()),
                                      c.request.data(), static_cast<int>(c.request.size()), &a);
        EXPECT_EQ(ok, c.wellFormed) << c.what;
        EXPECT_EQ(a.endCode, c.endCode) << c.what;
        EXPECT_EQ(a.dataOffset, c.dataOffset) << c.what;
        EXPECT_EQ(a.dataLength, c.dataLength) << c.what;
    }
}

TEST(McResponse, HexFieldsStopAtTheFirstNonDigit) {
    const auto u8 = [](const char* s) { return reinterpret_cast<const std::uint8_t*>(s); };
    EXPECT_EQ(hexField(u8("C059"), 4), 0xC059u);
    // Reading stops at the G and keeps what came before it: the result is 0x12, with no shift for
    // the two characters not read.
    EXPECT_EQ(hexField(u8("12G4"), 4), 0x12u);
    EXPECT_EQ(hexField(u8("12345678"), 4), 0x1234u);  // only the field's own characters
    EXPECT_EQ(hexField(u8("ZZZZ"), 4), 0u);
    // Four F digits are 65535 here and not -1; the sign comes from a minus character, as the word
    // " -01" in the next test shows.
    EXPECT_EQ(signedHexField(u8("FFFF"), 4), 0xFFFF);
}

// Data words: four digits of either case, anything else as the field reader reads it, and the
// words of a whole answer read alike.
TEST(McResponse, DataWords) {
    // Five words of four characters each. "12G4" stops at the G and gives 0x0012; " -01" is read
    // past its blank as -1, which is 0xFFFF as a 16-bit word, the same as "FFFF".
    const std::string ascii = std::string("12AB") + "abcd" + "12G4" + " -01" + "FFFF";
    const std::uint16_t expected[] = {0x12AB, 0xABCD, 0x0012, 0xFFFF, 0xFFFF};
    const auto* data = reinterpret_cast<const std::uint8_t*>(ascii.data());
    const McCoding asciiCoding{McFrame::k3E, true};
    std::uint16_t words[5] = {};
    mcDataWords(asciiCoding, data, 5, words);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(words[k], expected[k]) << k;
        // The single-word reader must agree with the block reader on each word. In ASCII a word
        // takes 4 bytes, hence the step of 4 * k.
        EXPECT_EQ(mcDataWord(asciiCoding, data + 4 * k), expected[k]) << k;
    }
    // Binary words come low byte first: 0x34 0x12 is 0x1234.
    const std::uint8_t binary[] = {0x34, 0x12, 0xCD, 0xAB};
    mcDataWords(McCoding{McFrame::k3E, false}, binary, 2, words);
    EXPECT_EQ(words[0], 0x1234);
    EXPECT_EQ(words[1], 0xABCD);
}

TEST(McResponse, ExpectedLengths) {
    // A 3E or 4E error answer has one fixed length, the header plus 9 bytes (11 + 9 = 20), and
    // ASCII doubles both. A 1E error answer has a range: 2 bytes with the completion code alone,
    // up to 4 when a separate code follows.
    const struct {
        McCoding coding;
        int header;
        int minimum;
        int maximum;
    } cases[] = {
        {{McFrame::k3E, false}, 11, 20, 20}, {{McFrame::k4E, false}, 15, 24, 24},
        {{McFrame::k3E, true}, 22, 40, 40},  {{McFrame::k4E, true}, 30, 48, 48},
        {{McFrame::k1E, false}, 2, 2, 4},    {{McFrame::k1E, true}, 4, 4, 8},
    };
    for (const auto& c : cases) {
        int minimum = 0;
        int maximum = 0;
        mcErrorAnswerRange(c.coding, &minimum, &maximum);
        EXPECT_EQ(mcAnswerHeaderLength(c.coding), c.header);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
}

}  // namespace
