// FINS request bytes, memory areas and element sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fins/areas.h"
#include "fins/frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The braces zero the other fields, so header bytes not set here are expected as 0. The second
// argument becomes ActiveSA1, the source node sent over Ethernet, not SA1.
FinsConfig settings(int da1, int activeSa1) {
    FinsConfig c{};
    c.GCT = 2;
    c.DA1 = da1;
    c.ActiveSA1 = activeSa1;
    return c;
}

// A block request as an operation builds it: header, block parameters, TCP length.
Bytes blockRequest(const FinsConfig& c, bool tcp, std::uint16_t command, std::int32_t type,
                   std::uint32_t address, std::uint16_t points) {
    std::uint8_t buffer[kBufferSize] = {};
    FrameWriter w = frameWriter(buffer, kBufferSize);
    finsBuildHeader(w, c, tcp, command);
    const FinsArea area = finsArea(type);
    finsPutBlockParams(w, kFinsBinaryCoding, area.code, finsAddressField(area, address), 0, points);
    const int length = w.pos;
    // The length depends on the finished body, so it is filled in after the last parameter, back
    // at the start of the buffer.
    if (tcp) finsSetTcpLength(buffer, length);
    return Bytes(buffer, buffer + length);
}

TEST(FinsFrame, BlockReadOf10WordsOfType106At100) {
    // DA1 1 stands at index 4 and the active source node 5 at index 7. After the 12 header bytes
    // come area 0x82, address 0x0064 (100), bit number 0 and 0x000A for 10 points, high byte
    // first.
    const Bytes udp = {0x80, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00,
                       0x00, 0x01, 0x01, 0x82, 0x00, 0x64, 0x00, 0x00, 0x0A};
    // The length field counts what follows it: 8 bytes of command and error code plus the 18 bytes
    // of the UDP request give 26, while the whole frame has 34.
    Bytes tcp = {'F', 'I', 'N', 'S', 0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0, 0};
    tcp.insert(tcp.end(), udp.begin(), udp.end());

    EXPECT_EQ(blockRequest(settings(1, 5), false, FINS_MEMORY_AREA_READ, 106, 100, 10), udp);
    EXPECT_EQ(blockRequest(settings(1, 5), true, FINS_MEMORY_AREA_READ, 106, 100, 10), tcp);
    EXPECT_EQ(tcp.size(), 34u);
    EXPECT_EQ(finsHeaderLength(false), 12);
    EXPECT_EQ(finsHeaderLength(true), 28);
}

TEST(FinsFrame, HeaderTakesEverySettingsByteAndActiveSourceNode) {
    FinsConfig c{};
    c.GCT = 7;
    c.DNA = 0x11;
    c.DA1 = 0x22;
    c.DA2 = 0x33;
    c.SNA = 0x44;
    c.SA1 = 0x99;  // reaches the wire only through Host Link
    c.ActiveSA1 = 0x55;
    c.SA2 = 0x66;
    std::uint8_t b[kBufferSize] = {};
    FrameWriter w = frameWriter(b, kBufferSize);
    ASSERT_EQ(finsBuildHeader(w, c, false, FINS_MULTIPLE_MEMORY_AREA_READ), 12);
    // Each setting has a different value, so two swapped bytes would show. 0x55 stands where the
    // source node goes and 0x99 is absent; the last two bytes are the command 0x0104.
    const Bytes expected = {0x80, 0x00, 0x07, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00, 0x01, 0x04};
    EXPECT_EQ(Bytes(b, b + 12), expected);
}

TEST(FinsFrame, SharedAreaCodeTypesSetAddressBit15) {
    struct Case {
        std::int32_t type;
        std::uint8_t area;
        std::uint8_t addressHigh;
        std::uint8_t addressLow;
    };
    // Types 4 and 5 share area 0x09, as 104 and 105 share 0x89, so only the address tells them
    // apart: 0x0010 with bit 15 set is 0x8010.
    const Case cases[] = {{5, 0x09, 0x80, 0x10},
                          {105, 0x89, 0x80, 0x10},
                          {4, 0x09, 0x00, 0x10},
                          {104, 0x89, 0x00, 0x10}};
    for (const Case& k : cases) {
        const Bytes b = blockRequest(settings(0, 0), false, FINS_MEMORY_AREA_READ, k.type, 0x10, 1);
        EXPECT_EQ(b[12], k.area) << k.type;
        EXPECT_EQ(b[13], k.addressHigh) << k.type;
        EXPECT_EQ(b[14], k.addressLow) << k.type;
    }
}

