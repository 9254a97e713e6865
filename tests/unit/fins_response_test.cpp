// Decoding FINS answers: end codes, the answer check, the node-address answer and the
// multiple-read walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fins/response.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A FINS answer: echoed header and command code, the end code, then data.
Bytes finsAnswer(std::uint16_t endCode, const Bytes& data = {}) {
    // These 12 bytes and the two of the end code make 14, the offset at which data begin in a UDP
    // answer.
    Bytes b = {0xC0, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01};
    b.push_back(static_cast<std::uint8_t>(endCode >> 8));
    b.push_back(static_cast<std::uint8_t>(endCode));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

void put32(Bytes& b, std::uint32_t v) {
    // The high byte goes first, as the frame needs it; the cast keeps the low eight bits of each
    // shift.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A FINS/TCP frame around `body`; `lengthAdjust` spoils the length field.
Bytes tcpFrame(std::uint32_t command, const Bytes& body, int lengthAdjust = 0,
               std::uint32_t error = 0) {
    Bytes b = {'F', 'I', 'N', 'S'};
    // The 8 counts the command and error fields that follow the length. An adjustment of -1 on an
    // empty body gives 7, one less than what is really there.
    put32(b, static_cast<std::uint32_t>(body.size() + 8 + lengthAdjust));
    put32(b, command);
    put32(b, error);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(FinsResponse, EndCodeDropsBits6And7OfSecondByte) {
    struct Case {
        std::uint8_t high, low;
        std::uint16_t code;
    };
    // Only the second byte is masked: 0x11C3 becomes 0x1103 because 0xC3 AND 0x3F is 0x03, while
    // 0x8000 keeps its top bit.
    const Case cases[] = {{0x00, 0x00, 0x0000}, {0x00, 0x40, 0x0000}, {0x00, 0xC0, 0x0000},
                          {0x11, 0x03, 0x1103}, {0x04, 0x01, 0x0401}, {0x11, 0xC3, 0x1103},
                          {0xFF, 0xFF, 0xFF3F}, {0x80, 0x00, 0x8000}};
    for (const Case& k : cases) EXPECT_EQ(finsEndCode(k.high, k.low), k.code);
}

TEST(FinsResponse, CheckAnswers) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool tcp;
        ResultCode result;
        std::uint16_t endCode;
        int dataOffset;
        int dataLength;
    };
    // Over TCP the data offset is 30: 16 bytes of frame header plus 14. The shortest accepted
    // answers are therefore 14 and 30 bytes, and 13 and 29 are refused. Command 3 reports a closed
    // connection with end code 0xFFFF, but only when the length field is right, as the row with
    // length 7 shows. The last row has 34 bytes, enough for a TCP answer, but does not begin with
    // "FINS".
    const Case cases[] = {
        {"udp with data", finsAnswer(0, {0x12, 0x34}), false, RESULT_OK, 0, 14, 2},
        {"udp no data", finsAnswer(0), false, RESULT_OK, 0, 0, 0},
        {"udp end code", finsAnswer(0x1103), false, RESULT_OK, 0x1103, 0, 0},
        {"udp end code bits 6,7", finsAnswer(0x00C0), false, RESULT_OK, 0, 0, 0},
        {"udp 13 bytes", Bytes(13, 0), false, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"tcp with data", tcpFrame(2, finsAnswer(0, {1, 2, 3})), true, RESULT_OK, 0, 30, 3},
        {"tcp no data", tcpFrame(2, finsAnswer(0x0401)), true, RESULT_OK, 0x0401, 0, 0},
        {"tcp other command is not examined", tcpFrame(7, finsAnswer(0)), true, RESULT_OK, 0, 0, 0},
        {"tcp error notification", tcpFrame(3, {}), true, RESULT_CONNECTION_CLOSED, 0xFFFF, 0, 0},
        {"tcp bare header not an error", tcpFrame(2, {}), true, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"tcp 15 bytes", Bytes(15, 'F'), true, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"tcp length too big", tcpFrame(2, finsAnswer(0), 1), true, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"tcp length too small", tcpFrame(3, {}, -1), true, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"tcp 29 bytes", tcpFrame(2, Bytes(13, 0)), true, RESULT_BAD_RESPONSE, 0, 0, 0},
        {"udp answer over tcp", finsAnswer(0, Bytes(20, 0)), true, RESULT_BAD_RESPONSE, 0, 0, 0},
    };
    for (const Case& k : cases) {
        // The fields start at 1 so that a refused answer passes only if the check itself has
        // cleared them.
        Answer a{.endCode = 1, .dataOffset = 1, .dataLength = 1};
        EXPECT_EQ(finsCheckResponse(k.bytes.data(), static_cast<int>(k.bytes.size()), k.tcp, a),
                  k.result)
            << k.name;
        EXPECT_EQ(a.endCode, k.endCode) << k.name;
        EXPECT_EQ(a.dataOffset, k.dataOffset) << k.name;
        EXPECT_EQ(a.dataLength, k.dataLength) << k.name;
    }
}

TEST(FinsResponse, CheckNeverReadsPastTheCount) {
    // A TCP answer whose length field claims more than arrived is refused, whatever the
    // bytes beyond the count would say.
    Bytes b = tcpFrame(2, finsAnswer(0, {9, 9}));
    Answer a{};
    // The frame has 32 bytes and its length field says 24, which fits only a count of 32. With 31
    // passed the check must go by the count, although the last byte is still in memory.
    EXPECT_EQ(finsCheckResponse(b.data(), static_cast<int>(b.size()) - 1, true, a),
              RESULT_BAD_RESPONSE);
    EXPECT_EQ(finsCheckResponse(b.data(), 0, false, a), RESULT_BAD_RESPONSE);
}

Bytes nodeAnswer(std::uint32_t command, std::uint32_t error, std::uint32_t client) {
    Bytes body;
    put32(body, client);
    // The server's node takes the last four bytes; the client's node before it is the one the
    // check returns.
    put32(body, 1);  // server node
    return tcpFrame(command, body, 0, error);
}

TEST(FinsResponse, NodeAddressAnswers) {
    struct Case {
        const char* name;
        Bytes bytes;
        ResultCode result;
        std::uint8_t node;
    };
    Bytes badMagic = nodeAnswer(1, 0, 5);
    badMagic[0] = 'f';
    // Nodes 1 to 254 are accepted. The client field is compared in its full four bytes: 0x105 is
    // refused, though its low byte alone would pass as node 5. A nonzero error field becomes the
    // result itself, so 0x21 comes back as 0x00000021 even when a usable node stands beside it.
    const Case cases[] = {
        {"node 5", nodeAnswer(1, 0, 5), RESULT_OK, 5},
        {"node 1", nodeAnswer(1, 0, 1), RESULT_OK, 1},
        {"node 254", nodeAnswer(1, 0, 254), RESULT_OK, 254},
        {"node 0", nodeAnswer(1, 0, 0), RESULT_BAD_RESPONSE, 0},
        {"node 255", nodeAnswer(1, 0, 255), RESULT_BAD_RESPONSE, 0},
        {"node 0x105", nodeAnswer(1, 0, 0x105), RESULT_BAD_RESPONSE, 0},
        {"error 0x21", nodeAnswer(1, 0x21, 5), 0x00000021, 0},
        {"error 0x01020304", nodeAnswer(1, 0x01020304, 0), 0x01020304, 0},
        {"wrong command", nodeAnswer(2, 0, 5), RESULT_BAD_RESPONSE, 0},
        {"bad magic", badMagic, RESULT_BAD_RESPONSE, 0},
        {"16 bytes", tcpFrame(1, {}), RESULT_BAD_RESPONSE, 0},
    };
    for (const Case& k : cases) {
        // Guards the table itself: a complete node answer has 24 bytes, a bare frame header 16.
        ASSERT_TRUE(k.bytes.size() == 24 || k.bytes.size() == 16) << k.name;
        // 99 is in no answer, so the comparison below also proves that a refusal sets the node to
        // 0.
        std::uint8_t node = 99;
        EXPECT_EQ(finsCheckNodeAnswer(k.bytes.data(), static_cast<int>(k.bytes.size()), node),
                  k.result)
            << k.name;
        EXPECT_EQ(node, k.node) << k.name;
    }
}

TEST(FinsResponse, MultipleReadWalk) {
    struct Case {
        const char* name;
        Bytes data;
        int records;
        ResultCode result;
        std::vector<std::uint16_t> values;  // expected on success
    };
    // The area code before each element gives its length: 0x82 takes two bytes, 0x30 one, 0xB0
    // two, so the first row uses its 8 bytes exactly. A bit byte is not reduced to 0 or 1. In the
    // row with size 4 the first record is good, yet the whole walk reports a short response.
    const Case cases[] = {
        {"mixed bit and word",
         {0x82, 0x12, 0x34, 0x30, 0x01, 0xB0, 0xAB, 0xCD},
         3,
         RESULT_OK,
         {0x1234, 0x0001, 0xABCD}},
        {"bit value passed as sent", {0x02, 0x07}, 1, RESULT_OK, {0x0007}},
        {"extra bytes ignored", {0x82, 0x00, 0x05, 0xFF}, 1, RESULT_OK, {5}},
        {"element of size 4", {0x82, 0x00, 0x01, 0xDC, 1, 2, 3, 4}, 2, RESULT_SHORT_RESPONSE, {}},
        {"area without size", {0x00, 0x01}, 1, RESULT_SHORT_RESPONSE, {}},
        {"word cut short", {0x82, 0x00}, 1, RESULT_SHORT_RESPONSE, {}},
        {"record missing", {0x82, 0x00, 0x01}, 2, RESULT_SHORT_RESPONSE, {}},
        {"only an area code", {0x30}, 1, RESULT_SHORT_RESPONSE, {}},
        {"no data", {}, 1, RESULT_SHORT_RESPONSE, {}},
    };
    for (const Case& k : cases) {
        std::vector<std::uint16_t> values(static_cast<std::size_t>(k.records), 0xEEEE);
        // The call without a coding argument reads binary data, so the size is in bytes.
        EXPECT_EQ(finsWalkMultipleRead(k.data.data(), static_cast<int>(k.data.size()), k.records,
                                       values.data()),
                  k.result)
            << k.name;
        if (k.result == RESULT_OK) {
            EXPECT_EQ(values, k.values) << k.name;
        }
    }
}

}  // namespace
