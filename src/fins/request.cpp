// The exchange every FINS operation repeats per request: send, receive, check, end code.
#include <cstring>

#include "core/exchange.h"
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

namespace {

ResultCode checkChannelAnswer(int ch, int count, Answer* out) {
    // RESULT_CONNECTION_CLOSED (a FINS/TCP error notification) makes the exchange close the
    // channel; any other failure is a malformed answer.
    const ResultCode r = finsCheckResponse(g_state[ch].receiveBuffer, count, finsIsTcp(ch), *out);
    return r == RESULT_OK || r == RESULT_CONNECTION_CLOSED ? r : RESULT_BAD_RESPONSE;
}

}  // namespace

ResultCode finsRequest(int ch, int frameLength, int fullLength, int shortLength, int expectedData,
                       Answer& answer) {
    if (finsIsTcp(ch)) finsSetTcpLength(g_state[ch].sendBuffer, frameLength);
    // An answer without data (an error answer) and a bare FINS/TCP header (the error
    // notification) end the wait after the grace; the full answer at once.
    const ExchangeSpec spec{
        .requestLength = frameLength,
        .end = fullOrLengthsRule(fullLength, shortLength, kFinsTcpHeaderSize),
        .check = checkChannelAnswer,
        .mapFailure = shortOrNoResponse,
        .dataWanted = expectedData,
        .checkDataLength = true,
        .budgetMs = g_config[ch].Timeout,
    };
    return exchange(ch, spec, &answer);
}
