// The KV controller addressed through MC frames: the device fields a KV channel sends land
// in the memory its KV names read back, what a KV does not offer is refused with an MC end
// code, and the MC engines' fault switches act on it unchanged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/control.h"
#include "common/families.h"
#include "common/server.h"
#include "common/text.h"
#include "mc/kv_mc.h"
#include "sim_bytes.h"

namespace {

// Builds an engine from its option words, sends it whole MC frames, and compares both the answer
// bytes and the memory that control commands report. Small helpers assemble 3E frames and 1C lines
// with their lengths and sum checks, and turn answers into readable text for failure messages. The
// tests share no engine: each makes its own, and rows that run on one engine see what earlier rows
// left behind. The Ethernet tests come first, then the serial ones, then prefixes and random
// bytes, and finally the family options and real transports.
std::unique_ptr<sim::Engine> kvMc(const std::vector<std::string>& options) {
    std::string error;
    auto engine = sim::makeKvMcEngine(options, error);
    EXPECT_TRUE(engine) << error;
    return engine;
}

// Hands the frame to answer() without calling requestLength() first, so cut and malformed frames
// reach the parser as well.
Bytes ask(sim::Engine& e, const Bytes& request) {
    return e.answer(request.data(), request.size());
}

// The width is a minimum, so a value above FFFF would come out with five digits and shift the
// fields behind it.
std::string hex4(std::size_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
    return buf;
}

// Low byte first, as binary frames carry it: 12 becomes "0C 00". The high part is not masked, so
// the value must stay below 0x10000.
std::string le16(std::size_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X %02X", static_cast<unsigned>(v & 0xFF),
                  static_cast<unsigned>(v >> 8));
    return buf;
}

// 3E frames to station FF of network 0 with the CPU watch timer 0010: `body` is the
// command, subcommand and fields, ASCII as text and binary as hexadecimal.
Bytes ascii3E(const std::string& body) {
    // The length counts what follows it, the four timer characters and the body. The 20 characters
    // of "04010000D*0000000002" give 24, written 0018.
    return text("500000FF03FF00" + hex4(4 + body.size()) + "0010" + body);
}
Bytes binary3E(const std::string& body) {
    // The same count in bytes: two for the timer plus the body, which is converted first because
    // its text holds spaces and two digits per byte. A ten-byte body gives 12, or "0C 00".
    return hex("50 00 00 FF FF 03 00 " + le16(2 + hex(body).size()) + " 10 00 " + body);
}
Bytes asciiAnswer3E(const std::string& data) {
    // The length covers the four characters of the end code 0000 and the data, so the answer to a
    // write, which has no data, carries 0004.
    return text("D00000FF03FF00" + hex4(4 + data.size()) + "0000" + data);
}
Bytes binaryAnswer3E(const std::string& data) {
    return hex("D0 00 00 FF FF 03 00 " + le16(2 + hex(data).size()) + " 00 00 " + data);
}
// The refusal of a 3E ASCII request: end code and the block of routing fields, command
// and subcommand.
Bytes asciiRefusal3E(const std::string& endCode, const std::string& commandAndSub) {
    // 0016 is 22 in hexadecimal: 4 characters of end code, 10 of routing fields and 8 of command
    // and subcommand. The second argument must therefore be exactly eight characters long.
    return text("D00000FF03FF000016" + endCode + "00FF03FF00" + commandAndSub);
}

