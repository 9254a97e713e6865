// The Host Link driver: the FINS operations over the Host Link link on the channel's COM
// port. Its header carries SA1 itself, so it has no step at open.
#include <cstring>

#include "core/exchange.h"
#include "fins/hostlink.h"
#include "fins/operations.h"

namespace {

int beginFrame(int ch, std::uint16_t command) {
    clearSendBuffer(ch);
    FrameWriter w = finsFrameWriter(ch, 0);
    return hostLinkBuildHeader(w, g_fins[ch], command);
}

ResultCode checkChannelAnswer(int ch, int count, Answer* out) {
    return hostLinkCheckAnswer(g_state[ch].receiveBuffer, count, g_fins[ch], *out);
}

ResultCode request(int ch, FrameWriter& frame, int expectedData, Answer& answer) {
    hostLinkFinish(frame);
    // The operations stay far inside the buffer; a frame that did not fit is never sent.
    if (frame.overflow) return RESULT_BAD_ARGUMENT;
    // The receive reports its own failure: no complete frame in time, or a failed read.
    const ExchangeSpec spec{
        .requestLength = frame.pos,
        .end = hostLinkEndRule(),
        .check = checkChannelAnswer,
        .mapFailure = receiveCodeAsIs,
        .dataWanted = expectedData,
        .checkDataLength = true,
        .budgetMs = g_config[ch].Timeout,
    };
    return exchange(ch, spec, &answer);
}

constexpr FinsLink kHostLinkLink = {
    .limits = &kFinsHostLinkLimits,
    .coding = &kFinsTextCoding,
    .begin = beginFrame,
    .request = request,
};

}  // namespace

const FinsLink& finsHostLinkLink(int) {
    return kHostLinkLink;
}

const DriverOps kFinsHostLinkOps = FinsCarrier<finsHostLinkLink>::ops;
