// Host Link text frames, answer checks and the text walk of a multiple-read answer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fins/areas.h"
#include "fins/frame.h"
#include "fins/hostlink.h"
#include "fins/response.h"

namespace {

// With DNA and DA1 left at 0 these settings give the short header form; tests that need the long
// form set one of them.
FinsConfig settings() {
    FinsConfig c{};
    c.GCT = 2;
    return c;
}

// Values of one request as the operations write it after the header.
struct Param {
    // Width in bytes, not characters: in text each byte becomes two hexadecimal digits, so {2,
    // 100} is written as "0064".
    int bytes;
    std::uint32_t value;
};

// A whole request: header, the parameters in text, FCS and "*" CR.
std::string request(const FinsConfig& c, std::uint16_t command, const std::vector<Param>& params) {
    std::uint8_t buffer[kBufferSize] = {};
    FrameWriter w = frameWriter(buffer, kBufferSize);
    hostLinkBuildHeader(w, c, command);
    for (const Param& p : params) kFinsTextCoding.put(w, p.value, p.bytes);
    // The FCS covers the characters before it, so this must come after the last parameter. It also
    // moves w.pos past the terminator, which is why the string is cut only afterwards.
    hostLinkFinish(w);
    EXPECT_FALSE(w.overflow);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(w.pos));
}

// Block parameters as the block operations write them.
std::vector<Param> block(std::int32_t type, std::uint32_t address, std::uint16_t points) {
    const FinsArea area = finsArea(type);
    // The third value is the bit number, 0 for a block. The order is that of the frame: area,
    // address, bit, points.
    return {{1, area.code}, {2, finsAddressField(area, address)}, {1, 0}, {2, points}};
}