// 1C text with the control bytes named: "<ENQ>00FFQR0...", and the sum check appended
// to requests built here.
Bytes line(const std::string& s) {
    static const std::pair<const char*, std::uint8_t> kNames[] = {
        {"STX", 0x02}, {"ETX", 0x03}, {"ENQ", 0x05}, {"ACK", 0x06},
        {"LF", 0x0A},  {"CR", 0x0D},  {"NAK", 0x15}, {"DLE", 0x10}};
    Bytes out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool named = false;
        if (s[i] == '<') {
            for (const auto& [name, value] : kNames) {
                std::string tag = std::string("<") + name + ">";
                if (s.compare(i, tag.size(), tag) == 0) {
                    out.push_back(value);
                    // The loop's own ++i steps over the last character of the tag, so this skips
                    // one less: 3 for "<CR>".
                    i += tag.size() - 1;
                    named = true;
                    break;
                }
            }
        }
        // A "<" that starts none of the listed names falls through to here and is kept as an
        // ordinary character.
        if (!named) out.push_back(static_cast<std::uint8_t>(s[i]));
    }
    return out;
}
Bytes request1C(const std::string& textAfterEnq, bool crlf = false) {
    unsigned sum = 0;
    // The sum starts after ENQ and keeps its low byte. The characters of "00FFQR0D10010003" add up
    // to 904, or 0x388, so "88" is appended. CR LF follows the sum and is not part of it. The cast
    // keeps a byte of 0x80 or more from being added as a negative number.
    for (char c : textAfterEnq) sum += static_cast<unsigned char>(c);
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", sum & 0xFF);
    return line("<ENQ>" + textAfterEnq + buf + (crlf ? "<CR><LF>" : ""));
}

// Control bytes appear as their hexadecimal value, CR as <0D>, so that a mismatch in a frame can
// be read in the test output.
std::string show(const Bytes& b) {
    std::string out;
    for (std::uint8_t c : b) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "<" + sim::toHex(&c, 1) + ">";
        }
    }
    return out;
}

// Each KV device as a KV channel sends it through 3E/4E frames: the KV name and number
// (in the KV numbering) and the device field in ASCII and in binary.
struct EthernetDevice {
    const char* kv;
    const char* number;
    // Two characters of device name, padded with "*", then six digits of address. The digits are
    // hexadecimal for X, B, SM, ZR and W and decimal for the others.
    const char* asciiField;
    // Three address bytes, lowest first, then the device code. EM 100 is sent as D 100100, which
    // is 0x018704 and so "04 87 01", followed by A8.
    const char* binaryField;
};

const EthernetDevice kEthernetDevices[] = {
    {"R", "1F0", "X*0001F0", "F0 01 00 9C"},  {"B", "1F0", "B*0001F0", "F0 01 00 A0"},
    {"MR", "100", "M*000100", "64 00 00 90"}, {"LR", "7", "L*000007", "07 00 00 92"},
    {"CR", "10", "SM000010", "10 00 00 91"},  {"DM", "10", "D*000010", "0A 00 00 A8"},
    {"EM", "100", "D*100100", "04 87 01 A8"}, {"FM", "5", "R*000005", "05 00 00 AF"},
    {"ZF", "1A", "ZR00001A", "1A 00 00 B0"},  {"W", "1F", "W*00001F", "1F 00 00 B4"},
    {"T", "5", "TS000005", "05 00 00 C1"},    {"TC", "5", "TN000005", "05 00 00 C2"},
    {"C", "5", "CS000005", "05 00 00 C4"},    {"CC", "5", "CN000005", "05 00 00 C5"},
    {"CM", "5", "SD000005", "05 00 00 A9"},
};

TEST(KvMcEthernet, EveryKvDeviceLandsWhereItsKvNameReadsIt) {
    // Each engine covers one direction. The ASCII one is written by frames and read by control
    // commands, the binary one the other way round, so two equal mistakes in a single direction
    // cannot cancel out.
    auto asciiEngine = kvMc({"3e", "ascii"});
    auto binaryEngine = kvMc({"3e", "binary"});
    for (const auto& d : kEthernetDevices) {
        SCOPED_TRACE(d.kv);
        // Written through a request, read back in KV terms.
        Bytes write = ascii3E(std::string("14010000") + d.asciiField + "0001BEEF");
        EXPECT_EQ(show(ask(*asciiEngine, write)), show(asciiAnswer3E("")));
        // 48879 is 0xBEEF: requests carry hexadecimal digits, while control replies are decimal.
        EXPECT_EQ(asciiEngine->control({"read", d.kv, d.number, "1"}), "ok 48879");
        // Written in KV terms, read back through a request.
        ASSERT_EQ(binaryEngine->control({"write", d.kv, d.number, "0x1234", "0x5678"}), "ok");
        Bytes read = binary3E(std::string("01 04 00 00 ") + d.binaryField + " 02 00");
        // Each word goes out low byte first, so 0x1234 and 0x5678 appear as 34 12 78 56.
        EXPECT_EQ(sim::toHex(ask(*binaryEngine, read)), sim::toHex(binaryAnswer3E("34 12 78 56")));
    }
}

