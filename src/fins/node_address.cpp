// The FINS/TCP node-address exchange at open: the controller assigns this client its node.
#include <cstring>

#include "core/exchange.h"
#include "fins/ethernet.h"
#include "fins/frame.h"

namespace {

// The node-address answer's check; on success the client node lies at the data offset.
ResultCode checkNodeAnswer(int ch, int count, Answer* out) {
    std::uint8_t node = 0;
    const ResultCode r = finsCheckNodeAnswer(g_state[ch].receiveBuffer, count, node);
    if (r == RESULT_OK) {
        out->dataOffset = kFinsNodeClientOffset;
        out->dataLength = count - kFinsNodeClientOffset;
    }
    return r;
}

}  // namespace

ResultCode finsNodeAddressExchange(int ch) {
    ChannelState& state = g_state[ch];
    clearSendBuffer(ch);
    FrameWriter writer = finsFrameWriter(ch, 0);
    // On failure the open closes the channel.
    const ExchangeSpec spec{
        .requestLength = finsBuildNodeRequest(writer),
        .end = fullOrLengthsRule(kFinsNodeAnswerSize, kFinsNodeAnswerSize, kFinsTcpHeaderSize),
        .check = checkNodeAnswer,
        .mapFailure = shortOrNoResponse,
        .budgetMs = g_config[ch].Timeout,
    };
    Answer answer{};
    const ResultCode r = exchange(ch, spec, &answer);
    if (r != RESULT_OK) return r;
    // The client node was found in 1 to 254: its low byte is all of it.
    g_fins[ch].ActiveSA1 =
        static_cast<std::uint8_t>(finsGet32(state.receiveBuffer + answer.dataOffset) & 0xFF);
    return RESULT_OK;
}
