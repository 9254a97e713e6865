// Runs of words too long for one request, moved as a series of requests that each carry as
// many words as the frame and access station type allow.
#include "mc/mc.h"

ResultCode mcSplitTransfer(int ch, std::uint16_t command, std::uint16_t subcommand,
                           std::int32_t count, int limit, const McRequestBody& body,
                           McWordDecoder decode, std::uint16_t* values, std::int32_t* done) {
    const McCoding coding = mcCoding(ch);
    int lengthOffset = 0;
    const int header = mcBuildHeader(ch, command, subcommand, 0, &lengthOffset);
    const int size = mcWordDataSize(coding, 1);
    std::int32_t moved = 0;
    while (moved < count) {
        const int n = count - moved < limit ? count - moved : limit;
        FrameWriter w = mcWriterAt(ch, header);
        const ResultCode built = body(w, moved, n);
        if (built != RESULT_OK) return built;
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, decode != nullptr ? n * size : 0, &offset);
        if (r != RESULT_OK) return r;
        if (decode != nullptr) {
            const std::uint8_t* data = g_state[ch].receiveBuffer + offset;
            for (int k = 0; k < n; ++k) values[moved + k] = decode(coding, data + k * size);
        }
        moved += n;
        if (done != nullptr) *done = moved;
    }
    return RESULT_OK;
}
