// Runs of words too long for one request, moved as a series of requests that each carry as
// many words as the driver's limits allow.
#include "mc/operations.h"

ResultCode mcChannelCoding(const McDriver& d, int ch, McCoding* coding) {
    return d.link->coding(ch, coding) ? RESULT_OK : RESULT_NO_DRIVER;
}

ResultCode mcSplitTransfer(const McLink& link, int ch, McCoding coding, McCommand command,
                           std::int32_t count, int limit, const McRequestBody& body,
                           McWordsDecoder decode, std::uint16_t* values, std::int32_t* done) {
    const int size = mcWordDataSize(coding, 1);
    std::int32_t moved = 0;
    while (moved < count) {
        const int n = count - moved < limit ? count - moved : limit;
        // Each request is laid out anew: a serial link stuffs bytes of the header in place.
        int lengthOffset = 0;
        const int header = link.begin(ch, coding, command, &lengthOffset);
        FrameWriter w = mcWriterAt(ch, header);
        const ResultCode built = body(w, moved, n);
        if (built != RESULT_OK) return built;
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        const int length = link.finish(ch, coding, lengthOffset, w.pos);
        if (length < 0) return RESULT_BAD_ARGUMENT;

        int offset = 0;
        const ResultCode r =
            link.exchange(ch, coding, length, decode != nullptr ? n * size : 0, &offset, true);
        if (r != RESULT_OK) return r;
        if (decode != nullptr) {
            decode(coding, g_state[ch].receiveBuffer + offset, n, values + moved);
        }
        moved += n;
        if (done != nullptr) *done = moved;
    }
    return RESULT_OK;
}
