// KV controllers through 3E/4E MC frames against a scripted loopback controller: the MC
// device each KV type becomes, how transfers split, which bits a bit write reaches, and what
// is refused without sending.
#include <gtest/gtest.h>

#include <string>

#include "mc_peer.h"

namespace {

// The second member selects text frames; the false ones are binary.
constexpr McCoding k3EBin{McFrame::k3E, false};
constexpr McCoding k3EAsc{McFrame::k3E, true};
constexpr McCoding k4EBin{McFrame::k4E, false};
constexpr McCoding k4EAsc{McFrame::k4E, true};

// Type numbers as passed to the PLC calls. The numbers left out between them, such as 5, 11 and 18
// to 25, are refused as unknown devices.
constexpr std::int32_t kR = 0, kB = 1, kMR = 2, kLR = 3, kCR = 4, kDM = 6, kEM = 7, kFM = 8,
                       kZF = 9, kW = 10, kT = 13, kTC = 14, kC = 16, kCC = 17, kCM = 26;

std::string str(const McBytes& b) {
    return std::string(b.begin(), b.end());
}

// Where the request data begin after the header of the coding.
std::size_t headerLength(McCoding c) {
    // The length runs up to and including command and subcommand. 3E has 15 bytes in binary; 4E
    // adds four for the serial number and its padding. Text doubles both, to 30 and 38.
    if (c.frame == McFrame::k3E) return c.ascii ? 30 : 15;
    return c.ascii ? 38 : 19;
}

// The command of a request and the words its answer carries: a block read's point count, a
// random read's record count, none for writes.
int wordsAsked(McCoding c, const McBytes& request) {
    const std::size_t h = headerLength(c);
    if (c.ascii) {
        const std::string s = str(request);
        // Command and subcommand are the last eight characters of the header. A block read has its
        // count after the eight-character device field; a random read begins with its record
        // count. Both are hexadecimal, so "03C0" is 960.
        const std::string command = s.substr(h - 8, 4);
        if (command == "0401") return std::stoi(s.substr(h + 8, 4), nullptr, 16);
        if (command == "0403") return std::stoi(s.substr(h, 2), nullptr, 16);
        return 0;
    }
    // Binary numbers have the low byte first: 0x01 0x04 is command 0x0401. The count of a block
    // read follows the four bytes of the device field.
    const int command = request[h - 4] | request[h - 3] << 8;
    if (command == 0x0401) return request[h + 4] | request[h + 5] << 8;
    if (command == 0x0403) return request[h];
    return 0;
}

class KvMcEthernet : public CoreTest {
protected:
    // The settings must be in place before PLC_Open. A failing ASSERT here leaves only this
    // helper, not the test that called it.
    void open(McCoding c, int timeoutMs = 1000) {
        coding_ = c;
        setPLCVender(0, VENDOR_KEYENCE);
        setProtocol(0, c.frame == McFrame::k3E ? PROTOCOL_MC_3E : PROTOCOL_MC_4E);
        setIsAscii(0, c.ascii ? 1 : 0);
        setIsUDP(0, 1);
        setIPAddress(0, "127.0.0.1");
        setPortNumber(0, peer_.port());
        setTimeout(0, timeoutMs);
        ASSERT_EQ(PLC_Open(0), RESULT_OK);
        // Every request answered positively with the words it asks for.
        peer_.respond([c](const McBytes& request, int) {
            // The words count up from 0x1000 and start again in each answer, so a value tells
            // which position of which request it came from. The coding is captured by value
            // because the handler outlives this call.
            return McPeer::Reply{
                {mcPositiveAnswer(c, request, mcWordData(c, wordsAsked(c, request)))}};
        });
    }
    // The peer keeps the frames it has received, so after a reopen a test must count from the size
    // it noted or look at the last frame.
    void reopen(McCoding c) {
        PLC_Close(0);
        open(c);
    }
    // What follows the header in request `index`.
    McBytes body(std::size_t index) {
        // The frame is copied first so that both iterators belong to the same vector; at() throws
        // when the request was not sent.
        const McBytes f = peer_.frames().at(index);
        return McBytes(f.begin() + static_cast<long>(headerLength(coding_)), f.end());
    }
    McCoding coding_{};
    McPeer peer_;
};

TEST_F(KvMcEthernet, DeviceFieldOfEveryOfferedType) {
    // X, B, SM and W numbers are written in hexadecimal, M, L, D, R and the timers and counters in
    // decimal. EM lies 100000 above DM in the same D area: EM 100 is D 100100, which is 0x018704
    // and goes out as 04 87 01. Binary fields hold the number in three bytes, low byte first, then
    // the device code.
    const struct {
        std::int32_t type;
        std::int32_t number;
        const char* ascii;
        McBytes binary;
    } cases[] = {
        {kR, 0x1F0, "X*0001F0", {0xF0, 0x01, 0x00, 0x9C}},
        {kB, 0x2A, "B*00002A", {0x2A, 0x00, 0x00, 0xA0}},
        {kMR, 5, "M*000005", {0x05, 0x00, 0x00, 0x90}},
        {kLR, 7, "L*000007", {0x07, 0x00, 0x00, 0x92}},
        {kCR, 0x10, "SM000010", {0x10, 0x00, 0x00, 0x91}},  // hexadecimal, unlike MC's SM
        {kDM, 10, "D*000010", {0x0A, 0x00, 0x00, 0xA8}},
        {kEM, 100, "D*100100", {0x04, 0x87, 0x01, 0xA8}},
        {kFM, 12, "R*000012", {0x0C, 0x00, 0x00, 0xAF}},
        {kZF, 0x12345, "ZR012345", {0x45, 0x23, 0x01, 0xB0}},
        {kW, 0x1A, "W*00001A", {0x1A, 0x00, 0x00, 0xB4}},
        {kT, 5, "TS000005", {0x05, 0x00, 0x00, 0xC1}},
        {kTC, 6, "TN000006", {0x06, 0x00, 0x00, 0xC2}},
        {kC, 8, "CS000008", {0x08, 0x00, 0x00, 0xC4}},
        {kCC, 9, "CN000009", {0x09, 0x00, 0x00, 0xC5}},
        {kCM, 5, "SD000005", {0x05, 0x00, 0x00, 0xA9}},
    };
    std::uint16_t v[1] = {};
    open(k3EAsc);
    for (const auto& c : cases) {
        ASSERT_EQ(PLC_ReadDeviceBlock(0, c.type, c.number, 1, v, nullptr), RESULT_OK) << c.ascii;
        EXPECT_EQ(str(body(peer_.frames().size() - 1)), std::string(c.ascii) + "0001");
    }
    reopen(k3EBin);
    for (const auto& c : cases) {
        ASSERT_EQ(PLC_ReadDeviceBlock(0, c.type, c.number, 1, v, nullptr), RESULT_OK) << c.ascii;
        McBytes want = c.binary;
        // One point, low byte first.
        want.insert(want.end(), {0x01, 0x00});
        EXPECT_EQ(body(peer_.frames().size() - 1), want) << c.ascii;
    }
}

TEST_F(KvMcEthernet, BlockReadOfEM100InEveryFrame) {
    const struct {
        McCoding coding;
        McBytes expected;
    } cases[] = {
        {k3EAsc, mcText("500000FF03FF000018001404010000D*1001000003")},
        {k3EBin, {0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0C, 0x00, 0x14, 0x00,
                  0x01, 0x04, 0x00, 0x00, 0x04, 0x87, 0x01, 0xA8, 0x03, 0x00}},
        // The 4E serial number: 1 in binary frames; an ASCII frame carries the channel's
        // current number, which the binary frame before it has set to 1.
        {k4EBin, {0x54, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0C, 0x00,
                  0x14, 0x00, 0x01, 0x04, 0x00, 0x00, 0x04, 0x87, 0x01, 0xA8, 0x03, 0x00}},
        {k4EAsc, mcText("54000001000000FF03FF000018001404010000D*1001000003")},
    };
    for (const auto& c : cases) {
        reopen(c.coding);
        std::uint16_t v[3] = {};
        std::int32_t done = -1;
        ASSERT_EQ(PLC_ReadDeviceBlock(0, kEM, 100, 3, v, &done), RESULT_OK);
        EXPECT_EQ(done, 3);
        EXPECT_EQ(v[2], 0x1002);
        EXPECT_EQ(peer_.frames().back(), c.expected) << str(peer_.frames().back());
    }
}

TEST_F(KvMcEthernet, AsciiFourEBeforeAnyBinaryRequestCarriesSerialNumberZero) {
    open(k4EAsc);
    std::uint16_t v[1] = {};
    ASSERT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 1, v, nullptr), RESULT_OK);
    // "5400" is followed by the serial number and four fixed zeros.
    EXPECT_EQ(str(peer_.frames()[0]).substr(0, 12), "540000000000");
}

