// The MC Ethernet link: the 1E, 3E and 4E headers, their command codes, the request length
// field and the exchange of one request over the channel's socket.
#include <cstring>

#include "core/exchange.h"
#include "core/word_runs.h"
#include "mc/ethernet.h"

bool mcEthernetFrame(std::int32_t protocol, McFrame* frame) {
    switch (protocol) {
        case PROTOCOL_MC_1E:
            *frame = McFrame::k1E;
            return true;
        case PROTOCOL_MC_3E:
            *frame = McFrame::k3E;
            return true;
        case PROTOCOL_MC_4E:
            *frame = McFrame::k4E;
            return true;
        default:
            return false;
    }
}

bool mcEthernetCoding(int ch, McCoding* out) {
    McFrame frame{};
    if (!mcEthernetFrame(g_config[ch].Protocol, &frame)) return false;
    *out = McCoding{frame, g_config[ch].IsAscii != 0};
    return true;
}

int mcWriteHeader(std::uint8_t* out, McCoding coding, const McConfig& mc,
                  std::uint16_t* serialNumber, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset) {
    FrameWriter w{out, kBufferSize, 0, false};
    const auto network = static_cast<std::uint32_t>(mc.NetworkNumber);
    const auto pc = static_cast<std::uint32_t>(mc.PCNumber);
    const auto io = static_cast<std::uint32_t>(mc.RequestIONo);
    const auto station = static_cast<std::uint32_t>(mc.RequestStnNo);
    const auto timer = static_cast<std::uint32_t>(mc.CpuWatchTimer);

    if (coding.frame == McFrame::k1E) {
        *lengthOffset = 0;
        if (coding.ascii) {
            w.putHex(command, 2);
            w.putHex(pc, 2);
            w.putHex(timer, 4);
        } else {
            w.putByte(static_cast<std::uint8_t>(command));
            w.putByte(static_cast<std::uint8_t>(pc));
            w.putLe16(static_cast<std::uint16_t>(timer));
        }
        return w.pos;
    }

    const bool is4E = coding.frame == McFrame::k4E;
    if (coding.ascii) {
        if (is4E) {
            // The ASCII 4E header carries the serial number as it stands.
            w.putText("5400");
            w.putHex(*serialNumber, 4);
            w.putText("0000");
        } else {
            w.putText("5000");
        }
        w.putHex(network, 2);
        w.putHex(pc, 2);
        w.putHex(io, 4);
        w.putHex(station, 2);
        *lengthOffset = w.pos;
        w.putHex(requestDataLength, 4);
        w.putHex(timer, 4);
        w.putHex(command, 4);
        w.putHex(subcommand, 4);
        return w.pos;
    }

    if (is4E) {
        // The binary 4E header always carries serial number 1 and leaves it set.
        *serialNumber = 1;
        w.putByte(0x54);
        w.putByte(0x00);
        w.putLe16(1);
        w.putLe16(0);
    } else {
        w.putByte(0x50);
        w.putByte(0x00);
    }
    w.putByte(static_cast<std::uint8_t>(network));
    w.putByte(static_cast<std::uint8_t>(pc));
    w.putLe16(static_cast<std::uint16_t>(io));
    w.putByte(static_cast<std::uint8_t>(station));
    *lengthOffset = w.pos;
    w.putLe16(requestDataLength);
    w.putLe16(static_cast<std::uint16_t>(timer));
    w.putLe16(command);
    w.putLe16(subcommand);
    return w.pos;
}

namespace {

int writeChannelHeader(int ch, McCoding coding, std::uint16_t command, std::uint16_t subcommand,
                       std::uint16_t requestDataLength, int* lengthOffset) {
    ChannelState& s = g_state[ch];
    clearSendBuffer(ch);
    return mcWriteHeader(s.sendBuffer, coding, g_mc[ch], &s.frameSerialNumber, command, subcommand,
                         requestDataLength, lengthOffset);
}

// Command and subcommand of each request kind: 1E, then 3E/4E.
struct EthernetCommand {
    std::uint16_t command1E;
    std::uint16_t command;
    std::uint16_t subcommand;
};

EthernetCommand ethernetCommand(McCommand c) {
    switch (c) {
        case McCommand::kBlockRead:
            return {0x01, 0x0401, 0x0000};
        case McCommand::kBlockWrite:
            return {0x03, 0x1401, 0x0000};
        case McCommand::kBitWrite:
            return {0x02, 0x1401, 0x0001};
        case McCommand::kRandomRead:
            return {0x00, 0x0403, 0x0000};
        case McCommand::kRandomWrite:
            return {0x05, 0x1402, 0x0000};
        case McCommand::kBufferRead:
            return {0x0E, 0x0601, 0x0000};
        case McCommand::kBufferWrite:
            return {0x0F, 0x1601, 0x0000};
        case McCommand::kCpuModel:
            return {0x00, 0x0101, 0x0000};
    }
    return {0, 0, 0};
}

int beginEthernet(int ch, McCoding coding, McCommand command, int* lengthOffset) {
    const EthernetCommand c = ethernetCommand(command);
    const bool is1E = coding.frame == McFrame::k1E;
    return writeChannelHeader(ch, coding, is1E ? c.command1E : c.command, c.subcommand, 0,
                              lengthOffset);
}

int finishEthernet(int ch, McCoding coding, int lengthOffset, int length) {
    mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, length);
    return length;
}

