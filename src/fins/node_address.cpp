// The FINS/TCP node-address exchange at open: the controller assigns this client its node.
#include <cstring>

#include "core/transport.h"
#include "fins/ethernet.h"
#include "fins/frame.h"

ResultCode finsNodeAddressExchange(int ch) {
    ChannelState& state = g_state[ch];
    std::memset(state.sendBuffer, 0, kBufferSize);
    const int length = finsBuildNodeRequest(state.sendBuffer);
    discardStaleInput(ch);
    // On failure the open closes the channel.
    if (socketSend(ch, length) != RESULT_OK) return RESULT_SEND_ERROR;
    int count = 0;
    if (!finsReceive(ch, kFinsNodeAnswerSize, kFinsNodeAnswerSize, count)) {
        return count > 0 ? RESULT_SHORT_RESPONSE : RESULT_NO_RESPONSE;
    }
    std::uint8_t node = 0;
    const ResultCode rc = finsCheckNodeAnswer(state.receiveBuffer, count, node);
    if (rc != RESULT_OK) return rc;
    g_fins[ch].ActiveSA1 = node;
    return RESULT_OK;
}
