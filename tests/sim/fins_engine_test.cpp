/*
 * Drives the simulated FINS controller purely in memory: request bytes go into an engine's
 * answer(), the returned bytes are compared with the expected ones, and no socket is involved. A
 * second way in, control(), takes text lines that prepare memory, arm faults and read memory back,
 * so a test can check one side through the other. Most requests are kHead followed by a command
 * and its parameters; tcp() adds the outer frame for an engine made for TCP. Memory, faults and
 * node settings stay in an engine between calls, so the order of steps within a test matters,
 * while each test gets new engines from the fixture.
 */
#include "fins/fins_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Splits at runs of white space. An empty line gives no words at all, which is how control() comes
// to see an empty command.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// An empty part adds nothing, which lets a test append data that is present in only some of its
// cases.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Request header as the library sends it: DA1 1, SA1 5, SID 0x2A.
const Bytes kHead = {0x80, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x2A};
// The same header as the controller answers it.
const Bytes kAnswerHead = {0xC0, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x2A};

Bytes tcp(std::uint32_t command, const Bytes& body, std::uint32_t error = 0) {
    // The length field counts what follows it: the command and error fields, 8 bytes, and the
    // body. The 18 bytes of kWorkedRead thus give 26. The three numbers are written high byte
    // first.
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() + 8);
    Bytes out = {'F', 'I', 'N', 'S'};
    for (std::uint32_t v : {length, command, error}) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xFF);
    }
    return cat({out, body});
}

// Holds one engine for each transport. The static ask and ctl take the engine to use, while the
// short forms below go to the UDP engine, so tests for TCP have to name theirs.
class FinsEngineTest : public ::testing::Test {
protected:
    std::unique_ptr<sim::Engine> udp = sim::makeFinsEngine(false);
    std::unique_ptr<sim::Engine> tcpEngine = sim::makeFinsEngine(true);

    static Bytes ask(sim::Engine& e, const Bytes& request) {
        return e.answer(request.data(), request.size());
    }
    static std::string ctl(sim::Engine& e, const std::string& line) {
        return e.control(split(line));
    }
    Bytes ask(const Bytes& request) { return ask(*udp, request); }
    std::string ctl(const std::string& line) { return ctl(*udp, line); }

    // The end code of a UDP answer to a request of this command and parameters.
    std::uint16_t endCode(const Bytes& commandAndParams) {
        const Bytes a = ask(cat({kHead, commandAndParams}));
        // The end code lies behind 10 bytes of header and 2 of command. A shorter answer, or none,
        // gives 0xFFFF, so a missing answer cannot pass for end code 0.
        if (a.size() < 14) return 0xFFFF;
        return static_cast<std::uint16_t>((a[12] << 8) | a[13]);
    }
};

// Byte-exact exchanges. Memory before each: D100..D109 = 0x0101 * (i + 1), so D100 = 0x0101.
struct Exchange {
    const char* name;
    bool tcp;
    Bytes request;
    Bytes answer;
};

// Read by hand: command 01 01, area 0x82, word 0x0064 = 100, bit 0, count 0x000A = 10. Its last
// header byte is 0, unlike the 0x2A in kHead, so it comes with an answer of its own.
const Bytes kWorkedRead = {0x80, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00,
                           0x00, 0x01, 0x01, 0x82, 0x00, 0x64, 0x00, 0x00, 0x0A};
// The node numbers 1 and 5 have changed places against the request. The 20 data bytes are D100 to
// D109, high byte first.
const Bytes kWorkedReadAnswer = {0xC0, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00,
                                 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01, 0x02, 0x02,
                                 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x07,
                                 0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A};

