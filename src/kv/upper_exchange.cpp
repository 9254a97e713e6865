// One upper-link request and its answer in the channel's own areas, over its socket or its
// COM port: the core's exchange with the CR LF end rule and the upper link's answer checks.
#include "core/exchange.h"
#include "kv/upper_link.h"

KvAreas g_kvAreas[kChannelCount];

namespace {

// A read answer: a 4-byte answer carries an error code; any other is taken as records,
// which the operation counts against what it asked for.
ResultCode checkReadAnswer(int ch, int count, Answer* out) {
    if (count == kKvShortAnswerLength) return kvErrorCode(g_kvAreas[ch].answer);
    out->dataLength = count;
    return RESULT_OK;
}

ResultCode checkWriteAnswer(int ch, int count, Answer*) {
    return kvCheckReply(g_kvAreas[ch].answer, count, "OK");
}

ResultCode checkOpenAnswer(int ch, int count, Answer*) {
    return kvCheckReply(g_kvAreas[ch].answer, count, "CC");
}

ResultCode checkCloseAnswer(int ch, int count, Answer*) {
    return kvCheckReply(g_kvAreas[ch].answer, count, "CF");
}

// The close exchange waits at most this long for "CF".
constexpr int kCloseBudgetMs = 200;

}  // namespace

EndRule kvAnswerEnd() {
    return endsWithRule(0x0D, 0x0A, 3);
}

bool kvOverEthernet(int ch) {
    return g_state[ch].transport == Transport::Socket;
}

FrameWriter kvRequestWriter(int ch) {
    return frameWriter(g_kvAreas[ch].request, kKvAreaSize);
}

ResultCode kvExchange(int ch, const FrameWriter& request, KvReply reply, int* answerLength) {
    // A request that does not fit its area is never sent cut short.
    if (request.overflow) return RESULT_BAD_ARGUMENT;
    KvAreas& areas = g_kvAreas[ch];
    const FrameAreas frames{areas.request, kKvAreaSize, areas.answer, kKvAreaSize};
    AnswerCheck check = checkWriteAnswer;
    int budget = g_config[ch].Timeout;
    switch (reply) {
        case KvReply::Records:
            check = checkReadAnswer;
            break;
        case KvReply::Ok:
            break;
        case KvReply::LinkStarted:
            check = checkOpenAnswer;
            break;
        case KvReply::LinkEnded:
            check = checkCloseAnswer;
            budget = kCloseBudgetMs;
            break;
    }
    const ExchangeSpec spec{
        .requestLength = request.pos,
        .end = kvAnswerEnd(),
        .check = check,
        // The receive's own code: no complete line is RESULT_NO_RESPONSE also when some
        // characters came, a failed port read RESULT_COM_READ_ERROR.
        .mapFailure = receiveCodeAsIs,
        .budgetMs = budget,
        .areas = &frames,
    };
    Answer answer{};
    const ResultCode r = exchange(ch, spec, &answer);
    if (answerLength != nullptr) *answerLength = answer.dataLength;
    return r;
}

ResultCode kvOpenLink(int ch) {
    FrameWriter w = kvRequestWriter(ch);
    kvPutCommand(w, "CR");
    return kvExchange(ch, w, KvReply::LinkStarted, nullptr);
}

void kvCloseLink(int ch) {
    FrameWriter w = kvRequestWriter(ch);
    kvPutCommand(w, "CQ");
    (void)kvExchange(ch, w, KvReply::LinkEnded, nullptr);
}