TEST(KvMcEthernet, BlockReadOfEm100AnswersFromD100100In3EAnd4E) {
    auto e3 = kvMc({"3e", "ascii"});
    ASSERT_EQ(e3->control({"write", "EM", "100", "1", "2", "0xFFFF"}), "ok");
    // EM starts at D 100000, so both names reach the same words. The request below uses the MC
    // name for what was written under the KV name.
    EXPECT_EQ(e3->control({"read", "D", "100100", "3"}), "ok 1 2 65535");
    // 0010 is 16: four characters of end code and twelve for the three words.
    EXPECT_EQ(show(ask(*e3, ascii3E("04010000D*1001000003"))),
              "D00000FF03FF0000100000"
              "00010002FFFF");

    auto e4 = kvMc({"4e", "binary"});
    ASSERT_EQ(e4->control({"write", "D", "100100", "7"}), "ok");
    Bytes request =
        hex("54 00 01 00 00 00 00 FF FF 03 00 0C 00 10 00 01 04 00 00 04 87 01 A8 01 00");
    // A 4E answer repeats the serial number of its request, here 01 00, in front of the routing
    // fields. Its length of 4 bytes is the end code and one word.
    EXPECT_EQ(sim::toHex(ask(*e4, request)),
              "D40001000000"
              "00FFFF0300"
              "040000000700");
}

TEST(KvMcEthernet, BitWriteAndBitUnitsReachTheKvBits) {
    auto e = kvMc({"3e", "ascii"});
    // Set MR5 (M*000005) and CR 0x1F (SM00001F: the KV's SM is numbered in hexadecimal).
    EXPECT_EQ(show(ask(*e, ascii3E("14010001M*00000500011"))), show(asciiAnswer3E("")));
    // Subcommand 0001 selects bit units: after the count 0001 comes one character per bit instead
    // of four per word.
    EXPECT_EQ(show(ask(*e, ascii3E("14010001SM00001F00011"))), show(asciiAnswer3E("")));
    EXPECT_EQ(e->control({"readbits", "MR", "4", "3"}), "ok 0 1 0");
    EXPECT_EQ(e->control({"readbits", "CR", "1F", "1"}), "ok 1");
    EXPECT_EQ(e->control({"readbits", "SM", "1F", "1"}), "ok 1");
    // MR5 is bit 5 of the word at MR0, which makes 32, and it comes back as 0020 in the random
    // read below.
    EXPECT_EQ(e->control({"read", "MR", "0", "1"}), "ok 32");
    // A random read across the KV's devices.
    ASSERT_EQ(e->control({"write", "ZF", "0x10", "9"}), "ok");
    // The counts 02 and 00 ask for two single words and no double words. The points follow one
    // after the other, and the answer returns their values in the same order.
    EXPECT_EQ(show(ask(*e, ascii3E("040300000200M*000000ZR000010"))),
              show(asciiAnswer3E("00200009")));
}

