// The exchange every FINS operation repeats per request: send, receive, check, end code.
#include <cstring>

#include "core/transport.h"
#include "fins/ethernet.h"
#include "fins/frame.h"
#include "plcwire.h"

bool finsIsTcp(int ch) {
    return g_config[ch].IsUDP == 0;
}

int finsBeginFrame(int ch, std::uint16_t command) {
    std::memset(g_state[ch].sendBuffer, 0, kBufferSize);
    return finsBuildHeader(g_state[ch].sendBuffer, g_fins[ch], finsIsTcp(ch), command);
}

ResultCode finsRequest(int ch, int frameLength, int fullLength, int shortLength, int expectedData,
                       FinsAnswer& answer) {
    answer = FinsAnswer{.endCode = 0, .dataOffset = 0, .dataLength = 0};
    const bool tcp = finsIsTcp(ch);
    if (tcp) finsSetTcpLength(g_state[ch].sendBuffer, frameLength);
    // A late answer to an earlier request would otherwise be read as this one's.
    discardStaleInput(ch);
    if (socketSend(ch, frameLength) != RESULT_OK) return RESULT_SEND_ERROR;
    int count = 0;
    if (!finsReceive(ch, fullLength, shortLength, count)) {
        return count > 0 ? RESULT_SHORT_RESPONSE : RESULT_NO_RESPONSE;
    }
    const ResultCode check = finsCheckResponse(g_state[ch].receiveBuffer, count, tcp, answer);
    if (check == RESULT_CONNECTION_CLOSED) {
        // The controller ends the FINS/TCP session with an error notification.
        PLC_Close(ch);
        return RESULT_CONNECTION_CLOSED;
    }
    if (check != RESULT_OK) return RESULT_BAD_RESPONSE;
    if (answer.endCode != 0) return answer.endCode;
    if (answer.dataLength < expectedData) return RESULT_SHORT_RESPONSE;
    return RESULT_OK;
}
