// The simulated FA-M3 controller: answers byte for byte, device memory, refused requests,
// protocol faults, stream cutting and parser robustness; and the engine behind the real
// UDP and TCP transports on 127.0.0.1.
#include "fa3/fa3_engine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/families.h"
#include "common/server.h"
#include "sim_bytes.h"

namespace {

// Puts requests to two simulated FA-M3 engines, one speaking ASCII and one binary, and compares
// whole answers. The fixture turns readable text or hexadecimal into bytes for answer(), while
// ctl() splits a command line into words for control(), which sets memory, arms faults and reads
// the record back. Tests of wrong requests start from seed() and read the memory again at the end
// to show that nothing was written. The loopback tests hand an engine to a sim::Instance and talk
// to it through a Socket, so that cutting streams and handling datagrams are exercised too.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Googletest builds a new fixture for each test, so memory, faults and the fired record start
// fresh. Tests that don't call seed() rely on device memory being zero.
class Fa3EngineTest : public ::testing::Test {
protected:
    std::unique_ptr<sim::Engine> ascii = sim::makeFa3Engine(true);
    std::unique_ptr<sim::Engine> binary = sim::makeFa3Engine(false);

    static Bytes ask(sim::Engine& e, const Bytes& request) {
        return e.answer(request.data(), request.size());
    }
    // Returns the reply line: "ok", with any values after it, or "error " and a reason.
    static std::string ctl(sim::Engine& e, const std::string& line) {
        return e.control(sim::splitWords(line));
    }
    // ASCII request and answer as text.
    std::string askText(const std::string& request) { return str(ask(*ascii, text(request))); }
    Bytes askBinary(const std::string& request) { return ask(*binary, hex(request)); }