TEST(KvMcEthernet, RefusesWhatAKvDoesNotOfferThroughMc) {
    struct Refusal {
        const char* what;
        const char* body;  // command, subcommand and fields
        const char* endCode;
    };
    // The end code tells the two kinds of refusal apart: C056 for a device that is not offered,
    // whether in a block read or as a random-read point, and C059 for a command that is not
    // offered.
    const Refusal kRefusals[] = {
        {"Y", "04010000Y*0000000001", "C056"},
        {"MC timer coil TC", "04010000TC0000000001", "C056"},
        {"SB", "04010000SB0000000001", "C056"},
        {"index register Z", "04010000Z*0000000001", "C056"},
        {"Y as a random-read point", "040300000100Y*000000", "C056"},
        {"buffer memory read", "060100000000000000020000", "C059"},
        {"buffer memory write",
         "160100000000000000020000"
         "1234",
         "C059"},
        {"CPU model read", "01010000", "C059"},
    };
    auto e = kvMc({"3e", "ascii"});
    for (const auto& r : kRefusals) {
        SCOPED_TRACE(r.what);
        std::string body = r.body;
        // The first eight characters of the body are the command and subcommand, which the refusal
        // has to repeat.
        EXPECT_EQ(show(ask(*e, ascii3E(body))), show(asciiRefusal3E(r.endCode, body.substr(0, 8))));
    }
    // The same in binary: device code 9D (Y) and the buffer memory read.
    auto b = kvMc({"4e", "binary"});
    Bytes y = hex("54 00 02 00 00 00 00 FF FF 03 00 0C 00 10 00 01 04 00 00 00 00 00 9D 01 00");
    // The length 0B 00 is 11 bytes: 2 of end code, 5 of routing and 4 of command and subcommand.
    // The end code C056 itself is sent low byte first, as 56 C0.
    EXPECT_EQ(sim::toHex(ask(*b, y)),
              "D40002000000"
              "00FFFF0300"
              "0B00"
              "56C0"
              "00FFFF0300"
              "01040000");
    Bytes buffer =
        hex("54 00 03 00 00 00 00 FF FF 03 00 0E 00 10 00 01 06 00 00 00 00 00 00 02 00 00 00");
    EXPECT_EQ(sim::toHex(ask(*b, buffer)),
              "D40003000000"
              "00FFFF0300"
              "0B00"
              "59C0"
              "00FFFF0300"
              "01060000");
}

TEST(KvMcEthernet, MemWordsInKvAndMcTerms) {
    auto e = kvMc({"3e", "binary"});
    struct Step {
        std::vector<std::string> words;
        const char* reply;
    };
    // The steps run in order on one engine, and the reads depend on the writes above them. EM
    // 16677215 plus the offset of 100000 is 16777215, or 0xFFFFFF, the largest address that fits
    // three bytes; one more is refused. DM numbers are decimal, so "1F" is a bad number, while a
    // 0x prefix makes it valid.
    const Step kSteps[] = {
        {{"write", "DM", "100", "1", "2"}, "ok"},
        {{"read", "D", "100", "2"}, "ok 1 2"},
        {{"write", "CM", "5", "77"}, "ok"},
        {{"read", "SD", "5", "1"}, "ok 77"},
        // "R" is the KV relay (X); "R*" the MC file register, where FM lands.
        {{"write", "FM", "3", "11"}, "ok"},
        {{"read", "R*", "3", "1"}, "ok 11"},
        {{"read", "R", "3", "1"}, "ok 0"},
        {{"writebits", "R", "1F0", "1"}, "ok"},
        {{"readbits", "X", "1F0", "1"}, "ok 1"},
        {{"read", "TC", "0", "1"}, "ok 0"},  // the KV timer current value: TN
        {{"read", "VB", "0", "1"}, "error kv-mc does not offer 'VB'"},
        {{"read", "AT", "0", "1"}, "error kv-mc does not offer 'AT'"},
        {{"read", "Y", "0", "1"}, "error unknown device 'Y'"},
        {{"writebits", "DM", "0", "1"}, "error 'DM' is a word device"},
        {{"read", "EM", "16677216", "1"}, "error bad device number '16677216'"},
        {{"read", "EM", "16677215", "1"}, "ok 0"},
        {{"read", "DM", "1F", "1"}, "error bad device number '1F'"},
        {{"read", "DM", "0x1F", "1"}, "ok 0"},
        {{"cpu", "KV", "0001"}, "error kv-mc has no CPU model read"},
        {{"bufread", "0", "0", "1"}, "error kv-mc has no buffer memory"},
        {{"bogus"}, "error kv-mc: unknown command 'bogus'"},
    };
    for (const auto& s : kSteps) EXPECT_EQ(e->control(s.words), s.reply) << sim::joinWords(s.words);
}

