// MC Ethernet request pieces, byte for byte: headers, device fields, point counts, the
// device table's predicates and the points per request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "mc/mc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length comes from strlen, so this suits ASCII frames only; a binary frame with a zero byte
// would be cut there.
Bytes text(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

constexpr McCoding k1EBin{McFrame::k1E, false};
constexpr McCoding k1EAsc{McFrame::k1E, true};
constexpr McCoding k3EBin{McFrame::k3E, false};
constexpr McCoding k3EAsc{McFrame::k3E, true};
constexpr McCoding k4EBin{McFrame::k4E, false};
constexpr McCoding k4EAsc{McFrame::k4E, true};

// Used to label failures. The index relies on the enumerators k1E, k3E and k4E being 0, 1 and 2 in
// that order.
std::string name(McCoding c) {
    const char* frames[] = {"1E", "3E", "4E"};
    return std::string(frames[static_cast<int>(c.frame)]) + (c.ascii ? " ASCII" : " binary");
}

// The enumerator's value is stored directly as the Protocol setting, so the two numberings must
// stay the same.
void configure(int ch, McCoding c) {
    g_config[ch].Protocol = static_cast<int>(c.frame);
    g_config[ch].IsAscii = c.ascii ? 1 : 0;
}

// The tests write g_config, g_state and g_mc of channel 0 and do not restore them, so a test that
// counts on defaults depends on CoreTest for a clean start.
class McFrames : public CoreTest {};

// lengthOffset is where the header's length field begins. The 1E headers have no such field and
// report 0.
struct HeaderCase {
    McCoding coding;
    std::uint16_t command;
    std::uint16_t length;
    Bytes expected;
    int lengthOffset;
};

TEST_F(McFrames, HeadersWithTheDefaultSettings) {
    // ASCII headers write numbers as hex digits, high digit first, so length 24 is "0018" at
    // offset 14. Binary headers write the low byte first, so length 12 is 0C 00 at offset 7. The
    // 4E forms put a serial number and a zero field behind the subheader, which moves the length
    // to 22 and 11.
    const HeaderCase cases[] = {
        {k3EAsc, 0x0401, 24, text("500000FF03FF000018001404010000"), 14},
        {k3EBin,
         0x0401,
         12,
         {0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0C, 0x00, 0x14, 0x00, 0x01, 0x04, 0x00, 0x00},
         7},
        {k1EBin, 0x01, 0, {0x01, 0xFF, 0x14, 0x00}, 0},
        {k1EAsc, 0x01, 0, text("01FF0014"), 0},
        {k4EBin,
         0x0401,
         12,
         {0x54, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0C, 0x00, 0x14, 0x00,
          0x01, 0x04, 0x00, 0x00},
         11},
        {k4EAsc, 0x0401, 24,
         text("540000000000"
              "00FF03FF000018001404010000"),
         22},
    };
    for (const HeaderCase& c : cases) {
        configure(0, c.coding);
        // A binary 4E header changes the serial number, so it is reset for each case; the expected
        // bytes 01 00 are the first number after 0.
        g_state[0].frameSerialNumber = 0;
        // Filling with a nonzero byte gives the loop at the end its meaning: a zero beyond the
        // header can then only come from the builder.
        std::memset(g_state[0].sendBuffer, 0xEE, kBufferSize);
        int offset = -1;
        const int n = mcBuildHeader(0, c.command, 0, c.length, &offset);
        // This must stop the test on a mismatch, since n bounds the comparison and the loop that
        // follow.
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << name(c.coding);
        EXPECT_EQ(Bytes(g_state[0].sendBuffer, g_state[0].sendBuffer + n), c.expected)
            << name(c.coding);
        EXPECT_EQ(offset, c.lengthOffset) << name(c.coding);
        // The whole buffer is cleared: nothing of an earlier frame lies beyond the header.
        for (int i = n; i < kBufferSize; ++i) ASSERT_EQ(g_state[0].sendBuffer[i], 0) << i;
    }
}

// An ASCII header prints the current number and leaves it alone. A binary header sends 1 and
// stores 1 even when the counter held 0x1234, so the later ASCII header prints "0001".
TEST_F(McFrames, SerialNumberOf4EFramesIsSetOnlyByBinaryHeaders) {
    int offset = 0;
    configure(0, k4EAsc);
    ASSERT_EQ(g_state[0].frameSerialNumber, 0);
    mcBuildHeader(0, 0x0401, 0, 24, &offset);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g_state[0].sendBuffer) + 4, 4), "0000");

    configure(0, k4EBin);
    g_state[0].frameSerialNumber = 0x1234;
    mcBuildHeader(0, 0x0401, 0, 12, &offset);
    EXPECT_EQ(g_state[0].sendBuffer[2], 0x01);
    EXPECT_EQ(g_state[0].sendBuffer[3], 0x00);
    EXPECT_EQ(g_state[0].frameSerialNumber, 1);

    configure(0, k4EAsc);
    mcBuildHeader(0, 0x0401, 0, 24, &offset);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g_state[0].sendBuffer) + 4, 4), "0001");
    EXPECT_EQ(g_state[0].frameSerialNumber, 1);
}

