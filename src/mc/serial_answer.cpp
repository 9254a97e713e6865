// MC serial answers: when one is complete on the line, its sum check, and what it says
// (ACK, NAK with its end code, STX with data, format 3's GG/NN and QACK/QNAK, and the binary
// answer with its doubled DLEs).
#include <cstring>

#include "core/checks.h"
#include "core/text_fields.h"
#include "mc/serial.h"

using namespace mcctl;

namespace {

// ackLength / nakLength by frame (1C to 4C) and format (1 to 4).
constexpr int kShortAnswers[4][4][2] = {
    {{5, 7}, {7, 9}, {8, 10}, {7, 9}},
    {{7, 11}, {9, 13}, {12, 16}, {9, 13}},
    {{11, 15}, {13, 17}, {16, 20}, {13, 17}},
    {{17, 21}, {19, 23}, {24, 26}, {19, 23}},
};

int frameIndex(McFrame f) {
    return static_cast<int>(f) - static_cast<int>(McFrame::k1C);
}

bool textIs(const std::uint8_t* b, int count, int at, const char* text) {
    return at >= 0 && textAt(b, count, at, text);
}

// A DLE ETX pair at `at` that is a trailer, not the second half of a doubled DLE followed
// by ETX data: the byte before is no DLE, or is the second of a doubled pair.
bool trailerAt(const std::uint8_t* b, int at) {
    return b[at] == kDle && b[at + 1] == kEtx &&
           (at < 1 || b[at - 1] != kDle || (at >= 2 && b[at - 2] == kDle));
}

// The first doubled DLE (two DLE bytes, both before `end`) from `from` on, or -1. Taken from
// the start of the data and again two bytes after each pair found, this pairs the DLEs left
// to right as the sender doubled them.
int nextDoubledDle(const std::uint8_t* b, int from, int end) {
    while (from < end - 1) {
        const void* hit = std::memchr(b + from, kDle, static_cast<std::size_t>(end - 1 - from));
        if (hit == nullptr) return -1;
        const int d = static_cast<int>(static_cast<const std::uint8_t*>(hit) - b);
        if (b[d + 1] == kDle) return d;
        from = d + 1;
    }
    return -1;
}

constexpr int kFlagNoSum = 1 << 8;
constexpr int kFlagNoTextShortAnswers = 1 << 9;

EndVerdict judgeSerial(const EndRule& rule, const std::uint8_t* bytes, int count) {
    McSerialLine line;
    line.frame = static_cast<McFrame>(static_cast<int>(McFrame::k1C) + (rule.flags & 3));
    line.format = (rule.flags >> 4) & 7;
    line.noSumCheck = (rule.flags & kFlagNoSum) != 0;
    line.textShortAnswers = (rule.flags & kFlagNoTextShortAnswers) == 0;
    return mcSerialEnd(line, bytes, count).verdict;
}

StartVerdict startCheck(const std::uint8_t* bytes, int count, bool dle) {
    if (count <= 4) return StartVerdict::Undecided;
    const std::uint8_t b = bytes[0];
    if (b == kAck || b == kNak || b == kStx || (dle && b == kDle)) return StartVerdict::Passed;
    return StartVerdict::Failed;
}

}  // namespace

void mcSerialShortAnswerLengths(McFrame frame, int format, int* ackLength, int* nakLength) {
    const int f = frameIndex(frame);
    if (f < 0 || f > 3 || format < 1 || format > 4) {
        *ackLength = 0;
        *nakLength = 0;
        return;
    }
    *ackLength = kShortAnswers[f][format - 1][0];
    *nakLength = kShortAnswers[f][format - 1][1];
}

