// FA-M3 answers: how long they are, and what they say.
//
// ASCII: "1", the CPU digit, then "OK" and the data (four hexadecimal digits per word) or
// two other characters and an error code; CR LF at the end. Binary: the request's command
// byte + 0x80, a status byte (0 = success), the number of data bytes (big-endian), the data.
#include "fa3/fa3.h"

namespace {

constexpr int kBinaryHead = 4;    // command, status, length field
constexpr int kAsciiHead = 4;     // "1", CPU digit, "OK"
constexpr int kAsciiTrailer = 2;  // CR LF
constexpr int kAsciiMinimum = kAsciiHead + kAsciiTrailer;

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// `width` hexadecimal characters as a number; -1 when one of them is not hexadecimal.
std::int32_t strictHex(const std::uint8_t* text, int width) {
    std::int32_t v = 0;
    for (int i = 0; i < width; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

Fa3Answer checkAscii(Fa3Coding coding, const std::uint8_t* a, int count) {
    Fa3Answer out{Fa3Verdict::kBad, 0, 0, 0};
    if (count < kAsciiMinimum) return out;
    if (a[0] != '1' || a[1] != '0' + coding.cpu) return out;
    if (a[count - 2] != '\r' || a[count - 1] != '\n') return out;
    if (a[2] == 'O' && a[3] == 'K') {
        out.verdict = Fa3Verdict::kOk;
        if (count > kAsciiMinimum) {
            out.dataOffset = kAsciiHead;
            out.dataLength = count - kAsciiMinimum;
        }
        return out;
    }
    // An 8-character answer carries a two-digit code, longer ones four digits; the code
    // never reaches into the CR LF.
    const int width = count == 8 ? 2 : 4;
    const int available = count - kAsciiMinimum;
    const std::int32_t code = strictHex(a + kAsciiHead, width < available ? width : available);
    if (code <= 0) return out;
    out.verdict = Fa3Verdict::kError;
    out.errorCode = static_cast<std::uint16_t>(code);
    return out;
}

Fa3Answer checkBinary(Fa3Command command, const std::uint8_t* a, int count) {
    Fa3Answer out{Fa3Verdict::kBad, 0, 0, 0};
    if (count < kBinaryHead) return out;
    if (a[0] != static_cast<std::uint8_t>(fa3BinaryCommand(command) + 0x80)) return out;
    const int length = (a[2] << 8) | a[3];
    const std::uint8_t status = a[1];
    if (status == 0) {
        out.verdict = Fa3Verdict::kOk;
        out.dataLength = length;
        if (length != 0) out.dataOffset = kBinaryHead;
        return out;
    }
    if (length == 0) {
        out.verdict = Fa3Verdict::kError;
        out.errorCode = status;
        return out;
    }
    // The first detail byte goes with the status; it must have arrived.
    if (count <= kBinaryHead) {
        out.verdict = Fa3Verdict::kShort;
        return out;
    }
    out.verdict = Fa3Verdict::kError;
    out.errorCode = static_cast<std::uint16_t>((status << 8) | a[kBinaryHead]);
    return out;
}

// Answer lengths by request: the whole answer is `base` + `perWord` for each of the n words
// or records; an error answer (or a write's data-less answer) lies within minimum to maximum.
struct AnswerLengthRule {
    int base;
    int perWord;
    int minimum;
    int maximum;
};
struct AnswerLengthRow {
    AnswerLengthRule ascii;
    AnswerLengthRule binary;
};
// In the order of Fa3Command.
constexpr AnswerLengthRow kAnswerLengths[] = {
    {{6, 4, 8, 10}, {4, 2, 4, 6}},  // block read
    {{6, 0, 8, 10}, {4, 0, 4, 6}},  // block write
    {{6, 0, 8, 10}, {4, 0, 4, 6}},  // bit write
    {{6, 4, 8, -1}, {4, 2, 4, 6}},  // random read: no ASCII error range
    {{6, 0, 8, 12}, {6, 0, 4, 6}},  // random write
};

}  // namespace

Fa3AnswerLengths fa3AnswerLengths(Fa3Coding coding, Fa3Command command, int n) {
    const AnswerLengthRow& row = kAnswerLengths[static_cast<int>(command)];
    const AnswerLengthRule& r = coding.ascii ? row.ascii : row.binary;
    return {r.base + r.perWord * n, r.minimum, r.maximum};
}

Fa3Answer fa3CheckAnswer(Fa3Coding coding, Fa3Command command, const std::uint8_t* answer,
                         int count) {
    return coding.ascii ? checkAscii(coding, answer, count) : checkBinary(command, answer, count);
}

bool fa3DataArrived(Fa3Coding coding, const Fa3Answer& answer, int count, int words) {
    if (answer.verdict != Fa3Verdict::kOk) return false;
    const int wanted = words * (coding.ascii ? 4 : 2);
    if (wanted == 0) return true;
    if (answer.dataOffset == 0 || answer.dataLength < wanted) return false;
    return answer.dataOffset + wanted <= count;
}

std::uint16_t fa3DataWord(Fa3Coding coding, const std::uint8_t* data, int k) {
    if (coding.ascii) {
        const std::int32_t v = strictHex(data + 4 * k, 4);
        return static_cast<std::uint16_t>(v < 0 ? 0 : v);
    }
    return static_cast<std::uint16_t>((data[2 * k] << 8) | data[2 * k + 1]);
}