TEST(KvMcEthernet, FaultSwitchesActAsOnTheMcController) {
    auto e = kvMc({"3e", "ascii"});
    Bytes read = ascii3E("04010000D*0000000002");
    ASSERT_EQ(e->control({"endcode", "C05B", "once"}), "ok");
    EXPECT_EQ(show(ask(*e, read)), show(asciiRefusal3E("C05B", "04010000")));
    ASSERT_EQ(e->control({"fewdata", "once"}), "ok");
    // One of the two requested words is missing, and the length field matches the shortened data,
    // so the frame is consistent in itself and just holds too little.
    EXPECT_EQ(show(ask(*e, read)), show(asciiAnswer3E("0000")));
    ASSERT_EQ(e->control({"subheader", "once"}), "ok");
    // The faulty subheader is D400 in place of D000, the one a 4E answer carries. The rest of the
    // frame is not compared here.
    EXPECT_EQ(show(ask(*e, read)).substr(0, 4), "D400");
    // "once" has used up the three switches, and the plain answer with both words returns below.
    EXPECT_EQ(e->control({"faults"}), "ok endcode=off subheader=off fewdata=off");
    EXPECT_EQ(show(ask(*e, read)), show(asciiAnswer3E("00000000")));
}

// The worked requests of a KV channel on a serial line, with the controller's answers.
struct SerialCase {
    const char* name;
    // The words after the family name: the frame type, then the format, then "nosum" to work
    // without sum checks.
    std::vector<std::string> options;
    std::vector<std::string> setup;  // one memory write before the request
    Bytes request;
    Bytes answer;
    // Rows may leave out this field and the next. An empty list means that memory is not checked
    // after the answer.
    std::vector<std::string> read = {};  // memory afterwards: a read and its reply
    const char* reply = "";
};

// Devices beyond the MC names are moved into other ranges: EM 100 is D100100, CM 5 is D080005, CR
// 12 is B010012 and ZF 7 is R100007. An answer's sum check leaves out STX but includes ETX:
// "00FF000100020003" adds up to 818, plus 3 is 821, or 0x335, hence 35. Refusals carry 02 for a
// wrong sum and 06 for a device or command that is not offered.
const SerialCase kSerialCases[] = {
    {"format 1 block read of EM100",
     {"1c", "1"},
     {"write", "EM", "100", "1", "2", "3"},
     line("<ENQ>00FFQR0D1001000388"),
     line("<STX>00FF000100020003<ETX>35")},
    {"format 4 block read of EM100",
     {"1c", "4"},
     {"write", "D", "100100", "1", "2", "3"},
     line("<ENQ>00FFQR0D1001000388<CR><LF>"),
     line("<STX>00FF000100020003<ETX>35<CR><LF>")},
    {"format 1 set CR 0x12",
     {"1c", "1"},
     {},
     line("<ENQ>00FFJW0B010012011B5"),
     line("<ACK>00FF"),
     {"readbits", "CR", "12", "1"},
     "ok 1"},
    {"format 4 set CR 0x12 lands in B 0x10012",
     {"1c", "4"},
     {},
     line("<ENQ>00FFJW0B010012011B5<CR><LF>"),
     line("<ACK>00FF<CR><LF>"),
     {"readbits", "B", "10012", "1"},
     "ok 1"},
    {"format 1 random write to CM5 and ZF7",
     {"1c", "1"},
     {},
     line("<ENQ>00FFQT002D0800051234R100007ABCDE2"),
     line("<ACK>00FF"),
     {"read", "CM", "5", "1"},
     "ok 4660"},
    {"ZF7 is R 100007",
     {"1c", "1"},
     {},
     line("<ENQ>00FFQT002D0800051234R100007ABCDE2"),
     line("<ACK>00FF"),
     {"read", "R", "100007", "1"},  // the KV relay: X
     "ok 0"},
    {"ZF7 read back as the MC file register",
     {"1c", "1"},
     {},
     line("<ENQ>00FFQT002D0800051234R100007ABCDE2"),
     line("<ACK>00FF"),
     {"read", "ZF", "7", "1"},
     "ok 43981"},
    {"format 1 without sum check",
     {"1c", "1", "nosum"},
     {"write", "DM", "100", "0xABCD"},
     line("<ENQ>00FFQR0D00010001"),
     line("<STX>00FFABCD<ETX>")},
    {"format 4 without sum check ends with CR LF",
     {"1c", "4", "nosum"},
     {"write", "DM", "100", "0xABCD"},
     line("<ENQ>00FFQR0D00010001<CR><LF>"),
     line("<STX>00FFABCD<ETX><CR><LF>")},
    {"format 1 block write of MR100 as words",
     {"1c", "1"},
     {},
     request1C("00FFQW0M000100010005"),
     line("<ACK>00FF"),
     {"readbits", "MR", "100", "3"},
     "ok 1 0 1"},
    {"refused: Y", {"1c", "1"}, {}, request1C("00FFQR0Y00000001"), line("<NAK>00FF06")},
    {"refused: SM has no 1C name",
     {"1c", "1"},
     {},
     request1C("00FFQR0SM0000001"),
     line("<NAK>00FF06")},
    {"refused: the MC timer coil TC",
     {"1c", "4"},
     {},
     request1C("00FFQR0TC0000001", true),
     line("<NAK>00FF06<CR><LF>")},
    {"refused: the short form WR",
     {"1c", "1"},
     {},
     request1C("00FFWR0D010001"),
     line("<NAK>00FF06")},
    {"refused: a wrong sum check",
     {"1c", "1"},
     {},
     line("<ENQ>00FFQR0D1001000389"),
     line("<NAK>00FF02")},
};

