// The protocol-free frame pieces: the bounded writer, the text field parsers and the check
// codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/text_fields.h"
#include "core/word_runs.h"
#include "core/writer.h"

namespace {

const std::uint8_t* u8(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

std::string written(const FrameWriter& w) {
    return std::string(reinterpret_cast<const char*>(w.buffer), static_cast<std::size_t>(w.pos));
}

TEST(FrameWriter, BinaryFieldsInBothByteOrders) {
    std::uint8_t out[16] = {};
    FrameWriter w = frameWriter(out, sizeof out);
    w.putByte(0x50);
    w.putLe16(0x1234);
    w.putBe16(0x1234);
    w.putLe32(0x0A0B0C0D);
    w.putBe32(0x0A0B0C0D);
    const std::uint8_t raw[] = {0xEE, 0xFF};
    w.putBytes(raw, 2);
    const std::uint8_t expect[] = {0x50, 0x34, 0x12, 0x12, 0x34, 0x0D, 0x0C, 0x0B,
                                   0x0A, 0x0A, 0x0B, 0x0C, 0x0D, 0xEE, 0xFF};
    ASSERT_EQ(w.pos, static_cast<int>(sizeof expect));
    EXPECT_FALSE(w.overflow);
    EXPECT_EQ(std::memcmp(out, expect, sizeof expect), 0);
}

TEST(FrameWriter, TextFieldsAsTheFormatsWriteThem) {
    struct Case {
        void (*put)(FrameWriter& w);
        const char* expect;
    };
    const Case cases[] = {
        {[](FrameWriter& w) { w.putHex(0x0A, 4); }, "000A"},       // "%04X"
        {[](FrameWriter& w) { w.putHex(0x12345, 4); }, "2345"},    // cut to the width
        {[](FrameWriter& w) { w.putHexUnpadded(0x1F0); }, "1F0"},  // "%X"
        {[](FrameWriter& w) { w.putHexUnpadded(0); }, "0"},
        {[](FrameWriter& w) { w.putHexUnpadded(0xFFFFFFFFu); }, "FFFFFFFF"},
        {[](FrameWriter& w) { w.putDec(7, 2); }, "07"},  // "%02d"
        {[](FrameWriter& w) { w.putDec(1234, 3); }, "234"},
        {[](FrameWriter& w) { w.putDecUnpadded(100); }, "100"},  // "%d"
        {[](FrameWriter& w) { w.putDecUnpadded(0); }, "0"},
        {[](FrameWriter& w) { w.putDecUnpadded(-7); }, "-7"},
        {[](FrameWriter& w) { w.putDecUnpadded(INT32_MIN); }, "-2147483648"},
        {[](FrameWriter& w) { w.putText("RDS DM"); }, "RDS DM"},
    };
    for (const Case& c : cases) {
        std::uint8_t out[32] = {};
        FrameWriter w = frameWriter(out, sizeof out);
        c.put(w);
        EXPECT_EQ(written(w), c.expect);
        EXPECT_FALSE(w.overflow);
    }
}

TEST(FrameWriter, NeverWritesPastItsCapacity) {
    struct Case {
        const char* what;
        void (*put)(FrameWriter& w);
        int pos;  // what was written before the first write that did not fit
    };
    const Case cases[] = {
        {"text", [](FrameWriter& w) { w.putText("ABCDEFG"); }, 6},
        {"padded decimal", [](FrameWriter& w) { w.putDec(1234567, 7); }, 0},
        {"padded hexadecimal", [](FrameWriter& w) { w.putHex(0x1234567, 7); }, 0},
        {"unpadded decimal", [](FrameWriter& w) { w.putDecUnpadded(-123456); }, 0},
        {"raw bytes", [](FrameWriter& w) { w.putBytes(u8("ABCDEFG"), 7); }, 0},
        {"after an overflow",
         [](FrameWriter& w) {
             w.putLe32(1);
             w.putLe32(2);
             w.putByte(3);
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t out[8];
        std::memset(out, '#', sizeof out);
        FrameWriter w = frameWriter(out, 6);
        c.put(w);
        EXPECT_TRUE(w.overflow);
        EXPECT_EQ(w.pos, c.pos);
        EXPECT_EQ(out[6], '#');
        EXPECT_EQ(out[7], '#');
        w.putByte(0x41);  // nothing more once overflowed
        EXPECT_EQ(w.pos, c.pos);
    }
    // A writer starting past its area is overflowed from the start.
    std::uint8_t out[4];
    EXPECT_TRUE(frameWriter(out, 4, 5).overflow);
}

TEST(TextFields, ConvertOnlyTheFieldsOwnCharacters) {
    EXPECT_EQ(hexField(u8("C059"), 4), 0xC059u);
    EXPECT_EQ(hexField(u8("12G4"), 4), 0x12u);
    EXPECT_EQ(hexField(u8("12345678"), 4), 0x1234u);
    EXPECT_EQ(hexField(u8("ZZZZ"), 4), 0u);
    EXPECT_EQ(hexField(u8("0f"), 2), 0x0Fu);
    EXPECT_EQ(hexField(u8("123456789"), 9), 0x12345678u);  // at most 8 characters
    EXPECT_EQ(signedHexField(u8("FFFF"), 4), 0xFFFF);
    EXPECT_EQ(signedHexField(u8("E1\r\n"), 2), 0xE1);
    EXPECT_EQ(decField(u8("0012"), 4), 12);
    EXPECT_EQ(decField(u8("12A4"), 4), 12);
    EXPECT_EQ(decField(u8("12345"), 2), 12);
    // Blanks, a sign and a "0x" prefix are read as the C library reads them; a NUL ends
    // the field.
    EXPECT_EQ(hexField(u8(" -1"), 3), 0xFFFFFFFFu);
    EXPECT_EQ(signedHexField(u8("\t-1A"), 4), -0x1A);
    EXPECT_EQ(hexField(u8("0x1F"), 4), 0x1Fu);
    EXPECT_EQ(hexField(u8("0x"), 2), 0u);
    EXPECT_EQ(hexField(u8("1\0"
                          "23"),
                       4),
              1u);
    EXPECT_EQ(decField(u8("+0x9"), 4), 0);
    EXPECT_EQ(decField(u8(" -42"), 4), -42);

    const std::uint8_t* answer = u8("11OK0001\r\n");
    EXPECT_TRUE(textAt(answer, 10, 2, "OK"));
    EXPECT_TRUE(textAt(answer, 10, 8, "\r\n"));
    EXPECT_FALSE(textAt(answer, 9, 8, "\r\n"));  // the LF has not arrived
    EXPECT_FALSE(textAt(answer, 10, 3, "OK"));
    EXPECT_FALSE(textAt(answer, 10, -1, "1"));
}

// Runs of every length up to two groups and a remainder, from an odd address, so that a
// slip at a group's edge or in the remainder shows.
TEST(WordRuns, BothByteOrdersAtEveryLength) {
    std::uint8_t bytes[1 + 2 * 11];
    for (int i = 0; i < static_cast<int>(sizeof bytes); ++i) bytes[i] = static_cast<std::uint8_t>(0x11 * i + 3);
    const std::uint8_t* data = bytes + 1;
    for (int n = 0; n <= 11; ++n) {
        std::uint16_t little[12], big[12];
        std::memset(little, 0xEE, sizeof little);
        std::memset(big, 0xEE, sizeof big);
        littleEndianWords(data, n, little);
        bigEndianWords(data, n, big);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(little[k], data[2 * k] | (data[2 * k + 1] << 8)) << n << " " << k;
            EXPECT_EQ(big[k], (data[2 * k] << 8) | data[2 * k + 1]) << n << " " << k;
        }
        // Nothing past the run.
        EXPECT_EQ(little[n], 0xEEEE) << n;
        EXPECT_EQ(big[n], 0xEEEE) << n;
    }
}

TEST(Checks, SumAndExclusiveOrCodes) {
    // The FCS of a Host Link block read of 10 words of DM100 is the XOR of its characters.
    const char* hostLink = "@00FA000000000010182006400000A";
    EXPECT_EQ(xor8(u8(hostLink), static_cast<int>(std::strlen(hostLink))), 0x0E);
    EXPECT_EQ(sum8(u8("\x30\x31\x03"), 3), 0x64);
    const std::uint8_t wraps[] = {0xFF, 0xFF, 0x03};
    EXPECT_EQ(sum8(wraps, 3), 0x01);
    EXPECT_EQ(sum8(wraps, 0), 0x00);
    EXPECT_EQ(xor8(wraps, 0), 0x00);

    // Over every length and start the block steps and the byte-by-byte rest meet, and over
    // a full buffer of 0xFF (where a narrow accumulator would overflow): the byte-by-byte
    // sum and XOR.
    std::vector<std::uint8_t> data(4096 + 16, 0xFF);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < 512; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    auto bytewise = [](const std::uint8_t* b, int n, bool sum) {
        std::uint8_t code = 0;
        for (int i = 0; i < n; ++i) code = static_cast<std::uint8_t>(sum ? code + b[i] : code ^ b[i]);
        return code;
    };
    for (int at = 0; at < 16; ++at) {
        for (int n = 0; n <= 200; ++n) {
            ASSERT_EQ(sum8(data.data() + at, n), bytewise(data.data() + at, n, true)) << at << " " << n;
            ASSERT_EQ(xor8(data.data() + at, n), bytewise(data.data() + at, n, false)) << at << " " << n;
        }
        for (int n : {1000, 3856, 4096}) {
            EXPECT_EQ(sum8(data.data() + at, n), bytewise(data.data() + at, n, true)) << at << " " << n;
            EXPECT_EQ(xor8(data.data() + at, n), bytewise(data.data() + at, n, false)) << at << " " << n;
        }
    }

    std::uint8_t text[2];
    putCheckText(text, 0x0E);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 2), "0E");
    EXPECT_TRUE(checkTextMatches(u8("AF"), 0xAF));
    EXPECT_FALSE(checkTextMatches(u8("af"), 0xAF));  // lower-case digits never match
    EXPECT_FALSE(checkTextMatches(u8("FA"), 0xAF));
}

}  // namespace