ResultCode exchangeEthernet(int ch, McCoding coding, int requestLength, int dataWanted,
                            int* dataOffset, bool checkDataLength) {
    int minimum = 0;
    int maximum = 0;
    mcErrorAnswerRange(coding, &minimum, &maximum);
    // A positive answer is complete at its full length; an error answer's length is known
    // only as a range, so it is taken after the grace.
    const ExchangeSpec spec{
        .requestLength = requestLength,
        .end = fullOrRangeRule(mcAnswerHeaderLength(coding) + dataWanted, minimum, maximum),
        .check = mcCheckChannelAnswer,
        .mapFailure = shortOrNoResponse,
        .dataWanted = dataWanted,
        .checkDataLength = checkDataLength,
        .budgetMs = g_config[ch].Timeout,
    };
    Answer answer{};
    const ResultCode r = exchange(ch, spec, &answer);
    if (r == RESULT_OK) *dataOffset = answer.dataOffset;
    return r;
}

}  // namespace

int mcBuildHeader(int ch, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset) {
    McCoding coding{};
    *lengthOffset = 0;
    if (!mcEthernetCoding(ch, &coding)) return 0;
    return writeChannelHeader(ch, coding, command, subcommand, requestDataLength, lengthOffset);
}

void mcSetRequestLength(std::uint8_t* frame, McCoding coding, int lengthOffset, int total) {
    if (coding.frame == McFrame::k1E) return;
    const int fieldWidth = coding.ascii ? 4 : 2;
    const auto length = static_cast<std::uint16_t>(total - lengthOffset - fieldWidth);
    FrameWriter w{frame, kBufferSize, lengthOffset, false};
    if (coding.ascii) {
        w.putHex(length, 4);
    } else {
        w.putLe16(length);
    }
}

ResultCode mcCheckChannelAnswer(int ch, int count, Answer* out) {
    McCoding coding{};
    if (!mcEthernetCoding(ch, &coding)) return RESULT_BAD_RESPONSE;
    return mcCheckAnswer(coding, g_state[ch].receiveBuffer, count, g_state[ch].sendBuffer,
                         kBufferSize, out)
               ? RESULT_OK
               : RESULT_BAD_RESPONSE;
}

FrameWriter mcWriterAt(int ch, int pos) {
    return FrameWriter{g_state[ch].sendBuffer, kBufferSize, pos, false};
}

// Anything but four digits (blanks, a sign, a stray character) is read as the field reader
// reads it.
std::uint16_t mcDataWord(McCoding coding, const std::uint8_t* data) {
    if (!coding.ascii) return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    return static_cast<std::uint16_t>(hexField(data, 4));
}

void mcDataWords(McCoding coding, const std::uint8_t* data, int n, std::uint16_t* out) {
    if (coding.ascii) {
        hexWords(data, n, out);
        return;
    }
    littleEndianWords(data, n, out);
}

void mcPutDataWord(FrameWriter& w, McCoding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value, 4);
    } else {
        w.putLe16(value);
    }
}

namespace {

// Points per request of one operation, each pair for word devices and bit devices: 1E, then
// 3E/4E with access station type 0, 1 and 2.
struct McLimitRow {
    McOperation op;
    int frame1E[2];
    int station[3][2];
};

constexpr McLimitRow kLimits[] = {
    {McOperation::kBlockRead, {256, 128}, {{960, 960}, {480, 480}, {64, 32}}},
    {McOperation::kBlockWrite, {256, 40}, {{960, 960}, {480, 480}, {64, 10}}},
    {McOperation::kRandomRead, {0, 0}, {{192, 192}, {96, 96}, {0, 0}}},
    {McOperation::kRandomWrite, {40, 40}, {{160, 160}, {80, 80}, {10, 10}}},
    {McOperation::kBuffer, {128, 128}, {{960, 960}, {960, 960}, {960, 960}}},
    {McOperation::kBitWrite, {1, 1}, {{1, 1}, {1, 1}, {1, 1}}},
};

int ethernetLimits(McOperation op, McCoding coding, std::int32_t accessStnType, bool bitDevice) {
    return mcPointsPerRequest(op, coding.frame, accessStnType, bitDevice);
}

}  // namespace

int mcPointsPerRequest(McOperation op, McFrame frame, std::int32_t accessStnType, bool bitDevice) {
    const int kind = bitDevice ? 1 : 0;
    for (const McLimitRow& row : kLimits) {
        if (row.op != op) continue;
        if (frame == McFrame::k1E) return row.frame1E[kind];
        if (accessStnType < 0 || accessStnType > 2) return 0;
        return row.station[accessStnType][kind];
    }
    return 0;
}

const McLink kMcEthernetLink{mcEthernetCoding, beginEthernet, finishEthernet, exchangeEthernet};
const McDriver kMcEthernet{&kMcEthernetLink, &kMcDeviceSet, ethernetLimits};