TEST_F(FinsEngineTest, AnswersWorkedExchangesByteForByte) {
    const Exchange cases[] = {
        {"udp block read of 10 words at D100", false, kWorkedRead, kWorkedReadAnswer},
        {"tcp block read of 10 words at D100", true,
         cat({{'F', 'I', 'N', 'S', 0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0, 0}, kWorkedRead}),
         cat({{'F', 'I', 'N', 'S', 0, 0, 0, 42, 0, 0, 0, 2, 0, 0, 0, 0}, kWorkedReadAnswer})},
        {"node-address exchange",
         true,
         {'F', 'I', 'N', 'S', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {'F', 'I', 'N', 'S', 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 1}},
        {"block read of 3 bits from D100 bit 7 (bits 7..9 of 0x0101)", false,
         cat({kHead, {0x01, 0x01, 0x02, 0x00, 0x64, 0x07, 0x00, 0x03}}),
         cat({kAnswerHead, {0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}})},
        {"single-bit write of 1 to D100 bit 3", false,
         cat({kHead, {0x01, 0x02, 0x02, 0x00, 0x64, 0x03, 0x00, 0x01, 0x01}}),
         cat({kAnswerHead, {0x01, 0x02, 0x00, 0x00}})},
        {"block write of 2 words to D200", false,
         cat({kHead, {0x01, 0x02, 0x82, 0x00, 0xC8, 0x00, 0x00, 0x02, 0x12, 0x34, 0xAB, 0xCD}}),
         cat({kAnswerHead, {0x01, 0x02, 0x00, 0x00}})},
        {"multiple read of D101 (word) and D100 bit 8 (bit)", false,
         cat({kHead, {0x01, 0x04, 0x82, 0x00, 0x65, 0x00, 0x02, 0x00, 0x64, 0x08}}),
         cat({kAnswerHead, {0x01, 0x04, 0x00, 0x00, 0x82, 0x02, 0x02, 0x02, 0x01}})},
    };
    for (const Exchange& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps the writes in some cases from changing what the others
        // read.
        std::unique_ptr<sim::Engine> e = sim::makeFinsEngine(c.tcp);
        // The area is given as a hex code and the rest in decimal: 257 is 0x0101 and the tenth
        // word, 2570, is 0x0A0A.
        ASSERT_EQ(ctl(*e, "write 82 100 257 514 771 1028 1285 1542 1799 2056 2313 2570"), "ok");
        if (c.tcp) {
            EXPECT_EQ(e->requestLength(c.request.data(), c.request.size()), c.request.size());
        }
        EXPECT_EQ(ask(*e, c.request), c.answer);
    }
}

TEST_F(FinsEngineTest, WritesLandInMemorySeenByControl) {
    ask(cat({kHead, {0x01, 0x02, 0x82, 0x00, 0xC8, 0x00, 0x00, 0x02, 0x12, 0x34, 0xAB, 0xCD}}));
    // High byte first, 12 34 is 4660 and AB CD is 43981. Had the engine stored the bytes swapped,
    // a read over FINS would hide it.
    EXPECT_EQ(ctl("read D 200 2"), "ok 4660 43981");
    // Bits 15 of word 10 and 0..1 of word 11: a run of bits goes on into the next word.
    ask(cat({kHead, {0x01, 0x02, 0x30, 0x00, 0x0A, 0x0F, 0x00, 0x03, 0x01, 0x01, 0x01}}));
    // Bit 15 of word 10 alone is 32768, and bits 0 and 1 of word 11 make 3.
    EXPECT_EQ(ctl("read CIO 10 2"), "ok 32768 3");
    ask(cat({kHead, {0x01, 0x02, 0x30, 0x00, 0x0B, 0x00, 0x00, 0x01, 0x00}}));
    // The write above cleared bit 0 of word 11, so the run from bit 15 of word 10 reads 1, 0, 1;
    // bit 1 shows that its neighbour was left alone.
    EXPECT_EQ(ctl("readbits 30 10 15 3"), "ok 1 0 1");
    // A request that wants no answer (ICF bit 0) is still carried out.
    Bytes silent = cat({kHead, {0x01, 0x02, 0x82, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x07}});
    silent[0] = 0x81;
    EXPECT_TRUE(ask(silent).empty());
    EXPECT_EQ(ctl("read 82 5 1"), "ok 7");
}

TEST_F(FinsEngineTest, BitAreasAndWordTwinsShareMemory) {
    // Each pair is a bit area code and the word area code for the same memory. They are listed in
    // full because the step between them varies: 0x30 goes with 0xB0, but 0x0A with 0x98 and 0xE0
    // with 0x60.
    const std::pair<std::uint8_t, std::uint8_t> twins[] = {
        {0x30, 0xB0}, {0x31, 0xB1}, {0x32, 0xB2}, {0x33, 0xB3}, {0x09, 0x89}, {0x02, 0x82},
        {0x0A, 0x98}, {0x20, 0xA0}, {0x27, 0xA7}, {0x2F, 0xAF}, {0xE0, 0x60}, {0xE8, 0x68},
    };
    for (auto [bitCode, wordCode] : twins) {
        SCOPED_TRACE(static_cast<int>(wordCode));
        // Word 100 = 0x0008 through the word area: bit 3 is the only bit set.
        ASSERT_EQ(endCode({0x01, 0x02, wordCode, 0x00, 0x64, 0x00, 0x00, 0x01, 0x00, 0x08}), 0);
        // Reads bits 2 to 4 of the word, so the set bit 3 has to come out in the middle: 0, 1, 0.
        Bytes a = ask(cat({kHead, {0x01, 0x01, bitCode, 0x00, 0x64, 0x02, 0x00, 0x03}}));
        EXPECT_EQ(a, cat({kAnswerHead, {0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}}));
        // And back: a bit written through the bit area shows in the word.
        ASSERT_EQ(endCode({0x01, 0x02, bitCode, 0x00, 0x64, 0x0F, 0x00, 0x01, 0x01}), 0);
        // Bit 15 joins the earlier bit 3, and the word reads 0x8008.
        a = ask(cat({kHead, {0x01, 0x01, wordCode, 0x00, 0x64, 0x00, 0x00, 0x01}}));
        EXPECT_EQ(a, cat({kAnswerHead, {0x01, 0x01, 0x00, 0x00, 0x80, 0x08}}));
    }
    // Memories are distinct from each other, and TC 0x8010 is not TC 0x0010.
    EXPECT_EQ(ctl("write 89 0x0010 1"), "ok");
    EXPECT_EQ(ctl("write 89 0x8010 2"), "ok");
    // Each value is read back through the other way of naming the area, by name and by bit code;
    // 32784 is 0x8010 in decimal.
    EXPECT_EQ(ctl("read TC 16 1"), "ok 1");
    EXPECT_EQ(ctl("read 09 32784 1"), "ok 2");
    EXPECT_EQ(ctl("read D 0x10 1"), "ok 0");
}

TEST_F(FinsEngineTest, ControlAreaNamesMatchAreaCodes) {
    // Names are accepted in either case, and codes with or without 0x. The code beside a name may
    // be that of the bit or the word area, since both reach the same memory.
    const std::pair<const char*, const char*> names[] = {
        {"CIO", "B0"}, {"w", "B1"},  {"H", "0x32"}, {"A", "B3"},   {"TC", "89"},   {"D", "82"},
        {"DM", "02"},  {"EM", "0A"}, {"EM0", "A0"}, {"EMF", "2F"}, {"EM10", "60"}, {"em18", "E8"},
    };
    // The value grows with every pair, so a number left by an earlier pair that shares the memory,
    // as D and DM do, cannot satisfy the next check.
    std::uint32_t value = 1;
    for (auto [name, code] : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ctl("write " + std::string(name) + " 7 " + std::to_string(value)), "ok");
        EXPECT_EQ(ctl("read " + std::string(code) + " 7 1"), "ok " + std::to_string(value));
        ++value;
    }
}