McSerialEnd mcSerialEnd(const McSerialLine& line, const std::uint8_t* b, int r) {
    const McSerialEnd more{EndVerdict::More, -1};
    if (r <= 4) return more;
    int ack = 0;
    int nak = 0;
    mcSerialShortAnswerLengths(line.frame, line.format, &ack, &nak);
    const bool oneC = line.frame == McFrame::k1C;
    const std::uint8_t last = b[r - 1];
    // Complete without data: ACK; format 3's STX "GG"/"QACK" ETX; NAK; STX "NN"/"QNAK" ETX.
    if (b[0] == kAck && r == ack) return {EndVerdict::Complete, -1};
    const bool texts = line.textShortAnswers;
    if (texts && b[0] == kStx && r == ack && last == kEtx &&
        ((oneC && b[r - 3] == 'G' && b[r - 2] == 'G') || textIs(b, r, r - 5, "QACK"))) {
        return {EndVerdict::Complete, -1};
    }
    if (b[0] == kNak && r == nak) return {EndVerdict::Complete, -1};
    if (texts && b[0] == kStx && r == nak && last == kEtx &&
        ((oneC && b[r - 5] == 'N' && b[r - 4] == 'N') || textIs(b, r, r - 9, "QNAK"))) {
        return {EndVerdict::Complete, -1};
    }
    if (b[0] == kStx && line.format == 4) {
        if (b[r - 2] == kCr && last == kLf) {
            return {EndVerdict::Complete, b[r - 5] == kEtx ? r - 4 : -1};
        }
    } else if (b[0] == kStx) {
        // ETX last: the sum check may still be on its way, unless there is none.
        if (last == kEtx) {
            return {line.noSumCheck ? EndVerdict::Complete : EndVerdict::Plausible, -1};
        }
        if (b[r - 3] == kEtx) return {EndVerdict::Complete, r - 2};
    }
    if (line.format == 5 && r >= 18) {
        if (trailerAt(b, r - 2)) {
            return {line.noSumCheck ? EndVerdict::Complete : EndVerdict::Plausible, -1};
        }
        if (trailerAt(b, r - 4)) return {EndVerdict::Complete, r - 2};
    }
    return more;
}

EndRule mcSerialEndRule(const McSerialLine& line) {
    int ack = 0;
    int nak = 0;
    mcSerialShortAnswerLengths(line.frame, line.format, &ack, &nak);
    const int flags = (frameIndex(line.frame) & 3) | ((line.format & 7) << 4) |
                      (line.noSumCheck ? kFlagNoSum : 0) |
                      (line.textShortAnswers ? 0 : kFlagNoTextShortAnswers);
    return EndRule{judgeSerial, 0, ack, nak, flags};
}

StartVerdict mcSerialStartWithDle(const std::uint8_t* bytes, int count) {
    return startCheck(bytes, count, true);
}

StartVerdict mcSerialStartWithoutDle(const std::uint8_t* bytes, int count) {
    return startCheck(bytes, count, false);
}

SerialReceiveRules mcSerialReceiveRules(const McSerialLine& line) {
    return SerialReceiveRules{
        .startCheck = line.dleMayStart ? mcSerialStartWithDle : mcSerialStartWithoutDle,
        .startCheckAfterMs = kMcSerialStartCheckMs,
    };
}

bool mcSerialSumMatches(const McSerialLine& line, const std::uint8_t* b, int r) {
    const int s = mcSerialEnd(line, b, r).sumAt;
    if (s < 0 || s + 2 > r) return true;
    std::uint8_t sum = 0;
    if (line.format == 5) {
        // From after DLE STX up to the trailer's DLE, a doubled DLE counted once: the sum
        // of all those bytes, less one DLE for each doubled pair (pairs taken left to right).
        const int end = s - 2;
        if (end > 2) {
            sum = sum8(b + 2, end - 2);
            for (int d = nextDoubledDle(b, 2, end); d >= 0; d = nextDoubledDle(b, d + 2, end)) {
                sum = static_cast<std::uint8_t>(sum - kDle);
            }
        }
    } else {
        sum = mcSumCheck(b, 1, s);
    }
    return checkTextMatches(b + s, sum);
}

