// How the simulated MELSEC controller cuts requests from a byte stream, how long its
// protocol faults last, and that no input makes it misbehave.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/text.h"
#include "mc/mc_engine.h"
#include "sim_bytes.h"

namespace {

using sim::McEngine;
using sim::McFrame;

// One complete request together with the engine settings it is written for: frame and ascii go
// straight into the McEngine constructor, so the same bytes are never tried under another frame
// type.
struct StreamCase {
    McFrame frame;
    bool ascii;
    Bytes request;
};

// The E3 and E4 rows carry their own length: in the first, 10 00 (low byte first) announces the 16
// bytes that follow it, 25 in all. The E1 rows have no such field, so their end follows from the
// command and the point count. In the 02 row, 03 00 means three bits packed two to a byte, hence
// the two data bytes 10 10. When adding a row, keep count and data in step, or the cut lands
// elsewhere.
const StreamCase kStreamCases[] = {
    {McFrame::E3, false,
     hex("50 00 00 FF FF 03 00 10 00 14 00 01 14 00 00 64 00 00 A8 02 00 34 12 CD AB")},
    {McFrame::E4, false,
     hex("54 00 01 00 00 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 01 00")},
    {McFrame::E3, true, text("500000FF03FF000020001414010000D*0001000002ABCD1234")},
    {McFrame::E4, true, text("54000001000000FF03FF000018001404010000D*0000000001")},
    {McFrame::E1, false, hex("03 FF 14 00 64 00 00 00 20 44 02 00 34 12 CD AB")},
    {McFrame::E1, false, hex("02 FF 14 00 05 00 00 00 20 4D 03 00 10 10")},
    {McFrame::E1, false, hex("05 FF 14 00 01 00 64 00 00 00 20 44 34 12")},
    {McFrame::E1, false, hex("0F FF 14 00 00 00 00 04 02 00 34 12 78 56")},
    {McFrame::E1, true, text("03FF00144420000000640100ABCD")},
    {McFrame::E1, true, text("02FF00144D200000000503001010")},
    {McFrame::E1, true, text("0EFF0014000000000200")},
};

TEST(McStream, RequestIsCutWholeFromAnyPrefixAndFromTwoInARow) {
    for (const auto& c : kStreamCases) {
        McEngine engine(c.frame, c.ascii);
        SCOPED_TRACE(sim::toHex(c.request));
        // Runs from zero bytes up to one short of the whole request. A result of 0 means that more
        // bytes are needed, so the full length must not be part of this loop.
        for (std::size_t n = 0; n < c.request.size(); ++n) {
            ASSERT_EQ(engine.requestLength(c.request.data(), n), 0u) << "prefix of " << n;
        }
        Bytes two = c.request;
        two.insert(two.end(), c.request.begin(), c.request.end());
        // The second request must not be counted in: what lies past the returned length is the
        // start of the next request.
        EXPECT_EQ(engine.requestLength(two.data(), two.size()), c.request.size());
    }
}

TEST(McStream, BytesThatAreNoRequestAreTakenAtOnce) {
    McEngine e3(McFrame::E3, false);
    // D0 begins an answer rather than a request, so waiting for more bytes could never complete
    // it. The engine has to report the whole buffer as consumed instead of 0, and then stay
    // silent.
    Bytes junk = hex("D0 00 00 FF");
    EXPECT_EQ(e3.requestLength(junk.data(), junk.size()), junk.size());
    EXPECT_TRUE(e3.answer(junk.data(), junk.size()).empty());
    McEngine e1(McFrame::E1, true);
    Bytes unknown = text("17FF0014");
    EXPECT_EQ(e1.requestLength(unknown.data(), unknown.size()), unknown.size());
    // Unlike the E3 junk, an unknown E1 command does get an answer: the command with 80 hex added
    // (17 becomes 97), then the end code 50.
    EXPECT_EQ(sim::toHex(e1.answer(unknown.data(), unknown.size())), sim::toHex(text("9750")));
}

TEST(McFaults, LimitedFaultsRunOutAndClearEndsThem) {
    McEngine engine(McFrame::E3, false);
    Bytes read = hex("50 00 00 FF FF 03 00 0C 00 14 00 01 04 00 00 64 00 00 A8 01 00");
    // The end code sits at offset 9, behind seven header bytes and the two length bytes, low byte
    // first: 59 C0 gives 0x59 | 0xC0 << 8 = 0xC059. An answer too short to hold it yields -1,
    // which equals no expected code.
    auto endCode = [&] {
        Bytes a = engine.answer(read.data(), read.size());
        return a.size() >= 11 ? a[9] | (a[10] << 8) : -1;
    };
    ASSERT_EQ(engine.control({"endcode", "C059", "once"}), "ok");
    EXPECT_EQ(endCode(), 0xC059);
    EXPECT_EQ(endCode(), 0);

    ASSERT_EQ(engine.control({"endcode", "4031", "times", "2"}), "ok");
    // Shows the answers still to be spoiled and the code as 2:4031. Asking does not use one up,
    // since both faulty answers still follow.
    EXPECT_EQ(engine.control({"faults"}), "ok endcode=2:4031 subheader=off fewdata=off");
    EXPECT_EQ(endCode(), 0x4031);
    EXPECT_EQ(endCode(), 0x4031);
    EXPECT_EQ(endCode(), 0);

    // Set without a limit, so only the clear below can account for the normal D0 in the next
    // answer.
    ASSERT_EQ(engine.control({"subheader"}), "ok");
    ASSERT_EQ(engine.control({"clear"}), "ok");
    EXPECT_EQ(engine.answer(read.data(), read.size())[0], 0xD0);
}

TEST(McFaults, EndCodeFaultLeavesMemoryAlone) {
    McEngine engine(McFrame::E3, false);
    Bytes write = hex("50 00 00 FF FF 03 00 0E 00 14 00 01 14 00 00 64 00 00 A8 01 00 34 12");
    ASSERT_EQ(engine.control({"endcode", "C051", "once"}), "ok");
    // This answer uses up the single fault. The same bytes sent again below do write, and 34 12 is
    // then read back as 0x1234 = 4660.
    engine.answer(write.data(), write.size());
    EXPECT_EQ(engine.control({"read", "D", "100", "1"}), "ok 0");
    engine.answer(write.data(), write.size());
    EXPECT_EQ(engine.control({"read", "D", "100", "1"}), "ok 4660");
}

TEST(McFaults, FewDataSkipsAnswersWithoutData) {
    McEngine engine(McFrame::E1, false);
    Bytes write = hex("03 FF 14 00 64 00 00 00 20 44 01 00 34 12");
    Bytes read = hex("01 FF 14 00 64 00 00 00 20 44 01 00");
    ASSERT_EQ(engine.control({"fewdata", "once"}), "ok");
    // A write answer has no data to cut, so it goes out as usual and the fault stays armed for the
    // first read. The order write, read, read is what shows this.
    EXPECT_EQ(sim::toHex(engine.answer(write.data(), write.size())), "8300");
    EXPECT_EQ(sim::toHex(engine.answer(read.data(), read.size())), "8100");
    EXPECT_EQ(sim::toHex(engine.answer(read.data(), read.size())), "81003412");
}

TEST(McControl, RefusesWhatItDoesNotKnow) {
    McEngine engine(McFrame::E3, true);
    // Several entries sit just past a limit: 65536 is one more than a word holds, and reading 2
    // from 16777215 (0xFFFFFF) would run over the last 24-bit address. 1F is refused for D because
    // that device is numbered in decimal.
    const std::vector<std::vector<std::string>> bad = {
        {"bogus"},
        {"endcode"},
        {"endcode", "0"},
        {"endcode", "12345"},
        {"endcode", "C059", "twice"},
        {"endcode", "C059", "times", "0"},
        {"fewdata", "0"},
        {"subheader", "extra"},
        {"cpu", "NAME-LONGER-THAN-16", "1"},
        {"cpu", "NAME"},
        {"write", "Q", "0", "1"},
        {"write", "D", "100"},
        {"write", "D", "1F", "1"},
        {"write", "D", "100", "65536"},
        {"read", "D", "100"},
        {"read", "D", "100", "0"},
        {"read", "D", "16777215", "2"},
        {"writebits", "D", "0", "1"},
        {"writebits", "M", "0", "2"},
        {"readbits", "W", "0", "1"},
        {"bufread", "0", "0"},
        {"zero", "now"},
    };
    for (const auto& words : bad) {
        // rfind with position 0 can match only at the very start, so this tests for the prefix
        // "error".
        EXPECT_EQ(engine.control(words).rfind("error", 0), 0u) << sim::joinWords(words);
    }
    McEngine oneE(McFrame::E1, false);
    // E1 answers carry a one-byte end code, as in 8300, so C059 cannot fit. 5B would fit but is
    // refused as well.
    EXPECT_EQ(oneE.control({"endcode", "5B"}).rfind("error", 0), 0u);
    EXPECT_EQ(oneE.control({"endcode", "C059"}).rfind("error", 0), 0u);
}

TEST(McControl, HexadecimalNumberedDevicesTakeHexadecimalNumbers) {
    McEngine engine(McFrame::E3, false);
    ASSERT_EQ(engine.control({"writebits", "X", "1F", "1"}), "ok");
    // X1F is bit 31. The word read from X10 starts at bit 16, so the bit lands at position 15,
    // worth 32768.
    EXPECT_EQ(engine.control({"read", "X", "10", "1"}), "ok 32768");
    EXPECT_EQ(engine.control({"read", "X", "0x10", "1"}), "ok 32768");
    ASSERT_EQ(engine.control({"write", "D*", "0x10", "9"}), "ok");
    EXPECT_EQ(engine.control({"read", "D", "16", "1"}), "ok 9");
    ASSERT_EQ(engine.control({"zero"}), "ok");
    EXPECT_EQ(engine.control({"read", "D", "16", "1"}), "ok 0");
}

// Every cut of every request and random noise: answers stay well formed or absent, and
// nothing reads out of bounds (run under the sanitizers).
TEST(McRobustness, TruncatedAndRandomInput) {
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (const auto& c : kStreamCases) {
        McEngine engine(c.frame, c.ascii);
        for (std::size_t n = 0; n <= c.request.size(); ++n) {
            engine.requestLength(c.request.data(), n);
            engine.answer(c.request.data(), n);
        }
        for (int round = 0; round < 2000; ++round) {
            Bytes noise = c.request;
            // Lengths run from 0 to seven bytes more than the request, and added bytes are zero.
            // The empty case is why the loop below tests noise.empty() before taking a remainder
            // by its size.
            noise.resize(random() % (c.request.size() + 8));
            for (int k = 0; k < 3 && !noise.empty(); ++k) {
                noise[random() % noise.size()] = static_cast<std::uint8_t>(random());
            }
            std::size_t len = engine.requestLength(noise.data(), noise.size());
            ASSERT_LE(len, noise.size());
            Bytes a = engine.answer(noise.data(), noise.size());
            ASSERT_LE(a.size(), 4096u);
        }
    }
}

}  // namespace