TEST_F(KvMcEthernet, ThousandWordsAre960And40WhateverTheAccessStationType) {
    static std::uint16_t v[1000];
    for (const std::int32_t station : {0, 1, 2}) {
        reopen(k3EAsc);
        setAccessStnType(0, station);
        const std::size_t before = peer_.frames().size();
        std::int32_t done = 0;
        ASSERT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 1000, v, &done), RESULT_OK);
        EXPECT_EQ(done, 1000);
        // Word 960 is the first of the second answer, so the count has started again at 0x1000.
        EXPECT_EQ(v[960], 0x1000);
        ASSERT_EQ(peer_.frames().size(), before + 2) << station;
        // The point count is hexadecimal, 3C0 for 960 and 28 for 40, but the D number is decimal.
        EXPECT_EQ(str(body(before)), "D*00000003C0");
        EXPECT_EQ(str(body(before + 1)), "D*0009600028");
    }
    // A word of MR holds 16 relays: the second request starts at M15360; writes split alike.
    const std::size_t before = peer_.frames().size();
    ASSERT_EQ(PLC_WriteDeviceBlock(0, kMR, 0, 1000, v, nullptr), RESULT_OK);
    ASSERT_EQ(peer_.frames().size(), before + 2);
    // Only 12 characters are compared because the words written come after the device and the
    // count.
    EXPECT_EQ(str(body(before)).substr(0, 12), "M*00000003C0");
    EXPECT_EQ(str(body(before + 1)).substr(0, 12), "M*0153600028");
}