TEST_F(McFrames, HeaderFieldsFollowTheSettings) {
    // Each setting has a distinct value, so swapped fields would show. The 3E header carries 12,
    // 34, 03AB, 1C and BEEF; the 1E header takes only 34 and BEEF, the latter low byte first as EF
    // BE.
    g_mc[0] = McConfig{0, 0x12, 0x34, 0x3AB, 0x1C, 0xBEEF, 0, 0};
    int offset = 0;
    configure(0, k3EAsc);
    const int n = mcBuildHeader(0, 0x1401, 0x0001, 0x19, &offset);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g_state[0].sendBuffer), n),
              "50001234"
              "03AB1C0019BEEF14010001");
    configure(0, k1EBin);
    mcBuildHeader(0, 0x02, 0, 0, &offset);
    EXPECT_EQ(Bytes(g_state[0].sendBuffer, g_state[0].sendBuffer + 4),
              (Bytes{0x02, 0x34, 0xEF, 0xBE}));
}

TEST_F(McFrames, RequestLengthCountsEverythingAfterItsField) {
    // A 3E ASCII block write of two words: 42 + 8 characters, of which 24 + 8 follow.
    std::uint8_t frame[64] = {};
    // The length is the total minus the offset and the field itself: 50 - 14 - 4 = 32, written as
    // "0020". In binary the field is two bytes wide, so 25 - 11 - 2 = 12. For 1E the call must
    // write nothing, because offset 0 would hit the start of the frame.
    mcSetRequestLength(frame, k3EAsc, 14, 50);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame) + 14, 4), "0020");
    mcSetRequestLength(frame, k4EBin, 11, 25);
    EXPECT_EQ(frame[11], 12);
    EXPECT_EQ(frame[12], 0);
    std::uint8_t untouched[8] = {};
    mcSetRequestLength(untouched, k1EBin, 0, 8);
    for (std::uint8_t b : untouched) EXPECT_EQ(b, 0);
}

struct FieldCase {
    McCoding coding;
    std::int32_t type;
    std::uint32_t number;
    Bytes expected;
};

TEST_F(McFrames, DeviceFields) {
    const FieldCase cases[] = {
        {k3EAsc, 9, 100, text("D*000100")},
        {k3EBin, 9, 100, {0x64, 0x00, 0x00, 0xA8}},
        {k3EAsc, 2, 0x1F0, text("X*0001F0")},
        {k4EBin, 2, 0x1F0, {0xF0, 0x01, 0x00, 0x9C}},
        {k3EAsc, 27, 0x12345, text("ZR012345")},
        {k3EAsc, 26, 12345, text("R*012345")},
        {k1EAsc, 9, 100, text("442000000064")},
        {k1EBin, 9, 100, {0x64, 0x00, 0x00, 0x00, 0x20, 0x44}},
        // Only the low 24 bits of the number go into 3E/4E fields; 1E carries all 32.
        {k3EAsc, 2, 0x1000005, text("X*000005")},
        {k4EBin, 10, 0x1ABCDEF, {0xEF, 0xCD, 0xAB, 0xB4}},
        {k1EBin, 2, 0x1000005, {0x05, 0x00, 0x00, 0x01, 0x20, 0x58}},
        {k3EAsc, 11, 5, text("TS000005")},
        {k1EAsc, 19, 0xAB, text("434E000000AB")},
    };
    for (const FieldCase& c : cases) {
        std::uint8_t out[32] = {};
        FrameWriter w{out, sizeof out, 0, false};
        mcPutDeviceField(w, c.coding, c.type, c.number);
        EXPECT_EQ(Bytes(out, out + w.pos), c.expected) << name(c.coding) << " type " << c.type;
    }
}

TEST_F(McFrames, PointCounts) {
    const struct {
        McCoding coding;
        int points;
        Bytes expected;
    } cases[] = {
        {k1EAsc, 256, text("0000")}, {k1EBin, 256, {0x00, 0x00}}, {k1EAsc, 255, text("FF00")},
        {k1EBin, 255, {0xFF, 0x00}}, {k1EAsc, 3, text("0300")},   {k3EAsc, 960, text("03C0")},
        {k3EBin, 960, {0xC0, 0x03}}, {k4EAsc, 3, text("0003")},
    };
    for (const auto& c : cases) {
        std::uint8_t out[8] = {};
        FrameWriter w{out, sizeof out, 0, false};
        mcPutPointCount(w, c.coding, c.points);
        EXPECT_EQ(Bytes(out, out + w.pos), c.expected) << name(c.coding) << " " << c.points;
    }
}

