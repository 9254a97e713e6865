// The request-answer exchange shared by every family.
#include "core/exchange.h"

#include <algorithm>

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
    const ResultCode quiet = discardStaleInput(ch);
    if (quiet != RESULT_OK) return quiet;
    ChannelState& s = g_state[ch];
    const FrameAreas own{s.sendBuffer, kBufferSize, s.receiveBuffer, kBufferSize};
    const FrameAreas& areas = spec.areas != nullptr ? *spec.areas : own;
    const int length = std::min(spec.requestLength, areas.requestCapacity);
    const bool serial = s.transport == Transport::Serial;
    const ResultCode sent = serial ? serialSendFrom(ch, areas.request, length)
                                   : socketSendFrom(ch, areas.request, length);
    if (sent != RESULT_OK) return sent;

    const ReceiveResult received =
        serial ? serialReceiveInto(ch, areas.answer, areas.answerCapacity, spec.end,
                                   spec.serialRules, spec.budgetMs)
               : socketReceiveInto(ch, areas.answer, areas.answerCapacity, spec.end, spec.budgetMs);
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