TEST_F(KvMcEthernet, RefusedTypesSendNothing) {
    open(k3EBin);
    std::uint16_t v[2] = {};
    for (const std::int32_t type : {5, 11, 12, 15, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, -1}) {
        std::int32_t done = 7;
        // The good first record must not be sent by itself: one refused type fails the whole list.
        const PlcDeviceEntry list[2] = {{kDM, 0, 0}, {type, 0, 0}};
        EXPECT_EQ(PLC_ReadDeviceBlock(0, type, 0, 1, v, &done), RESULT_BAD_DEVICE) << type;
        // The count of words done is reset from 7 even though the call is refused.
        EXPECT_EQ(done, 0);
        EXPECT_EQ(PLC_WriteDeviceBlock(0, type, 0, 1, v, nullptr), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_SetBitDevice(0, type, 0, 0), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_ResetBitDevice(0, type, 0, 0), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_ReverseBitDevice(0, type, 0, 0), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_ReadDeviceRandom(0, list, 2, v, nullptr), RESULT_BAD_DEVICE) << type;
        EXPECT_EQ(PLC_WriteDeviceRandom(0, list, 2, v, nullptr), RESULT_BAD_DEVICE) << type;
    }
    // Timer and counter contacts are read, but no bit write reaches them.
    for (const std::int32_t type : {kT, kC}) {
        EXPECT_EQ(PLC_SetBitDevice(0, type, 5, 0), RESULT_BAD_DEVICE);
        EXPECT_EQ(PLC_ResetBitDevice(0, type, 5, 0), RESULT_BAD_DEVICE);
        EXPECT_EQ(PLC_ReverseBitDevice(0, type, 5, 0), RESULT_BAD_DEVICE);
    }
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, 0, 0, v, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kDM, -1, 1, v, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_WriteDeviceBlock(0, kDM, 0, 1, nullptr, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_SetBitDevice(0, kMR, -1, 0), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(PLC_ReadDeviceRandom(0, nullptr, 1, v, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_TRUE(peer_.frames().empty());

    // These operations are refused for this vendor before anything is sent, whatever the
    // connection.
    char name[16];
    std::uint16_t code = 0;
    EXPECT_EQ(PLC_ReadBuffer(0, -1, 0, 0, 1, v, nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_WriteBuffer(0, -1, 0, 0, 1, v, nullptr), RESULT_NOT_SUPPORTED);
    EXPECT_EQ(PLC_GetCpuType(0, name, &code), RESULT_NOT_SUPPORTED);
    EXPECT_TRUE(peer_.frames().empty());
}

TEST_F(KvMcEthernet, BitOperations) {
    open(k3EAsc);
    ASSERT_EQ(PLC_SetBitDevice(0, kMR, 5, 9), RESULT_OK);
    ASSERT_EQ(peer_.frames().size(), 1u);
    // MR is a bit device, so one bit write (subcommand 0001) is enough and the bit argument 9 has
    // no effect: the frame names M 5, one point, value 1.
    EXPECT_EQ(str(peer_.frames()[0]), "500000FF03FF000019001414010001M*00000500011");
    ASSERT_EQ(PLC_ResetBitDevice(0, kCR, 0x1A, 0), RESULT_OK);
    // The number 0x1A stays hexadecimal in the SM field; the last character 0 switches the bit
    // off.
    EXPECT_EQ(str(body(1)), "SM00001A00010");

    // DM10 holds 0x1000 at each read: bit 3 set gives 0x1008.
    ASSERT_EQ(PLC_SetBitDevice(0, kDM, 10, 3), RESULT_OK);
    ASSERT_EQ(peer_.frames().size(), 4u);
    // DM holds words, so one bit is changed by reading the word and writing it back, which makes
    // two frames. Between them the controller could change the other bits of that word, and the
    // write would undo it.
    EXPECT_EQ(str(body(2)), "D*0000100001");
    EXPECT_EQ(str(peer_.frames()[3]),
              "500000FF03FF00001C00141401"
              "0000D*00001000011008");

    // R1F is bit 15 of the word at R10 (0x1000: off), so it is set.
    ASSERT_EQ(PLC_ReverseBitDevice(0, kR, 0x1F, 0), RESULT_OK);
    ASSERT_EQ(peer_.frames().size(), 6u);
    EXPECT_EQ(str(body(4)), "X*0000100001");
    EXPECT_EQ(str(body(5)), "X*00001F00011");
}

TEST_F(KvMcEthernet, RandomAccessSplitsAt192And160) {
    static PlcDeviceEntry list[200];
    static std::uint16_t v[200];
    // Mixing DM and EM shows that each record is converted on its own: the second record, EM 1,
    // goes out as D 100001, or A1 86 01.
    for (int k = 0; k < 200; ++k) list[k] = {k % 2 == 0 ? kDM : kEM, k, 0};
    open(k3EBin);
    std::int32_t done = 0;
    ASSERT_EQ(PLC_ReadDeviceRandom(0, list, 200, v, &done), RESULT_OK);
    EXPECT_EQ(done, 200);
    EXPECT_EQ(v[191], 0x1000 + 191);
    EXPECT_EQ(v[192], 0x1000);
    ASSERT_EQ(peer_.frames().size(), 2u);
    const McBytes first = body(0);
    // The request starts with the number of word records, 0xC0 for 192, and a second count that
    // stays 0.
    EXPECT_EQ(McBytes(first.begin(), first.begin() + 10),
              (McBytes{0xC0, 0x00, 0x00, 0x00, 0x00, 0xA8, 0xA1, 0x86, 0x01, 0xA8}));
    // Two count bytes and four bytes for each of the remaining 8 records.
    EXPECT_EQ(body(1).size(), 2u + 8 * 4);
    EXPECT_EQ(body(1)[0], 8);

    ASSERT_EQ(PLC_WriteDeviceRandom(0, list, 200, v, &done), RESULT_OK);
    EXPECT_EQ(done, 200);
    ASSERT_EQ(peer_.frames().size(), 4u);
    // A record to write has six bytes, four for the device and two for its value, and at most 160
    // go into one request.
    EXPECT_EQ(body(2).size(), 2u + 160 * 6);
    EXPECT_EQ(body(3).size(), 2u + 40 * 6);
    EXPECT_EQ(body(3)[0], 40);
    // Record 160 (DM160) with the value read for it, 0x10A0.
    const McBytes last = body(3);
    EXPECT_EQ(McBytes(last.begin() + 2, last.begin() + 8),
              (McBytes{0xA0, 0x00, 0x00, 0xA8, 0xA0, 0x10}));
}

TEST_F(KvMcEthernet, RandomRecordsCheckedInListOrderAsTheirRequestIsBuilt) {
    open(k3EAsc);
    std::uint16_t v[200] = {};
    // Type before sign, sign before width; the request holding the record is not sent.
    const struct {
        PlcDeviceEntry bad;
        ResultCode result;
    } cases[] = {
        {{5, -1, 0}, RESULT_BAD_DEVICE},
        {{kDM, -1, 0}, RESULT_BAD_ARGUMENT},
        {{kEM, 900000, 0}, RESULT_BAD_ARGUMENT},  // D*1000000 has seven digits
    };
    for (const auto& c : cases) {
        // The third record has an unknown type as well, but the result must be that of the second:
        // checking stops at the first bad record in the list.
        const PlcDeviceEntry list[3] = {{kDM, 0, 0}, c.bad, {99, 0, 0}};
        std::int32_t done = 7;
        EXPECT_EQ(PLC_ReadDeviceRandom(0, list, 3, v, &done), c.result);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(PLC_WriteDeviceRandom(0, list, 3, v, nullptr), c.result);
    }
    EXPECT_TRUE(peer_.frames().empty());

    // A bad record in the second request leaves the first done.
    static PlcDeviceEntry list[200];
    for (int k = 0; k < 200; ++k) list[k] = {kDM, k, 0};
    // Record 195 falls into the second request, which holds 192 to 199. The first request has
    // already been answered by then, so 192 values count as done.
    list[195] = {kDM, -5, 0};
    std::int32_t done = 0;
    EXPECT_EQ(PLC_ReadDeviceRandom(0, list, 200, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 192);
    EXPECT_EQ(peer_.frames().size(), 1u);
}

TEST_F(KvMcEthernet, NumbersTheFieldCannotCarryAreRefusedAtTheirRequest) {
    static std::uint16_t v[1000];
    open(k3EAsc);
    std::int32_t done = 0;
    // EM 899500 is D 999500; the second request would start at D 1000460.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kEM, 899500, 1000, v, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 960);
    EXPECT_EQ(peer_.frames().size(), 1u);
    // The number is refused before the word is read, so the count of frames stays at one.
    EXPECT_EQ(PLC_SetBitDevice(0, kEM, 900000, 0), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(peer_.frames().size(), 1u);

    // In binary the 24-bit field carries it; past the field nothing wraps to low numbers.
    reopen(k3EBin);
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kEM, 900000, 1, v, nullptr), RESULT_OK);
    // The last of 16 words is 0xFFFFFF, the highest number three bytes can hold; a 17th would need
    // 0x1000000.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kZF, 0xFFFFF0, 16, v, nullptr), RESULT_OK);
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kZF, 0xFFFFF0, 17, v, nullptr), RESULT_BAD_ARGUMENT);
    // Each word of R covers 16 relays, so 16 words from 0xFFFF00 end exactly at relay 0xFFFFFF,
    // and the 17th would start beyond the field.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kR, 0xFFFF00, 16, v, nullptr), RESULT_OK);
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kR, 0xFFFF00, 17, v, nullptr), RESULT_BAD_ARGUMENT);
    // The number fits by itself, but adding the 100000 of EM takes it past 24 bits. The limit
    // applies to the converted number.
    EXPECT_EQ(PLC_ReadDeviceBlock(0, kEM, 0xFFFFFF, 1, v, nullptr), RESULT_BAD_ARGUMENT);
    // One frame from the text part and the three accepted reads; the refused ones sent nothing.
    EXPECT_EQ(peer_.frames().size(), 1u + 3u);
}

}  // namespace
