// One FA-M3 request and its answer on the channel's socket, through the core's exchange.
#include "core/exchange.h"

#include "fa3/fa3.h"

namespace {

// The answer in receiveBuffer against the request still in sendBuffer.
ResultCode checkChannelAnswer(int ch, int count, Answer* out) {
    return fa3CheckAnswer(g_config[ch].IsAscii != 0, g_state[ch].sendBuffer,
                          g_state[ch].receiveBuffer, count, out);
}

}  // namespace

ResultCode fa3Exchange(int ch, Fa3Coding coding, Fa3Command command, int requestLength, int n,
                       int* dataOffset) {
    const bool reads = command == Fa3Command::kBlockRead || command == Fa3Command::kRandomRead;
    ExchangeSpec spec{
        .requestLength = requestLength,
        .end = fa3EndRule(coding, command, n),
        .check = checkChannelAnswer,
        .mapFailure = shortOrNoResponse,
        .dataWanted = reads ? fa3DataSize(coding.ascii, n) : 0,
        .checkDataLength = true,
        .budgetMs = g_config[ch].Timeout,
    };
    Answer answer{};
    const ResultCode rc = exchange(ch, spec, &answer);
    if (rc == RESULT_OK) *dataOffset = answer.dataOffset;
    return rc;
}
