// FA-M3 answers: how long they are, and what they say.
//
// ASCII: "1", the CPU digit, then "OK" and the data (four hexadecimal digits per word) or
// two other characters and an error code; CR LF at the end. Binary: the request's command
// byte + 0x80, a status byte (0 = success), the number of data bytes (big-endian), the data.
#include "core/text_fields.h"
#include "core/word_runs.h"
#include "fa3/fa3.h"

namespace {

constexpr int kBinaryHead = 4;    // command, status, length field
constexpr int kAsciiHead = 4;     // "1", CPU digit, "OK"
constexpr int kAsciiTrailer = 2;  // CR LF
constexpr int kAsciiMinimum = kAsciiHead + kAsciiTrailer;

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

ResultCode checkAscii(const std::uint8_t* request, const std::uint8_t* a, int count, Answer* out) {
    if (count < kAsciiMinimum) return RESULT_BAD_RESPONSE;
    // The request's CPU number is "%02d" of 1 to 4: its second digit is the answer's.
    if (a[0] != '1' || a[1] != request[1]) return RESULT_BAD_RESPONSE;
    if (a[count - 2] != '\r' || a[count - 1] != '\n') return RESULT_BAD_RESPONSE;
    if (a[2] == 'O' && a[3] == 'K') {
        if (count > kAsciiMinimum) {
            out->dataOffset = kAsciiHead;
            out->dataLength = count - kAsciiMinimum;
        }
        return RESULT_OK;
    }
    // An 8-character answer carries a two-digit code, longer ones four digits; the code
    // never reaches into the CR LF.
    const int width = count == 8 ? 2 : 4;
    const int available = count - kAsciiMinimum;
    const std::uint32_t code = hexField(a + kAsciiHead, width < available ? width : available);
    if (code == 0) return RESULT_BAD_RESPONSE;
    out->endCode = static_cast<std::uint16_t>(code);
    return RESULT_OK;
}

ResultCode checkBinary(const std::uint8_t* request, const std::uint8_t* a, int count, Answer* out) {
    if (count < kBinaryHead) return RESULT_BAD_RESPONSE;
    if (a[0] != static_cast<std::uint8_t>(request[0] + 0x80)) return RESULT_BAD_RESPONSE;
    const int length = (a[2] << 8) | a[3];
    const std::uint8_t status = a[1];
    if (status == 0) {
        out->dataLength = length;
        if (length != 0) out->dataOffset = kBinaryHead;
        return RESULT_OK;
    }
    if (length == 0) {
        out->endCode = status;
        return RESULT_OK;
    }
    // The first detail byte goes with the status; it must have arrived.
    if (count <= kBinaryHead) return RESULT_SHORT_RESPONSE;
    out->endCode = static_cast<std::uint16_t>((status << 8) | a[kBinaryHead]);
    return RESULT_OK;
}

}  // namespace

Fa3AnswerLengths fa3AnswerLengths(Fa3Coding coding, Fa3Command command, int n) {
    const AnswerLengthRow& row = kAnswerLengths[static_cast<int>(command)];
    const AnswerLengthRule& r = coding.ascii ? row.ascii : row.binary;
    return {r.base + r.perWord * n, r.minimum, r.maximum};
}

EndRule fa3EndRule(Fa3Coding coding, Fa3Command command, int n) {
    const Fa3AnswerLengths l = fa3AnswerLengths(coding, command, n);
    return fullOrRangeRule(l.full, l.minimum, l.maximum);
}

ResultCode fa3CheckAnswer(bool ascii, const std::uint8_t* request, const std::uint8_t* answer,
                          int count, Answer* out) {
    *out = Answer{0, 0, 0};
    return ascii ? checkAscii(request, answer, count, out)
                 : checkBinary(request, answer, count, out);
}

void fa3DataWords(bool ascii, const std::uint8_t* data, int n, std::uint16_t* out) {
    if (ascii) {
        hexWords(data, n, out);
        return;
    }
    bigEndianWords(data, n, out);
}
