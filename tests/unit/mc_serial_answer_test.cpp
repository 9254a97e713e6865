// MC serial answers: when the end rules take one as complete, where its sum check lies and
// whether it matches, and what the answer check reads from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mc/mc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, DLE = 0x10, CR = 0x0D,
                       LF = 0x0A;

// Appends the characters up to the closing zero byte, so a 0x00 inside an answer has to come from
// a Bytes list instead. The left operand must already be Bytes for a chain to work: Bytes{ACK} +
// "00FF" gives 5 bytes.
Bytes operator+(Bytes a, const char* text) {
    a.insert(a.end(), text, text + std::string(text).size());
    return a;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Format 5 is the binary one, so ascii follows from the format. A sum check is expected unless
// noSum is passed as true.
McSerialLine line(McFrame frame, int format, bool noSum = false) {
    McSerialLine l;
    l.frame = frame;
    l.format = format;
    l.ascii = format != 5;
    l.noSumCheck = noSum;
    return l;
}

TEST(McSerialAnswer, ShortAnswerLengths) {
    // Indexed by frame, by format - 1, then ACK (0) or NAK (1). For 1C format 1 an ACK is the
    // control byte and 4 characters, 5 in all, and a NAK adds a 2-digit error code, 7 in all. The
    // 2C NAK carries 4 digits, so 7 becomes 11. Format 2 adds 2 for the block number and format 4
    // adds 2 for CR LF.
    const int expected[4][4][2] = {{{5, 7}, {7, 9}, {8, 10}, {7, 9}},
                                   {{7, 11}, {9, 13}, {12, 16}, {9, 13}},
                                   {{11, 15}, {13, 17}, {16, 20}, {13, 17}},
                                   {{17, 21}, {19, 23}, {24, 26}, {19, 23}}};
    const McFrame frames[] = {McFrame::k1C, McFrame::k2C, McFrame::k3C, McFrame::k4C};
    for (int f = 0; f < 4; ++f) {
        for (int format = 1; format <= 4; ++format) {
            int ack = 0;
            int nak = 0;
            mcSerialShortAnswerLengths(frames[f], format, &ack, &nak);
            EXPECT_EQ(ack, expected[f][format - 1][0]) << f << " " << format;
            EXPECT_EQ(nak, expected[f][format - 1][1]) << f << " " << format;
        }
    }
    // Format 5 has no short answers of this kind and must set the lengths to 0. Starting from -1
    // makes a call that writes nothing fail, as the sum would then be -2.
    int ack = -1;
    int nak = -1;
    mcSerialShortAnswerLengths(McFrame::k4C, 5, &ack, &nak);
    EXPECT_EQ(ack + nak, 0);
}

TEST(McSerialAnswer, EndRules) {
    // The sumAt field is the index of the first sum check digit, or -1 when the bytes hold none.
    // Plausible means that the bytes could be a whole answer but that a sum check may still be on
    // its way.
    struct Case {
        const char* what;
        McSerialLine line;
        Bytes bytes;
        EndVerdict verdict;
        int sumAt;
    };
    const McSerialLine oneC1 = line(McFrame::k1C, 1);
    // With STX at 0 and 8 characters behind it, ETX is at 9 and the sum check at 10. A closing CR
    // LF settles the matter even without a sum check. The format 3 answers GG, NN, QACK and QNAK
    // are complete at ETX because they have exactly the short answer length: STX, "00FFGG" and ETX
    // make the 8 bytes listed for 1C. In binary, ETX ends the answer only after a DLE that isn't
    // the second of a pair.
    const Case cases[] = {
        {"1C ACK of 5 bytes", oneC1, Bytes{ACK} + "00FF", EndVerdict::Complete, -1},
        {"1C ACK of 6 bytes never ends", oneC1, Bytes{ACK} + "00FFX", EndVerdict::More, -1},
        {"four bytes are never judged", oneC1, Bytes{ACK} + "00F", EndVerdict::More, -1},
        {"1C NAK of 7 bytes", oneC1, Bytes{NAK} + "00FF0F", EndVerdict::Complete, -1},
        {"ETX last: the sum check may follow", oneC1, Bytes{STX} + "00FF1234" + Bytes{ETX},
         EndVerdict::Plausible, -1},
        {"ETX last without sum checks", line(McFrame::k1C, 1, true),
         Bytes{STX} + "00FF1234" + Bytes{ETX}, EndVerdict::Complete, -1},
        {"ETX third from last", oneC1, Bytes{STX} + "00FF1234" + Bytes{ETX} + "C4",
         EndVerdict::Complete, 10},
        {"format 4: CR LF after the sum check", line(McFrame::k4C, 4),
         Bytes{STX} + "F80000FF03FF0000" + "1234" + Bytes{ETX} + "C4" + Bytes{CR, LF},
         EndVerdict::Complete, 22},
        {"format 4: CR LF without a sum check", line(McFrame::k1C, 4),
         Bytes{STX} + "00FF1234" + Bytes{ETX, CR, LF}, EndVerdict::Complete, -1},
        {"2C format 3 QACK", line(McFrame::k2C, 3), Bytes{STX} + "FB0000QACK" + Bytes{ETX},
         EndVerdict::Complete, -1},
        {"2C format 3 QACK with its sum check", line(McFrame::k2C, 3),
         Bytes{STX} + "FB0000QACK" + Bytes{ETX} + "2B", EndVerdict::Complete, 12},
        {"1C format 3 GG", line(McFrame::k1C, 3), Bytes{STX} + "00FFGG" + Bytes{ETX},
         EndVerdict::Complete, -1},
        {"1C format 3 NN", line(McFrame::k1C, 3), Bytes{STX} + "00FFNN06" + Bytes{ETX},
         EndVerdict::Complete, -1},
        {"3C format 3 QNAK", line(McFrame::k3C, 3), Bytes{STX} + "F90000FF00QNAKC059" + Bytes{ETX},
         EndVerdict::Complete, -1},
        {"binary: DLE ETX last", line(McFrame::k4C, 5),
         Bytes{DLE, STX, 12, 0, 0xF8, 0, 0, 0xFF, 0xFF, 3, 0, 0, 0xFF, 0xFF, 0, 0, DLE, ETX},
         EndVerdict::Plausible, -1},
        {"binary: a doubled DLE before ETX is data", line(McFrame::k4C, 5),
         Bytes{DLE, STX, 14, 0, 0xF8, 0, 0, 0xFF, 0xFF, 3, 0, 0, 0xFF, 0xFF, 0, 0, DLE, DLE, ETX},
         EndVerdict::More, -1},
        {"binary: the sum check after DLE ETX", line(McFrame::k4C, 5),
         Bytes{DLE, STX, 12, 0, 0xF8, 0, 0, 0xFF, 0xFF, 3, 0, 0, 0xFF, 0xFF, 0, 0, DLE, ETX} + "00",
         EndVerdict::Complete, 18},
    };
    for (const Case& c : cases) {
        const McSerialEnd end =
            mcSerialEnd(c.line, c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(end.verdict, c.verdict) << c.what;
        EXPECT_EQ(end.sumAt, c.sumAt) << c.what;
        // The rule made once for a line and judged by judgeEnd must reach the same verdict as
        // mcSerialEnd, or a reader using the one would stop at a different byte than the other.
        const EndRule rule = mcSerialEndRule(c.line);
        EXPECT_EQ(judgeEnd(rule, c.bytes.data(), static_cast<int>(c.bytes.size())), c.verdict)
            << c.what;
    }
}

TEST(McSerialAnswer, SumChecks) {
    const McSerialLine oneC1 = line(McFrame::k1C, 1);
    // "00FF1234" ETX sums to 0x2B9.
    const Bytes good = Bytes{STX} + "00FF1234" + Bytes{ETX} + "B9";
    // The sum leaves out STX and takes in ETX: the eight characters give 0x1B6, ETX makes it
    // 0x1B9, and the low byte is sent as the two characters "B9".
    EXPECT_TRUE(mcSerialSumMatches(oneC1, good.data(), static_cast<int>(good.size())));
    const Bytes wrong = Bytes{STX} + "00FF1234" + Bytes{ETX} + "BA";
    EXPECT_FALSE(mcSerialSumMatches(oneC1, wrong.data(), static_cast<int>(wrong.size())));
    const Bytes lower = Bytes{STX} + "00FF123A" + Bytes{ETX} + "c6";
    // The value is right (0x1C6 ends in C6), but the digits are compared as upper-case characters,
    // so "c6" is refused and "C6" below is accepted.
    EXPECT_FALSE(mcSerialSumMatches(oneC1, lower.data(), static_cast<int>(lower.size())));
    const Bytes upper = Bytes{STX} + "00FF123A" + Bytes{ETX} + "C6";
    EXPECT_TRUE(mcSerialSumMatches(oneC1, upper.data(), static_cast<int>(upper.size())));
    // Binary: a doubled DLE counts once (0x0E + 0xF8 + 0xFF + 0xFF + 0x10 = 0x314).
    const Bytes binary =
        Bytes{DLE, STX, 14, 0, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, DLE, DLE, 0, DLE, ETX} +
        "14";
    // The DLE STX in front and the DLE ETX behind are left out of the sum. Counting both bytes of
    // the doubled DLE would give 24 instead of 14.
    EXPECT_TRUE(
        mcSerialSumMatches(line(McFrame::k4C, 5), binary.data(), static_cast<int>(binary.size())));
}

// Binary answers full of DLE bytes (single, doubled, tripled, at the edges of the data and
// before the trailer): the sum check counts each doubled DLE once, and the answer check
// collapses the pairs exactly as a byte-by-byte walk does, moving the rest down and leaving
// zeros behind.
namespace dle_walk {

// The byte-by-byte walks the two checks are held to.
std::uint8_t sumCountingPairsOnce(const std::uint8_t* b, int s) {
    // The index s is where the sum check begins, just past DLE ETX. Starting at 2 skips DLE STX,
    // and stopping at s - 2 skips the trailer. The sum wraps at 8 bits.
    std::uint8_t sum = 0;
    for (int i = 2; i < s - 2; ++i) {
        sum = static_cast<std::uint8_t>(sum + b[i]);
        // The bound keeps a DLE that ends the data from pairing with the DLE of the trailer. Three
        // DLEs in a row count as one pair and one single, 0x20 in all.
        if (b[i] == DLE && i + 1 < s - 2 && b[i + 1] == DLE) ++i;
    }
    return sum;
}
int collapsePairs(std::uint8_t* b, int r) {
    // Finds the DLE of the trailer in an answer of r bytes: at r - 2 if DLE ETX comes last, at r -
    // 4 if two sum digits follow. A sum digit is a printable character, so it can't be taken for
    // DLE.
    int end = b[r - 2] == DLE ? r - 2 : r - 4;
    for (int i = 2; i < end - 1; ++i) {
        if (b[i] == DLE && b[i + 1] == DLE) {
            // Drops the second DLE and moves all that follows, trailer and sum digits included,
            // down by one. The loop then steps past the DLE kept, so three in a row become two and
            // not one.
            std::memmove(b + i + 1, b + i + 2, static_cast<std::size_t>(r - i - 2));
            b[r - 1] = 0;
            --end;
        }
    }
    return end;
}

}  // namespace dle_walk

TEST(McSerialAnswer, DoubledDlesInLongBinaryAnswers) {
    const McSerialLine binary = line(McFrame::k4C, 5);
    const char* hex = "0123456789ABCDEF";
    std::uint32_t seed = 7;
    // A fixed seed gives the same 400 answers in each run, so the trial number in a failure
    // message is enough to find the answer again. The upper 16 bits are used.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int trial = 0; trial < 400; ++trial) {
        // DLE STX, the length, the fixed header and end code, data, DLE ETX, the sum.
        Bytes body = {DLE, STX, 0, 0, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
        // Data as the controller sends it, each DLE doubled; every fourth answer also has
        // single DLEs (a line fault), which only the collapse below looks at.
        const bool wellFormed = trial % 4 != 0;
        int data = static_cast<int>(next() % 300);
        // The length's low byte would be 0x10 for 4 or 260 data bytes, and the frame built here
        // doesn't double its length field. Its high byte is 0 or 1, so it needs no such care.
        if (((data + 12) & 0xFF) == DLE) ++data;  // a length byte that needs no doubling
        for (int k = 0; k < data; ++k) {
            const unsigned pick = next() % 8;
            // About three bytes in eight are forced to DLE, which makes long runs likely. A random
            // byte can also turn out as 0x10, so the doubling below tests the byte itself and not
            // how it was picked.
            const std::uint8_t byte = pick < 3 ? DLE : static_cast<std::uint8_t>(next());
            body.push_back(byte);
            if (byte == DLE && wellFormed) body.push_back(DLE);
        }
        // Counts the 12 fixed bytes from 0xF8 to the end code and the data before doubling. The
        // added DLEs are not in it: 5 data bytes give 17, however many of them were doubled.
        const int length = data + 12;
        body[2] = static_cast<std::uint8_t>(length);
        body[3] = static_cast<std::uint8_t>(length >> 8);
        body.push_back(DLE);
        body.push_back(ETX);
        const int sumAt = static_cast<int>(body.size());
        const std::uint8_t sum = dle_walk::sumCountingPairsOnce(body.data(), sumAt);
        Bytes frame = body + Bytes{static_cast<std::uint8_t>(hex[sum >> 4]),
                                   static_cast<std::uint8_t>(hex[sum & 15])};
        const int r = static_cast<int>(frame.size());
        if (wellFormed) {
            // The sum is checked first, on the bytes as they came from the line, because the
            // answer check further down rewrites the frame.
            ASSERT_TRUE(mcSerialSumMatches(binary, frame.data(), r)) << trial;
            Bytes off = frame;
            // Puts a different valid digit in the last place, 1 for 0 and 0 for the rest, so the
            // refusal is due to the value and not to a bad character.
            off[r - 1] = static_cast<std::uint8_t>(off[r - 1] == '0' ? '1' : '0');
            ASSERT_FALSE(mcSerialSumMatches(binary, off.data(), r)) << trial;
        }

        // The reference needs its own copy, taken before the call, since mcSerialCheckResponse
        // collapses the pairs inside the buffer it is given.
        Bytes expected = frame;
        const int end = dle_walk::collapsePairs(expected.data(), r);
        Answer answer{};
        ASSERT_TRUE(mcSerialCheckResponse(binary, frame.data(), r, &answer)) << trial;
        // Compares the whole buffer, so the moved trailer and the zeros left at the end must match
        // too, not just the data.
        ASSERT_EQ(frame, expected) << trial;
        if (wellFormed) {
            EXPECT_EQ(end - 16, data) << trial;
        }
        if (length > 12) {
            EXPECT_EQ(answer.dataOffset, 16) << trial;
            // The data length is the smaller of what the length field claims and what is left
            // after the collapse. In an answer with single DLEs, two that happen to be neighbours
            // count as a pair: 10 data bytes with one such pair leave 9.
            EXPECT_EQ(answer.dataLength, std::min(length - 12, std::max(end - 16, 0))) << trial;
        }
    }
}

TEST(McSerialAnswer, Check) {
    struct Case {
        const char* what;
        McSerialLine line;
        Bytes bytes;
        bool known;
        std::uint16_t endCode;
        int dataOffset;
        int dataLength;
    };
    // The sum check is not verified here: "C4" is accepted behind data whose sum ends in B9, as
    // comparing it is the work of mcSerialSumMatches. Data start behind the header, at 1 + 4 = 5
    // for 1C, 7 with a block number, 17 for 4C and 11 after QACK. A NAK with code 00 is refused
    // because an end code of 0 would read as success. A binary length of 0xFF claims 243 data
    // bytes, but only the 2 that arrived are reported.
    const Case cases[] = {
        {"1C ACK", line(McFrame::k1C, 1), Bytes{ACK} + "00FF", true, 0, 0, 0},
        {"1C NAK 0F", line(McFrame::k1C, 1), Bytes{NAK} + "00FF0F", true, 0x0F, 0, 0},
        {"4C NAK 0123", line(McFrame::k4C, 1), Bytes{NAK} + "F80000FF03FF0000" + "0123", true,
         0x0123, 0, 0},
        {"NAK 00 is no success", line(McFrame::k1C, 1), Bytes{NAK} + "00FF00", false, 0, 0, 0},
        {"NAK without hexadecimal digits", line(McFrame::k1C, 1), Bytes{NAK} + "00FFZZ", false, 0,
         0, 0},
        {"1C data with sum check", line(McFrame::k1C, 1),
         Bytes{STX} + "00FF1234" + Bytes{ETX} + "C4", true, 0, 5, 4},
        {"1C data without sum check", line(McFrame::k1C, 1), Bytes{STX} + "00FF1234" + Bytes{ETX},
         true, 0, 5, 4},
        {"1C format 2 skips the block number", line(McFrame::k1C, 2),
         Bytes{STX} + "0000FF1234" + Bytes{ETX} + "C4", true, 0, 7, 4},
        {"4C format 4 data", line(McFrame::k4C, 4),
         Bytes{STX} + "F80000FF03FF0000" + "1234" + Bytes{ETX} + "C4" + Bytes{CR, LF}, true, 0, 17,
         4},
        {"1C format 3 GG", line(McFrame::k1C, 3), Bytes{STX} + "00FFGG" + Bytes{ETX} + "00", true,
         0, 0, 0},
        {"1C format 3 NN 06", line(McFrame::k1C, 3), Bytes{STX} + "00FFNN06" + Bytes{ETX} + "00",
         true, 6, 0, 0},
        {"2C format 3 QACK without data", line(McFrame::k2C, 3),
         Bytes{STX} + "FB0000QACK" + Bytes{ETX}, true, 0, 0, 0},
        {"2C format 3 QACK with data", line(McFrame::k2C, 3),
         Bytes{STX} + "FB0000QACK1234" + Bytes{ETX} + "00", true, 0, 11, 4},
        {"3C format 3 QNAK", line(McFrame::k3C, 3),
         Bytes{STX} + "F90000FF00QNAKC059" + Bytes{ETX} + "00", true, 0xC059, 0, 0},
        {"2C format 3 without QACK", line(McFrame::k2C, 3), Bytes{STX} + "FB00001234" + Bytes{ETX},
         false, 0, 0, 0},
        {"2C with a wrong frame ID", line(McFrame::k2C, 1), Bytes{ACK} + "FA0000", false, 0, 0, 0},
        {"unknown first byte", line(McFrame::k1C, 1), Bytes{0x00} + "00FF", false, 0, 0, 0},
        {"binary read of one word 0x10, stored once", line(McFrame::k4C, 5),
         Bytes{DLE, STX,  14,   0, 0xF8, 0,   0,   0xFF, 0xFF, 3,  0,
               0,   0xFF, 0xFF, 0, 0,    DLE, DLE, 0,    DLE,  ETX} +
             "00",
         true, 0, 16, 2},
        {"binary end code", line(McFrame::k4C, 5),
         Bytes{DLE, STX, 12, 0, 0xF8, 0, 0, 0xFF, 0xFF, 3, 0, 0, 0xFF, 0xFF, 0x59, 0xC0, DLE, ETX},
         true, 0xC059, 0, 0},
        {"binary length past what arrived", line(McFrame::k4C, 5),
         Bytes{DLE, STX, 0xFF, 0,    0xF8, 0, 0, 0xFF, 0xFF, 3,
               0,   0,   0xFF, 0xFF, 0,    0, 1, 2,    DLE,  ETX},
         true, 0, 16, 2},
        {"binary without the 0xFFFF marker", line(McFrame::k4C, 5),
         Bytes{DLE, STX, 12, 0, 0xF8, 0, 0, 0xFF, 0xFF, 3, 0, 0, 0xFF, 0xFE, 0, 0, DLE, ETX}, false,
         0, 0, 0},
        {"an ASCII answer read as binary",
         [] {
             // The helper ties ascii to the format, so this mix of format 1 and binary has to be
             // set by hand.
             McSerialLine l = line(McFrame::k1C, 1);
             l.ascii = false;
             return l;
         }(),
         Bytes{ACK} + "00FF", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The check may rewrite its buffer, so it gets a copy and the table keeps the bytes as
        // sent.
        Bytes b = c.bytes;
        Answer a{1, 1, 1};
        EXPECT_EQ(mcSerialCheckResponse(c.line, b.data(), static_cast<int>(b.size()), &a), c.known)
            << c.what;
        // For a refused answer only the return value counts; the zeros in its table row are not
        // compared.
        if (!c.known) continue;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.endCode, c.endCode) << c.what;
        EXPECT_EQ(a.dataOffset, c.dataOffset) << c.what;
        EXPECT_EQ(a.dataLength, c.dataLength) << c.what;
        // Looks at the original bytes, because in b the pair has already been collapsed.
        if (!c.line.ascii && c.bytes.size() > 17 && c.bytes[16] == DLE && c.bytes[17] == DLE) {
            // The doubled DLE is stored once, the data after it move down.
            EXPECT_EQ(b[16], DLE);
            // The data were 0x10 0x10 0x00 on the line, so the 0x00 from index 18 is now at 17.
            EXPECT_EQ(b[17], 0x00);
        }
    }
}

TEST(McSerialAnswer, StartChecks) {
    const Bytes dle{DLE, STX, 0, 0, 0xF8};
    const Bytes zero{0, 0, 0, 0, 0};
    // The verdict needs 5 bytes. With 4 the check stays undecided even for zeros, which it refuses
    // once the fifth is there. The same binary start passes one check and fails the other.
    EXPECT_EQ(mcSerialStartWithDle(dle.data(), 5), StartVerdict::Passed);
    EXPECT_EQ(mcSerialStartWithoutDle(dle.data(), 5), StartVerdict::Failed);
    EXPECT_EQ(mcSerialStartWithDle(zero.data(), 5), StartVerdict::Failed);
    EXPECT_EQ(mcSerialStartWithDle(zero.data(), 4), StartVerdict::Undecided);
}

}  // namespace