TEST(HostLinkFrame, RequestsCharacterForCharacter) {
    FinsConfig dna = settings();
    dna.DNA = 1;
    FinsConfig da1 = settings();
    da1.DA1 = 1;
    da1.DA2 = 0x12;
    da1.SNA = 0x05;
    da1.SA1 = 0x0A;
    da1.SA2 = 0x0B;
    da1.ActiveSA1 = 0x77;  // the Ethernet source node never reaches Host Link
    // Only GCT differs from da1, so the two requests must come out equal down to the FCS.
    FinsConfig da1Gct7 = da1;
    da1Gct7.GCT = 7;
    FinsConfig unit = settings();
    unit.UnitNumber = 31;
    unit.ResponseWaitTime = 0x0A;
    unit.DA2 = 0x12;
    unit.SA2 = 0x34;

    // Write data follow the block parameters directly: each word takes four digits here, and each
    // bit below takes two.
    std::vector<Param> words = block(106, 100, 2);
    words.push_back({2, 0xFFFE});
    words.push_back({2, 0x8000});
    std::vector<Param> bits = block(6, 100, 3);
    for (std::uint32_t v : {1u, 0u, 1u}) bits.push_back({1, v});
    // 19 AND 15 is 3, and the address stays 100: a bit number above 15 wraps inside the word and
    // does not move on to word 101.
    const std::vector<Param> setBit = {{1, 0x02}, {2, 100}, {1, 19 & 0x0F}, {2, 1}, {1, 1}};
    // Each record has four bytes: area, two address bytes and bit number. The middle one is bit 3
    // of area 0x30 at 50; the last carries 0x8010, which is address 0x10 with bit 15 set for type
    // 105.
    const std::vector<Param> records = {{1, 0x82}, {2, 100},  {1, 0},      {1, 0x30}, {2, 50},
                                        {1, 3},    {1, 0x89}, {2, 0x8010}, {1, 0}};

    struct Case {
        const char* what;
        std::string sent;
        const char* expected;
    };
    // The short form has 18 characters before the parameters: "@", two unit digits, "FA", the wait
    // digit, four two-digit fields and the four-digit command. DA2 and SA2 are the second and
    // third of those fields, as "1234" in the unit 31 row shows. The long form has ten such fields
    // and so 30 characters.
    const Case cases[] = {
        {"10 words of type 106 at 100, short form",
         request(settings(), FINS_MEMORY_AREA_READ, block(106, 100, 10)),
         "@00FA000000000010182006400000A0E*\r"},
        {"DNA 1 selects the long form", request(dna, FINS_MEMORY_AREA_READ, block(106, 100, 10)),
         "@00FA080000701000000000000010182006400000A00*\r"},
        {"DA1 1 selects the long form, SA1 is the source node",
         request(da1, FINS_MEMORY_AREA_READ, block(106, 100, 10)),
         "@00FA0800007000112050A0B00010182006400000A05*\r"},
        {"GCT 7 changes nothing: the long form always carries 07",
         request(da1Gct7, FINS_MEMORY_AREA_READ, block(106, 100, 10)),
         "@00FA0800007000112050A0B00010182006400000A05*\r"},
        {"unit 31, wait digit A, DA2 and SA2; words FFFE and 8000",
         request(unit, FINS_MEMORY_AREA_WRITE, words),
         "@31FAA001234000102820064000002FFFE800002*\r"},
        {"bits as 01 and 00", request(settings(), FINS_MEMORY_AREA_WRITE, bits),
         "@00FA000000000010202006400000301000177*\r"},
        {"set bit 19 of type 6 at 100: bit number AND 15",
         request(settings(), FINS_MEMORY_AREA_WRITE, setBit),
         "@00FA00000000001020200640300010177*\r"},
        {"multiple read of a word, a bit and type 105 with bit 15",
         request(settings(), FINS_MULTIPLE_MEMORY_AREA_READ, records),
         "@00FA000000000010482006400300032038980100073*\r"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.sent, k.expected) << k.what;
}

TEST(HostLinkFrame, HeaderLengthOfEachForm) {
    std::uint8_t buffer[64] = {};
    FrameWriter w = frameWriter(buffer, sizeof buffer);
    EXPECT_EQ(hostLinkBuildHeader(w, settings(), FINS_MEMORY_AREA_READ), kHostLinkShortHeader);
    FinsConfig c = settings();
    c.DA1 = 3;
    FrameWriter l = frameWriter(buffer, sizeof buffer);
    EXPECT_EQ(hostLinkBuildHeader(l, c, FINS_MEMORY_AREA_READ), kHostLinkLongHeader);
}

// The answer of a request built from settings with this unit and form.
Answer check(const std::string& text, ResultCode expected, bool longForm = false, int unit = 0) {
    // The answer is judged against the settings of its request: the unit must match, and DNA 1
    // makes the check expect the long form.
    FinsConfig c = settings();
    c.UnitNumber = unit;
    c.DNA = longForm ? 1 : 0;
    Answer a{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(hostLinkCheckAnswer(bytes, static_cast<int>(text.size()), c, a), expected) << text;
    return a;
}

// `body` closed with its FCS in lower-case digits.
std::string withLowerFcs(const std::string& body) {
    // The FCS is the exclusive or of the body's characters, "@" included.
    std::uint8_t x = 0;
    for (char ch : body) x = static_cast<std::uint8_t>(x ^ static_cast<std::uint8_t>(ch));
    char fcs[3];
    std::snprintf(fcs, sizeof fcs, "%02x", x);
    return body + fcs + "*\r";
}

TEST(HostLinkAnswer, ChecksInOrderFcsUnitIcfEndCode) {
    struct Case {
        const char* what;
        std::string text;
        bool longForm;
        int unit;
        ResultCode result;
        std::uint16_t endCode;
        int dataOffset;
        int dataLength;
    };
    // The ":" is there to give an FCS with a letter, 4a. With digits only, lower and upper case
    // would be the same text and the row would prove nothing, so the next line guards it.
    const std::string lower = withLowerFcs("@00FA0:400000000101000012");
    ASSERT_NE(lower.find_first_of("abcdef"), std::string::npos);
    // Offsets and lengths count characters. In the short form data start at 23: five for "@00FA",
    // two unexamined, eight for the fields, four for the command and four for the end code; the
    // long form has 12 more, hence 35. An answer without data reports offset 0. An end code such
    // as 1103 still gives RESULT_OK and is handed over in endCode. The rows refused for unit, ICF
    // or a cut text carry a correct FCS, so the refusal comes from the later check.
    const Case cases[] = {
        {"short form with two words", "@00FA0040000000010100001234ABCD43*\r", false, 0, RESULT_OK,
         0, 23, 8},
        {"long form with one word", "@00FA00C000070000000000000001010000123437*\r", true, 0,
         RESULT_OK, 0, 35, 4},
        {"write answer without data", "@00FA00400000000102000040*\r", false, 0, RESULT_OK, 0, 0, 0},
        {"the two characters after FA are not examined", "@00FAzz400000000101000043*\r", false, 0,
         RESULT_OK, 0, 0, 0},
        {"end code 00C0 is success", "@00FA0040000000010100C0000131*\r", false, 0, RESULT_OK, 0, 23,
         4},
        {"end code 1103", "@00FA00400000000101110340*\r", false, 0, RESULT_OK, 0x1103, 0, 0},
        {"wrong FCS digits", "@00FA00400000000102000041*\r", false, 0, RESULT_SUM_CHECK_ERROR, 0, 0,
         0},
        {"lower-case FCS digits", lower, false, 0, RESULT_SUM_CHECK_ERROR, 0, 0, 0},
        {"another unit", "@05FA00400000000101000046*\r", false, 0, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"unit 5 expected and given", "@05FA00400000000101000046*\r", false, 5, RESULT_OK, 0, 0, 0},
        {"long ICF for a short request", "@00FA00C00000000101000034*\r", false, 0,
         RESULT_BAD_RESPONSE, 0, 0, 0},
        {"short ICF for a long request", "@00FA00400000000101000043*\r", true, 0,
         RESULT_BAD_RESPONSE, 0, 0, 0},
        {"no FINS part", "@00FA001442*\r", false, 0, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"cut before the end code", "@00FA004043*\r", false, 0, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"no terminator", "@00FA00400000000102000040", false, 0, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"just the terminator", "*\r", false, 0, RESULT_BAD_RESPONSE, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Answer a = check(k.text, k.result, k.longForm, k.unit);
        EXPECT_EQ(a.endCode, k.endCode);
        EXPECT_EQ(a.dataOffset, k.dataOffset);
        EXPECT_EQ(a.dataLength, k.dataLength);
    }
}

TEST(HostLinkAnswer, EndRuleWaitsForStarCr) {
    const EndRule rule = hostLinkEndRule();
    const std::string whole = "@00FA00400000000102000040*\r";
    const auto* b = reinterpret_cast<const std::uint8_t*>(whole.data());
    const int n = static_cast<int>(whole.size());
    EXPECT_EQ(judgeEnd(rule, b, n), EndVerdict::Complete);
    // Without the CR the "*" alone does not end the frame, so the receiver goes on waiting.
    EXPECT_EQ(judgeEnd(rule, b, n - 1), EndVerdict::More);
    EXPECT_EQ(judgeEnd(rule, b, 0), EndVerdict::More);
}

TEST(HostLinkAnswer, TextMultipleReadWalk) {
    struct Case {
        const char* what;
        std::string data;
        int records;
        ResultCode result;
        std::vector<std::uint16_t> values;
    };
    // Records follow each other without separators: "82" with "1234", then "30" with "01". The
    // area code decides how many characters come next, so a code of unknown size stops the walk,
    // and size 4 is refused because a value has only 16 bits.
    const Case cases[] = {
        {"a word and a bit",
         "82123430"
         "01",
         2,
         RESULT_OK,
         {0x1234, 1}},
        {"a bit element is read from two characters",
         "3000"
         "0201",
         2,
         RESULT_OK,
         {0, 1}},
        {"element of size 4", "DC12345678", 1, RESULT_SHORT_RESPONSE, {}},
        {"area without size",
         "00"
         "1234",
         1,
         RESULT_SHORT_RESPONSE,
         {}},
        {"cut inside a word",
         "82"
         "123",
         1,
         RESULT_SHORT_RESPONSE,
         {}},
        {"cut inside an area code", "8212343", 2, RESULT_SHORT_RESPONSE, {}},
        {"nothing", "", 1, RESULT_SHORT_RESPONSE, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::uint16_t> values(static_cast<std::size_t>(k.records), 0xEEEE);
        const auto* b = reinterpret_cast<const std::uint8_t*>(k.data.data());
        // The size passed is in characters, twice the count of bytes they stand for.
        EXPECT_EQ(finsWalkMultipleRead(kFinsTextCoding, b, static_cast<int>(k.data.size()),
                                       k.records, values.data()),
                  k.result);
        // After a failure the contents of values are left open; only the result counts.
        if (k.result == RESULT_OK) {
            EXPECT_EQ(values, k.values);
        }
    }
}

}  // namespace