namespace {

bool checkBinary(std::uint8_t* b, int r, Answer* out) {
    if (r < 4) return false;
    // Where the data end: before DLE ETX, and before the sum check when there is one.
    int end = b[r - 2] == kDle ? r - 2 : r - 4;
    // Each doubled DLE before `end` loses its second byte (pairs taken left to right); what
    // follows moves down, and the bytes freed at the end of the answer become 0. The
    // doubled pairs are found with memchr and the kept runs moved once each.
    int kept = 2;  // where the next kept run goes
    int run = 2;   // where it starts
    for (int d = nextDoubledDle(b, 2, end); d >= 0; d = nextDoubledDle(b, d + 2, end)) {
        if (kept != run) std::memmove(b + kept, b + run, static_cast<std::size_t>(d + 1 - run));
        kept += d + 1 - run;
        run = d + 2;
    }
    if (kept != run) {
        const int removed = run - kept;
        std::memmove(b + kept, b + run, static_cast<std::size_t>(r - run));
        std::memset(b + r - removed, 0, static_cast<std::size_t>(removed));
        end -= removed;
    }
    if (r < 16 || b[0] != kDle || b[1] != kStx || b[4] != 0xF8 || b[12] != 0xFF || b[13] != 0xFF) {
        return false;
    }
    out->endCode = static_cast<std::uint16_t>(b[14] | (b[15] << 8));
    const int length = b[2] | (b[3] << 8);
    if (length > 12) {
        out->dataOffset = 16;
        // Only bytes that arrived count, whatever the length field says.
        const int arrived = end - 16;
        out->dataLength = length - 12 < arrived ? length - 12 : (arrived > 0 ? arrived : 0);
    }
    return true;
}

std::uint16_t endCodeAt(const std::uint8_t* b, int r, int at, int width) {
    if (at + width > r) width = r - at > 0 ? r - at : 0;
    return width > 0 ? static_cast<std::uint16_t>(hexField(b + at, width)) : 0;
}

bool checkAscii(const McSerialLine& line, const std::uint8_t* b, int r, Answer* out) {
    if (r < 1) return false;
    const std::uint8_t start = b[0];
    if (start != kStx && start != kAck && start != kNak) return false;
    int p = line.format == 2 ? 3 : 1;
    const bool oneC = line.frame == McFrame::k1C;
    const int codeWidth = oneC ? 2 : 4;
    bool noData = false;
    if (oneC) {
        p += 4;
        if (start == kStx && line.format == 3) {
            if (textIs(b, r, p, "GG")) {
                noData = true;
            } else if (textIs(b, r, p, "NN")) {
                out->endCode = endCodeAt(b, r, p + 2, 2);
                return out->endCode != 0;
            }
        }
    } else {
        static const char* const kIds[] = {"FB", "F9", "F8"};
        static const int kSkips[] = {6, 10, 16};
        const int f = frameIndex(line.frame) - 1;
        if (f < 0 || f > 2 || !textIs(b, r, p, kIds[f])) return false;
        p += kSkips[f];
        if (start == kStx && line.format == 3) {
            if (textIs(b, r, p, "QACK")) {
                p += 4;
                if (p < r && b[p] == kEtx) noData = true;
            } else if (textIs(b, r, p, "QNAK")) {
                out->endCode = endCodeAt(b, r, p + 4, 4);
                return out->endCode != 0;
            } else {
                return false;
            }
        }
    }
    if (start == kAck) return true;
    if (start == kNak) {
        // A negative answer whose end code reads as 0 would pass for success.
        out->endCode = endCodeAt(b, r, p, codeWidth);
        return out->endCode != 0;
    }
    if (noData) return true;
    int length = 0;
    if (b[r - 1] == kEtx) {
        length = r - p - 1;
    } else if (line.format == 3 || (r >= 3 && b[r - 3] == kEtx)) {
        length = r - p - 3;
    } else {
        length = r - p - 5;
    }
    if (length > 0 && p < r) {
        out->dataOffset = p;
        out->dataLength = length;
    }
    return true;
}

}  // namespace

bool mcSerialCheckResponse(const McSerialLine& line, std::uint8_t* bytes, int count, Answer* out) {
    *out = Answer{0, 0, 0};
    if (count < 1) return false;
    if (count > kBufferSize) count = kBufferSize;
    return line.ascii ? checkAscii(line, bytes, count, out) : checkBinary(bytes, count, out);
}

ResultCode mcSerialCheckChannel(const McSerialLine& line, int ch, int count, Answer* out) {
    *out = Answer{0, 0, 0};
    std::uint8_t* b = g_state[ch].receiveBuffer;
    // A sum check that does not match fails the receive: some bytes arrived.
    if (!mcSerialSumMatches(line, b, count)) return RESULT_SHORT_RESPONSE;
    return mcSerialCheckResponse(line, b, count, out) ? RESULT_OK : RESULT_BAD_RESPONSE;
}
