// FINS over Ethernet as two links: plain FINS over UDP and FINS/TCP, chosen by IsUDP. Both
// carry binary bytes; FINS/TCP adds its 16-byte header with a length per request.
#include <cstring>

#include "core/exchange.h"
#include "fins/ethernet.h"
#include "fins/frame.h"
#include "plcwire.h"

bool finsIsTcp(int ch) {
    return g_config[ch].IsUDP == 0;
}

namespace {

template <bool Tcp>
int beginFrame(int ch, std::uint16_t command) {
    clearSendBuffer(ch);
    FrameWriter w = finsFrameWriter(ch, 0);
    return finsBuildHeader(w, g_fins[ch], Tcp, command);
}

template <bool Tcp>
ResultCode checkChannelAnswer(int ch, int count, Answer* out) {
    // RESULT_CONNECTION_CLOSED (a FINS/TCP error notification) makes the exchange close the
    // channel; any other failure is a malformed answer.
    const ResultCode r = finsCheckResponse(g_state[ch].receiveBuffer, count, Tcp, *out);
    return r == RESULT_OK || r == RESULT_CONNECTION_CLOSED ? r : RESULT_BAD_RESPONSE;
}

template <bool Tcp>
ResultCode request(int ch, FrameWriter& frame, int expectedData, Answer& answer) {
    // The operations stay far inside the buffer; a frame that did not fit is never sent.
    if (frame.overflow) return RESULT_BAD_ARGUMENT;
    if (Tcp) finsSetTcpLength(g_state[ch].sendBuffer, frame.pos);
    const int answerHeader = finsHeaderLength(Tcp) + kFinsEndCodeSize;
    // An answer without data (an error answer) and a bare FINS/TCP header (the error
    // notification) end the wait after the grace; the full answer at once.
    const ExchangeSpec spec{
        .requestLength = frame.pos,
        .end = fullOrLengthsRule(answerHeader + expectedData, answerHeader, kFinsTcpHeaderSize),
        .check = checkChannelAnswer<Tcp>,
        .mapFailure = shortOrNoResponse,
        .dataWanted = expectedData,
        .checkDataLength = true,
        .budgetMs = g_config[ch].Timeout,
    };
    return exchange(ch, spec, &answer);
}

constexpr FinsLink kUdpLink = {
    .limits = &kFinsEthernetLimits,
    .coding = &kFinsBinaryCoding,
    .begin = beginFrame<false>,
    .request = request<false>,
};

constexpr FinsLink kTcpLink = {
    .limits = &kFinsEthernetLimits,
    .coding = &kFinsBinaryCoding,
    .begin = beginFrame<true>,
    .request = request<true>,
};

}  // namespace

const FinsLink& finsEthernetLink(int ch) {
    return finsIsTcp(ch) ? kTcpLink : kUdpLink;
}