    // Both engines: D100..D102 = 1234 0ABC 00FF, B5 = 5A5A, Y201 and Y203 on.
    void seed() {
        // Both engines get the same values, so an ASCII test and its binary counterpart can expect
        // the same words. Y202 is written as off between the two bits that are on.
        for (sim::Engine* e : {ascii.get(), binary.get()}) {
            ASSERT_EQ(ctl(*e, "write D 100 0x1234 0x0ABC 0x00FF"), "ok");
            ASSERT_EQ(ctl(*e, "write B 5 0x5A5A"), "ok");
            ASSERT_EQ(ctl(*e, "writebits Y 201 1 0 1"), "ok");
        }
    }
};

struct Exchange {
    const char* name;
    std::string request;  // ASCII: text with CR LF; binary: hexadecimal
    std::string answer;
};

TEST_F(Fa3EngineTest, AsciiAnswersByteForByte) {
    seed();
    // The cases run in order on one memory. The early writes store what seed() already put there,
    // and B5 changes in the random write, after the random read that expects 5A5A. In an answer
    // the second character repeats the request's CPU. The last case reads Y201 on, Y202 off and
    // Y203 on as 1 + 4 = 0005.
    const Exchange cases[] = {
        {"block read", "01WRDD100,03\r\n", "11OK12340ABC00FF\r\n"},
        {"block read cpu 3", "03WRDD101,01\r\n", "13OK0ABC\r\n"},
        {"block write", "01WWRD100,02,12340ABC\r\n", "11OK\r\n"},
        {"bit write", "01BWRY201,001,1\r\n", "11OK\r\n"},
        {"bit read", "01BRDY201,004\r\n", "11OK1010\r\n"},
        {"random read", "01WRR02D100,B5\r\n", "11OK12345A5A\r\n"},
        {"random write", "01WRW02D100,1234,B5,00FF\r\n", "11OK\r\n"},
        {"word read of bits", "02WRDY201,01\r\n", "12OK0005\r\n"},
    };
    for (const Exchange& c : cases) {
        EXPECT_EQ(askText(c.request), c.answer) << c.name;
    }
}

TEST_F(Fa3EngineTest, BinaryAnswersByteForByte) {
    seed();
    // Fields are high byte first. The length after command and CPU counts what follows it: 0008 is
    // device code (2), address (4) and count (2), and writes add their data, so two words make
    // 000C. Random requests carry a count and then records of 6 bytes, or 8 with a value: 2 + 2 *
    // 8 = 0012. The answer has the command with its top bit set, a status and its own data length.
    const Exchange cases[] = {
        {"block read", "11 01 0008 0004 00000064 0003", "91 00 0006 1234 0ABC 00FF"},
        {"block write", "12 01 000C 0004 00000064 0002 1234 0ABC", "92 00 0000"},
        {"bit write", "02 01 0009 0019 000000C9 0001 01", "82 00 0000"},
        {"bit read", "01 04 0008 0019 000000C9 0004", "81 00 0004 01 00 01 00"},
        {"random read", "14 01 000E 0002 0004 00000064 0002 00000005", "94 00 0004 1234 5A5A"},
        {"random write", "15 01 0012 0002 0004 00000064 1234 0002 00000005 00FF", "95 00 0000"},
        {"word read of bits", "11 01 0008 0019 000000C9 0001", "91 00 0002 0005"},
    };
    for (const Exchange& c : cases) {
        EXPECT_EQ(askBinary(c.request), hex(c.answer)) << c.name;
    }
}

TEST_F(Fa3EngineTest, WritesLandInDeviceMemory) {
    EXPECT_EQ(askText("01WWRD100,02,12340ABC\r\n"), "11OK\r\n");
    EXPECT_EQ(askText("01WRW02TS7,FFFF,CI9,0001\r\n"), "11OK\r\n");
    EXPECT_EQ(askText("01BWRM35,003,101\r\n"), "11OK\r\n");
    // The control side takes and gives decimal words: 0x1234 is 4660 and 0x0ABC is 2748. It also
    // accepts lower-case device names, as "ts" below shows, which the ASCII protocol refuses with
    // ER03.
    EXPECT_EQ(ctl(*ascii, "read D 100 2"), "ok 4660 2748");
    EXPECT_EQ(ctl(*ascii, "read ts 7 1"), "ok 65535");
    EXPECT_EQ(ctl(*ascii, "read CI 9 1"), "ok 1");
    EXPECT_EQ(ctl(*ascii, "readbits M 35 3"), "ok 1 0 1");

    EXPECT_EQ(askBinary("12 01 000A 0017 00000010 0001 BEEF"), hex("92 00 0000"));
    EXPECT_EQ(askBinary("02 01 000A 000C 00000001 0002 01 01"), hex("82 00 0000"));
    EXPECT_EQ(ctl(*binary, "read W 16 1"), "ok 48879");
    // The third bit lies just past the two written and must still be 0.
    EXPECT_EQ(ctl(*binary, "readbits L 1 3"), "ok 1 1 0");
}

// A word of a bit device is 16 bits from its address, lowest bit first, so a run of words
// read in pieces must step the address by 16 per word to meet the same bits again.
TEST_F(Fa3EngineTest, BitDeviceWordsAreSixteenBitsFromTheAddress) {
    // M1..M48: bit M(1 + 16k + j) is on when j == k or j == 15.
    std::string bits = "writebits M 1";
    for (int k = 0; k < 3; ++k) {
        // Bit 15 is on in each word, and bit k marks which word it is, giving 8001, 8002 and 8004.
        // A wrong address step or a reversed bit order would change these values.
        for (int j = 0; j < 16; ++j) bits += (j == k || j == 15) ? " 1" : " 0";
    }
    ASSERT_EQ(ctl(*ascii, bits), "ok");
    EXPECT_EQ(askText("01WRDM1,03\r\n"), "11OK800180028004\r\n");
    EXPECT_EQ(askText("01WRDM17,01\r\n"), "11OK8002\r\n");
    EXPECT_EQ(askText("01WRDM33,01\r\n"), "11OK8004\r\n");
    // Not aligned to 16: M2 holds M2..M17.
    EXPECT_EQ(askText("01WRDM2,01\r\n"), "11OK4000\r\n");
    // The same three words in decimal: 0x8001, 0x8002 and 0x8004.
    EXPECT_EQ(ctl(*ascii, "read M 1 3"), "ok 32769 32770 32772");

    // Word writes to a bit device set 16 bits each, the second word from address + 16.
    EXPECT_EQ(askBinary("12 01 000C 0014 00000005 0002 0001 8000"), hex("92 00 0000"));
    EXPECT_EQ(ctl(*binary, "readbits TU 5 1"), "ok 1");
    // The first word covers TU5 to TU20 and the second TU21 to TU36. The value 0001 turns on TU5
    // and 8000 turns on TU36, so both sides of the seam must be off.
    EXPECT_EQ(ctl(*binary, "readbits TU 20 2"), "ok 0 0");
    EXPECT_EQ(ctl(*binary, "readbits TU 36 1"), "ok 1");
    // A random read takes its words from a bit device in the same way: address 0x15 is 21, the
    // start of the second word.
    EXPECT_EQ(askBinary("14 01 0008 0001 0014 00000015"), hex("94 00 0002 8000"));
}

TEST_F(Fa3EngineTest, RefusesMalformedAsciiRequestsWithTheirErrorCode) {
    seed();
    // Each case shows which code a mistake gets: 01 CPU, 02 command, 03 device, 04 address or
    // range, 05 count, 06 data, 08 layout. A bad CPU is answered with CPU digit 0. Near neighbours
    // differ: block write data too short for its count is 05, but a random write value of two
    // digits is 06. A word at M999985 would need bits up to M1000000, one past the last address,
    // so it is 04.
    const Exchange cases[] = {
        {"cpu 5", "05WRDD100,01\r\n", "10ER01\r\n"},
        {"cpu 00", "00WRDD100,01\r\n", "10ER01\r\n"},
        {"unknown command", "01WRXD100,01\r\n", "11ER02\r\n"},
        {"command cut short", "01WR\r\n", "11ER02\r\n"},
        {"unknown device", "01WRDQ100,01\r\n", "11ER03\r\n"},
        {"lower-case device", "01WRDd100,01\r\n", "11ER03\r\n"},
        {"bit write of a word device", "01BWRD100,001,1\r\n", "11ER03\r\n"},
        {"bit read of a word device", "01BRDD100,001\r\n", "11ER03\r\n"},
        {"address 0", "01WRDD0,01\r\n", "11ER04\r\n"},
        {"past the device end", "01WRDD999999,02\r\n", "11ER04\r\n"},
        {"bit words past the end", "01WRDM999985,01\r\n", "11ER04\r\n"},
        {"address above 32 bits", "01WRDD4294967296,01\r\n", "11ER04\r\n"},
        {"random point past the end", "01WRR02D1,D1000000\r\n", "11ER04\r\n"},
        {"count 0", "01WRDD100,00\r\n", "11ER05\r\n"},
        {"count 65", "01WRDD100,65\r\n", "11ER05\r\n"},
        {"bit count 257", "01BRDY1,257\r\n", "11ER05\r\n"},
        {"random count 33", "01WRR33D1\r\n", "11ER05\r\n"},
        {"write data short", "01WWRD100,02,1234\r\n", "11ER05\r\n"},
        {"bits short", "01BWRY1,002,1\r\n", "11ER05\r\n"},
        {"random points fewer", "01WRR02D100\r\n", "11ER05\r\n"},
        {"random points more", "01WRR01D100,D101\r\n", "11ER05\r\n"},
        {"lower-case hex", "01WWRD100,01,12ab\r\n", "11ER06\r\n"},
        {"bit value 2", "01BWRY201,001,2\r\n", "11ER06\r\n"},
        {"random value short", "01WRW01D100,12\r\n", "11ER06\r\n"},
        {"count of one digit", "01WRDD100,1\r\n", "11ER08\r\n"},
        {"bit count of two digits", "01BWRY201,01,1\r\n", "11ER08\r\n"},
        {"no comma", "01WRDD100 01\r\n", "11ER08\r\n"},
        {"no address", "01WRDD,01\r\n", "11ER08\r\n"},
        {"surplus field", "01WRDD100,01,\r\n", "11ER08\r\n"},
        {"random write without value", "01WRW01D100\r\n", "11ER08\r\n"},
        {"no CR LF", "01WRDD100,01", "11ER08\r\n"},
        {"LF without CR", "01WRDD100,01\n", "11ER08\r\n"},
    };
    for (const Exchange& c : cases) {
        EXPECT_EQ(askText(c.request), c.answer) << c.name;
    }
    // Several refused requests were writes to D100; its seeded words must be intact.
    EXPECT_EQ(ctl(*ascii, "read D 100 3"), "ok 4660 2748 255");
}

TEST_F(Fa3EngineTest, RefusesMalformedBinaryRequestsWithTheirStatus) {
    seed();
    // Even a lone command byte is answered, with its top bit set and status 08. A length field
    // that disagrees with the bytes present gives 08, while a consistent length whose data doesn't
    // fit the count gives 05 for a write and 08 for a read with a surplus byte. 000F423F is
    // 999999, so two words run past the device end; 0041 is 65 and 0021 is 33.
    const Exchange cases[] = {
        {"three bytes", "11 01 00", "91 08 0000"},
        {"one byte", "12", "92 08 0000"},
        {"cpu 0", "11 00 0008 0004 00000064 0001", "91 01 0000"},
        {"cpu 5", "11 05 0008 0004 00000064 0001", "91 01 0000"},
        {"length field too big", "11 01 0009 0004 00000064 0001", "91 08 0000"},
        {"length field too small", "11 01 0007 0004 00000064 0001", "91 08 0000"},
        {"unknown command", "13 01 0008 0004 00000064 0001", "93 02 0000"},
        {"unknown device code", "11 01 0008 0007 00000064 0001", "91 03 0000"},
        {"bit write of a word device", "02 01 0009 0004 00000064 0001 01", "82 03 0000"},
        {"address 0", "11 01 0008 0004 00000000 0001", "91 04 0000"},
        {"past the device end", "11 01 0008 0004 000F423F 0002", "91 04 0000"},
        {"random point address 0", "14 01 0008 0001 0004 00000000", "94 04 0000"},
        {"count 0", "11 01 0008 0004 00000064 0000", "91 05 0000"},
        {"count 65", "11 01 0008 0004 00000064 0041", "91 05 0000"},
        {"write data not matching", "12 01 000A 0004 00000064 0002 1234", "92 05 0000"},
        {"random count 33", "14 01 0002 0021", "94 05 0000"},
        {"random records short", "14 01 0008 0002 0004 00000064", "94 05 0000"},
        {"random unknown device", "15 01 000A 0001 0099 00000064 1234", "95 03 0000"},
        {"bit value 2", "02 01 0009 0019 000000C9 0001 02", "82 06 0000"},
        {"read with surplus byte", "11 01 0009 0004 00000064 0001 00", "91 08 0000"},
        {"fields cut short", "11 01 0004 0004 0000", "91 08 0000"},
    };
    for (const Exchange& c : cases) {
        EXPECT_EQ(askBinary(c.request), hex(c.answer)) << c.name;
    }
    EXPECT_EQ(ctl(*binary, "read D 100 3"), "ok 4660 2748 255");
}

TEST_F(Fa3EngineTest, RefusedRandomWriteChangesNothing) {
    seed();
    // The first point is valid and the second has address 0. D100 must keep 4660, so every point
    // has to be checked before the first value is stored.
    EXPECT_EQ(askText("01WRW02D100,AAAA,D0,BBBB\r\n"), "11ER04\r\n");
    EXPECT_EQ(askBinary("15 01 0012 0002 0004 00000064 AAAA 0004 00000000 BBBB"),
              hex("95 04 0000"));
    EXPECT_EQ(ctl(*ascii, "read D 100 1"), "ok 4660");
    EXPECT_EQ(ctl(*binary, "read D 100 1"), "ok 4660");
}

TEST_F(Fa3EngineTest, AsciiErrorFaultInEachLength) {
    // The optional number after the code is the length of the whole answer, CR LF included. A
    // two-digit code gives 8 characters and a four-digit one 10; asking for 10 with code 03 pads
    // it to 0003. Longer answers add the start of the command and then zeros: 16 is "11ER" + 0302
    // + WRD + 000 + CR LF.
    const struct {
        const char* setting;
        const char* answer;
    } cases[] = {
        {"error 03", "11ER03\r\n"},
        {"error 3 8", "11ER03\r\n"},
        {"error 0305", "11ER0305\r\n"},
        {"error 03 10", "11ER0003\r\n"},
        {"error 0302 12", "11ER0302WR\r\n"},
        {"error 0302 13", "11ER0302WRD\r\n"},
        {"error 0302 16", "11ER0302WRD000\r\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ctl(*ascii, std::string(c.setting) + " once"), "ok") << c.setting;
        EXPECT_EQ(askText("01WRDD100,01\r\n"), c.answer) << c.setting;
        // The second request shows that "once" is used up; D100 is 0000 because this test doesn't
        // seed.
        EXPECT_EQ(askText("01WRDD100,01\r\n"), "11OK0000\r\n") << c.setting;
    }
    // Seven settings with two requests each make 14 entries, one for each request, whether a fault
    // acted on it or not.
    EXPECT_EQ(ctl(*ascii, "fired"),
              "ok 14 error none error none error none error none error "
              "none error none error none");
    // The forced error takes the place of the write.
    ASSERT_EQ(ctl(*ascii, "error 41"), "ok");
    EXPECT_EQ(askText("01WWRD100,01,1234\r\n"), "11ER41\r\n");
    EXPECT_EQ(askText("01WWRD100,01,1234\r\n"), "11ER41\r\n");
    // A fault with no limit shows as "on"; one with a count shows how many uses are left, as in
    // "error=1" in the binary test.
    EXPECT_EQ(ctl(*ascii, "faults"), "ok error=on fewdata=off cpu=off header=off nocrlf=off");
    // The two writes answered with the forced error stored nothing.
    EXPECT_EQ(ctl(*ascii, "read D 100 1"), "ok 0");
}

TEST_F(Fa3EngineTest, BinaryErrorFaultWithAndWithoutDetail) {
    const Bytes read = hex("11 01 0008 0004 00000064 0001");
    ASSERT_EQ(ctl(*binary, "error 05 times 2"), "ok");
    // The status comes from the setting, read as hexadecimal, and the data length stays 0000
    // unless a detail is given. One detail byte makes it 0001, and F70A makes it 0002.
    EXPECT_EQ(ask(*binary, read), hex("91 05 0000"));
    EXPECT_EQ(ctl(*binary, "faults"), "ok error=1 fewdata=off cpu=off header=off nocrlf=off");
    EXPECT_EQ(ask(*binary, read), hex("91 05 0000"));
    EXPECT_EQ(ask(*binary, read), hex("91 00 0002 0000"));
    ASSERT_EQ(ctl(*binary, "error 12 detail 34 once"), "ok");
    EXPECT_EQ(ask(*binary, read), hex("91 12 0001 34"));
    ASSERT_EQ(ctl(*binary, "error FF detail F70A"), "ok");
    EXPECT_EQ(ask(*binary, read), hex("91 FF 0002 F70A"));
    EXPECT_EQ(ctl(*binary, "fired"), "ok 5 error error none error error");
}

TEST_F(Fa3EngineTest, FewDataShortensOnlyReadAnswers) {
    seed();
    ASSERT_EQ(ctl(*ascii, "fewdata once"), "ok");
    // "once" counts answers the fault could act on, so a write answer, which carries no data, is
    // recorded as none and leaves the fault armed for the next read.
    EXPECT_EQ(askText("01WWRD110,01,0001\r\n"), "11OK\r\n");  // no data: not used up
    EXPECT_EQ(askText("01WRDD100,03\r\n"), "11OK12340ABC\r\n");
    EXPECT_EQ(askText("01WRDD100,03\r\n"), "11OK12340ABC00FF\r\n");
    ASSERT_EQ(ctl(*ascii, "fewdata 2 once"), "ok");
    // The number is how many items to drop, one by default. An item is a word of four digits in a
    // word read and a single digit in a bit read, so three bits less two leave one.
    EXPECT_EQ(askText("01BRDY201,003\r\n"), "11OK1\r\n");
    EXPECT_EQ(ctl(*ascii, "fired"), "ok 4 none fewdata none fewdata");

    ASSERT_EQ(ctl(*binary, "fewdata"), "ok");
    // The length field follows the shortened data: 0004 for two words, and 0000 when the single
    // word of the random read is dropped. The error answer after that has no data to shorten and
    // is recorded as none.
    EXPECT_EQ(askBinary("11 01 0008 0004 00000064 0003"), hex("91 00 0004 1234 0ABC"));
    EXPECT_EQ(askBinary("14 01 0008 0001 0004 00000064"), hex("94 00 0000"));
    EXPECT_EQ(askBinary("11 01 0008 0004 00000000 0001"), hex("91 04 0000"));
    EXPECT_EQ(ctl(*binary, "fired"), "ok 3 fewdata fewdata none");
}

TEST_F(Fa3EngineTest, CpuDigitHeaderAndCrLfFaults) {
    seed();
    const std::string read = "01WRDD100,01\r\n";
    const struct {
        const char* setting;
        const char* request;
        const char* answer;
    } cases[] = {
        {"cpu once", "01WRDD100,01\r\n", "12OK1234\r\n"},
        {"cpu once", "04WRDD100,01\r\n", "11OK1234\r\n"},
        {"cpu 7 once", "01WRDD100,01\r\n", "17OK1234\r\n"},
        {"cpu once", "01WRXD100,01\r\n", "12ER02\r\n"},
        {"header once", "01WRDD100,01\r\n", "21OK1234\r\n"},
        {"nocrlf once", "01WRDD100,01\r\n", "11OK1234"},
        {"nocrlf once", "01WWRD100,01,1234\r\n", "11OK"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ctl(*ascii, c.setting), "ok") << c.setting;
        EXPECT_EQ(askText(c.request), c.answer) << c.setting << " " << c.request;
        // A plain read after each case shows that the fault has ended. It keeps giving 1234
        // because the write in the last case stores the value already there.
        EXPECT_EQ(askText(read), "11OK1234\r\n") << c.setting;
    }
    // Several at once, on a forced error answer.
    ASSERT_EQ(ctl(*ascii, "clear"), "ok");
    for (const char* s : {"error 0305 10 once", "cpu once", "header once", "nocrlf once"}) {
        ASSERT_EQ(ctl(*ascii, s), "ok");
    }
    // The forced error is built first and the others then alter it: 1 becomes 2 in the header, CPU
    // 1 becomes 2, and CR LF is dropped. The record joins the names with "+" in one entry.
    EXPECT_EQ(askText(read), "22ER0305");
    EXPECT_EQ(ctl(*ascii, "fired"), "ok 1 error+cpu+header+nocrlf");

    ASSERT_EQ(ctl(*binary, "header times 2"), "ok");
    // In binary the header fault sends the command back without its top bit, 11 for 91, and the
    // refused command 13 that follows gets the same treatment.
    EXPECT_EQ(askBinary("11 01 0008 0004 00000064 0001"), hex("11 00 0002 1234"));
    EXPECT_EQ(askBinary("13 01 0000"), hex("13 02 0000"));
    EXPECT_EQ(askBinary("11 01 0008 0004 00000064 0001"), hex("91 00 0002 1234"));
    EXPECT_EQ(ctl(*binary, "fired"), "ok 3 header header none");
}

TEST_F(Fa3EngineTest, ControlRefusesWhatItCannotDo) {
    // Some words belong to one code: binary refuses cpu and nocrlf, and ASCII refuses an error
    // detail. An answer length must be one the protocol has room for, so 8 is refused for a
    // four-digit code. The long detail is 17 bytes. Memory commands check device, address range
    // and value as requests do.
    const struct {
        sim::Engine* engine;
        const char* line;
    } cases[] = {
        {ascii.get(), "bogus"},
        {ascii.get(), "error"},
        {ascii.get(), "error 0"},
        {ascii.get(), "error 10000"},
        {ascii.get(), "error 0305 8"},
        {ascii.get(), "error 03 9"},
        {ascii.get(), "error 03 11"},
        {ascii.get(), "error 03 257"},
        {ascii.get(), "error 03 detail 01"},
        {ascii.get(), "error 03 twice"},
        {ascii.get(), "error 03 times 0"},
        {ascii.get(), "fewdata 0"},
        {ascii.get(), "cpu 12"},
        {ascii.get(), "header always"},
        {ascii.get(), "clear now"},
        {binary.get(), "error 100"},
        {binary.get(), "error 05 10"},
        {binary.get(), "error 05 detail"},
        {binary.get(), "error 05 detail 1"},
        {binary.get(), "error 05 detail 0102030405060708090A0B0C0D0E0F1011"},
        {binary.get(), "cpu"},
        {binary.get(), "nocrlf"},
        {ascii.get(), "write D"},
        {ascii.get(), "write Q 1 1"},
        {ascii.get(), "write D 0 1"},
        {ascii.get(), "write D 1 65536"},
        {ascii.get(), "write D 999999 1 2"},
        {ascii.get(), "write M 999985 1"},
        {ascii.get(), "writebits D 1 1"},
        {ascii.get(), "writebits M 1 2"},
        {ascii.get(), "read D 1 0"},
        {ascii.get(), "read D 1 2 3"},
        {ascii.get(), "readbits W 1 1"},
        {ascii.get(), "zero all"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ctl(*c.engine, c.line).rfind("error ", 0), 0u) << c.line;
    }
    // No refused line may leave a fault half set, not even one whose first words were valid, such
    // as "error 03 twice".
    EXPECT_EQ(ctl(*ascii, "faults"), "ok error=off fewdata=off cpu=off header=off nocrlf=off");
    // No words at all is a refusal too, not an access to a missing first word.
    EXPECT_EQ(ascii->control({}).rfind("error ", 0), 0u);
}

TEST_F(Fa3EngineTest, ClearEndsFaultsAndKeepsMemoryZeroEmptiesIt) {
    seed();
    for (const char* s : {"error 03", "fewdata", "cpu", "header", "nocrlf"}) {
        ASSERT_EQ(ctl(*ascii, s), "ok") << s;
    }
    EXPECT_EQ(ctl(*ascii, "faults"), "ok error=on fewdata=on cpu=on header=on nocrlf=on");
    // With all five on, the error answer takes the place of the data, so fewdata has nothing to
    // cut and the other three shape the result.
    EXPECT_EQ(askText("01WRDD100,01\r\n"), "22ER03");
    ASSERT_EQ(ctl(*ascii, "none"), "ok");
    // "none" empties the record together with the faults but leaves device memory alone, as the
    // read of 1234 shows; "zero" is what clears words and bits.
    EXPECT_EQ(ctl(*ascii, "fired"), "ok 0");
    EXPECT_EQ(askText("01WRDD100,01\r\n"), "11OK1234\r\n");
    ASSERT_EQ(ctl(*ascii, "zero"), "ok");
    EXPECT_EQ(askText("01WRDD100,01\r\n"), "11OK0000\r\n");
    EXPECT_EQ(ctl(*ascii, "readbits Y 201 3"), "ok 0 0 0");
}

TEST_F(Fa3EngineTest, CutsRequestsFromAStream) {
    const Bytes two = text("01WRDD100,01\r\n01BRDY1,001\r\n");
    // requestLength gives the size of the first whole request in the buffer, or 0 when more bytes
    // are needed. The first line has 12 characters and CR LF, and the second starts at offset 14.
    // Thirteen bytes lack the LF, so they must wait.
    EXPECT_EQ(ascii->requestLength(two.data(), two.size()), 14u);
    EXPECT_EQ(ascii->requestLength(two.data() + 14, two.size() - 14), 13u);
    EXPECT_EQ(ascii->requestLength(two.data(), 13), 0u);
    EXPECT_EQ(ascii->requestLength(two.data(), 0), 0u);
    const Bytes endless(1025, 'A');
    EXPECT_EQ(ascii->requestLength(endless.data(), 1024), 0u);
    // A line without an end can't be awaited for ever. At 1024 bytes the engine still waits; at
    // 1025 it hands over the whole buffer, which is then answered as a bad request.
    EXPECT_EQ(ascii->requestLength(endless.data(), 1025), 1025u);
    EXPECT_EQ(str(ask(*ascii, endless)), "10ER01\r\n");

    const Bytes frames = hex("11 01 0008 0004 00000064 0001 12 01 000A 0004 00000064 0001 1234");
    // From no bytes up to 11 the frame is incomplete. The four-byte head announces 8 more, so the
    // cut comes at 12; the second frame announces 000A and is 14 long.
    for (std::size_t n = 0; n < 12; ++n) EXPECT_EQ(binary->requestLength(frames.data(), n), 0u);
    EXPECT_EQ(binary->requestLength(frames.data(), frames.size()), 12u);
    EXPECT_EQ(binary->requestLength(frames.data() + 12, frames.size() - 12), 14u);
    const Bytes huge = hex("11 01 0401 0000");
    // A length of 0x0401, or 1025, isn't waited for: the six bytes present are cut off as one
    // request and refused with status 08.
    EXPECT_EQ(binary->requestLength(huge.data(), huge.size()), huge.size());
    EXPECT_EQ(ask(*binary, huge), hex("91 08 0000"));
}

// Every proper prefix of a request, and random bytes, get an error answer (never a crash or
// a read past the bytes given; the sanitizer build checks the latter).
TEST_F(Fa3EngineTest, PrefixesAndGarbageGetErrorAnswers) {
    const std::string asciiRequests[] = {"01WRDD100,03\r\n",    "01WWRD100,02,12340ABC\r\n",
                                         "01BWRY201,001,1\r\n", "01BRDY201,004\r\n",
                                         "01WRR02D100,B5\r\n",  "01WRW02D100,1234,B5,00FF\r\n"};
    for (const std::string& r : asciiRequests) {
        // The longest prefix lacks just the LF, so even a request complete up to its CR must be
        // refused.
        for (std::size_t n = 1; n < r.size(); ++n) {
            const std::string a = str(ask(*ascii, text(r.substr(0, n))));
            EXPECT_EQ(a.substr(2, 2), "ER") << r.substr(0, n);
        }
    }
    const std::string binaryRequests[] = {"11 01 0008 0004 00000064 0003",
                                          "12 01 000C 0004 00000064 0002 1234 0ABC",
                                          "02 01 0009 0019 000000C9 0001 01",
                                          "01 01 0008 0019 000000C9 0004",
                                          "14 01 000E 0002 0004 00000064 0002 00000005",
                                          "15 01 0012 0002 0004 00000064 1234 0002 00000005 00FF"};
    for (const std::string& r : binaryRequests) {
        const Bytes full = hex(r);
        for (std::size_t n = 1; n < full.size(); ++n) {
            const Bytes a = ask(*binary, Bytes(full.begin(), full.begin() + n));
            // The size is asserted before the status byte is indexed; a refusal still has the full
            // four-byte head.
            ASSERT_GE(a.size(), 4u) << r << " cut to " << n;
            EXPECT_NE(a[1], 0) << r << " cut to " << n;
        }
    }
    // An empty request gets an empty answer, and the null pointer must not be read at length 0.
    EXPECT_TRUE(ascii->answer(nullptr, 0).empty());
    EXPECT_TRUE(binary->answer(nullptr, 0).empty());

    // The seed is fixed, and the standard defines this generator's sequence, so a failing round
    // can be repeated.
    std::mt19937 rng(20261224);
    for (int i = 0; i < 2000; ++i) {
        Bytes noise(rng() % 64);
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        // Now and then a plausible head, so the parsers get past their first checks.
        if (noise.size() >= 5 && i % 3 == 0) {
            noise[0] = '0';
            noise[1] = '1';
            noise[2] = "WBW"[i % 3];
        }
        if (noise.size() >= 4 && i % 3 == 1) {
            noise[1] = 1;
            noise[2] = 0;
            // Makes the length field agree with the bytes present, with CPU 1 before it, so that
            // the binary parser reaches the command and its fields. At most 63 - 4 = 59, it fits
            // the low byte.
            noise[3] = static_cast<std::uint8_t>(noise.size() - 4);
        }
        for (sim::Engine* e : {ascii.get(), binary.get()}) {
            const Bytes a = e->answer(noise.data(), noise.size());
            // Contents can't be predicted, since noise might form a valid request, but an answer
            // must be empty exactly when the request is.
            EXPECT_EQ(a.empty(), noise.empty());
        }
    }
}

TEST(Fa3Family, IsMadeByNameWithItsCode) {
    std::string error;
    EXPECT_NE(sim::familyNames().find("fa3"), std::string::npos);
    auto e = sim::makeFamilyEngine("fa3", {"binary"}, sim::TransportKind::Udp, error);
    ASSERT_TRUE(e) << error;
    const Bytes r = hex("11 01 0008 0004 00000064 0001");
    EXPECT_EQ(e->answer(r.data(), r.size()), hex("91 00 0002 0000"));
    // The family takes exactly one option, the code: none, an unknown one and two are refused with
    // a null engine and an error text.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{}, {"text"}, {"ascii", "binary"}}) {
        EXPECT_FALSE(sim::makeFamilyEngine("fa3", bad, sim::TransportKind::Tcp, error));
        EXPECT_FALSE(error.empty());
    }
}

// ---- behind the real transports ----

class Socket {
public:
    Socket(int type, std::uint16_t port) : fd_(::socket(AF_INET, type, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Stays false when the socket or the connection fails, so tests can assert on connected()
        // before they send.
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    // True when the whole buffer was taken in one call; a partial send counts as a failure.
    bool send(const Bytes& b) { return ::send(fd_, b.data(), b.size(), 0) == ssize_t(b.size()); }
    // Up to n bytes: everything that arrives within a generous wait.
    Bytes receive(std::size_t n) {
        Bytes got;
        while (got.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            // The five seconds start again for each piece and are spent in full just when bytes
            // are missing, so a passing test doesn't wait for them.
            if (::poll(&p, 1, 5000) != 1) break;
            std::uint8_t buf[4096];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

std::unique_ptr<sim::Instance> startFa3(bool ascii, sim::TransportKind kind) {
    std::string error;
    auto instance = sim::Instance::start(sim::makeFa3Engine(ascii), kind, 0, error);
    // EXPECT is used because googletest's ASSERT macros can't be used in a function that returns a
    // value. The result may be null, so callers assert on it before use.
    EXPECT_TRUE(instance) << error;
    if (instance) {
        EXPECT_EQ(instance->control({"write", "D", "100", "0x1234"}), "ok");
    }
    return instance;
}

TEST(Fa3Loopback, AsciiOverTcpIsCutAtLineEnds) {
    auto instance = startFa3(true, sim::TransportKind::Tcp);
    ASSERT_TRUE(instance);
    Socket s(SOCK_STREAM, instance->port());
    ASSERT_TRUE(s.connected());
    // The first send holds one whole request and the first four characters of the next, so the
    // server has to answer one and keep the rest until the second send completes it.
    ASSERT_TRUE(s.send(text("01WRDD100,01\r\n01WR")));
    ASSERT_TRUE(s.send(text("DD100,01\r\n")));
    // Two answers of 10 bytes each, CR LF included. They may arrive in one piece or several.
    EXPECT_EQ(str(s.receive(20)), "11OK1234\r\n11OK1234\r\n");
    EXPECT_EQ(instance->frames().size(), 2u);
}

TEST(Fa3Loopback, BinaryOverUdpAnswersEachDatagram) {
    auto instance = startFa3(false, sim::TransportKind::Udp);
    ASSERT_TRUE(instance);
    Socket s(SOCK_DGRAM, instance->port());
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(s.send(hex("11 01 0008 0004 00000064 0001")));
    EXPECT_EQ(s.receive(6), hex("91 00 0002 1234"));
    // A head that announces 8 bytes and brings none. On a stream requestLength would give 0 and
    // wait for the rest, but a datagram is a request as it stands, so the refusal comes at once.
    ASSERT_TRUE(s.send(hex("11 01 0008")));
    EXPECT_EQ(s.receive(4), hex("91 08 0000"));
}

}  // namespace
