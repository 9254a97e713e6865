// The exchange of one MC request over the channel's socket: the core's exchange with the
// MC answer lengths and answer check.
#include "core/exchange.h"

#include "mc/mc.h"

ResultCode mcCheckChannelAnswer(int ch, int count, Answer* out) {
    return mcCheckAnswer(mcCoding(ch), g_state[ch].receiveBuffer, count, g_state[ch].sendBuffer,
                         kBufferSize, out)
               ? RESULT_OK
               : RESULT_BAD_RESPONSE;
}

ResultCode mcExchange(int ch, int requestLength, int dataWanted, int* dataOffset,
                      bool checkDataLength) {
    const McCoding coding = mcCoding(ch);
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
