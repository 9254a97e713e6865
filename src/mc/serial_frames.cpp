// MC serial requests: start code, block number and header of the 1C to 4C frames or the
// binary 4C header, and the trailer, sum check, line end and DLE doubling of the five line
// formats.
#include <cstring>

#include "core/checks.h"
#include "core/transport.h"
#include "mc/serial.h"

using namespace mcctl;

McCoding mcSerialCoding(const McSerialLine& line) {
    const bool oneC = line.frame == McFrame::k1C;
    return McCoding{line.frame, oneC || line.ascii, oneC && line.shortForm,
                    static_cast<std::uint8_t>(line.format)};
}

std::uint8_t mcSumCheck(const std::uint8_t* bytes, int from, int to) {
    return to > from ? sum8(bytes + from, to - from) : 0;
}

int mcSerialBuildHeader(int ch, McCoding coding, const char* letters, std::uint16_t command,
                        std::uint16_t subcommand, std::uint16_t length, int* lengthOffset) {
    ChannelState& s = g_state[ch];
    const McConfig& mc = g_mc[ch];
    clearSendBuffer(ch);
    FrameWriter w{s.sendBuffer, kBufferSize, 0, false};
    const auto station = static_cast<std::uint32_t>(mc.StnNoC24);
    const auto network = static_cast<std::uint32_t>(mc.NetworkNumber);
    const auto pc = static_cast<std::uint32_t>(mc.PCNumber);
    const auto io = static_cast<std::uint32_t>(mc.RequestIONo);
    const auto requestStation = static_cast<std::uint32_t>(mc.RequestStnNo);
    *lengthOffset = 0;

    if (!coding.ascii) {
        w.putByte(kDle);
        w.putByte(kStx);
        *lengthOffset = w.pos;
        w.putLe16(length);
        w.putByte(0xF8);
        w.putByte(static_cast<std::uint8_t>(station));
        w.putByte(static_cast<std::uint8_t>(network));
        w.putByte(static_cast<std::uint8_t>(pc));
        w.putLe16(static_cast<std::uint16_t>(io));
        w.putByte(static_cast<std::uint8_t>(requestStation));
        w.putByte(0x00);
        w.putLe16(command);
        w.putLe16(subcommand);
        return w.pos;
    }

    w.putByte(coding.format == 3 ? kStx : kEnq);
    if (coding.format == 2) w.putHex(s.frameSerialNumber & 0xFFu, 2);
    switch (coding.frame) {
        case McFrame::k1C:
            w.putHex(station, 2);
            w.putHex(pc, 2);
            w.putByte(static_cast<std::uint8_t>(letters[0]));
            w.putByte(static_cast<std::uint8_t>(letters[1]));
            w.putText("0");
            break;
        case McFrame::k2C:
            w.putText("FB");
            w.putHex(station, 2);
            w.putText("00");
            w.putHex(command & 0xFFu, 1);
            break;
        case McFrame::k3C:
            w.putText("F9");
            w.putHex(station, 2);
            w.putHex(network, 2);
            w.putHex(pc, 2);
            w.putText("00");
            w.putHex(command, 4);
            w.putHex(subcommand, 4);
            break;
        default:
            w.putText("F8");
            w.putHex(station, 2);
            w.putHex(network, 2);
            w.putHex(pc, 2);
            w.putHex(io, 4);
            w.putHex(requestStation, 2);
            w.putText("00");
            w.putHex(command, 4);
            w.putHex(subcommand, 4);
            break;
    }
    return w.pos;
}

int mcSerialFinishFrame(std::uint8_t* frame, int capacity, int n, int format, bool noSum) {
    FrameWriter w = frameWriter(frame, capacity, n);
    if (format == 3) w.putByte(kEtx);
    const int trailer = w.pos;
    if (format == 5) {
        w.putByte(kDle);
        w.putByte(kEtx);
    }
    if (!noSum && !w.overflow) {
        const std::uint8_t sum =
            format == 5 ? mcSumCheck(frame, 2, trailer) : mcSumCheck(frame, 1, w.pos);
        w.putHex(sum, 2);
    }
    if (format == 4) {
        w.putByte(kCr);
        w.putByte(kLf);
    }
    if (w.overflow) return -1;
    const int length = w.pos;
    if (format != 5 || trailer <= 2) return length;
    int dles = 0;
    for (int i = 2; i < trailer; ++i) dles += frame[i] == kDle ? 1 : 0;
    if (length + dles > capacity) return -1;
    // From the end down, so that each byte moves once; a DLE inside the frame gets a second.
    int to = length + dles;
    for (int from = length - 1; to > from; --from) {
        frame[--to] = frame[from];
        if (from < trailer && frame[from] == kDle) frame[--to] = kDle;
    }
    return length + dles;
}

ResultCode mcSerialSend(int ch, int count) {
    const int length = mcSerialFinishFrame(g_state[ch].sendBuffer, kBufferSize, count,
                                           g_config[ch].MCFormat, g_mc[ch].NoSumCheckFlag != 0);
    if (length < 0) return RESULT_BAD_ARGUMENT;
    return serialSend(ch, length);
}

namespace {

// The command of each request kind: the 1C letters of the first and second form, the 2C
// digit, and the 3C/4C/binary command and subcommand.
struct SerialCommand {
    const char* letters;
    const char* shortLetters;
    std::uint16_t digit;
    std::uint16_t command;
    std::uint16_t subcommand;
};

SerialCommand serialCommand(McCommand c) {
    switch (c) {
        case McCommand::kBlockRead:
            return {"QR", "WR", 2, 0x0401, 0x0000};
        case McCommand::kBlockWrite:
            return {"QW", "WW", 4, 0x1401, 0x0000};
        case McCommand::kBitWrite:
            return {"JW", "BW", 3, 0x1401, 0x0001};
        case McCommand::kRandomRead:
            return {"??", "??", 5, 0x0403, 0x0000};
        case McCommand::kRandomWrite:
            return {"QT", "WT", 7, 0x1402, 0x0000};
        default:
            return {"??", "??", 0, 0, 0};
    }
}

}  // namespace

int mcSerialBegin(int ch, McCoding coding, McCommand command, int* lengthOffset) {
    const SerialCommand c = serialCommand(command);
    const bool twoC = coding.ascii && coding.frame == McFrame::k2C;
    return mcSerialBuildHeader(ch, coding, coding.shortForm ? c.shortLetters : c.letters,
                               twoC ? c.digit : c.command, c.subcommand, 0, lengthOffset);
}

int mcSerialFinish(int ch, McCoding coding, int lengthOffset, int length) {
    std::uint8_t* frame = g_state[ch].sendBuffer;
    if (lengthOffset > 0) {
        // Everything after the length field up to the last byte of the request data.
        FrameWriter w = frameWriter(frame, kBufferSize, lengthOffset);
        w.putLe16(static_cast<std::uint16_t>(length - lengthOffset - 2));
    }
    return mcSerialFinishFrame(frame, kBufferSize, length, coding.format,
                               g_mc[ch].NoSumCheckFlag != 0);
}
