// Waiting for an MC answer on the channel's socket, and the exchange of one request.
#include <cstring>

#include "core/framelog.h"
#include "core/transport.h"
#include "mc/mc.h"

namespace {
constexpr int kPollMs = 100;
// After an answer of an error length has arrived, more bytes may still be on the way: the
// wait goes on this long before taking it as complete.
constexpr int kGraceMs = 3;
}  // namespace

bool mcReceive(int ch, int full, int minimum, int maximum, int* count) {
    ChannelState& s = g_state[ch];
    std::memset(s.receiveBuffer, 0, sizeof s.receiveBuffer);
    int received = 0;
    int wait = kPollMs;
    bool grace = false;
    const std::int64_t budget = g_config[ch].Timeout;
    const std::uint32_t started = platTickMs();
    const auto inErrorRange = [&] { return received >= minimum && received <= maximum; };

    for (;;) {
        const int ready = platSocketWaitReadable(s.socket, wait);
        if (ready <= 0) {
            if (grace && inErrorRange()) break;
            wait = kPollMs;
        } else {
            const int got =
                platSocketRecv(s.socket, s.receiveBuffer + received, kBufferSize - received);
            if (got > 0) received += got;
            if (received == full) break;
            // A full buffer cannot take the rest of the answer: end the wait incomplete.
            if (received >= kBufferSize) break;
            // A stream closed by the controller brings nothing more.
            if (got == 0 && g_config[ch].IsUDP == 0) break;
            if (inErrorRange()) {
                wait = kGraceMs;
                grace = true;
            } else {
                grace = false;
            }
        }
        // The budget is measured from the start of the wait, so that a socket that keeps
        // reporting readable without data cannot stretch it.
        const std::uint32_t elapsed = platTickMs() - started;
        if (budget - static_cast<std::int64_t>(elapsed) < 1) break;
    }

    *count = received;
    logFrame(ch, false, received);
    return received == full || inErrorRange();
}

bool mcCheckResponse(int ch, int count, std::uint16_t* endCode, std::uint16_t* dataOffset,
                     std::int32_t* dataLength) {
    McAnswer a{};
    const bool ok = mcCheckAnswer(mcCoding(ch), g_state[ch].receiveBuffer, count,
                                  g_state[ch].sendBuffer, kBufferSize, &a);
    *endCode = a.endCode;
    *dataOffset = a.dataOffset;
    *dataLength = a.dataLength;
    return ok;
}

ResultCode mcExchange(int ch, int requestLength, int dataWanted, int* dataOffset,
                      bool checkDataLength) {
    const McCoding coding = mcCoding(ch);
    discardStaleInput(ch);
    const ResultCode sent = socketSend(ch, requestLength);
    if (sent != RESULT_OK) return sent;

    int minimum = 0;
    int maximum = 0;
    mcErrorAnswerRange(coding, &minimum, &maximum);
    const int full = mcAnswerHeaderLength(coding) + dataWanted;
    int count = 0;
    if (!mcReceive(ch, full, minimum, maximum, &count)) {
        return count > 0 ? RESULT_SHORT_RESPONSE : RESULT_NO_RESPONSE;
    }

    McAnswer answer{};
    if (!mcCheckResponse(ch, count, &answer.endCode, &answer.dataOffset, &answer.dataLength)) {
        return RESULT_BAD_RESPONSE;
    }
    if (answer.endCode != 0) return answer.endCode;
    if (!mcDataArrived(answer, count, dataWanted, checkDataLength)) return RESULT_SHORT_RESPONSE;
    *dataOffset = answer.dataOffset;
    return RESULT_OK;
}