TEST_F(McFrames, DeviceKindsAndNumbering) {
    const std::vector<std::uint32_t> words = {1, 9, 10, 13, 16, 19, 21};
    const std::vector<std::uint32_t> hex = {2, 3, 8, 10, 20, 21, 23, 24, 27};
    const std::vector<std::uint32_t> with1E = {2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 17, 18, 19, 26};
    auto in = [](const std::vector<std::uint32_t>& v, std::uint32_t t) {
        for (std::uint32_t x : v) {
            if (x == t) return true;
        }
        return false;
    };
    // Covers the types 0 to 27 against the lists above. Types 25 to 27 are in neither the bit
    // range nor the word list, which is why the bit test also needs the limit of 24.
    for (std::uint32_t t = 0; t < 28; ++t) {
        EXPECT_EQ(mcIsBitDevice(t), t <= 24 && !in(words, t)) << t;
        EXPECT_EQ(mcIsHexNumbered(t), in(hex, t)) << t;
        EXPECT_EQ(mcHas1ECode(static_cast<std::int32_t>(t)), in(with1E, t)) << t;
    }
    // 28 is the first number past the tested range, and 0xFFFFFFFF is -1 once cast to the signed
    // type. The predicates must answer false for these rather than index a table with them.
    for (std::uint32_t t : {28u, 30u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(mcIsBitDevice(t));
        EXPECT_FALSE(mcIsHexNumbered(t));
        EXPECT_FALSE(mcValidType(static_cast<std::int32_t>(t)));
    }
}

TEST_F(McFrames, DecimalNumbersBeyondSixDigitsDoNotFitAsciiFields) {
    EXPECT_TRUE(mcDeviceNumberFits(k3EAsc, 9, 999999));
    EXPECT_FALSE(mcDeviceNumberFits(k3EAsc, 9, 1000000));
    // 0xFFFFFF is 16777215, eight decimal digits, so the largest 24-bit number fits a hexadecimal
    // or binary field but not a decimal one.
    EXPECT_FALSE(mcDeviceNumberFits(k4EAsc, 26, 0xFFFFFF));
    // The 24-bit mask comes first: 0x1000005 is sent as 5.
    EXPECT_TRUE(mcDeviceNumberFits(k3EAsc, 9, 0x1000005));
    EXPECT_TRUE(mcDeviceNumberFits(k3EAsc, 27, 0xFFFFFF));  // hexadecimal: six digits hold it
    EXPECT_TRUE(mcDeviceNumberFits(k3EBin, 9, 0xFFFFFF));
    EXPECT_TRUE(mcDeviceNumberFits(k1EAsc, 9, 0x7FFFFFFF));
}

TEST_F(McFrames, PointsPerRequest) {
    // The limit depends on all four inputs, and mostly falls as the station setting rises: a 3E
    // random read allows 192, 96 and then 0 points. A limit of 0 means that no request is
    // possible, so code that splits a range by this value must test for it first.
    const struct {
        McOperation op;
        McFrame frame;
        int station;
        bool bit;
        int expected;
    } cases[] = {
        {McOperation::kBlockRead, McFrame::k1E, 0, true, 128},
        {McOperation::kBlockRead, McFrame::k1E, 2, false, 256},
        {McOperation::kBlockRead, McFrame::k3E, 0, true, 960},
        {McOperation::kBlockRead, McFrame::k4E, 1, false, 480},
        {McOperation::kBlockRead, McFrame::k3E, 2, true, 32},
        {McOperation::kBlockRead, McFrame::k3E, 2, false, 64},
        {McOperation::kBlockWrite, McFrame::k1E, 0, true, 40},
        {McOperation::kBlockWrite, McFrame::k1E, 0, false, 256},
        {McOperation::kBlockWrite, McFrame::k3E, 2, true, 10},
        {McOperation::kBlockWrite, McFrame::k4E, 2, false, 64},
        {McOperation::kRandomRead, McFrame::k3E, 0, false, 192},
        {McOperation::kRandomRead, McFrame::k3E, 1, false, 96},
        {McOperation::kRandomRead, McFrame::k3E, 2, false, 0},
        {McOperation::kRandomWrite, McFrame::k1E, 0, false, 40},
        {McOperation::kRandomWrite, McFrame::k3E, 0, false, 160},
        {McOperation::kRandomWrite, McFrame::k3E, 1, false, 80},
        {McOperation::kRandomWrite, McFrame::k4E, 2, false, 10},
        {McOperation::kBuffer, McFrame::k1E, 0, false, 128},
        {McOperation::kBuffer, McFrame::k3E, 2, false, 960},
        {McOperation::kBitWrite, McFrame::k3E, 2, true, 1},
    };
    // Scoped enumerators have no stream output of their own, hence the casts in the message.
    for (const auto& c : cases) {
        EXPECT_EQ(mcPointsPerRequest(c.op, c.frame, c.station, c.bit), c.expected)
            << static_cast<int>(c.op) << " " << static_cast<int>(c.frame) << " " << c.station;
    }
}

// The entries are spread over the table, so a row lost or added in the middle shifts the later
// ones and is noticed. The table must have at least 90 entries.
TEST_F(McFrames, BufferBaseTableSpotChecks) {
    EXPECT_EQ(mcBufferBaseTable[0], 0x4000u);
    EXPECT_EQ(mcBufferBaseTable[14], 0x3Cu);
    EXPECT_EQ(mcBufferBaseTable[23], 0x1B4u);
    EXPECT_EQ(mcBufferBaseTable[31], 0x80u);
    EXPECT_EQ(mcBufferBaseTable[60], 0x1800u);
    EXPECT_EQ(mcBufferBaseTable[89], 0x2000u);
}

}  // namespace
