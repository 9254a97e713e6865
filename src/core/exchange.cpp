// The request-answer exchange shared by every family.
#include "core/exchange.h"

#include "core/transport.h"

ResultCode shortOrNoResponse(const ReceiveResult& received) {
    return received.count > 0 ? RESULT_SHORT_RESPONSE : RESULT_NO_RESPONSE;
}

ResultCode receiveCodeAsIs(const ReceiveResult& received) {
    return received.code;
}

ResultCode exchange(int ch, const ExchangeSpec& spec, Answer* answer) {
    *answer = Answer{0, 0, 0};
    // A late answer to an earlier request would otherwise be read as this one's.
    discardStaleInput(ch);
    const bool serial = g_state[ch].transport == Transport::Serial;
    const ResultCode sent =
        serial ? serialSend(ch, spec.requestLength) : socketSend(ch, spec.requestLength);
    if (sent != RESULT_OK) return sent;

    const ReceiveResult received =
        serial ? serialReceive(ch, spec.end, spec.serialRules, spec.budgetMs)
               : socketReceive(ch, spec.end, spec.budgetMs);
    if (received.code != RESULT_OK) {
        return spec.mapFailure != nullptr ? spec.mapFailure(received) : shortOrNoResponse(received);
    }

    const ResultCode checked = spec.check(ch, received.count, answer);
    if (checked == RESULT_CONNECTION_CLOSED) closeChannel(ch);
    if (checked != RESULT_OK) return checked;
    if (answer->endCode != 0) return answer->endCode;
    if (!dataArrived(*answer, received.count, spec.dataWanted, spec.checkDataLength)) {
        return RESULT_SHORT_RESPONSE;
    }
    return RESULT_OK;
}