TEST(KvMcSerial, AnswersByteForByte) {
    for (const auto& c : kSerialCases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, because several rows write the same devices, and a value left
        // by one could hide a failed write in the next.
        auto e = kvMc(c.options);
        if (!c.setup.empty()) {
            ASSERT_EQ(e->control(c.setup), "ok");
        }
        // The whole request must be recognised as one frame. For format 4 this includes the
        // closing CR LF.
        EXPECT_EQ(e->requestLength(c.request.data(), c.request.size()), c.request.size());
        EXPECT_EQ(show(ask(*e, c.request)), show(c.answer));
        if (!c.read.empty()) {
            EXPECT_EQ(e->control(c.read), c.reply);
        }
        // No opening frame comes on a KV line: nothing is flagged for its absence.
        std::string fired = e->control({"fired"});
        EXPECT_EQ(fired.find("noopen"), std::string::npos) << fired;
    }
}

TEST(KvMcSerial, FaultSwitchesFireAndAreRecorded) {
    auto e = kvMc({"1c", "4"});
    const Bytes read = line("<ENQ>00FFQR0D1001000388<CR><LF>");
    ASSERT_EQ(e->control({"write", "EM", "100", "1", "2", "3"}), "ok");
    ASSERT_EQ(e->control({"endcode", "10", "once"}), "ok");
    EXPECT_EQ(show(ask(*e, read)), "<15>00FF10<0D><0A>");
    ASSERT_EQ(e->control({"sumfault", "wrong", "once"}), "ok");
    // The correct sum for this answer is 35. The fault sends 36 and leaves the data as it was.
    EXPECT_EQ(show(ask(*e, read)), "<02>00FF000100020003<03>36<0D><0A>");
    ASSERT_EQ(e->control({"fewdata", "once"}), "ok");
    // Armed together with fewdata, this alters the same answer. The sum is taken over the
    // shortened data, 623 plus 3 for ETX, or 0x272, hence 72; the replaced first byte has no part
    // in it.
    ASSERT_EQ(e->control({"firstbyte", "10", "once"}), "ok");
    EXPECT_EQ(show(ask(*e, read)), "<10>00FF00010002<03>72<0D><0A>");
    // Three answers were altered, so the count is 3, although four switches were used: the two
    // that acted together share one entry.
    EXPECT_EQ(e->control({"fired"}), "ok 3 endcode sum_wrong fewdata+firstbyte");
    EXPECT_EQ(e->control({"frameid"}), "error 1C answers carry no frame ID");
    EXPECT_EQ(e->control({"cpu", "KV", "1"}), "error kv-mc: unknown command 'cpu'");
}