TEST_F(FinsEngineTest, MultipleReadEchoesAreaCodesWithElementSizes) {
    ASSERT_EQ(ctl("write 89 0x8010 0x1234"), "ok");
    ASSERT_EQ(ctl("writebits CIO 3 15 1"), "ok");
    // Four items in one request: a word at TC 0x8010, bits 15 and 14 of CIO 3, and CIO 3 as a
    // word. In the answer an item is its area code followed by two bytes for a word or one for a
    // bit, so bit 15 gives 30 01 and the whole word B0 80 00.
    const Bytes a = ask(cat({kHead,
                             {0x01, 0x04, 0x89, 0x80, 0x10, 0x00, 0x30, 0x00, 0x03, 0x0F, 0x30,
                              0x00, 0x03, 0x0E, 0xB0, 0x00, 0x03, 0x00}}));
    EXPECT_EQ(a, cat({kAnswerHead,
                      {0x01, 0x04, 0x00, 0x00, 0x89, 0x12, 0x34, 0x30, 0x01, 0x30, 0x00, 0xB0, 0x80,
                       0x00}}));
}

TEST_F(FinsEngineTest, RefusesBadRequestsWithEndCodesAndNoData) {
    ASSERT_EQ(ctl("write D 0 0x5555"), "ok");
    struct Refusal {
        const char* name;
        Bytes commandAndParams;
        std::uint16_t endCode;
    };
    Bytes tooManyItems = {0x01, 0x04};
    for (int i = 0; i < 168; ++i) tooManyItems.insert(tooManyItems.end(), {0x82, 0x00, 0x00, 0x00});
    // The count 0x03E7 is 999 and the 1998 data bytes match it, so only the size is wrong: 10
    // bytes of header, 8 of command and parameters and the data make 2016, above 2012.
    Bytes oversized = {0x01, 0x02, 0x82, 0x00, 0x00, 0x00, 0x03, 0xE7};
    oversized.resize(oversized.size() + 2 * 999, 0);
    const Refusal cases[] = {
        {"undefined command", {0x01, 0x03, 0x82, 0x00, 0x00, 0x00, 0x00, 0x01}, 0x0401},
        {"command without parameters", {0x05, 0x01}, 0x0401},
        {"unknown area", {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}, 0x1101},
        {"area code 0xDC", {0x01, 0x01, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x01}, 0x1101},
        {"bit 16 in a bit area", {0x01, 0x01, 0x02, 0x00, 0x00, 0x10, 0x00, 0x01}, 0x1103},
        {"bit 1 in a word area", {0x01, 0x01, 0x82, 0x00, 0x00, 0x01, 0x00, 0x01}, 0x1103},
        {"zero points", {0x01, 0x01, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x110C},
        {"words past the area end", {0x01, 0x01, 0x82, 0xFF, 0xFF, 0x00, 0x00, 0x02}, 0x1104},
        {"bits past the area end", {0x01, 0x01, 0x02, 0xFF, 0xFF, 0x0F, 0x00, 0x02}, 0x1104},
        {"read of 1000 words", {0x01, 0x01, 0x82, 0x00, 0x00, 0x00, 0x03, 0xE8}, 0x110B},
        {"read of 1999 bits", {0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x07, 0xCF}, 0x110B},
        {"read parameters cut short", {0x01, 0x01, 0x82, 0x00, 0x00, 0x00, 0x00}, 0x1002},
        {"read parameters too long",
         {0x01, 0x01, 0x82, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},
         0x1001},
        {"write data missing a byte",
         {0x01, 0x02, 0x82, 0x00, 0x00, 0x00, 0x00, 0x01, 0x12},
         0x1003},
        {"write data with a byte over",
         {0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 1, 1},
         0x1003},
        {"bit value 2", {0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02}, 0x110C},
        {"write frame above 2012 bytes", oversized, 0x1001},
        {"multiple read without items", {0x01, 0x04}, 0x1002},
        {"multiple read with a cut item", {0x01, 0x04, 0x82, 0x00, 0x00}, 0x1002},
        {"multiple read with an unknown area", {0x01, 0x04, 0x82, 0, 0, 0, 0x07, 0, 0, 0}, 0x1101},
        {"multiple read of 168 items", tooManyItems, 0x1001},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes a = ask(cat({kHead, c.commandAndParams}));
        // A refusal is a bare answer of 14 bytes: header, echoed command and end code, with no
        // data behind it.
        ASSERT_EQ(a.size(), 14u);
        EXPECT_EQ(Bytes(a.begin(), a.begin() + 10), kAnswerHead);
        EXPECT_EQ(a[10], c.commandAndParams[0]);
        EXPECT_EQ(a[11], c.commandAndParams[1]);
        EXPECT_EQ((a[12] << 8) | a[13], c.endCode);
    }
    // 0x5555 is 21845. Several refused writes were aimed at D0, so the unchanged word shows that
    // they are checked before anything is stored, even the one whose first bit value was valid.
    EXPECT_EQ(ctl("read D 0 1"), "ok 21845");
    EXPECT_EQ(ctl("readbits 02 0 0 2"), "ok 1 0");
}

TEST_F(FinsEngineTest, FramesThatAreNoRequestGetNoAnswer) {
    // Ten bytes hold only a header and eleven half a command, so neither has a command to answer.
    // The third frame is complete, but its first byte marks it as a response.
    EXPECT_TRUE(ask(Bytes(kHead.begin(), kHead.end())).empty());
    EXPECT_TRUE(ask(cat({kHead, {0x01}})).empty());
    Bytes response = cat({kHead, {0x01, 0x01, 0x82, 0x00, 0x00, 0x00, 0x00, 0x01}});
    response[0] = 0xC0;
    EXPECT_TRUE(ask(response).empty());
}

TEST_F(FinsEngineTest, ForcedEndCodes) {
    const Bytes read1 = cat({kHead, {0x01, 0x01, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01}});
    const Bytes write1 = cat({kHead, {0x01, 0x02, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x09}});
    struct Forced {
        const char* code;
        std::uint8_t hi, lo;
        // True for codes that set only the flag bits 0x40 and 0x80 of the low byte: the command is
        // then done and a read returns its data. The other codes act as refusals, without a write
        // and without data.
        bool carriedOut;
    };
    const Forced cases[] = {
        {"0040", 0x00, 0x40, true},
        {"00C0", 0x00, 0xC0, true},
        {"1103", 0x11, 0x03, false},
        {"0x0401", 0x04, 0x01, false},
    };
    for (const Forced& c : cases) {
        SCOPED_TRACE(c.code);
        // D1 is put back to 5 before each code, or the 9 written in an earlier case would look
        // like a write carried out in this one.
        ASSERT_EQ(ctl("write D 1 5"), "ok");
        ASSERT_EQ(ctl(std::string("endcode ") + c.code), "ok");
        EXPECT_EQ(ask(write1), cat({kAnswerHead, {0x01, 0x02, c.hi, c.lo}}));
        EXPECT_EQ(ctl("read D 1 1"), c.carriedOut ? "ok 9" : "ok 5");
        const Bytes data = c.carriedOut ? Bytes{0x00, 0x09} : Bytes{};
        EXPECT_EQ(ask(read1), cat({kAnswerHead, {0x01, 0x01, c.hi, c.lo}, data}));
    }
    // The flag bits add to the controller's own refusal.
    ASSERT_EQ(ctl("endcode 0040"), "ok");
    // Area 0x07 is unknown, which gives 0x1101 on its own; with the flag 0x40 added it becomes
    // 0x1141.
    EXPECT_EQ(endCode({0x01, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01}), 0x1141);
    // "after k" lets k answers through untouched; "none" ends the fault.
    ASSERT_EQ(ctl("endcode 1103 after 2"), "ok");
    EXPECT_EQ(endCode({0x01, 0x01, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01}), 0);
    EXPECT_EQ(endCode({0x01, 0x01, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01}), 0);
    EXPECT_EQ(endCode({0x01, 0x01, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01}), 0x1103);
    EXPECT_EQ(endCode({0x01, 0x01, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01}), 0x1103);
    ASSERT_EQ(ctl("endcode none"), "ok");
    EXPECT_EQ(endCode({0x01, 0x01, 0x82, 0x00, 0x01, 0x00, 0x00, 0x01}), 0);
}

TEST_F(FinsEngineTest, FewDataAndElementSizeFaults) {
    ASSERT_EQ(ctl("write D 0 0x1111 0x2222"), "ok");
    const Bytes readWords = cat({kHead, {0x01, 0x01, 0x82, 0x00, 0x00, 0x00, 0x00, 0x02}});
    const Bytes readBits = cat({kHead, {0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03}});
    const Bytes multi = cat({kHead, {0x01, 0x04, 0x02, 0x00, 0x00, 0x00, 0x82, 0x00, 0x01, 0x00}});
    ASSERT_EQ(ctl("fewdata"), "ok");
    // The fault drops the last element of an answer and keeps end code 0: two words become one,
    // three bits become two, and the multiple read loses its whole second item.
    EXPECT_EQ(ask(readWords), cat({kAnswerHead, {0x01, 0x01, 0x00, 0x00, 0x11, 0x11}}));
    EXPECT_EQ(ask(readBits), cat({kAnswerHead, {0x01, 0x01, 0x00, 0x00, 0x01, 0x00}}));
    EXPECT_EQ(ask(multi), cat({kAnswerHead, {0x01, 0x04, 0x00, 0x00, 0x02, 0x01}}));
    ASSERT_EQ(ctl("fewdata off"), "ok");
    ASSERT_EQ(ctl("elem4"), "ok");
    // Only the area code of the bit item is replaced, by 0xDC unless the command names another;
    // the word item keeps 0x82.
    EXPECT_EQ(ask(multi),
              cat({kAnswerHead, {0x01, 0x04, 0x00, 0x00, 0xDC, 0x01, 0x82, 0x22, 0x22}}));
    // A plain read echoes no area codes, so the fault leaves it alone: 14 bytes and two words make
    // 18.
    EXPECT_EQ(ask(readWords).size(), 18u);
    ASSERT_EQ(ctl("elem4 00"), "ok");
    EXPECT_EQ(ask(multi)[14], 0x00);
    ASSERT_EQ(ctl("clear"), "ok");
    // The command ends the fault but keeps the memory, as D1 still reads 0x2222.
    EXPECT_EQ(ask(multi),
              cat({kAnswerHead, {0x01, 0x04, 0x00, 0x00, 0x02, 0x01, 0x82, 0x22, 0x22}}));
}

TEST_F(FinsEngineTest, TcpFramingOfAStream) {
    const Bytes frame = tcp(2, kWorkedRead);
    const Bytes two = cat({frame, frame});
    sim::Engine& e = *tcpEngine;
    EXPECT_EQ(e.requestLength(frame.data(), 0), 0u);
    for (std::size_t n = 1; n < frame.size(); ++n) {
        // A result of 0 means that more bytes are needed, so every shorter beginning of the frame
        // has to give 0, even one that lacks just the last byte.
        EXPECT_EQ(e.requestLength(frame.data(), n), 0u) << n;
    }
    EXPECT_EQ(e.requestLength(two.data(), two.size()), frame.size());
    // Bytes that cannot start a frame, or an impossible length, are taken as they are.
    const Bytes garbage = {'F', 'I', 'X', 'S', 0, 0};
    // Two bytes, F and I, could still begin a frame, so the engine waits. With X in third place
    // they cannot, and all six bytes are taken at once so that the stream does not stall.
    EXPECT_EQ(e.requestLength(garbage.data(), 2), 0u);
    EXPECT_EQ(e.requestLength(garbage.data(), garbage.size()), garbage.size());
    Bytes huge = frame;
    // Byte 5 belongs to the length field, which becomes 0x0010001A, more than a million bytes.
    // Waiting for that many would block the connection.
    huge[5] = 0x10;
    EXPECT_EQ(e.requestLength(huge.data(), huge.size()), huge.size());
    Bytes tiny = frame;
    // A length of 4 cannot be right, because the command and error fields alone take 8.
    tiny[7] = 4;
    EXPECT_EQ(e.requestLength(tiny.data(), tiny.size()), tiny.size());
}

TEST_F(FinsEngineTest, TcpErrorNotifications) {
    sim::Engine& e = *tcpEngine;
    const Bytes frame = tcp(2, kWorkedRead);
    struct Bad {
        const char* name;
        Bytes request;
        std::uint8_t error;
    };
    Bytes wrongLength = frame;
    // One more than the 26 the frame really has, so the length field and the bytes given disagree.
    wrongLength[7] = 27;
    const Bad cases[] = {
        {"no FINS magic", {'F', 'I', 'X', 'S', 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 0}, 1},
        {"length not matching", wrongLength, 2},
        {"unknown command", tcp(6, {}), 3},
        {"node request without node field", tcp(0, {}), 2},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        // An error notification is a frame with command 3 and no body; the reason stands in the
        // error field of its header.
        EXPECT_EQ(ask(e, c.request), tcp(3, {}, c.error));
    }
    // notify answers exactly one request, whatever it is, then answers go on as before.
    ASSERT_EQ(ctl(e, "notify"), "ok");
    EXPECT_EQ(ask(e, frame), tcp(3, {}, 1));
    // The fault was used up by the request before, so this is the full answer: 16 bytes of TCP
    // header and the 34 of kWorkedReadAnswer.
    EXPECT_EQ(ask(e, frame).size(), 50u);
    ASSERT_EQ(ctl(e, "notify 0x21"), "ok");
    EXPECT_EQ(ask(e, tcp(0, {0, 0, 0, 0})), tcp(3, {}, 0x21));
    EXPECT_EQ(ctl(*udp, "notify"), "error notify needs a TCP controller");
}

TEST_F(FinsEngineTest, NodeAddressAnswers) {
    sim::Engine& e = *tcpEngine;
    const Bytes request = tcp(0, {0, 0, 0, 0});
    struct Case {
        const char* setup;
        Bytes answer;
    };
    // The cases run in order on one engine and build on each other: node 255 still holds when the
    // server node changes, and 0x20 still holds under the error. The last one, "clear", brings
    // back 10 and 1. The argument of nodeerror is hex, so "21" is 0x21, while node takes decimal.
    const Case cases[] = {
        {"node 0", tcp(1, {0, 0, 0, 0, 0, 0, 0, 1})},
        {"node 255", tcp(1, {0, 0, 0, 255, 0, 0, 0, 1})},
        {"servernode 0x20", tcp(1, {0, 0, 0, 255, 0, 0, 0, 0x20})},
        {"nodeerror 21", tcp(1, {0, 0, 0, 255, 0, 0, 0, 0x20}, 0x21)},
        {"nodeerror none", tcp(1, {0, 0, 0, 255, 0, 0, 0, 0x20})},
        {"clear", tcp(1, {0, 0, 0, 10, 0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        ASSERT_EQ(ctl(e, c.setup), "ok");
        EXPECT_EQ(ask(e, request), c.answer);
    }
    // A client that asks for a node of its own gets that node.
    EXPECT_EQ(ask(e, tcp(0, {0, 0, 0, 0x33})), tcp(1, {0, 0, 0, 0x33, 0, 0, 0, 1}));
}

TEST_F(FinsEngineTest, ControlRefusesWhatItDoesNotKnow) {
    const char* lines[] = {
        "",
        "frobnicate",
        "write ZZ 1 2",
        "write 07 1 2",
        "write D 1",
        "write D 65536 1",
        "write D 65535 1 2",
        "write D 1 65536",
        "write D 1 -1",
        "write D 1x 1",
        "read D 0",
        "read D 0 0",
        "read D 65535 2",
        "read D 0 1 2",
        "writebits D 0 16 1",
        "writebits D 0 0 2",
        "writebits D 65535 15 1 1",
        "readbits D 0 0 0",
        "endcode",
        "endcode zz",
        "endcode 10000",
        "endcode 1103 before 2",
        "endcode 1103 after x",
        "fewdata maybe",
        "fewdata on now",
        "elem4 1FF",
        "elem4 DC DC",
        "node 256",
        "node",
        "servernode -1",
        "nodeerror",
        "nodeerror xyz",
        "clear all",
    };
    // The refusal is checked only by its first word, so the wording behind it may change. D ends
    // at 65535, which is why two words or two bits starting at its last place are refused.
    for (const char* line : lines) {
        EXPECT_EQ(ctl(line).rfind("error", 0), 0u) << "'" << line << "' gave " << ctl(line);
    }
}

// Whatever arrives, the engine answers within the protocol's bounds and never reads past
// the bytes it was given (the sanitizer build checks the latter).
TEST_F(FinsEngineTest, SurvivesGarbageAndTruncatedFrames) {
    // The fixed seed feeds every run the same numbers, so a failing round can be repeated.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    const Bytes valid[] = {
        kWorkedRead,
        cat({kHead, {0x01, 0x02, 0x02, 0x00, 0x64, 0x03, 0x00, 0x02, 0x01, 0x00}}),
        cat({kHead, {0x01, 0x04, 0x82, 0x00, 0x65, 0x00, 0x02, 0x00, 0x64, 0x08}}),
    };
    for (bool isTcp : {false, true}) {
        std::unique_ptr<sim::Engine> e = sim::makeFinsEngine(isTcp);
        for (int round = 0; round < 20000; ++round) {
            Bytes frame;
            // Even rounds use random bytes, up to 63 of them; odd rounds damage a valid frame,
            // which gets deeper into the parsers than noise does.
            if (round % 2 == 0) {
                frame.resize(static_cast<std::size_t>(byte(rng)) % 64);
                for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(byte(rng));
                // Keep a request header often enough to reach the command parsers.
                if (round % 4 == 0 && frame.size() >= 2) frame[0] = 0x80;
            } else {
                frame = valid[round % 3];
                // The new size runs from 0 to three bytes more than the frame had, so it is cut
                // short or filled up with zeros. One byte is then changed by XOR, which may leave
                // it as it was.
                frame.resize(static_cast<std::size_t>(byte(rng)) % (frame.size() + 4));
                if (!frame.empty()) frame[byte(rng) % frame.size()] ^= byte(rng);
            }
            // Every third round for TCP gets a correct outer frame with a command from 0 to 3;
            // without it, random bytes would hardly get past the check of the first four.
            if (isTcp && round % 3 == 0) frame = tcp(byte(rng) % 4, frame);
            const std::size_t length = e->requestLength(frame.data(), frame.size());
            ASSERT_LE(length, frame.size());
            const Bytes a = e->answer(frame.data(), frame.size());
            // The bound is the largest FINS frame, 2012 bytes, with the 16 bytes of the TCP header
            // in front.
            ASSERT_LE(a.size(), 16 + 2012u);
        }
    }
}

}  // namespace
