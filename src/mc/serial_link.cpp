// The MC serial link over the channel's COM port, the serial limits, the open frame, and the
// MC serial driver's entries.
#include <cstring>

#include "core/drivers.h"
#include "core/transport.h"
#include "mc/operations.h"
#include "mc/serial.h"

using namespace mcctl;

bool mcSerialChannelLine(int ch, McSerialLine* out) {
    const ChannelConfig& c = g_config[ch];
    const std::int32_t first = PROTOCOL_MC_1C;
    if (c.Protocol < first || c.Protocol > PROTOCOL_MC_4C) return false;
    out->frame = static_cast<McFrame>(static_cast<int>(McFrame::k1C) + (c.Protocol - first));
    out->format = c.MCFormat;
    out->ascii = c.IsAscii != 0;
    out->noSumCheck = g_mc[ch].NoSumCheckFlag != 0;
    out->shortForm = g_mc[ch].AccessStnType != 0;
    out->dleMayStart = true;
    return true;
}

ResultCode mcSerialExchange(const McSerialLine& line, AnswerCheck check, int ch, int requestLength,
                            int dataWanted, int* dataOffset, bool checkDataLength) {
    const SerialReceiveRules rules = mcSerialReceiveRules(line);
    const ExchangeSpec spec{
        .requestLength = requestLength,
        .end = mcSerialEndRule(line),
        .check = check,
        .mapFailure = shortOrNoResponse,
        .dataWanted = dataWanted,
        .checkDataLength = checkDataLength,
        .budgetMs = g_config[ch].Timeout,
        .serialRules = &rules,
    };
    Answer answer{};
    const ResultCode r = exchange(ch, spec, &answer);
    if (r == RESULT_OK) *dataOffset = answer.dataOffset;
    return r;
}

int mcSerialLimits(McOperation op, McCoding coding, std::int32_t accessStnType, bool bitDevice) {
    const bool oneC = coding.frame == McFrame::k1C;
    const bool twoC = coding.frame == McFrame::k2C;
    const int station = accessStnType < 0 || accessStnType > 2 ? 2 : accessStnType;
    switch (op) {
        case McOperation::kBlockRead:
            if (oneC) return bitDevice ? 32 : 64;
            if (twoC || station == 0) return 960;
            if (station == 1) return 480;
            return bitDevice ? 32 : 64;
        case McOperation::kBlockWrite:
            if (oneC) return bitDevice ? 10 : 64;
            if (station == 0) return 960;
            if (station == 1) return 480;
            return bitDevice ? 10 : 64;
        case McOperation::kRandomRead:
            if (oneC) return 0;  // made of block reads
            if (twoC || station == 0) return 192;
            return station == 1 ? 96 : 0;
        case McOperation::kRandomWrite:
            if (oneC) return 10;
            if (station == 0) return 160;
            return station == 1 ? 80 : 10;
        case McOperation::kBitWrite:
            return 1;
        case McOperation::kBuffer:
            return 0;
    }
    return 0;
}

namespace {
constexpr std::uint16_t kOpenCommand = 0x1615;
constexpr std::uint8_t kOpenByte = 0x0C;
}  // namespace

void mcSerialOpenFrame(int ch) {
    ChannelState& s = g_state[ch];
    clearSendBuffer(ch);
    if (g_config[ch].MCFormat == 5) {
        g_config[ch].IsAscii = 0;
        int lengthOffset = 0;
        const McCoding binary{McFrame::k4C, false, false, 5};
        const int header = mcSerialBuildHeader(ch, binary, "", kOpenCommand, 0, 0, &lengthOffset);
        (void)mcSerialSend(ch, header);
        return;
    }
    FrameWriter w = frameWriter(s.sendBuffer, kBufferSize);
    w.putByte(kOpenByte);
    if (g_config[ch].MCFormat == 4) {
        w.putByte(kCr);
        w.putByte(kLf);
    }
    (void)serialSend(ch, w.pos);
}

const McLink kMcSerialLink = McSerialLinkOf<mcSerialChannelLine>::kLink;
const McDriver kMcSerial{&kMcSerialLink, &kMcDeviceSet, mcSerialLimits};

namespace {

using Entries = McEntries<kMcSerial>;

ResultCode openFrameStep(int ch) {
    mcSerialOpenFrame(ch);
    return RESULT_OK;
}

}  // namespace

const DriverOps kMcSerialOps =
    Entries::ops(notSupportedReadBuffer, notSupportedWriteBuffer, notSupportedCpuType);
const DriverHooks kMcSerialHooks{.afterOpen = openFrameStep, .beforeClose = nullptr};