TEST(FinsFrame, AddressAbove65535Wraps) {
    // Only the low 16 bits fit the field, so 0x12345 becomes 0x2345 without an error.
    EXPECT_EQ(finsAddressField(finsArea(106), 0x12345), 0x2345);
    EXPECT_EQ(finsAddressField(finsArea(105), 0x1FFFF), 0xFFFF);
}

TEST(FinsFrame, NodeAddressRequest) {
    std::uint8_t b[kBufferSize] = {};
    FrameWriter w = frameWriter(b, kBufferSize);
    ASSERT_EQ(finsBuildNodeRequest(w), 20);
    // The length 12 covers the command, the error code and a four-byte node number, which are zero
    // in the request.
    const Bytes expected = {'F', 'I', 'N', 'S', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(b, b + 20), expected);
}

TEST(FinsAreas, DeviceTypeTable) {
    struct Case {
        std::int32_t type;
        std::uint8_t code;
        bool isBit;
    };
    const Case cases[] = {
        {0, 0x30, true},    {1, 0x31, true},    {2, 0x32, true},    {3, 0x33, true},
        {4, 0x09, true},    {5, 0x09, true},    {6, 0x02, true},    {7, 0x0A, true},
        {8, 0x20, true},    {15, 0x27, true},   {23, 0x2F, true},   {24, 0xE0, true},
        {32, 0xE8, true},   {100, 0xB0, false}, {101, 0xB1, false}, {102, 0xB2, false},
        {103, 0xB3, false}, {104, 0x89, false}, {105, 0x89, false}, {106, 0x82, false},
        {107, 0x98, false}, {108, 0xA0, false}, {123, 0xAF, false}, {124, 0x60, false},
        {132, 0x68, false},
    };
    for (const Case& k : cases) {
        const FinsArea a = finsArea(k.type);
        EXPECT_TRUE(a.valid) << k.type;
        EXPECT_EQ(a.code, k.code) << k.type;
        EXPECT_EQ(a.isBit, k.isBit) << k.type;
        EXPECT_EQ(a.addressHigh, k.type == 5 || k.type == 105) << k.type;
    }
    // These lie below 0, between the bit types ending at 32 and the word types starting at 100, or
    // above 132.
    for (std::int32_t refused : {-1, -100, 33, 50, 99, 133, 200, 0x7FFFFFFF}) {
        EXPECT_FALSE(finsArea(refused).valid) << refused;
    }
}

TEST(FinsAreas, ElementSizes) {
    struct Case {
        std::uint8_t code;
        int size;
    };
    // Size 0 marks a code without a usable size. Several such rows sit right beside a valid code,
    // such as 0x08 between 0x07 and 0x09, or 0x34 after 0x33.
    const Case cases[] = {
        {0x02, 1}, {0x06, 1}, {0x07, 1}, {0x09, 1}, {0x0A, 1}, {0x20, 1}, {0x33, 1},
        {0x46, 1}, {0x49, 1}, {0x70, 1}, {0x72, 1}, {0xE0, 1}, {0xE8, 1}, {0x50, 2},
        {0x68, 2}, {0x82, 2}, {0x89, 2}, {0x98, 2}, {0xA0, 2}, {0xB3, 2}, {0xBC, 2},
        {0xDC, 4}, {0xF0, 4}, {0xF2, 4}, {0x00, 0}, {0x01, 0}, {0x08, 0}, {0x34, 0},
        {0x69, 0}, {0x73, 0}, {0xB4, 0}, {0xE9, 0}, {0xF3, 0}, {0xFF, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(finsElementSize(k.code), k.size) << int(k.code);
    // Every area a device type reads has a usable element size.
    for (std::int32_t t = 0; t <= 132; ++t) {
        // This ties the two tables together: a new device type whose area code has no size, or a
        // size that disagrees with isBit, fails here. Numbers without a type are skipped.
        const FinsArea a = finsArea(t);
        if (a.valid) {
            EXPECT_EQ(finsElementSize(a.code), a.isBit ? 1 : 2) << t;
        }
    }
}

}  // namespace
