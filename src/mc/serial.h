// The MC serial link: 1C to 4C frames in the five line formats (ASCII, and the binary 4C
// frame of format 5), their sum check, the end rules of an answer on the line and its check,
// and the exchange over the channel's COM port. With the MC device set and the serial limits
// it is the MC serial driver; the KV MC serial driver is the same link over a line of its own
// (McSerialLinkOf) with its own device set.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "core/exchange.h"
#include "core/receive.h"
#include "mc/link.h"

namespace mcctl {
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kNak = 0x15;
}  // namespace mcctl

// What a serial MC channel's line is, read from its settings by the driver.
struct McSerialLine {
    McFrame frame = McFrame::k1C;  // k1C to k4C
    int format = 1;                // 1 to 5
    bool ascii = true;        // 2C/3C/4C requests and every answer in ASCII; else the binary frame
    bool noSumCheck = false;  // requests carry no sum check, and no wait for one after ETX
    bool shortForm = false;   // 1C commands of the second form ("WR" ...)
    bool dleMayStart = true;  // an answer may begin with DLE (the binary frame)
    // STX "GG"/"QACK" ETX and STX "NN"/"QNAK" ETX complete at their short lengths. Off for the
    // reduced 1C line of the KV MC serial driver, whose STX answers end only by ETX (and the
    // sum check) or CR LF.
    bool textShortAnswers = true;
};

// The request coding of a line: 1C requests are always ASCII.
McCoding mcSerialCoding(const McSerialLine& line);

// The 8-bit sum of the bytes at positions from up to to - 1.
std::uint8_t mcSumCheck(const std::uint8_t* bytes, int from, int to);

// Clears the channel's sendBuffer and writes the start code, the block number (format 2) and
// the header of the coding's frame: ASCII 1C, 2C, 3C or 4C, or the 16-byte binary 4C header
// when the coding is binary (its length field at offset 2, *lengthOffset then 2; else 0).
// `letters` are the two command letters of 1C; `command` the digit of 2C or the command of
// 3C/4C/binary. Returns the header length.
int mcSerialBuildHeader(int ch, McCoding coding, const char* letters, std::uint16_t command,
                        std::uint16_t subcommand, std::uint16_t length, int* lengthOffset);

// Completes a request of `n` bytes in `frame` (of `capacity` bytes) for the line format:
// ETX (format 3), DLE ETX (format 5), the sum check unless `noSum`, CR LF (format 4), then
// doubles each DLE between DLE STX and the trailer (format 5). Returns the frame's length,
// or -1 when it would not fit.
int mcSerialFinishFrame(std::uint8_t* frame, int capacity, int n, int format, bool noSum);

// The request of `count` bytes in sendBuffer completed as above, written to the COM port
// with one write and logged. RESULT_OK, RESULT_SEND_ERROR, or RESULT_BAD_ARGUMENT when the
// completed frame would not fit the buffer (nothing is sent then).
ResultCode mcSerialSend(int ch, int count);

// Lengths of the complete positive answer without data and of the negative answer of a
// line's frame and format (format 5: 0, 0).
void mcSerialShortAnswerLengths(McFrame frame, int format, int* ackLength, int* nakLength);

// The end rules of the answer on a line: the verdict on `count` bytes and where the sum check
// begins (-1 when the answer, as it stands, carries none to verify).
struct McSerialEnd {
    EndVerdict verdict;
    int sumAt;
};
McSerialEnd mcSerialEnd(const McSerialLine& line, const std::uint8_t* bytes, int count);
// The end rule of a line for the core's serial receive.
EndRule mcSerialEndRule(const McSerialLine& line);
// Start checks after 100 ms, once more than 4 bytes arrived: an answer begins with ACK, NAK,
// STX or (when the line allows it) DLE; anything else is given up.
StartVerdict mcSerialStartWithDle(const std::uint8_t* bytes, int count);
StartVerdict mcSerialStartWithoutDle(const std::uint8_t* bytes, int count);
constexpr int kMcSerialStartCheckMs = 100;

// The start check of a line's receive: after 100 ms, the first byte against ACK, NAK, STX and
// (when the line allows it) DLE.
SerialReceiveRules mcSerialReceiveRules(const McSerialLine& line);

// True when the sum check of a complete answer matches, or it carries none.
bool mcSerialSumMatches(const McSerialLine& line, const std::uint8_t* bytes, int count);

// Reads a complete answer of `count` bytes: ACK, NAK and its end code, STX with data (and
// format 3's GG/NN and QACK/QNAK), or the binary answer (whose doubled DLEs are removed in
// place). Returns false when the answer has no shape it knows; a NAK whose end code reads as
// 0 counts as unknown. Reads no byte at or past `count`.
bool mcSerialCheckResponse(const McSerialLine& line, std::uint8_t* bytes, int count, Answer* out);

// The answer check of the exchange on the channel's receiveBuffer: a wrong sum check gives
// RESULT_SHORT_RESPONSE (the receive failed, bytes having arrived), an unknown answer
// RESULT_BAD_RESPONSE.
ResultCode mcSerialCheckChannel(const McSerialLine& line, int ch, int count, Answer* out);

// Lays out the request header of a command on the serial link, and completes the request.
int mcSerialBegin(int ch, McCoding coding, McCommand command, int* lengthOffset);
int mcSerialFinish(int ch, McCoding coding, int lengthOffset, int length);
// One request and its answer over the COM port with the line's rules.
ResultCode mcSerialExchange(const McSerialLine& line, AnswerCheck check, int ch, int requestLength,
                            int dataWanted, int* dataOffset, bool checkDataLength);

// A serial link over a line the driver reads from the channel (false: the channel's Protocol
// is not one the driver serves).
using McSerialLineFn = bool (*)(int ch, McSerialLine* out);

template <McSerialLineFn Line>
struct McSerialLinkOf {
    static bool coding(int ch, McCoding* out) {
        McSerialLine line;
        if (!Line(ch, &line)) return false;
        *out = mcSerialCoding(line);
        return true;
    }
    static ResultCode check(int ch, int count, Answer* out) {
        McSerialLine line;
        if (!Line(ch, &line)) return RESULT_BAD_RESPONSE;
        return mcSerialCheckChannel(line, ch, count, out);
    }
    static ResultCode exchange(int ch, McCoding, int requestLength, int dataWanted, int* dataOffset,
                               bool checkDataLength) {
        McSerialLine line;
        if (!Line(ch, &line)) return RESULT_NO_DRIVER;
        return mcSerialExchange(line, check, ch, requestLength, dataWanted, dataOffset,
                                checkDataLength);
    }
    static constexpr McLink kLink{coding, mcSerialBegin, mcSerialFinish, exchange};
};

// The MC serial line: Protocol 6 to 9 the 1C to 4C frame, MCFormat, IsAscii, NoSumCheckFlag,
// AccessStnType other than 0 the second 1C command form.
bool mcSerialChannelLine(int ch, McSerialLine* out);

// Points per request of the MC serial frames; 0 when the operation is refused.
int mcSerialLimits(McOperation op, McCoding coding, std::int32_t accessStnType, bool bitDevice);

// The frame written at open: the binary 0x1615 frame in format 5 (IsAscii becomes 0), else
// 0x0C (with CR LF in format 4). Nothing is read; the open succeeds whatever happens.
void mcSerialOpenFrame(int ch);

extern const McLink kMcSerialLink;
extern const McDriver kMcSerial;
// The driver's entries and open step, installed for PLCVender 0 with Protocol 6 to 9.
extern const DriverOps kMcSerialOps;
extern const DriverHooks kMcSerialHooks;