TEST(KvMcSerial, MemWordsUseTheSerialTable) {
    auto e = kvMc({"1c", "1"});
    ASSERT_EQ(e->control({"write", "CM", "5", "1"}), "ok");
    // On the serial line CM starts at D 80000 and CR at B 0x10000, since SD and SM have no name
    // there. The Ethernet engine uses SD and SM instead.
    EXPECT_EQ(e->control({"read", "D", "80005", "1"}), "ok 1");
    ASSERT_EQ(e->control({"writebits", "CR", "0", "1"}), "ok");
    EXPECT_EQ(e->control({"readbits", "B", "0x10000", "1"}), "ok 1");
    EXPECT_EQ(e->control({"read", "SM", "0", "1"}), "error unknown device 'SM'");
    EXPECT_EQ(e->control({"read", "TM", "0", "1"}), "error kv-mc does not offer 'TM'");
}

// Every prefix of a request is waited for, every request is cut whole from a stream, and
// random bytes neither crash nor read past what they were given.
TEST(KvMcEngines, StrictOnPrefixesAndGarbage) {
    struct Stream {
        std::vector<std::string> options;
        Bytes request;
    };
    const Stream kStreams[] = {
        {{"3e", "ascii"}, ascii3E("04010000D*1001000003")},
        {{"4e", "binary"},
         hex("54 00 01 00 00 00 00 FF FF 03 00 0C 00 10 00 01 04 00 00 04 87 01 A8 01 00")},
        {{"1c", "1"}, line("<ENQ>00FFQT002D0800051234R100007ABCDE2")},
        {{"1c", "4", "nosum"}, line("<ENQ>00FFQR0D00010001<CR><LF>")},
    };
    // With a fixed seed the standard prescribes the sequence of mt19937, so a failing run can be
    // repeated.
    std::mt19937 rng(7);
    for (const auto& s : kStreams) {
        SCOPED_TRACE(sim::joinWords(s.options));
        auto e = kvMc(s.options);
        for (std::size_t n = 1; n < s.request.size(); ++n) {
            Bytes prefix(s.request.begin(), s.request.begin() + static_cast<long>(n));
            // 0 means "wait for more", and it must hold up to the last missing byte, including the
            // LF that ends a format 4 request.
            EXPECT_EQ(e->requestLength(prefix.data(), prefix.size()), 0u) << n;
            ask(*e, prefix);  // answered or not, never past its bytes
        }
        Bytes two = s.request;
        two.insert(two.end(), s.request.begin(), s.request.end());
        // With two requests in the buffer, the cut must fall right after the first, or the second
        // would be lost or run into it.
        EXPECT_EQ(e->requestLength(two.data(), two.size()), s.request.size());
        for (int i = 0; i < 2000; ++i) {
            Bytes junk(rng() % 64);
            for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
            // About half of the non-empty junk gets the first byte of a real request, so that it
            // is not turned away for its opening byte alone.
            if (!junk.empty() && rng() % 2 == 0) junk[0] = s.request[0];
            std::size_t cut = e->requestLength(junk.data(), junk.size());
            EXPECT_LE(cut, junk.size());
            // The junk is answered whole, whatever cut says, so the parser also meets bytes that
            // requestLength() would have held back.
            ask(*e, junk);
        }
    }
}

TEST(KvMcFamily, OptionsAndName) {
    struct Option {
        std::vector<std::string> words;
        bool ok;
    };
    const Option kOptions[] = {
        {{"3e", "ascii"}, true},       {{"4e", "binary"}, true}, {{"1c", "1"}, true},
        {{"1c", "4", "nosum"}, true},  {{"1e", "ascii"}, false}, {{"3e"}, false},
        {{"3e", "ascii", "x"}, false}, {{"1c", "2"}, false},     {{"1c", "5"}, false},
        {{"1c", "1", "sum"}, false},   {{"2c", "1"}, false},     {{}, false},
    };
    for (const auto& o : kOptions) {
        std::string error;
        // The transport is UDP in every row, the 1C ones included, so what decides between
        // acceptance and refusal here is the option words.
        auto engine = sim::makeFamilyEngine("kv-mc", o.words, sim::TransportKind::Udp, error);
        EXPECT_EQ(engine != nullptr, o.ok) << sim::joinWords(o.words) << ": " << error;
        // Success and error text exclude each other: an engine comes with an empty text, a null
        // pointer with a reason.
        EXPECT_EQ(error.empty(), o.ok) << error;
    }
    // The added spaces let the name match as a whole word at either end of the list, and keep a
    // longer name that contains it from matching.
    EXPECT_NE((" " + sim::familyNames() + " ").find(" kv-mc "), std::string::npos);
}

// Through the control protocol and real transports: UDP for 3E binary, a pseudo-terminal
// for 1C format 4.
TEST(KvMcFamily, ServesOverUdpAndAPseudoTerminal) {
    sim::Controller controller;
    std::vector<std::string> reply = sim::splitWords(controller.execute("new kv-mc 3e binary udp"));
    ASSERT_EQ(reply.size(), 3u) << sim::joinWords(reply);
    ASSERT_EQ(reply[0], "ok");
    const std::string udpId = reply[1];
    std::uint32_t port = 0;
    ASSERT_TRUE(sim::parseDecimal(reply[2], port));
    // 4660 is 0x1234, expected in the binary answer as 34 12.
    ASSERT_EQ(controller.execute("mem " + udpId + " write EM 100 4660"), "ok");

    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes request = binary3E("01 04 00 00 04 87 01 A8 01 00");
    ASSERT_EQ(::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(request.size()));
    pollfd p{fd, POLLIN, 0};
    // A datagram arrives whole or not at all, so one wait and one recv are enough here, unlike the
    // loop for the terminal below.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    std::uint8_t buf[256];
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    ::close(fd);
    // recv returns -1 on failure, which would become a huge length in the cast below, so the test
    // has to stop here.
    ASSERT_GT(r, 0);
    EXPECT_EQ(sim::toHex(buf, static_cast<std::size_t>(r)), sim::toHex(binaryAnswer3E("34 12")));

    reply = sim::splitWords(controller.execute("new kv-mc 1c 4 pty"));
    ASSERT_EQ(reply.size(), 3u) << sim::joinWords(reply);
    ASSERT_EQ(reply[0], "ok");
    ASSERT_EQ(controller.execute("mem " + reply[1] + " write EM 100 1 2 3"), "ok");
    // For a pseudo-terminal the third word of the reply is a device path instead of a port.
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int tty = ::open(reply[2].c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0) << reply[2];
    termios t{};
    // Raw mode is set before the first byte is sent. In its usual mode a terminal may translate CR
    // and LF, echo input and hold bytes back until a line ends, which would spoil a frame compared
    // byte for byte. The current settings are read first because cfmakeraw changes an existing
    // set.
    ASSERT_EQ(::tcgetattr(tty, &t), 0);
    ::cfmakeraw(&t);
    ::tcsetattr(tty, TCSANOW, &t);
    const Bytes read = line("<ENQ>00FFQR0D1001000388<CR><LF>");
    ASSERT_EQ(::write(tty, read.data(), read.size()), static_cast<ssize_t>(read.size()));
    const Bytes expected = line("<STX>00FF000100020003<ETX>35<CR><LF>");
    Bytes got;
    // The terminal may hand over the answer in pieces, so bytes are collected until the expected
    // number is there. A timeout or a failed read leaves got short, and the comparison shows what
    // is missing.
    while (got.size() < expected.size()) {
        pollfd q{tty, POLLIN, 0};
        if (::poll(&q, 1, 5000) != 1) break;
        ssize_t k = ::read(tty, buf, sizeof buf);
        if (k <= 0) break;
        got.insert(got.end(), buf, buf + k);
    }
    ::close(tty);
    EXPECT_EQ(show(got), show(expected));
    controller.closeAll();
}

}  // namespace
